/*
 * Opens a regular file or wraps an archive member's stream, then reads its first block once into a
 * caller's buffer. That block answers the classification, signature and UTF-16 checks.
 * ReadFirstBlock must run before those checks and before the stream and count calls, since all of
 * them use first_ and block_. TextStream, StartLineSearch, CountText and CountBinary each take the
 * descriptor or the stream, so a file serves one of them. The rest of the content is read after
 * the first block, joined to it by a prefix stream, a UTF-16 decoder, or the block's buffer handed
 * to the reader.
 */
#include "SearchFile.h"

#include "FileSource.h"
#include "FileStream.h"
#include "PrefixedStream.h"
#include "Utf16Stream.h"
#include "regex/BufferSearch.h"
#include "text/Simd.h"
#include "text/Utf16Decoder.h"

#include <cerrno>
#if QV_HAVE_X86_SIMD
#include <emmintrin.h>
#endif
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace qv::source {
namespace {
// 256 KiB: the most bytes a first block holds.
constexpr std::size_t kFirstBlock = std::size_t{256} << 10;
} // namespace

FileType ClassifyBytes(std::string_view firstBytes)
{
    // UTF-16 is text, though half its bytes may be zeros.
    if (text::Utf16Mark(firstBytes))
        return FileType::Text;
    // Only the first kClassifyBytes bytes are judged; a shorter start is judged whole.
    const std::size_t n = std::min(firstBytes.size(), kClassifyBytes);
    const auto* p = reinterpret_cast<const unsigned char*>(firstBytes.data());
    std::size_t i = 0;
#if QV_HAVE_X86_SIMD
    // Sixteen bytes at a time: a byte up to 31 that is none of tab, LF, form feed, CR.
    const __m128i max31 = _mm_set1_epi8(31);
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        // The unsigned min of v and 31 equals v exactly when v is 0 to 31, so this marks every
        // control byte.
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, max31), v);
        const __m128i allowed = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(9)), _mm_cmpeq_epi8(v, _mm_set1_epi8(10))),
                                             _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(12)), _mm_cmpeq_epi8(v, _mm_set1_epi8(13))));
        // Binary when some lane is a control byte that none of the four allowed comparisons
        // matched.
        if (_mm_movemask_epi8(_mm_andnot_si128(allowed, control)) != 0)
            return FileType::Binary;
    }
#endif
    // The bytes the vector loop left (fewer than 16), or all of them without SIMD.
    for (; i < n; ++i) {
        const unsigned b = p[i];
        if (b < 32 && b != 9 && b != 10 && b != 12 && b != 13)
            return FileType::Binary;
    }
    return FileType::Text;
}

bool IsWordPerfect(std::string_view firstBytes)
{
    // A start shorter than the four signature bytes is never WordPerfect.
    return firstBytes.size() >= 4 && firstBytes.substr(0, 4) == std::string_view("\xFFWPC", 4);
}

regex::ByteMap BinaryCountMap(std::string_view firstBytes)
{
    // Starts from identity, so only the bytes set below are changed.
    regex::ByteMap map = regex::identityByteMap();
    map[0] = 1;
    if (IsWordPerfect(firstBytes)) {
        map[128] = ' ';
        map[207] = ' ';
    }
    return map;
}

std::optional<SearchFile> SearchFile::Open(const std::string& path, Block& scratch)
{
    auto file = OpenAt(AT_FDCWD, path);
    // Either the open or the first read failing gives nothing.
    if (!file || !file->ReadFirstBlock(scratch))
        return std::nullopt;
    return file;
}

std::optional<SearchFile> SearchFile::OpenAt(int directoryFd, const std::string& name)
{
    // Non-blocking, so a file that turned into a FIFO since the walk cannot hang the search.
    os::UniqueFd fd(::openat(directoryFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd)
        return std::nullopt;
    struct stat st { };
    // A failed fstat, or a directory, FIFO, device or socket, is refused.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    SearchFile file;
    file.fd_ = std::move(fd);
    // Size as at open; ReadFirstBlock stops once it has this many bytes.
    file.size_ = static_cast<std::uint64_t>(st.st_size);
    file.lastWrite_ = static_cast<std::int64_t>(st.st_mtime);
    file.id_ = os::FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    // Seconds times 10^9 plus the nanosecond part: 2 s and 5 ns give 2000000005.
    file.changeStamp_ = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    file.links_ = static_cast<std::uint64_t>(st.st_nlink);
    return file;
}

SearchFile SearchFile::FromStream(std::unique_ptr<ByteStream> stream, std::int64_t lastWrite)
{
    SearchFile file;
    file.stream_ = std::move(stream);
    file.lastWrite_ = lastWrite;
    return file;
}

bool SearchFile::ReadFirstBlock(Block& scratch)
{
    // The buffer only grows, so one reused from file to file keeps its size.
    if (scratch.size() < kFirstBlock)
        scratch.resize(kFirstBlock);
    // One block at most, fewer under a read limit: a limit of 100 reads at most 100 bytes.
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kFirstBlock, readLimit_));
    std::size_t got = 0;
    eof_ = false;
    if (stream_) {
        // A stream may return fewer bytes than asked, so it is read until the block is full or a
        // read gives 0.
        while (got < want) {
            const std::size_t n = stream_->read(std::span(scratch).subspan(got, want - got));
            if (n == 0)
                break;
            got += n;
        }
        // The stream's error is put in errno, as a failed descriptor read leaves it, and the bytes
        // read are dropped.
        if (stream_->error() != 0) {
            errno = stream_->error();
            return false;
        }
        // A block left short means the stream ended inside it.
        eof_ = got < want;
        // For a stream the size is only what the first block holds, even when more follows.
        size_ = got;
        first_ = std::string_view(reinterpret_cast<const char*>(scratch.data()), got);
        block_ = &scratch;
        return true;
    }
    // Reads until the block is full, the file ends or a read fails.
    while (got < want) {
        const ssize_t n = ::read(fd_.get(), scratch.data() + got, want - got);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
            // All the bytes the file had when opened: no need to ask again for the end.
            if (size_ > 0 && got == size_) {
                eof_ = true;
                break;
            }
            continue;
        }
        // An interrupted read is retried.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        // A read of zero bytes is the end of the file.
        eof_ = true;
        break;
    }
    // A limit reached exactly counts as the end, so nothing past it is read.
    if (got == readLimit_)
        eof_ = true;
    first_ = std::string_view(reinterpret_cast<const char*>(scratch.data()), got);
    block_ = &scratch;
    return true;
}

FileType SearchFile::ClassifyFile() const
{
    return ClassifyBytes(first_);
}

bool SearchFile::StartsWith(std::string_view prefix) const
{
    return first_.size() >= prefix.size() && first_.substr(0, prefix.size()) == prefix;
}

bool SearchFile::IsUtf16() const
{
    return text::Utf16Mark(first_).has_value();
}

std::unique_ptr<ByteStream> SearchFile::RestStream()
{
    // The member's stream was read only as far as the first block, so it goes on from there.
    if (stream_)
        return std::move(stream_);
    return std::make_unique<FileStream>(std::move(fd_), first_.size(), readLimit_);
}

std::unique_ptr<ByteStream> SearchFile::TextStream()
{
    std::unique_ptr<ByteStream> text;
    // The decoder gets the first block and is told by eof_ whether that block was all of it.
    if (const auto order = text::Utf16Mark(first_))
        text = std::make_unique<Utf16Stream>(RestStream(), *order, first_, eof_);
    else if (stream_)
        text = std::make_unique<PrefixedStream>(std::string(first_), RestStream());
    else
        text = std::make_unique<FileStream>(std::move(fd_), 0, readLimit_);
    // Emptied so the first block is not taken as this file's start again.
    first_ = {};
    return text;
}

void SearchFile::StartLineSearch(LineSearch& search, bool listing)
{
    search.setListing(listing);
    // UTF-16 goes through the decoding stream; other text hands the first block's buffer and its
    // filled length to the search, which reads on after it.
    if (IsUtf16())
        search.adopt(TextStream(), {}, false);
    else
        search.adoptBuffer(RestStream(), *block_, first_.size(), eof_);
    first_ = {};
}

CountResult SearchFile::CountText(LineSearch& search)
{
    // A member that was whole in its first block keeps its bytes for a copy.
    const bool keepWhole = stream_ && eof_ && !IsUtf16();
    // Taken before StartLineSearch empties first_.
    const std::size_t size = first_.size();
    StartLineSearch(search, false);
    while (search.next()) { }
    CountResult r;
    r.readError = search.readError();
    r.stopped = search.stopped();
    r.count = search.close();
    // The search gives the buffer back into block_, whose first size bytes are the member's whole
    // text.
    if (keepWhole) {
        search.returnBuffer(*block_);
        whole_ = std::string_view(reinterpret_cast<const char*>(block_->data()), size);
    }
    return r;
}

CountResult SearchFile::CountBinary(regex::Automata& automata, std::uint64_t maxMatchLen, Block& storage)
{
    // The map is chosen from the first block before first_ is emptied.
    const regex::ByteMap map = BinaryCountMap(first_);
    const std::size_t filled = first_.size();
    const bool keepWhole = stream_ && eof_;
    // The first block's buffer goes to storage and the caller's buffer takes its place in block_,
    // so no bytes are copied.
    storage.swap(*block_);
    // The source starts with filled bytes already in storage and reads the rest after them.
    FileSource source(RestStream(), storage, filled, eof_);
    first_ = {};
    // The window stays where the first block was when nothing more comes.
    if (keepWhole)
        whole_ = std::string_view(reinterpret_cast<const char*>(storage.data()), filled);
    regex::BufferSearch search(automata, source, map);
    auto m = search.RGrep(0);
    CountResult r;
    if (m) {
        r.count = 1;
        for (;;) {
            // An empty match would be found again at the same place, so the next search starts one
            // byte on: a match 5..5 resumes at 6, a match 3..7 at 7.
            const std::uint64_t from = m->end + (m->begin == m->end ? 1 : 0);
            m = search.RGrep(from);
            if (!m)
                break;
            // A longer match is not counted but still moves the search past it.
            if (m->end - m->begin <= maxMatchLen)
                ++r.count;
        }
    }
    r.readError = source.readError();
    r.stopped = search.stopped();
    return r;
}

} // namespace qv::source
