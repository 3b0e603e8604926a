/*
 * Creates the main window's widgets, lays them out, adds the menus and sizes everything for the
 * screen. build comes first: it creates the controls and their tab order, then buildLayout puts
 * the two result lists into a vertical splitter above a fixed-size lower panel, and buildMenus
 * adds the File, Help and file-list pop-up menus. place then picks the designed or compact size
 * and derives the lower panel's height from the lists' fixed parts. It positions the search
 * controls by pixel through placeSearchControls and sets the splitter and column sizes.
 * placeSearchControls finds three labels by object name, so those names must match the ones given
 * in build.
 */
#include "MainForm.h"

#include "widgets/FolderField.h"
#include "widgets/Icons.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <climits>

namespace qv {
namespace {

// Window sizes in pixels without the menu bar, which place adds on resize.
constexpr int kDesignedWidth = 914;
constexpr int kDesignedHeight = 651;
constexpr int kCompactWidth = 800;
constexpr int kCompactHeight = 575;

// The insert list: what each item shows, and what it inserts is the text before its first blank.
const char* const kRegExpItems[] = {
    "^ : Start of line",
    "$ : End of line",
    ". : Any character",
    "* : 0 or more occurrences",
    "+ : 1 or more occurrences",
    "[] : Any character in group",
    "[^] : Exclude characters in group",
    "- : Optional match",
    "\\ : Literal character",
    "| : Or",
    "& : And",
    "\\< : Beginning of word",
    "\\> : End of word",
};

// The match list under its heading, which keeps its room while it is hidden.
class MatchesPane : public QWidget {
public:
    // Takes both widgets as children and positions them by hand in resizeEvent. Its minimum height
    // is the list's minimum plus the heading room: 18 + 80 = 98 once buildLayout has set the
    // list's minimum before creating the pane.
    MatchesPane(QLabel* heading, QWidget* list, QWidget* parent) : QWidget(parent), heading_(heading), list_(list)
    {
        heading_->setParent(this);
        list_->setParent(this);
        setMinimumHeight(kListTop + list_->minimumHeight());
    }

protected:
    // Geometry is set directly rather than through a layout, so hiding the heading leaves its
    // strip empty and the list does not move up.
    void resizeEvent(QResizeEvent*) override
    {
        heading_->setGeometry(2, 0, width(), 16);
        list_->setGeometry(0, kListTop, width(), height() - kListTop);
    }

private:
    // The heading's 16 pixels plus a 2-pixel gap. place counts the same 18 in panelTop and in the
    // splitter's sizes, so all three must change together.
    static constexpr int kListTop = 18;
    QLabel* heading_;
    QWidget* list_;
};

// The buddy lets the label's & mnemonic move the focus to that box.
QLabel* labelFor(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

} // namespace

// pnlSearch and pnlFolder are children of pnlBottom. The layout built later puts them side by
// side, and place sizes them.
void MainForm::build(QMainWindow& window)
{
    auto* central = new QWidget(&window);
    window.setCentralWidget(central);
    pnlBottom = new QWidget(central);
    pnlSearch = new QWidget(pnlBottom);
    QWidget* search = pnlSearch;

    lstFiles1 = new ResultList(central);
    lstFiles1->setModel(&files1);
    lstFiles1->setEnabled(false);
    lstFiles1->setToolTip(QStringLiteral("Click the right mouse button\nfor a menu of file options.\n\nClick on a column header to\n"
                                         "sort by that column (successive\nclicks will swtich between\nascending and descending)."));
    // Header clicks reach lstFiles1ColumnClick in the window, which sorts and flips the direction.
    lstFiles1->header()->setSectionsClickable(true);
    // A right click emits customContextMenuRequested, and the window opens mnuFilesPopup at that
    // point.
    lstFiles1->setContextMenuPolicy(Qt::CustomContextMenu);

    lblMatches = new QLabel(QStringLiteral("Matches in:"), central);
    // Hidden at start; MatchesPane keeps its strip free either way.
    lblMatches->hide();
    lstLines1 = new ResultList(central);
    lstLines1->setModel(&lines1);
    lstLines1->setHeaderHidden(true);
    lstLines1->setEnabled(false);
    lstLines1->setToolTip(QStringLiteral("Double-click on any match  to view the\nfile with the viewer  positioned at that match."));

    pnlFolder = new QWidget(pnlBottom);
    Dir1 = new FolderTree(pnlFolder);
    txtStartDir = new FolderField(pnlFolder);
    txtStartDir->setObjectName(QStringLiteral("txtStartDir"));
    txtStartDir->setPlaceholderText(QStringLiteral("Type or paste a folder"));
    txtStartDir->setToolTip(QStringLiteral("The folder to search. Type or paste a path and press\nEnter (~ is your home folder), "
                                           "or drop a folder\nor a file on the window: the tree shows it."));
    // A folder dropped on the field is the window's to take, not text to insert.
    txtStartDir->setAcceptDrops(false);
    // Alt+D moves the focus to the folder field.
    lblStartDir = labelFor(QStringLiteral("&Directory:"), txtStartDir, pnlFolder);

    cboSearch = new QComboBox(search);
    cboSearch->setEditable(true);
    // Enter does not add the typed text as an item, and INT_MAX puts no cap on the items that code
    // adds.
    cboSearch->setInsertPolicy(QComboBox::NoInsert);
    cboSearch->setMaxCount(INT_MAX);
    txtFilespec = new QLineEdit(QStringLiteral("*.*"), search);
    txtFilespec->setToolTip(
        QStringLiteral("Multiple file specs may be entered\nby separating them with commas\n(i.e., \" *.txt , *.doc \")."));

    grpFileTypes = new QGroupBox(QStringLiteral(" File Types "), search);
    grpFileTypes->setToolTip(
        QStringLiteral("When searching entire directories,\nyou may exclude one file type to\nimprove search performance."));
    chkTextFiles = new QCheckBox(QStringLiteral("Te&xt"), grpFileTypes);
    chkTextFiles->setChecked(true);
    chkBinaryFiles = new QCheckBox(QStringLiteral("&Binary"), grpFileTypes);
    chkBinaryFiles->setChecked(true);

    cboRegExp = new QComboBox(search);
    // Each item's text is shown as a whole, including its description.
    for (const char* item : kRegExpItems)
        cboRegExp->addItem(QString::fromLatin1(item));
    // No current item, so the box starts blank; the window's cboRegExpClick ignores negative
    // indexes.
    cboRegExp->setCurrentIndex(-1);
    cboRegExp->setToolTip(QStringLiteral("Click on a regular expression\nfrom this list to insert it into\nyour search string"));

    grpOptions = new QGroupBox(QStringLiteral(" Options "), search);
    chkInclSub = new QCheckBox(QStringLiteral("&Include subdirectories"), grpOptions);
    chkSearchListed = new QCheckBox(QStringLiteral("Search listed files &only"), grpOptions);
    chkSearchListed->setEnabled(false);
    chkSearchListed->setToolTip(
        QStringLiteral("Search only in the list of files\nreturned by the previous search\n(ignores the entered file spec)"));
    chkSearchZip = new QCheckBox(QStringLiteral("Search &Zip files"), grpOptions);
    chkSearchZip->setToolTip(QStringLiteral(
        "Also search inside archives: Zip (and .jar, .war,\n.apk), tar, 7z, rar, cpio, ar (.a, .deb) and\nISO 9660, and "
        "inside files compressed\nwith gzip, bzip2, xz, lzma, zstd, lz4 or\ncompress (.gz, .bz2, .xz, .lzma, .zst, .lz4, .Z)"));
    chkCase = new QCheckBox(QStringLiteral("&Case-sensitive search"), grpOptions);
    chkWord = new QCheckBox(QStringLiteral("Match &whole words only"), grpOptions);
    chkWord->setToolTip(QStringLiteral("Include only matches where the search \nstring is a word by itself (does not work\n"
                                       "when combined with any regular expressions)"));
    chkLiteral = new QCheckBox(QStringLiteral("&Literal (no regular expressions)"), grpOptions);
    chkLiteral->setToolTip(QStringLiteral("Treat all regular expression\ncharacters as normal text"));

    cmdSearch = new QPushButton(searchIcon(), QStringLiteral("&Search"), search);
    cmdSearch->setIconSize(QSize(24, 24));
    cmdPrint = new QPushButton(printIcon(), QStringLiteral("&Print/\nExport"), search);
    cmdPrint->setIconSize(QSize(24, 24));
    cmdPrint->setEnabled(false);
    // Hidden at start. placeSearchControls gives it cmdSearch's rectangle, so when shown it takes
    // the search button's place.
    cmdStop = new QPushButton(stopIcon(), QString(), search);
    cmdStop->setIconSize(QSize(32, 32));
    cmdStop->setToolTip(QStringLiteral("Stop the search"));
    cmdStop->hide();

    pnlStatus = new QLabel(central);
    pnlStatus->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnlStatus->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Plain text, so file names with markup characters in the status are shown as they are.
    pnlStatus->setTextFormat(Qt::PlainText);

    // Labels move the focus to the box they name.
    labelFor(QStringLiteral("S&earch for:"), cboSearch, search)->setObjectName(QStringLiteral("lblSearch"));
    labelFor(QStringLiteral("Fi&les to search:"), txtFilespec, search)->setObjectName(QStringLiteral("lblFilespec"));
    labelFor(QStringLiteral("Insert &Regular Expressions"), cboRegExp, search)->setObjectName(QStringLiteral("lblRegExp"));

    // Tab order: the upper area first, then the lower panel.
    QWidget* order[] = {lstFiles1,  lstLines1,       txtStartDir,  Dir1,    cboSearch, txtFilespec, chkTextFiles, chkBinaryFiles, cboRegExp,
                        chkInclSub, chkSearchListed, chkSearchZip, chkCase, chkWord,   chkLiteral,  cmdSearch,    cmdPrint};
    // Links each widget to the next; 17 widgets make 16 setTabOrder calls.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);
    // Both calls need every widget created above to exist.
    buildLayout(*central);
    buildMenus(window);
}

void MainForm::buildLayout(QWidget& central)
{
    // A few rows of each list always show.
    lstFiles1->setMinimumHeight(80);
    lstLines1->setMinimumHeight(80);
    // The pane takes lblMatches and lstLines1 as its children, so the splitter's second part is
    // the pane, not the bare list.
    auto* matches = new MatchesPane(lblMatches, lstLines1, &central);
    splLists = new QSplitter(Qt::Vertical, &central);
    splLists->setObjectName(QStringLiteral("splLists"));
    splLists->setHandleWidth(4);
    // Neither list can be dragged down to nothing; the minimum heights of 80 and 98 hold.
    splLists->setChildrenCollapsible(false);
    splLists->addWidget(lstFiles1);
    splLists->addWidget(matches);
    splLists->setToolTip(QStringLiteral("Drag the bar between the two lists\nto give one of them more room."));
    // The growing column takes any width the list gains; for the match list it is column 1.
    lstFiles1->setGrowingColumn(FileResultModel::DirectoryColumn);
    lstLines1->setGrowingColumn(1);

    // The lower panel: the folder tree beside the search controls and what is added under them.
    auto* bottom = new QHBoxLayout(pnlBottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(8);
    auto* folderColumn = new QVBoxLayout(pnlFolder);
    folderColumn->setContentsMargins(0, 0, 0, 0);
    folderColumn->setSpacing(4);
    auto* folderRow = new QHBoxLayout;
    folderRow->setSpacing(4);
    folderRow->addWidget(lblStartDir);
    folderRow->addWidget(txtStartDir, 1);
    folderColumn->addLayout(folderRow);
    folderColumn->addWidget(Dir1, 1);
    bottom->addWidget(pnlFolder);
    auto* searchColumn = new QVBoxLayout;
    searchColumn->setSpacing(0);
    searchColumn->addWidget(pnlSearch);
    searchExtras = new QVBoxLayout;
    searchExtras->setSpacing(4);
    searchColumn->addLayout(searchExtras);
    bottom->addLayout(searchColumn);
    // A fixed panel makes the outer layout give all extra height to the lists row, which has
    // stretch 1.
    pnlBottom->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    auto* outer = new QVBoxLayout(&central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* listsRow = new QVBoxLayout;
    // These margins, with the splitter's 4-pixel handle and the 18-pixel heading, are the fixed
    // parts that place adds up in panelTop.
    listsRow->setContentsMargins(4, 4, 4, 7);
    listsRow->addWidget(splLists);
    outer->addLayout(listsRow, 1);
    auto* bottomRow = new QHBoxLayout;
    bottomRow->setContentsMargins(4, 0, 4, 4);
    bottomRow->addWidget(pnlBottom);
    // The stretch keeps the fixed lower panel at the left when the window widens.
    bottomRow->addStretch(1);
    outer->addLayout(bottomRow);
    // Matches statusHeight in place.
    pnlStatus->setFixedHeight(22);
    outer->addWidget(pnlStatus);
}

void MainForm::buildMenus(QMainWindow& window)
{
    QMenu* file = window.menuBar()->addMenu(QStringLiteral("&File"));
    // Sets each action's object name to its field name; Exit and About get an empty key sequence,
    // meaning no shortcut.
    auto add = [](QMenu* menu, const char* text, const char* name, QKeySequence key) {
        QAction* a = menu->addAction(QString::fromLatin1(text));
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(key);
        return a;
    };
    RetrieveSearch1 = add(file, "&Retrieve Search", "RetrieveSearch1", QKeySequence(Qt::CTRL | Qt::Key_R));
    SaveSearch1 = add(file, "&Save Search", "SaveSearch1", QKeySequence(Qt::CTRL | Qt::Key_S));
    Refresh1 = add(file, "Re&fresh", "Refresh1", QKeySequence(Qt::Key_F5));
    Preferences1 = add(file, "&Preferences", "Preferences1", QKeySequence(Qt::CTRL | Qt::Key_P));
    Exit1 = add(file, "E&xit", "Exit1", QKeySequence());

    QMenu* help = window.menuBar()->addMenu(QStringLiteral("&Help"));
    Contents1 = add(help, "&Contents", "Contents1", QKeySequence(Qt::Key_F1));
    help->addSeparator();
    About1 = add(help, "&About", "About1", QKeySequence());

    // The pop-up menu's shortcuts act while the file list has the focus.
    mnuFilesPopup = new QMenu(&window);
    const struct {
        const char* text;
        const char* name;
        Qt::Key key;
    } entries[] = {{"&View", "View1", Qt::Key_V}, {"&Open", "Open1", Qt::Key_O}, {"&Edit", "Edit1", Qt::Key_E}};
    for (const auto& e : entries) {
        QAction* a = mnuFilesPopup->addAction(QString::fromLatin1(e.text));
        a->setObjectName(QString::fromLatin1(e.name));
        a->setShortcut(QKeySequence(Qt::CTRL | e.key));
        // With a widget context the shortcut acts only while a widget holding the action has the
        // focus. Adding it to lstFiles1 makes that widget the file list.
        a->setShortcutContext(Qt::WidgetShortcut);
        lstFiles1->addAction(a);
    }
    // The actions come back in the order added, so the indexes follow the entries array.
    View1 = mnuFilesPopup->actions()[0];
    Open1 = mnuFilesPopup->actions()[1];
    Edit1 = mnuFilesPopup->actions()[2];
}

// Sizes and places the form for the given screen; the window calls it again from FormShow.
void MainForm::place(QMainWindow& window, const QRect& screen)
{
    // The designed layout, or the compact one for 800-wide or 600-high screens.
    compact_ = screen.width() == 800 || screen.height() == 600;
    const int w = compact_ ? kCompactWidth : kDesignedWidth;
    const int h = compact_ ? kCompactHeight : kDesignedHeight;
    const int filesHeight = compact_ ? 140 : 180;
    const int linesHeight = compact_ ? 140 : 150;
    constexpr int statusHeight = 22;
    // Below the lists: their margins, the splitter's bar and the match list's heading.
    const int panelTop = 4 + filesHeight + 4 + 18 + linesHeight + 7;
    // Designed layout: panelTop = 4 + 180 + 4 + 18 + 150 + 7 = 363, so panelHeight = 651 - 363 -
    // 22 - 4 = 262. Compact layout: 313, then 575 - 313 - 22 - 4 = 236.
    const int panelHeight = h - panelTop - statusHeight - 4;
    const int treeWidth = compact_ ? 220 : 260;
    pnlFolder->setFixedWidth(treeWidth);
    txtStartDir->setFixedHeight(24);
    // The width left for the search controls after the 4-pixel outer margins, the tree and the
    // panel's 8-pixel spacing. Designed: 914 - 8 - 260 - 8 = 638. Compact: 800 - 8 - 220 - 8 =
    // 564.
    placeSearchControls(window, w - 8 - treeWidth - 8, panelHeight);
    // The second part holds the heading strip as well as the match list.
    splLists->setSizes({filesHeight, 18 + linesHeight});

    // Column widths by layout; the Directory column takes what the list gains in width.
    const std::vector<int> widths = {compact_ ? 150 : 180, compact_ ? 290 : 360, 60, 40, compact_ ? 70 : 80, compact_ ? 150 : 160};
    // Six column widths are given with the list's width, 906 in the designed layout.
    lstFiles1->setColumnWidths(widths, w - 8);
    // The menu bar's height is added because h covers only the area under it.
    window.resize(w, h + window.menuBar()->sizeHint().height());
    window.move(screen.topLeft());
}

// Positions everything inside pnlSearch by pixel. In the designed layout the right block starts at
// x = 348, is 290 wide, and each button is (290 - 8) / 2 = 141 wide.
void MainForm::placeSearchControls(QMainWindow& window, int width, int height)
{
    // The three inputs and, right of them, the file types and the buttons; the options in two
    // columns under both.
    pnlSearch->setFixedSize(width, height);
    const int boxWidth = compact_ ? 300 : 340;
    // Looked up by the object names set in build; renaming a label there breaks these lookups.
    auto* lblSearch = window.findChild<QLabel*>(QStringLiteral("lblSearch"));
    auto* lblFilespec = window.findChild<QLabel*>(QStringLiteral("lblFilespec"));
    auto* lblRegExp = window.findChild<QLabel*>(QStringLiteral("lblRegExp"));
    lblSearch->setGeometry(0, 0, boxWidth, 16);
    cboSearch->setGeometry(0, 16, boxWidth, 24);
    lblFilespec->setGeometry(0, 46, boxWidth, 16);
    txtFilespec->setGeometry(0, 62, boxWidth, 24);
    lblRegExp->setGeometry(0, 92, boxWidth, 16);
    cboRegExp->setGeometry(0, 108, boxWidth, 24);
    const int rx = boxWidth + 8;
    const int rw = width - rx;
    grpFileTypes->setGeometry(rx, 0, rw, 56);
    chkTextFiles->setGeometry(10, 24, rw / 2 - 10, 22);
    chkBinaryFiles->setGeometry(rw / 2, 24, rw / 2 - 8, 22);
    const int bw = (rw - 8) / 2;
    cmdSearch->setGeometry(rx, 62, bw, 70);
    cmdPrint->setGeometry(rx + bw + 8, 62, bw, 70);
    cmdStop->setGeometry(cmdSearch->geometry());
    // The options box runs from y 138 to the panel's bottom and is at least 86 high; a panel 262
    // high gives 124.
    grpOptions->setGeometry(0, 138, width, std::max(86, height - 138));
    // Two equal columns: designed (638 - 24) / 2 = 307, with the second column at x = 18 + 307 =
    // 325.
    const int col = (width - 24) / 2;
    chkInclSub->setGeometry(10, 20, col, 22);
    chkSearchListed->setGeometry(10, 42, col, 22);
    chkSearchZip->setGeometry(10, 64, col, 22);
    chkCase->setGeometry(18 + col, 20, col, 22);
    chkWord->setGeometry(18 + col, 42, col, 22);
    chkLiteral->setGeometry(18 + col, 64, col, 22);
}

} // namespace qv
