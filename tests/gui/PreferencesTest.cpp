// The preferences dialog against a private store.
#include "widgets/HintSwitch.h"
#include "widgets/NumberField.h"
#include "widgets/PathField.h"
#include "dialogs/PreferencesDialog.h"
#include "gui/WindowFixture.h"

#include <QLabel>
#include <QTextEdit>
#include <QTest>

#include <sys/stat.h>

namespace {

class PreferencesTest : public qvtest::WindowFixture {
protected:
    // Builds a dialog that edits the window's own in-memory preferences and registry, so each test
    // can compare what the dialog changed in memory with what `stored()` reads back from disk.
    std::unique_ptr<qv::TfrmPreferences> dialog(qv::TfrmMain& w)
    {
        // The font and colour choosers return `nextFont` and `nextColor`, so a test scripts the
        // answer beforehand; left empty, they act as a cancelled chooser, which
        // `CancelledChoosersChangeNothingAndCancelWritesNothing` relies on.
        qv::Choosers choosers{
            [this](QWidget*, const QFont&) { return nextFont; }, [this](QWidget*, const QColor&) { return nextColor; }, {}};
        // The callback lets OK apply the match font to the open window, which
        // `OkAppliesTheHintsAndTheMatchFont` checks through `lstLines1`.
        return std::make_unique<qv::TfrmPreferences>(
            w.state().Preferences, w.registry(), messages, choosers, [&w] { w.applyMatchFont(); }, &w);
    }
    // Loads a fresh `PreferenceSet` from the registry file, so it shows only what was written and
    // not the window's in-memory copy.
    qv::PreferenceSet stored()
    {
        qv::PreferenceSet p;
        qv::RegistryHive hive(registry.path() + "registry.db");
        qv::LoadPreferences(hive, p);
        return p;
    }
    std::optional<QFont> nextFont;
    std::optional<QColor> nextColor;
};

TEST_F(PreferencesTest, FirstOpeningShowsTheDefaults)
{
    auto w = open({});
    auto d = dialog(*w);
    EXPECT_EQ(d->windowTitle(), "Preferences");
    // Default limits are 300 and 500, both inside the ranges that the clamping tests reveal.
    EXPECT_EQ(d->txtMaxMatchLen->number(), 300);
    EXPECT_EQ(d->txtMaxMatches->number(), 500);
    EXPECT_TRUE(d->chkShowHint->isChecked());
    EXPECT_EQ(d->txtEditor->edit()->text().toStdString(), qv::PreferenceSet::Defaults().Editor);
    EXPECT_EQ(d->txtStartupDir->edit()->text(), "");
    EXPECT_EQ(d->lblMatchFont->text(), "MS Sans Serif, 8 points");
    EXPECT_EQ(d->lblViewerFont->text(), "MS Sans Serif, 10 points");
    EXPECT_EQ(d->lblPrintFont->text(), "Arial, 10 points");
    EXPECT_EQ(d->lblPrintFont->font().pointSize(), 10);
    // The sample: first line in the text colour (black), second in the highlight colour (red).
    QTextCursor c(d->edtSample->document());
    c.setPosition(2);
    EXPECT_EQ(c.charFormat().foreground().color(), QColor(0, 0, 0));
    c.setPosition(22);
    EXPECT_EQ(c.charFormat().foreground().color(), QColor(255, 0, 0));
}

TEST_F(PreferencesTest, StoredLimitsOutsideTheRangesAreClampedAndSavedSo)
{
    qv::RegistryHive hive(registry.path() + "registry.db");
    auto key = hive.OpenKey(qv::kQuorvaneKey, true);
    // `WriteInteger` reports success as `std::nullopt`; 10 lies below the `MaxMatchLen` minimum
    // and 9000 above the `MaxMatches` maximum.
    ASSERT_EQ(key->WriteInteger("MaxMatchLen", 10), std::nullopt);
    ASSERT_EQ(key->WriteInteger("MaxMatches", 9000), std::nullopt);
    key->Close();
    auto w = open({});
    auto d = dialog(*w);
    // Clamped to the nearest bound: 10 becomes 50, 9000 becomes 5000.
    EXPECT_EQ(d->txtMaxMatchLen->number(), 50);
    EXPECT_EQ(d->txtMaxMatches->number(), 5000);
    // OK writes the clamped values back, so the out-of-range numbers do not survive in the store.
    d->cmdOKClick();
    EXPECT_EQ(stored().MaxMatchLen, 50);
    EXPECT_EQ(stored().MaxMatches, 5000);
}

TEST_F(PreferencesTest, EmptiedOrSignOnlyLimitFieldsReadAsTheirMinimum)
{
    auto w = open({});
    auto d = dialog(*w);
    d->txtMaxMatchLen->editor()->setText("");
    d->txtMaxMatches->editor()->setText("-");
    d->cmdOKClick();
    // An empty field reads as the lower bound of its range: 50 here, and 1 for `MaxMatches` from
    // the sign-only "-".
    EXPECT_EQ(stored().MaxMatchLen, 50);
    EXPECT_EQ(stored().MaxMatches, 1);
    // Only digits and signs can be typed.
    auto d2 = dialog(*w);
    d2->txtMaxMatches->editor()->clear();
    // Typed keys go through the field's filter, so the letters in "1a2b" are dropped and only "12"
    // remains.
    QTest::keyClicks(d2->txtMaxMatches, "1a2b");
    EXPECT_EQ(d2->txtMaxMatches->editor()->text(), "12");
}

TEST_F(PreferencesTest, EditorWarningsNeverBlock)
{
    auto w = open({});
    auto d = dialog(*w);
    QLineEdit* editor = d->txtEditor->edit();
    // Leaving an emptied editor field silently restores the default editor, with no message box.
    editor->setText("");
    d->txtEditorExit();
    EXPECT_EQ(editor->text().toStdString(), qv::PreferenceSet::Defaults().Editor);
    EXPECT_TRUE(messages.boxes.empty());

    // A path to a missing file gives exactly one "Error" box but leaves the text in place.
    editor->setText(QString::fromStdString(dir.path() + "no such editor"));
    d->txtEditorExit();
    ASSERT_EQ(messages.boxes.size(), 1U);
    EXPECT_EQ(messages.boxes[0].caption, "Error");
    EXPECT_EQ(messages.boxes[0].text, "The specified editor was not found");

    const std::string plain = dir.write("notes.txt", "x");
    editor->setText(QString::fromStdString(plain));
    d->txtEditorExit();
    EXPECT_EQ(messages.boxes.back().text, "The specified file is not an executable program file");

    const std::string program = dir.write("my editor/ed", "#!/bin/sh\n");
    ::chmod(program.c_str(), 0755);
    // An unquoted path followed by an argument is rejected with the not-executable warning, even
    // though the file itself exists and is executable.
    editor->setText(QString::fromStdString(program + " --wait"));
    d->txtEditorExit();
    EXPECT_EQ(messages.boxes.back().text, "The specified file is not an executable program file");

    // With the path quoted, the check passes and the quotes are stored as typed.
    const QString quoted = QString::fromStdString("\"" + program + "\"");
    editor->setText(quoted);
    const auto before = messages.boxes.size();
    d->txtEditorExit();
    EXPECT_EQ(messages.boxes.size(), before); // exists and runs: no warning
    d->cmdOKClick();
    EXPECT_EQ(stored().Editor, quoted.toStdString()); // kept with its quotes
}

TEST_F(PreferencesTest, CancelledChoosersChangeNothingAndCancelWritesNothing)
{
    auto w = open({});
    auto d = dialog(*w);
    // Neither `nextFont` nor `nextColor` is set yet, so both choosers cancel and the preferences
    // keep their defaults.
    d->cmdMatchFontClick();
    d->cmdTextColorClick();
    EXPECT_EQ(w->state().Preferences.MatchFontName, "MS Sans Serif");
    EXPECT_EQ(w->state().Preferences.ViewerTextColor, 0);
    QFont chosen(QStringLiteral("DejaVu Sans"));
    chosen.setPointSize(11);
    nextFont = chosen;
    nextColor = QColor(0x11, 0x22, 0x33);
    d->cmdViewerFontClick();
    d->cmdHighColorClick();
    EXPECT_EQ(w->state().Preferences.ViewerFontSize, 11);
    EXPECT_EQ(d->lblViewerFont->text(), "DejaVu Sans, 11 points");
    // `QColor(0x11, 0x22, 0x33)` is stored with red in the low byte and blue in the third:
    // 0x00332211.
    EXPECT_EQ(w->state().Preferences.ViewerHighColor, 0x00332211); // red in the low byte
    // Cancel skips saving, but chooser results were already written to the window's preferences
    // and stay there.
    d->cmdCancelClick();
    EXPECT_EQ(stored().ViewerFontSize, 10); // nothing written ...
    EXPECT_EQ(w->state().Preferences.ViewerFontSize, 11); // ... though kept in memory
}

TEST_F(PreferencesTest, OkByItsAccessKeyTakesTheFieldStillBeingTyped)
{
    dir.mkdir("start");
    auto w = open({});
    auto d = dialog(*w);
    d->show();
    d->txtStartupDir->edit()->setFocus();
    // Keys are typed without leaving the field, so no exit handler has copied the folder into the
    // preferences, as the assert before the click confirms.
    QTest::keyClicks(d->txtStartupDir->edit(), QString::fromStdString(dir.path() + "start"));
    // The access key clicks OK without the field being left first (the offscreen platform does not
    // route key shortcuts to a dialog, so the key's click is made directly).
    EXPECT_EQ(d->cmdOK->shortcut(), QKeySequence(QStringLiteral("Alt+O")));
    ASSERT_EQ(w->state().Preferences.StartupDir, "");
    // OK must read the field itself for the typed folder to reach the store.
    d->cmdOK->click();
    EXPECT_EQ(stored().StartupDir, dir.path() + "start");
    EXPECT_EQ(d->result(), QDialog::Accepted);
}

TEST_F(PreferencesTest, OkAppliesTheHintsAndTheMatchFont)
{
    auto w = open({});
    auto d = dialog(*w);
    QFont chosen(QStringLiteral("DejaVu Serif"));
    chosen.setPointSize(12);
    nextFont = chosen;
    d->cmdMatchFontClick();
    d->chkShowHint->setChecked(false);
    d->cmdOKClick();
    // Unticking the hint box switches hints off for the whole process through `qv::hintsShown`.
    EXPECT_FALSE(qv::hintsShown());
    EXPECT_EQ(w->lstLines1->font().pointSize(), 12);
    EXPECT_FALSE(stored().ShowHint);
    // Turns hints back on so later tests in the same process start from the default.
    qv::setHintsShown(true);
}

} // namespace
