/*
 * Builds the report-style list that results are shown in. A delegate draws grid lines, and the
 * constructor makes the list read-only with single whole-row selection. The resize handler gives
 * width changes to one chosen column. setColumnWidths records the width its widths belong to, so
 * the next resize is measured from that width. Mouse and key releases become signals only after
 * the tree view has handled them, so the selection they cause is already in place.
 */
#include "ResultList.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace qv {
namespace {

class GridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Paints the normal cell first, then its bottom and right edges in the palette's mid colour,
    // so adjacent cells together form a grid; save and restore keep that pen from reaching later
    // painting.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(option.palette.color(QPalette::Mid));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
    }
};

} // namespace

ResultList::ResultList(QWidget* parent) : QTreeView(parent)
{
    setItemDelegate(new GridDelegate(this));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
    QPalette p = palette();
    // Copying the active highlight colours into the inactive group keeps the selected row visibly
    // selected while the focus is on another widget.
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(p);
}

int ResultList::selectedRow() const
{
    if (selectionModel() == nullptr)
        return -1;
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

void ResultList::selectRow(int row)
{
    // A list without a model and any row outside 0..rowCount-1 are ignored, so selecting row 0 of
    // an empty list does nothing.
    if (model() == nullptr || row < 0 || row >= model()->rowCount())
        return;
    const QModelIndex idx = model()->index(row, 0);
    selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(idx);
}

void ResultList::setColumnWidths(const std::vector<int>& widths, int listWidth)
{
    for (std::size_t c = 0; c < widths.size(); ++c)
        setColumnWidth(static_cast<int>(c), widths[c]);
    widthSeen_ = listWidth;
}

void ResultList::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    // Told for the viewport, which a scroll bar coming or going narrows too: the list's own width
    // is what the columns follow.
    constexpr int kNarrowest = 40; // narrower the growing column would be of no use
    const int width = this->width();
    // Example: widths were set for an 800-wide list with a 200-wide growing column; at 900 the
    // column becomes 300, while at 500 it would be 200+500-800=-100, so it stays at 40.
    if (growing_ >= 0 && widthSeen_ > 0 && width != widthSeen_)
        setColumnWidth(growing_, std::max(kNarrowest, columnWidth(growing_) + width - widthSeen_));
    widthSeen_ = width;
}

void ResultList::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        emit leftClicked();
}

void ResultList::keyReleaseEvent(QKeyEvent* event)
{
    QTreeView::keyReleaseEvent(event);
    // A held key produces auto-repeated releases; only the final, real release is reported.
    if (!event->isAutoRepeat())
        emit keyReleased(event->key());
}

} // namespace qv
