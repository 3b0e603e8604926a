/*
 * Records the main window's geometry into a WindowGeometry and applies it again later. taken()
 * reads the window, splitter and file list as they are now. restore() calls fits() first and
 * changes nothing unless every stored value still suits the current screen and widgets. It then
 * sets the window rectangle and maximised state before the splitter sizes and column widths.
 */
#include "WindowPlacement.h"

#include "MainForm.h"

#include <QMainWindow>
#include <QSplitter>

#include <algorithm>

namespace qv {

WindowGeometry WindowPlacement::taken() const
{
    WindowGeometry g;
    g.ScreenWidth = screen_.width();
    g.ScreenHeight = screen_.height();
    g.Maximized = window_.isMaximized();
    // When maximised, the normal rectangle is stored, so the window keeps a real size to return to
    // if it is later unmaximised.
    const QRect normal = g.Maximized ? window_.normalGeometry() : window_.geometry();
    g.Left = normal.x();
    g.Top = normal.y();
    g.Width = normal.width();
    g.Height = normal.height();
    const QList<int> shares = form_.splLists->sizes();
    // value() gives 0 instead of failing when a pane is absent.
    g.FileListHeight = shares.value(0);
    g.MatchListHeight = shares.value(1);
    g.FileListWidth = form_.lstFiles1->width();
    for (int c = 0; c < FileResultModel::ColumnCount; ++c)
        g.FileColumns.push_back(form_.lstFiles1->columnWidth(c));
    return g;
}

bool WindowPlacement::fits(const WindowGeometry& g) const
{
    const QSize least = window_.minimumSizeHint();
    const QWidget* matches = form_.splLists->widget(1);
    const auto positive = [](std::int32_t w) { return w > 0; };
    // The screen size must match exactly. A geometry taken on a 1920x1080 screen is refused on
    // 1280x1024 even if its rectangle would lie inside it. Every column width must also be above
    // zero, and there must be exactly ColumnCount of them.
    return g.ScreenWidth == screen_.width() && g.ScreenHeight == screen_.height() &&
           screen_.contains(QRect(g.Left, g.Top, g.Width, g.Height)) && g.Width >= least.width() && g.Height >= least.height() &&
           g.FileListHeight >= form_.lstFiles1->minimumHeight() && g.MatchListHeight >= matches->minimumHeight() && g.FileListWidth > 0 &&
           g.FileColumns.size() == static_cast<std::size_t>(FileResultModel::ColumnCount) &&
           std::all_of(g.FileColumns.begin(), g.FileColumns.end(), positive);
}

bool WindowPlacement::restore(const WindowGeometry& g)
{
    if (!fits(g))
        return false;
    window_.setGeometry(g.Left, g.Top, g.Width, g.Height);
    // The maximised flag is added to the existing state, so other state bits are kept.
    if (g.Maximized)
        window_.setWindowState(window_.windowState() | Qt::WindowMaximized);
    // Set once the window has its size, so they are the stored ones; what it still changes (a
    // window manager maximising later) is shared out from there.
    form_.splLists->setSizes({g.FileListHeight, g.MatchListHeight});
    // The stored widths are copied into the vector of int that setColumnWidths takes, and the
    // stored list width is passed with them.
    form_.lstFiles1->setColumnWidths(std::vector<int>(g.FileColumns.begin(), g.FileColumns.end()), g.FileListWidth);
    return true;
}

} // namespace qv
