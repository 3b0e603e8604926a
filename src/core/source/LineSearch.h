#pragma once

#include "ByteStream.h"
#include "regex/Automata.h"
#include "regex/LineMatcher.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv::source {

// Buffer sizes of a line search: the first block, the block size after it, and the largest buffer
// before a line is matched in pieces.
struct LineSearchLimits {
    std::size_t firstCapacity = std::size_t{256} << 10;
    std::size_t steadyCapacity = std::size_t{1} << 20; // from the second block on
    std::size_t maxCapacity = std::size_t{16} << 20;
};

// Line search over a text read from a stream in large blocks with the partial last line carried
// over; a line longer than the largest block is matched in pieces and never held whole. Memory
// stays bounded whatever the text's size.
class LineSearch {
public:
    // Listed lines longer than this are cut to it.
    static constexpr std::size_t kMaxListedLine = std::size_t{1} << 20;
    // The most bytes matched between two looks at the stop request (whole lines: a longer line is
    // fed to the matcher in pieces that look at it themselves).
    static constexpr std::size_t kSlice = std::size_t{128} << 10;

    // With automata of its own, or with a thread's automata shared with its other searches.
    explicit LineSearch(regex::RegexPtr regex, LineSearchLimits limits = {});
    explicit LineSearch(regex::Automata& automata, LineSearchLimits limits = {});
    ~LineSearch();
    LineSearch(const LineSearch&) = delete;
    LineSearch& operator=(const LineSearch&) = delete;

    // Listing: each next() finds the next matching line. Counting: each next() goes through one
    // block and says whether the file goes on.
    void setListing(bool listing) { listing_ = listing; }

    // Opens a file and searches it from its start.
    bool open(const std::string& path);
    // Searches what the stream gives after `firstBytes`, read from it already (none, and no
    // stream, for a text held in memory; `atEof` when they are the whole text). Offsets count
    // from `offset`, where the stream's text starts.
    void adopt(std::unique_ptr<ByteStream> stream, std::string_view firstBytes, bool atEof, std::uint64_t offset = 0);
    // The same with the first `filled` bytes in `buffer`, which becomes this search's buffer: the
    // caller gets this search's previous one back in exchange.
    void adoptBuffer(std::unique_ptr<ByteStream> stream, std::vector<std::uint8_t>& buffer, std::size_t filled, bool atEof);
    // Exchanges the buffers again after adoptBuffer: a text that was whole in the buffer it
    // came in (nothing more was read) is then in `buffer` again, as it was.
    void returnBuffer(std::vector<std::uint8_t>& buffer) { buf_.swap(buffer); }
    // Searches bytes [begin, end) of a file through a descriptor that stays the caller's. `begin`
    // starts a line; the stretch ends a line or the file.
    void searchRange(int fd, std::uint64_t begin, std::uint64_t end);

    bool next();
    // The line found by the last next() when listing: its number, its text without the line end
    // (cut to kMaxListedLine) and where in the file it starts.
    [[nodiscard]] std::uint64_t lineNumber() const { return lineNumberFound_; }
    [[nodiscard]] std::string_view lineText() const { return line_; }
    [[nodiscard]] std::uint64_t lineOffset() const { return lineOffset_; }
    // Ends the search and lets go of its stream; returns the number of matching lines found.
    std::uint64_t close();
    // The error of a read that failed (0 when none did): what was read before it was searched.
    [[nodiscard]] int readError() const { return readErrno_; }
    // A stop request ended the search early: its count is not the file's.
    [[nodiscard]] bool stopped() const { return stopped_; }

private:
    void start(std::unique_ptr<ByteStream> stream, std::size_t filled, bool atEof, std::uint64_t offset); // first bytes in buf_
    bool scanRegion(); // whole lines held in the buffer; true when a listing line was found
    bool scanSlice(const std::uint8_t*& b, const std::uint8_t* sliceEnd, const std::uint8_t* e, bool unterminated);
    void fill();
    bool longLine(); // matches the line that fills the whole buffer; true when listed
    void reportLine(const std::uint8_t* ls, const std::uint8_t* le, bool unterminated);
    std::size_t readInto(std::size_t at);
    [[nodiscard]] std::uint64_t offsetOf(const std::uint8_t* p) const;
    [[nodiscard]] const std::uint8_t* base() const { return buf_.data(); }

    std::unique_ptr<regex::Automata> ownAutomata_;
    regex::LineMatcher matcher_;
    LineSearchLimits limits_;
    std::unique_ptr<ByteStream> stream_; // none for a text held in memory
    bool active_ = false; // a text is being searched
    bool listing_ = false;
    std::vector<std::uint8_t> buf_;
    std::size_t begin_ = 0, end_ = 0;
    std::uint64_t bufBase_ = 0; // text offset of buf_[0]
    std::uint64_t produced_ = 0; // text offset of what the next read gives
    bool eof_ = true;
    int readErrno_ = 0;
    bool stopped_ = false;
    std::uint64_t lineNo_ = 1; // number of the line that starts at begin_
    std::uint64_t matches_ = 0;
    std::uint64_t lineNumberFound_ = 0;
    std::uint64_t lineOffset_ = 0;
    std::string line_;
};

} // namespace qv::source
