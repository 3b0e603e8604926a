#include "LineSearch.h"

#include "FileStream.h"
#include "os/UniqueFd.h"

#include <cstring>
#include <fcntl.h>

namespace qv::source {

LineSearch::LineSearch(regex::RegexPtr regex, LineSearchLimits limits)
    : ownAutomata_(std::make_unique<regex::Automata>(std::move(regex))), matcher_(*ownAutomata_), limits_(limits)
{
}

LineSearch::LineSearch(regex::Automata& automata, LineSearchLimits limits) : matcher_(automata), limits_(limits) { }

LineSearch::~LineSearch()
{
    close();
}

bool LineSearch::open(const std::string& path)
{
    close();
    os::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd)
        return false;
    adopt(std::make_unique<FileStream>(std::move(fd), 0), {}, false);
    return true;
}

void LineSearch::start(std::unique_ptr<ByteStream> stream, std::size_t filled, bool atEof, std::uint64_t offset)
{
    stream_ = std::move(stream);
    active_ = true;
    eof_ = atEof || !stream_;
    readErrno_ = 0;
    stopped_ = false;
    lineNo_ = 1;
    matches_ = 0;
    begin_ = 0;
    end_ = filled;
    bufBase_ = offset;
    produced_ = offset + filled;
    if (buf_.size() < limits_.firstCapacity)
        buf_.resize(limits_.firstCapacity);
    matcher_.restart();
}

void LineSearch::adopt(std::unique_ptr<ByteStream> stream, std::string_view firstBytes, bool atEof, std::uint64_t offset)
{
    close();
    start(std::move(stream), firstBytes.size(), atEof, offset);
    while (buf_.size() < end_)
        buf_.resize(buf_.size() * 2);
    if (!firstBytes.empty())
        std::memcpy(buf_.data(), firstBytes.data(), firstBytes.size());
}

void LineSearch::adoptBuffer(std::unique_ptr<ByteStream> stream, std::vector<std::uint8_t>& buffer, std::size_t filled, bool atEof)
{
    close();
    buf_.swap(buffer);
    start(std::move(stream), filled, atEof, 0);
}

void LineSearch::searchRange(int fd, std::uint64_t begin, std::uint64_t end)
{
    adopt(std::make_unique<FileStream>(fd, begin, end), {}, begin >= end, begin);
}

std::uint64_t LineSearch::close()
{
    stream_.reset();
    active_ = false;
    eof_ = true;
    begin_ = end_ = 0;
    return matches_;
}

std::uint64_t LineSearch::offsetOf(const std::uint8_t* p) const
{
    return bufBase_ + static_cast<std::uint64_t>(p - base());
}

std::size_t LineSearch::readInto(std::size_t at)
{
    const std::size_t n = stream_ ? stream_->read(std::span(buf_).subspan(at)) : 0;
    if (n == 0) {
        eof_ = true;
        if (stream_)
            readErrno_ = stream_->error();
    }
    produced_ += n;
    return n;
}

void LineSearch::reportLine(const std::uint8_t* ls, const std::uint8_t* le, bool unterminated)
{
    ++matches_;
    if (!listing_)
        return;
    // The CR of a CR LF pair belongs to the line end, not to the text.
    if (!unterminated && le > ls && le[-1] == '\r')
        --le;
    const std::size_t len = std::min(static_cast<std::size_t>(le - ls), kMaxListedLine);
    lineNumberFound_ = lineNo_;
    lineOffset_ = offsetOf(ls);
    line_.assign(reinterpret_cast<const char*>(ls), len);
}

// Matches the whole lines of [b, sliceEnd); true when a listing line was found. `e` is the end
// of what the buffer holds, and the text's last line ends there without an LF when unterminated.
bool LineSearch::scanSlice(const std::uint8_t*& b, const std::uint8_t* sliceEnd, const std::uint8_t* e, bool unterminated)
{
    const bool openEnd = unterminated && sliceEnd == e;
    while (b < sliceEnd) {
        auto found = matcher_.findLine(b, sliceEnd, openEnd);
        if (matcher_.stopped()) {
            stopped_ = true;
            return false;
        }
        // Line numbers are only wanted for a listing; counting skips the work.
        if (!found) {
            if (listing_)
                lineNo_ += regex::countLineFeeds(b, sliceEnd);
            b = sliceEnd;
            return false;
        }
        if (listing_)
            lineNo_ += regex::countLineFeeds(b, found->begin);
        const bool open = found->end == e && unterminated;
        reportLine(found->begin, found->end, open);
        b = found->end == sliceEnd ? sliceEnd : found->end + 1;
        if (!open)
            ++lineNo_;
        if (listing_)
            return true;
    }
    return false;
}

bool LineSearch::scanRegion()
{
    const std::uint8_t* const base = this->base();
    const std::uint8_t* b = base + begin_;
    const std::uint8_t* e = base + end_;
    const void* lastLF = b < e ? memrchr(b, '\n', static_cast<std::size_t>(e - b)) : nullptr;
    const bool unterminated = eof_ && b < e && e[-1] != '\n';
    const std::uint8_t* regionEnd = unterminated ? e : (lastLF != nullptr ? static_cast<const std::uint8_t*>(lastLF) + 1 : b);
    bool listed = false;
    // Slices of whole lines, with a look at the stop request between them.
    while (b < regionEnd && !listed && !stopped_) {
        const std::uint8_t* sliceEnd = regionEnd;
        if (static_cast<std::size_t>(regionEnd - b) > kSlice) {
            const void* lf = std::memchr(b + kSlice, '\n', static_cast<std::size_t>(regionEnd - b - kSlice));
            sliceEnd = lf != nullptr ? static_cast<const std::uint8_t*>(lf) + 1 : regionEnd;
        }
        listed = scanSlice(b, sliceEnd, e, unterminated);
        if (!listed && !stopped_ && b < regionEnd && matcher_.stopped())
            stopped_ = true;
    }
    begin_ = static_cast<std::size_t>(b - base);
    return listed;
}

void LineSearch::fill()
{
    matcher_.textMoved();
    const std::size_t carry = end_ - begin_;
    if (begin_ > 0 && carry > 0)
        std::memmove(buf_.data(), buf_.data() + begin_, carry);
    bufBase_ += begin_;
    begin_ = 0;
    end_ = carry;
    // A file that needs a second block is big: read it in larger blocks, fewer system calls.
    if (buf_.size() < limits_.steadyCapacity)
        buf_.resize(limits_.steadyCapacity);
    if (end_ == buf_.size() && buf_.size() < limits_.maxCapacity)
        buf_.resize(buf_.size() * 2);
    if (end_ < buf_.size())
        end_ += readInto(end_);
}

// The buffer holds one partial line filling all of it. Match it in pieces: keep what a listing
// shows at the front and read the rest through the space behind it.
bool LineSearch::longLine()
{
    matcher_.textMoved();
    matcher_.beginLongLine();
    const std::uint64_t lineStart = bufBase_;
    const std::size_t kept = std::min(end_, std::min(kMaxListedLine, buf_.size() / 2));
    const std::uint8_t* base = buf_.data();
    matcher_.feedLongLine(base, base + end_);
    bool unterminated = true;
    std::size_t restBegin = end_, restEnd = end_;
    while (!matcher_.stopped()) {
        const std::size_t n = readInto(kept);
        if (n == 0)
            break;
        const std::uint8_t* p = base + kept;
        const auto* lf = static_cast<const std::uint8_t*>(std::memchr(p, '\n', n));
        const std::uint8_t* pieceEnd = lf != nullptr ? lf : p + n;
        if (!matcher_.longLineDecided())
            matcher_.feedLongLine(p, pieceEnd);
        if (lf != nullptr) {
            unterminated = false;
            restBegin = static_cast<std::size_t>(lf - base) + 1;
            restEnd = kept + n;
            break;
        }
    }
    if (matcher_.stopped()) {
        stopped_ = true;
        return false;
    }
    const bool matched = matcher_.endLongLine(unterminated);
    if (matched) {
        bufBase_ = lineStart;
        reportLine(base, base + kept, true); // cut: the tail is gone, and so is any CR before the LF
    }
    if (!unterminated)
        ++lineNo_;
    // What followed the LF becomes the start of the buffer.
    const std::size_t rest = restEnd - restBegin;
    begin_ = 0;
    end_ = 0;
    if (!unterminated) {
        std::memmove(buf_.data() + kept, buf_.data() + restBegin, rest);
        begin_ = kept;
        end_ = kept + rest;
        bufBase_ = produced_ - rest - kept;
    }
    return matched && listing_;
}

bool LineSearch::next()
{
    if (stopped_ || (!active_ && begin_ == end_))
        return false;
    for (;;) {
        if (scanRegion())
            return true;
        if (stopped_)
            return false;
        if (eof_) {
            begin_ = end_;
            return false;
        }
        if (matcher_.stopped()) {
            stopped_ = true;
            return false;
        }
        if (begin_ == 0 && end_ == buf_.size() && buf_.size() >= limits_.maxCapacity) {
            // Nothing was consumed from a full buffer of the largest size: one partial line.
            if (longLine())
                return true;
            if (stopped_)
                return false;
        } else {
            fill();
        }
        if (!listing_)
            return true; // one block at a time, so a caller can stay responsive
    }
}

} // namespace qv::source
