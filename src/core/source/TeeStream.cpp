/*
 * Forwards reads and counts their bytes; once keep is called it appends each read to the shared
 * string until the bound would be passed, then empties it and keeps nothing more.
 */
#include "TeeStream.h"

namespace qv::source {

TeeStream::TeeStream(std::unique_ptr<ByteStream> inner, std::string& kept, std::size_t bound)
    : inner_(std::move(inner)), kept_(kept), bound_(bound)
{
    kept_.clear();
}

std::size_t TeeStream::read(std::span<std::uint8_t> out)
{
    const std::size_t n = inner_->read(out);
    error_ = inner_->error();
    total_ += n;
    if (!keeping_)
        return n;
    if (whole_ && kept_.size() + n <= bound_) {
        kept_.append(reinterpret_cast<const char*>(out.data()), n);
    } else if (whole_ && n > 0) {
        whole_ = false;
        kept_.clear();
    }
    return n;
}

void TeeStream::keep(std::string_view readSoFar)
{
    keeping_ = true;
    // Whole only when readSoFar is every byte read so far and fits the bound.
    whole_ = readSoFar.size() == total_ && readSoFar.size() <= bound_;
    if (whole_)
        kept_.assign(readSoFar);
}

} // namespace qv::source
