#pragma once

#include <QLineEdit>

namespace qv {

// A one-line field for a folder's path that completes from the file system, "~" standing for the
// home folder as in a shell. Escape gives back the folder it last showed.
class FolderField : public QLineEdit {
    Q_OBJECT
public:
    explicit FolderField(QWidget* parent = nullptr);

    void showFolder(const QString& path);
    // The path the text names: "~" expanded, a pasted "file:" address made a path, blanks around
    // it and "." and ".." taken out, a relative one taken from `base`. Empty for an empty text.
    [[nodiscard]] QString path(const QString& base) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString shown_;
};

} // namespace qv
