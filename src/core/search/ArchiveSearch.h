#pragma once

#include "ExtractionFolder.h"
#include "MatchListing.h"
#include "OrderedDelivery.h"
#include "source/ArchiveReader.h"
#include "source/LineSearch.h"
#include "source/SearchFile.h"
#include "source/TeeStream.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qv {

struct RunSetup;

// Bounds on one archive (nested ones included): they turn a bomb into an archive error instead
// of a full disk or a search without end.
struct ArchiveLimits {
    std::uint64_t maxBytesWritten = std::uint64_t{2} << 30; // copies and scratch files on disk
    std::uint64_t maxMembers = 1000000;
    source::UnpackLimits unpack;
    std::size_t keptBytes = std::size_t{16} << 20; // of a member, in memory, for its copy
    int maxNesting = 3; // an archive inside an archive inside an archive
};

// A searching thread's tools, lent to the archive search for its members.
struct MemberTools {
    regex::Automata& automata;
    source::LineSearch& lineSearch;
    source::Block& first;
    source::Block& binary;
    MatchLister* lister; // when the run lists each row's matches
};

// Searches the members of one archive (and of the archives inside it) as they come out of it,
// each as a file of its own: the masks and type filters on its name and bytes, counted as a file
// is, named by its path inside the archive. A member's copy is written to the archive's folder
// only when its row needs one. The rows come in the order a walk of the archive's folder would
// give them (for each mask, files in name order before the folders below them). What a damaged
// archive gave before the damage is kept, but for a Zip archive, which gives no rows then.
class ArchiveSearch {
public:
    ArchiveSearch(const RunSetup& setup, std::stop_token stop, MemberTools tools, ArchiveLimits limits = {});
    ~ArchiveSearch();
    ArchiveSearch(const ArchiveSearch&) = delete;
    ArchiveSearch& operator=(const ArchiveSearch&) = delete;

    // Told once the archive is open, whether it is a Zip archive (whose texts say so).
    using Started = std::function<void(bool zip)>;

    // Searches the archive at `path`, copying into the folder `make` makes when the first copy
    // or scratch file is needed. The outcome holds the members' outcomes, or is interrupted
    // after a stop request.
    FileOutcome search(const std::string& path, ExtractionFolder::Maker make, const Started& started);

private:
    struct Found; // a member's outcome, with where a walk would put it
    struct Level; // an archive being read: the file, or one inside it
    struct Pending; // a matching member too big to keep, copied on a second reading

    struct Held; // a member read whole: in memory, or in a scratch file
    struct Member; // a member about to be searched: its place, its name's masks, its bytes

    void readLevel(Level& level);
    void readMember(Level& level, const source::ArchiveMember& member, std::uint64_t index);
    void searchMember(Level& level, Member& member);
    void searchNested(Level& level, Member& member);
    std::optional<Held> hold(Level& level);
    std::optional<source::CountResult> count(Level& level, source::SearchFile& file, source::TeeStream& tee, source::FileType& type);
    bool keepCopy(Level& level, Member& member, FileRow& row, std::string_view bytes, bool whole, std::uint64_t id);
    void copyPending(Level& level);
    void skip(Level& level);
    void levelFailed(Level& level, const std::string& reason);
    void copyFailed(Level& level, const std::string& reason);
    void forget(const std::string& joined);
    void add(const Member& member, FileRow row, std::uint64_t id);
    [[nodiscard]] std::vector<std::size_t> masksOf(const std::string& name) const;
    void listMatches();
    FileOutcome collected();

    const RunSetup& setup_;
    std::stop_token stop_;
    MemberTools tools_;
    ArchiveLimits limits_;
    std::vector<std::string> masks_;
    // Of the archive being searched:
    std::string path_;
    std::int64_t modified_ = 0;
    std::optional<ExtractionFolder> folder_;
    std::uint64_t members_ = 0;
    std::uint64_t scratchFiles_ = 0;
    std::uint64_t nextId_ = 0;
    bool zip_ = false;
    std::vector<Found> found_; // the rows, with their places
    std::uint64_t searched_ = 0; // members searched, once for each mask that took them
    // The row each path has, and the rows a later member of the same path replaced.
    std::unordered_map<std::string, std::uint64_t> rowOf_;
    std::unordered_set<std::uint64_t> forgotten_;
    std::optional<std::string> error_;
    bool topFailed_ = false; // the archive itself, not one inside it, is damaged
    bool interrupted_ = false;
    std::string kept_; // a member's bytes, for its copy
};

} // namespace qv
