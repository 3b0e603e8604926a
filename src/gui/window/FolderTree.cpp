/*
 * A tree view over its own FolderTreeModel, showing folders read-only with a single selection and
 * the first node expanded. Selecting by path goes through selectPath, which expands every ancestor
 * so that the node can be shown. selectExisting and reRead save the current selection as a path
 * and then restore it afterwards. A right click is not handled by the view but emitted as
 * rightButtonPressed for the owner to act on.
 */
#include "FolderTree.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>

namespace qv {

FolderTree::FolderTree(QWidget* parent) : QTreeView(parent)
{
    setModel(&model_);
    setHeaderHidden(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setContextMenuPolicy(Qt::NoContextMenu);
    setDragEnabled(false);
    setUniformRowHeights(true);
    setExpanded(model_.firstNode(), true);
    // The selection stays visible when the tree loses the focus.
    QPalette p = palette();
    // The active highlight colours are copied into the inactive group, so the tree's selection
    // looks the same whether or not the tree has the focus.
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(p);
}

bool FolderTree::selectPath(const std::string& path)
{
    const QModelIndex idx = model_.indexOfPath(path);
    // A path the model does not know moves the selection to the first node.
    if (!idx.isValid()) {
        setCurrentIndex(model_.firstNode());
        return false;
    }
    // The ancestors are expanded from the nearest one upwards, so scrollTo can reach the node.
    for (QModelIndex p = idx.parent(); p.isValid(); p = p.parent())
        expand(p);
    setCurrentIndex(idx);
    scrollTo(idx);
    return true;
}

bool FolderTree::selectExisting(const std::string& path)
{
    // The selection is saved before calling selectPath, because a failed selectPath moves the
    // selection to the first node.
    const std::string previous = selectedPath();
    const bool wasFirst = isFirstNodeSelected();
    if (selectPath(path))
        return true;
    // On failure, the previous folder is selected again. When no path was selected and the first
    // node was not current either, the selection is cleared. When the first node was current,
    // selectPath's fallback already left it selected.
    if (!previous.empty())
        selectPath(previous);
    else if (!wasFirst)
        setCurrentIndex({});
    return false;
}

std::string FolderTree::selectedPath() const
{
    return model_.pathOf(currentIndex());
}

QString FolderTree::selectedCaption() const
{
    return currentIndex().isValid() ? currentIndex().data().toString() : QString();
}

bool FolderTree::isFirstNodeSelected() const
{
    return currentIndex() == model_.firstNode();
}

void FolderTree::scrollToFirstNode()
{
    scrollTo(model_.firstNode(), QAbstractItemView::PositionAtTop);
    // The scroll bar is also set to 0, so the view sits at its very top and not just with the
    // first node in view.
    verticalScrollBar()->setValue(0);
}

void FolderTree::reRead()
{
    // The wait cursor is set here and must be restored at the end of every path through this
    // method.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The selection is kept as a path, not as an index, and looked up again in the reloaded model.
    // If that folder is gone, selectPath falls back to the first node.
    const std::string selected = selectedPath();
    const bool wasFirst = isFirstNodeSelected();
    model_.reload();
    setExpanded(model_.firstNode(), true);
    if (!selected.empty())
        selectPath(selected);
    else if (wasFirst)
        setCurrentIndex(model_.firstNode());
    QApplication::restoreOverrideCursor();
}

void FolderTree::mousePressEvent(QMouseEvent* event)
{
    // A right press is swallowed before QTreeView sees it, so it does not change the selection.
    if (event->button() == Qt::RightButton) {
        emit rightButtonPressed();
        return;
    }
    QTreeView::mousePressEvent(event);
}

} // namespace qv
