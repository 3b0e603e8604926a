/*
 * A modal dialog that edits the PreferenceSet it holds by reference, on a General and a Fonts tab.
 * The constructor builds and connects the widgets, then FormShow copies the preferences into them.
 * Font and colour buttons write into prefs_ at once through the injected choosers, and the startup
 * folder is copied when its field is left. The other fields are read back only by OK, which saves
 * to the hive, reloads, applies hints and the match font, and accepts.
 */
#include "PreferencesDialog.h"

#include "widgets/Colors.h"
#include "widgets/HintSwitch.h"
#include "widgets/Messages.h"
#include "widgets/NumberField.h"
#include "widgets/PathField.h"
#include "widgets/Text.h"
#include "os/Executables.h"
#include "store/EditorCheck.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace qv {
namespace {

// The buddy lets the label's & mnemonic move the focus to the field.
QLabel* label(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

QFrame* separator(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

TfrmPreferences::TfrmPreferences(PreferenceSet& preferences, RegistryHive& hive, Messages& messages, Choosers choosers,
                                 std::function<void()> applyMatchFont, QWidget* parent)
    : QDialog(parent), prefs_(preferences), hive_(hive), messages_(messages), choosers_(std::move(choosers)),
      applyMatchFont_(std::move(applyMatchFont))
{
    setWindowTitle(QStringLiteral("Preferences"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    pages = new QTabWidget(this);
    pages->setStyleSheet(QStringLiteral("QTabBar::tab { width: 100px; }"));

    // General
    auto* general = new QWidget(pages);
    auto* g = new QGridLayout(general);
    // The ranges given here are the ones the labels beside the fields show.
    txtMaxMatchLen = new NumberField(50, 2000, general);
    txtMaxMatches = new NumberField(1, 5000, general);
    g->addWidget(label(QStringLiteral("&Maximum length of matched text"), txtMaxMatchLen, general), 0, 0);
    g->addWidget(txtMaxMatchLen, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("(50 - 2000)"), general), 0, 2);
    g->addWidget(label(QStringLiteral("Ma&ximum  matches displayed per file"), txtMaxMatches, general), 1, 0);
    g->addWidget(txtMaxMatches, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("(1 - 5000)"), general), 1, 2);
    chkShowHint = new QCheckBox(QStringLiteral("&Show tool tip hints"), general);
    // Right to left puts the caption before the box, as the other rows have their label first.
    chkShowHint->setLayoutDirection(Qt::RightToLeft); // the caption left of the box
    g->addWidget(chkShowHint, 2, 0, 1, 1, Qt::AlignLeft);
    txtEditor = new PathField(
        [](QWidget* owner, const QString& current) {
            QFileDialog dialog(owner, QStringLiteral("Choose an Editor"), current, QStringLiteral("Executable files (*)"));
            dialog.setFileMode(QFileDialog::ExistingFile);
            dialog.setOption(QFileDialog::ReadOnly, true);
            dialog.setFilter(QDir::AllDirs | QDir::Files | QDir::Executable | QDir::NoDotAndDotDot);
            // An empty string when the dialog is cancelled or nothing is chosen; folders stay
            // listed so the user can move through them.
            return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().front() : QString();
        },
        general);
    // The label's buddy is the line edit inside the field, which is what takes the focus.
    g->addWidget(label(QStringLiteral("Default file &editor"), txtEditor->edit(), general), 3, 0, 1, 3);
    g->addWidget(txtEditor, 4, 0, 1, 3);
    txtStartupDir = new PathField(
        [](QWidget* owner, const QString& current) {
            return QFileDialog::getExistingDirectory(owner, QStringLiteral("Default startup directory"), current);
        },
        general);
    g->addWidget(label(QStringLiteral("Default &startup directory"), txtStartupDir->edit(), general), 5, 0, 1, 3);
    g->addWidget(txtStartupDir, 6, 0, 1, 3);
    g->addWidget(separator(general), 7, 0, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("File viewer colors"), general), 8, 0);
    cmdTextColor = new QPushButton(QStringLiteral("&Text"), general);
    cmdHighColor = new QPushButton(QStringLiteral("&Highlight"), general);
    auto* colourButtons = new QVBoxLayout;
    colourButtons->addWidget(cmdTextColor);
    colourButtons->addWidget(cmdHighColor);
    g->addLayout(colourButtons, 9, 0);
    edtSample = new QTextEdit(general);
    edtSample->setReadOnly(true);
    edtSample->setFocusPolicy(Qt::NoFocus);
    edtSample->setTextInteractionFlags(Qt::NoTextInteraction); // looks alive, takes nothing
    edtSample->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edtSample->setFixedHeight(48);
    g->addWidget(edtSample, 9, 1, 1, 2);
    pages->addTab(general, QStringLiteral("General"));

    // Fonts
    auto* fonts = new QWidget(pages);
    auto* f = new QVBoxLayout(fonts);
    // Adds a title, a font label and a Change button, storing the new widgets through the member
    // pointers it is passed.
    auto group = [&](const QString& title, QLabel*& lbl, QPushButton*& button) {
        f->addWidget(new QLabel(title, fonts));
        auto* row = new QHBoxLayout;
        lbl = new QLabel(fonts);
        lbl->setMinimumHeight(28);
        button = new QPushButton(QStringLiteral("Change"), fonts);
        row->addWidget(lbl, 1);
        row->addWidget(button);
        f->addLayout(row);
    };
    group(QStringLiteral("Match window display "), lblMatchFont, cmdMatchFont);
    f->addWidget(separator(fonts));
    group(QStringLiteral("File Viewer"), lblViewerFont, cmdViewerFont);
    f->addWidget(separator(fonts));
    group(QStringLiteral("Printing"), lblPrintFont, cmdPrintFont);
    f->addStretch(1);
    pages->addTab(fonts, QStringLiteral("Fonts"));

    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    // Enter in the dialog presses OK.
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addLayout(buttons);

    connect(cmdMatchFont, &QPushButton::clicked, this, &TfrmPreferences::cmdMatchFontClick);
    connect(cmdViewerFont, &QPushButton::clicked, this, &TfrmPreferences::cmdViewerFontClick);
    connect(cmdPrintFont, &QPushButton::clicked, this, &TfrmPreferences::cmdPrintFontClick);
    connect(cmdTextColor, &QPushButton::clicked, this, &TfrmPreferences::cmdTextColorClick);
    connect(cmdHighColor, &QPushButton::clicked, this, &TfrmPreferences::cmdHighColorClick);
    // These two connections are cut in the destructor.
    connect(txtEditor, &PathField::left, this, &TfrmPreferences::txtEditorExit);
    connect(txtStartupDir, &PathField::left, this, &TfrmPreferences::txtStartupDirExit);
    connect(cmdOK, &QPushButton::clicked, this, &TfrmPreferences::cmdOKClick);
    connect(cmdCancel, &QPushButton::clicked, this, &TfrmPreferences::cmdCancelClick);

    // Filled before the size is fixed, so the size hint counts the font labels in their own fonts.
    FormShow();
    setFixedSize(sizeHint());
    // Centred on the primary screen; without one the window keeps the place Qt gives it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

TfrmPreferences::~TfrmPreferences()
{
    // A field that loses the focus while the dialog goes must not call back into it.
    txtEditor->disconnect(this);
    txtStartupDir->disconnect(this);
}

void TfrmPreferences::FormShow()
{
    txtMaxMatchLen->setValue(prefs_.MaxMatchLen);
    txtMaxMatches->setValue(prefs_.MaxMatches);
    // The box shows the hint state in force now, not prefs_.ShowHint.
    chkShowHint->setChecked(hintsShown());
    txtEditor->edit()->setText(ToQString(prefs_.Editor));
    txtStartupDir->edit()->setText(ToQString(prefs_.StartupDir));
    showFont(lblMatchFont, prefs_.MatchFontName, prefs_.MatchFontSize);
    showFont(lblViewerFont, prefs_.ViewerFontName, prefs_.ViewerFontSize);
    showFont(lblPrintFont, prefs_.PrintFontName, prefs_.PrintFontSize);
    ShowSampleColors();
}

void TfrmPreferences::showFont(QLabel* label, const std::string& name, std::int32_t size)
{
    // Reads like "Sans, 10 points"; a size of zero or less leaves the font at its default point
    // size.
    label->setText(QStringLiteral("%1, %2 points").arg(ToQString(name)).arg(size));
    QFont font(ToQString(name));
    if (size > 0)
        font.setPointSize(size);
    label->setFont(font);
}

void TfrmPreferences::ShowSampleColors()
{
    edtSample->clear();
    QTextCharFormat text;
    text.setForeground(ColorFromStored(prefs_.ViewerTextColor));
    QTextCharFormat high;
    high.setForeground(ColorFromStored(prefs_.ViewerHighColor));
    QTextCursor c(edtSample->document());
    c.insertText(QStringLiteral("Current Text Color"), text);
    c.insertBlock();
    c.insertText(QStringLiteral("Current Highlight Color"), high);
}

void TfrmPreferences::changeFont(std::string& name, std::int32_t& size, QLabel* label)
{
    QFont current(ToQString(name));
    // The chooser opens at a size from 8 to 12: a stored 20 opens it at 12, a stored 0 at 8.
    current.setPointSize(std::clamp(size, 8, 12));
    if (const auto chosen = choosers_.font(this, current)) {
        name = ToBytes(chosen->family());
        // QFont::pointSize is -1 for a font sized in pixels; showFont then leaves the label font's
        // size alone.
        size = chosen->pointSize();
    }
    // The label is redrawn even when the chooser was cancelled and nothing changed.
    showFont(label, name, size);
}

void TfrmPreferences::cmdMatchFontClick()
{
    changeFont(prefs_.MatchFontName, prefs_.MatchFontSize, lblMatchFont);
}

void TfrmPreferences::cmdViewerFontClick()
{
    changeFont(prefs_.ViewerFontName, prefs_.ViewerFontSize, lblViewerFont);
}

void TfrmPreferences::cmdPrintFontClick()
{
    changeFont(prefs_.PrintFontName, prefs_.PrintFontSize, lblPrintFont);
}

void TfrmPreferences::cmdTextColorClick()
{
    // A cancelled chooser leaves the stored colour as it was; the sample is redrawn in either
    // case.
    if (const auto c = choosers_.color(this, ColorFromStored(prefs_.ViewerTextColor)))
        prefs_.ViewerTextColor = StoredColor(*c);
    ShowSampleColors();
}

void TfrmPreferences::cmdHighColorClick()
{
    if (const auto c = choosers_.color(this, ColorFromStored(prefs_.ViewerHighColor)))
        prefs_.ViewerHighColor = StoredColor(*c);
    ShowSampleColors();
}

void TfrmPreferences::txtEditorExit()
{
    QLineEdit* edit = txtEditor->edit();
    // An emptied field is refilled with the platform's default editor, which is not checked.
    if (edit->text().isEmpty()) {
        edit->setText(ToQString(os::DefaultEditor()));
        return;
    }
    // A problem with the editor is only reported: the text stays in the field and OK still saves
    // it.
    if (const auto warning = EditorWarning(ToBytes(edit->text())))
        messages_.show(this, QStringLiteral("Error"), ToQString(*warning), BoxIcon::Warning);
}

void TfrmPreferences::txtStartupDirExit()
{
    // Stored at once when the field is left; OK copies the field again.
    prefs_.StartupDir = ToBytes(txtStartupDir->edit()->text());
}

void TfrmPreferences::cmdOKClick()
{
    // Only OK copies these fields into prefs_; until then they live in the widgets.
    prefs_.MaxMatchLen = txtMaxMatchLen->number();
    prefs_.MaxMatches = txtMaxMatches->number();
    prefs_.ShowHint = chkShowHint->isChecked();
    // Hints follow the box before the save, so they apply even when saving fails.
    setHintsShown(prefs_.ShowHint);
    prefs_.Editor = ToBytes(txtEditor->edit()->text());
    prefs_.StartupDir = ToBytes(txtStartupDir->edit()->text());
    // SavePreferences returns an error text on failure; the dialog then stays open, with prefs_
    // already holding the new values.
    if (const auto failed = SavePreferences(hive_, prefs_)) {
        messages_.show(this, QStringLiteral("Quorvane"), ToQString(*failed), BoxIcon::Warning);
        return;
    }
    // Reloaded from the hive so prefs_ holds what was stored, and hints are set again from the
    // value read back.
    LoadPreferences(hive_, prefs_);
    setHintsShown(prefs_.ShowHint);
    // The callback may be empty, so it is tested before the call.
    if (applyMatchFont_)
        applyMatchFont_();
    accept();
}

void TfrmPreferences::cmdCancelClick()
{
    // Nothing written to prefs_ by the font, colour or startup folder handlers is taken back here.
    reject();
}

} // namespace qv
