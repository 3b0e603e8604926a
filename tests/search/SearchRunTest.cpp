// The search run end to end over generated trees: rows, counts, order, threads and stops.
#include "text/NameOrder.h"
#include "os/TempBase.h"
#include "search/DateTimeFormat.h"
#include "search/RunTexts.h"
#include "search/SearchRun.h"
#include "search/TreeWalker.h"
#include "source/LineSearch.h"
#include "support/HostileText.h"
#include "support/Process.h"
#include "support/RunRecorder.h"
#include "support/TempDir.h"
#include "support/ZipBuilder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <regex>
#include <thread>

namespace {

namespace fs = std::filesystem;
using V = std::vector<std::string>;

// Each test gets a fresh folder to search and a fresh base for extracted archive members. The
// expectations take dir.path() to end with a slash, since paths are built by appending names to
// it.
class SearchRunTest : public ::testing::Test {
protected:
    // Fills a request rooted at the test folder with the given pattern and specs; subfolders are
    // walked only when a test sets InclSub.
    qv::SearchRequest request(const std::string& text, const std::string& specs = "*.*")
    {
        qv::SearchRequest r;
        r.StartDirectory = dir.path();
        r.SelectedCaption = "dir";
        r.SearchText = text;
        r.FileSpecs = specs;
        return r;
    }

    // Runs the request to its end through qvtest::RunSearch with this fixture's extraction base,
    // handing stopWhen on.
    qvtest::RecordedRun run(const qv::SearchRequest& r, const qvtest::RunExtras& extras = {},
                            std::function<bool(const qvtest::RunRecorder&)> stopWhen = {})
    {
        return qvtest::RunSearch(r, temp.path(), extras, std::move(stopWhen));
    }

    qvtest::TempDir dir;
    qv::os::TempBase temp;
};

TEST_F(SearchRunTest, RowsProgressAndSummaryOfARunWithMatches)
{
    dir.write("a.txt", "one needle\ntwo\nneedle needle\n");
    // Fifteen bytes with a NUL, so the file is taken as binary; the two needles on its one line
    // count as two matches.
    dir.write("b.bin", std::string("x\0needle needle", 15));
    dir.write("c.txt", "nothing here\n");
    const auto r = run(request("needle"));
    ASSERT_TRUE(r.accepted());
    ASSERT_EQ(r.out.rows.size(), 2U);
    const qv::FileRow& a = r.out.rows[0];
    EXPECT_EQ(a.name, "a.txt");
    EXPECT_EQ(a.folder, dir.path());
    EXPECT_EQ(a.matches, 2U); // lines of a text file
    EXPECT_EQ(a.type, qv::FileType::Text);
    // 29 bytes: 11 for the first line, 4 for the second, 14 for the third.
    EXPECT_EQ(a.size, 29U);
    // The file was just written, so its time must lie within 600 seconds of now.
    EXPECT_NEAR(static_cast<double>(a.modified), static_cast<double>(std::time(nullptr)), 600);
    EXPECT_EQ(a.extractedCopy, "");
    EXPECT_EQ(r.out.rows[1].matches, 2U); // matches of a binary file
    EXPECT_EQ(r.out.rows[1].type, qv::FileType::Binary);
    const qv::RunSummary& s = r.out.summary;
    EXPECT_EQ(s.filesSearched, 3U);
    EXPECT_EQ(s.filesWithMatches, 2U);
    EXPECT_EQ(s.totalMatches, 4U);
    EXPECT_FALSE(s.cancelled);
    EXPECT_EQ(s.outcome(), qv::RunOutcome::Matches);
    EXPECT_EQ(r.out.finishedCalls, 1);
    EXPECT_EQ(r.verdict.pattern, "needle");
    EXPECT_TRUE(r.out.sawStatus(" Searching " + dir.path() + "a.txt"));
    EXPECT_FALSE(r.out.sawStatus(" Searching " + dir.path() + "c.bin"));
    // The elapsed time varies, so only its shape is checked: whole seconds, the given separator,
    // one decimal.
    EXPECT_TRUE(std::regex_match(qv::SummaryText(s, "."),
                                 std::regex(R"( Found 4 matches in 2 files of 3 searched - elapsed time \d+\.\d seconds)")))
        << qv::SummaryText(s, ".");
}

TEST_F(SearchRunTest, SummaryWordsSeparatorAndOutcomes)
{
    qv::RunSummary s;
    s.filesSearched = 1;
    s.filesWithMatches = 1;
    s.totalMatches = 1;
    // 440 ms is shown to one decimal as 0.4, with the caller's decimal separator.
    s.elapsed = std::chrono::milliseconds(440);
    EXPECT_EQ(qv::SummaryText(s, "."), " Found 1 match in 1 file of 1 searched - elapsed time 0.4 seconds");
    EXPECT_EQ(qv::SummaryText(s, ","), " Found 1 match in 1 file of 1 searched - elapsed time 0,4 seconds");
    s.cancelled = true;
    EXPECT_EQ(qv::SummaryText(s, "."), " Found 1 match in 1 file of 1 searched - search canceled");
    // A run with matches has no outcome message; an empty summary, and a run with files but no
    // matches, each have their own.
    EXPECT_EQ(qv::OutcomeText(s.outcome()), std::nullopt);
    EXPECT_EQ(qv::OutcomeText(qv::RunSummary{}.outcome()), "No files found");
    s.totalMatches = s.filesWithMatches = 0;
    EXPECT_EQ(qv::OutcomeText(s.outcome()), "No matches found");
    EXPECT_EQ(qv::SummaryText(qv::RunSummary{}, ".").substr(0, 34), " Found 0 matches in 0 files of 0 s");
}

TEST_F(SearchRunTest, SkippedFilesAreNotCounted)
{
    dir.write("t.txt", "needle\n");
    dir.write("b.bin", std::string("\0needle", 7));
    dir.write("arch.zip", "PK\x03\x04 needle"); // archives are not searched as files
    dir.write("fake.ZIP", "needle, no PK here"); // .ZIP without PK: never searched either
    auto r = request("needle");
    // With binaries off, b.bin is skipped and not counted, leaving t.txt as the one searched file.
    r.BinaryFiles = false;
    auto got = run(r);
    EXPECT_EQ(got.brief(), V{"t.txt|1|T"});
    EXPECT_EQ(got.out.summary.filesSearched, 1U);
    r.BinaryFiles = true;
    r.TextFiles = false;
    r.SearchZip = true;
    got = run(r);
    EXPECT_EQ(got.brief(), V{"b.bin|1|B"});
    EXPECT_EQ(got.out.summary.filesSearched, 1U);
    EXPECT_EQ(got.out.summary.archives, V{dir.path() + "arch.zip"}); // queued, and fake.ZIP not
    r.TextFiles = r.BinaryFiles = false;
    EXPECT_EQ(run(r).out.summary.outcome(), qv::RunOutcome::NoFilesSearched);
}

TEST_F(SearchRunTest, AFileThatCannotBeOpenedIsSkipped)
{
    dir.write("open.txt", "needle\n");
    const std::string locked = dir.write("locked.txt", "needle\n");
    ::chmod(locked.c_str(), 0);
    ::chmod(dir.path().c_str(), 0755);
    ::chmod(temp.path().c_str(), 0777);
    // The folders were opened up so the run inside qvtest::asNobody can walk the tree and use the
    // extraction base, leaving only locked.txt, at mode 0, closed. The verdict comes back as a
    // status: 0 when open.txt alone was listed and counted.
    const int status = qvtest::asNobody([&] {
        const auto got = run(request("needle"));
        return got.brief() == V{"open.txt|1|T"} && got.out.summary.filesSearched == 1 ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
}

TEST_F(SearchRunTest, SubfoldersOnlyWithIncludeSubdirectories)
{
    dir.write("a.txt", "needle\n");
    dir.write("sub/b.txt", "needle\n");
    EXPECT_EQ(run(request("needle")).brief(), V{"a.txt|1|T"});
    auto r = request("needle");
    r.InclSub = true;
    const auto got = run(r);
    EXPECT_EQ(got.brief(), (V{"a.txt|1|T", "b.txt|1|T"}));
    // Rows from a subfolder carry its slash-ended path as their folder.
    EXPECT_EQ(got.out.rows[1].folder, dir.path() + "sub/");
}

TEST_F(SearchRunTest, MasksAreWalkedOneAfterTheOther)
{
    dir.write("a.txt", "needle\n");
    dir.write("b.doc", "needle\n");
    dir.write("c.log", "needle\n");
    // The specs are split at commas and trimmed, and each is walked in full before the next, so
    // b.doc comes before a.txt; c.log matches neither.
    EXPECT_EQ(run(request("needle", " *.doc , *.txt ")).brief(), (V{"b.doc|1|T", "a.txt|1|T"}));
}

TEST_F(SearchRunTest, ListedFilesOnlySearchesTheListedNamesAndTheirNamesakesBelow)
{
    dir.write("X.TXT", "needle haystack\n");
    dir.write("sub/X.TXT", "needle\n");
    dir.write("other.txt", "needle haystack\n");
    auto rows = run(request("needle")).out.rows;
    ASSERT_EQ(rows.size(), 2U); // X.TXT and other.txt in the start folder
    rows.erase(rows.begin()); // the user deleted one row ...
    EXPECT_EQ(rows[0].name, "X.TXT");
    auto r = request("haystack");
    // In listed mode the files come from the rows of the former run, not from the specs. other.txt
    // holds both words but is no longer listed, so it is not searched.
    r.SearchListed = true;
    r.FileSpecs.clear(); // not used in this mode
    r.InclSub = true;
    qvtest::RunExtras extras;
    extras.listedRows = rows;
    auto got = run(r, extras);
    // sub/X.TXT is a namesake below but lacks haystack, so only the top X.TXT matches.
    EXPECT_EQ(got.brief(), V{"X.TXT|1|T"});
    r.SearchText = "needle";
    extras.listedRows = got.out.rows;
    EXPECT_EQ(run(r, extras).brief(), (V{"X.TXT|1|T", "X.TXT|1|T"})); // the namesake in sub/ too
}

TEST_F(SearchRunTest, ARefusedRequestIsToldAndNotRun)
{
    // An unclosed bracket is no valid pattern, so the run is refused with a caption and never
    // reaches its finish.
    auto got = run(request("["));
    EXPECT_FALSE(got.accepted());
    EXPECT_EQ(got.verdict.caption, "Regular Expression Error");
    EXPECT_EQ(got.out.finishedCalls, 0);
    // An empty start folder is refused too, and the message names the caption the user had
    // selected.
    auto noDir = request("x");
    noDir.StartDirectory.clear();
    noDir.SelectedCaption = "Desktop";
    got = run(noDir);
    EXPECT_FALSE(got.accepted());
    EXPECT_EQ(got.verdict.message, "A directory must be selected - You cannot select Desktop");
}

TEST_F(SearchRunTest, AFileReachedThroughALinkIsListedUnderBothPaths)
{
    dir.write("real/f.txt", "needle\nneedle\n");
    fs::create_symlink(dir.path() + "real", dir.path() + "alias");
    auto r = request("needle");
    r.InclSub = true;
    const auto got = run(r);
    ASSERT_EQ(got.brief(), (V{"f.txt|2|T", "f.txt|2|T"}));
    // The one file is reached through alias and through real; both paths are listed, alias first,
    // and each counts as searched.
    EXPECT_EQ(got.out.rows[0].folder, dir.path() + "alias/");
    EXPECT_EQ(got.out.rows[1].folder, dir.path() + "real/");
    EXPECT_EQ(got.out.summary.filesSearched, 2U);
}

TEST_F(SearchRunTest, WholeWordsHoldForEveryAlternativeAndConjunctAndAnchorsAreEdges)
{
    dir.write("f.txt", "catalog hotdog\ncat here\nthe cat and the dog\ncat hotdog\nabc def\ndef abc\nabcdef\na|b x\n");
    // Searches f.txt with whole words on and gives the match count of its row, or 0 when no row
    // comes.
    const auto matching = [&](const std::string& text) {
        auto r = request(text);
        r.Word = true;
        const auto got = run(r);
        return got.out.rows.empty() ? 0U : got.out.rows[0].matches;
    };
    EXPECT_EQ(matching("cat|dog"), 3U); // not "catalog hotdog"
    EXPECT_EQ(matching("cat&dog"), 1U); // "the cat and the dog" only
    EXPECT_EQ(matching("cat | dog"), 3U); // "cat " or " dog", each a whole word
    EXPECT_EQ(matching("cat & the"), 1U);
    EXPECT_EQ(matching("^abc"), 1U); // "abc def", not "abcdef"
    EXPECT_EQ(matching("abc$"), 1U); // "def abc"
    EXPECT_EQ(matching("^abc$|^cat"), 2U); // "cat here", "cat hotdog"
    EXPECT_EQ(matching("a[|]b"), 1U); // a "|" inside a class does not split the pattern
}

TEST_F(SearchRunTest, DatesBefore1980AreKeptAsTheyAre)
{
    for (const long long when : {0LL, -14182940LL}) { // the epoch; 20 July 1969, 20:17 UTC
        const std::string path = dir.write("old.txt", "needle\n");
        // Both the access and the modification time are set to when.
        const struct timespec times[2] = {{when, 0}, {when, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
        // The row must hold the stored time exactly, 0 and the negative 1969 value included.
        EXPECT_EQ(run(request("needle")).out.rows.at(0).modified, when);
    }
}

// A tree with something of everything: text and binary files, links to files and folders, an
// unreadable file, archives (one damaged), a big text file counted in stretches, listings.
void makeVariedTree(const qvtest::TempDir& dir)
{
    // Twelve folders of 40 files. Each file number divisible by 7, six per folder, is binary: a
    // control byte, a NUL and two needles. The rest are text: 13 x per file number, then a needle
    // line when the number is divisible by 3 and a hay line otherwise.
    for (int d = 0; d < 12; ++d)
        for (int f = 0; f < 40; ++f) {
            const std::string name = "d" + std::to_string(d) + "/f" + std::to_string(f);
            if (f % 7 == 0)
                dir.write(name + ".bin", std::string("\x01needle\0", 8) + std::string(static_cast<std::size_t>(f), 'n') + "needle");
            else
                dir.write(name + ".txt", std::string(static_cast<std::size_t>(f * 13), 'x') + (f % 3 == 0 ? "\nneedle\n" : "\nhay\n"));
        }
    fs::create_symlink(dir.path() + "d3", dir.path() + "link-to-d3");
    fs::create_symlink(dir.path() + "d0/f1.txt", dir.path() + "link-to-file.txt");
    ::chmod(dir.write("d5/locked.txt", "needle\n").c_str(), 0);
    qvtest::makeZip(dir.path() + "d2/a.zip", {{"m1.txt", "needle"}, {"sub/m2.bin", std::string("\x02needle", 7)}});
    qvtest::makeZip(dir.path() + "d7/b.zip", {{"m3.txt", "no\nneedle\nneedle"}});
    // Starts with PK but is no archive; the run is expected to report an error for it.
    dir.write("d8/broken.zip", "PK but not an archive");
    std::string big;
    for (int i = 0; i < 600000; ++i)
        big += i % 11 == 0 ? "a line with the needle in it\n" : "a line of plain text, nothing here\n";
    dir.write("big/big.txt", big);
}

TEST_F(SearchRunTest, OneThreadAndManyGiveTheSameRun)
{
    makeVariedTree(dir);
    auto r = request("needle");
    r.InclSub = true;
    r.SearchZip = true;
    const auto describe = [&](unsigned threads) {
        qv::os::TempBase tempOfRun; // extraction folders numbered from 1 in each run
        qvtest::RunExtras extras;
        extras.threads = threads;
        extras.listMatches = true;
        // listMatches records each matching line, so the comparison covers line numbers and text,
        // not only counts.
        const auto got = qvtest::RunSearch(r, tempOfRun.path(), extras);
        std::string all;
        for (std::size_t k = 0; k < got.out.rows.size(); ++k) {
            const qv::FileRow& row = got.out.rows[k];
            // The extraction base differs between calls, so it is cut off extracted paths; the min
            // keeps substr in range for a shorter path, such as the empty one of a row not
            // extracted.
            all += row.folder + row.name + "|" + std::to_string(row.matches) + "|" + qv::TypeLetter(row.type) + "|" +
                   std::to_string(row.size) + "|" + row.extractedCopy.substr(std::min(row.extractedCopy.size(), tempOfRun.path().size())) +
                   "\n";
            for (const qv::MatchLine& m : got.out.lines[k])
                all += "  " + qv::LineNumberText(m) + ":" + m.text.substr(0, 40) + "\n";
        }
        // The order entries go in too, so the sequence of events must match as well.
        for (const auto& e : got.out.order)
            all += e + "\n";
        const qv::RunSummary& s = got.out.summary;
        return all + std::to_string(s.filesSearched) + " " + std::to_string(s.filesWithMatches) + " " + std::to_string(s.totalMatches);
    };
    const std::string one = describe(1);
    // 54546 is the count worked out for big.txt in makeVariedTree; m2.bin lies inside d2/a.zip.
    EXPECT_NE(one.find("big.txt|54546|T"), std::string::npos);
    EXPECT_NE(one.find("m2.bin|1|B"), std::string::npos);
    EXPECT_NE(one.find("error " + dir.path() + "d8/broken.zip"), std::string::npos);
    EXPECT_EQ(describe(3), one);
    EXPECT_EQ(describe(8), one);
}

TEST_F(SearchRunTest, AStopDuringTheWalkKeepsWhatWasFound)
{
    // Enough files that the searchers are still at work when the stop comes.
    constexpr int kFiles = 400;
    // One file per folder, so the rows follow the walk order of the folders.
    for (int i = 0; i < kFiles; ++i)
        dir.write("d" + std::to_string(i) + "/f.txt", "needle\n");
    auto r = request("needle");
    r.InclSub = true;
    qvtest::RunExtras one;
    one.threads = 1;
    const auto threeRows = [](const qvtest::RunRecorder& out) { return out.rows.size() == 3; };
    auto got = run(r, one, threeRows);
    // With one searcher, files are searched one after the other, so exactly three are counted, and
    // a stopped run with matches still reports Matches.
    EXPECT_EQ(got.out.rows.size(), 3U);
    EXPECT_EQ(got.out.summary.filesSearched, 3U);
    EXPECT_EQ(qv::SummaryText(got.out.summary, "."), " Found 3 matches in 3 files of 3 searched - search canceled");
    EXPECT_EQ(got.out.summary.outcome(), qv::RunOutcome::Matches);
    // With several searchers the files counted before the stop still come, in their order, with
    // no gap where a file was cut short: the rows and the counts are those of the walk's first files.
    qvtest::RunExtras many;
    many.threads = 4;
    got = run(r, many, threeRows);
    // Other searchers may already have finished later files, so three or more rows may come, but
    // fewer than all.
    EXPECT_GE(got.out.rows.size(), 3U);
    EXPECT_LT(got.out.rows.size(), static_cast<std::size_t>(kFiles));
    EXPECT_TRUE(got.out.summary.cancelled);
    EXPECT_EQ(got.out.summary.filesSearched, got.out.rows.size());
    EXPECT_EQ(got.out.summary.filesWithMatches, got.out.rows.size());
    // The expected order sorts the folder names with the system name order, not by their number.
    std::vector<std::string> walkOrder;
    for (int i = 0; i < kFiles; ++i)
        walkOrder.push_back("d" + std::to_string(i));
    std::sort(walkOrder.begin(), walkOrder.end(),
              [](const std::string& a, const std::string& b) { return qv::text::NameOrder::System().less(a, b); });
    for (std::size_t k = 0; k < got.out.rows.size(); ++k)
        EXPECT_EQ(got.out.rows[k].folder, dir.path() + walkOrder[k] + "/");
}

// Starts a run on its own thread, waits until its status line names `file`, stops it and waits
// for its end.
qvtest::RunRecorder stopWhileSearching(const qv::SearchRequest& r, const std::string& tempBase, const std::string& file, unsigned threads,
                                       const std::function<void()>& whileSearching = {})
{
    // Builds the run by hand rather than through RunSearch, so the caller decides when it stops:
    // the regex comes from the prepared request, the start folder is the one target, and each call
    // for the temporary folder gives tempBase.
    qv::RunSetup setup;
    setup.request = r;
    setup.regex = qv::PrepareRequest(r).regex;
    setup.targets.folders = {r.StartDirectory};
    setup.temporaryFolder = [tempBase] { return tempBase; };
    setup.threads = threads;
    qvtest::RunRecorder out;
    // Atomic because the run's hook sets it while this thread polls it.
    std::atomic<bool> seen{false};
    // Only watches: it marks when the latest status names file and returns false every time, so
    // the stop comes from below.
    out.stopWhen = [&](const qvtest::RunRecorder& o) {
        if (o.statuses.back() == " Searching " + file)
            seen = true;
        return false;
    };
    qv::SearchRun run(setup, out);
    out.run = &run;
    run.start();
    // If file is never named within a minute, the wait gives up and the stop or action follows
    // anyway, so the test cannot hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!seen && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A caller's action takes the place of the stop; the run then goes on to its own end.
    if (whileSearching)
        whileSearching();
    else
        run.requestStop();
    // run and out live on this stack, so the run must be over before out is returned.
    run.wait();
    return out;
}

TEST_F(SearchRunTest, AStopInsideABigFileEndsItsSearch)
{
    // Counting this file takes far longer than the stop may.
    dir.write("big.txt", qvtest::hostileLines(std::size_t{32} << 20) + "a" + std::string(18, 'b') + "c\n");
    // A match that a second searcher may count before the stop comes.
    dir.write("later.txt", "a" + std::string(18, 'b') + "c\n");
    for (unsigned threads : {1U, 2U}) {
        const auto out = stopWhileSearching(request(qvtest::kHostilePattern), temp.path(), dir.path() + "big.txt", threads);
        ASSERT_EQ(out.finishedCalls, 1);
        EXPECT_TRUE(out.summary.cancelled);
        // Had the stop waited for the end of the file, it would be listed with its match; and
        // what a searcher beside it counted meanwhile comes after it, so it is not shown either.
        EXPECT_TRUE(out.rows.empty());
        EXPECT_EQ(out.summary.filesSearched, 0U);
    }
}

TEST_F(SearchRunTest, AFileCutShortWhileItIsSearchedCountsWhatWasRead)
{
    std::string text;
    // Lines are 20 bytes each, every fifth with a needle, until the text reaches 48 MiB.
    for (int i = 0; text.size() < (std::size_t{48} << 20); ++i)
        text += i % 5 == 0 ? "needle on this line\n" : "nothing on this one\n";
    const std::string path = dir.write("shrinks.txt", text);
    // 48 << 20 is 50331648 bytes, so the whole file holds at most 50331648 / 20 / 5 = 503316
    // needle lines.
    const std::uint64_t all = 48u << 20;
    for (unsigned threads : {1U, 2U}) {
        // Rewritten on each pass, since the former pass truncated it.
        dir.write("shrinks.txt", text);
        // Instead of a stop, the file is cut to 4096 bytes while it is being read.
        const auto out = stopWhileSearching(request("needle"), temp.path(), path, threads, [&] { ::truncate(path.c_str(), 4096); });
        ASSERT_EQ(out.finishedCalls, 1);
        EXPECT_FALSE(out.summary.cancelled);
        ASSERT_EQ(out.rows.size(), 1U);
        EXPECT_GE(out.rows[0].matches, 40U); // at least what the 4096 bytes left hold
        // 4096 bytes hold 204 whole lines, 41 of them with a needle; the upper bound is the full
        // file's needle lines plus one.
        EXPECT_LE(out.rows[0].matches, all / 20 / 5 + 1);
    }
}

TEST_F(SearchRunTest, AHostileFileDoesNotSlowTheFilesAfterIt)
{
    // The automaton gives up on the first text; the next one gets a fresh automaton.
    qv::regex::Automata automata(qv::PrepareRequest(request(qvtest::kHostilePattern)).regex);
    qv::source::LineSearch search(automata);
    // Hands body to the line search, steps to its end and returns the count from close.
    const auto count = [&](const std::string& body) {
        search.adopt({}, body, true);
        while (search.next()) { }
        return search.close();
    };
    const std::string match = "a" + std::string(18, 'b') + "c\n";
    // 2 MiB of hostile lines, then one match: the count is still right, and the line automaton
    // afterwards reports having failed.
    EXPECT_EQ(count(qvtest::hostileLines(std::size_t{2} << 20) + match), 1U);
    EXPECT_TRUE(automata.lineDfa(0).failed());
    EXPECT_EQ(count("plain\n" + match), 1U);
    EXPECT_FALSE(automata.lineDfa(0).failed());
}

TEST_F(SearchRunTest, KernelPseudoFileSystemsAreNotEnteredBelowTheStartButSearchedAsOne)
{
    dir.write("real.txt", "Name:\n");
    // With subfolders on, links to /proc and /sys inside the tree are not followed, so only
    // real.txt is found.
    fs::create_directory_symlink("/proc", dir.path() + "proc-link");
    fs::create_directory_symlink("/sys", dir.path() + "sys-link");
    auto r = request("Name:");
    r.InclSub = true;
    EXPECT_EQ(run(r).brief(), V{"real.txt|1|T"});
    // Picked as the start folder, it is searched: the files the kernel makes up are read no
    // further than a bound, and its own links lead nowhere.
    auto self = request("Name:", "status");
    // Searching /proc/self/ itself for status files: rows come, the first from the start folder,
    // and every row stays below it.
    self.StartDirectory = "/proc/self/";
    self.InclSub = true;
    const auto got = run(self);
    ASSERT_FALSE(got.out.rows.empty());
    EXPECT_EQ(got.out.rows[0].folder, "/proc/self/");
    for (const qv::FileRow& row : got.out.rows)
        EXPECT_EQ(row.folder.rfind("/proc/self/", 0), 0U) << row.folder;
    auto map = request("x", "pagemap");
    map.StartDirectory = "/proc/self/";
    // Run in a child, so the alarm set inside ends only the child; status 0 needs the run to have
    // finished exactly once.
    EXPECT_EQ(qvtest::inChild([&] {
                  ::alarm(120); // a read without end would be killed here
                  return run(map).out.finishedCalls == 1 ? 0 : 1;
              }),
              0);
}

} // namespace
