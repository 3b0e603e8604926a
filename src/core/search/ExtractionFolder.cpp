#include "ExtractionFolder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {
namespace {

constexpr const char* kTooLarge = "unpacks to more than this archive may hold";

// Loops until every byte is out and retries on EINTR. Any other failure, including a write of zero
// bytes, returns false; a negative return leaves errno for the caller's message.
bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The member's folders inside the base, made as needed and entered without following any link;
// an invalid descriptor when one cannot be.
os::UniqueFd enterFolders(int base, const std::vector<std::string>& path)
{
    // The caller's descriptor is duplicated so that dir can be replaced at each step without
    // closing base. A failed openat leaves dir invalid, and that ends the loop.
    os::UniqueFd dir(::dup(base));
    // The last part is the file name, so only the parts before it are folders: for {"a", "b",
    // "c.txt"} it enters a, then b.
    for (std::size_t k = 0; k + 1 < path.size() && dir; ++k) {
        ::mkdirat(dir.get(), path[k].c_str(), 0700);
        // A failed mkdirat (most often because the folder exists) is passed over; openat with
        // O_DIRECTORY and O_NOFOLLOW then fails on a file or a link, and the descriptor becomes
        // invalid.
        dir = os::UniqueFd(::openat(dir.get(), path[k].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    return dir;
}

} // namespace

// With a given folder, make_ stays empty, so made() never tries to make one and scratch files
// share the folder.
ExtractionFolder::ExtractionFolder(std::string folder, std::uint64_t maxBytes)
    : folder_(folder), scratch_(std::move(folder)), maxBytes_(maxBytes)
{
}

ExtractionFolder::ExtractionFolder(Maker make, std::uint64_t maxBytes) : make_(std::move(make)), maxBytes_(maxBytes) { }

bool ExtractionFolder::made()
{
    // The maker is called at most once: after a failure folder_ stays empty, and every later call
    // reports that there is no folder.
    if (folder_.empty() && make_) {
        if (const auto folders = make_()) {
            folder_ = folders->first;
            scratch_ = folders->second;
        }
        make_ = nullptr; // one try
    }
    return !folder_.empty();
}

const std::string& ExtractionFolder::path()
{
    made();
    return folder_;
}

const std::string& ExtractionFolder::scratch()
{
    made();
    return scratch_;
}

// Example: "a/./b/../c.txt" gives {"a", "c.txt"}, because "." is dropped and ".." pops "b". In
// "../x", the ".." has nothing to pop, so the result is {"x"}. "dir/" gives an empty result.
std::vector<std::string> ExtractionFolder::MemberPath(const std::string& stored)
{
    std::vector<std::string> parts;
    std::string part;
    const auto endPart = [&] {
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
    };
    for (char c : stored) {
        if (c == '/' || c == '\\')
            endPart();
        else
            part += c;
    }
    // A name ending in a separator, "." or ".." names a folder: its folders are made for its members.
    const bool folderEntry = part.empty() || part == "." || part == "..";
    endPart();
    // The count includes the file name, so a name with more than kMaxDepth parts in all comes back
    // empty.
    if (folderEntry || parts.size() > kMaxDepth)
        parts.clear();
    return parts;
}

std::string ExtractionFolder::Joined(const std::vector<std::string>& parts)
{
    std::string joined;
    for (const std::string& p : parts) {
        if (!joined.empty())
            joined += '/';
        joined += p;
    }
    return joined;
}

// written_ keeps growing past the bound, so once it is exceeded, every later call also returns
// false.
bool ExtractionFolder::take(std::uint64_t bytes)
{
    written_ += bytes;
    return written_ <= maxBytes_;
}

// A failed Outcome is an error the caller reports. An empty optional means another member's file
// or folder is in the way, and this member is not kept.
Outcome<std::optional<ExtractionFolder::Copy>> ExtractionFolder::create(const std::vector<std::string>& parts)
{
    using Result = Outcome<std::optional<Copy>>;
    if (!made())
        return Result::failed("no folder to extract into");
    // Without its trailing slashes, so that O_NOFOLLOW refuses a folder that is a link.
    std::string basePath = folder_;
    // A path of just "/" keeps its slash.
    while (basePath.size() > 1 && basePath.back() == '/')
        basePath.pop_back();
    const os::UniqueFd base(::open(basePath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!base)
        return Result::failed(folder_ + ": " + std::strerror(errno));
    Copy copy;
    // A member's folder that is a file or a link of another member: this one cannot be kept.
    copy.folder = enterFolders(base.get(), parts);
    if (!copy.folder)
        return std::optional<Copy>();
    const std::string& name = parts.back();
    // Whatever stands under that name goes (a planted link included, never its target); a
    // folder of members before it stays, and this member cannot be kept.
    if (::unlinkat(copy.folder.get(), name.c_str(), 0) != 0 && errno == EISDIR)
        return std::optional<Copy>();
    // O_EXCL together with O_NOFOLLOW makes the open fail if anything has appeared under the name
    // since the unlink, rather than writing through it.
    copy.file = os::UniqueFd(::openat(copy.folder.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!copy.file)
        return Result::failed(Joined(parts) + ": " + std::strerror(errno));
    return std::optional<Copy>(std::move(copy));
}

ExtractionFolder::Written ExtractionFolder::finish(const std::vector<std::string>& parts, const Copy& copy,
                                                   std::optional<std::int64_t> modified, const std::string& problem)
{
    if (!problem.empty()) {
        ::unlinkat(copy.folder.get(), parts.back().c_str(), 0); // no partial copy
        return Written::failed(problem);
    }
    // The member keeps the date the archive stored for it.
    if (modified) {
        // UTIME_OMIT leaves the access time alone. The modification time is set to the stored
        // seconds with zero nanoseconds, and a failure of futimens is not reported.
        const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(*modified), 0}};
        ::futimens(copy.file.get(), times);
    }
    // folder_ ends in "/", so "/tmp/q/3/a.zip/" and {"d", "f.txt"} give "/tmp/q/3/a.zip/d/f.txt".
    return std::optional<std::string>(folder_ + Joined(parts));
}

ExtractionFolder::Written ExtractionFolder::write(const std::vector<std::string>& parts, std::string_view bytes,
                                                  std::optional<std::int64_t> modified)
{
    // The whole size is counted before the file is made, so a member over the bound creates
    // nothing.
    if (!take(bytes.size()))
        return Written::failed(Joined(parts) + ": " + kTooLarge);
    const auto copy = create(parts);
    if (!copy)
        return Written::failed(copy.reason());
    // Another member stood in the way: no copy, and no error.
    if (!*copy)
        return std::optional<std::string>();
    std::string problem;
    if (!writeAll((*copy)->file.get(), bytes.data(), bytes.size()))
        problem = Joined(parts) + ": " + std::strerror(errno);
    return finish(parts, **copy, modified, problem);
}

ExtractionFolder::Written ExtractionFolder::write(const std::vector<std::string>& parts, source::ByteStream& bytes,
                                                  std::optional<std::int64_t> modified, const std::stop_token& stop)
{
    const auto copy = create(parts);
    if (!copy)
        return Written::failed(copy.reason());
    if (!*copy)
        return std::optional<std::string>();
    // A block of 256 << 10 = 262144 bytes, reused for every read.
    std::vector<std::uint8_t> block(std::size_t{256} << 10);
    std::string problem;
    // The loop ends at the end of the stream, on a stop, on a read error, past the bound or on a
    // failed write. Each block is counted before it is written.
    while (problem.empty()) {
        if (stop.stop_requested()) {
            problem = "stopped";
            break;
        }
        const std::size_t n = bytes.read(block);
        // A read of zero bytes means either the end of the stream or an error; error() tells them
        // apart.
        if (n == 0) {
            if (bytes.error() != 0)
                problem = Joined(parts) + ": " + std::strerror(bytes.error());
            break;
        }
        if (!take(n))
            problem = Joined(parts) + ": " + kTooLarge;
        else if (!writeAll((*copy)->file.get(), reinterpret_cast<const char*>(block.data()), n))
            problem = Joined(parts) + ": " + std::strerror(errno);
    }
    return finish(parts, **copy, modified, problem);
}

} // namespace qv
