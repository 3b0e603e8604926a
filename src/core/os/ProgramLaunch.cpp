/*
 * Starts other programs with posix_spawnp, with signals reset and a new session (SpawnAttributes)
 * and chosen standard descriptors (SpawnFiles). LaunchProgram writes the child's output to an
 * unnamed temporary file and leaves the child to a detached thread that reaps it and, on a quick
 * failure, takes a reason from that file through reasonFor. QueryProgram reads the child's
 * standard output through a pipe until end of file or a deadline, then reaps it.
 */
#include "ProgramLaunch.h"

#include "text/PathParts.h"
#include "UniqueFd.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace qv::os {
namespace {

constexpr std::size_t kReasonBytes = 4096; // the end of the output a reason is taken from
// Longer last lines are cut to this many characters and get "..." added.
constexpr std::size_t kReasonChars = 300;

// The spawned program starts with every signal at its default and none blocked, whatever this
// program ignores or blocks (a run's threads block some), and in a session of its own.
class SpawnAttributes {
public:
    SpawnAttributes()
    {
        posix_spawnattr_init(&attr_);
        sigset_t all, none;
        sigfillset(&all);
        // SIGKILL and SIGSTOP are left out: their handling cannot be changed.
        sigdelset(&all, SIGKILL);
        sigdelset(&all, SIGSTOP);
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attr_, &all);
        posix_spawnattr_setsigmask(&attr_, &none);
        // Without these flags the default and mask sets above are not applied.
        posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID);
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attr_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    const posix_spawnattr_t* get() const { return &attr_; }

private:
    posix_spawnattr_t attr_;
};

// Standard input from /dev/null, standard output to `out`, standard error to `err`.
class SpawnFiles {
public:
    SpawnFiles(int out, int err)
    {
        posix_spawn_file_actions_init(&actions_);
        // dup2 leaves descriptors 1 and 2 without close-on-exec, so `out` and `err` reach the
        // program even when opened with O_CLOEXEC.
        posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions_, out, 1);
        posix_spawn_file_actions_adddup2(&actions_, err, 2);
    }
    ~SpawnFiles() { posix_spawn_file_actions_destroy(&actions_); }
    SpawnFiles(const SpawnFiles&) = delete;
    SpawnFiles& operator=(const SpawnFiles&) = delete;
    const posix_spawn_file_actions_t* get() const { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

// Starts the program; the pid, or the error number.
std::pair<pid_t, int> spawn(const std::vector<std::string>& argv, int out, int err)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const SpawnAttributes attr;
    const SpawnFiles files(out, err);
    pid_t pid = -1;
    // posix_spawnp returns its error number rather than setting errno.
    const int rc = ::posix_spawnp(&pid, args[0], files.get(), attr.get(), args.data(), environ);
    return {pid, rc};
}

int waitFor(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    return status;
}

bool succeeded(int status)
{
    // A program ended by a signal, or exiting with any nonzero status, counts as failed.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// An unnamed file for the program's output: gone with its last descriptor.
UniqueFd outputFile()
{
    const char* dir = std::getenv("TMPDIR");
    for (const char* d : {dir, "/tmp"}) {
        if (d == nullptr || *d == '\0')
            continue;
        // O_TMPFILE makes a file with no name in the folder; an unset or empty TMPDIR, or one
        // where that fails, moves on to /tmp.
        UniqueFd fd(::open(d, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
        if (fd)
            return fd;
    }
    // With /dev/null as output, fstat reports size 0 and reasonFor falls back on how the program
    // ended.
    return UniqueFd(::open("/dev/null", O_WRONLY | O_CLOEXEC));
}

// The last line the program wrote, or how it ended.
std::string reasonFor(const std::string& program, int status, int output)
{
    struct stat st { };
    std::string tail;
    if (::fstat(output, &st) == 0 && st.st_size > 0) {
        const auto size = static_cast<std::size_t>(st.st_size);
        // E.g. 10000 bytes of output: from is 5904 and the last 4096 bytes are read; with 100
        // bytes, from is 0 and all are read.
        const std::size_t from = size > kReasonBytes ? size - kReasonBytes : 0;
        tail.resize(size - from);
        const ssize_t n = ::pread(output, tail.data(), tail.size(), static_cast<off_t>(from));
        tail.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    }
    while (!tail.empty() && std::isspace(static_cast<unsigned char>(tail.back())))
        tail.pop_back();
    const auto lineStart = tail.find_last_of('\n');
    // Trailing blanks are gone, so this is the last line with text, e.g. "error: x\n\n" gives
    // "error: x".
    std::string line = lineStart == std::string::npos ? tail : tail.substr(lineStart + 1);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.size() > kReasonChars)
        line = line.substr(0, kReasonChars) + "...";
    if (!line.empty())
        return line;
    if (WIFSIGNALED(status))
        return program + " was ended by signal " + std::to_string(WTERMSIG(status)) + " (" + ::strsignal(WTERMSIG(status)) + ")";
    return program + " ended with exit status " + std::to_string(WEXITSTATUS(status));
}

} // namespace

std::optional<std::string> LaunchProgram(const std::vector<std::string>& argv, std::chrono::milliseconds watch, LaunchFailed failed)
{
    if (argv.empty() || argv.front().empty())
        return std::string("no program to start");
    const std::string program = text::FileNameOf(argv.front());
    UniqueFd output = outputFile();
    // Output and error share the one file, so the last line may come from either.
    const auto [pid, error] = spawn(argv, output.get(), output.get());
    if (error != 0)
        return program + ": " + std::strerror(error);
    const auto started = std::chrono::steady_clock::now();
    // Waited for by a thread of its own, so it never lingers as a zombie.
    std::thread([pid = pid, output = std::move(output), watch, failed = std::move(failed), program, started] {
        const int status = waitFor(pid);
        // E.g. with a watch of 2000 ms, a failure after 1500 ms is reported and one after 3000 ms
        // is not.
        if (!succeeded(status) && failed && std::chrono::steady_clock::now() - started <= watch)
            failed(reasonFor(program, status, output.get()));
    }).detach();
    return std::nullopt;
}

std::optional<std::string> QueryProgram(const std::vector<std::string>& argv, std::chrono::milliseconds timeout)
{
    if (argv.empty() || argv.front().empty())
        return std::nullopt;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return std::nullopt;
    UniqueFd readEnd(ends[0]);
    UniqueFd writeEnd(ends[1]);
    const UniqueFd quiet(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    const auto [pid, error] = spawn(argv, writeEnd.get(), quiet.get());
    // This program's copy of the write end must close now, or read would never see end of file
    // after the child ends.
    writeEnd.reset();
    if (error != 0)
        return std::nullopt;
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool timedOut = false;
    for (;;) {
        // Truncation to whole milliseconds makes a remainder under 1 ms count as timed out.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{readEnd.get(), POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        // A poll error other than EINTR stops reading without counting as a timeout.
        if (ready <= 0) {
            timedOut = ready == 0;
            break;
        }
        char buffer[4096];
        const ssize_t n = ::read(readEnd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // 0 is end of file: every holder of the write end has closed it.
        if (n <= 0)
            break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    if (timedOut)
        ::kill(pid, SIGKILL);
    const int status = waitFor(pid);
    if (timedOut || !succeeded(status))
        return std::nullopt;
    return out;
}

} // namespace qv::os
