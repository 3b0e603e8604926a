/*
 * Keeps a window of a stream's text in one buffer: base_ is the text offset of buf_[0] and size_
 * the bytes held after it. The constructors seed the window with bytes already read, and advance()
 * slides it forward and reads one more block. Every arrival passes through append(), so with a
 * filter, positions and sizes count the filtered text.
 */
#include "FileSource.h"

#include <algorithm>
#include <cstring>

namespace qv::source {

FileSource::FileSource(std::unique_ptr<ByteStream> stream, std::string_view firstBytes, bool atEof, Filter filter, std::size_t block,
                       std::vector<std::uint8_t>* storage)
    : stream_(std::move(stream)), filter_(std::move(filter)), block_(block), buf_(storage != nullptr ? *storage : own_), eof_(atEof)
{
    // The buffer must hold the bytes already read and also a whole block read after them.
    if (buf_.size() < std::max(block, firstBytes.size()))
        buf_.resize(std::max(block, firstBytes.size()));
    if (!firstBytes.empty())
        std::memcpy(buf_.data(), firstBytes.data(), firstBytes.size());
    append(firstBytes.size());
    // If no bytes survive, advance(0) reads on until some do or the stream ends, so an empty
    // window means end of text.
    if (size_ == 0 && !eof_)
        advance(0);
}

FileSource::FileSource(std::unique_ptr<ByteStream> stream, std::vector<std::uint8_t>& storage, std::size_t filled, bool atEof)
    : stream_(std::move(stream)), block_(kBlock), buf_(storage), eof_(atEof)
{
    if (buf_.size() < std::max(block_, filled))
        buf_.resize(std::max(block_, filled));
    append(filled);
    if (size_ == 0 && !eof_)
        advance(0);
}

regex::TextWindow FileSource::window() const
{
    return regex::TextWindow{buf_.data(), base_, size_, eof_};
}

void FileSource::append(std::size_t n)
{
    // The filter rewrites the new bytes in place and returns how many remain; first_ stays true
    // until some block keeps a byte.
    if (filter_)
        n = filter_(buf_.data() + size_, n, first_);
    if (n > 0)
        first_ = false;
    size_ += n;
}

bool FileSource::advance(std::uint64_t keepFrom)
{
    if (eof_)
        return false;
    // Keep from keepFrom, and a little look-back behind the end where the window allows.
    const std::uint64_t end = base_ + size_;
    std::uint64_t keep = std::min<std::uint64_t>(keepFrom, end);
    // Keeps 1 MiB behind the end: with end at 5 MiB and keepFrom at 4.5 MiB, keep becomes 4 MiB.
    keep = std::min<std::uint64_t>(keep, end > kLookBack ? end - kLookBack : 0);
    keep = std::max(keep, base_);
    // Held bytes plus the next block may not pass kMaxWindow, so look-back gives way first.
    if (end - keep + block_ > kMaxWindow)
        keep = end + block_ > kMaxWindow ? end + block_ - kMaxWindow : 0;
    const std::size_t drop = static_cast<std::size_t>(keep - base_);
    if (drop > 0) {
        std::memmove(buf_.data(), buf_.data() + drop, size_ - drop);
        size_ -= drop;
        base_ = keep;
    }
    if (buf_.size() < size_ + block_)
        buf_.resize(size_ + block_);
    for (;;) {
        const std::size_t n = stream_ ? stream_->read(std::span(buf_).subspan(size_, std::min(block_, buf_.size() - size_))) : 0;
        if (n == 0) {
            if (stream_)
                readErrno_ = stream_->error();
            eof_ = true;
            return false;
        }
        const std::size_t before = size_;
        append(n);
        if (size_ > before)
            return true;
        // the filter dropped the whole block
    }
}

} // namespace qv::source
