#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

namespace qv::cli {

// Standard output, buffered (by line on a terminal, as stdio does). A write that fails ends the
// output for good: a reader that went away (a closed pipe) is nothing to tell; any other failure
// is told once. A reader that stops reading never keeps the program from ending when it is asked
// to: into a pipe, only what the pipe has room for is written, and while it has none the end
// requests are looked at.
class Output {
public:
    Output();

    bool write(std::string_view bytes);
    bool flush();

    [[nodiscard]] bool failed() const { return failed_; }
    // Failed other than by its reader going away.
    [[nodiscard]] bool writeFailed() const;

private:
    static constexpr std::size_t kBufferBytes = 64 << 10;
    static constexpr int kEndLookMs = 100;

    // Waits until standard output takes more. False, and the output ends quietly, when the
    // program is asked to end while it takes nothing.
    bool waitForRoom();
    void gone(int error);

    const bool terminal_;
    bool pipe_ = false;
    std::string buffer_;
    // Read by the run's threads, which tell nothing more once the output is gone.
    std::atomic<bool> failed_{false};
    int error_ = 0;
};

} // namespace qv::cli
