#include "SearchRun.h"

#include "OrderedDelivery.h"
#include "SearchWorker.h"
#include "TreeWalker.h"
#include "WorkQueue.h"
#include "source/ArchiveReader.h"
#include "text/PathParts.h"
#include "os/TempBase.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <sys/stat.h>

namespace qv {
namespace {

// Files queued for the searchers at most, and numbered ahead of the delivery at most: the walk
// never runs far in front of the searchers, and memory stays bounded behind a slow big file.
constexpr std::size_t kQueuedFiles = 512;
constexpr std::uint64_t kNumberedAhead = 16384;
constexpr std::size_t kBatchFiles = 64;
constexpr std::size_t kRunFiles = 32;

} // namespace

void DeleteExtractionFolders(const std::vector<std::string>& folders)
{
    for (const std::string& dir : folders)
        os::RemoveTree(dir);
}

unsigned SearchRun::ThreadCount(unsigned requested)
{
    if (requested > 0)
        return requested;
    return std::max(1U, std::thread::hardware_concurrency());
}

SearchRun::SearchRun(RunSetup setup, SearchSink& sink) : setup_(std::move(setup)), sink_(sink) { }

SearchRun::~SearchRun()
{
    requestStop();
    wait();
}

void SearchRun::start()
{
    thread_ = std::thread([this] { run(); });
}

void SearchRun::wait()
{
    if (thread_.joinable())
        thread_.join();
}

namespace {

// The files of a run on their way to the searchers: numbered as the walk finds them, gathered
// into runs of one folder's files and queued in batches. With one thread the walk searches each
// file as it finds it; with more, a pool of searchers takes the batches, and the walk searches
// too whenever the queue is full, and at the end.
class FileIssuer {
public:
    FileIssuer(unsigned threads, WorkQueue& queue, OrderedDelivery& delivery, SearchWorker& walkersOwn, std::stop_token stop)
        : threads_(threads), queue_(queue), delivery_(delivery), walkersOwn_(walkersOwn), stop_(std::move(stop))
    {
    }

    void issue(FileJob job)
    {
        job.seq = numbered_++;
        if (threads_ == 1) {
            walkersOwn_.search(std::move(job));
            return;
        }
        if (!joinsCurrent(job))
            startRun(job);
        if (current_.folder)
            current_.names.push_back(std::move(job.name));
        // Big batches while the searchers are busy; none of them kept waiting meanwhile.
        if (batched_ + current_.size() >= kBatchFiles || queue_.searchersWaiting())
            flush();
    }

    // Queues what has been gathered.
    void flush()
    {
        closeRun();
        if (batch_.empty())
            return;
        delivery_.waitForRoom(numbered_ - 1, kNumberedAhead, stop_);
        queue_.push(batch_, [this](std::vector<Work>& work) { walkersOwn_.handle(work); });
        batched_ = 0;
    }

    // An outcome of the run's own (an archive that cannot be extracted) in its place: the files
    // before it keep theirs.
    void place(FileOutcome outcome)
    {
        flush();
        delivery_.complete(numbered_++, std::move(outcome));
    }

    // Until everything numbered so far has been delivered, the walk searches what is queued.
    void finishQueued()
    {
        flush();
        std::vector<Work> work;
        while (!delivery_.delivered(numbered_))
            if (threads_ > 1 && queue_.popFor(work, std::chrono::milliseconds(2)))
                walkersOwn_.handle(work);
            else if (threads_ == 1)
                delivery_.waitDelivered(numbered_);
    }

private:
    [[nodiscard]] bool joinsCurrent(const FileJob& job) const
    {
        return current_.folder && current_.folder == job.folder && current_.archive == job.archive && current_.mayRecur == job.mayRecur &&
               current_.linked == job.linked && current_.archiveWalk == job.archiveWalk && current_.names.size() < kRunFiles;
    }

    // A new run from this job on (its name joins it after).
    void startRun(FileJob& job)
    {
        closeRun();
        current_.seq = job.seq;
        current_.folder = std::move(job.folder);
        current_.path = std::move(job.path);
        current_.archive = std::move(job.archive);
        current_.mayRecur = job.mayRecur;
        current_.linked = job.linked;
        current_.archiveWalk = job.archiveWalk;
    }

    // The run being gathered joins the batch.
    void closeRun()
    {
        if (current_.size() > 0 && (current_.folder || !current_.path.empty())) {
            batched_ += current_.size();
            batch_.push_back(std::move(current_));
        }
        current_ = FileRun{};
    }

    unsigned threads_;
    WorkQueue& queue_;
    OrderedDelivery& delivery_;
    SearchWorker& walkersOwn_;
    std::stop_token stop_;
    std::uint64_t numbered_ = 0;
    std::vector<FileRun> batch_;
    FileRun current_;
    std::size_t batched_ = 0;
};

// Walks the start folders (or the listed files' folders) with each mask, then once more for
// the archives the masks do not meet, then takes the single files named. `archiveWalk` says
// which walk is going on.
void walkTargets(const RunSetup& setup, TreeWalker& walker, FileIssuer& files, bool& archiveWalk, const std::stop_token& stop)
{
    const SearchRequest& request = setup.request;
    if (request.SearchListed) {
        for (const FileRow& row : setup.listedRows)
            walker.walk(row.extractedCopy.empty() ? row.folder : text::FolderOf(row.extractedCopy), text::FileNameOf(row.name),
                        request.InclSub);
    } else {
        const std::vector<std::string> masks = SplitFileSpecs(request.FileSpecs, false);
        for (const std::string& folder : setup.targets.folders) {
            for (const std::string& mask : masks)
                walker.walk(folder, mask, request.InclSub);
            if (NeedsArchiveWalk(request)) {
                archiveWalk = true;
                walker.walk(folder, &source::IsArchiveName, request.InclSub);
                archiveWalk = false;
            }
        }
    }
    for (const std::string& file : setup.targets.files) {
        if (stop.stop_requested())
            break;
        FileJob job;
        job.path = file;
        job.mayRecur = true;
        job.linked = true;
        files.issue(std::move(job));
    }
}

// Several walks may pass the same files (two masks, the namesakes of listed files), and so may
// one that follows links.
bool walksOverlap(const RunSetup& setup)
{
    const SearchRequest& request = setup.request;
    return request.SearchListed || SplitFileSpecs(request.FileSpecs, false).size() > 1 || NeedsArchiveWalk(request) ||
           setup.targets.folders.size() > 1 || !setup.targets.files.empty();
}

// The archive phase: the archives met during the walks are searched inside, each by one
// searcher, each member's copy (when it needs one) in a numbered folder of the archive's own.
void searchArchives(const std::vector<std::string>& archives, FileIssuer& files, const std::stop_token& stop)
{
    for (const std::string& path : archives) {
        if (stop.stop_requested())
            break;
        FileJob job;
        job.path = path;
        job.archive = std::make_shared<const ArchiveToSearch>(ArchiveToSearch{path});
        files.issue(std::move(job));
    }
}

} // namespace

void SearchRun::run()
{
    const std::stop_token stop = stop_.get_token();
    SerialSink sink(sink_);
    OrderedDelivery delivery(sink);
    const unsigned threads = ThreadCount(setup_.threads);
    WorkQueue queue(kQueuedFiles, stop);
    RunShared shared{setup_, stop, sink, delivery, threads > 1 ? &queue : nullptr, {}, nullptr};
    SearchWorker walkersOwn(shared);
    std::vector<std::thread> pool;
    for (unsigned k = 1; k < threads; ++k)
        pool.emplace_back([&shared, &queue] { SearchWorker(shared).serve(queue); });
    FileIssuer files(threads, queue, delivery, walkersOwn, stop);

    if (!setup_.foldersToDelete.empty()) {
        sink.progress(RunProgress{RunProgress::Kind::Deleting, {}});
        DeleteExtractionFolders(setup_.foldersToDelete);
        sink.progress(RunProgress{RunProgress::Kind::Idle, {}});
    }
    const auto startTime = std::chrono::steady_clock::now();

    TreeWalker walker(stop);
    walker.onUnreadable = setup_.unreadable;
    const bool overlap = walksOverlap(setup_);
    bool archiveWalk = false;
    walker.onFile = [&](const std::shared_ptr<const OpenFolder>& folder, std::string name, bool link) {
        FileJob job;
        job.folder = folder;
        job.name = std::move(name);
        job.mayRecur = overlap || walker.followedALink();
        job.linked = overlap || link || folder->viaLink;
        job.archiveWalk = archiveWalk;
        files.issue(std::move(job));
    };
    walkTargets(setup_, walker, files, archiveWalk, stop);
    files.finishQueued();
    const std::vector<std::string> archives = delivery.counts().archives;
    // The private temporary folder is asked for only when there are archives.
    ExtractionFolders extractionFolders(!archives.empty() && setup_.temporaryFolder ? setup_.temporaryFolder() : std::string());
    shared.extractionFolders = &extractionFolders;
    searchArchives(archives, files, stop);
    files.finishQueued();
    queue.close();
    for (std::thread& t : pool)
        t.join();

    RunSummary summary = delivery.counts();
    summary.cancelled = stop.stop_requested();
    summary.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - startTime);
    summary.extractionFolders = extractionFolders.made();
    sink.finished(summary);
}

} // namespace qv
