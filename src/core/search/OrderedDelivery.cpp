/*
 * SerialSink only serialises calls to the sink it wraps, using its own mutex. OrderedDelivery
 * holds outcomes that searchers complete out of order in waiting_, each at its offset from next_.
 * Whichever thread completes an outcome, while no other thread is delivering, hands on every
 * outcome that is ready in number order. It calls the sink with the lock released and keeps the
 * counts as it goes. changed_ wakes threads that wait for delivery or for room to issue more
 * numbers.
 */
#include "OrderedDelivery.h"

namespace qv {

void SerialSink::progress(const RunProgress& p)
{
    std::lock_guard lock(mutex_);
    sink_.progress(p);
}

void SerialSink::row(FileRow row, std::vector<MatchLine> lines)
{
    std::lock_guard lock(mutex_);
    sink_.row(std::move(row), std::move(lines));
}

void SerialSink::archiveError(const std::string& archive, const std::string& detail, bool zip)
{
    std::lock_guard lock(mutex_);
    sink_.archiveError(archive, detail, zip);
}

void SerialSink::finished(const RunSummary& summary)
{
    std::lock_guard lock(mutex_);
    sink_.finished(summary);
}

void OrderedDelivery::place(std::uint64_t seq, FileOutcome outcome)
{
    // seq must not be below next_. Example: with next_ 5, seq 8 goes to slot 3, and slots 0 to 2
    // stay empty until their outcomes come in.
    const auto at = static_cast<std::size_t>(seq - next_);
    if (waiting_.size() <= at)
        waiting_.resize(at + 1);
    waiting_[at] = std::move(outcome);
}

void OrderedDelivery::complete(std::uint64_t seq, FileOutcome outcome)
{
    std::unique_lock lock(mutex_);
    place(seq, std::move(outcome));
    deliver(lock);
}

void OrderedDelivery::complete(std::vector<std::pair<std::uint64_t, FileOutcome>>& outcomes)
{
    std::unique_lock lock(mutex_);
    for (auto& [seq, outcome] : outcomes)
        place(seq, std::move(outcome));
    outcomes.clear();
    deliver(lock);
}

void OrderedDelivery::count(const FileOutcome& o)
{
    if (o.searched)
        ++counts_.filesSearched;
    if (o.row) {
        ++counts_.filesWithMatches;
        counts_.totalMatches += o.row->matches;
    }
}

void OrderedDelivery::deliver(std::unique_lock<std::mutex>& lock)
{
    // Another thread's outcome, placed while this one delivers, is picked up on the next pass,
    // since the loop checks waiting_ again after taking the lock back.
    if (delivering_)
        return; // the thread handing outcomes on takes this one too
    delivering_ = true;
    std::vector<FileOutcome> ready;
    for (;;) {
        ready.clear();
        std::uint64_t dropped = 0;
        std::uint64_t numbered = 0; // of the outcomes ready (an archive's members have no numbers)
        while (!waiting_.empty() && waiting_.front()) {
            FileOutcome& o = *waiting_.front();
            // Once cut_ is set it stays set: every later outcome is dropped without being counted,
            // but next_ and delivered_ still advance, so waiters are released.
            cut_ = cut_ || o.interrupted;
            if (cut_) {
                waiting_.pop_front();
                ++next_;
                ++dropped;
                continue;
            }
            count(o);
            // searchedMembers adds the searched members without matches, and count adds those with
            // matches. The members reach the sink before the archive's own outcome.
            counts_.filesSearched += o.searchedMembers;
            for (FileOutcome& member : o.members) {
                count(member);
                ready.push_back(std::move(member));
            }
            o.members.clear();
            // An archive that two walks reach is listed once in counts_.archives.
            if (o.archive && archivesMet_.insert(o.path).second)
                counts_.archives.push_back(o.path);
            ready.push_back(std::move(o));
            waiting_.pop_front();
            ++next_;
            ++numbered;
        }
        // The loop ends only on a pass that finds nothing to hand on, and delivering_ is reset
        // while the lock is held.
        if (ready.empty() && dropped == 0)
            break;
        // The sink is called without the lock, so searchers can go on completing meanwhile.
        lock.unlock();
        for (FileOutcome& o : ready) {
            if (o.row)
                sink_.row(std::move(*o.row), std::move(o.lines));
            if (o.archiveError)
                sink_.archiveError(o.path, *o.archiveError, o.zipArchive);
        }
        lock.lock();
        // delivered_ goes up only after the sink calls return, so a thread woken from
        // waitDelivered knows the sink has its outcomes.
        delivered_ += numbered + dropped; // outcomes past a cut count as delivered
        changed_.notify_all();
    }
    delivering_ = false;
}

void OrderedDelivery::waitDelivered(std::uint64_t count)
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return delivered_ >= count; });
}

bool OrderedDelivery::delivered(std::uint64_t count) const
{
    std::lock_guard lock(mutex_);
    return delivered_ >= count;
}

void OrderedDelivery::waitForRoom(std::uint64_t issued, std::uint64_t ahead, const std::stop_token& stop)
{
    std::unique_lock lock(mutex_);
    // Also returns when stop is requested. Example: with issued 10 and ahead 4, it waits until
    // delivered_ reaches 7.
    changed_.wait(lock, stop, [&] { return issued < delivered_ + ahead; });
}

RunSummary OrderedDelivery::counts() const
{
    std::lock_guard lock(mutex_);
    return counts_;
}

} // namespace qv
