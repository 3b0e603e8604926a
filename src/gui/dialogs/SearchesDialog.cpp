/*
 * Saves a search by putting its record in front of the stored value, and shows the stored searches
 * in a fixed-size dialog where one can be retrieved or deleted. Each time the dialog becomes
 * active, the list is reloaded from the hive. The raw stored value and its parsed rows are kept
 * side by side, in list order, so a list row index also indexes rows_. Retrieving first asks the
 * folder selector and accepts only when it succeeds. Deleting removes the row from the value, the
 * rows and the list together, then writes the value back.
 */
#include "SearchesDialog.h"

#include "widgets/Messages.h"
#include "widgets/Text.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qv {

void SaveSearch(const SavedSearch& s, RegistryHive& registry, Messages& messages, QWidget* owner)
{
    // Only the search text and the file specs must be non-empty; the directory is not checked
    // here.
    if (s.SearchText.empty() || s.FileSpecs.empty()) {
        messages.show(owner, QStringLiteral("Error"), QStringLiteral("Search text and/ or file specification is blank - cannot save"),
                      BoxIcon::Warning);
        return;
    }
    // The new record goes in front of the stored records, so it parses as the first (newest) row.
    // A write failure comes back as a message, which is shown as it is.
    if (const auto failed = WriteSearches(registry, RecordText(s) + ReadSearches(registry))) {
        messages.show(owner, QStringLiteral("Quorvane"), ToQString(*failed), BoxIcon::Warning);
        return;
    }
    messages.show(owner, QStringLiteral("Message"), QStringLiteral("Search saved"), BoxIcon::Information);
}

TfrmSearches::TfrmSearches(RegistryHive& registry, Messages& messages, FolderSelector selectFolder, QWidget* parent)
    : QDialog(parent), registry_(registry), messages_(messages), selectFolder_(std::move(selectFolder))
{
    setWindowTitle(QStringLiteral("Retrieve Search"));
    // The fixed-size hint and the absence of minimise and maximise hints leave only a title and a
    // close button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    lstSearches = new QTreeWidget(this);
    lstSearches->setHeaderLabels({QStringLiteral("Directory"), QStringLiteral("Files"), QStringLiteral("Search Text")});
    lstSearches->setRootIsDecorated(false);
    lstSearches->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstSearches->setSelectionMode(QAbstractItemView::SingleSelection);
    lstSearches->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstSearches->setAllColumnsShowFocus(true);
    lstSearches->setColumnWidth(0, 220);
    lstSearches->setColumnWidth(1, 120);
    cmdRetrieve = new QPushButton(QStringLiteral("&Retrieve"), this);
    // Stays disabled until FormActivate finds at least one stored search.
    cmdRetrieve->setEnabled(false);
    cmdDelete = new QPushButton(QStringLiteral("&Delete"), this);
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdRetrieve);
    buttons->addWidget(cmdDelete);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lstSearches);
    layout->addLayout(buttons);
    connect(cmdRetrieve, &QPushButton::clicked, this, &TfrmSearches::RetrieveSelected);
    connect(lstSearches, &QTreeWidget::itemDoubleClicked, this, &TfrmSearches::RetrieveSelected);
    connect(cmdDelete, &QPushButton::clicked, this, &TfrmSearches::cmdDeleteClick);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(560, 320);
    // The size is fixed right after the resize, so the layout cannot grow or shrink the window.
    setFixedSize(size());
    // The dialog is centred on the primary screen, and this step is skipped when there is none.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void TfrmSearches::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // The list is reloaded on every activation, including the return from a message box this
    // dialog opened, so the selection goes back to the first row.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TfrmSearches::FormActivate()
{
    // value_ and rows_ are replaced together, and items are added in rows_ order, which keeps list
    // indexes and rows_ indexes equal.
    lstSearches->clear();
    value_ = ReadSearches(registry_);
    rows_ = ParseSearches(value_);
    for (const SavedSearch& s : rows_)
        lstSearches->addTopLevelItem(
            new QTreeWidgetItem(QStringList{ToQString(s.Directory), ToQString(s.FileSpecs), ToQString(s.SearchText)}));
    // When there are no rows, the list and Retrieve are disabled; Delete stays enabled and reports
    // that nothing is selected.
    const bool any = !rows_.empty();
    lstSearches->setEnabled(any);
    cmdRetrieve->setEnabled(any);
    if (any) {
        lstSearches->setFocus();
        lstSearches->setCurrentItem(lstSearches->topLevelItem(0));
    }
}

int TfrmSearches::selectedRow() const
{
    const QList<QTreeWidgetItem*> sel = lstSearches->selectedItems();
    // Gives -1 when nothing is selected; with single selection, the front item is the only one.
    return sel.isEmpty() ? -1 : lstSearches->indexOfTopLevelItem(sel.front());
}

void TfrmSearches::RetrieveSelected()
{
    const int row = selectedRow();
    if (row < 0) {
        messages_.show(this, QStringLiteral("Error"), QStringLiteral("No search is selected"), BoxIcon::Warning);
        return;
    }
    const SavedSearch& s = rows_[static_cast<std::size_t>(row)];
    // On failure the dialog stays open and retrieved_ keeps its old value.
    if (!selectFolder_(s.Directory)) {
        messages_.show(this, QStringLiteral("Error"), QStringLiteral("The search directory does not exist"), BoxIcon::Warning);
        return;
    }
    // Stored before accept(), so retrieved() holds the search once exec returns.
    retrieved_ = s;
    accept();
}

void TfrmSearches::cmdDeleteClick()
{
    const int row = selectedRow();
    if (row < 0) {
        messages_.show(this, QStringLiteral("Error"), QStringLiteral("No search is selected"), BoxIcon::Warning);
        return;
    }
    // Removed from the raw value by its record text; then the same index is erased from rows_ and
    // from the list, keeping the three aligned. A failed write is only reported.
    value_ = RemoveRecords(value_, RecordText(rows_[static_cast<std::size_t>(row)]));
    rows_.erase(rows_.begin() + row);
    delete lstSearches->takeTopLevelItem(row);
    if (const auto failed = WriteSearches(registry_, value_))
        messages_.show(this, QStringLiteral("Quorvane"), ToQString(*failed), BoxIcon::Warning);
}

} // namespace qv
