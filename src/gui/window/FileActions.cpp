/*
 * Carries out the main window's actions on the file selected in the first file list: showing it in
 * the program's viewer, opening it with its associated application, or starting the chosen editor
 * on it. Every action starts with targetRow. That returns nothing when no row is selected;
 * otherwise it stores the row's full path in ProgramState, where the later steps read it. Opening
 * or editing an archive member asks the user first through ConfirmZipCopy. Launcher reports
 * failures through callbacks, which show a message over the owner window.
 */
#include "FileActions.h"

#include "Launcher.h"
#include "viewer/FileViewer.h"
#include "widgets/Messages.h"
#include "widgets/Text.h"

#include <QCheckBox>

namespace qv {

FileActions::FileActions(MainForm& form, ProgramState& state, Messages& messages, Launcher& launcher, QWidget& owner, const QRect& screen)
    : form_(form), state_(state), messages_(messages), launcher_(launcher), owner_(owner), screen_(screen)
{
}

const FileRow* FileActions::targetRow()
{
    const int row = form_.lstFiles1->selectedRow();
    // A negative row means no selection, and each action then does nothing.
    if (row < 0)
        return nullptr;
    const FileRow& r = form_.files1.row(row);
    state_.CurrentFilePath = r.fullPath();
    return &r;
}

void FileActions::ViewFile(std::int32_t match)
{
    const FileRow* row = targetRow();
    if (row == nullptr)
        return;
    // The viewer's input is taken from the selected row, the search pattern, the case box and the
    // preferences as they stand at the moment of the action.
    TfrmViewer::Input input;
    input.path = state_.CurrentFilePath;
    input.row = *row;
    input.pattern = state_.Pattern;
    input.caseSensitive = form_.chkCase->isChecked();
    input.preferences = state_.Preferences;
    input.screen = screen_;
    auto* viewer = new TfrmViewer(std::move(input), messages_, &owner_);
    // The viewer frees itself when it closes, so nothing here deletes it.
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    // An archive member's caption is its name followed by its folder in parentheses; any other
    // file is captioned with its full path.
    const std::string caption = row->isArchiveMember() ? row->name + " (in " + row->folder + ")" : state_.CurrentFilePath;
    viewer->setWindowTitle(QStringLiteral("File Viewer - ") + ToQString(caption));
    // StartMatch must be set before exec, which runs the viewer modally and returns only when it
    // closes.
    viewer->StartMatch = match;
    viewer->exec();
}

void FileActions::lstLines1DblClick()
{
    const int fileRow = form_.lstFiles1->selectedRow();
    const int lineRow = form_.lstLines1->selectedRow();
    if (fileRow < 0 || lineRow < 0)
        return;
    // A text file's line row carries a line number, which becomes the viewer's match. For any
    // other file type, the row's position in the list is passed instead.
    if (form_.files1.row(fileRow).type == FileType::Text) {
        const auto& number = form_.lines1.rows()[static_cast<std::size_t>(lineRow)].line;
        // A row without a line number, or with one beyond the int32 range, opens nothing rather
        // than the wrong place.
        if (!number || *number > static_cast<std::uint64_t>(INT32_MAX))
            return;
        ViewFile(static_cast<std::int32_t>(*number));
    } else {
        ViewFile(lineRow);
    }
}

bool FileActions::ConfirmZipCopy(bool zip)
{
    // %1 and %2 are filled from these: true gives "a Zip file" and "Zip file", false gives "an
    // archive" and "archive".
    const QString from = zip ? QStringLiteral("a Zip file") : QStringLiteral("an archive");
    const QString original = zip ? QStringLiteral("Zip file") : QStringLiteral("archive");
    return messages_.show(&owner_, QStringLiteral("Warning"),
                          QStringLiteral("When opening or editing a file extracted from %1,\nyou are working on a temporary "
                                         "copy of the extracted file.\nAny changes you make will NOT be saved to the original "
                                         "%2.\nDo you want to proceed?")
                              .arg(from, original),
                          BoxIcon::Warning, MessageButtons::YesNo) == MessageAnswer::Yes;
}

void FileActions::Open1Click()
{
    const FileRow* row = targetRow();
    // Through short-circuit evaluation, the question is asked only for archive members; answering
    // No stops the action.
    if (row == nullptr || (row->isArchiveMember() && !ConfirmZipCopy(row->inZip)))
        return;
    launcher_.open(state_.CurrentFilePath, [this](const Launcher::Failure& failure) {
        // A missing association gets its own message with no icon; every other failure shows its
        // reason with a warning icon.
        if (failure.kind == Launcher::Failure::Kind::NoAssociation)
            messages_.show(&owner_, QStringLiteral("Quorvane"),
                           QStringLiteral("Unable to open file - no associated application exists for this extension"), BoxIcon::None);
        else
            messages_.show(&owner_, QStringLiteral("Quorvane"), QStringLiteral("Unable to open file - ") + ToQString(failure.reason),
                           BoxIcon::Warning);
    });
}

void FileActions::Edit1Click()
{
    const FileRow* row = targetRow();
    if (row == nullptr || (row->isArchiveMember() && !ConfirmZipCopy(row->inZip)))
        return;
    // The command line is the editor, a blank and the file; the file goes as one argument, so
    // blanks in its path need no quotes.
    const QStringList command = EditorCommand(ToQString(state_.Preferences.Editor), ToQString(state_.CurrentFilePath));
    // When EditorCommand yields no command, nothing is started and no message is shown.
    if (command.isEmpty())
        return;
    launcher_.start(command, [this](const Launcher::Failure& failure) {
        messages_.show(&owner_, QStringLiteral("Quorvane"), QStringLiteral("Unable to edit file - ") + ToQString(failure.reason),
                       BoxIcon::Warning);
    });
}

} // namespace qv
