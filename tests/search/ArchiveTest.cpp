// Searching inside Zip archives: extraction, rows of members, errors, and what must never happen.
#include "search/ExtractionFolder.h"
#include "search/DateTimeFormat.h"
#include "search/MatchListing.h"
#include "search/SearchRun.h"
#include "os/TempBase.h"
#include "support/ArchiveBuilder.h"
#include "support/Process.h"
#include "support/RunRecorder.h"
#include "support/TempDir.h"
#include "support/ZipBuilder.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <atomic>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using qvtest::ZipMember;
using V = std::vector<std::string>;

// Each test gets its own folder to search and its own temporary base for extraction. run() carries
// the extraction folders from one run into the next, which is how the fixture mimics a window that
// keeps them until its next search.
class ArchiveTest : public ::testing::Test {
protected:
    // Searches dir with Zip searching on and the given masks, and records the whole run in last.
    // It returns whether the request was accepted; tests that only look at rows ignore the result.
    bool run(const std::string& text, const std::string& specs = "*.*", bool subdirs = false)
    {
        qv::SearchRequest r;
        r.StartDirectory = dir.path();
        r.SearchText = text;
        r.FileSpecs = specs;
        r.SearchZip = true;
        r.InclSub = subdirs;
        qvtest::RunExtras extras;
        // Exchanging empties folders, so a set of folders is handed over for deletion only once.
        // The new run's folders then take their place.
        extras.foldersToDelete = std::exchange(folders, {});
        last = qvtest::RunSearch(r, temp->path(), extras);
        folders = last.out.summary.extractionFolders;
        return last.accepted();
    }
    [[nodiscard]] V brief() const { return last.brief(); }
    [[nodiscard]] const std::vector<qv::FileRow>& rows() const { return last.out.rows; }

    // Every file under the temporary folder (extracted members), relative to it.
    V extracted() const
    {
        // Lists every non-directory file under the base with the base's path cut off. The base
        // path ends with a separator, which gives entries like "1/evil.zip/escape1.txt".
        V files;
        for (const auto& e : fs::recursive_directory_iterator(temp->path()))
            if (!e.is_directory())
                files.push_back(e.path().string().substr(temp->path().size()));
        // Sorted, so comparisons do not depend on the order in which the directory walk returns
        // entries.
        std::sort(files.begin(), files.end());
        return files;
    }

    qvtest::TempDir dir;
    // Held by pointer so a test can destroy it early and check that the base folder goes with it.
    std::unique_ptr<qv::os::TempBase> temp = std::make_unique<qv::os::TempBase>();
    qvtest::RecordedRun last;
    std::vector<std::string> folders; // the extraction folders still in use, as the window keeps them
};

TEST_F(ArchiveTest, MembersAreFoundListedAndNamedAfterTheirArchive)
{
    qvtest::makeZip(dir.path() + "docs.zip",
                    {{"folder/a.txt", "one needle\nnone\nneedle\n"}, {"b.txt", "no\n"}, {"deep/er/c.bin", std::string("\x01needle", 7)}});
    dir.write("plain.txt", "needle\n");
    ASSERT_TRUE(run("needle"));
    ASSERT_EQ(brief(), (V{"plain.txt|1|T", "deep/er/c.bin|1|B", "folder/a.txt|2|T"}));
    const qv::FileRow& a = rows()[2];
    EXPECT_EQ(a.folder, dir.path() + "docs.zip");
    // Each archive has a folder of its own, named like the archive.
    EXPECT_EQ(a.extractedCopy, temp->path() + "1/docs.zip/folder/a.txt");
    // For a member, the full path is its extracted copy, so listing and opening read the copy and
    // not the archive.
    EXPECT_EQ(a.fullPath(), a.extractedCopy);
    EXPECT_EQ(last.out.summary.extractionFolders, V{temp->path() + "1/"});
    EXPECT_EQ(last.out.summary.archives, V{dir.path() + "docs.zip"});
    EXPECT_TRUE(last.out.sawStatus("Extracting Zip file " + dir.path() + "docs.zip"));
    // The members can be listed from their extracted copies.
    const auto listing = qv::ListMatches(a, qv::ListingParameters{last.verdict.pattern, false, 300, 500});
    ASSERT_EQ(listing.lines.size(), 2U);
    EXPECT_EQ(listing.lines[0].text, "one needle");
    EXPECT_EQ(listing.lines[1].line, 3U);
    EXPECT_EQ(qv::MatchesLabel(a), "Matches in: folder/a.txt (in " + dir.path() + "docs.zip)");
}

// With the mask *.txt, m.zip is still opened although its name does not match. Inside it, only
// members that pass the user's mask are searched, so b.doc gives no row.
TEST_F(ArchiveTest, TheArchivePhaseUsesTheMasksWithoutTheExtraZipMask)
{
    qvtest::makeZip(dir.path() + "m.zip", {{"a.txt", "needle"}, {"b.doc", "needle"}});
    dir.write("c.txt", "needle");
    run("needle", "*.txt");
    EXPECT_EQ(brief(), (V{"c.txt|1|T", "a.txt|1|T"}));
}

TEST_F(ArchiveTest, MembersKeepTheirFoldersAndDatesAndEachArchiveIsSearchedOnce)
{
    ZipMember old("one/same.txt", "first needle\nneedle\n");
    old.modified = 981173106; // 3 February 2001, 04:05:06 UTC
    qvtest::makeZip(dir.path() + "d.zip", {old, {"two/same.txt", "second needle"}, {"same.txt", "top needle"}});
    // "*" meets the archive through the user's mask and the added archive mask alike.
    run("needle", "*");
    ASSERT_EQ(brief(), (V{"same.txt|1|T", "one/same.txt|2|T", "two/same.txt|1|T"}));
    EXPECT_EQ(last.out.summary.archives, V{dir.path() + "d.zip"});
    EXPECT_EQ(rows()[1].folder, dir.path() + "d.zip");
    EXPECT_EQ(rows()[1].extractedCopy, temp->path() + "1/d.zip/one/same.txt");
    EXPECT_EQ(qvtest::readFile(rows()[2].extractedCopy), "second needle");
    EXPECT_EQ(qv::MatchesLabel(rows()[1]), "Matches in: one/same.txt (in " + dir.path() + "d.zip)");
    // The date the archive stored (to its two seconds), not the time of extraction.
    EXPECT_NEAR(static_cast<double>(rows()[1].modified), 981173106.0, 2.0);
}

// Searching subfolders reaches both x/same.zip and y/same.zip. Their identical member names must
// not overwrite each other's extracted copies.
TEST_F(ArchiveTest, TwoArchivesOfOneNameKeepTheirMembersApart)
{
    qvtest::makeZip(dir.path() + "x/same.zip", {{"doc.txt", "needle from x"}});
    qvtest::makeZip(dir.path() + "y/same.zip", {{"doc.txt", "needle from y"}});
    run("needle", "*.*", true);
    ASSERT_EQ(brief(), (V{"doc.txt|1|T", "doc.txt|1|T"}));
    EXPECT_EQ(rows()[0].folder, dir.path() + "x/same.zip");
    EXPECT_EQ(rows()[1].folder, dir.path() + "y/same.zip");
    // Each row keeps pointing at its own copy.
    EXPECT_EQ(qvtest::readFile(rows()[0].extractedCopy), "needle from x");
    EXPECT_EQ(qvtest::readFile(rows()[1].extractedCopy), "needle from y");
}

TEST_F(ArchiveTest, AnArchiveInsideAnArchiveIsSearchedAndNamedByBoth)
{
    // The inner archive is built on disk, embedded in the outer one, then deleted. After that,
    // deep.txt can only be found through the outer archive.
    const std::string inner = dir.path() + "inner.zip";
    qvtest::makeZip(inner, {{"deep.txt", "needle"}});
    qvtest::makeZip(dir.path() + "outer.zip", {{"pack/inner.zip", qvtest::readFile(inner)}, {"top.txt", "needle"}});
    fs::remove(inner);
    run("needle");
    ASSERT_EQ(brief(), (V{"top.txt|1|T", "pack/inner.zip/deep.txt|1|T"}));
    EXPECT_EQ(rows()[1].folder, dir.path() + "outer.zip");
    EXPECT_EQ(qvtest::readFile(rows()[1].extractedCopy), "needle");
    EXPECT_EQ(rows()[1].extractedCopy, temp->path() + "1/outer.zip/pack/inner.zip/deep.txt");
    EXPECT_EQ(last.out.summary.archives, V{dir.path() + "outer.zip"}); // the walk met one
}

// One member uses traditional Zip encryption and one uses AES-256, both with the same password;
// the run expects both to open with no archive error.
TEST_F(ArchiveTest, EncryptedMembersOpenWithTheFixedPassword)
{
    qvtest::makeZip(dir.path() + "enc.zip", {{"t.txt", "needle", ZipMember::Encryption::Traditional, "quembrastolvin"},
                                             {"a.txt", "needle", ZipMember::Encryption::Aes256, "quembrastolvin"}});
    run("needle");
    EXPECT_EQ(brief(), (V{"a.txt|1|T", "t.txt|1|T"}));
    EXPECT_TRUE(last.out.archiveErrors.empty());
}

TEST_F(ArchiveTest, ABadArchiveGivesOneErrorAndTheOthersGoOn)
{
    // Both members fail to decrypt, yet the archive is reported once. The order check shows the
    // error arrives before the good archive's row.
    qvtest::makeZip(dir.path() + "a-wrong.zip", {{"w.txt", "needle", ZipMember::Encryption::Aes256, "other password"},
                                                 {"w2.txt", "needle", ZipMember::Encryption::Aes256, "other password"}});
    qvtest::makeZip(dir.path() + "b-good.zip", {{"g.txt", "needle"}});
    run("needle");
    EXPECT_EQ(brief(), V{"g.txt|1|T"});
    EXPECT_EQ(last.out.archiveErrors, V{dir.path() + "a-wrong.zip"});
    EXPECT_EQ(last.out.order, (V{"error " + dir.path() + "a-wrong.zip", "row g.txt"}));
    EXPECT_EQ(qv::ArchiveErrorText(dir.path() + "a-wrong.zip", true),
              "Error in Zip file: " + dir.path() +
                  "a-wrong.zip\n\nThis file will not be searched, but processing\nwill continue for other files.");
}

TEST_F(ArchiveTest, CrcErrorsTruncationAndNonZipFilesAreErrorsNeverCrashes)
{
    const std::string good = dir.path() + "src.zip";
    // The member carries 5000 bytes ahead of the word, so the flipped byte falls inside the stored
    // data rather than in a header.
    qvtest::makeZip(good, {{"a.txt", std::string(5000, 'a') + "needle", ZipMember::Encryption::None, "", false, true}});
    std::string bytes = qvtest::readFile(good);
    fs::remove(good);
    std::string crc = bytes;
    crc[40 + 100] ^= 0x55; // inside the stored data
    dir.write("crc.zip", crc);
    run("needle");
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(last.out.archiveErrors.size(), 1U);
    // The only archive failed, so the run counts as having searched no files, not as having found
    // nothing.
    EXPECT_EQ(last.out.summary.outcome(), qv::RunOutcome::NoFilesSearched);
    EXPECT_FALSE(fs::exists(temp->path() + "1/crc.zip/a.txt")) << "a failed member leaves no partial file";
    fs::remove(dir.path() + "crc.zip");
    // Truncations from 2 bytes up to one byte short of the whole. Each run must still be accepted
    // and yield no rows; which cuts count as errors is not checked here.
    for (std::size_t cut : {std::size_t{2}, std::size_t{10}, std::size_t{30}, bytes.size() / 2, bytes.size() - 30, bytes.size() - 1}) {
        dir.write("cut.zip", bytes.substr(0, cut));
        EXPECT_TRUE(run("needle")) << cut;
        EXPECT_TRUE(rows().empty()) << cut;
    }
    // Bytes that begin like an archive but are not one are reported as an archive error.
    dir.write("cut.zip", "PK this is no archive");
    run("needle");
    EXPECT_EQ(last.out.archiveErrors, V{dir.path() + "cut.zip"});
}

TEST_F(ArchiveTest, TraversalNamesAndLinksStayInsideTheFolder)
{
    qvtest::TempDir outside;
    qvtest::makeZip(dir.path() + "evil.zip", {{"../../escape1.txt", "needle"},
                                              {"/etc/escape2.txt", "needle"},
                                              {"a\\..\\..\\escape3.txt", "needle"},
                                              {"..", "needle"},
                                              {".", "needle"},
                                              {"dir/", ""},
                                              {"link.txt", outside.path() + "target.txt", ZipMember::Encryption::None, "", true}});
    run("needle");
    // Leading "..", absolute roots and backslash parts are stripped, so exactly three files land
    // inside the archive's folder. The members "..", "." and "dir/" produce nothing, and the link
    // member creates nothing outside.
    EXPECT_EQ(extracted(), (V{"1/evil.zip/escape1.txt", "1/evil.zip/escape3.txt", "1/evil.zip/etc/escape2.txt"}));
    EXPECT_FALSE(fs::exists(outside.path() + "target.txt"));
    EXPECT_FALSE(fs::exists(dir.path() + "../escape1.txt"));
    EXPECT_EQ(rows().size(), 3U);
}

TEST_F(ArchiveTest, SomethingPlantedWhereAnExtractionFolderGoesIsLeftAlone)
{
    qvtest::TempDir outside;
    const std::string victim = outside.write("victim.txt", "keep me");
    qvtest::makeZip(dir.path() + "p.zip", {{"a.txt", "needle"}});
    // A symlink planted at the name the first extraction folder would take. The run must not write
    // through it; it moves on to "2".
    fs::create_symlink(outside.path(), temp->path() + "1");
    run("needle");
    EXPECT_EQ(qvtest::readFile(victim), "keep me");
    EXPECT_EQ(fs::directory_iterator(outside.path())->path().filename(), "victim.txt");
    ASSERT_EQ(rows().size(), 1U);
    EXPECT_EQ(rows()[0].extractedCopy, temp->path() + "2/p.zip/a.txt");
}

TEST_F(ArchiveTest, ExtractionFoldersGoAtTheNextRunAndAtTheEnd)
{
    qvtest::makeZip(dir.path() + "one.zip", {{"a.txt", "needle"}});
    run("needle");
    const std::string folder = temp->path() + "1/one.zip/";
    ASSERT_TRUE(fs::exists(folder));
    // A listed-files-only run keeps them: its member rows are searched again there.
    qv::SearchRequest listed;
    listed.StartDirectory = dir.path();
    listed.SearchText = "needle";
    listed.SearchListed = true;
    listed.FileSpecs.clear();
    qvtest::RunExtras extras;
    extras.listedRows = rows();
    // These extras name no folders to delete, so the first run's extraction folder must survive
    // this run.
    const qvtest::RecordedRun second = qvtest::RunSearch(listed, temp->path(), extras);
    EXPECT_TRUE(fs::exists(folder));
    ASSERT_EQ(second.out.rows.size(), 1U);
    EXPECT_EQ(second.out.rows[0].folder, folder); // no longer named as a member
    // The listed row is now an ordinary file inside the extraction folder, so it has no archive
    // and no extracted copy.
    EXPECT_EQ(second.out.rows[0].extractedCopy, "");
    // An ordinary run deletes them first.
    fs::remove(dir.path() + "one.zip");
    run("needle");
    // The folders kept in folders were handed to this run and deleted before it searched.
    EXPECT_FALSE(fs::exists(temp->path() + "1"));
    EXPECT_TRUE(last.out.sawStatus("Deleting temporary files"));
    // And the end of the program removes the rest.
    qvtest::makeZip(dir.path() + "two.zip", {{"b.txt", "needle"}});
    run("needle");
    // Numbering starts again at "1" once the old folder is gone.
    ASSERT_TRUE(fs::exists(temp->path() + "1/two.zip"));
    qv::DeleteExtractionFolders(folders);
    EXPECT_FALSE(fs::exists(temp->path() + "1"));
    const std::string base = temp->path();
    // Destroying the temporary base removes the base folder itself.
    temp.reset();
    EXPECT_FALSE(fs::exists(base));
}

TEST_F(ArchiveTest, AStopBeforeTheArchivePhaseExtractsNothing)
{
    qvtest::makeZip(dir.path() + "s.zip", {{"a.txt", "needle"}});
    dir.write("z.txt", "needle");
    qv::SearchRequest r;
    r.StartDirectory = dir.path();
    r.SearchText = "needle";
    r.SearchZip = true;
    // Stop pressed once the walk has delivered its row.
    last = qvtest::RunSearch(r, temp->path(), {}, [](const qvtest::RunRecorder& out) { return !out.rows.empty(); });
    EXPECT_EQ(brief(), V{"z.txt|1|T"});
    EXPECT_TRUE(last.out.summary.cancelled);
    EXPECT_TRUE(extracted().empty());
}

TEST_F(ArchiveTest, AStopInsideAMemberEndsTheRunAndLeavesNoCopy)
{
    // A member big enough that it is still being unpacked and searched when the stop comes: in a
    // Zip archive, and in the one solid block of a 7z archive.
    qvtest::makeZip(dir.path() + "z/big.zip", {{"huge.txt", std::string(256u << 20, 'n') + "needle"}, {"later.txt", "needle"}});
    // A 1 MiB entry repeated 256 times, matching the Zip member's size, with "needle" left out of
    // the 7z copy.
    qvtest::ArchiveEntry huge{"huge.txt", std::string(1u << 20, 'n')};
    huge.repeat = 256;
    qvtest::makeArchive(dir.path() + "s/big.7z", qvtest::ArchiveKind::SevenZip, qvtest::Compression::None, {huge, {"later.txt", "needle"}},
                        "7zip:compression=deflate");
    for (const std::string folder : {"z/", "s/"}) {
        SCOPED_TRACE(folder);
        qv::SearchRequest r;
        r.StartDirectory = dir.path() + folder;
        r.SearchText = "needle";
        r.SearchZip = true;
        qv::RunSetup setup;
        setup.request = r;
        setup.regex = qv::PrepareRequest(r).regex;
        setup.targets.folders = {r.StartDirectory};
        setup.temporaryFolder = [base = temp->path()] { return base; };
        qvtest::RunRecorder out;
        // Atomic because this thread polls it while the run's callback sets it.
        std::atomic<bool> extracting{false};
        out.stopWhen = [&](const qvtest::RunRecorder& seen) {
            // Sticky: once an "Extracting" status has been seen, later statuses cannot clear the
            // flag.
            extracting = extracting || (!seen.statuses.empty() && seen.statuses.back().starts_with("Extracting"));
            // Never asks to stop by itself; the stop comes from requestStop below.
            return false;
        };
        qv::SearchRun run(setup, out);
        out.run = &run;
        run.start();
        EXPECT_TRUE(qvtest::eventually([&] { return extracting.load(); }, 30));
        // A short pause so that unpacking is under way when the stop arrives.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        run.requestStop();
        run.wait();
        // Finished exactly once, even though the stop lands in the middle of a member.
        ASSERT_EQ(out.finishedCalls, 1);
        EXPECT_TRUE(out.summary.cancelled);
        // No row: the huge member's match lies at its end and is never reached, and later.txt is
        // never searched.
        EXPECT_TRUE(out.rows.empty());
        EXPECT_TRUE(extracted().empty()) << "neither the cut member nor a later one";
        EXPECT_TRUE(out.summary.extractionFolders.empty()); // none was needed
    }
}

// Both kinds of slash split the name, and empty and "." parts are dropped. A ".." removes the part
// before it, or is dropped at the top. Worked through, "a/../../b/./c" keeps a, the first ".."
// removes it, the second is dropped at the top, then b stays, "." is dropped and c stays, giving
// {b, c}.
TEST(ExtractionFolder, MemberPathsStayInsideTheFolder)
{
    using X = qv::ExtractionFolder;
    EXPECT_EQ(X::MemberPath("a/b/c.txt"), (V{"a", "b", "c.txt"}));
    EXPECT_EQ(X::MemberPath("a\\b\\c.txt"), (V{"a", "b", "c.txt"}));
    EXPECT_EQ(X::MemberPath("../../x"), V{"x"});
    EXPECT_EQ(X::MemberPath("a/../../b/./c"), (V{"b", "c"}));
    EXPECT_EQ(X::MemberPath("/abs//x"), (V{"abs", "x"}));
    EXPECT_EQ(X::MemberPath("a/.."), V{});
    EXPECT_EQ(X::MemberPath("."), V{});
    // A name ending in a separator, like a directory entry, gives no path at all.
    EXPECT_EQ(X::MemberPath("dir/"), V{});
}

} // namespace
