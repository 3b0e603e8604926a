/*
 * Runs a search for the main window and brings its results back to the window's thread. The run's
 * threads report through QueueSink, which gathers rows, the latest progress, archive errors and
 * the final summary under a mutex. drain takes all of them in one swap and applies them to the
 * form; it runs on a timer and once more when the run finishes. start copies everything the run
 * reads before starting it. runStarting and runEnded switch the form between its running and idle
 * look, and finishNow ends a run without any message box.
 */
#include "SearchController.h"

#include "search/RunTexts.h"
#include "widgets/Messages.h"
#include "widgets/Text.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <mutex>

namespace qv {

// Takes the run's events on its threads and keeps them for the window's thread.
class SearchController::QueueSink final : public SearchSink {
public:
    explicit QueueSink(SearchController& controller) : controller_(controller) { }

    struct Events {
        std::vector<FileRow> rows;
        std::optional<RunProgress> progress; // only the latest is worth showing
        std::vector<ArchiveProblem> archiveErrors;
        std::optional<RunSummary> finished;
    };

    void progress(const RunProgress& p) override
    {
        std::lock_guard lock(mutex_);
        events_.progress = p;
    }

    // The match lines are dropped here; only the file row is kept for the list.
    void row(FileRow row, std::vector<MatchLine>) override
    {
        std::lock_guard lock(mutex_);
        events_.rows.push_back(std::move(row));
    }

    void archiveError(const std::string& archive, const std::string&, bool zip) override
    {
        std::lock_guard lock(mutex_);
        events_.archiveErrors.push_back(ArchiveProblem{archive, zip});
    }

    // Called on a run thread; queuing drain onto the controller's thread shows the end at once
    // instead of up to one timer interval later.
    void finished(const RunSummary& summary) override
    {
        {
            std::lock_guard lock(mutex_);
            events_.finished = summary;
        }
        // The end is shown at once, not at the next tick.
        QMetaObject::invokeMethod(
            &controller_, [c = &controller_] { c->drain(); }, Qt::QueuedConnection);
    }

    Events take()
    {
        std::lock_guard lock(mutex_);
        // The gathered events are swapped out for an empty set under the lock, so each event is
        // handed over exactly once.
        return std::exchange(events_, Events{});
    }

private:
    SearchController& controller_;
    std::mutex mutex_;
    Events events_;
};

SearchController::SearchController(MainForm& form, ProgramState& state, Messages& messages, QWidget& owner)
    : form_(form), state_(state), messages_(messages), owner_(owner), sink_(std::make_unique<QueueSink>(*this))
{
    timer_.setInterval(kBatchMilliseconds);
    connect(&timer_, &QTimer::timeout, this, &SearchController::drain);
}

SearchController::~SearchController()
{
    // The run must not outlive the sink it reports to.
    run_.reset();
}

void SearchController::start(const SearchRequest& request)
{
    // A second Search while a run is going on is ignored.
    if (running())
        return;
    const RequestVerdict verdict = PrepareRequest(request);
    if (!verdict.accepted) {
        messages_.show(&owner_, ToQString(verdict.caption), ToQString(verdict.message), BoxIcon::Warning);
        return;
    }
    runStarting();
    // The accepted text goes to the top of the drop-down history; inserting an item can change the
    // edit text, so what was typed is put back.
    const QString typed = form_.cboSearch->currentText();
    form_.cboSearch->insertItem(0, ToQString(request.SearchText));
    form_.cboSearch->setCurrentText(typed);
    state_.SearchText = request.SearchText;
    state_.Pattern = verdict.pattern;

    // Everything the run reads is copied now.
    RunSetup setup;
    setup.request = request;
    setup.regex = verdict.regex;
    setup.targets.folders.push_back(request.StartDirectory);
    // A run over the listed rows keeps the earlier extraction folders, since those rows may point
    // into them; any other run takes them over for deletion and empties the kept list.
    if (request.SearchListed)
        setup.listedRows = form_.files1.rows();
    else
        setup.foldersToDelete = std::exchange(state_.TempDirList, {});
    // A negative maximum cannot go into the unsigned field and becomes 0; for example -1 gives 0.
    setup.maxMatchLen = state_.Preferences.MaxMatchLen < 0 ? 0 : static_cast<std::uint64_t>(state_.Preferences.MaxMatchLen);
    // The lambda holds its own copy of the base folder, so the run never reads state_.
    setup.temporaryFolder = [base = state_.TempBase] { return base; };
    // Kept so the summary uses the separator that was in effect when the run started, even if the
    // locale changes before it ends.
    decimalSeparator_ = state_.Locale.decimalSeparator;
    form_.files1.clear(DateTimeFormat(state_.DateTimeDisplayFormat, state_.Locale));
    form_.lines1.clear();

    run_ = std::make_unique<SearchRun>(std::move(setup), *sink_);
    run_->start();
    timer_.start();
}

void SearchController::stop()
{
    if (run_)
        run_->requestStop();
}

void SearchController::finishNow()
{
    if (!run_)
        return;
    run_->requestStop();
    run_->wait();
    QueueSink::Events e = sink_->take();
    form_.files1.append(std::move(e.rows));
    // Pending archive errors are dropped and runEnded is told to be quiet, so no box opens while
    // the window closes; the rows found so far still reach the list.
    pendingErrors_.clear();
    if (e.finished)
        pendingSummary_ = e.finished;
    // A run stopped before it reported a summary ends with an empty one.
    runEnded(pendingSummary_.value_or(RunSummary{}), true);
}

void SearchController::runStarting()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Stop takes the Search button's place and size and is raised above it.
    form_.cmdStop->setGeometry(form_.cmdSearch->geometry());
    form_.cmdStop->show();
    form_.cmdStop->raise();
    form_.lblMatches->hide();
    form_.cboRegExp->setCurrentIndex(-1);
    form_.lstFiles1->setEnabled(true);
    form_.lstLines1->setEnabled(false);
    form_.cmdPrint->setEnabled(false);
    setCommandsEnabled(false);
}

void SearchController::setCommandsEnabled(bool enabled)
{
    for (QAction* a : {form_.RetrieveSearch1, form_.SaveSearch1, form_.Refresh1, form_.Preferences1, form_.View1, form_.Open1, form_.Edit1})
        a->setEnabled(enabled);
}

void SearchController::drain()
{
    if (!run_)
        return;
    QueueSink::Events e = sink_->take();
    form_.files1.append(std::move(e.rows));
    if (e.progress)
        form_.pnlStatus->setText(ToQString(ProgressText(*e.progress)));
    pendingErrors_.insert(pendingErrors_.end(), e.archiveErrors.begin(), e.archiveErrors.end());
    if (e.finished)
        pendingSummary_ = e.finished;
    // A message box runs an event loop of its own, in which this is called again: rows keep
    // coming, the boxes wait their turn.
    if (showingMessage_)
        return;
    // Each box is shown with showingMessage_ set, so the drain calls nested inside it only gather
    // events; if the run was ended while a box was open, run_ is gone and the loop stops.
    while (!pendingErrors_.empty()) {
        const ArchiveProblem problem = pendingErrors_.front();
        pendingErrors_.pop_front();
        showingMessage_ = true;
        messages_.show(&owner_, ToQString(ArchiveErrorCaption(problem.zip)), ToQString(ArchiveErrorText(problem.archive, problem.zip)),
                       BoxIcon::Warning);
        showingMessage_ = false;
        if (!run_)
            return;
    }
    // The summary waits until every error box has been shown.
    if (pendingSummary_)
        runEnded(*pendingSummary_, false);
}

void SearchController::runEnded(RunSummary summary, bool quiet)
{
    timer_.stop();
    // The run is waited for before it is destroyed.
    run_->wait();
    run_.reset();
    pendingSummary_.reset();
    state_.LastRun = summary;
    // The run's extraction folders are added to those already kept, for later listing and
    // deletion.
    state_.TempDirList.insert(state_.TempDirList.end(), summary.extractionFolders.begin(), summary.extractionFolders.end());
    form_.pnlStatus->setText(ToQString(SummaryText(summary, decimalSeparator_)));
    form_.cmdStop->hide();
    QApplication::restoreOverrideCursor();
    setCommandsEnabled(true);
    const RunOutcome outcome = summary.outcome();
    if (auto text = OutcomeText(outcome); text && !quiet)
        messages_.show(&owner_, QStringLiteral("Message"), ToQString(*text), BoxIcon::Information);
    // Only a run with matches leaves the list usable: it focuses the list, selects the first row
    // and enables printing and searching the listed files. Otherwise the list is disabled.
    if (outcome == RunOutcome::Matches) {
        form_.chkSearchListed->setEnabled(true);
        form_.lstFiles1->setFocus();
        form_.lstFiles1->selectRow(0);
        form_.cmdPrint->setEnabled(true);
    } else {
        form_.lstFiles1->setEnabled(false);
        form_.chkSearchListed->setEnabled(false);
    }
    // The search-listed box is cleared after every run, whatever its outcome.
    form_.chkSearchListed->setChecked(false);
}

} // namespace qv
