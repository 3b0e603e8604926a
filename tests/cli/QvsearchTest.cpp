// qvsearch end to end: arguments, output format, exit codes.
#include "cli/CliRun.h"
#include "support/HostileText.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/ZipBuilder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <filesystem>

namespace {

using qvtest::asNobody;
using qvtest::CliRun;
using qvtest::contains;
using qvtest::fields;
using qvtest::How;
using qvtest::outputLines;
using qvtest::outputTo;
using qvtest::quote;
using qvtest::qvsearch;
using qvtest::rowNames;
using qvtest::scratch;
using qvtest::withEnv;

// Whether a file was opened, or something was made in a folder, while it was watched.
class Watch {
public:
    // Non-blocking, so happened() reads until the queue is empty instead of waiting for an event.
    // Close-on-exec keeps the descriptor out of the programs the tests start.
    Watch(const std::string& path, std::uint32_t events) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd_ < 0 || ::inotify_add_watch(fd_, path.c_str(), events) < 0)
            ADD_FAILURE() << "cannot watch " << path;
    }
    // Closes the inotify descriptor, which ends the watch.
    ~Watch() { ::close(fd_); }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    // Whether it happened since the watch began or since last asked.
    bool happened()
    {
        char events[4096];
        bool any = false;
        // Each successful read means at least one event happened. Looping until read fails, with
        // EAGAIN when nothing is queued, empties the queue, so the next call only sees later
        // events.
        while (::read(fd_, events, sizeof events) > 0)
            any = true;
        return any;
    }

private:
    int fd_;
};

// Printed after each option error, and on its own when there is no search text.
const std::string kUsageAndPointer = "Usage: qvsearch [OPTION]... SEARCH-TEXT [PATH]...\nTry 'qvsearch --help' for more information.\n";

TEST(Qvsearch, RowsAndMatchingLines)
{
    qvtest::TempDir dir;
    dir.write("a.txt", "Alpha\nbeta alpha\r\ngamma\n");
    dir.write("b.bin", std::string("al\0pha alpha", 12));
    dir.write("c.txt", "nothing\n");
    const CliRun r = qvsearch(dir, {"-n", "alpha", "a.txt", "b.bin", "c.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    const auto lines = outputLines(r.out);
    // Six lines: a.txt's row and its two listed lines, then b.bin's row and its two listed lines.
    // c.txt has no match and no row.
    ASSERT_EQ(lines.size(), 6U) << r.out;
    const auto row = fields(lines[0]);
    ASSERT_EQ(row.size(), 7U);
    EXPECT_EQ(row[0], "a.txt");
    EXPECT_EQ(row[1], "./");
    // Two matches, because "Alpha" counts as well: the search ignores case by default.
    EXPECT_EQ(row[2], "2");
    EXPECT_EQ(row[3], "T");
    EXPECT_EQ(row[4], "24");
    EXPECT_EQ(row[6], "");
    EXPECT_EQ(lines[1], "\t1\tAlpha");
    // The carriage return is not shown in the listed line.
    EXPECT_EQ(lines[2], "\t2\tbeta alpha");
    EXPECT_EQ(fields(lines[3])[3], "B");
    EXPECT_EQ(fields(lines[3])[2], "1"); // the count reads the zero byte as byte 1 ...
    EXPECT_EQ(lines[4], "\t\talpha alpha"); // ... the listing drops it, and finds both
    EXPECT_EQ(lines[5], "\t\talpha alpha");
    // The summary is the last thing on standard error.
    EXPECT_EQ(outputLines(r.err).back(), " Found 3 matches in 2 files of 3 searched - elapsed time 0.0 seconds");
}

TEST(Qvsearch, OptionsMirrorTheWindowsBoxes)
{
    qvtest::TempDir dir;
    dir.write("a.txt", "Cat\nconcat\na.c\n");
    // Default search ignores case, so it finds Cat and concat. -s matches case and finds only
    // concat, -w needs whole words and finds only Cat, -F reads the text literally.
    EXPECT_EQ(fields(qvsearch(dir, {"cat", "a.txt"}).out)[2], "2");
    EXPECT_EQ(fields(qvsearch(dir, {"-s", "cat", "a.txt"}).out)[2], "1");
    EXPECT_EQ(fields(qvsearch(dir, {"-w", "cat", "a.txt"}).out)[2], "1");
    EXPECT_EQ(fields(qvsearch(dir, {"-F", "a.c", "a.txt"}).out)[2], "1");
    // After "--", "-v" is the search text rather than an option. Nothing matches, the output is
    // empty, and fields of "" gives one empty field.
    EXPECT_EQ(fields(qvsearch(dir, {"--", "-v", "a.txt"}).out)[0], "");
}

TEST(Qvsearch, FoldersSubfoldersMasksAndArchives)
{
    qvtest::TempDir dir;
    dir.write("top.txt", "needle\n");
    dir.write("sub/deep.txt", "needle\n");
    dir.write("sub/skip.doc", "needle\n");
    qvtest::makeZip(dir.path() + "arch.zip", {{"member.txt", "needle\nneedle\n"}});
    // No path: the current folder.
    CliRun r = qvsearch(dir, {"needle"});
    EXPECT_EQ(outputLines(r.out).size(), 1U) << r.out;
    // -r walks into sub, and the *.txt mask leaves skip.doc out.
    r = qvsearch(dir, {"-r", "-f", "*.txt", "needle", dir.path()});
    auto lines = outputLines(r.out);
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(fields(lines[1])[1], dir.path() + "sub/");
    r = qvsearch(dir, {"-z", "-n", "needle", dir.path()});
    lines = outputLines(r.out);
    // Five lines: top.txt's row and its line, then member.txt's row and its two lines. The archive
    // itself gets no row.
    ASSERT_EQ(lines.size(), 5U) << r.out;
    EXPECT_EQ(fields(lines[2])[0], "member.txt");
    EXPECT_EQ(fields(lines[2])[1], dir.path() + "arch.zip");
    EXPECT_NE(fields(lines[2])[6], "");
    EXPECT_EQ(lines[4], "\t2\tneedle");
    r = qvsearch(dir, {"--no-text", "needle", dir.path()});
    EXPECT_EQ(r.status, 1);
    // Every file is text, so --no-text finds none and says so on standard error.
    EXPECT_NE(r.err.find("Message: No files found"), std::string::npos);
    r = qvsearch(dir, {"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Usage: qvsearch"), std::string::npos);
    // Status 2 for an unknown option and for a non-numeric value.
    EXPECT_EQ(qvsearch(dir, {"--bogus", "x"}).status, 2);
    EXPECT_EQ(qvsearch(dir, {"--max-matches", "many", "x"}).status, 2);
}

TEST(Qvsearch, NothingLostOrMisattributedInArchivesWordsAndDates)
{
    qvtest::TempDir dir;
    qvtest::ZipMember old("one/same.txt", "needle\n");
    old.modified = 981173106; // 3 February 2001
    qvtest::makeZip(dir.path() + "d.zip", {old, {"two/same.txt", "needle\nneedle\n"}});
    // The mask "*" meets the archive twice, through the user's mask and the added archive mask.
    CliRun r = qvsearch(dir, {"-z", "-f", "*", "needle", "."});
    std::vector<std::string> lines = outputLines(r.out);
    // Each member appears once, although the "*" mask meets the archive twice.
    ASSERT_EQ(rowNames(r.out), (std::vector<std::string>{"one/same.txt", "two/same.txt"})) << r.out;
    EXPECT_EQ(fields(lines[0])[2], "1");
    EXPECT_EQ(fields(lines[1])[2], "2");
    EXPECT_TRUE(contains(fields(lines[0])[5], "2001")) << fields(lines[0])[5];
    // Two archives of one name keep their own members and copies.
    std::filesystem::create_directories(dir.path() + "a");
    std::filesystem::create_directories(dir.path() + "b");
    qvtest::makeZip(dir.path() + "a/docs.zip", {{"m.txt", "needle from a\n"}});
    qvtest::makeZip(dir.path() + "b/docs.zip", {{"m.txt", "needle from b\nneedle\n"}});
    // -rzn bundles -r, -z and -n. Row then line for a, then for b, five lines in all.
    r = qvsearch(dir, {"-rzn", "needle", "a", "b"});
    lines = outputLines(r.out);
    ASSERT_EQ(lines.size(), 5U) << r.out;
    EXPECT_EQ(fields(lines[0])[1], "a/docs.zip");
    EXPECT_EQ(fields(lines[1])[2], "needle from a");
    EXPECT_EQ(fields(lines[2])[1], "b/docs.zip");
    EXPECT_EQ(fields(lines[3])[2], "needle from b");
    // Each archive's member gets its own extracted copy.
    EXPECT_NE(fields(lines[0])[6], fields(lines[2])[6]);
    // Whole words for every alternative and conjunct; an anchor is an edge.
    dir.write("w.txt", "catalog hotdog\nthe cat\nabc def\n");
    // Only "the cat" has a whole word. In "catalog hotdog" the alternatives are only parts of
    // words.
    EXPECT_EQ(fields(qvsearch(dir, {"-w", "cat|dog", "w.txt"}).out)[2], "1");
    EXPECT_EQ(qvsearch(dir, {"-w", "cat&dog", "w.txt"}).out, ""); // "catalog hotdog" holds neither word
    // "^abc" finds abc at the start of "abc def" as a whole word.
    EXPECT_EQ(fields(qvsearch(dir, {"-w", "^abc", "w.txt"}).out)[2], "1");
    // A date before 1980 as it is.
    const std::string moon = dir.write("moon.txt", "needle\n");
    // Both access and modification times are set to the same negative, before-1970 second count.
    const struct timespec t[2] = {{-14182940, 0}, {-14182940, 0}};
    ::utimensat(AT_FDCWD, moon.c_str(), t, 0);
    r = qvsearch(dir, {"needle", "moon.txt"});
    EXPECT_TRUE(contains(fields(r.out)[5], "1969")) << r.out;
}

TEST(Qvsearch, ListingLimitsFromOptions)
{
    qvtest::TempDir dir;
    std::string text;
    for (int i = 0; i < 20; ++i)
        text += "hit\n";
    dir.write("a.txt", text);
    const CliRun r = qvsearch(dir, {"-n", "--max-matches", "3", "hit", "a.txt"});
    const auto lines = outputLines(r.out);
    // Four lines: the row and three listed lines. The count still shows all 20 matches.
    ASSERT_EQ(lines.size(), 4U);
    EXPECT_EQ(fields(lines[0])[2], "20");
}

TEST(Qvsearch, ExitCodes)
{
    qvtest::TempDir dir;
    dir.write("a.txt", "abc\n");
    EXPECT_EQ(qvsearch(dir, {"zzz", "a.txt"}).status, 1);
    // A pattern of only ".*" is refused before any file is searched.
    const CliRun bare = qvsearch(dir, {".*", "a.txt"});
    EXPECT_EQ(bare.status, 2);
    EXPECT_EQ(bare.err, "Regular Expression Error: Search pattern cannot consist only of \".*\"\n");
    const CliRun bad = qvsearch(dir, {"a[", "a.txt"});
    EXPECT_EQ(bad.status, 2);
    // The position given is 2, for the "[" in "a[".
    EXPECT_EQ(bad.err, "Regular Expression Error: Missing \"]\" to close the \"[\" at position 2\n");
    const CliRun missing = qvsearch(dir, {"abc", "missing.txt"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "qvsearch: missing.txt: No such file or directory\n");
}

TEST(QvsearchArguments, OptionsAndOperandsInAnyOrder)
{
    qvtest::TempDir dir;
    dir.write("top.txt", "needle\n");
    dir.write("sub/deep.txt", "needle\n");
    dir.write("sub/note.doc", "Needle\n");
    using V = std::vector<std::string>;
    // An option given after the operands is still an option.
    CliRun r = qvsearch(dir, {"needle", ".", "-r"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(rowNames(r.out), (V{"top.txt", "deep.txt", "note.doc"}));
    // "-r" appears nowhere on standard error, so it was not treated as a path.
    EXPECT_FALSE(contains(r.err, "-r")) << r.err;
    r = qvsearch(dir, {"needle", "-s", ".", "--subdirs", "-f", "*.doc,*.txt"});
    // -s matches case, so note.doc, which holds "Needle", is dropped. The two masks are separated
    // by a comma.
    EXPECT_EQ(rowNames(r.out), (V{"top.txt", "deep.txt"}));
    // Values after "=" or as the next argument; long options cut short; short ones bundled.
    EXPECT_EQ(rowNames(qvsearch(dir, {"--sub", "--files=*.doc", "needle"}).out), V{"note.doc"});
    EXPECT_EQ(rowNames(qvsearch(dir, {"--files", "*.doc", "needle", "-r"}).out), V{"note.doc"});
    EXPECT_EQ(rowNames(qvsearch(dir, {"-rsf*.txt", "needle"}).out), (V{"top.txt", "deep.txt"}));
    // -j2 takes its value inside the bundle. -w and -F change nothing here, so all three files
    // match.
    EXPECT_EQ(rowNames(qvsearch(dir, {"-rwFj2", "needle"}).out), (V{"top.txt", "deep.txt", "note.doc"}));
    r = qvsearch(dir, {"-rn", "--max-matches=0", "needle"});
    // --max-matches=0 lists no lines: three rows and nothing under them.
    EXPECT_EQ(outputLines(r.out).size(), 3U) << r.out;
    // After "--" nothing is an option: "-r" is a path, and subfolders stay out.
    r = qvsearch(dir, {"needle", ".", "--", "-r"});
    // Status 2 because the path "-r" does not exist. The search still went on to list top.txt.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(rowNames(r.out), V{"top.txt"});
    EXPECT_TRUE(contains(r.err, "qvsearch: -r: No such file or directory\n")) << r.err;
    r = qvsearch(dir, {"-r", "--", "-needle", "."});
    // After "--", "-needle" is the search text. It matches nothing, so the status is 1.
    EXPECT_EQ(r.status, 1) << r.err;
}

TEST(QvsearchArguments, WrongOptionsAndValuesEndWithAShortMessage)
{
    qvtest::TempDir dir;
    dir.write("a.txt", "x\n");
    // Each refusal must give status 2 with empty standard output. The error text is returned for
    // the caller to check.
    const auto refused = [&](const std::vector<std::string>& args) {
        const CliRun r = qvsearch(dir, args);
        EXPECT_EQ(r.status, 2) << args.front();
        EXPECT_EQ(r.out, "") << args.front(); // nothing was searched
        return r.err;
    };
    EXPECT_EQ(refused({"x", "--bogus"}), "qvsearch: unrecognized option '--bogus'\n" + kUsageAndPointer);
    EXPECT_EQ(refused({"-q", "x"}), "qvsearch: invalid option -- 'q'\n" + kUsageAndPointer);
    EXPECT_EQ(refused({"x", "a.txt", "-f"}), "qvsearch: option requires an argument -- 'f'\n" + kUsageAndPointer);
    EXPECT_EQ(refused({"x", "--export"}), "qvsearch: option '--export' requires an argument\n" + kUsageAndPointer);
    EXPECT_TRUE(contains(refused({"--no-", "x"}), "ambiguous"));
    EXPECT_EQ(refused({}), kUsageAndPointer);
    // -r alone has no search text, so only the usage lines are printed.
    EXPECT_EQ(refused({"-r"}), kUsageAndPointer);
    // A bad value names the option and the value, without the usage.
    EXPECT_EQ(refused({"--max-matches", "x", "x"}), "qvsearch: invalid value 'x' for --max-matches (a number from 0 to 2147483647)\n");
    EXPECT_TRUE(contains(refused({"--max-match-len=-1", "x"}), "'-1' for --max-match-len"));
    // Too big for the stored preference: refused, not wrapped round.
    EXPECT_TRUE(contains(refused({"--max-matches=4294967296", "x"}), "'4294967296'"));
    EXPECT_TRUE(contains(refused({"--max-matches=", "x"}), "''"));
    // -j0 is refused: the thread count must be more than zero.
    EXPECT_TRUE(contains(refused({"-j0", "x"}), "'0' for --threads"));
    EXPECT_TRUE(contains(refused({"x", "--threads", "many"}), "'many' for --threads"));
    EXPECT_TRUE(contains(refused({"--report=some", "--export=r.txt", "x"}), "'some' for --report (files or all)"));
    // --report is refused without --export.
    EXPECT_TRUE(contains(refused({"--report=all", "x"}), "--report goes with --export"));
    EXPECT_TRUE(contains(refused({"--export=", "x"}), "--export needs a file name"));
}

TEST(QvsearchArguments, HelpAndVersion)
{
    qvtest::TempDir dir;
    for (const char* option : {"--help", "-h", "--he"}) {
        const CliRun r = qvsearch(dir, {"x", option});
        EXPECT_EQ(r.status, 0);
        // rfind from position 0 returning 0 means the output starts with the usage line.
        EXPECT_EQ(r.out.rfind("Usage: qvsearch [OPTION]... SEARCH-TEXT [PATH]...\n", 0), 0U) << option;
        EXPECT_TRUE(contains(r.out, "-V, --version"));
        EXPECT_EQ(r.err, "");
    }
    for (const char* option : {"--version", "-V"}) {
        const CliRun r = qvsearch(dir, {option});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "qvsearch (Quorvane) " QV_VERSION "\n");
        EXPECT_EQ(r.err, "");
    }
    // Help that cannot be written fails with status 2, as a search would.
    EXPECT_EQ(qvsearch(dir, {"--help"}, outputTo(">/dev/full")).status, 2);
}

TEST(QvsearchExport, AsAnOptionAnywhereAndItsFailures)
{
    // The export exists only where the library sits next to the binary.
    if (!std::filesystem::exists(std::filesystem::path(QVSEARCH_PATH).parent_path() / "qvsearch-export.so"))
        GTEST_SKIP() << "built without the report export";
    qvtest::TempDir dir;
    dir.write("a.txt", "needle\n");
    const qvtest::TempDir out;
    CliRun r = qvsearch(dir, {"needle", "a.txt", "--export", out.path() + "r.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(qvtest::readFile(out.path() + "r.txt"), "a.txt"));
    r = qvsearch(dir, {"needle", "a.txt", "--export=" + out.path() + "all.txt", "--report", "all"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(qvtest::readFile(out.path() + "all.txt"), "needle"));
    // Every matching line reaches the file, and numbers are never cut nor cover their neighbours.
    std::string lines, last;
    for (int i = 1; i <= 400; ++i)
        lines += i % 7 == 0 ? "match " + std::to_string(i) + "\n" : "other\n";
    dir.write("many.txt", lines);
    r = qvsearch(dir, {"--max-matches=1000", "--report=all", "--export=" + out.path() + "many.txt", "match", "many.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string many = qvtest::readFile(out.path() + "many.txt");
    for (int i = 7; i <= 400; i += 7)
        EXPECT_TRUE(contains(many, "match " + std::to_string(i) + "\r\n")) << i;
    for (int i = 1; i < 455000; ++i)
        last += "x\n";
    dir.write("long.txt", last + "needle target\n");
    r = qvsearch(dir, {"--report=all", "--export=" + out.path() + "long.txt", "needle", "long.txt"});
    EXPECT_TRUE(contains(qvtest::readFile(out.path() + "long.txt"), "455000 needle target\r\n"));
    const std::string big = dir.write("big.txt", "needle\n");
    // truncate fills the file with zero bytes up to 104857608 bytes. The report must show that
    // size whole after the B type.
    ASSERT_EQ(::truncate(big.c_str(), 104857608), 0);
    r = qvsearch(dir, {"--export=" + out.path() + "big.txt", "needle", "big.txt"});
    EXPECT_TRUE(contains(qvtest::readFile(out.path() + "big.txt"), "B 104857608")) << qvtest::readFile(out.path() + "big.txt");
    // The rows are out, but the report is not: an error.
    r = qvsearch(dir, {"needle", "a.txt", "--export=" + out.path() + "missing/r.txt"});
    EXPECT_EQ(r.status, 2);
    // The row was written before the export failed, and the status is still 2.
    EXPECT_EQ(rowNames(r.out), std::vector<std::string>{"a.txt"});
}

TEST(QvsearchExitStatus, AnyErrorGivesTwoWhateverMatched)
{
    qvtest::TempDir dir;
    dir.write("a.txt", "abc\n");
    dir.write("b.txt", "none\n");
    CliRun r = qvsearch(dir, {"abc", "a.txt", "missing.txt"});
    // The match in a.txt does not lower the status: any error gives 2.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(rowNames(r.out), std::vector<std::string>{"a.txt"});
    EXPECT_TRUE(contains(r.err, "qvsearch: missing.txt: No such file or directory\n"));
    EXPECT_EQ(qvsearch(dir, {"abc", "b.txt", "missing.txt"}).status, 2);
    EXPECT_EQ(qvsearch(dir, {"abc", "a.txt", "b.txt"}).status, 0);
    EXPECT_EQ(qvsearch(dir, {"zzz", "a.txt", "b.txt"}).status, 1);
    // A FIFO is never opened (it would block): named, and an error.
    ASSERT_EQ(::mkfifo((dir.path() + "pipe").c_str(), 0600), 0);
    r = qvsearch(dir, {"abc", "a.txt", "pipe"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(contains(r.err, "qvsearch: pipe: not a file or folder\n")) << r.err;
    // A damaged archive is passed over with its message; the other files still count.
    dir.write("bad.zip", "PK\3\4 this is no archive");
    r = qvsearch(dir, {"-z", "abc", "."});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(rowNames(r.out), std::vector<std::string>{"a.txt"});
    EXPECT_TRUE(contains(r.err, "Zip File Error: Error in Zip file: ./bad.zip")) << r.err;
    // Output that cannot be written.
    r = qvsearch(dir, {"abc", "a.txt"}, outputTo(">/dev/full"));
    EXPECT_EQ(r.status, 2);
    // The failed write to a full device is reported once, with status 2.
    EXPECT_EQ(r.err, "qvsearch: write error: No space left on device\n");
}

TEST(QvsearchExitStatus, UnreadableFilesAndFoldersAreNamedAndAreErrors)
{
    qvtest::TempDir dir;
    dir.write("open.txt", "needle\n");
    const std::string locked = dir.write("locked.txt", "needle\n");
    dir.write("closed/inside.txt", "needle\n");
    dir.write("deep/closed/inside.txt", "needle\n");
    ::chmod(dir.path().c_str(), 0755);
    ::chmod(locked.c_str(), 0);
    ::chmod((dir.path() + "closed").c_str(), 0);
    ::chmod((dir.path() + "deep/closed").c_str(), 0);
    // Two masks walk each folder twice (and list the file once for each); each problem is still
    // told once, in whichever order the walk and the searchers meet them.
    for (const char* threads : {"-j1", "-j2"}) {
        // Run as nobody, because root ignores mode 0. Both masks match .txt files, so each folder
        // is walked twice and open.txt gets two rows.
        const CliRun r = qvsearch(dir, {"-r", "-f", "*.txt,*.t*", threads, "needle", "."}, asNobody());
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_EQ(rowNames(r.out), (std::vector<std::string>{"open.txt", "open.txt"}));
        std::vector<std::string> told = outputLines(r.err);
        ASSERT_FALSE(told.empty());
        EXPECT_TRUE(contains(told.back(), "Found 2 matches in 2 files"));
        told.pop_back();
        // Sorted, because with two threads the messages come in no fixed order. Each problem still
        // appears exactly once.
        std::sort(told.begin(), told.end());
        EXPECT_EQ(told, (std::vector<std::string>{"qvsearch: ./closed/: Permission denied", "qvsearch: ./deep/closed/: Permission denied",
                                                  "qvsearch: ./locked.txt: Permission denied"}))
            << r.err;
    }
    // A file named on the command line.
    const CliRun r = qvsearch(dir, {"needle", "locked.txt", "open.txt"}, asNobody());
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(contains(r.err, "qvsearch: ./locked.txt: Permission denied\n")) << r.err;
    // A file that opens but cannot be read: its own memory, read where nothing is mapped.
    const CliRun unread = qvsearch(dir, {"needle", "/proc/self/mem"});
    EXPECT_EQ(unread.status, 2);
    EXPECT_TRUE(contains(unread.err, "qvsearch: /proc/self/mem: Input/output error\n")) << unread.err;
    ::chmod((dir.path() + "closed").c_str(), 0755);
    ::chmod((dir.path() + "deep/closed").c_str(), 0755);
}

TEST(QvsearchSettings, AnUnreadableStoreIsNamedOnStandardError)
{
    qvtest::TempDir dir;
    dir.write("a.txt", "needle\n");
    const qvtest::TempDir config;
    const std::string store = config.path() + "registry.db";
    // This assignment comes after the scratch registry in the command, so it wins.
    const How how = withEnv("QUORVANE_REGISTRY=" + quote(store));
    // First start, no store: nothing said.
    CliRun r = qvsearch(dir, {"needle", "."}, how);
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(contains(r.err, "settings")) << r.err;
    // A file that is not a database and an empty file both count as unreadable settings.
    for (const std::string& damage : {std::string("garbage, not a database"), std::string()}) {
        std::filesystem::remove(store);
        config.write("registry.db", damage);
        r = qvsearch(dir, {"needle", "."}, how);
        EXPECT_EQ(r.status, 0);
        // Only the start is checked. The name goes on after ".corrupt-" with a part the test does
        // not fix.
        const std::string lead = "qvsearch: Your settings could not be read, so the default settings are in use. "
                                 "The unreadable settings file was kept as " +
                                 store + ".corrupt-";
        EXPECT_TRUE(r.err.starts_with(lead)) << r.err;
    }
}

TEST(QvsearchTemporaryFolder, MadeOnlyWhenAnArchiveIsSearched)
{
    qvtest::TempDir dir;
    dir.write("a.txt", "needle\n");
    const qvtest::TempDir tmp;
    const How how = withEnv("TMPDIR=" + quote(tmp.path()));
    // Reports anything created directly in the folder given as TMPDIR.
    Watch made(tmp.path(), IN_CREATE);
    EXPECT_EQ(qvsearch(dir, {"-r", "needle", "."}, how).status, 0);
    // -z with no archive present creates nothing either.
    EXPECT_EQ(qvsearch(dir, {"-rz", "needle", "."}, how).status, 0);
    EXPECT_FALSE(made.happened());
    qvtest::makeZip(dir.path() + "arch.zip", {{"member.txt", "needle\n"}});
    const CliRun r = qvsearch(dir, {"-z", "needle", "."}, how);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(rowNames(r.out), (std::vector<std::string>{"a.txt", "member.txt"}));
    // A run that searches an archive does create something there.
    EXPECT_TRUE(made.happened());
    // ... and removed at the end.
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
}

TEST(QvsearchClosedPipe, EndsTheSearchQuietlyAtOnce)
{
    qvtest::TempDir dir;
    std::string many;
    // 200000 lines of "hit\n", 800000 bytes: far more listing than the reader below takes.
    for (int i = 0; i < 200000; ++i)
        many += "hit\n";
    dir.write("a.txt", many);
    const std::string later = dir.write("b.txt", "hit\n");
    // -j1 keeps one searcher, so b.txt is opened only after a.txt is done.
    const std::vector<std::string> args = {"-j1", "-n", "--max-matches=1000000", "hit", "."};
    // IN_OPEN is reported when b.txt is opened, which shows the search got that far.
    Watch opened(later, IN_OPEN);
    // Read to the end, the search reaches the later file.
    CliRun r = qvsearch(dir, args, outputTo(">/dev/null"));
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(opened.happened());
    // The reader goes after the first line, long before the listing is out.
    r = qvsearch(dir, args, outputTo("| head -1 >" + quote(scratch().path() + "out")));
    // The run ends with status 0 and prints nothing when its reader goes away.
    EXPECT_EQ(r.status, 0); // not killed by the signal
    EXPECT_EQ(r.err, ""); // no message, no summary
    EXPECT_EQ(rowNames(r.out), std::vector<std::string>{"a.txt"});
    // The search stopped inside a.txt and never opened b.txt.
    EXPECT_FALSE(opened.happened());
    // With a searcher per core, the same quiet end.
    r = qvsearch(dir, {"-n", "--max-matches=1000000", "hit", "."}, outputTo("| head -1 >" + quote(scratch().path() + "out")));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

TEST(QvsearchEndingSignals, StopTheRunAndLeaveNoTemporaryFilesOrHalfReport)
{
    qvtest::TempDir dir;
    std::string many;
    for (int i = 0; i < 200000; ++i)
        many += "needle line\n";
    qvtest::makeZip(dir.path() + "big.zip", {{"inner/many.txt", many}});
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(::strsignal(signal));
        const qvtest::TempDir tmp;
        const std::string report = scratch().path() + "report.txt";
        std::remove(report.c_str());
        int output[2];
        ASSERT_EQ(::pipe(output), 0);
        const pid_t pid = ::fork();
        // The child runs qvsearch directly, not through the shell, so its variables are set with
        // setenv and standard output goes into the pipe.
        if (pid == 0) {
            ::dup2(output[1], 1);
            ::close(output[0]);
            ::setenv("TMPDIR", tmp.path().c_str(), 1);
            ::setenv("QUORVANE_REGISTRY", (scratch().path() + "registry.db").c_str(), 1);
            const std::string exportTo = "--export=" + report;
            ::execl(QVSEARCH_PATH, QVSEARCH_PATH, "-z", "-n", "--max-matches=1000000", exportTo.c_str(), "needle", dir.path().c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(output[1]);
        // The member's listing fills the pipe nobody reads yet: the run is then in the middle of
        // the archive, its extracted copy on disk.
        std::string first(4096, '\0');
        // One read of the first bytes, then nothing more. The pipe fills and qvsearch blocks on
        // its next write.
        ASSERT_GT(::read(output[0], first.data(), first.size()), 0);
        // Waits until the member has been extracted into the private temporary folder, so the
        // signal arrives mid-archive.
        ASSERT_TRUE(qvtest::eventually([&] {
            for (const auto& e : std::filesystem::recursive_directory_iterator(tmp.path()))
                if (e.path().filename() == "many.txt")
                    return true;
            return false;
        }));
        // The process is killed while it is blocked writing to the full pipe.
        ASSERT_EQ(::kill(pid, signal), 0);
        // It ends although nobody reads what it was writing.
        int status = 0;
        pid_t ended = 0;
        EXPECT_TRUE(qvtest::eventually([&] { return (ended = ::waitpid(pid, &status, WNOHANG)) != 0; }, 20))
            << "still writing into the full pipe";
        char drain[65536];
        // Draining lets a child that is still writing finish, so the blocking waitpid below can
        // return.
        while (::read(output[0], drain, sizeof drain) > 0) { }
        ::close(output[0]);
        if (ended == 0) {
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        }
        // It must end by the same signal it was sent.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
        // Its extracted files are removed, and no partial report is left.
        EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
        EXPECT_FALSE(std::filesystem::exists(report));
    }

    // Ended while it writes the report: the half-written report goes too.
    if (!std::filesystem::exists(std::filesystem::path(QVSEARCH_PATH).parent_path() / "qvsearch-export.so"))
        return; // built without the report export
    const qvtest::TempDir tmp;
    const std::string report = scratch().path() + "report.txt";
    std::remove(report.c_str());
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("TMPDIR", tmp.path().c_str(), 1);
        ::setenv("QUORVANE_REGISTRY", (scratch().path() + "registry.db").c_str(), 1);
        const std::string exportTo = "--export=" + report;
        ::execl(QVSEARCH_PATH, QVSEARCH_PATH, "-z", "--max-matches=1000000", "--report=all", exportTo.c_str(), "needle", dir.path().c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // The report file exists, so the run is writing it when SIGTERM arrives.
    ASSERT_TRUE(qvtest::eventually([&] { return std::filesystem::exists(report); }));
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
    // The half-written report is deleted before the process ends.
    EXPECT_FALSE(std::filesystem::exists(report));
    // (Qt, loaded for the report, may leave its runtime folder when the desktop names none.)
    for (const auto& e : std::filesystem::directory_iterator(tmp.path()))
        EXPECT_FALSE(e.path().filename().string().starts_with("quorvane-")) << e.path();
}

TEST(QvsearchEndingSignals, RowsFoundBeforeTheSignalReachTheOutput)
{
    qvtest::TempDir dir;
    // 400 matching files, f100.txt to f499.txt, which the walk meets before zz-slow.txt.
    for (int i = 100; i < 500; ++i)
        dir.write("f" + std::to_string(i) + ".txt", "needle\n");
    // Last in the walk, and slow to search: the signal comes while it is searched.
    const std::string slow = qvtest::hostileLines(std::size_t{4} << 20);
    const std::string last = dir.write("zz-slow.txt", slow);
    const std::string out = scratch().path() + "rows.txt";
    Watch opened(last, IN_OPEN);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Output goes to a file, not a pipe, so every row written before the signal can be counted
        // afterwards.
        const int file = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(file, 1);
        ::setenv("QUORVANE_REGISTRY", (scratch().path() + "registry.db").c_str(), 1);
        ::execl(QVSEARCH_PATH, QVSEARCH_PATH, "-j1", ("needle|" + qvtest::kHostilePattern).c_str(), dir.path().c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // The slow file has been opened, so all the earlier files have been searched.
    ASSERT_TRUE(qvtest::eventually([&] { return opened.happened(); }));
    ASSERT_EQ(::kill(pid, SIGINT), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << "status " << status;
    // All 400 rows found before the signal are in the output. The slow file adds none.
    EXPECT_EQ(outputLines(qvtest::readFile(out)).size(), 400U);
}

} // namespace
