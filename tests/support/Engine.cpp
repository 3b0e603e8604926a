/*
 * Helpers that let tests drive the engine without repeating the setup. Compile and CompileError
 * unpack the variant that Regex::compile returns. ListLines and CountLines run a LineSearch in the
 * same order each time: open, set listing on or off, call next until it returns false, then close.
 * Problems are reported through gtest rather than by throwing.
 */
#include "Engine.h"

#include <gtest/gtest.h>

namespace qvtest {

qv::regex::RegexPtr Compile(std::string_view pattern, bool caseSensitive)
{
    auto c = qv::regex::Regex::compile(pattern, caseSensitive);
    if (auto* r = std::get_if<qv::regex::RegexPtr>(&c))
        return *r;
    // After recording the failure, it still returns a compiled pattern so the calling test can go
    // on.
    ADD_FAILURE() << "does not compile: " << pattern;
    return std::get<qv::regex::RegexPtr>(qv::regex::Regex::compile("\\[never", true));
}

std::string CompileError(std::string_view pattern)
{
    // This compiles ignoring case. It returns an empty string when the pattern compiles.
    auto c = qv::regex::Regex::compile(pattern, false);
    if (auto* e = std::get_if<qv::regex::CompileError>(&c))
        return e->message;
    return "";
}

std::vector<std::string> ListLines(qv::source::LineSearch& search, const std::string& path)
{
    std::vector<std::string> out;
    EXPECT_TRUE(search.open(path)) << path;
    search.setListing(true);
    while (search.next())
        out.push_back(std::to_string(search.lineNumber()) + ":" + std::string(search.lineText()));
    search.close();
    return out;
}

std::vector<std::string> ListLines(const qv::regex::RegexPtr& regex, const std::string& path)
{
    qv::source::LineSearch search(regex);
    return ListLines(search, path);
}

std::uint64_t CountLines(qv::source::LineSearch& search, const std::string& path)
{
    if (!search.open(path))
        return 0;
    search.setListing(false);
    while (search.next()) { }
    // The value close returns is the number of matching lines.
    return search.close();
}

std::uint64_t CountLines(const qv::regex::RegexPtr& regex, const std::string& path)
{
    qv::source::LineSearch search(regex);
    return CountLines(search, path);
}

} // namespace qvtest
