#include "ArchiveSearch.h"

#include "SearchRequest.h"
#include "SearchRun.h"
#include "source/FileStream.h"
#include "source/PrefixedStream.h"
#include "source/StreamRef.h"
#include "text/NameOrder.h"
#include "text/PathParts.h"
#include "text/WildcardMatch.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {
namespace {

// The fixed password tried on encrypted archive members.
constexpr const char* kArchivePassword = "quembrastolvin";

bool startsLikeZip(const std::string& path)
{
    char start[2] = {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    const bool zip = ::pread(fd, start, sizeof start, 0) == 2 && start[0] == 'P' && start[1] == 'K';
    ::close(fd);
    return zip;
}

std::int64_t lastWrite(const std::string& path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_mtime) : 0;
}

// Where a walk of the extraction folder meets a member: at the first folder where two paths
// part, files come before subfolders, and names follow the one order of names.
bool walksBefore(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    const text::NameOrder& order = text::NameOrder::System();
    for (std::size_t k = 0; k < a.size() && k < b.size(); ++k) {
        const bool aFile = k + 1 == a.size();
        const bool bFile = k + 1 == b.size();
        if (a[k] == b[k] && aFile == bFile)
            continue;
        if (aFile != bFile)
            return aFile;
        return order.less(a[k], b[k]);
    }
    return a.size() < b.size();
}

} // namespace

struct ArchiveSearch::Found {
    std::size_t mask;
    std::vector<std::string> parts;
    FileOutcome outcome; // with its row
    std::uint64_t id;
};

struct ArchiveSearch::Pending {
    std::uint64_t index;
    std::vector<std::string> parts;
    std::optional<std::int64_t> modified;
    std::uint64_t id;
};

struct ArchiveSearch::Level {
    source::ArchiveReader& reader;
    std::vector<std::string> prefix; // where this archive is inside the one searched
    int depth = 1;
    std::string fileName; // the archive's own name, for a compressed file's member
    std::function<Outcome<std::unique_ptr<source::ArchiveReader>>()> reopen;
    std::vector<Pending> pending;
    bool failed = false;
};

struct ArchiveSearch::Held {
    std::string bytes; // the member, when it fitted in memory
    std::string scratch; // else the scratch file holding it
    ~Held()
    {
        if (!scratch.empty())
            ::unlink(scratch.c_str());
    }
    Held() = default;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    Held(Held&& other) noexcept : bytes(std::move(other.bytes)), scratch(std::exchange(other.scratch, {})) { }
};

struct ArchiveSearch::Member {
    std::uint64_t index; // its place in its archive, for a second reading
    std::vector<std::string> parts; // its path inside the archive searched
    std::vector<std::size_t> masks; // the masks its name matches
    std::optional<std::int64_t> modified;
    std::unique_ptr<source::ByteStream> bytes;
    std::string scratch; // a scratch file holding the bytes, if they are held there
};

ArchiveSearch::ArchiveSearch(const RunSetup& setup, std::stop_token stop, MemberTools tools, ArchiveLimits limits)
    : setup_(setup), stop_(std::move(stop)), tools_(tools), limits_(limits), masks_(SplitFileSpecs(setup.request.FileSpecs, false))
{
}

ArchiveSearch::~ArchiveSearch() = default;

FileOutcome ArchiveSearch::search(const std::string& path, ExtractionFolder::Maker make, const Started& started)
{
    path_ = path;
    modified_ = lastWrite(path);
    folder_.emplace(std::move(make), limits_.maxBytesWritten);
    members_ = searched_ = 0;
    found_.clear();
    rowOf_.clear();
    forgotten_.clear();
    error_.reset();
    topFailed_ = interrupted_ = false;
    auto reader = source::ArchiveReader::Open(path, kArchivePassword, limits_.unpack);
    // A damaged Zip archive may not show its format: its first bytes still do.
    zip_ = (reader && (*reader)->format() == source::ArchiveFormat::Zip) || startsLikeZip(path);
    if (started)
        started(zip_);
    if (!reader) {
        error_ = reader.reason();
        topFailed_ = true;
        return collected();
    }
    Level top{
        **reader, {},   1, text::FileNameOf(path), [this] { return source::ArchiveReader::Open(path_, kArchivePassword, limits_.unpack); },
        {},       false};
    readLevel(top);
    topFailed_ = top.failed;
    if (!interrupted_)
        listMatches();
    return collected();
}

void ArchiveSearch::readLevel(Level& level)
{
    for (std::uint64_t index = 0; !interrupted_ && !level.failed; ++index) {
        if (stop_.stop_requested()) {
            interrupted_ = true;
            return;
        }
        auto member = level.reader.next();
        if (!member) {
            levelFailed(level, member.reason());
            break;
        }
        if (!*member)
            break;
        if (++members_ > limits_.maxMembers) {
            levelFailed(level, "more than " + std::to_string(limits_.maxMembers) + " members");
            break;
        }
        readMember(level, **member, index);
    }
    if (!level.pending.empty() && !interrupted_)
        copyPending(level);
}

void ArchiveSearch::readMember(Level& level, const source::ArchiveMember& stored, std::uint64_t index)
{
    // Folders are made for their members; links, devices and FIFOs are never made or followed.
    if (stored.kind != source::ArchiveMember::Kind::File)
        return skip(level);
    // Only Zip members are decrypted (with the program's password): the bytes of any other
    // encrypted member are never taken for its content.
    if (stored.encrypted && level.reader.format() != source::ArchiveFormat::Zip)
        return levelFailed(level, stored.name + ": encrypted, which cannot be read");
    const std::string name = stored.name.empty() ? source::CompressedMemberName(level.fileName) : stored.name;
    std::vector<std::string> parts = ExtractionFolder::MemberPath(name);
    if (parts.empty())
        return skip(level);
    Member member{index, level.prefix, masksOf(parts.back()), stored.modified, nullptr, {}};
    member.parts.insert(member.parts.end(), parts.begin(), parts.end());
    if (member.parts.size() > ExtractionFolder::kMaxDepth)
        return skip(level);
    forget(ExtractionFolder::Joined(member.parts));
    if (level.depth < limits_.maxNesting && source::IsArchiveName(parts.back()))
        return searchNested(level, member);
    if (member.masks.empty())
        return skip(level);
    member.bytes = level.reader.data();
    searchMember(level, member);
}

void ArchiveSearch::searchMember(Level& level, Member& member)
{
    source::TeeStream tee(std::move(member.bytes), kept_, limits_.keptBytes);
    auto file = source::SearchFile::FromStream(std::make_unique<source::StreamRef>(tee), 0);
    source::FileType type = source::FileType::Text;
    const auto counted = count(level, file, tee, type);
    if (!counted || level.failed || interrupted_)
        return;
    searched_ += member.masks.size();
    const std::uint64_t id = nextId_++;
    if (counted->count > 0) {
        FileRow row;
        row.name = ExtractionFolder::Joined(member.parts);
        row.folder = path_;
        row.matches = counted->count;
        row.type = type;
        row.size = tee.total();
        row.modified = member.modified.value_or(modified_);
        row.inZip = zip_;
        if (keepCopy(level, member, row, file.WholeText() ? *file.WholeText() : tee.kept(), file.WholeText() || tee.whole(), id))
            add(member, std::move(row), id);
    }
}

std::optional<source::CountResult> ArchiveSearch::count(Level& level, source::SearchFile& file, source::TeeStream& tee, source::FileType& type)
{
    const auto readFailed = [&](int error) {
        levelFailed(level, !level.reader.error().empty() ? level.reader.error() : std::string(std::strerror(error)));
    };
    if (!file.ReadFirstBlock(tools_.first)) {
        readFailed(errno);
        return std::nullopt;
    }
    // A member whole in its first block is there for its copy; a bigger one is kept as it goes.
    if (!file.AtEof())
        tee.keep(file.FirstBytes());
    type = file.ClassifyFile();
    const SearchRequest& request = setup_.request;
    if ((type == source::FileType::Binary && !request.BinaryFiles) || (type == source::FileType::Text && !request.TextFiles)) {
        skip(level);
        return std::nullopt;
    }
    const source::CountResult r = type == source::FileType::Binary ? file.CountBinary(tools_.automata, setup_.maxMatchLen, tools_.binary)
                                                                   : file.CountText(tools_.lineSearch);
    if (r.stopped || stop_.stop_requested()) {
        interrupted_ = true;
        return std::nullopt;
    }
    if (r.readError != 0) {
        readFailed(r.readError);
        return std::nullopt;
    }
    return r;
}

// The copy a row needs: from its bytes at hand (`whole`), from its scratch file, or
// (too big to keep) from a second reading of its archive once this reading is done. False when
// the row goes: its copy could not be kept.
bool ArchiveSearch::keepCopy(Level& level, Member& member, FileRow& row, std::string_view bytes, bool whole, std::uint64_t id)
{
    const std::optional<std::int64_t> modified = member.modified.value_or(modified_);
    ExtractionFolder::Written copy = std::optional<std::string>();
    if (whole) {
        copy = folder_->write(member.parts, bytes, modified);
    } else if (!member.scratch.empty()) {
        source::FileStream held(os::UniqueFd(::open(member.scratch.c_str(), O_RDONLY | O_CLOEXEC)), 0);
        copy = folder_->write(member.parts, held, modified, stop_);
    } else if (!folder_->path().empty()) {
        level.pending.push_back(Pending{member.index, member.parts, modified, id});
        row.extractedCopy = folder_->path() + row.name;
        return true;
    } else {
        copy = ExtractionFolder::Written::failed("no folder to extract into");
    }
    if (!copy) {
        copyFailed(level, copy.reason());
        return false;
    }
    if (!*copy)
        return false;
    row.extractedCopy = **copy;
    return true;
}

void ArchiveSearch::copyPending(Level& level)
{
    auto reader = level.reopen();
    if (!reader) {
        levelFailed(level, reader.reason());
        return;
    }
    std::size_t next = 0;
    for (std::uint64_t index = 0; next < level.pending.size() && !level.failed; ++index) {
        if (stop_.stop_requested()) {
            interrupted_ = true;
            return;
        }
        auto member = (*reader)->next();
        if (!member || !*member) {
            levelFailed(level, member ? std::string("shorter on a second reading") : member.reason());
            return;
        }
        const Pending& p = level.pending[next];
        if (index != p.index) {
            if (!(*reader)->skip(stop_))
                levelFailed(level, (*reader)->error());
            continue;
        }
        ++next;
        if (forgotten_.contains(p.id)) {
            (*reader)->skip(stop_);
            continue;
        }
        auto bytes = (*reader)->data();
        const auto copy = folder_->write(p.parts, *bytes, p.modified, stop_);
        if (stop_.stop_requested()) {
            interrupted_ = true;
            return;
        }
        if (!copy || !*copy)
            forgotten_.insert(p.id);
        if (!(*reader)->error().empty())
            levelFailed(level, (*reader)->error());
        else if (!copy)
            copyFailed(level, copy.reason());
    }
}

std::optional<ArchiveSearch::Held> ArchiveSearch::hold(Level& level)
{
    Held held;
    auto bytes = level.reader.data();
    std::vector<std::uint8_t> block(std::size_t{256} << 10);
    os::UniqueFd spill;
    for (;;) {
        if (stop_.stop_requested()) {
            interrupted_ = true;
            return std::nullopt;
        }
        const std::size_t n = bytes->read(block);
        if (n == 0)
            break;
        if (!spill && held.bytes.size() + n <= limits_.keptBytes) {
            held.bytes.append(reinterpret_cast<const char*>(block.data()), n);
            continue;
        }
        if (!spill) {
            // Too big for memory: what was held and the rest go to a scratch file.
            if (folder_->scratch().empty()) {
                levelFailed(level, "no folder to extract into");
                return std::nullopt;
            }
            held.scratch = folder_->scratch() + "nested-" + std::to_string(++scratchFiles_);
            spill = os::UniqueFd(::open(held.scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (!spill || !folder_->take(held.bytes.size()) ||
                ::write(spill.get(), held.bytes.data(), held.bytes.size()) != static_cast<ssize_t>(held.bytes.size())) {
                levelFailed(level, ExtractionFolder::Joined(level.prefix) + ": no room for an archive inside it");
                return std::nullopt;
            }
            held.bytes.clear();
        }
        if (!folder_->take(n) || ::write(spill.get(), block.data(), n) != static_cast<ssize_t>(n)) {
            levelFailed(level, "unpacks to more than this archive may hold");
            return std::nullopt;
        }
    }
    if (bytes->error() != 0) {
        levelFailed(level, level.reader.error());
        return std::nullopt;
    }
    return held;
}

// A member whose name says archive: read whole, then searched inside when it is one, or searched
// as the file it is when it is not.
void ArchiveSearch::searchNested(Level& level, Member& member)
{
    auto held = hold(level);
    if (!held)
        return;
    std::string start = held->bytes.substr(0, std::size_t{256} << 10);
    if (!held->scratch.empty()) {
        start.resize(std::size_t{256} << 10);
        source::FileStream head(os::UniqueFd(::open(held->scratch.c_str(), O_RDONLY | O_CLOEXEC)), 0);
        start.resize(head.read(std::span(reinterpret_cast<std::uint8_t*>(start.data()), start.size())));
    }
    if (source::LooksLikeArchive(start)) {
        const std::string scratch = held->scratch;
        const std::string_view bytes = held->bytes;
        const auto open = [this, scratch, bytes] {
            return scratch.empty() ? source::ArchiveReader::OpenMemory(bytes, kArchivePassword, limits_.unpack)
                                   : source::ArchiveReader::Open(scratch, kArchivePassword, limits_.unpack);
        };
        auto inner = open();
        if (!inner) {
            if (!error_)
                error_ = ExtractionFolder::Joined(member.parts) + ": " + inner.reason();
            return;
        }
        Level nested{**inner, member.parts, level.depth + 1, member.parts.back(), open, {}, false};
        readLevel(nested);
        return;
    }
    if (member.masks.empty())
        return;
    if (held->scratch.empty()) {
        member.bytes = std::make_unique<source::PrefixedStream>(std::move(held->bytes), nullptr);
    } else {
        member.scratch = held->scratch;
        member.bytes = std::make_unique<source::FileStream>(os::UniqueFd(::open(held->scratch.c_str(), O_RDONLY | O_CLOEXEC)), 0);
    }
    searchMember(level, member);
}

void ArchiveSearch::skip(Level& level)
{
    if (!level.reader.skip(stop_)) {
        if (stop_.stop_requested())
            interrupted_ = true;
        else
            levelFailed(level, level.reader.error());
    }
}

// A copy that could not be written costs its row; in a Zip archive, as every problem there, the
// archive's rows.
void ArchiveSearch::copyFailed(Level& level, const std::string& reason)
{
    if (zip_ && level.depth == 1)
        return levelFailed(level, reason);
    if (!error_)
        error_ = reason;
}

void ArchiveSearch::levelFailed(Level& level, const std::string& reason)
{
    level.failed = true;
    if (!error_)
        error_ = level.prefix.empty() ? reason : ExtractionFolder::Joined(level.prefix) + ": " + reason;
}

// A later member of the same name replaces an earlier one's row, as its copy would. (Members
// without matches are only counted, so two of one name are both counted as searched.)
void ArchiveSearch::forget(const std::string& joined)
{
    const auto it = rowOf_.find(joined);
    if (it != rowOf_.end()) {
        forgotten_.insert(it->second);
        rowOf_.erase(it);
    }
}

void ArchiveSearch::add(const Member& member, FileRow row, std::uint64_t id)
{
    rowOf_[row.name] = id;
    FileOutcome out;
    out.searched = true;
    out.row = std::move(row);
    for (const std::size_t mask : member.masks)
        found_.push_back(Found{mask, member.parts, out, id});
}

std::vector<std::size_t> ArchiveSearch::masksOf(const std::string& name) const
{
    std::vector<std::size_t> matched;
    for (std::size_t k = 0; k < masks_.size(); ++k)
        if (text::WildcardMatch(masks_[k], name))
            matched.push_back(k);
    return matched;
}

void ArchiveSearch::listMatches()
{
    if (tools_.lister == nullptr)
        return;
    for (Found& f : found_)
        if (f.outcome.row)
            f.outcome.lines = tools_.lister->list(*f.outcome.row).lines;
}

FileOutcome ArchiveSearch::collected()
{
    FileOutcome out;
    out.path = path_;
    out.zipArchive = zip_;
    out.interrupted = interrupted_;
    out.archiveError = error_;
    // A damaged Zip archive gives no rows: its directory, read first, is not to be trusted.
    if (zip_ && topFailed_) {
        found_.clear();
        searched_ = 0;
    }
    searched_ -= std::min<std::uint64_t>(searched_, std::erase_if(found_, [this](const Found& f) { return forgotten_.contains(f.id); }));
    // Rows stand for themselves in the count of files searched.
    out.searchedMembers = searched_ - std::min<std::uint64_t>(searched_, found_.size());
    std::stable_sort(found_.begin(), found_.end(), [](const Found& a, const Found& b) {
        if (a.mask != b.mask)
            return a.mask < b.mask;
        return walksBefore(a.parts, b.parts);
    });
    for (Found& f : found_)
        out.members.push_back(std::move(f.outcome));
    found_.clear();
    return out;
}

} // namespace qv
