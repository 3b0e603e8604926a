#pragma once

#include "base/Outcome.h"
#include "os/UniqueFd.h"
#include "source/ByteStream.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

// The folder an archive's members are copied into, each under its path inside the archive and
// with the date the archive stored for it. Only members whose rows need a copy are written (the
// listing, the viewer, Open and Edit read them). Nothing is written outside the folder or through
// a link planted in it, and a copy that fails leaves no partial file. What one archive writes is
// bounded, so an archive that unpacks to more than it may hold is an error, not a full disk.
class ExtractionFolder {
public:
    // Folders a member may lie in inside its archive.
    static constexpr std::size_t kMaxDepth = 64;

    // Makes the folder, on the first copy, and gives it (ending in "/") with the folder for
    // scratch files; nothing when it cannot be made.
    using Maker = std::function<std::optional<std::pair<std::string, std::string>>()>;

    // `folder` ends in "/"; it must exist and be no link. Scratch files go into it too.
    ExtractionFolder(std::string folder, std::uint64_t maxBytes);
    // The folder made when the first copy is written.
    ExtractionFolder(Maker make, std::uint64_t maxBytes);

    // The folders and the file name a member is written under, inside the folder: "/" and "\"
    // both separate, "." parts go and ".." never climbs above the folder. Empty when there is
    // nothing left of the name, or it names a folder.
    static std::vector<std::string> MemberPath(const std::string& stored);
    // The path below the folder that the parts make ("a/b.txt").
    static std::string Joined(const std::vector<std::string>& parts);

    // Writes a member's copy from its bytes, or from a stream (looked at for the stop request
    // between its blocks): the copy's full path; nothing when another member's file or folder
    // stands where it goes (the member cannot be kept, which is no error); or why it could not
    // be written.
    using Written = Outcome<std::optional<std::string>>;
    Written write(const std::vector<std::string>& parts, std::string_view bytes, std::optional<std::int64_t> modified);
    Written write(const std::vector<std::string>& parts, source::ByteStream& bytes, std::optional<std::int64_t> modified,
                  const std::stop_token& stop);
    // Counts bytes of a scratch file against what the archive may write; false past the bound.
    bool take(std::uint64_t bytes);

    // The folder (made now if it is not yet), and the folder for scratch files; empty when it
    // cannot be made.
    const std::string& path();
    const std::string& scratch();

private:
    // A copy being written: the folder it is in and the file.
    struct Copy {
        os::UniqueFd folder;
        os::UniqueFd file;
    };
    // The open file a copy goes into, its folders made and entered without following links;
    // nothing when something of another member stands in the way.
    Outcome<std::optional<Copy>> create(const std::vector<std::string>& parts);
    Written finish(const std::vector<std::string>& parts, const Copy& copy, std::optional<std::int64_t> modified,
                   const std::string& problem);

    bool made();

    Maker make_;
    std::string folder_;
    std::string scratch_;
    std::uint64_t maxBytes_;
    std::uint64_t written_ = 0;
};

} // namespace qv
