/*
 * Moves the search inputs between the form's widgets and plain values. request reads every widget
 * into a SearchRequest for a run. saved and apply convert to and from a SavedSearch whose options
 * are kept as letters. insertToken appends a token to the search text.
 */
#include "SearchInputs.h"

#include "MainForm.h"
#include "widgets/Text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace qv {

SearchRequest SearchInputs::request() const
{
    SearchRequest r;
    r.StartDirectory = form_.Dir1->selectedPath();
    r.RootSelected = form_.Dir1->isFirstNodeSelected();
    r.SelectedCaption = ToBytes(form_.Dir1->selectedCaption());
    r.FileSpecs = ToBytes(form_.txtFilespec->text());
    r.SearchText = ToBytes(form_.cboSearch->currentText());
    r.InclSub = form_.chkInclSub->isChecked();
    r.SearchListed = form_.chkSearchListed->isChecked();
    r.SearchZip = form_.chkSearchZip->isChecked();
    r.Case = form_.chkCase->isChecked();
    r.Word = form_.chkWord->isChecked();
    r.Literal = form_.chkLiteral->isChecked();
    r.TextFiles = form_.chkTextFiles->isChecked();
    r.BinaryFiles = form_.chkBinaryFiles->isChecked();
    return r;
}

// Only seven options go through OptionLetters; the search-listed box is not saved.
SavedSearch SearchInputs::saved() const
{
    SearchOptions o;
    o.TextFiles = form_.chkTextFiles->isChecked();
    o.BinaryFiles = form_.chkBinaryFiles->isChecked();
    o.InclSub = form_.chkInclSub->isChecked();
    o.SearchZip = form_.chkSearchZip->isChecked();
    o.Case = form_.chkCase->isChecked();
    o.Word = form_.chkWord->isChecked();
    o.Literal = form_.chkLiteral->isChecked();
    return SavedSearch{form_.Dir1->selectedPath(), ToBytes(form_.cboSearch->currentText()), ToBytes(form_.txtFilespec->text()),
                       OptionLetters(o)};
}

// The start folder is not set here; selectFolder does that separately and reports whether the tree
// could select it.
void SearchInputs::apply(const SavedSearch& s)
{
    form_.cboSearch->setCurrentText(ToQString(s.SearchText));
    form_.txtFilespec->setText(ToQString(s.FileSpecs));
    const SearchOptions o = OptionsFromLetters(s.Options);
    form_.chkTextFiles->setChecked(o.TextFiles);
    form_.chkBinaryFiles->setChecked(o.BinaryFiles);
    form_.chkInclSub->setChecked(o.InclSub);
    form_.chkSearchZip->setChecked(o.SearchZip);
    form_.chkCase->setChecked(o.Case);
    form_.chkWord->setChecked(o.Word);
    form_.chkLiteral->setChecked(o.Literal);
}

bool SearchInputs::selectFolder(const std::string& folder)
{
    return form_.Dir1->selectExisting(folder);
}

void SearchInputs::insertToken(const QString& item)
{
    // The token is the item up to its first space; with no space, indexOf gives -1 and left(-1)
    // returns the whole item. For example, "abc def" gives "abc".
    const QString token = item.left(item.indexOf(QLatin1Char(' ')));
    QLineEdit* edit = form_.cboSearch->lineEdit();
    const int caret = edit->cursorPosition();
    // The token is added at the end of the text, not at the caret, and the caret is put back where
    // it was.
    edit->setText(edit->text() + token);
    edit->setCursorPosition(caret);
}

} // namespace qv
