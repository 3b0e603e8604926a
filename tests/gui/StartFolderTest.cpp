// The start folder typed, pasted or dropped: the tree selects it, and the field and the tree agree.
#include "gui/WindowFixture.h"

#include <QClipboard>
#include <QCompleter>
#include <QMimeData>
#include <QUrl>

namespace {

using qvtest::WindowFixture;

// The home folder ("~") is one of the test's own while it lives.
class HomeFolder {
public:
    explicit HomeFolder(const std::string& path) : real_(qgetenv("HOME")) { qputenv("HOME", QByteArray::fromStdString(path)); }
    ~HomeFolder() { qputenv("HOME", real_); }
    HomeFolder(const HomeFolder&) = delete;
    HomeFolder& operator=(const HomeFolder&) = delete;

private:
    QByteArray real_;
};

// Types into the field as a user does, then Enter.
void enter(qv::TfrmMain& w, const QString& text)
{
    w.txtStartDir->selectAll();
    QTest::keyClicks(w.txtStartDir, text);
    QTest::keyClick(w.txtStartDir, Qt::Key_Return);
}

TEST_F(WindowFixture, ATypedOrPastedFolderIsSelectedInTheTree)
{
    dir.write("deep/er/est/file.txt", "x");
    dir.mkdir("home/docs");
    const HomeFolder home(dir.path() + "home");
    auto w = openOnFolder();
    EXPECT_EQ(w->txtStartDir->text().toStdString(), dir.path());

    enter(*w, QString::fromStdString(dir.path() + "deep/er/est"));
    EXPECT_EQ(w->Dir1->selectedPath(), dir.path() + "deep/er/est/");
    EXPECT_TRUE(w->Dir1->isExpanded(w->Dir1->currentIndex().parent()));
    EXPECT_EQ(w->txtStartDir->text().toStdString(), dir.path() + "deep/er/est/");
    enter(*w, "..");
    EXPECT_EQ(w->Dir1->selectedPath(), dir.path() + "deep/er/");
    enter(*w, "~/docs/");
    EXPECT_EQ(w->Dir1->selectedPath(), dir.path() + "home/docs/");

    // Pasted, then left: a plain path with blanks around it, or a file's address (its folder).
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    for (const auto& [pasted, selected] : {std::pair{"  " + dir.path() + "deep\n", dir.path() + "deep/"},
                                           std::pair{"file://" + dir.path() + "deep/er/est/file.txt", dir.path() + "deep/er/est/"}}) {
        SCOPED_TRACE(pasted);
        QApplication::clipboard()->setText(QString::fromStdString(pasted));
        w->txtStartDir->setFocus();
        w->txtStartDir->selectAll();
        QTest::keyClick(w->txtStartDir, Qt::Key_V, Qt::ControlModifier);
        w->cboSearch->setFocus();
        EXPECT_EQ(w->Dir1->selectedPath(), selected);
        EXPECT_EQ(w->txtStartDir->text().toStdString(), selected);
    }

    // A folder that is not there is refused; the tree and the field keep theirs.
    EXPECT_TRUE(messages.boxes.empty());
    enter(*w, QString::fromStdString(dir.path() + "nope"));
    ASSERT_EQ(messages.boxes.size(), 1U);
    EXPECT_EQ(messages.boxes[0].caption, "Error");
    EXPECT_EQ(messages.boxes[0].icon, qv::BoxIcon::Warning);
    EXPECT_EQ(messages.boxes[0].text.toStdString(), "The folder " + dir.path() + "nope does not exist.");
    EXPECT_EQ(w->Dir1->selectedPath(), dir.path() + "deep/er/est/");
    EXPECT_EQ(w->txtStartDir->text().toStdString(), dir.path() + "deep/er/est/");

    // Escape gives back the tree's folder; a folder chosen in the tree shows in the field.
    QTest::keyClicks(w->txtStartDir, "half typed");
    QTest::keyClick(w->txtStartDir, Qt::Key_Escape);
    EXPECT_EQ(w->txtStartDir->text().toStdString(), dir.path() + "deep/er/est/");
    w->Dir1->setCurrentIndex(w->Dir1->currentIndex().parent());
    EXPECT_EQ(w->txtStartDir->text().toStdString(), dir.path() + "deep/er/");
    w->Dir1->setCurrentIndex(w->Dir1->folders().firstNode());
    EXPECT_EQ(w->txtStartDir->text(), "");
}

TEST_F(WindowFixture, TheFieldCompletesFoldersAndKeepsTheTilde)
{
    dir.mkdir("home/documents");
    dir.write("home/dossier.txt", "not a folder");
    const HomeFolder home(dir.path() + "home");
    auto w = openOnFolder();
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    w->txtStartDir->setFocus();
    w->txtStartDir->clear();
    QTest::keyClicks(w->txtStartDir, "~/do");
    const QCompleter* c = w->txtStartDir->completer();
    // The folders are read in the background.
    for (int i = 0; i < 5000 && c->currentCompletion().isEmpty(); ++i)
        QTest::qWait(1);
    EXPECT_EQ(c->completionCount(), 1); // not the file
    EXPECT_EQ(c->currentCompletion().toStdString(), "~/documents");
}

TEST_F(WindowFixture, ADroppedFolderOrFileBecomesTheStartFolder)
{
    dir.write("a/file.txt", "x");
    dir.mkdir("b");
    auto w = openOnFolder();
    const auto drop = [&](const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        QDragEnterEvent enter(QPoint(20, 20), offered, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.get(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        EXPECT_EQ(enter.dropAction(), Qt::LinkAction); // never a move: the sender would delete it
        QDropEvent dropped(QPointF(20, 20), offered, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.get(), &dropped);
        EXPECT_TRUE(dropped.isAccepted());
    };
    const auto local = [&](const std::string& relative) { return QUrl::fromLocalFile(QString::fromStdString(dir.path() + relative)); };

    drop({local("b")});
    EXPECT_EQ(w->Dir1->selectedPath(), dir.path() + "b/");
    EXPECT_EQ(w->txtStartDir->text().toStdString(), dir.path() + "b/");
    EXPECT_EQ(w->pnlStatus->text(), "");
    // Several: the first local one (a file: its folder), and the status line says so.
    drop({QUrl("https://example.org/x"), local("a/file.txt"), local("b")});
    EXPECT_EQ(w->Dir1->selectedPath(), dir.path() + "a/");
    EXPECT_EQ(w->pnlStatus->text().toStdString(), " Start folder: " + dir.path() + "a/ (the first of the 2 dropped)");
    drop({local("gone")});
    EXPECT_EQ(messages.boxes.back().text.toStdString(), "The folder " + dir.path() + "gone does not exist.");
    EXPECT_EQ(w->Dir1->selectedPath(), dir.path() + "a/");

    // Text alone is not taken.
    QMimeData text;
    text.setText(QString::fromStdString(dir.path() + "b"));
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.get(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

} // namespace
