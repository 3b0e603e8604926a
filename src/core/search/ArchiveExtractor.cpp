/*
 * Unpacks every member of a zip archive into the destination folder with libzip, reporting each
 * event through message. extractAll opens the archive and the destination, checks the member count
 * against the limits, then for each member normalises its stored name with MemberPath, refuses
 * links and over-deep paths, enters its folders relative to the destination descriptor with
 * enterFolders, and streams the member out in 256 KiB chunks. The total bytes written and each
 * member's ratio to its compressed size are checked as it streams. A member that fails or is
 * stopped is removed again.
 */
#include "ArchiveExtractor.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zip.h>

#include "os/UniqueFd.h"

namespace qv {
namespace {

// Owns the open archive; zip_discard closes it without writing any changes back.
struct ArchiveHandle {
    zip_t* za = nullptr;
    ~ArchiveHandle()
    {
        if (za != nullptr)
            zip_discard(za);
    }
};

// Owns the open member stream, so every continue in the member loop closes it.
struct MemberHandle {
    zip_file_t* zf = nullptr;
    ~MemberHandle()
    {
        if (zf != nullptr)
            zip_fclose(zf);
    }
};

// A member counts as a link only when its attributes come from Unix and their high 16 bits, the
// st_mode, have the link type; attributes that cannot be read count as no link.
bool isLink(zip_t* za, zip_uint64_t index)
{
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(za, index, 0, &opsys, &attributes) != 0)
        return false;
    return opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

// Retries on EINTR; an error or a write of zero bytes returns false.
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

} // namespace

// Splits on both / and \, drops empty and "." parts, and lets ".." remove only a part already
// kept, so the path never climbs above the destination. For example, "a/../../b/./c" gives {"b",
// "c"}.
std::vector<std::string> ArchiveExtractor::MemberPath(const std::string& stored)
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
    // An empty result is how extractAll learns to skip the entry.
    if (folderEntry)
        parts.clear();
    return parts;
}

// Info messages reach the handler only when verbose is set; every other code always does, given a
// handler.
void ArchiveExtractor::message(int code, const std::string& text)
{
    if (onMessage && (code != kInfo || verbose))
        onMessage(*this, code, text);
}

namespace {

// The member's folders inside the destination, made as needed and entered without following
// any link; an invalid descriptor when one cannot be.
os::UniqueFd enterFolders(int base, const std::vector<std::string>& path)
{
    // Works on a duplicate so that base stays open. Every part but the last is a folder; mkdirat's
    // failure is ignored because an existing folder is fine, and any other problem shows when
    // openat fails, which ends the loop.
    os::UniqueFd dir(::dup(base));
    for (std::size_t k = 0; k + 1 < path.size() && dir; ++k) {
        ::mkdirat(dir.get(), path[k].c_str(), 0700);
        dir = os::UniqueFd(::openat(dir.get(), path[k].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    return dir;
}

} // namespace

void ArchiveExtractor::extractAll()
{
    // Cleared so that an abort from an earlier run does not end this one.
    abortRequested = false;
    int err = 0;
    ArchiveHandle zip;
    zip.za = zip_open(archive.c_str(), ZIP_RDONLY, &err);
    if (zip.za == nullptr) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        message(kOpenFailed, archive + ": " + zip_error_strerror(&ze));
        zip_error_fini(&ze);
        return;
    }
    // Without its trailing slashes, so that O_NOFOLLOW refuses a destination that is a link.
    std::string basePath = destination;
    // A lone "/" stays as it is.
    while (basePath.size() > 1 && basePath.back() == '/')
        basePath.pop_back();
    const os::UniqueFd base(::open(basePath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!base) {
        message(kWriteFailed, destination + ": " + std::strerror(errno));
        return;
    }
    const zip_int64_t count = zip_get_num_entries(zip.za, 0);
    // A negative count is libzip's error.
    if (count < 0 || static_cast<std::uint64_t>(count) > limits.maxMembers) {
        message(kTooLarge, archive + ": too many members");
        return;
    }
    std::uint64_t written = 0;
    // One buffer, reused for every member.
    std::vector<char> buffer(std::size_t{256} << 10);
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count) && !abortRequested && !stop.stop_requested(); ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip.za, i, 0, &st) != 0 || (st.valid & ZIP_STAT_NAME) == 0) {
            message(kMemberFailed, archive + ": " + zip_strerror(zip.za));
            continue;
        }
        const std::string stored = st.name;
        if (!stored.empty() && (stored.back() == '/' || stored.back() == '\\'))
            continue; // a folder entry
        const std::vector<std::string> path = MemberPath(stored);
        // An empty path also covers names such as ".." that resolve to nothing; the depth counts
        // the file name itself.
        if (path.empty() || path.size() > limits.maxDepth || isLink(zip.za, i)) {
            message(kInfo, "skipped: " + stored);
            continue;
        }
        const std::string& name = path.back();
        message(kInfo, "extracting: " + stored);
        MemberHandle member;
        const bool encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && st.encryption_method != ZIP_EM_NONE;
        // An encryption libzip cannot undo is refused here: its error path in zip_fopen leaks.
        if (encrypted && zip_encryption_method_supported(st.encryption_method, 0) == 0) {
            message(kMemberFailed, stored + ": encryption method not supported");
            continue;
        }
        member.zf = encrypted ? zip_fopen_index_encrypted(zip.za, i, 0, password.c_str()) : zip_fopen_index(zip.za, i, 0);
        if (member.zf == nullptr) {
            message(kMemberFailed, stored + ": " + zip_strerror(zip.za));
            continue;
        }
        const os::UniqueFd folder = enterFolders(base.get(), path);
        if (!folder) {
            // A member's folder that is a file or a link of another member: it cannot be kept.
            message(kInfo, "skipped: " + stored);
            continue;
        }
        // Whatever stands under that name goes (a planted link included, never its target); a
        // folder of members before it stays, and this member cannot be kept.
        if (::unlinkat(folder.get(), name.c_str(), 0) != 0 && errno == EISDIR) {
            message(kInfo, "skipped: " + stored);
            continue;
        }
        // O_EXCL makes the open fail if anything reappeared under the name after the unlink,
        // rather than writing through it.
        const os::UniqueFd out(::openat(folder.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!out) {
            message(kWriteFailed, stored + ": " + std::strerror(errno));
            continue;
        }
        // With no compressed size this is 0, so the ratio divides by 1. For example, 1,000
        // compressed bytes and 2,002,000 unpacked give 2,002,000 / 1,001 = 2,000.
        const std::uint64_t compressed = (st.valid & ZIP_STAT_COMP_SIZE) != 0 ? st.comp_size : 0;
        std::uint64_t memberBytes = 0;
        bool failed = false;
        for (;;) {
            if (stop.stop_requested()) {
                failed = true;
                break;
            }
            const zip_int64_t n = zip_fread(member.zf, buffer.data(), buffer.size());
            if (n == 0)
                break;
            if (n < 0) {
                message(kMemberFailed, stored + ": " + zip_file_strerror(member.zf));
                failed = true;
                break;
            }
            memberBytes += static_cast<std::uint64_t>(n);
            written += static_cast<std::uint64_t>(n);
            // Below ratioFloor bytes a member may have any ratio, so small, highly compressed
            // files pass.
            if (written > limits.maxTotalBytes || (memberBytes > limits.ratioFloor && memberBytes / (compressed + 1) > limits.maxRatio)) {
                message(kTooLarge, stored + ": unpacks to more than this archive may hold");
                failed = true;
                break;
            }
            if (!writeAll(out.get(), buffer.data(), static_cast<std::size_t>(n))) {
                message(kWriteFailed, stored + ": " + std::strerror(errno));
                failed = true;
                break;
            }
        }
        // Removed whether it was stopped, unreadable, too large or not fully written.
        if (failed) {
            ::unlinkat(folder.get(), name.c_str(), 0); // no partial output
            continue;
        }
        // The member keeps the date the archive stored for it.
        if ((st.valid & ZIP_STAT_MTIME) != 0) {
            // UTIME_OMIT leaves the access time as it is; the modification time is set to whole
            // seconds, and a failure here is ignored.
            const struct timespec times[2] = {{0, UTIME_OMIT}, {st.mtime, 0}};
            ::futimens(out.get(), times);
        }
    }
}

} // namespace qv
