/*
 * Reads bytes [pos_, end_) with pread, leaving the descriptor's own offset untouched.
 */
#include "FileStream.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace qv::source {

FileStream::FileStream(os::UniqueFd fd, std::uint64_t from, std::uint64_t to)
    : owned_(std::move(fd)), fd_(owned_.get()), pos_(from), end_(to)
{
}

FileStream::FileStream(int fd, std::uint64_t from, std::uint64_t to) : fd_(fd), pos_(from), end_(to) { }

std::size_t FileStream::read(std::span<std::uint8_t> out)
{
    while (pos_ < end_ && !out.empty()) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), end_ - pos_));
        const ssize_t n = ::pread(fd_, out.data(), want, static_cast<off_t>(pos_));
        if (n > 0) {
            pos_ += static_cast<std::uint64_t>(n);
            return static_cast<std::size_t>(n);
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error_ = errno;
        // On end of file or an error, end_ drops to pos_, so every later read returns 0.
        end_ = pos_;
    }
    return 0;
}

} // namespace qv::source
