/*
 * Runs one regex over one text along five engine routes and collects what each route found in a
 * PathResults, so tests can compare them. The five routes are: a listing LineSearch over the text
 * in memory, a counting LineSearch, a listing LineSearch streamed from a memfd with tiny buffer
 * limits, and BufferSearch over a MemorySource and over a FileSource. The listing routes check
 * each reported line against the text as contentsOf splits it, and write any mismatch into
 * `fault`.
 */
#include "EnginePaths.h"

#include "regex/BufferSearch.h"
#include "source/FileSource.h"
#include "source/FileStream.h"
#include "source/LineSearch.h"

#include <sys/mman.h>
#include <unistd.h>

namespace qvtest {
namespace {

// The text's lines as a listing shows them: without LF, and without the CR before it.
std::vector<std::string_view> contentsOf(std::string_view text)
{
    // A trailing LF adds no empty last line. For example, "a\r\nb\n" gives "a" and "b". A CR is
    // removed only when an LF follows it, so a final "x\r" with no LF keeps its CR.
    std::vector<std::string_view> contents;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t lf = text.find('\n', pos);
        std::string_view c = text.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf - pos);
        if (lf != std::string_view::npos && !c.empty() && c.back() == '\r')
            c.remove_suffix(1);
        contents.push_back(c);
        if (lf == std::string_view::npos)
            break;
        pos = lf + 1;
    }
    return contents;
}

// The line numbers a listing reports, each checked to carry the line's text (a prefix of it when
// the listing cuts long lines).
std::vector<std::uint64_t> listedLines(qv::source::LineSearch& search, std::string_view text, bool exactText, std::string& fault)
{
    const auto contents = contentsOf(text);
    std::vector<std::uint64_t> numbers;
    while (search.next()) {
        const std::uint64_t n = search.lineNumber();
        numbers.push_back(n);
        const std::string_view got = search.lineText();
        // Each new problem overwrites `fault`, so it holds only the last one. The prefix check is
        // for the streamed route, whose small limits can cut long lines.
        if (n < 1 || n > contents.size())
            fault = "listed line number out of range: " + std::to_string(n);
        else if (exactText ? got != contents[n - 1] : got != contents[n - 1].substr(0, got.size()))
            fault = "listed line " + std::to_string(n) + " reads [" + Escaped(got) + "]";
    }
    search.close();
    return numbers;
}

int memoryFile(std::string_view text)
{
    // Aborts if the memfd cannot be made or filled. It then seeks back to the start, so reading
    // begins at offset 0.
    const int fd = memfd_create("qvtest", MFD_CLOEXEC);
    if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        std::abort();
    ::lseek(fd, 0, SEEK_SET);
    return fd;
}

Pairs bufferMatches(const qv::regex::RegexPtr& regex, qv::regex::TextSource& source, std::size_t textSize, std::size_t maxMatches)
{
    qv::regex::BufferSearch search(regex, source);
    Pairs out;
    std::uint64_t from = 0;
    // The `<=` allows an empty match at the very end of the text. After an empty match the search
    // moves on one byte so it cannot return the same match again. For example, an empty match at 5
    // makes the next search start at 6.
    while (from <= textSize && out.size() < maxMatches) {
        auto m = search.RGrep(from);
        if (!m)
            break;
        out.emplace_back(m->begin, m->end);
        from = m->end + (m->begin == m->end ? 1 : 0);
    }
    return out;
}

} // namespace

const std::vector<Variant>& EngineVariants()
{
    // Static, so the list is built once and the returned reference stays valid.
    static const std::vector<Variant> variants{
        {"dfa+prefilter", qv::regex::RegexOptions{}},
        {"dfa", qv::regex::RegexOptions{qv::regex::Dfa::kDefaultBudget, false}},
        {"nfa+prefilter", qv::regex::RegexOptions{16, true}},
        {"nfa", qv::regex::RegexOptions{16, false}},
        {"small-dfa-cache", qv::regex::RegexOptions{4096, true}},
    };
    return variants;
}

PathResults RunAllPaths(const qv::regex::RegexPtr& regex, std::string_view text, std::size_t maxMatches)
{
    PathResults r;
    qv::source::LineSearch list(regex);
    list.setListing(true);
    list.adopt({}, text, true);
    r.listed = listedLines(list, text, true, r.fault);

    qv::source::LineSearch count(regex);
    count.adopt({}, text, true);
    while (count.next()) { }
    r.counted = count.close();

    // Tiny buffers: lines straddle reads and long ones are matched in pieces.
    qv::source::LineSearch streamed(regex, qv::source::LineSearchLimits{4, 4, 16});
    streamed.setListing(true);
    streamed.adopt(std::make_unique<qv::source::FileStream>(qv::os::UniqueFd(memoryFile(text)), 0), {}, false);
    r.streamed = listedLines(streamed, text, false, r.fault);

    qv::regex::MemorySource memory(text);
    r.inMemory = bufferMatches(regex, memory, text.size(), maxMatches);

    // A second memfd, so the file route reads the text from its own fresh descriptor.
    const int fd = memoryFile(text);
    qv::source::FileSource file(std::make_unique<qv::source::FileStream>(fd, 0), {}, false, {}, 3);
    r.fromFile = bufferMatches(regex, file, text.size(), maxMatches);
    ::close(fd);
    return r;
}

// CR and LF are shown as \r and \n, so messages stay on one line. Every other byte passes through
// unchanged.
std::string Escaped(std::string_view s)
{
    std::string out;
    for (char c : s) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

} // namespace qvtest
