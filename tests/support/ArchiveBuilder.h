#pragma once

#include <string>
#include <vector>

namespace qvtest {

// One entry of an archive a test makes.
struct ArchiveEntry {
    enum class Kind { File, Folder, Symlink, Hardlink, Fifo, Device };
    std::string name;
    std::string content; // a file's bytes; a link's target
    Kind kind = Kind::File;
    long long modified = 1000000000; // the stored date, seconds since the epoch
    unsigned repeat = 1; // a file's bytes are `content` this many times over
};

// The archive formats and compressions tests make archives in (with libarchive's writers).
enum class ArchiveKind { Pax, Ustar, GnuTar, SevenZip, Cpio, Ar, Iso9660, Zip };
enum class Compression { None, Gzip, Bzip2, Xz, Lzma, Zstd, Lz4, Compress };

// Writes an archive of the entries; throws when libarchive refuses. `options` are libarchive's
// format options ("7zip:compression=deflate").
void makeArchive(const std::string& path, ArchiveKind kind, Compression compression, const std::vector<ArchiveEntry>& entries,
                 const std::string& options = {});
// Writes bytes compressed on their own, as gzip, xz or the like do to one file (no name stored).
void makeCompressed(const std::string& path, Compression compression, const std::string& content);

// Writes a RAR archive of stored (uncompressed) files, version 4 or 5, byte by byte as the RAR
// format's description lays it out (no free tool writes RAR); 7-Zip's test of it passes. With
// `encrypted`, each file is marked as encrypted with AES (and its bytes are not the content).
void makeStoredRar(const std::string& path, int version, const std::vector<ArchiveEntry>& entries, bool encrypted = false);

} // namespace qvtest
