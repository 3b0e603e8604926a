// View, Open and Edit on the selected result row.
#include "viewer/FileViewer.h"
#include "viewer/TextView.h"
#include "support/ArchiveBuilder.h"
#include "support/ZipBuilder.h"
#include "gui/WindowFixture.h"

#include <QTest>
#include <QTimer>

#include <optional>
#include <sys/stat.h>

namespace {

// Records what was asked and answers with `failure`, when set, as the desktop would later.
class RecordingLauncher : public qv::Launcher {
public:
    // Each path handed to open, in call order; tests check it stays empty when the user declines
    // or nothing is selected.
    std::vector<std::string> opened;
    // Each command handed to start, already split into program and arguments, so a test can
    // compare it element by element.
    std::vector<QStringList> started;
    // When set, open and start both report this failure through their handler right after
    // recording the request; when empty they only record.
    std::optional<Failure> failure;
    // Records the path first, then calls `failed` before returning, so the window's failure box is
    // already in `messages` when Open1Click returns.
    void open(const std::string& path, FailureHandler failed) override
    {
        opened.push_back(path);
        if (failure)
            failed(*failure);
    }
    // Works like open but for the editor command; both share the one `failure`, so a test that
    // sets it affects Open and Edit alike.
    void start(const QStringList& command, FailureHandler failed) override
    {
        started.push_back(command);
        if (failure)
            failed(*failure);
    }
};

// Fixture whose window gets the recording launcher in place of the desktop's, so Open and Edit
// start no real program.
class FileActionsTest : public qvtest::WindowFixture {
protected:
    // Builds and shows a main window started on `dir`, with message boxes recorded, the registry
    // file kept in the fixture's own temporary folder and `launcher` put in the Setup; the
    // 1280x1024 screen matches the offscreen screen the tests run on.
    std::unique_ptr<qv::TfrmMain> openWithLauncher()
    {
        qv::TfrmMain::Setup setup;
        setup.arguments = {QString::fromStdString(dir.path())};
        setup.messages = &messages;
        setup.screen = QRect(0, 0, 1280, 1024);
        setup.registryPath = registry.path() + "registry.db";
        setup.launcher = &launcher;
        auto w = std::make_unique<qv::TfrmMain>(setup);
        w->show();
        return w;
    }

    // Runs `action`, which opens a viewer; returns its caption and StartMatch, then closes it.
    static std::pair<QString, int> viewerOf(const std::function<void()>& action)
    {
        // -99 marks that no viewer was seen; the StartMatch values these tests expect are -1 or
        // positive, so the marker cannot be mistaken for one.
        std::pair<QString, int> seen{{}, -99};
        // The zero-delay timer runs inside the modal viewer's event loop, reads the viewer's
        // caption and StartMatch, then rejects it so `action` can return; if the active modal
        // widget is no TfrmViewer, `seen` keeps its marker.
        QTimer::singleShot(0, [&] {
            if (auto* v = qobject_cast<qv::TfrmViewer*>(QApplication::activeModalWidget())) {
                seen = {v->windowTitle(), v->StartMatch};
                v->reject();
            }
        });
        // Blocks while a viewer runs modally; returns at once when the action opens none.
        action();
        return seen;
    }

    RecordingLauncher launcher;
};

TEST_F(FileActionsTest, ViewCaptionsForFilesAndArchiveMembers)
{
    dir.write("a.txt", "x\n");
    qvtest::makeZip(dir.path() + "arch.zip", {{"m.txt", "x"}});
    auto w = openWithLauncher();
    // Archive searching must be on, or the Zip member would not be searched or listed.
    w->chkSearchZip->setChecked(true);
    search(*w, "x");
    ASSERT_EQ(names(*w), (std::vector<std::string>{"a.txt", "m.txt"}));
    w->lstFiles1->selectRow(0);
    auto seen = viewerOf([&] { w->View1Click(); });
    EXPECT_EQ(seen.first, QString::fromStdString("File Viewer - " + dir.path() + "a.txt"));
    // -1 because View from the file list starts at no particular match, unlike a double click on a
    // match row.
    EXPECT_EQ(seen.second, -1);
    EXPECT_EQ(w->state().CurrentFilePath, dir.path() + "a.txt");
    w->lstFiles1->selectRow(1);
    seen = viewerOf([&] { w->View1Click(); });
    EXPECT_EQ(seen.first, QString::fromStdString("File Viewer - m.txt (in " + dir.path() + "arch.zip)"));
    // The member is viewed from its extracted copy: TempBase, a numbered folder, the archive's
    // name, then the member's path.
    EXPECT_EQ(w->state().CurrentFilePath, w->state().TempBase + "1/arch.zip/m.txt");
    EXPECT_TRUE(messages.boxes.empty()); // View never asks
}

TEST_F(FileActionsTest, ADoubleClickOnAMatchOpensTheViewerThere)
{
    dir.write("a.txt", "no\nx one\nno\nx two\n");
    // Eight bytes, the literal's terminating zero byte included, with a control byte first, so
    // this file is handled as binary and its rows carry no line numbers.
    dir.write("b.bin", std::string("\x01 x x x", 8));
    auto w = openWithLauncher();
    search(*w, "x");
    w->lstFiles1->selectRow(0);
    // ListMatches1 fills the match list while the window keeps running; the wait is needed before
    // a match row can be selected.
    w->ListMatches1();
    waitForListing(*w);
    w->lstLines1->selectRow(1);
    EXPECT_EQ(viewerOf([&] { w->lstLines1DblClick(); }).second, 4); // the row's line number
    w->lstFiles1->selectRow(1);
    w->ListMatches1();
    waitForListing(*w);
    w->lstLines1->selectRow(2);
    EXPECT_EQ(viewerOf([&] { w->lstLines1DblClick(); }).second, 2); // the row's position
    // With no match row selected the double click opens no viewer, so the marker comes back.
    w->lstLines1->clearSelection();
    EXPECT_EQ(viewerOf([&] { w->lstLines1DblClick(); }).second, -99); // nothing
}

TEST_F(FileActionsTest, OpenAndEditAskFirstForArchiveMembers)
{
    qvtest::makeZip(dir.path() + "arch.zip", {{"m.txt", "x"}});
    auto w = openWithLauncher();
    w->chkSearchZip->setChecked(true);
    search(*w, "x");
    w->lstFiles1->selectRow(0);
    // One No for each warning, used in order by Open and then Edit.
    messages.answers = {qv::MessageAnswer::No, qv::MessageAnswer::No};
    w->Open1Click();
    w->Edit1Click();
    // A declined warning means neither open nor start reaches the launcher.
    EXPECT_TRUE(launcher.opened.empty());
    EXPECT_TRUE(launcher.started.empty());
    ASSERT_EQ(messages.boxes.size(), 2U);
    EXPECT_EQ(messages.boxes[0].caption, "Warning");
    EXPECT_EQ(messages.boxes[0].buttons, qv::MessageButtons::YesNo);
    EXPECT_EQ(messages.boxes[0].icon, qv::BoxIcon::Warning);
    EXPECT_EQ(messages.boxes[0].text, "When opening or editing a file extracted from a Zip file,\nyou are working on a temporary copy of "
                                      "the extracted file.\nAny changes you make will NOT be saved to the original Zip file.\n"
                                      "Do you want to proceed?");
    EXPECT_EQ(w->state().CurrentFilePath, w->state().TempBase + "1/arch.zip/m.txt"); // stored although declined
    // A single Yes is enough: Open asks once, then hands the path to the launcher.
    messages.answers = {qv::MessageAnswer::Yes};
    w->Open1Click();
    EXPECT_EQ(launcher.opened.size(), 1U);
}

TEST_F(FileActionsTest, MembersOfATarXzAndOfAGzFileAreListedViewedAndOpenedAsArchiveCopies)
{
    // The member lies in a subfolder of an xz-compressed pax tar and is listed by its path inside
    // the archive.
    qvtest::makeArchive(dir.path() + "docs.tar.xz", qvtest::ArchiveKind::Pax, qvtest::Compression::Xz,
                        {{"notes/todo.txt", "buy milk\nx marks the spot\nand x again\n"}});
    // A plain gzip file holds one member, listed under the file's name without ".gz".
    qvtest::makeCompressed(dir.path() + "app.log.gz", qvtest::Compression::Gzip, "start\nan x here\nend\n");
    auto w = openWithLauncher();
    w->chkSearchZip->setChecked(true);
    search(*w, "x");
    ASSERT_EQ(names(*w), (std::vector<std::string>{"app.log", "notes/todo.txt"}));
    const struct {
        std::string archive;
        std::vector<std::uint64_t> lines;
        std::string firstText;
    } expected[] = {{"app.log.gz", {2}, "an x here"}, {"docs.tar.xz", {2, 3}, "x marks the spot"}};
    for (int k = 0; k < 2; ++k) {
        const auto& e = expected[k];
        SCOPED_TRACE(e.archive);
        w->lstFiles1->selectRow(k);
        w->ListMatches1();
        waitForListing(*w);
        ASSERT_EQ(w->lines1.rowCount(), static_cast<int>(e.lines.size()));
        EXPECT_EQ(w->lines1.rows()[0].line, e.lines[0]);
        EXPECT_EQ(w->lines1.rows()[0].text, e.firstText);
        // The row gives both the member's listed name and the path of its extracted copy used
        // below.
        const qv::FileRow& row = w->files1.rows()[static_cast<std::size_t>(k)];
        const auto seen = viewerOf([&] { w->View1Click(); });
        EXPECT_EQ(seen.first, QString::fromStdString("File Viewer - " + row.name + " (in " + dir.path() + e.archive + ")"));
        EXPECT_EQ(w->state().CurrentFilePath, row.extractedCopy);
        // The extracted copy holds the member's decompressed text.
        EXPECT_NE(qvtest::readFile(row.extractedCopy).find(e.firstText), std::string::npos);
        // Open and Edit warn that the file is a copy taken out of an archive.
        messages.boxes.clear();
        // One No per pass; this box speaks of an archive, where the Zip test's box speaks of a Zip
        // file.
        messages.answers = {qv::MessageAnswer::No};
        w->Open1Click();
        ASSERT_EQ(messages.boxes.size(), 1U);
        EXPECT_EQ(messages.boxes[0].text,
                  "When opening or editing a file extracted from an archive,\nyou are working on a temporary copy of "
                  "the extracted file.\nAny changes you make will NOT be saved to the original archive.\n"
                  "Do you want to proceed?");
    }
    // Both passes declined, so the launcher never got a path.
    EXPECT_TRUE(launcher.opened.empty());
}

TEST_F(FileActionsTest, EditPassesAPathWithBlanksAsOneArgument)
{
    dir.write("with blank.txt", "x\n");
    auto w = openWithLauncher();
    // The editor preference is a command line: the quoted program path keeps its blank inside one
    // element, the option follows, and the file's path is added last as a single argument.
    w->state().Preferences.Editor = "\"/opt/my editor/ed\" --new-window";
    search(*w, "x");
    w->lstFiles1->selectRow(0);
    w->Edit1Click();
    ASSERT_EQ(launcher.started.size(), 1U);
    EXPECT_EQ(launcher.started[0],
              (QStringList{"/opt/my editor/ed", "--new-window", QString::fromStdString(dir.path() + "with blank.txt")}));
}

TEST_F(FileActionsTest, OpenAndEditFailuresAreToldWithTheProgramsReason)
{
    dir.write("a.qvunknown", "x\n");
    auto w = openWithLauncher();
    // A NoAssociation failure carries no reason; the window words it itself and shows it with no
    // icon, while a Failed one below brings the program's own words and a warning icon.
    launcher.failure = qv::Launcher::Failure{qv::Launcher::Failure::Kind::NoAssociation, {}};
    search(*w, "x");
    w->lstFiles1->selectRow(0);
    w->Open1Click();
    ASSERT_EQ(messages.boxes.size(), 1U);
    EXPECT_EQ(messages.boxes[0].caption, "Quorvane");
    EXPECT_EQ(messages.boxes[0].text, "Unable to open file - no associated application exists for this extension");
    EXPECT_EQ(messages.boxes[0].icon, qv::BoxIcon::None);
    launcher.failure = qv::Launcher::Failure{qv::Launcher::Failure::Kind::Failed, "xdg-open: no method available"};
    w->Open1Click();
    ASSERT_EQ(messages.boxes.size(), 2U);
    EXPECT_EQ(messages.boxes[1].text, "Unable to open file - xdg-open: no method available");
    EXPECT_EQ(messages.boxes[1].icon, qv::BoxIcon::Warning);
    // Changes only the reason of the failure already set, so its kind stays Failed for Edit.
    launcher.failure->reason = "ed: No such file or directory";
    w->Edit1Click();
    ASSERT_EQ(messages.boxes.size(), 3U);
    EXPECT_EQ(messages.boxes[2].text, "Unable to edit file - ed: No such file or directory");
}

// The desktop's launcher with stand-ins for its programs first on the search path.
class DesktopLauncherTest : public qvtest::WindowFixture {
protected:
    // Puts `bin` first on PATH so scripts written by program() are found before the system's
    // programs of the same name; TearDown puts the saved value back.
    void SetUp() override
    {
        savedPath_ = qgetenv("PATH");
        qputenv("PATH", QByteArray::fromStdString(bin.path()) + ":" + savedPath_);
    }
    void TearDown() override { qputenv("PATH", savedPath_); }
    // Writes a shell script into `bin`; mode 0755 makes it executable so the launcher can run it.
    void program(const std::string& name, const std::string& script)
    {
        const std::string path = bin.write(name, "#!/bin/sh\n" + script + "\n");
        ::chmod(path.c_str(), 0755);
    }
    // Lets the window run until a message box has been shown (or a minute has passed).
    void waitForMessage()
    {
        // Polls in 1 ms steps up to 60000 times, because the desktop's launcher reports a failure
        // only after its program has ended.
        for (int i = 0; i < 60000 && messages.boxes.empty(); ++i)
            QTest::qWait(1);
        ASSERT_FALSE(messages.boxes.empty()) << "no message";
    }

    qvtest::TempDir bin;
    QByteArray savedPath_;
};

TEST_F(DesktopLauncherTest, WhatTheDesktopsProgramsSayReachesTheUser)
{
    const std::string file = dir.write("a.txt", "x\n");
    auto w = openOnFolder();
    search(*w, "x");
    w->lstFiles1->selectRow(0);
    // No default application for the type.
    program("xdg-mime", "echo");
    program("xdg-open", "exit 0");
    w->Open1Click();
    waitForMessage();
    EXPECT_EQ(messages.boxes.back().text, "Unable to open file - no associated application exists for this extension");
    // An opener that fails, in its own words.
    messages.boxes.clear();
    program("xdg-mime", "echo viewer.desktop");
    // xdg-open fails with exit status 3 and a stderr line; that line, with `$1` filled by the
    // file's path, becomes the reason shown.
    program("xdg-open", "echo \"xdg-open: no method available for opening '$1'\" >&2; exit 3");
    w->Open1Click();
    waitForMessage();
    EXPECT_EQ(messages.boxes.back().text,
              QString::fromStdString("Unable to open file - xdg-open: no method available for opening '" + file + "'"));
    // An editor that cannot be started, and one that ends at once with an error.
    messages.boxes.clear();
    // A path to no file: the reason names the program by its base name followed by the system's
    // error text.
    w->state().Preferences.Editor = bin.path() + "no-such-editor";
    w->Edit1Click();
    waitForMessage();
    EXPECT_EQ(messages.boxes.back().text, "Unable to edit file - no-such-editor: No such file or directory");
    messages.boxes.clear();
    // An editor that starts but ends at once with status 1; its stderr line becomes the reason.
    program("broken-editor", "echo 'broken-editor: cannot open display' >&2; exit 1");
    // A bare name, found on PATH only because SetUp put `bin` first.
    w->state().Preferences.Editor = "broken-editor";
    w->Edit1Click();
    waitForMessage();
    EXPECT_EQ(messages.boxes.back().text, "Unable to edit file - broken-editor: cannot open display");
}

TEST_F(FileActionsTest, NothingHappensWithoutASelectedRow)
{
    dir.write("a.txt", "x\n");
    auto w = openWithLauncher();
    search(*w, "x");
    // With no row selected, View, Open and Edit all do nothing: no launcher call, no box, no
    // viewer.
    w->lstFiles1->clearSelection();
    w->Open1Click();
    w->Edit1Click();
    EXPECT_EQ(viewerOf([&] { w->View1Click(); }).second, -99);
    EXPECT_TRUE(launcher.opened.empty());
    EXPECT_TRUE(launcher.started.empty());
    EXPECT_TRUE(messages.boxes.empty());
    // No action stored a current file path.
    EXPECT_EQ(w->state().CurrentFilePath, "");
}

TEST(EditorCommand, TheEditorTextIsACommandLine)
{
    // The file's path is added as one argument even though it holds a blank.
    EXPECT_EQ(qv::EditorCommand("gedit", "/a b/c.txt"), (QStringList{"gedit", "/a b/c.txt"}));
    EXPECT_EQ(qv::EditorCommand("\"/x y/ed\" -n", "f"), (QStringList{"/x y/ed", "-n", "f"}));
    // An empty editor preference yields an empty command.
    EXPECT_TRUE(qv::EditorCommand("", "f").isEmpty());
}

} // namespace
