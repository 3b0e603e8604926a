#pragma once

#include "ByteStream.h"
#include "base/Outcome.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>

struct archive;

namespace qv::source {

// The kinds of archive the program reads (through libarchive). A file compressed on its own
// (.gz, .xz, ...) is an archive of one member.
enum class ArchiveFormat { Zip, Tar, SevenZip, Rar, Cpio, Ar, Iso9660, Compressed };

// One entry of an archive as it stores it.
struct ArchiveMember {
    enum class Kind { File, Folder, Link, Other };
    // The path inside the archive as stored: UTF-8 where the archive says so or the bytes are
    // valid UTF-8; a Zip name that is neither is read as code page 437, as Zip tools write them;
    // other names keep their bytes. Empty for a compressed single file that stores no name.
    std::string name;
    Kind kind = Kind::File;
    std::optional<std::int64_t> modified; // seconds since the epoch, when the archive stores it
    bool encrypted = false;
};

// Bounds on what reading one archive may unpack: past them it is a bomb, not an archive.
struct UnpackLimits {
    std::uint64_t maxRatio = 1000; // bytes unpacked per byte read from the archive ...
    std::uint64_t ratioFloor = std::uint64_t{64} << 20; // ... once this much has been unpacked
};

// Reads an archive front to back: its members one after the other, and each member's bytes as a
// stream, without writing anything anywhere. Only the formats and compressions the program
// names are read (zip, tar, 7z, rar, cpio, ar, ISO 9660; gzip, bzip2, xz, lzma, zstd, lz4,
// compress): never every reader libarchive has, some of which take plain text for archives.
class ArchiveReader {
public:
    // Opens an archive file, or an archive held in memory (which must outlive the reader). A
    // file that is no archive of these kinds, or whose start is damaged, fails with the reason.
    static Outcome<std::unique_ptr<ArchiveReader>> Open(const std::string& path, const std::string& password,
                                                        const UnpackLimits& limits = {});
    static Outcome<std::unique_ptr<ArchiveReader>> OpenMemory(std::string_view bytes, const std::string& password,
                                                              const UnpackLimits& limits = {});
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    // Known from the opening on (the first member is read then).
    [[nodiscard]] ArchiveFormat format() const { return format_; }

    // The next member; nothing after the last one; the reason when the archive is damaged there.
    Outcome<std::optional<ArchiveMember>> next();
    // The bytes of the member next() gave. The stream ends early, with an error, when the bytes
    // are damaged, cannot be decrypted, or unpack past the limits: error() then tells why.
    std::unique_ptr<ByteStream> data();
    // Goes past the rest of the member next() gave, looking at the stop request as it goes (a
    // member of a compressed or solid archive is unpacked to be passed over). Fails like data().
    bool skip(const std::stop_token& stop);
    // Why the archive or a member's bytes failed last; empty when nothing did.
    [[nodiscard]] const std::string& error() const { return error_; }

private:
    ArchiveReader(archive* a, const UnpackLimits& limits);
    Outcome<std::optional<ArchiveMember>> readHeader();
    [[nodiscard]] bool rar5Encrypted(std::uint64_t entry);
    static Outcome<std::unique_ptr<ArchiveReader>> Started(archive* a, int opened, std::string_view start, const UnpackLimits& limits,
                                                           std::string path, std::string_view memory);
    friend class MemberStream;
    // Reads member bytes; 0 at the member's end or on a failure (then error_ says which).
    std::size_t read(std::uint8_t* out, std::size_t size);

    archive* a_;
    ArchiveFormat format_ = ArchiveFormat::Compressed;
    UnpackLimits limits_;
    std::uint64_t unpacked_ = 0;
    bool failed_ = false; // a member's bytes failed: the archive is read no further
    bool storesName_ = false; // a compressed single file whose compression stored its name
    std::string path_; // what is read: a file's path, or bytes in memory
    std::string_view memory_;
    std::optional<std::set<std::uint64_t>> rar5Encrypted_; // what libarchive does not tell of RAR 5
    std::uint64_t entries_ = 0; // members given so far
    std::optional<Outcome<std::optional<ArchiveMember>>> first_; // read at the opening, not yet given
    std::string error_;
};

// Whether a file's first bytes begin an archive of one of the kinds read (damaged or not):
// what a file whose name says archive must show before it is taken for one.
bool LooksLikeArchive(std::string_view firstBytes);

// Whether a file's name says archive or compressed file, by its extension, in any case.
bool IsArchiveName(std::string_view name);

// The name of a compressed single file's member when the compression stored none: the file's
// name without its compression suffix ("app.log.xz" -> "app.log", "a.tgz" -> "a.tar").
std::string CompressedMemberName(std::string_view fileName);

} // namespace qv::source
