/*
 * Keeps the start-folder field and the folder tree in step. The field shows the tree's selected
 * folder whenever the selection or the tree's model changes. A path typed or dropped into the
 * field goes through take, which selects that folder in the tree. If it cannot, take puts the
 * field back and shows an error. connect needs the tree's selection model to exist, and it fills
 * the field at once.
 */
#include "StartFolder.h"

#include "MainForm.h"
#include "os/FileKind.h"
#include "text/PathParts.h"
#include "widgets/FolderField.h"
#include "widgets/Messages.h"
#include "widgets/Text.h"

#include <QLabel>
#include <QMimeData>
#include <QUrl>

namespace qv {

void StartFolder::connect()
{
    FolderField* field = form_.txtStartDir;
    QObject::connect(form_.Dir1->selectionModel(), &QItemSelectionModel::currentChanged, field, [this] { showSelected(); });
    QObject::connect(&form_.Dir1->folders(), &QAbstractItemModel::modelReset, field, [this] { showSelected(); });
    // Enter, or leaving the field with its text changed.
    QObject::connect(field, &QLineEdit::editingFinished, field, [this] { fieldLeft(); });
    showSelected();
}

void StartFolder::showSelected()
{
    form_.txtStartDir->showFolder(ToQString(form_.Dir1->selectedPath()));
}

void StartFolder::fieldLeft()
{
    // When the field yields no path, it shows the tree's folder again instead.
    const QString path = form_.txtStartDir->path(ToQString(form_.Dir1->selectedPath()));
    if (path.isEmpty())
        showSelected();
    else
        take(ToBytes(path));
}

bool StartFolder::take(std::string path)
{
    const os::FileKind kind = os::KindOf(path);
    // Anything that exists but is not a folder is replaced by its folder; for example, a dropped
    // file selects the folder that holds it.
    if (kind != os::FileKind::Directory && kind != os::FileKind::Missing)
        path = text::FolderOf(path);
    if (kind != os::FileKind::Missing && form_.Dir1->selectExisting(path)) {
        showSelected(); // also when the tree's folder was this one already
        return true;
    }
    // The field goes back to the tree's folder before the user reads why.
    showSelected();
    const QString text =
        kind == os::FileKind::Missing ? QStringLiteral("The folder %1 does not exist.") : QStringLiteral("The folder %1 cannot be opened.");
    messages_.show(&owner_, QStringLiteral("Error"), text.arg(ToQString(path)), BoxIcon::Warning);
    return false;
}

bool StartFolder::takeDropped(const QStringList& paths)
{
    // Only the first dropped path is taken; when there are more, the status line says which folder
    // was used and how many were dropped.
    if (paths.isEmpty() || !take(ToBytes(paths.front())))
        return false;
    if (paths.size() > 1)
        form_.pnlStatus->setText(
            QStringLiteral(" Start folder: %1 (the first of the %2 dropped)").arg(form_.txtStartDir->text()).arg(paths.size()));
    return true;
}

QStringList StartFolder::DroppedFiles(const QMimeData* data)
{
    QStringList paths;
    // Null data gives an empty list, and URLs that are not local files are skipped.
    if (data != nullptr)
        for (const QUrl& url : data->urls())
            if (url.isLocalFile())
                paths << url.toLocalFile();
    return paths;
}

} // namespace qv
