/*
 * Turns argc and argv into an Options value or a status to exit with at once. ParseCommandLine
 * drives getopt_long over the short and long option tables and hands each code to takeOption.
 * takeOption sets switches itself, passes options that carry a value to takeValue, and writes the
 * help or the version through told. After the options, the first operand becomes the search text
 * and the rest go to addTargets, which stats each path to sort it. The getopt globals optind and
 * optarg carry the state between calls and are never reset here.
 */
#include "CommandLine.h"

#include "os/FileKind.h"

#include <getopt.h>
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>

namespace qv::cli {
namespace {

// tryHelp prints this line before its hint; kHelp begins with the same line.
const char* const kUsage = "Usage: qvsearch [OPTION]... SEARCH-TEXT [PATH]...\n";

const char* const kHelp = "Usage: qvsearch [OPTION]... SEARCH-TEXT [PATH]...\n"
                          "\n"
                          "Searches the files of each folder PATH (the current folder when none is given) and each\n"
                          "file PATH, as Quorvane's Search button does. Rows of the files with matches go to standard\n"
                          "output, one per file, fields separated by TAB: name, folder, matches, type (T or B), size,\n"
                          "date/time, extracted copy (archive members only). Messages and the summary go to standard\n"
                          "error as \"Caption: text\". Options may come before, between or after the operands; \"--\"\n"
                          "ends them.\n"
                          "\n"
                          "  -r, --subdirs        include subfolders\n"
                          "  -s, --case           case-sensitive search\n"
                          "  -w, --word           match whole words only\n"
                          "  -F, --literal        literal: no regular expressions\n"
                          "  -z, --archives, --zip  search inside archives and compressed files too\n"
                          "                       (zip, jar, tar, 7z, rar, cpio, ar, deb, iso; gz, bz2, xz,\n"
                          "                       lzma, zst, lz4, Z; archives inside them three deep)\n"
                          "      --no-text        do not search text files\n"
                          "      --no-binary      do not search binary files\n"
                          "  -f, --files=SPEC     file specification, masks separated by commas (default \"*.*\")\n"
                          "      --max-matches=N  most matches listed per file (default: the stored preference)\n"
                          "      --max-match-len=N  longest match a binary file counts (default: the stored preference)\n"
                          "  -n, --lines          list each file's matches after its row: TAB, line number, TAB, text\n"
                          "                       (a binary file's match with its context, line breaks shown as blanks)\n"
                          "      --export=FILE    after the search, write a report of it to FILE as Print/Export's\n"
                          "                       \"Export to File\" does (lines end in CR LF)\n"
                          "      --report=files|all  the report: the file list (default), or the matches of all files\n"
                          "  -j, --threads=N      search with N threads (default: one per core)\n"
                          "  -h, --help           this text\n"
                          "  -V, --version        the version\n"
                          "\n"
                          "Exit status: 0 when something matched, 1 when nothing did, 2 when an error occurred (a\n"
                          "refused search, a path that is missing or cannot be read, a damaged archive, an export or\n"
                          "output that could not be written), whatever matched.\n";

// Options without a short form.
enum LongOnly : int { kNoText = 256, kNoBinary, kMaxMatches, kMaxMatchLen, kExport, kReport };

// The letters followed by ':' (f and j) take a value, which getopt leaves in optarg; the others
// are switches. Keep this in step with kLongOptions, which maps the long names onto the same
// codes.
const char* const kShortOptions = "rswFzf:nj:hV";

// Both "archives" and "zip" give 'z'. The long-only codes start at 256, so they cannot collide
// with any character a short option returns. The all-null entry ends the table, as getopt_long
// requires.
const option kLongOptions[] = {
    {"subdirs", no_argument, nullptr, 'r'},
    {"case", no_argument, nullptr, 's'},
    {"word", no_argument, nullptr, 'w'},
    {"literal", no_argument, nullptr, 'F'},
    {"archives", no_argument, nullptr, 'z'},
    {"zip", no_argument, nullptr, 'z'},
    {"no-text", no_argument, nullptr, kNoText},
    {"no-binary", no_argument, nullptr, kNoBinary},
    {"files", required_argument, nullptr, 'f'},
    {"max-matches", required_argument, nullptr, kMaxMatches},
    {"max-match-len", required_argument, nullptr, kMaxMatchLen},
    {"lines", no_argument, nullptr, 'n'},
    {"export", required_argument, nullptr, kExport},
    {"report", required_argument, nullptr, kReport},
    {"threads", required_argument, nullptr, 'j'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// A whole number from `low` to `high`.
std::optional<long long> number(const char* text, long long low, long long high)
{
    // from_chars takes no leading plus or blanks. The checks refuse an out-of-range result (ec
    // set), trailing text such as "12x" (p stops at 'x', so p != end), an empty string (p == text)
    // and values outside low..high, such as "-1" when low is 0.
    long long v = 0;
    const char* end = text + std::strlen(text);
    auto [p, ec] = std::from_chars(text, end, v);
    if (ec != std::errc() || p != end || p == text || v < low || v > high)
        return std::nullopt;
    return v;
}

// For example: qvsearch: invalid value 'abc' for --threads (a number of threads from 1 to 1024).
void badValue(const char* option, const char* value, const char* wanted)
{
    std::fprintf(stderr, "qvsearch: invalid value '%s' for --%s (%s)\n", value, option, wanted);
}

void tryHelp()
{
    std::fprintf(stderr, "%sTry 'qvsearch --help' for more information.\n", kUsage);
}

// Sorts the operands after the search text into folders and files, telling each that is neither.
void addTargets(Options& o, char** paths, int count)
{
    // With no PATH operand the current folder is the only target, and the loop below does nothing.
    if (count == 0)
        o.targets.folders.push_back(os::CurrentDirectory());
    for (int k = 0; k < count; ++k) {
        const std::string path = paths[k];
        struct stat st { };
        // stat follows symbolic links, so a link to a folder counts as a folder. A failure prints
        // errno's text and goes on with the remaining paths.
        if (::stat(path.c_str(), &st) != 0) {
            std::fprintf(stderr, "qvsearch: %s: %s\n", path.c_str(), std::strerror(errno));
            o.pathError = true;
        } else if (S_ISDIR(st.st_mode)) {
            o.targets.folders.push_back(path);
        } else if (S_ISREG(st.st_mode)) {
            // A bare name gains "./", so every file target holds a slash: "notes.txt" becomes
            // "./notes.txt", while "a/b.txt" stays as it is.
            o.targets.files.push_back(path.find('/') == std::string::npos ? "./" + path : path);
        } else {
            // FIFOs, sockets and devices are never opened: a FIFO would block the search.
            std::fprintf(stderr, "qvsearch: %s: not a file or folder\n", path.c_str());
            // pathError does not stop the parse; main still searches the other paths and then
            // exits with 2.
            o.pathError = true;
        }
    }
    // The run checks that a start folder is chosen; here the paths are.
    o.request.StartDirectory = o.targets.folders.empty() ? "/" : o.targets.folders.front();
}

// The status to end with after the help or the version went to `out`.
int told(Output& out, std::string_view text)
{
    // The flush is needed because Output buffers. A reader that went away (EPIPE) still gives 0,
    // since writeFailed leaves that case out.
    out.write(text);
    out.flush();
    return out.writeFailed() ? 2 : 0;
}

// Takes the value of an option that has one; false (after the message) when it is wrong.
bool takeValue(int c, const char* value, Options& o)
{
    // Capping both limits at the int32 maximum keeps the static_cast below from overflowing.
    constexpr long long kInt32Max = std::numeric_limits<std::int32_t>::max();
    switch (c) {
    case 'f': o.request.FileSpecs = value; return true;
    case kMaxMatches:
    case kMaxMatchLen: {
        const auto n = number(value, 0, kInt32Max);
        if (!n) {
            badValue(c == kMaxMatches ? "max-matches" : "max-match-len", value, "a number from 0 to 2147483647");
            return false;
        }
        (c == kMaxMatches ? o.maxMatches : o.maxMatchLen) = static_cast<std::int32_t>(*n);
        return true;
    }
    case 'j': {
        // Zero is refused here, so the unset default is the only way threads can stay 0.
        const auto n = number(value, 1, 1024);
        if (!n) {
            badValue("threads", value, "a number of threads from 1 to 1024");
            return false;
        }
        o.threads = static_cast<unsigned>(*n);
        return true;
    }
    case kExport:
        // getopt already refuses a missing value; this catches an empty one such as "--export=".
        if (*value == '\0') {
            std::fprintf(stderr, "qvsearch: --export needs a file name\n");
            return false;
        }
        o.exportFile = value;
        return true;
    case kReport: {
        const std::string_view r = value;
        // Only the exact lowercase words are taken. reportChosen notes that the option was given
        // at all, so even "--report=files" without --export is refused later.
        if (r != "files" && r != "all") {
            badValue("report", value, "files or all");
            return false;
        }
        o.reportAllMatches = r == "all";
        o.reportChosen = true;
        return true;
    }
    // This case receives the '?' getopt returns for an unknown option or a missing value, and any
    // code not handled above.
    default: // getopt has said what is wrong
        tryHelp();
        return false;
    }
}

// Takes one option; the status to end with at once, if it ends the program.
std::optional<int> takeOption(int c, Options& o, Output& out)
{
    switch (c) {
    case 'r': o.request.InclSub = true; break;
    case 's': o.request.Case = true; break;
    case 'w': o.request.Word = true; break;
    case 'F': o.request.Literal = true; break;
    case 'z': o.request.SearchZip = true; break;
    case 'n': o.listLines = true; break;
    case kNoText: o.request.TextFiles = false; break;
    case kNoBinary: o.request.BinaryFiles = false; break;
    // Help and version end the parse on the spot, with 0 or 2, so "qvsearch -h" works without a
    // search text and later arguments are never looked at.
    case 'h': return told(out, kHelp);
    case 'V': return told(out, "qvsearch (Quorvane) " QV_VERSION "\n");
    default:
        // optarg holds the value of the option getopt has just returned.
        if (!takeValue(c, optarg, o))
            return 2;
    }
    // No status means keep parsing.
    return std::nullopt;
}

} // namespace

Parsed ParseCommandLine(int argc, char** argv, Output& out)
{
    Options o;
    // This is the default file specification, replaced by -f.
    o.request.FileSpecs = "*.*";
    // getopt's own messages name the program by argv[0]: the name, not the path it was run by.
    static char name[] = "qvsearch";
    // name is static, so argv[0] stays valid after this function returns.
    argv[0] = name;
    // GNU getopt_long permutes argv, unless POSIXLY_CORRECT is set or the option string starts
    // with '+'. After the loop, argv[optind] onwards are the operands in their given order.
    for (int c; (c = ::getopt_long(argc, argv, kShortOptions, kLongOptions, nullptr)) != -1;)
        if (const auto status = takeOption(c, o, out))
            return {std::nullopt, *status};
    // With no search text, the empty Parsed gives no options and status 2.
    if (optind >= argc) {
        tryHelp();
        return {};
    }
    // The rule is checked only after every option is read, since --export may come after --report.
    if (o.reportChosen && o.exportFile.empty()) {
        std::fprintf(stderr, "qvsearch: --report goes with --export\n");
        return {};
    }
    // For "qvsearch -r foo src a.txt", optind points at foo, and src and a.txt go to addTargets
    // with a count of 2.
    o.request.SearchText = argv[optind];
    addTargets(o, argv + optind + 1, argc - optind - 1);
    // Options come back even when pathError is set; main decides the final status.
    return {std::move(o), 0};
}

} // namespace qv::cli
