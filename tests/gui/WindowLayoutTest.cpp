// The main window grown, shrunk and maximised: the lists take the room, the lower panel keeps its
// size at the bottom-left, and every control stays whole.
#include "store/WindowGeometry.h"
#include "window/FileResultModel.h"
#include "gui/WindowFixture.h"

#include <QHeaderView>
#include <QSplitter>

namespace {

using qvtest::WindowFixture;

// Where a control sits, counted from the window's bottom-left corner.
QRect fromBottomLeft(const qv::TfrmMain& w, const QWidget* c)
{
    // mapTo gives the control's top-left in window coordinates, and y is then counted up from the
    // bottom edge: a control at y 600 in a 700-high window gives 100, a value that stays the same
    // as long as the control stays anchored to the bottom.
    const QPoint at = c->mapTo(&w, QPoint(0, 0));
    return QRect(at.x(), w.height() - at.y(), c->width(), c->height());
}

// Every control lies whole inside the window and has at least the room it needs to show itself.
void expectUsable(qv::TfrmMain& w)
{
    const QRect inside = w.centralWidget()->rect();
    for (QWidget* c : w.centralWidget()->findChildren<QWidget*>()) {
        // Hidden widgets, splitter handles, the children of scroll areas and the parts inside a
        // combo box are skipped, because their parent sets their size.
        if (!c->isVisible() || c->inherits("QSplitterHandle") || c->parentWidget()->inherits("QAbstractScrollArea") ||
            c->parentWidget()->inherits("QComboBox"))
            continue;
        SCOPED_TRACE(c->metaObject()->className() + (" " + c->objectName()).toStdString());
        EXPECT_TRUE(inside.contains(QRect(c->mapTo(w.centralWidget(), QPoint(0, 0)), c->size())));
        // A control needs whichever is larger, its minimum size hint or its explicit minimum size.
        const QSize needs = c->minimumSizeHint().expandedTo(c->minimumSize());
        EXPECT_GE(c->width(), needs.width());
        EXPECT_GE(c->height(), needs.height());
    }
}

TEST_F(WindowFixture, TheListsTakeWhatTheWindowGainsAndTheControlsKeepTheirPlace)
{
    dir.write("a.txt", "x\n");
    auto w = openOnFolder();
    search(*w, "x");
    w->lstFiles1Click();
    waitForListing(*w);
    // The sizes are taken after a search and a listing, so both lists hold rows and their columns
    // are laid out before the resize.
    const int text = w->lstLines1->columnWidth(1);
    const QSize files = w->lstFiles1->size(), lines = w->lstLines1->size();
    const QRect tree = fromBottomLeft(*w, w->Dir1), controls = fromBottomLeft(*w, w->pnlSearch);
    std::vector<int> columns;
    for (int c = 0; c < qv::FileResultModel::ColumnCount; ++c)
        columns.push_back(w->lstFiles1->columnWidth(c));
    expectUsable(*w);

    // The window grows 300 wide and 200 high: the whole gain in width must go to both lists and,
    // among the file columns, only to the directory column, while the 200 in height is shared out
    // with each list getting more than 50.
    w->resize(w->width() + 300, w->height() + 200);
    QApplication::processEvents();
    EXPECT_EQ(w->lstFiles1->width(), files.width() + 300);
    EXPECT_EQ(w->lstLines1->width(), lines.width() + 300);
    EXPECT_GT(w->lstFiles1->height(), files.height() + 50);
    EXPECT_GT(w->lstLines1->height(), lines.height() + 50);
    EXPECT_EQ(w->lstFiles1->height() + w->lstLines1->height(), files.height() + lines.height() + 200);
    for (int c = 0; c < qv::FileResultModel::ColumnCount; ++c)
        EXPECT_EQ(w->lstFiles1->columnWidth(c), columns[c] + (c == qv::FileResultModel::DirectoryColumn ? 300 : 0)) << c;
    EXPECT_EQ(w->lstLines1->columnWidth(1), text + 300);
    EXPECT_EQ(fromBottomLeft(*w, w->Dir1), tree);
    EXPECT_EQ(fromBottomLeft(*w, w->pnlSearch), controls);
    expectUsable(*w);

    // Never smaller than what keeps every control whole: as wide as the designed layout.
    w->resize(100, 100);
    QApplication::processEvents();
    // The request for 100 by 100 is clamped: the width stops at the designed 914, and only the
    // height may fall below the designed 651 as the lists shrink.
    EXPECT_EQ(w->width(), 914);
    EXPECT_LT(w->height(), 651);
    EXPECT_GE(w->lstFiles1->height(), w->lstFiles1->minimumHeight());
    EXPECT_EQ(fromBottomLeft(*w, w->Dir1), tree);
    expectUsable(*w);

    w->showMaximized();
    QApplication::processEvents();
    ASSERT_TRUE(w->isMaximized());
    EXPECT_GT(w->width(), 1200);
    // When maximised, the directory column takes the whole width beyond 914 on top of the width
    // recorded for columns[1].
    EXPECT_EQ(w->lstFiles1->columnWidth(qv::FileResultModel::DirectoryColumn), columns[1] + w->width() - 914);
    EXPECT_EQ(fromBottomLeft(*w, w->pnlSearch), controls);
    expectUsable(*w);
}

TEST_F(WindowFixture, TheNextStartFindsTheWindowAsItWasLeft)
{
    auto w = open({});
    w->setGeometry(50, 40, 1100, 800);
    QApplication::processEvents();
    w->splLists->setSizes({200, 276});
    w->lstFiles1->setColumnWidth(qv::FileResultModel::FileNameColumn, 150);
    w->lstFiles1->setColumnWidth(qv::FileResultModel::DirectoryColumn, 500);
    // The window's own reading of its geometry is kept, to compare with what the next window reads
    // back from the same registry file.
    const qv::WindowGeometry left = w->placement().taken();
    ASSERT_EQ(w->splLists->sizes(), (QList<int>{200, 276}));
    w->close();
    w = open({});
    EXPECT_EQ(w->geometry(), QRect(50, 40, 1100, 800));
    EXPECT_EQ(w->placement().taken(), left);

    // Maximised: it opens maximised, and goes back to where it was before.
    w->showMaximized();
    QApplication::processEvents();
    const QList<int> shares = w->splLists->sizes();
    // Moving 100 pixels between the lists while maximised makes the stored maximised state differ
    // from the normal one, so the check below proves that the maximised state itself was stored.
    w->splLists->setSizes({shares[0] + 100, shares[1] - 100});
    const qv::WindowGeometry maximised = w->placement().taken();
    w->close();
    w = open({});
    EXPECT_TRUE(w->isMaximized());
    EXPECT_EQ(w->placement().taken(), maximised);
    w->showNormal();
    QApplication::processEvents();
    // Leaving the maximised state gives back the normal geometry set before.
    EXPECT_EQ(w->geometry(), QRect(50, 40, 1100, 800));
    w->close();

    // On a screen of another size the designed layout opens.
    w = open({}, QRect(0, 0, 1920, 1080));
    // A stored geometry from another screen size is not used, so the designed layout of 914 by 651
    // opens.
    EXPECT_EQ(w->centralWidget()->size(), QSize(914, 651));
    EXPECT_FALSE(w->isMaximized());
}

TEST_F(WindowFixture, AStoredGeometryThatNoLongerFitsIsIgnored)
{
    // The hive opens the same database file the fixture's windows use, so what is saved here is
    // what open reads.
    qv::RegistryHive hive(registry.path() + "registry.db");
    auto designed = open({});
    const qv::WindowGeometry good = designed->placement().taken();
    designed.reset();
    const struct {
        const char* why;
        std::function<void(qv::WindowGeometry&)> change;
    } cases[] = {
        {"off the screen", [](qv::WindowGeometry& g) { g.Left = 1000; }},
        {"smaller than the controls", [](qv::WindowGeometry& g) { g.Width = 600; }},
        {"a list squeezed away", [](qv::WindowGeometry& g) { g.MatchListHeight = 3; }},
        {"columns of another list", [](qv::WindowGeometry& g) { g.FileColumns.pop_back(); }},
        {"a column of no width", [](qv::WindowGeometry& g) { g.FileColumns[2] = 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Each case starts from the designed geometry grown by 100 in each direction, a size that
        // opens as 1014 by 751 and so proves the store is read before the one field is broken.
        qv::WindowGeometry g = good;
        g.Width += 100;
        g.Height += 100;
        // nullopt means the save reported no error.
        ASSERT_EQ(qv::SaveWindowGeometry(hive, g), std::nullopt);
        ASSERT_EQ(open({})->centralWidget()->size(), QSize(1014, 751)) << "the control case opens as stored";
        c.change(g);
        ASSERT_EQ(qv::SaveWindowGeometry(hive, g), std::nullopt);
        auto w = open({});
        // A geometry that does not fit is dropped as a whole: the designed size opens, and the
        // window's placement equals the one it was designed with.
        EXPECT_EQ(w->centralWidget()->size(), QSize(914, 651));
        EXPECT_EQ(w->placement().taken(), good);
    }
}

} // namespace
