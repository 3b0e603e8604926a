// qvsearch inside archives of every kind and compressed files: rows, listings, copies, dates,
// names, nesting, damage, and what is no archive though named like one.
#include "cli/CliRun.h"
#include "support/ArchiveBuilder.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/ZipBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

using qvtest::ArchiveEntry;
using qvtest::ArchiveKind;
using qvtest::CliRun;
using qvtest::Compression;
using qvtest::contains;
using qvtest::fields;
using qvtest::outputLines;
using qvtest::qvsearch;
using qvtest::rowNames;
using V = std::vector<std::string>;

constexpr long long kStored = 981173106; // 3 February 2001, 04:05:06 UTC

const std::string kReport = "an invoice\nnothing here\ninvoice again\n";
// The length 15 is passed so the zero byte in the middle is kept. Built from the literal alone,
// the string would stop at that byte.
const std::string kData = std::string("\x01\x02 invoice \x00 end", 15);

// Three members, of which only report.txt and data.bin hold "invoice". With flat set, the report
// has no docs/ folder, for formats that cannot store folders.
std::vector<ArchiveEntry> members(bool flat)
{
    ArchiveEntry report{flat ? "report.txt" : "docs/report.txt", kReport};
    report.modified = kStored;
    return {report, {"data.bin", kData}, {"notes.txt", "no match"}};
}

// Makes an archive of members(flat) at the path it is given, and checks that qvsearch finds,
// lists and copies its members.
void expectSearchedInside(const std::string& name, const std::function<void(const std::string&, bool)>& make, bool flat)
{
    SCOPED_TRACE(name);
    qvtest::TempDir dir;
    make(dir.path() + name, flat);
    // -z opens archives and -n lists the matching lines under each row.
    const CliRun r = qvsearch(dir, {"-z", "-n", "invoice", "."});
    EXPECT_EQ(r.status, 0) << r.err;
    const V lines = outputLines(r.out);
    const std::string report = flat ? "report.txt" : "docs/report.txt";
    // A walk of the unpacked folder's order: its files, then its folders.
    ASSERT_EQ(rowNames(r.out), (V{"data.bin", report})) << r.out;
    // Five lines: the data.bin row and its one listed line, then the report row and its two listed
    // lines.
    ASSERT_EQ(lines.size(), 5U) << r.out;
    const V bin = fields(lines[0]), text = fields(lines[2]);
    // The second field names the archive, relative to the searched folder, instead of a folder.
    EXPECT_EQ(bin[1], "./" + name);
    EXPECT_EQ(bin[2], "1");
    // Third field is the match count, fourth is T or B for text or binary, fifth is the size,
    // sixth the date, seventh the path of the extracted copy.
    EXPECT_EQ(bin[3], "B");
    EXPECT_EQ(text[1], "./" + name);
    EXPECT_EQ(text[2], "2");
    EXPECT_EQ(text[3], "T");
    // The member's own size, 40 bytes of kReport, not the archive's size.
    EXPECT_EQ(text[4], std::to_string(kReport.size()));
    EXPECT_TRUE(contains(text[5], "2001")) << text[5];
    EXPECT_EQ(lines[3], "\t1\tan invoice");
    EXPECT_EQ(lines[4], "\t3\tinvoice again");
    EXPECT_TRUE(text[6].ends_with("/" + name + "/" + report)) << text[6];
    // Three searched: notes.txt is counted even though it has no row.
    EXPECT_TRUE(contains(r.err, "Found 3 matches in 2 files of 3 searched")) << r.err;
}

TEST(QvsearchArchives, EveryFormatIsSearchedInsideWithRowsListingsCopiesAndDates)
{
    const struct {
        std::string name;
        ArchiveKind kind;
        Compression compression;
    } cases[] = {
        {"a.tar", ArchiveKind::Pax, Compression::None},      {"ustar.tar", ArchiveKind::Ustar, Compression::None},
        {"gnu.tar", ArchiveKind::GnuTar, Compression::None}, {"a.tar.gz", ArchiveKind::Pax, Compression::Gzip},
        {"a.tgz", ArchiveKind::GnuTar, Compression::Gzip},   {"a.tar.bz2", ArchiveKind::Pax, Compression::Bzip2},
        {"a.tbz2", ArchiveKind::Pax, Compression::Bzip2},    {"a.tar.xz", ArchiveKind::Pax, Compression::Xz},
        {"a.txz", ArchiveKind::Pax, Compression::Xz},        {"a.tar.zst", ArchiveKind::Pax, Compression::Zstd},
        {"a.tzst", ArchiveKind::Pax, Compression::Zstd},     {"a.tar.lz4", ArchiveKind::Pax, Compression::Lz4},
        {"a.tar.lzma", ArchiveKind::Pax, Compression::Lzma}, {"a.7z", ArchiveKind::SevenZip, Compression::None},
        {"a.cpio", ArchiveKind::Cpio, Compression::None},    {"liba.a", ArchiveKind::Ar, Compression::None},
        {"a.iso", ArchiveKind::Iso9660, Compression::None},  {"a.zip", ArchiveKind::Zip, Compression::None},
        {"a.jar", ArchiveKind::Zip, Compression::None},
    };
    // ar is the only kind built flat, so its report row is "report.txt".
    for (const auto& c : cases)
        expectSearchedInside(
            c.name, [&](const std::string& path, bool flat) { qvtest::makeArchive(path, c.kind, c.compression, members(flat)); },
            c.kind == ArchiveKind::Ar); // ar keeps no folders
    // RAR cannot be made with free tools: stored files written as the format lays them out.
    for (const int version : {4, 5})
        expectSearchedInside(
            "v" + std::to_string(version) + ".rar",
            [&](const std::string& path, bool) { qvtest::makeStoredRar(path, version, members(false)); }, false);
}

TEST(QvsearchArchives, EncryptedRarMembersAreAnErrorAndNeverSearchedAsContent)
{
    // The bytes here are the text itself, so a search of them as content would find it.
    for (const int version : {4, 5}) {
        SCOPED_TRACE(version);
        qvtest::TempDir dir;
        qvtest::makeStoredRar(dir.path() + "secret.rar", version, {{"a.txt", "an invoice in plain sight"}}, true);
        const CliRun r = qvsearch(dir, {"-z", "invoice", "."});
        // Status 2 marks the error. The empty output shows that no row came from reading the
        // member's bytes as content.
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(contains(r.err, "Archive Error: Error in archive: ./secret.rar")) << r.err;
    }
}

TEST(QvsearchArchives, ACompressedFileIsAnArchiveOfOneMemberNamedAsItWasStored)
{
    qvtest::TempDir dir;
    dir.write("app.log.1", "start\nan invoice\n");
    dir.write("original.log", "an invoice\n");
    // Made with the gzip tool so the files keep their stored names. renamed.gz still holds the
    // name original.log.
    ASSERT_EQ(qvtest::runShell("cd " + qvtest::shellQuote(dir.path()) +
                               " && gzip app.log.1 && gzip original.log && "
                               "mv original.log.gz renamed.gz")
                  .status,
              0);
    const struct {
        std::string file;
        Compression compression;
    } compressed[] = {{"bare.gz", Compression::Gzip}, {"b.bz2", Compression::Bzip2}, {"x.log.xz", Compression::Xz},
                      {"l.lzma", Compression::Lzma},  {"z.zst", Compression::Zstd},  {"f.lz4", Compression::Lz4},
                      {"c.Z", Compression::Compress}};
    // These are made without a stored name, so each member is named as its file minus the last
    // suffix: "x.log.xz" gives "x.log" and "c.Z" gives "c".
    for (const auto& c : compressed)
        qvtest::makeCompressed(dir.path() + c.file, c.compression, "one invoice\n");
    CliRun r = qvsearch(dir, {"-z", "invoice", "."});
    EXPECT_EQ(r.status, 0) << r.err;
    // gzip's stored names first, then the files' names without their suffixes.
    EXPECT_EQ(rowNames(r.out), (V{"app.log.1", "b", "bare", "c", "f", "l", "original.log", "x.log", "z"})) << r.out;
    for (const std::string& line : outputLines(r.out))
        EXPECT_TRUE(fields(line)[6].ends_with("/" + fields(line)[0])) << line;
    // The masks and type boxes take the member, by its name and its bytes.
    EXPECT_EQ(rowNames(qvsearch(dir, {"-z", "-f", "*.log", "invoice", "."}).out), (V{"original.log", "x.log"}));
    // Every member is text, so --no-text leaves nothing to find and the status is 1.
    EXPECT_EQ(qvsearch(dir, {"-z", "--no-text", "invoice", "."}).status, 1);
    // Only with the archive option on: without it, a compressed file is its bytes (lz4 keeps
    // short texts as they are), never a member.
    r = qvsearch(dir, {"invoice", "."});
    for (const std::string& line : outputLines(r.out)) {
        // "./" as the second field and an empty copy path show the file was searched as a plain
        // file, not opened as an archive.
        EXPECT_EQ(fields(line)[1], "./") << line;
        EXPECT_EQ(fields(line)[6], "") << line;
    }
}

TEST(QvsearchArchives, WhatIsNamedLikeAnArchiveButHoldsNoneIsSearchedAsItIs)
{
    qvtest::TempDir dir;
    // Each of these files has an archive's name but holds plain text or nothing.
    dir.write("fake.7z", "an invoice, not an archive\n");
    dir.write("fake.tar.gz", "an invoice, plain text\n");
    dir.write("fake.zip", "an invoice, but no PK\n"); // a .zip must begin as one
    dir.write("empty.gz", "");
    CliRun r = qvsearch(dir, {"-z", "invoice", "."});
    EXPECT_EQ(r.status, 0) << r.err;
    // fake.zip is neither an archive nor a row, empty.gz has nothing to match, and neither
    // produces an error.
    EXPECT_EQ(rowNames(r.out), (V{"fake.7z", "fake.tar.gz"}));
    EXPECT_EQ(fields(outputLines(r.out)[0])[1], "./");
    EXPECT_FALSE(contains(r.err, "Error")) << r.err;
    // Met only by the walk for archives, not by the user's masks: not searched.
    EXPECT_EQ(qvsearch(dir, {"-z", "-f", "*.txt", "invoice", "."}).status, 1);
}

TEST(QvsearchArchives, ArchivesInsideArchivesAreSearchedThreeDeepAndNamedByBoth)
{
    qvtest::TempDir dir;
    qvtest::TempDir parts;
    // The nesting is built inside out in a separate folder. l4.zip goes into sub.tar, which goes
    // into inner.zip, which goes into outer.tar.gz. Each archive is read back as bytes to become a
    // member of the next.
    qvtest::makeZip(parts.path() + "l4.zip", {{"deepest.txt", "invoice four", qvtest::ZipMember::Encryption::None, "", false, true}});
    qvtest::makeArchive(parts.path() + "sub.tar", ArchiveKind::Pax, Compression::None,
                        {{"deeper.txt", "invoice three"}, {"l4.zip", qvtest::readFile(parts.path() + "l4.zip")}});
    qvtest::makeZip(parts.path() + "inner.zip", {{"deep.txt", "invoice two"}, {"sub.tar", qvtest::readFile(parts.path() + "sub.tar")}});
    qvtest::makeArchive(dir.path() + "outer.tar.gz", ArchiveKind::Pax, Compression::Gzip,
                        {{"top.txt", "invoice one"}, {"pack/inner.zip", qvtest::readFile(parts.path() + "inner.zip")}});
    const CliRun r = qvsearch(dir, {"-z", "invoice", "."});
    EXPECT_EQ(r.status, 0) << r.err;
    // The fourth archive is not opened: it is searched as the bytes it is (stored, so it shows).
    EXPECT_EQ(rowNames(r.out),
              (V{"top.txt", "pack/inner.zip/deep.txt", "pack/inner.zip/sub.tar/deeper.txt", "pack/inner.zip/sub.tar/l4.zip"}))
        << r.out;
    for (const std::string& line : outputLines(r.out)) {
        // Every row, however deep, names the outermost archive as its place.
        EXPECT_EQ(fields(line)[1], "./outer.tar.gz");
        EXPECT_TRUE(fields(line)[6].ends_with("/outer.tar.gz/" + fields(line)[0])) << line;
    }
    // A Debian package: an ar archive of compressed tar archives.
    qvtest::TempDir deb;
    qvtest::makeArchive(parts.path() + "data.tar.xz", ArchiveKind::GnuTar, Compression::Xz, {{"./usr/share/doc/x/README", "an invoice"}});
    qvtest::makeArchive(deb.path() + "x_1.0_amd64.deb", ArchiveKind::Ar, Compression::None,
                        {{"debian-binary", "2.0\n"}, {"data.tar.xz", qvtest::readFile(parts.path() + "data.tar.xz")}});
    // The member's leading "./" is dropped, so the row is data.tar.xz/usr/share/doc/x/README.
    EXPECT_EQ(rowNames(qvsearch(deb, {"-z", "invoice", "."}).out), V{"data.tar.xz/usr/share/doc/x/README"});
}

TEST(QvsearchArchives, DamagedArchivesAreNamedAndKeepWhatCameBeforeTheDamage)
{
    std::vector<ArchiveEntry> entries;
    // Forty members, each "an invoice" followed by 20000 copies of one letter. Cutting the archive
    // in half leaves about twenty whole members in the stream formats.
    for (int i = 0; i < 40; ++i)
        entries.push_back({"m" + std::to_string(100 + i) + ".txt", "an invoice\n" + std::string(20000, static_cast<char>('a' + i % 26))});
    const struct {
        std::string name;
        ArchiveKind kind;
        Compression compression;
        bool keepsEarlierRows;
    } cases[] = {{"a.tar.gz", ArchiveKind::Pax, Compression::Gzip, true},   {"a.tar.xz", ArchiveKind::Pax, Compression::Xz, true},
                 {"a.tar", ArchiveKind::Pax, Compression::None, true},      {"a.cpio", ArchiveKind::Cpio, Compression::None, true},
                 {"a.7z", ArchiveKind::SevenZip, Compression::None, false}, {"a.zip", ArchiveKind::Zip, Compression::None, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qvtest::TempDir dir;
        qvtest::makeArchive(dir.path() + c.name, c.kind, c.compression, entries);
        std::string bytes = qvtest::readFile(dir.path() + c.name);
        // The archive is overwritten with its first half.
        dir.write(c.name, bytes.substr(0, bytes.size() / 2));
        dir.write("plain.txt", "an invoice\n");
        const CliRun r = qvsearch(dir, {"-z", "invoice", "."});
        EXPECT_EQ(r.status, 2) << r.err;
        const bool zip = c.kind == ArchiveKind::Zip;
        EXPECT_TRUE(
            contains(r.err, zip ? "Zip File Error: Error in Zip file: ./" + c.name : "Archive Error: Error in archive: ./" + c.name))
            << r.err;
        const V rows = rowNames(r.out);
        ASSERT_FALSE(rows.empty());
        // The plain file's row is still there, and it comes first.
        EXPECT_EQ(rows.front(), "plain.txt");
        if (c.keepsEarlierRows) {
            // More than five rows and fewer than 41 means some members before the cut were found,
            // but not all forty plus the plain file.
            EXPECT_GT(rows.size(), 5U) << r.out; // the members before the damage
            EXPECT_LT(rows.size(), 41U) << r.out;
        } else {
            EXPECT_EQ(rows.size(), 1U) << r.out; // a directory at the end: nothing can be trusted
        }
    }
}

TEST(QvsearchArchives, MemberNamesAreTheSameWhateverTheLocale)
{
    qvtest::TempDir dir;
    qvtest::makeArchive(dir.path() + "pax.tar", ArchiveKind::Pax, Compression::None, {{"caf\xC3\xA9.txt", "invoice"}});
    qvtest::makeArchive(dir.path() + "gnu.tar", ArchiveKind::GnuTar, Compression::None, {{"latin\xE9.txt", "invoice"}});
    qvtest::makeArchive(dir.path() + "s.7z", ArchiveKind::SevenZip, Compression::None, {{"\xE6\x97\xA5\xE6\x9C\xAC.txt", "invoice"}});
    qvtest::makeZip(dir.path() + "z.zip", {{"\xC3\xBC"
                                            "ber.txt",
                                            "invoice"}});
    // In the order of the archives' names: gnu.tar, pax.tar, s.7z, z.zip.
    const V expected = {"latin\xE9.txt", "caf\xC3\xA9.txt", "\xE6\x97\xA5\xE6\x9C\xAC.txt",
                        "\xC3\xBC"
                        "ber.txt"};
    // One run under the C locale and one under a UTF-8 locale. The member names must come out byte
    // for byte the same in both.
    for (const char* lang : {"LANG=C", "LANG=C.UTF-8 LC_ALL=C.UTF-8"}) {
        SCOPED_TRACE(lang);
        const CliRun r = qvsearch(dir, {"-z", "invoice", "."}, qvtest::withEnv(lang));
        EXPECT_EQ(rowNames(r.out), expected) << r.out;
    }
}

} // namespace
