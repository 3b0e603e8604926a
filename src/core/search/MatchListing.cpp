/*
 * Lists where a file's matches lie: a line number and the line's text for a text file, or an
 * offset with the text around it for a binary file. A MatchLister compiles the pattern once, or
 * takes a pattern already compiled, and uses those automata for every row it lists. When compiling
 * fails, list returns an empty listing that only records whether the file is binary. maxMatches
 * caps the number of entries, and a cap that is zero or negative lists nothing.
 */
#include "MatchListing.h"

#include "source/SearchFile.h"
#include "regex/BufferSearch.h"
#include "source/FileSource.h"
#include "source/FileStream.h"
#include "source/LineSearch.h"

namespace qv {
namespace {

constexpr std::uint64_t kContext = 30;

// A zero or negative maxMatches gives 0, and then nothing is listed.
std::size_t limitOf(long long maxMatches)
{
    return maxMatches > 0 ? static_cast<std::size_t>(maxMatches) : 0;
}

std::optional<regex::RegexPtr> compiled(const ListingParameters& p)
{
    auto c = regex::Regex::compile(p.pattern, p.caseSensitive);
    if (auto* r = std::get_if<regex::RegexPtr>(&c))
        return *r;
    return std::nullopt;
}

} // namespace

MatchLister::MatchLister(const ListingParameters& parameters, std::stop_token stop)
    : maxMatchLen_(parameters.maxMatchLen), maxMatches_(parameters.maxMatches)
{
    if (auto regex = compiled(parameters))
        automata_.emplace(std::move(*regex), std::move(stop));
}

MatchLister::MatchLister(regex::RegexPtr regex, long long maxMatchLen, long long maxMatches, std::stop_token stop)
    : maxMatchLen_(maxMatchLen), maxMatches_(maxMatches)
{
    automata_.emplace(std::move(regex), std::move(stop));
}

MatchListing MatchLister::list(const FileRow& row)
{
    if (!automata_) {
        MatchListing none;
        none.binary = row.type == FileType::Binary;
        return none;
    }
    const std::size_t limit = limitOf(maxMatches_);
    return row.type == FileType::Binary ? listBinary(row, limit) : listText(row, limit);
}

MatchListing MatchLister::listText(const FileRow& row, std::size_t limit)
{
    MatchListing out;
    source::Block scratch;
    // With a limit of 0 the file is not even opened.
    auto file = limit > 0 ? source::SearchFile::Open(row.fullPath(), scratch) : std::nullopt;
    if (!file)
        return out;
    source::LineSearch search(*automata_);
    file->StartLineSearch(search, true);
    // Reserves room for no more entries than the row's count or the limit, whichever is smaller.
    out.lines.reserve(std::min<std::uint64_t>(row.matches, limit));
    while (out.lines.size() < limit && search.next())
        out.lines.push_back(MatchLine{search.lineNumber(), std::string(search.lineText()), search.lineOffset()});
    search.close();
    return out;
}

MatchListing MatchLister::listBinary(const FileRow& row, std::size_t limit)
{
    MatchListing out;
    out.binary = true;
    source::Block scratch;
    auto file = source::SearchFile::Open(row.fullPath(), scratch);
    if (!file || limit == 0)
        return out;
    // As many bytes as the row's size (fewer when the file is shorter now), WordPerfect's 128 and
    // 207 as blanks, control characters removed.
    std::uint64_t rawLeft = row.size;
    const bool wordPerfect = source::IsWordPerfect(file->FirstBytes());
    const std::array<bool, 256>& control = ControlChars();
    auto filter = [&](std::uint8_t* data, std::size_t size, bool) {
        // rawLeft caps what is read at row.size, so bytes added to the file after it was
        // classified are ignored. The block is compacted in place, and the number of bytes kept is
        // returned.
        size = static_cast<std::size_t>(std::min<std::uint64_t>(size, rawLeft));
        rawLeft -= size;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < size; ++i) {
            std::uint8_t b = data[i];
            if (wordPerfect && (b == 128 || b == 207))
                b = ' ';
            if (!control[b])
                data[kept++] = b;
        }
        return kept;
    };
    source::FileSource text(std::make_unique<source::FileStream>(file->Descriptor(), file->FirstBytes().size()), file->FirstBytes(),
                            file->AtEof(), filter);
    regex::BufferSearch search(*automata_, text);
    out.lines.reserve(std::min<std::uint64_t>(row.matches, limit));
    std::uint64_t from = 0;
    while (out.lines.size() < limit) {
        const auto m = search.RGrep(from);
        if (!m)
            break;
        // An empty match moves the search on by one byte, so RGrep does not find the same place
        // again.
        from = m->end + (m->begin == m->end ? 1 : 0);
        const std::uint64_t length = m->end - m->begin;
        // A negative maxMatchLen skips every binary match. Skipped matches do not count toward the
        // limit.
        if (maxMatchLen_ < 0 || length > static_cast<std::uint64_t>(maxMatchLen_))
            continue;
        // 30 characters before the match (fewer at the start), then the match and 60 more.
        const std::uint64_t begin = m->begin >= kContext ? m->begin - kContext : 0;
        const std::uint64_t end = begin + length + 2 * kContext;
        // The window advances until it holds end or the file ends. It keeps text from
        // min(keepFrom, begin), so neither the search's pending text nor the start of the context
        // is discarded.
        while (text.window().endPos() < end && !text.window().eof)
            if (!text.advance(std::min(search.keepFrom(), begin)))
                break;
        const regex::TextWindow w = text.window();
        // Clamped to what the window holds, so the text can be shorter near either end, and it is
        // empty when nothing overlaps.
        const std::uint64_t b = std::max(begin, w.base);
        const std::uint64_t e = std::min(end, w.endPos());
        out.lines.push_back(
            MatchLine{std::nullopt, e > b ? std::string(reinterpret_cast<const char*>(w.at(b)), e - b) : std::string(), m->begin});
    }
    return out;
}

// Marks the bytes below 32 except tab (9), line feed (10), form feed (12) and carriage return
// (13). The table is built once, on the first call.
const std::array<bool, 256>& ControlChars()
{
    static const std::array<bool, 256> table = [] {
        std::array<bool, 256> t{};
        for (int b = 0; b < 32; ++b)
            t[static_cast<std::size_t>(b)] = b != 9 && b != 10 && b != 12 && b != 13;
        return t;
    }();
    return table;
}

// An archive member shows its name and the archive's path, since fullPath would give its extracted
// copy.
std::string MatchesLabel(const FileRow& row)
{
    if (row.isArchiveMember())
        return "Matches in: " + row.name + " (in " + row.folder + ")";
    return "Matches in: " + row.fullPath();
}

// Compiles the pattern on every call; listing many rows through one MatchLister compiles it once.
MatchListing ListMatches(const FileRow& row, const ListingParameters& parameters)
{
    return MatchLister(parameters).list(row);
}

} // namespace qv
