/*
 * Turns SIGTERM, SIGINT and SIGHUP into a callback on an ordinary thread. The handler records the
 * first signal in gReceived and writes its number as one byte into a pipe. A watcher thread reads
 * that byte and calls onSignal, so the callback may do what a handler may not. The destructor
 * restores the former handlers unless a signal came, then sends a zero byte to end the watcher and
 * joins it. The write end and the former handlers are globals, so a second live object would
 * overwrite the first's.
 */
#include "EndRequests.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace qv::os {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// What the signal handler may touch: async-signal-safe things only.
std::atomic<int> gWriteEnd{-1}; // of the pipe the watcher reads
std::atomic<int> gReceived{0};
struct sigaction gFormer[std::size(kSignals)];

void toDefault()
{
    struct sigaction dfl { };
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int s : kSignals)
        ::sigaction(s, &dfl, nullptr);
}

extern "C" void onEndSignal(int signal)
{
    // write may change errno, and the interrupted code must see it unchanged.
    const int saved = errno;
    int none = 0;
    // The exchange succeeds only from 0, so only the first signal is recorded and forwarded.
    if (gReceived.compare_exchange_strong(none, signal)) {
        // Signal numbers fit in a byte and are never 0, which leaves 0 free to mean "stop" to the
        // watcher.
        const auto byte = static_cast<unsigned char>(signal);
        [[maybe_unused]] const ssize_t n = ::write(gWriteEnd.load(), &byte, 1);
        toDefault(); // a second request ends the program at once
    }
    errno = saved;
}

} // namespace

EndRequests::EndRequests(std::function<void(int)> onSignal)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return; // no watching: the signals keep their sudden effect
    readEnd_.reset(ends[0]);
    writeEnd_.reset(ends[1]);
    gWriteEnd = ends[1];
    watcher_ = std::thread([onSignal = std::move(onSignal), readEnd = ends[0]] {
        for (;;) {
            unsigned char byte = 0;
            const ssize_t n = ::read(readEnd, &byte, 1);
            if (n < 0 && errno == EINTR)
                continue;
            // A read of 0 means the write end has closed.
            if (n <= 0 || byte == 0)
                return; // the object is going
            if (onSignal)
                onSignal(byte);
        }
    });
    struct sigaction action { };
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    // With SA_RESTART, calls interrupted in other threads resume rather than fail with EINTR.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &action, &gFormer[i]);
}

EndRequests::~EndRequests()
{
    if (!watcher_.joinable())
        return;
    // After a signal the handlers were already set to default and are left so, so a further signal
    // ends the program at once.
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        if (gReceived.load() == 0)
            ::sigaction(kSignals[i], &gFormer[i], nullptr);
    const unsigned char stop = 0;
    [[maybe_unused]] const ssize_t n = ::write(writeEnd_.get(), &stop, 1);
    watcher_.join();
    gWriteEnd = -1;
}

int EndRequests::Received()
{
    return gReceived.load();
}

void EndRequests::EndAs(int signal)
{
    // The default action is restored and the signal unblocked so the process dies by the signal
    // itself. If raise returns, the exit status is 128 plus the signal number, e.g. 130 for SIGINT
    // (2).
    std::signal(signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

} // namespace qv::os
