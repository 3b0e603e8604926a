// The main window driven as a user drives it (offscreen): inputs, runs, lists, start folders.
#include "search/DateTimeFormat.h"
#include "os/SystemLocale.h"
#include "window/FileResultModel.h"
#include "widgets/HintSwitch.h"
#include "store/PreferenceSet.h"
#include "support/HostileText.h"
#include "support/ArchiveBuilder.h"
#include "support/ZipBuilder.h"
#include "gui/WindowFixture.h"

#include <QHeaderView>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <set>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

using qvtest::WindowFixture;
using V = std::vector<std::string>;

TEST_F(WindowFixture, ASearchFillsTheListAndSetsTheControls)
{
    // Three matches in two of the three files searched, as the status line below reports.
    dir.write("a.txt", "one needle\n");
    dir.write("b.txt", "needle needle\nneedle\n");
    dir.write("c.txt", "nothing\n");
    auto w = openOnFolder();
    EXPECT_EQ(w->Dir1->selectedPath(), dir.path());
    // Before any search, the file list, Print and "search listed" stay disabled.
    EXPECT_FALSE(w->lstFiles1->isEnabled());
    EXPECT_FALSE(w->cmdPrint->isEnabled());
    EXPECT_FALSE(w->chkSearchListed->isEnabled());
    search(*w, "needle");
    EXPECT_EQ(names(*w), (V{"a.txt", "b.txt"}));
    EXPECT_TRUE(messages.boxes.empty());
    EXPECT_TRUE(w->pnlStatus->text().startsWith(" Found 3 matches in 2 files of 3 searched - elapsed time "));
    EXPECT_TRUE(w->lstFiles1->isEnabled());
    EXPECT_EQ(w->lstFiles1->selectedRow(), 0);
    EXPECT_TRUE(w->cmdPrint->isEnabled());
    EXPECT_TRUE(w->chkSearchListed->isEnabled());
    EXPECT_FALSE(w->chkSearchListed->isChecked());
    EXPECT_TRUE(w->cmdStop->isHidden());
    EXPECT_FALSE(w->lblMatches->isVisible());
    // The first row is selected after the run, but its matches are listed only on a click or a key
    // release.
    EXPECT_EQ(w->lines1.rowCount(), 0); // the first row is selected but not listed
    // The accepted search text is added to the history box.
    EXPECT_EQ(w->cboSearch->count(), 1);
    EXPECT_EQ(w->cboSearch->itemText(0), "needle");
    // The run leaves no override cursor behind.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(WindowFixture, RefusalsShowTheirMessageAndChangeNothing)
{
    dir.write("a.txt", "x\n");
    auto w = openOnFolder();
    search(*w, "x");
    // An accepted first search leaves results that each refusal below must keep.
    ASSERT_EQ(w->files1.rowCount(), 1);
    // ".*" alone is refused before any run starts.
    search(*w, ".*");
    ASSERT_EQ(messages.boxes.size(), 1U);
    EXPECT_EQ(messages.boxes[0].caption, "Regular Expression Error");
    EXPECT_EQ(messages.boxes[0].text, "Search pattern cannot consist only of \".*\"");
    EXPECT_EQ(messages.boxes[0].icon, qv::BoxIcon::Warning);
    search(*w, "a[b");
    EXPECT_EQ(messages.boxes.back().caption, "Regular Expression Error");
    // "[" is the second character of "a[b", so positions count from 1.
    EXPECT_EQ(messages.boxes.back().text, "Missing \"]\" to close the \"[\" at position 2");
    search(*w, "");
    EXPECT_EQ(messages.boxes.back().caption, "Error");
    EXPECT_EQ(messages.boxes.back().text, "File specification and search text must be entered");
    // The first node is Desktop, which is no folder to search.
    w->Dir1->setCurrentIndex(w->Dir1->folders().firstNode());
    search(*w, "x");
    EXPECT_EQ(messages.boxes.back().text, "A directory must be selected - You cannot select Desktop");
    EXPECT_EQ(w->files1.rowCount(), 1);
    EXPECT_EQ(w->cboSearch->count(), 1); // the history grows by accepted searches only
    EXPECT_TRUE(w->pnlStatus->text().startsWith(" Found 1 match in 1 file of 1 searched"));
}

TEST_F(WindowFixture, NoFilesAndNoMatches)
{
    dir.write("a.txt", "x\n");
    auto w = openOnFolder();
    // No file contains "zzz", so the run ends with an information box and the list stays disabled.
    search(*w, "zzz");
    ASSERT_EQ(messages.boxes.size(), 1U);
    EXPECT_EQ(messages.boxes[0].caption, "Message");
    EXPECT_EQ(messages.boxes[0].text, "No matches found");
    EXPECT_EQ(messages.boxes[0].icon, qv::BoxIcon::Information);
    EXPECT_FALSE(w->lstFiles1->isEnabled());
    EXPECT_FALSE(w->chkSearchListed->isEnabled());
    // With both text and binary files excluded no file qualifies, so the message says no files
    // were found.
    w->chkTextFiles->setChecked(false);
    w->chkBinaryFiles->setChecked(false);
    search(*w, "x");
    EXPECT_EQ(messages.boxes.back().text, "No files found");
}

TEST_F(WindowFixture, ColumnSortsAlternateAcrossColumns)
{
    // Sizes are 101, 10 and 11 bytes with the newline; sorted as text "101" would come before
    // "11", which the size sort below must not do.
    dir.write("b.txt", std::string(100, 'x') + "\n");
    dir.write("a.txt", std::string(9, 'x') + "\n");
    dir.write("C.txt", std::string(10, 'x') + "\n");
    auto w = openOnFolder();
    search(*w, "x");
    // The starting order is by name with letter case ignored, which puts C.txt last.
    ASSERT_EQ(names(*w), (V{"a.txt", "b.txt", "C.txt"}));
    w->lstFiles1->selectRow(1); // b.txt stays selected through the sorts
    // Emitting the header's sectionClicked drives the same slot a real click would.
    auto click = [&](int column) { emit w->lstFiles1->header()->sectionClicked(column); };
    click(qv::FileResultModel::SizeColumn);
    EXPECT_EQ(names(*w), (V{"a.txt", "C.txt", "b.txt"})); // 10 < 11 < 101: as numbers
    // A second click on the same column sorts the other way.
    click(qv::FileResultModel::SizeColumn);
    EXPECT_EQ(names(*w), (V{"b.txt", "C.txt", "a.txt"}));
    // Each click sorts opposite to the click before it, whatever the column.
    click(qv::FileResultModel::FileNameColumn);
    EXPECT_EQ(names(*w), (V{"a.txt", "b.txt", "C.txt"})); // letter case ignored
    EXPECT_EQ(w->files1.row(w->lstFiles1->selectedRow()).name, "b.txt");
    // A new search keeps the direction the next click sorts in.
    search(*w, "x");
    // The last click sorted ascending, so this one, after the new search, sorts descending.
    click(qv::FileResultModel::FileNameColumn);
    EXPECT_EQ(names(*w), (V{"C.txt", "b.txt", "a.txt"}));
}

TEST_F(WindowFixture, DatesShowTheirRealTimeInOneFormatAndSortAsTimes)
{
    // Sets access and modification times to noon local time on the given day; tm_isdst -1 lets
    // mktime work out daylight saving itself.
    const auto setTime = [](const std::string& path, int year, int month, int day) {
        std::tm tm{};
        tm.tm_year = year - 1900;
        tm.tm_mon = month - 1;
        tm.tm_mday = day;
        tm.tm_hour = 12;
        tm.tm_isdst = -1;
        const std::time_t t = std::mktime(&tm);
        const struct timespec times[2] = {{t, 0}, {t, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
        return t;
    };
    setTime(dir.write("new.txt", "x"), 2020, 1, 2);
    setTime(dir.write("old.txt", "x"), 2019, 12, 31);
    setTime(dir.write("mid.txt", "x"), 2019, 2, 1);
    // A 1969 date gives a negative time_t, before the epoch.
    const std::time_t moon = setTime(dir.write("moon.txt", "x"), 1969, 7, 20);
    const std::string epoch = dir.write("epoch.txt", "x");
    // Time zero is the epoch itself, so the sort sees a negative, a zero and positive times.
    const struct timespec zero[2] = {{0, 0}, {0, 0}};
    ::utimensat(AT_FDCWD, epoch.c_str(), zero, 0);
    // Never shown, so never activated: the search still writes dates in the regional format.
    auto w = open({QString::fromStdString(dir.path())}, QRect(0, 0, 1280, 1024), false);
    search(*w, "x");
    emit w->lstFiles1->header()->sectionClicked(qv::FileResultModel::DateTimeColumn);
    // Sorted as times: the 1969 file first, the epoch file second, then the later dates in order.
    EXPECT_EQ(names(*w), (V{"moon.txt", "epoch.txt", "mid.txt", "old.txt", "new.txt"}));
    const auto locale = qv::os::SystemLocaleInfo();
    // The expected text is built from the system locale, so the check holds in any region.
    const qv::DateTimeFormat shown(qv::ChooseDateTimeFormat(locale, ""), locale);
    const auto dateOf = [&](int row) {
        return w->files1.data(w->files1.index(row, qv::FileResultModel::DateTimeColumn), Qt::DisplayRole).toString().toStdString();
    };
    EXPECT_EQ(dateOf(0), shown.Format(moon));
    // A time before the epoch must still print its own year.
    EXPECT_NE(dateOf(0).find("1969"), std::string::npos);
    EXPECT_EQ(dateOf(1), shown.Format(0));
}

TEST_F(WindowFixture, UnreadableSettingsAreKeptAsideAndTheUserIsToldWhere)
{
    const std::string store = registry.path() + "registry.db";
    // Two kinds of damage: text that is no database, and a zero-length file.
    for (const std::string& damage : {std::string("this is no database, only some text"), std::string()}) {
        SCOPED_TRACE(damage.empty() ? "zero-length store" : "damaged store");
        messages.boxes.clear();
        registry.write("registry.db", damage);
        auto w = openOnFolder();
        ASSERT_EQ(messages.boxes.size(), 1U);
        EXPECT_EQ(messages.boxes[0].caption, "Warning");
        EXPECT_EQ(messages.boxes[0].icon, qv::BoxIcon::Warning);
        const std::string text = messages.boxes[0].text.toStdString();
        const std::string lead = "Your settings could not be read, so the default settings are in use.\n"
                                 "The unreadable settings file was kept as ";
        ASSERT_TRUE(text.starts_with(lead)) << text;
        const std::string keptAs = text.substr(lead.size());
        // The kept copy sits beside the store, named after it with ".corrupt-" and a further
        // suffix.
        EXPECT_TRUE(keptAs.starts_with(store + ".corrupt-")) << keptAs;
        // The kept file holds the damaged bytes unchanged.
        EXPECT_EQ(qvtest::readFile(keptAs), damage);
        // Told once: the fresh store reads without a word.
        w.reset();
        messages.boxes.clear();
        w = openOnFolder();
        EXPECT_TRUE(messages.boxes.empty());
        // Removing the store lets the next pass write its damage into a fresh file.
        std::filesystem::remove(store);
    }
}

TEST_F(WindowFixture, DeleteRemovesTheSelectedRowAndEmptiesTheMatchList)
{
    dir.write("a.txt", "x\n");
    dir.write("b.txt", "x\n");
    auto w = openOnFolder();
    search(*w, "x");
    // Lists the selected first row so the Delete below has a match list to empty.
    w->lstFiles1Click();
    waitForListing(*w);
    ASSERT_EQ(w->lines1.rowCount(), 1);
    const QString label = w->lblMatches->text();
    QTest::keyClick(w->lstFiles1, Qt::Key_Delete);
    EXPECT_EQ(names(*w), V{"b.txt"});
    EXPECT_EQ(w->lines1.rowCount(), 0);
    // The label keeps its text even though the match list is emptied.
    EXPECT_EQ(w->lblMatches->text(), label);
    // With no row selected, Delete removes nothing.
    w->lstFiles1->clearSelection();
    QTest::keyClick(w->lstFiles1, Qt::Key_Delete);
    EXPECT_EQ(names(*w), V{"b.txt"});
}

TEST_F(WindowFixture, AClickOrAKeyReleaseListsTheSelectedFile)
{
    dir.write("a.txt", "x1\nnone\nx2\n");
    dir.write("b.bin", std::string("\x01 x binary", 10));
    auto w = openOnFolder();
    search(*w, "x");
    ASSERT_EQ(names(*w), (V{"a.txt", "b.bin"}));
    // Clicks at the centre of the first row's first cell, as a user would.
    const QRect first = w->lstFiles1->visualRect(w->files1.index(0, 0));
    QTest::mouseClick(w->lstFiles1->viewport(), Qt::LeftButton, {}, first.center());
    waitForListing(*w);
    ASSERT_EQ(w->lines1.rowCount(), 2);
    EXPECT_EQ(w->lines1.rows()[1].line, 3U);
    EXPECT_EQ(w->lines1.rows()[1].text, "x2");
    EXPECT_TRUE(w->lblMatches->isVisible());
    EXPECT_EQ(w->lblMatches->text(), QString::fromStdString("Matches in: " + dir.path() + "a.txt"));
    EXPECT_TRUE(w->lstLines1->isEnabled());
    // The line number column is 60 pixels wide for a text file.
    EXPECT_EQ(w->lstLines1->columnWidth(0), 60);
    w->lstFiles1->setFocus();
    // Moving down and releasing the key lists b.bin, the binary file.
    QTest::keyClick(w->lstFiles1, Qt::Key_Down);
    waitForListing(*w);
    EXPECT_EQ(w->lines1.rowCount(), 1);
    // A binary file's match row has no line number.
    EXPECT_EQ(w->lines1.rows()[0].line, std::nullopt);
    EXPECT_TRUE(w->lstLines1->isColumnHidden(0)); // no line numbers for a binary file
    // A click below the last row with no row selected lists nothing new.
    w->lstFiles1->clearSelection();
    // The click lands near the bottom of the viewport, below both rows.
    QTest::mouseClick(w->lstFiles1->viewport(), Qt::LeftButton, {}, QPoint(10, w->lstFiles1->viewport()->height() - 5));
    EXPECT_EQ(w->lines1.rowCount(), 1);
}

TEST_F(WindowFixture, StartFolderFromTheCommandLine)
{
    dir.write("data/report.txt", "x");
    // A file's path starts the window in the folder that holds it.
    auto fromFile = open({QString::fromStdString(dir.path() + "data/report.txt")});
    EXPECT_EQ(fromFile->Dir1->selectedPath(), dir.path() + "data/");
    auto fromFolder = open({QString::fromStdString(dir.path() + "data")});
    EXPECT_EQ(fromFolder->Dir1->selectedPath(), dir.path() + "data/");
    // A path that does not exist leaves the first node selected with an empty path, which a search
    // then refuses.
    auto nowhere = open({QString::fromStdString(dir.path() + "nope/x.txt")});
    EXPECT_TRUE(nowhere->Dir1->isFirstNodeSelected());
    EXPECT_EQ(nowhere->Dir1->selectedPath(), "");
    search(*nowhere, "x");
    EXPECT_EQ(messages.boxes.back().text, "A directory must be selected - You cannot select Desktop");
}

TEST_F(WindowFixture, StartFolderFromThePreferences)
{
    // With no argument and no stored startup folder the window starts at the root.
    auto plain = open({});
    EXPECT_EQ(plain->Dir1->selectedPath(), "/");
    plain.reset();
    qv::RegistryHive hive(registry.path() + "registry.db");
    // WriteString yields nullopt on success, as asserted.
    ASSERT_EQ(hive.OpenKey(qv::kQuorvaneKey, true)->WriteString("StartupDir", dir.path()), std::nullopt);
    auto stored = open({});
    EXPECT_EQ(stored->Dir1->selectedPath(), dir.path());
    EXPECT_TRUE(messages.boxes.empty());
    stored.reset();
    // A stored folder that no longer exists brings a warning and the root.
    ASSERT_EQ(hive.OpenKey(qv::kQuorvaneKey, true)->WriteString("StartupDir", dir.path() + "gone"), std::nullopt);
    auto invalid = open({});
    ASSERT_EQ(messages.boxes.size(), 1U);
    EXPECT_EQ(messages.boxes[0].caption, "Warning");
    EXPECT_EQ(messages.boxes[0].text,
              "Default startup directory is invalid - \nstarting in root directory\n\nPlease correct this in File/Preferences");
    EXPECT_EQ(invalid->Dir1->selectedPath(), "/");
}

TEST_F(WindowFixture, RegularExpressionsAreAppendedToTheSearchText)
{
    auto w = openOnFolder();
    w->cboSearch->setCurrentText("foo");
    w->cboRegExpClick(11); // "\< : Beginning of word"
    EXPECT_EQ(w->cboSearch->currentText(), "foo\\<");
    w->cboRegExpClick(6); // "[^] : Exclude characters in group"
    EXPECT_EQ(w->cboSearch->currentText(), "foo\\<[^]");
    EXPECT_EQ(w->cboRegExp->currentIndex(), -1); // nothing was chosen in the box itself
    // A choice made in the box itself is kept only until the next search starts.
    w->cboRegExp->setCurrentIndex(3);
    dir.write("a.txt", "x");
    search(*w, "x");
    EXPECT_EQ(w->cboRegExp->currentIndex(), -1); // a search start clears the choice
}

TEST_F(WindowFixture, WhileARunGoesOnOnlyStopAndExitAct)
{
    auto w = startSlowRun();
    ASSERT_TRUE(w->searching());
    // Up to 2000 polls of 1 ms for the first file's row to appear.
    for (int i = 0; i < 2000 && w->files1.rowCount() == 0; ++i)
        QTest::qWait(1);
    ASSERT_EQ(w->files1.rowCount(), 1) << "the first file's row shows while the run goes on";
    ASSERT_TRUE(w->searching());
    const std::vector<QAction*> commands = {w->RetrieveSearch1, w->SaveSearch1, w->Refresh1, w->Preferences1, w->View1, w->Open1, w->Edit1};
    for (QAction* a : commands)
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    EXPECT_TRUE(w->Exit1->isEnabled());
    EXPECT_FALSE(w->cmdPrint->isEnabled());
    EXPECT_TRUE(w->cmdStop->isVisible());
    // The row being filled is not listed, and the list is not changed under the run.
    w->lstFiles1->selectRow(0);
    // Delete on the row still being filled removes nothing and lists nothing.
    QTest::keyClick(w->lstFiles1, Qt::Key_Delete);
    EXPECT_EQ(w->lines1.rowCount(), 0);
    EXPECT_EQ(w->files1.rowCount(), 1);
    w->cmdStop->click();
    // Waits until the stopped run has ended before the commands are checked again.
    waitForRunEnd(*w);
    EXPECT_TRUE(w->pnlStatus->text().endsWith(" - search canceled")) << w->pnlStatus->text().toStdString();
    for (QAction* a : commands)
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    EXPECT_TRUE(w->cmdPrint->isEnabled());
}

TEST_F(WindowFixture, ASlowListingLeavesTheWindowLiveAndALaterClickWins)
{
    const std::string match = qvtest::kHostileMatch;
    dir.write("a.txt", match + "\n");
    // About a million lines from hostileLines make slow.txt take long to list; its one match
    // follows them, so it falls on line lines + 1.
    std::string slow = qvtest::hostileLines(std::size_t{1} << 20);
    const auto lines = static_cast<std::uint64_t>(std::count(slow.begin(), slow.end(), '\n'));
    dir.write("slow.txt", slow + match + "\n");
    auto w = openOnFolder();
    search(*w, QString::fromStdString(qvtest::kHostilePattern));
    ASSERT_EQ(names(*w), (V{"a.txt", "slow.txt"}));
    // The slow file's listing goes on while the window does.
    w->lstFiles1->selectRow(1);
    w->ListMatches1();
    // Right after ListMatches1 the list is still empty and disabled and the cursor shows busy
    // while the listing goes on.
    EXPECT_EQ(w->lines1.rowCount(), 0);
    EXPECT_FALSE(w->lstLines1->isEnabled());
    EXPECT_EQ(w->cursor().shape(), Qt::BusyCursor);
    // A click on another row lists that one, and the slow listing never shows.
    w->lstFiles1->selectRow(0);
    w->ListMatches1();
    waitForListing(*w);
    ASSERT_EQ(w->lines1.rowCount(), 1);
    EXPECT_EQ(w->lblMatches->text(), QString::fromStdString("Matches in: " + dir.path() + "a.txt"));
    EXPECT_NE(w->cursor().shape(), Qt::BusyCursor);
    // Gives the abandoned slow listing time to finish; its result must not replace a.txt's.
    QTest::qWait(200);
    EXPECT_EQ(w->lblMatches->text(), QString::fromStdString("Matches in: " + dir.path() + "a.txt"));
    // Left to finish, it fills the list.
    w->lstFiles1->selectRow(1);
    // Listing slow.txt again and waiting lets it complete.
    w->ListMatches1();
    waitForListing(*w);
    EXPECT_EQ(w->lblMatches->text(), QString::fromStdString("Matches in: " + dir.path() + "slow.txt"));
    ASSERT_EQ(w->lines1.rowCount(), 1);
    EXPECT_EQ(w->lines1.rows()[0].line, lines + 1);
    EXPECT_NE(w->cursor().shape(), Qt::BusyCursor);
}

TEST_F(WindowFixture, ClosingDuringARunStopsItFirst)
{
    auto w = startSlowRun();
    EXPECT_TRUE(w->searching());
    // A short wait lets the run get going before the window is closed.
    QTest::qWait(50);
    w->close();
    // close stops the run before returning, so nothing is searching afterwards.
    EXPECT_FALSE(w->searching());
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(w->pnlStatus->text().endsWith(" - search canceled")) << w->pnlStatus->text().toStdString();
    EXPECT_EQ(names(*w), V{"a-first.txt"}); // what was found before is still shown
    EXPECT_TRUE(messages.boxes.empty());
}

TEST_F(WindowFixture, ExtractionFoldersAreGoneAfterClose)
{
    // The comma in the archive's name must survive into the extraction path.
    qvtest::makeZip(dir.path() + "a,b.zip", {{"in.txt", "needle"}});
    auto w = openOnFolder();
    w->chkSearchZip->setChecked(true);
    search(*w, "needle");
    ASSERT_EQ(names(*w), V{"in.txt"});
    const std::string base = w->state().TempBase;
    // The member is extracted under TempBase into a numbered folder named after the archive.
    ASSERT_TRUE(std::filesystem::exists(base + "1/a,b.zip/in.txt"));
    w->close();
    // Closing removes the numbered folder; destroying the window removes the base as well.
    EXPECT_FALSE(std::filesystem::exists(base + "1"));
    w.reset();
    EXPECT_FALSE(std::filesystem::exists(base));
}

TEST_F(WindowFixture, AnArchiveThatCannotBeReadIsNamedInTheWordsOfItsKind)
{
    // A Zip signature followed by bytes no Zip archive holds.
    dir.write("cut.zip", "PK\x03\x04 and nothing a Zip archive would hold");
    std::string lines;
    // 20000 lines of varying numbers keep b.txt's compressed data large, so cutting the file in
    // half damages b.txt while a.txt stays readable.
    for (int i = 0; i < 20000; ++i)
        lines += "line " + std::to_string(i * 7919 % 100003) + "\n";
    qvtest::makeArchive(dir.path() + "cut.tar.gz", qvtest::ArchiveKind::Pax, qvtest::Compression::Gzip,
                        {{"a.txt", "needle\n"}, {"b.txt", lines}});
    const std::string bytes = qvtest::readFile(dir.path() + "cut.tar.gz");
    // Keeps only the first half of the compressed tar.
    dir.write("cut.tar.gz", bytes.substr(0, bytes.size() / 2));
    auto w = openOnFolder();
    w->chkSearchZip->setChecked(true);
    search(*w, "needle");
    EXPECT_EQ(names(*w), V{"a.txt"}); // what came before the damage
    // One box for each damaged archive, each worded for its kind of archive.
    ASSERT_EQ(messages.boxes.size(), 2U);
    EXPECT_EQ(messages.boxes[0].caption, "Archive Error");
    EXPECT_EQ(messages.boxes[0].text, QString::fromStdString("Error in archive: " + dir.path() +
                                                             "cut.tar.gz\n\nThis file will not be searched, but processing\nwill "
                                                             "continue for other files."));
    EXPECT_EQ(messages.boxes[1].caption, "Zip File Error");
    EXPECT_EQ(messages.boxes[1].text, QString::fromStdString("Error in Zip file: " + dir.path() +
                                                             "cut.zip\n\nThis file will not be searched, but processing\nwill "
                                                             "continue for other files."));
}

TEST_F(WindowFixture, LayoutsByScreenSize)
{
    // 800x600 and 1024x600 get the compact layout; 1024x768 gets the designed one.
    EXPECT_TRUE(open({}, QRect(0, 0, 800, 600))->compactLayout());
    EXPECT_TRUE(open({}, QRect(0, 0, 1024, 600))->compactLayout());
    auto designed = open({}, QRect(0, 0, 1024, 768));
    EXPECT_FALSE(designed->compactLayout());
    EXPECT_EQ(designed->centralWidget()->size(), QSize(914, 651));
    EXPECT_EQ(designed->pos(), QPoint(0, 0));
    // The Stop button covers Search exactly.
    EXPECT_EQ(designed->cmdStop->geometry(), designed->cmdSearch->geometry());
}

TEST_F(WindowFixture, HintsFollowThePreference)
{
    qv::RegistryHive hive(registry.path() + "registry.db");
    // ShowHint 0 turns hints off.
    ASSERT_EQ(hive.OpenKey(qv::kQuorvaneKey, true)->WriteInteger("ShowHint", 0), std::nullopt);
    auto w = open({});
    EXPECT_FALSE(qv::hintsShown());
    w.reset();
    // A nonzero ShowHint, 7 here, turns hints on.
    ASSERT_EQ(hive.OpenKey(qv::kQuorvaneKey, true)->WriteInteger("ShowHint", 7), std::nullopt);
    w = open({});
    EXPECT_TRUE(qv::hintsShown());
}

TEST_F(WindowFixture, AccessKeysOfTheLabelsMoveTheFocus)
{
    auto w = openOnFolder();
    // The window must be active for its access keys to reach the labels.
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    w->Dir1->setFocus();
    QTest::keyClick(w->Dir1, Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), w->txtStartDir);
    QTest::keyClick(w->txtStartDir, Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), w->cboRegExp);
    QTest::keyClick(w->cboRegExp, Qt::Key_E, Qt::AltModifier);
    // The editable combo box may pass focus on to its line edit, so either widget counts.
    EXPECT_TRUE(QApplication::focusWidget() == w->cboSearch || QApplication::focusWidget() == w->cboSearch->lineEdit());
    // "Fi&les to search:" shares its key with "&Literal ...": the key goes to one, then the other.
    QWidget* first = nullptr;
    // The first press reaches one of the two widgets sharing the key, the second press the other,
    // in whichever order the window gives them.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_L, Qt::AltModifier);
    first = QApplication::focusWidget();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_L, Qt::AltModifier);
    const std::set<QWidget*> reached{first, QApplication::focusWidget()};
    EXPECT_EQ(reached, (std::set<QWidget*>{w->txtFilespec, w->chkLiteral}));
}

} // namespace
