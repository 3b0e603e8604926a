/*
 * Writes test archives to disk in three ways. makeArchive sets up a libarchive writer in a fixed
 * order: add the compression filter, set the format, apply any options, open the file, then write
 * each entry's header and data. makeCompressed runs the same writer with the raw format, which
 * writes the bytes of a single entry and no header. makeStoredRar builds RAR 4 or 5 bytes by hand,
 * using zlib's crc32 for the checksums, and writes them in one go. Every entry point first creates
 * the target's parent folder, and check turns any libarchive failure into a std::runtime_error.
 */
#include "support/ArchiveBuilder.h"

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <locale.h>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace qvtest {
namespace {

using Writer = std::unique_ptr<archive, int (*)(archive*)>;

// Only statuses below ARCHIVE_WARN throw, so warnings let the write go on. The message is
// libarchive's own error text, or "?" when it has none.
void check(archive* a, int status, const char* what)
{
    if (status < ARCHIVE_WARN)
        throw std::runtime_error(std::string(what) + ": " + (archive_error_string(a) != nullptr ? archive_error_string(a) : "?"));
}

// Compression::None adds no filter, so the writer's output is the bare format.
void setCompression(archive* a, Compression c)
{
    switch (c) {
    case Compression::None: break;
    case Compression::Gzip: check(a, archive_write_add_filter_gzip(a), "gzip"); break;
    case Compression::Bzip2: check(a, archive_write_add_filter_bzip2(a), "bzip2"); break;
    case Compression::Xz: check(a, archive_write_add_filter_xz(a), "xz"); break;
    case Compression::Lzma: check(a, archive_write_add_filter_lzma(a), "lzma"); break;
    case Compression::Zstd: check(a, archive_write_add_filter_zstd(a), "zstd"); break;
    case Compression::Lz4: check(a, archive_write_add_filter_lz4(a), "lz4"); break;
    case Compression::Compress: check(a, archive_write_add_filter_compress(a), "compress"); break;
    }
}

void setFormat(archive* a, ArchiveKind k)
{
    switch (k) {
    case ArchiveKind::Pax: check(a, archive_write_set_format_pax_restricted(a), "pax"); break;
    case ArchiveKind::Ustar: check(a, archive_write_set_format_ustar(a), "ustar"); break;
    case ArchiveKind::GnuTar: check(a, archive_write_set_format_gnutar(a), "gnutar"); break;
    case ArchiveKind::SevenZip: check(a, archive_write_set_format_7zip(a), "7zip"); break;
    case ArchiveKind::Cpio: check(a, archive_write_set_format_cpio_newc(a), "cpio"); break;
    case ArchiveKind::Ar: check(a, archive_write_set_format_ar_svr4(a), "ar"); break;
    case ArchiveKind::Iso9660:
        check(a, archive_write_set_format_iso9660(a), "iso9660");
        // Rock Ridge keeps the names and dates as given.
        check(a, archive_write_set_format_option(a, "iso9660", "rockridge", "1"), "rockridge");
        break;
    case ArchiveKind::Zip: check(a, archive_write_set_format_zip(a), "zip"); break;
    }
}

// The size defaults to 0, and only a File sets a real size. For example, content "ab" with repeat
// 3 declares 6 bytes and then writes "ab" three times. Symlinks and hardlinks keep their target in
// `content` and carry no data.
void writeEntry(archive* a, const ArchiveEntry& e)
{
    const std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(), archive_entry_free);
    archive_entry_set_pathname(entry.get(), e.name.c_str());
    archive_entry_set_mtime(entry.get(), static_cast<time_t>(e.modified), 0);
    archive_entry_set_perm(entry.get(), 0644);
    archive_entry_set_size(entry.get(), 0);
    switch (e.kind) {
    case ArchiveEntry::Kind::File:
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_size(entry.get(), static_cast<la_int64_t>(e.content.size() * e.repeat));
        break;
    case ArchiveEntry::Kind::Folder: archive_entry_set_filetype(entry.get(), AE_IFDIR); break;
    case ArchiveEntry::Kind::Symlink:
        archive_entry_set_filetype(entry.get(), AE_IFLNK);
        archive_entry_set_symlink(entry.get(), e.content.c_str());
        break;
    case ArchiveEntry::Kind::Hardlink:
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_size(entry.get(), 0);
        archive_entry_set_hardlink(entry.get(), e.content.c_str());
        break;
    case ArchiveEntry::Kind::Fifo: archive_entry_set_filetype(entry.get(), AE_IFIFO); break;
    case ArchiveEntry::Kind::Device:
        archive_entry_set_filetype(entry.get(), AE_IFCHR);
        // A character device with major number 1 and minor number 3.
        archive_entry_set_rdev(entry.get(), makedev(1, 3));
        break;
    }
    // The header must go out before any data, and its declared size must match the bytes written
    // after it.
    check(a, archive_write_header(a, entry.get()), "header");
    if (e.kind != ArchiveEntry::Kind::File || e.content.empty())
        return;
    // A short write is turned into ARCHIVE_FATAL, which is below ARCHIVE_WARN, so check throws
    // with libarchive's message.
    for (unsigned k = 0; k < e.repeat; ++k)
        if (archive_write_data(a, e.content.data(), e.content.size()) != static_cast<la_ssize_t>(e.content.size()))
            check(a, ARCHIVE_FATAL, "data");
}

// A bare file name has an empty parent path, so no folder is created for it.
void makeFolderOf(const std::string& path)
{
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty())
        std::filesystem::create_directories(folder);
}

} // namespace

// Names are given in UTF-8: libarchive reads them in the current locale's character set.
class InUtf8 {
public:
    // uselocale changes only this thread's locale. The previous locale is kept so the destructor
    // can put it back, even when the write throws.
    InUtf8() : previous_(::uselocale(utf8())) { }
    ~InUtf8() { ::uselocale(previous_); }
    // Copying is deleted because a copy would restore the saved locale a second time.
    InUtf8(const InUtf8&) = delete;
    InUtf8& operator=(const InUtf8&) = delete;

private:
    // The C.UTF-8 locale is created once and reused by every guard for the rest of the process.
    static locale_t utf8()
    {
        static const locale_t loc = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        return loc;
    }
    locale_t previous_;
};

void makeArchive(const std::string& path, ArchiveKind kind, Compression compression, const std::vector<ArchiveEntry>& entries,
                 const std::string& options)
{
    // The guard is made first, so every libarchive call below, including close, reads the names as
    // UTF-8.
    const InUtf8 utf8;
    makeFolderOf(path);
    // The Writer frees the archive on every exit path, including when check throws.
    const Writer a(archive_write_new(), archive_write_free);
    setCompression(a.get(), compression);
    setFormat(a.get(), kind);
    if (!options.empty())
        check(a.get(), archive_write_set_options(a.get(), options.c_str()), "options");
    check(a.get(), archive_write_open_filename(a.get(), path.c_str()), "open");
    for (const ArchiveEntry& e : entries)
        writeEntry(a.get(), e);
    // Close flushes the buffered output, so checking it catches a write that fails at the end.
    check(a.get(), archive_write_close(a.get()), "close");
}

// Unlike makeArchive, this does not switch to UTF-8: the raw format stores no name, so the "data"
// name never reaches the file.
void makeCompressed(const std::string& path, Compression compression, const std::string& content)
{
    makeFolderOf(path);
    const Writer a(archive_write_new(), archive_write_free);
    setCompression(a.get(), compression);
    check(a.get(), archive_write_set_format_raw(a.get()), "raw");
    check(a.get(), archive_write_open_filename(a.get(), path.c_str()), "open");
    writeEntry(a.get(), ArchiveEntry{"data", content});
    check(a.get(), archive_write_close(a.get()), "close");
}

namespace {

// Encodes 7 bits per byte, lowest bits first, and sets the high bit when more bytes follow. For
// example, 300 becomes 0xAC 0x02. Zero still writes one 0x00 byte, because the loop body runs once
// before the test.
void vint(std::string& out, std::uint64_t v)
{
    do {
        auto b = static_cast<unsigned char>(v & 0x7F);
        v >>= 7;
        if (v != 0)
            b |= 0x80;
        out += static_cast<char>(b);
    } while (v != 0);
}

// Writes little-endian, lowest byte first, and keeps only `bytes` bytes. For example, 0x1234 with
// bytes = 2 becomes 0x34 0x12.
void le(std::string& out, std::uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::uint32_t crcOf(const std::string& bytes)
{
    return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// A RAR 5 block: CRC32 of what follows, the size of the rest, the rest.
std::string rar5Block(const std::string& body)
{
    // For example, a 3-byte body gives 4 CRC bytes, 1 size byte and the 3 body bytes, 8 bytes in
    // all.
    std::string sized;
    vint(sized, body.size());
    sized += body;
    std::string block;
    le(block, crcOf(sized), 4);
    return block + sized;
}

std::string rar5(const std::vector<ArchiveEntry>& entries, bool encrypted)
{
    std::string out("Rar!\x1A\x07\x01\x00", 8);
    out += rar5Block(std::string("\x01\x00\x00", 3)); // the main header: no flags
    // Each file's header block is followed straight away by its content bytes, since stored files
    // are not compressed.
    for (const ArchiveEntry& e : entries) {
        std::string extra;
        if (encrypted) {
            std::string record;
            vint(record, 0x01); // file encryption: AES-256, version 0, no flags
            vint(record, 0);
            vint(record, 0);
            record += '\x0F'; // KDF count
            record += std::string(32, '\x5A'); // salt and IV
            // The extra area holds the record's length as a vint, then the record itself.
            vint(extra, record.size());
            extra += record;
        }
        std::string body;
        vint(body, 2); // a file
        vint(body, (encrypted ? 0x01 : 0) | 0x02); // an extra area, a data area
        if (encrypted)
            vint(body, extra.size());
        // This size and the one two lines below are both the content's length, because a stored
        // file's packed and unpacked bytes are the same.
        vint(body, e.content.size());
        vint(body, 0x02 | 0x04); // a Unix time and a CRC32 follow
        vint(body, e.content.size());
        vint(body, 0100644); // a plain file, as st_mode says it
        // The date is cut to its low 4 bytes by le.
        le(body, static_cast<std::uint64_t>(e.modified), 4);
        le(body, crcOf(e.content), 4);
        vint(body, 0); // stored
        vint(body, 1); // made on Unix
        vint(body, e.name.size());
        body += e.name + extra;
        out += rar5Block(body) + e.content;
    }
    return out + rar5Block(std::string("\x05\x00\x00", 3));
}

// A RAR 4 block: the low half of the CRC32 of what follows, then it.
std::string rar4Block(const std::string& body)
{
    // For example, a CRC of 0x89ABCDEF keeps only 0xCDEF, written as 0xEF 0xCD.
    std::string block;
    le(block, crcOf(body) & 0xFFFF, 2);
    return block + body;
}

// Packs the local time into one 32-bit value: years since 1980 from bit 25, month 1–12 from bit
// 21, day from bit 16, hour from bit 11, minute from bit 5, and seconds halved in the low bits.
// For example, 13:05:41 stores hour 13, minute 5 and 20 in the seconds field, so odd seconds lose
// one. Because the conversion uses local time, the result depends on the machine's time zone.
std::uint32_t dosTime(long long seconds)
{
    const auto t = static_cast<std::time_t>(seconds);
    std::tm local{};
    ::localtime_r(&t, &local);
    return static_cast<std::uint32_t>((local.tm_year - 80) << 25 | (local.tm_mon + 1) << 21 | local.tm_mday << 16 | local.tm_hour << 11 |
                                      local.tm_min << 5 | local.tm_sec / 2);
}

std::string rar4(const std::vector<ArchiveEntry>& entries, bool encrypted)
{
    std::string out("Rar!\x1A\x07\x00", 7);
    out += rar4Block(std::string("\x73\x00\x00\x0D\x00\x00\x00\x00\x00\x00\x00", 11)); // the archive header
    for (const ArchiveEntry& e : entries) {
        std::string body;
        body += '\x74';
        le(body, 0x8000 | (encrypted ? 0x04 : 0), 2); // the data's size follows; encrypted
        // The 32 counts the 2 CRC bytes that rar4Block puts in front, plus the 30 fixed bytes
        // written here (1+2+2+4+4+1+4+4+1+1+2+4). The name comes after them.
        le(body, 32 + e.name.size(), 2);
        // Packed size and unpacked size, equal because the file is stored.
        le(body, e.content.size(), 4);
        le(body, e.content.size(), 4);
        body += '\x03'; // made on Unix
        le(body, crcOf(e.content), 4);
        le(body, dosTime(e.modified), 4);
        body += '\x1D'; // version 2.9 unpacks it
        body += '\x30'; // stored
        le(body, e.name.size(), 2);
        le(body, 0100644, 4); // a plain file, as st_mode says it
        // The name goes inside the block, so the 16-bit CRC covers it too.
        out += rar4Block(body + e.name) + e.content;
    }
    return out + rar4Block(std::string("\x7B\x00\x40\x07\x00", 5));
}

} // namespace

// Any version other than 5 writes RAR 4.
void makeStoredRar(const std::string& path, int version, const std::vector<ArchiveEntry>& entries, bool encrypted)
{
    makeFolderOf(path);
    std::ofstream(path, std::ios::binary) << (version == 5 ? rar5(entries, encrypted) : rar4(entries, encrypted));
}

} // namespace qvtest
