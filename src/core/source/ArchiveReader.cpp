#include "ArchiveReader.h"

#include "Rar5Encryption.h"

#include "text/AsciiCase.h"
#include "text/Charset.h"
#include "text/Utf8.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <locale.h>
#include <unistd.h>

namespace qv::source {

class MemberStream final : public ByteStream {
public:
    explicit MemberStream(ArchiveReader& reader) : reader_(reader) { }
    std::size_t read(std::span<std::uint8_t> out) override
    {
        const std::size_t n = reader_.read(out.data(), out.size());
        if (n == 0 && !reader_.error().empty())
            error_ = EIO;
        return n;
    }

private:
    ArchiveReader& reader_;
};

namespace {

constexpr std::size_t kReadBlock = std::size_t{128} << 10;

// libarchive turns names into the current locale's character set. So that a name reads the same
// in the window (whose toolkit runs in a UTF-8 locale) and in qvsearch (which runs in the C
// locale), the thread reading an archive works in UTF-8 while libarchive is at work.
class Utf8Names {
public:
    Utf8Names() : previous_(utf8() != static_cast<locale_t>(nullptr) ? ::uselocale(utf8()) : static_cast<locale_t>(nullptr)) { }
    ~Utf8Names()
    {
        if (previous_ != static_cast<locale_t>(nullptr))
            ::uselocale(previous_);
    }
    Utf8Names(const Utf8Names&) = delete;
    Utf8Names& operator=(const Utf8Names&) = delete;

private:
    static locale_t utf8()
    {
        static const locale_t loc = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        return loc;
    }
    locale_t previous_;
};

bool startsWith(std::string_view bytes, std::string_view signature)
{
    return bytes.size() >= signature.size() && bytes.substr(0, signature.size()) == signature;
}

constexpr std::string_view kSevenZipSignature("7z\xBC\xAF\x27\x1C", 6);
constexpr std::string_view kRarSignature("Rar!\x1A\x07", 6);

// The formats by name: every reader libarchive has would take more than archives (its mtree
// reader reads plain text as one). A Zip archive is read by its central directory, as Zip tools
// do: one whose directory is missing or cut is damaged, not read from its local headers. Telling
// an archive by its start (`sniff`), the local headers are all there is. The 7z and RAR readers,
// costly to set up, are set up only for a file that begins with their signature (one compressed
// on its own is read as its member, an archive inside it).
void enableFormats(archive* a, std::string_view start, bool sniff = false)
{
    archive_read_support_filter_gzip(a);
    archive_read_support_filter_bzip2(a);
    archive_read_support_filter_xz(a);
    archive_read_support_filter_lzma(a);
    archive_read_support_filter_zstd(a);
    archive_read_support_filter_lz4(a);
    archive_read_support_filter_compress(a);
    if (sniff)
        archive_read_support_format_zip_streamable(a);
    else
        archive_read_support_format_zip_seekable(a);
    archive_read_support_format_tar(a);
    if (startsWith(start, kSevenZipSignature))
        archive_read_support_format_7zip(a);
    if (startsWith(start, kRarSignature)) {
        archive_read_support_format_rar(a);
        archive_read_support_format_rar5(a);
    }
    archive_read_support_format_cpio(a);
    archive_read_support_format_ar(a);
    archive_read_support_format_iso9660(a);
    // A compressed file that holds no archive is read as its one member.
    archive_read_support_format_raw(a);
}

std::optional<ArchiveFormat> formatOf(archive* a)
{
    switch (archive_format(a) & ARCHIVE_FORMAT_BASE_MASK) {
    case ARCHIVE_FORMAT_ZIP: return ArchiveFormat::Zip;
    case ARCHIVE_FORMAT_TAR: return ArchiveFormat::Tar;
    case ARCHIVE_FORMAT_7ZIP: return ArchiveFormat::SevenZip;
    case ARCHIVE_FORMAT_RAR:
    case ARCHIVE_FORMAT_RAR_V5: return ArchiveFormat::Rar;
    case ARCHIVE_FORMAT_CPIO: return ArchiveFormat::Cpio;
    case ARCHIVE_FORMAT_AR: return ArchiveFormat::Ar;
    case ARCHIVE_FORMAT_ISO9660: return ArchiveFormat::Iso9660;
    case ARCHIVE_FORMAT_RAW:
        // Raw bytes without a compression around them are no archive at all.
        if (archive_filter_count(a) > 1)
            return ArchiveFormat::Compressed;
        return std::nullopt;
    default: return std::nullopt;
    }
}

// A gzip header with its FNAME flag: the compressed file stored the name of what it holds.
bool gzipStoresName(std::string_view start)
{
    return start.size() >= 4 && static_cast<unsigned char>(start[0]) == 0x1F && static_cast<unsigned char>(start[1]) == 0x8B &&
           (static_cast<unsigned char>(start[3]) & 0x08) != 0;
}

std::string errorOf(archive* a, const char* fallback)
{
    const char* e = archive_error_string(a);
    return e != nullptr && *e != '\0' ? e : fallback;
}

std::string memberName(archive_entry* e, ArchiveFormat format)
{
    const char* utf8 = archive_entry_pathname_utf8(e);
    if (utf8 != nullptr && text::IsValidUtf8(utf8))
        return utf8;
    const char* raw = archive_entry_pathname(e);
    if (raw == nullptr)
        return utf8 != nullptr ? utf8 : std::string();
    if (format == ArchiveFormat::Zip && !text::IsValidUtf8(raw))
        if (auto decoded = text::ToUtf8(raw, "ibm-437"))
            return *decoded;
    return raw;
}

ArchiveMember::Kind kindOf(archive_entry* e)
{
    if (archive_entry_hardlink(e) != nullptr)
        return ArchiveMember::Kind::Link;
    switch (archive_entry_filetype(e)) {
    case AE_IFREG: return ArchiveMember::Kind::File;
    case AE_IFDIR: return ArchiveMember::Kind::Folder;
    case AE_IFLNK: return ArchiveMember::Kind::Link;
    default: return ArchiveMember::Kind::Other;
    }
}

} // namespace

ArchiveReader::ArchiveReader(archive* a, const UnpackLimits& limits) : a_(a), limits_(limits) { }

ArchiveReader::~ArchiveReader()
{
    archive_read_free(a_);
}

Outcome<std::unique_ptr<ArchiveReader>> ArchiveReader::Started(archive* a, int opened, std::string_view start, const UnpackLimits& limits,
                                                               std::string path, std::string_view memory)
{
    std::unique_ptr<ArchiveReader> reader(new ArchiveReader(a, limits));
    if (opened != ARCHIVE_OK)
        return Outcome<std::unique_ptr<ArchiveReader>>::failed(errorOf(a, "cannot be read"));
    reader->storesName_ = gzipStoresName(start);
    reader->path_ = std::move(path);
    reader->memory_ = memory;
    reader->first_ = reader->readHeader();
    return reader;
}

Outcome<std::unique_ptr<ArchiveReader>> ArchiveReader::Open(const std::string& path, const std::string& password,
                                                            const UnpackLimits& limits)
{
    const Utf8Names utf8;
    char start[8] = {};
    std::size_t got = 0;
    // O_NONBLOCK: a file that became a FIFO since the walk must not hang the search.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) {
        const ssize_t n = ::pread(fd, start, sizeof start, 0);
        got = n > 0 ? static_cast<std::size_t>(n) : 0;
        ::close(fd);
    }
    archive* a = archive_read_new();
    enableFormats(a, std::string_view(start, got));
    if (!password.empty())
        archive_read_add_passphrase(a, password.c_str());
    const int opened = archive_read_open_filename(a, path.c_str(), kReadBlock);
    return Started(a, opened, std::string_view(start, got), limits, path, {});
}

Outcome<std::unique_ptr<ArchiveReader>> ArchiveReader::OpenMemory(std::string_view bytes, const std::string& password,
                                                                  const UnpackLimits& limits)
{
    const Utf8Names utf8;
    archive* a = archive_read_new();
    enableFormats(a, bytes);
    if (!password.empty())
        archive_read_add_passphrase(a, password.c_str());
    const int opened = archive_read_open_memory(a, bytes.data(), bytes.size());
    return Started(a, opened, bytes.substr(0, 4), limits, {}, bytes);
}

Outcome<std::optional<ArchiveMember>> ArchiveReader::next()
{
    if (first_) {
        auto first = std::move(*first_);
        first_.reset();
        return first;
    }
    return readHeader();
}

Outcome<std::optional<ArchiveMember>> ArchiveReader::readHeader()
{
    using Result = Outcome<std::optional<ArchiveMember>>;
    const Utf8Names utf8;
    if (failed_)
        return Result::failed(error_);
    archive_entry* e = nullptr;
    const int r = archive_read_next_header(a_, &e);
    if (r == ARCHIVE_EOF)
        return std::optional<ArchiveMember>();
    const auto format = formatOf(a_);
    if (r < ARCHIVE_WARN || !format) {
        failed_ = true;
        error_ = format ? errorOf(a_, "damaged") : "not an archive";
        return Result::failed(error_);
    }
    format_ = *format;
    ArchiveMember m;
    m.kind = kindOf(e);
    m.encrypted = archive_entry_is_encrypted(e) != 0 || rar5Encrypted(entries_++);
    if (format_ != ArchiveFormat::Compressed || storesName_)
        m.name = memberName(e, format_);
    // A compressed single file with no date stored says 0.
    if (archive_entry_mtime_is_set(e) != 0 && (format_ != ArchiveFormat::Compressed || archive_entry_mtime(e) != 0))
        m.modified = static_cast<std::int64_t>(archive_entry_mtime(e));
    return std::optional<ArchiveMember>(std::move(m));
}

bool ArchiveReader::rar5Encrypted(std::uint64_t entry)
{
    if ((archive_format(a_) & ARCHIVE_FORMAT_BASE_MASK) != ARCHIVE_FORMAT_RAR_V5)
        return false;
    if (!rar5Encrypted_) {
        const int fd = memory_.data() == nullptr ? ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK) : -1;
        rar5Encrypted_ = Rar5EncryptedFiles([&](std::uint64_t at, std::uint8_t* out, std::size_t n) -> std::size_t {
            if (memory_.data() != nullptr) {
                if (at >= memory_.size())
                    return 0;
                n = std::min<std::size_t>(n, memory_.size() - static_cast<std::size_t>(at));
                std::memcpy(out, memory_.data() + at, n);
                return n;
            }
            const ssize_t got = fd >= 0 ? ::pread(fd, out, n, static_cast<off_t>(at)) : -1;
            return got > 0 ? static_cast<std::size_t>(got) : 0;
        });
        if (fd >= 0)
            ::close(fd);
    }
    return rar5Encrypted_->contains(kAllRar5Files) || rar5Encrypted_->contains(entry);
}

std::size_t ArchiveReader::read(std::uint8_t* out, std::size_t size)
{
    if (failed_ || size == 0)
        return 0;
    const Utf8Names utf8;
    const la_ssize_t n = archive_read_data(a_, out, size);
    if (n < 0) {
        failed_ = true;
        error_ = errorOf(a_, "damaged");
        return 0;
    }
    unpacked_ += static_cast<std::uint64_t>(n);
    const auto packed = static_cast<std::uint64_t>(std::max<la_int64_t>(archive_filter_bytes(a_, -1), 0));
    if (unpacked_ > limits_.ratioFloor && unpacked_ / (packed + 1) > limits_.maxRatio) {
        failed_ = true;
        error_ = "unpacks to more than this archive may hold";
        return 0;
    }
    return static_cast<std::size_t>(n);
}

std::unique_ptr<ByteStream> ArchiveReader::data()
{
    return std::make_unique<MemberStream>(*this);
}

bool ArchiveReader::skip(const std::stop_token& stop)
{
    // Plain archives pass over a member by seeking; compressed and solid ones must unpack it, a
    // block at a time so a stop is seen.
    const bool seeks = archive_filter_count(a_) <= 1 && format_ != ArchiveFormat::SevenZip && format_ != ArchiveFormat::Rar;
    if (seeks) {
        if (archive_read_data_skip(a_) == ARCHIVE_OK)
            return true;
        failed_ = true;
        error_ = errorOf(a_, "damaged");
        return false;
    }
    std::array<std::uint8_t, kReadBlock> block;
    while (!stop.stop_requested())
        if (read(block.data(), block.size()) == 0)
            return !failed_;
    return false;
}

bool LooksLikeArchive(std::string_view firstBytes)
{
    // What begins with a compression's or an archive's own signature is one (damaged or not),
    // without unpacking a byte; the rest is left to the readers' own bids.
    static constexpr std::string_view kSignatures[] = {{"\x1F\x8B", 2},
                                                       {"\x1F\x9D", 2},
                                                       {"BZh", 3},
                                                       {"\xFD"
                                                        "7zXZ\x00",
                                                        6},
                                                       {"\x28\xB5\x2F\xFD", 4},
                                                       {"\x04\x22\x4D\x18", 4},
                                                       kSevenZipSignature,
                                                       kRarSignature,
                                                       {"PK\x03\x04", 4},
                                                       {"!<arch>\n", 8}};
    for (const std::string_view signature : kSignatures)
        if (startsWith(firstBytes, signature))
            return true;
    const Utf8Names utf8;
    archive* a = archive_read_new();
    enableFormats(a, firstBytes, true);
    bool archiveLike = false;
    if (archive_read_open_memory(a, firstBytes.data(), firstBytes.size()) == ARCHIVE_OK) {
        archive_entry* e = nullptr;
        const int r = archive_read_next_header(a, &e);
        // A format that bid for the bytes makes an archive, damaged or cut at the block's end.
        archiveLike = formatOf(a).has_value() ||
                      (r < ARCHIVE_WARN && archive_format(a) != 0 && (archive_format(a) & ARCHIVE_FORMAT_BASE_MASK) != ARCHIVE_FORMAT_RAW);
    } else {
        // A compression that bid, then failed on what the block holds, is a damaged one; bytes
        // that nothing bid for are not an archive.
        // (libarchive says "unrecognized format" with EILSEQ here.)
        archiveLike = archive_errno(a) != EILSEQ;
    }
    archive_read_free(a);
    return archiveLike;
}

bool IsArchiveName(std::string_view name)
{
    static constexpr std::array<std::string_view, 25> kExtensions = {
        ".ZIP", ".JAR", ".WAR",  ".APK", ".TAR", ".TGZ", ".TBZ2", ".TBZ", ".TXZ",  ".TZST", ".TLZ", ".TLZ4", ".GZ",
        ".BZ2", ".XZ",  ".LZMA", ".ZST", ".LZ4", ".Z",   ".7Z",   ".RAR", ".CPIO", ".A",    ".DEB", ".ISO"};
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return false;
    const std::string ext = text::AsciiUpper(name.substr(dot));
    return std::find(kExtensions.begin(), kExtensions.end(), ext) != kExtensions.end();
}

std::string CompressedMemberName(std::string_view fileName)
{
    struct Rename {
        std::string_view suffix, replacement;
    };
    static constexpr std::array<Rename, 13> kRenames = {{{".TGZ", ".tar"},
                                                         {".TBZ2", ".tar"},
                                                         {".TBZ", ".tar"},
                                                         {".TXZ", ".tar"},
                                                         {".TZST", ".tar"},
                                                         {".TLZ", ".tar"},
                                                         {".TLZ4", ".tar"},
                                                         {".GZ", ""},
                                                         {".BZ2", ""},
                                                         {".XZ", ""},
                                                         {".LZMA", ""},
                                                         {".ZST", ""},
                                                         {".LZ4", ""}}};
    const std::string upper = text::AsciiUpper(fileName);
    for (const Rename& r : kRenames)
        if (upper.size() > r.suffix.size() && upper.ends_with(r.suffix))
            return std::string(fileName.substr(0, fileName.size() - r.suffix.size())) + std::string(r.replacement);
    if (upper.size() > 2 && upper.ends_with(".Z"))
        return std::string(fileName.substr(0, fileName.size() - 2));
    return std::string(fileName);
}

} // namespace qv::source
