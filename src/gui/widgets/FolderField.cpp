/*
 * A one-line field for a folder's path, with a completer that lists folders from a file-system
 * model. The completer reads "~" as the home folder when it looks folders up, and puts "~" back
 * into what it proposes. Each edit asks the model to load the folder being typed in. When that
 * folder has loaded, the completion popup opens again, but only if the text still lies under it.
 * path() turns the text into a clean absolute path against a base folder, and showFolder records
 * the text that Escape restores.
 */
#include "FolderField.h"

#include <QCompleter>
#include <QDir>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QUrl>

namespace qv {
namespace {

QString expandHome(const QString& text)
{
    // Only a bare "~" or a leading "~/" is expanded; "~user" and a tilde later in the path stay as
    // typed. With home "/home/a", "~/src" becomes "/home/a/src".
    if (text == QLatin1String("~") || text.startsWith(QLatin1String("~/")))
        return QDir::homePath() + text.mid(1);
    return text;
}

// Completes folders, understanding "~" and keeping it in what it proposes.
class FolderCompleter : public QCompleter {
public:
    explicit FolderCompleter(QObject* parent) : QCompleter(parent), folders_(new QFileSystemModel(this))
    {
        folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden);
        // An empty root path lets the model reach folders anywhere on the file system.
        folders_->setRootPath(QString());
        setModel(folders_);
    }

    [[nodiscard]] QFileSystemModel* folders() const { return folders_; }

    // Completion matches against the expanded text, so "~/Do" is looked up under the home folder.
    QStringList splitPath(const QString& path) const override { return QCompleter::splitPath(expandHome(path)); }

    QString pathFromIndex(const QModelIndex& index) const override
    {
        const QString path = QCompleter::pathFromIndex(index);
        const QString home = QDir::homePath();
        // "~" goes back in only when the user typed it and the proposal is the home folder or lies
        // under it. The added "/" keeps "/home/ab" from matching a home of "/home/a". Example:
        // prefix "~/Do" and path "/home/a/Documents" give "~/Documents".
        if (completionPrefix().startsWith(QLatin1Char('~')) && (path == home || path.startsWith(home + QLatin1Char('/'))))
            return QLatin1Char('~') + path.mid(home.size());
        return path;
    }

private:
    QFileSystemModel* folders_;
};

} // namespace

FolderField::FolderField(QWidget* parent) : QLineEdit(parent)
{
    auto* completer = new FolderCompleter(this);
    setCompleter(completer);
    // The folders are read in the background, and only when asked for: ask for the one being
    // typed in, and complete again once it has been read.
    QFileSystemModel* folders = completer->folders();
    connect(this, &QLineEdit::textEdited, folders, [folders](const QString& text) {
        const QString path = expandHome(text);
        // Keeps the text up to and including its last "/", so "/usr/lo" asks for "/usr/". Asking
        // for the index is what starts the model loading that folder. Text with no "/" gives -1 +
        // 1 = 0, which asks for an empty path.
        folders->index(path.left(path.lastIndexOf(QLatin1Char('/')) + 1));
    });
    connect(folders, &QFileSystemModel::directoryLoaded, this, [this, completer](const QString& loaded) {
        // Completes again only while the field has the focus and its expanded text still starts
        // with the folder just loaded. A load that finishes after the user has moved on therefore
        // opens no popup.
        if (hasFocus() && expandHome(text()).startsWith(loaded))
            completer->complete();
    });
}

void FolderField::showFolder(const QString& path)
{
    shown_ = path;
    setText(path);
}

QString FolderField::path(const QString& base) const
{
    QString typed = text().trimmed();
    if (typed.isEmpty())
        return {};
    if (typed.startsWith(QLatin1String("file:")))
        typed = QUrl(typed).toLocalFile();
    typed = expandHome(typed);
    if (QDir::isRelativePath(typed))
        typed = QDir(base).filePath(typed);
    return QDir::cleanPath(typed);
}

void FolderField::keyPressEvent(QKeyEvent* event)
{
    // Escape is taken only when there is a change to undo; otherwise QLineEdit handles the key as
    // usual.
    if (event->key() == Qt::Key_Escape && text() != shown_) {
        setText(shown_);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace qv
