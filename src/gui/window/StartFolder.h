#pragma once

#include <QList>
#include <QStringList>

#include <string>

class QMimeData;
class QWidget;

namespace qv {

struct MainForm;
class Messages;

// The start folder: the folder selected in the tree and the field showing its path, kept in
// agreement. A folder typed or pasted into the field, or dropped on the window, is selected in
// the tree (a file stands for its folder); one that does not exist is refused with a message.
class StartFolder {
public:
    StartFolder(MainForm& form, Messages& messages, QWidget& owner) : form_(form), messages_(messages), owner_(owner) { }

    // Connects the field and the tree; once the form is built.
    void connect();
    // Selects the folder `path` names; false, with a message, when there is none: the tree keeps
    // its folder.
    bool take(std::string path);
    // The first of the dropped files is taken; the status line says so when there were more.
    bool takeDropped(const QStringList& paths);
    // The local files a drag carries, in their order.
    [[nodiscard]] static QStringList DroppedFiles(const QMimeData* data);

private:
    void showSelected();
    void fieldLeft();

    MainForm& form_;
    Messages& messages_;
    QWidget& owner_;
};

} // namespace qv
