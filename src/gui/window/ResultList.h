#pragma once

#include <QTreeView>

#include <vector>

namespace qv {

// A report-style list: grid lines, whole-row selection of one row, read-only, the selection
// visible without the focus. Tells about left clicks (anywhere, empty space too) and key releases.
// One column may take what the list gains or loses in width, so the others keep theirs.
class ResultList : public QTreeView {
    Q_OBJECT
public:
    explicit ResultList(QWidget* parent = nullptr);

    // The selected row, or -1.
    [[nodiscard]] int selectedRow() const;
    void selectRow(int row);
    void setGrowingColumn(int column) { growing_ = column; }
    // The widths the columns have when the list is `listWidth` wide; the growing column takes
    // any difference to the list's width once it has one.
    void setColumnWidths(const std::vector<int>& widths, int listWidth);

signals:
    void leftClicked();
    void keyReleased(int key);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int growing_ = -1;
    int widthSeen_ = 0; // the width the column widths belong to
};

} // namespace qv
