/*
 * Buffers standard output and writes it with write(2), keeping the first failure for good. write
 * appends to the buffer and flushes at 64 KiB or, on a terminal, at each newline. flush loops
 * until the buffer is out, retrying on EINTR and, for a pipe or an EAGAIN, waiting in waitForRoom.
 * gone records the error and prints it unless it is EPIPE.
 */
#include "Output.h"

#include "os/EndRequests.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv::cli {

Output::Output() : terminal_(::isatty(STDOUT_FILENO) == 1)
{
    struct stat st { };
    pipe_ = ::fstat(STDOUT_FILENO, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

bool Output::writeFailed() const
{
    return failed_ && error_ != EPIPE;
}

bool Output::write(std::string_view bytes)
{
    if (failed_)
        return false;
    buffer_.append(bytes);
    if (buffer_.size() >= kBufferBytes || (terminal_ && buffer_.back() == '\n'))
        return flush();
    return true;
}

bool Output::flush()
{
    std::size_t done = 0;
    while (!failed_ && done < buffer_.size()) {
        std::size_t chunk = buffer_.size() - done;
        if (pipe_) {
            if (!waitForRoom())
                break;
            chunk = std::min<std::size_t>(chunk, PIPE_BUF); // fits the room poll saw
        }
        const ssize_t n = ::write(STDOUT_FILENO, buffer_.data() + done, chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) { // an output someone left non-blocking
            if (!waitForRoom())
                break;
            continue;
        }
        if (n < 0)
            gone(errno);
        else
            done += static_cast<std::size_t>(n);
    }
    // The buffer is emptied even after a failure, so unsent bytes are dropped rather than kept for
    // a retry.
    buffer_.clear();
    return !failed_;
}

bool Output::waitForRoom()
{
    for (;;) {
        pollfd ready{STDOUT_FILENO, POLLOUT, 0};
        const int r = ::poll(&ready, 1, kEndLookMs);
        // When poll itself fails, the loop ends, so that the next write can report the error.
        if (r > 0 || (r < 0 && errno != EINTR))
            return true; // the write says what is wrong, if anything
        if (os::EndRequests::Received() != 0) {
            gone(EPIPE);
            return false;
        }
    }
}

void Output::gone(int error)
{
    error_ = error;
    failed_ = true;
    if (error_ != EPIPE)
        std::fprintf(stderr, "qvsearch: write error: %s\n", std::strerror(error_));
}

} // namespace qv::cli
