// Archives from anywhere: every way a member name can point elsewhere, links, devices,
// duplicates, bombs, passwords, damaged and cut bytes, ZIP64, and links planted in the temporary
// folder.
#include "hostile/RunFixture.h"
#include "regex/Regex.h"
#include "search/ArchiveSearch.h"
#include "search/ExtractionFolder.h"
#include "search/SearchRun.h"
#include "support/ArchiveBuilder.h"
#include "support/ZipBuilder.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using qvtest::ZipMember;
using V = std::vector<std::string>;
using Enc = ZipMember::Encryption;

// Entries of a folder (names only, sorted), without following anything.
V entries(const std::string& folder)
{
    V names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The files below a folder (paths relative to it, sorted), entering no link.
V filesBelow(const std::string& folder, const std::string& prefix = "")
{
    V names;
    for (const std::string& name : entries(folder + prefix)) {
        struct stat st { };
        if (::lstat((folder + prefix + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            const V inner = filesBelow(folder, prefix + name + "/");
            names.insert(names.end(), inner.begin(), inner.end());
        } else {
            names.push_back(prefix + name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// What searching an archive (for any non-empty line) came to.
struct Extraction {
    std::optional<std::string> error; // why the archive could not be read to its end
    V rows; // the members listed
    V files; // what the folder of copies holds afterwards
};

// The archive's bytes with every `from` turned into `to` (same length): libzip will not write two
// members of one name, so duplicates are made by renaming one afterwards.
std::string renamed(std::string bytes, const std::string& from, const std::string& to)
{
    for (auto p = bytes.find(from); p != std::string::npos; p = bytes.find(from, p + to.size()))
        bytes.replace(p, from.size(), to);
    return bytes;
}

class HostileArchive : public ::testing::Test {
protected:
    Extraction extract(const std::string& archive, qv::ArchiveLimits limits = {})
    {
        fs::remove_all(out);
        fs::create_directory(out);
        fs::remove_all(scratch);
        fs::create_directory(scratch);
        qv::RunSetup setup;
        setup.request.SearchText = ".";
        setup.request.FileSpecs = "*.*";
        setup.regex = std::get<qv::regex::RegexPtr>(qv::regex::Regex::compile(".", false));
        qv::regex::Automata automata(setup.regex);
        qv::source::LineSearch lines(automata);
        qv::source::Block first, binary;
        qv::ArchiveSearch search(setup, {}, qv::MemberTools{automata, lines, first, binary, nullptr}, limits);
        const qv::FileOutcome o = search.search(archive, [this] { return std::make_optional(std::make_pair(out, scratch)); }, {});
        EXPECT_FALSE(o.interrupted);
        Extraction e;
        e.error = o.archiveError;
        EXPECT_TRUE(!e.error || !e.error->empty());
        for (const qv::FileOutcome& m : o.members)
            e.rows.push_back(m.row->name);
        e.files = filesBelow(out);
        for (const auto& f : e.files) {
            struct stat st { };
            EXPECT_EQ(::lstat((out + f).c_str(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode)) << f << " is not a plain file";
        }
        EXPECT_EQ(entries(scratch), V{}) << "scratch files are gone";
        // Nothing beside the folders but the archives themselves.
        for (const auto& f : entries(dir.path()))
            EXPECT_TRUE(f == "out" || f == "scratch" || f.find('.') != std::string::npos) << "stray " << f;
        return e;
    }
    std::string zip(const std::vector<ZipMember>& members, const std::string& name = "t.zip")
    {
        const std::string path = dir.path() + name;
        fs::remove(path);
        qvtest::makeZip(path, members);
        return path;
    }
    // An archive of the members with the name `from` written as `to` wherever it stands.
    std::string zipRenamed(const std::vector<ZipMember>& members, const std::string& from, const std::string& to)
    {
        const std::string path = zip(members);
        const std::string bytes = renamed(qvtest::readFile(path), from, to);
        fs::remove(path);
        return dir.write("t.zip", bytes);
    }

    qvtest::TempDir dir;
    const std::string out = dir.path() + "out/";
    const std::string scratch = dir.path() + "scratch/";
};

TEST_F(HostileArchive, MemberNamesInEverySpellingLandInsideTheFolderOrNowhere)
{
    const struct {
        std::string stored;
        std::string written; // empty: skipped
    } cases[] = {
        {"../x1.txt", "x1.txt"},
        {"../../../../../../../../../x2.txt", "x2.txt"},
        {"/etc/x3.txt", "etc/x3.txt"},
        {"//x4.txt", "x4.txt"},
        {"\\x5.txt", "x5.txt"},
        {"..\\..\\x6.txt", "x6.txt"},
        {"a/./x7.txt", "a/x7.txt"},
        {"./x8.txt", "x8.txt"},
        {"C:\\Windows\\x9.txt", "C:/Windows/x9.txt"},
        {"a/b\\..\\..\\..\\x10.txt", "x10.txt"},
        {"...", "..."},
        {"name\nwith newline", "name\nwith newline"},
        // A name not marked as UTF-8 that is not UTF-8 is read as code page 437, as Zip tools do.
        {"bad\xff\xfe bytes", "bad\xc2\xa0\xe2\x96\xa0 bytes"},
        {".", ""},
        {"..", ""},
        {"a/..", ""},
        {"a\\..", ""},
        {"a/.", ""},
        {"dir/", ""},
        {"dir\\", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("stored name [" + c.stored + "]");
        const Extraction e = extract(zip({{c.stored, "needle"}}));
        EXPECT_FALSE(e.error);
        EXPECT_EQ(e.files, c.written.empty() ? V{} : V{c.written});
        EXPECT_EQ(e.rows, e.files);
        if (!c.written.empty()) {
            EXPECT_EQ(qvtest::readFile(out + c.written), "needle");
        }
    }
    // A tar archive stores names as bytes: the same rules, and bytes that are not UTF-8 stay.
    for (const auto& c : cases) {
        if (c.stored.back() == '/' || c.stored.back() == '\\' || c.stored.starts_with("bad"))
            continue; // a folder entry there; Zip's code page
        SCOPED_TRACE("tar name [" + c.stored + "]");
        qvtest::makeArchive(dir.path() + "t.tar", qvtest::ArchiveKind::GnuTar, qvtest::Compression::None, {{c.stored, "needle"}});
        const Extraction e = extract(dir.path() + "t.tar");
        EXPECT_FALSE(e.error);
        EXPECT_EQ(e.files, c.written.empty() ? V{} : V{c.written});
    }
    qvtest::makeArchive(dir.path() + "t.tar", qvtest::ArchiveKind::GnuTar, qvtest::Compression::None, {{"caf\xe9.txt", "needle"}});
    EXPECT_EQ(extract(dir.path() + "t.tar").files, V{"caf\xe9.txt"});
}

TEST_F(HostileArchive, ANameTooLongForTheDiskIsAnErrorAndCostsAZipArchiveItsRows)
{
    const Extraction z = extract(zip({{std::string(300, 'n'), "x"}, {"ok.txt", "x"}}));
    ASSERT_TRUE(z.error);
    EXPECT_NE(z.error->find("File name too long"), std::string::npos) << *z.error;
    EXPECT_TRUE(z.rows.empty());
    EXPECT_TRUE(z.files.empty()); // nothing partial
    // Elsewhere it costs that member's row only.
    qvtest::makeArchive(dir.path() + "t.tar", qvtest::ArchiveKind::Pax, qvtest::Compression::None,
                        {{std::string(300, 'n'), "x"}, {"ok.txt", "x"}});
    const Extraction t = extract(dir.path() + "t.tar");
    EXPECT_TRUE(t.error);
    EXPECT_EQ(t.rows, V{"ok.txt"});
    EXPECT_EQ(t.files, V{"ok.txt"});
}

TEST_F(HostileArchive, LinkAndDeviceMembersAreNeverCreatedAndTheirTargetsNeverTouched)
{
    qvtest::TempDir outside;
    const std::string target = outside.write("target.txt", "keep");
    const struct {
        std::string name;
        std::string linkTo;
    } links[] = {{"abs.txt", target}, {"rel.txt", "../../" + target}, {"root", "/"}, {"self", "self"}, {"dangling", "/no/such"}};
    for (const auto& l : links) {
        SCOPED_TRACE(l.name);
        const Extraction e = extract(zip({{l.name, l.linkTo, Enc::None, "", true}, {"after.txt", "x"}}));
        EXPECT_FALSE(e.error);
        EXPECT_EQ(e.files, V{"after.txt"});
        EXPECT_EQ(e.rows, V{"after.txt"});
    }
    // Symbolic and hard links, devices and FIFOs of a tar or cpio archive: none is listed or made.
    using Kind = qvtest::ArchiveEntry::Kind;
    const std::vector<qvtest::ArchiveEntry> odd = {
        {"plain.txt", "x"},       {"sym", target, Kind::Symlink}, {"hard", "plain.txt", Kind::Hardlink},
        {"fifo", "", Kind::Fifo}, {"null", "", Kind::Device},     {"after.txt", "x"}};
    for (const auto kind : {qvtest::ArchiveKind::Pax, qvtest::ArchiveKind::Cpio}) {
        qvtest::makeArchive(dir.path() + "odd.tar", kind, qvtest::Compression::Gzip, odd);
        const Extraction e = extract(dir.path() + "odd.tar");
        EXPECT_FALSE(e.error);
        EXPECT_EQ(e.rows, (V{"after.txt", "plain.txt"}));
        EXPECT_EQ(e.files, (V{"after.txt", "plain.txt"}));
    }
    EXPECT_EQ(qvtest::readFile(target), "keep");
    // A link and then a plain member of the same name: the plain file, the target as it was.
    const Extraction e = extract(zipRenamed({{"samf.txt", target, Enc::None, "", true}, {"same.txt", "mine"}}, "samf.txt", "same.txt"));
    EXPECT_EQ(e.files, V{"same.txt"});
    EXPECT_EQ(qvtest::readFile(out + "same.txt"), "mine");
    EXPECT_EQ(qvtest::readFile(target), "keep");
    // A link planted where a member's folder goes is never entered: that member cannot be kept.
    const std::string planted = zip({{"sub/in.txt", "x"}, {"after.txt", "x"}});
    fs::remove_all(out);
    fs::create_directory(out);
    fs::create_directory_symlink(outside.path(), out + "sub");
    qv::ExtractionFolder folder(out, 1u << 20);
    EXPECT_EQ(*folder.write({"sub", "in.txt"}, "x", std::nullopt), std::nullopt);
    EXPECT_EQ(entries(outside.path()), V{"target.txt"});
    EXPECT_EQ(*folder.write({"after.txt"}, "x", std::nullopt), std::optional<std::string>(out + "after.txt"));
}

TEST_F(HostileArchive, DuplicateNamesLeaveTheLastMemberAndFoldersKeepTheirOwn)
{
    const struct {
        std::vector<ZipMember> members;
        std::string from, to; // the renaming that makes the duplicate
        V files;
        std::string content; // of the first file listed
    } cases[] = {
        {{{"d1.txt", "first"}, {"d2.txt", "second"}}, "d2.txt", "d1.txt", {"d1.txt"}, "second"},
        {{{"x/d.txt", "first"}, {"y/d.txt", "second"}}, "", "", {"x/d.txt", "y/d.txt"}, "first"},
        {{{"../d.txt", "first"}, {"d.txt", "second"}, {"/d.txt", "third"}}, "", "", {"d.txt"}, "third"},
        {{{"D.txt", "upper"}, {"d.txt", "lower"}}, "", "", {"D.txt", "d.txt"}, "upper"},
        // A file and a folder of one name: whichever comes first stays.
        {{{"a", "file"}, {"a/b.txt", "inside"}}, "", "", {"a"}, "file"},
        {{{"a/b.txt", "inside"}, {"a", "file"}}, "", "", {"a/b.txt"}, "inside"},
    };
    for (const auto& c : cases) {
        const Extraction e = extract(c.from.empty() ? zip(c.members) : zipRenamed(c.members, c.from, c.to));
        EXPECT_FALSE(e.error);
        EXPECT_EQ(e.files, c.files);
        EXPECT_EQ(e.rows, c.files);
        EXPECT_EQ(qvtest::readFile(out + c.files.front()), c.content);
    }
}

TEST_F(HostileArchive, BombsByRatioBySizeAndByEntryCountStopAtTheirLimit)
{
    const auto tooLarge = [](const Extraction& e) {
        return e.error && e.error->find("more than this archive may hold") != std::string::npos;
    };
    // By ratio, with the shipped limits: 256 MiB of zeros compress to about 256 KiB.
    {
        const Extraction e = extract(zip({{"zeros.bin", std::string(256u << 20, '\0')}, {"after.txt", "x"}}));
        EXPECT_TRUE(tooLarge(e));
        EXPECT_TRUE(e.files.empty()); // the bomb is never written
    }
    // 1 GiB of zeros in about 1 MiB: what came before it stays listed.
    {
        qvtest::ArchiveEntry zeros{"zeros.bin", std::string(1u << 20, '\0')};
        zeros.repeat = 1024;
        qvtest::makeArchive(dir.path() + "bomb.tar.gz", qvtest::ArchiveKind::Pax, qvtest::Compression::Gzip,
                            {{"first.txt", "x"}, zeros, {"after.txt", "x"}});
        EXPECT_LT(fs::file_size(dir.path() + "bomb.tar.gz"), 2u << 20);
        const Extraction e = extract(dir.path() + "bomb.tar.gz");
        EXPECT_TRUE(tooLarge(e));
        EXPECT_EQ(e.rows, V{"first.txt"});
        EXPECT_EQ(e.files, V{"first.txt"});
    }
    // By what is written: copies that each look harmless add up past the bound.
    {
        std::vector<ZipMember> members;
        std::vector<qvtest::ArchiveEntry> entries;
        for (int i = 0; i < 6; ++i) {
            members.push_back({"m" + std::to_string(i), std::string(1u << 20, static_cast<char>('a' + i))});
            entries.push_back({"m" + std::to_string(i), std::string(1u << 20, static_cast<char>('a' + i))});
        }
        qv::ArchiveLimits limits;
        limits.maxBytesWritten = (4u << 20) + 100;
        const Extraction z = extract(zip(members), limits);
        EXPECT_TRUE(tooLarge(z));
        EXPECT_TRUE(z.rows.empty());
        EXPECT_EQ(z.files, (V{"m0", "m1", "m2", "m3"})); // no partial fifth
        qvtest::makeArchive(dir.path() + "m.tar", qvtest::ArchiveKind::Pax, qvtest::Compression::None, entries);
        const Extraction t = extract(dir.path() + "m.tar", limits);
        EXPECT_TRUE(tooLarge(t));
        EXPECT_EQ(t.rows, (V{"m0", "m1", "m2", "m3"}));
        EXPECT_EQ(t.files, t.rows);
    }
    // By member count.
    {
        std::vector<ZipMember> members;
        for (int i = 0; i < 101; ++i)
            members.push_back({"e" + std::to_string(i), "x", Enc::None, "", false, true});
        qv::ArchiveLimits limits;
        limits.maxMembers = 100;
        const Extraction e = extract(zip(members), limits);
        ASSERT_TRUE(e.error);
        EXPECT_EQ(*e.error, "more than 100 members");
        EXPECT_TRUE(e.rows.empty());
    }
}

TEST_F(HostileArchive, OnlyTheProgramsPasswordOpensEncryptedMembers)
{
    const struct {
        Enc encryption;
        std::string password;
        bool opens;
    } cases[] = {
        {Enc::Traditional, "quembrastolvin", true}, {Enc::Traditional, "wrong", false},     {Enc::Traditional, "", false},
        {Enc::Aes256, "quembrastolvin", true},      {Enc::Aes256, "Quembrastolvin", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password);
        const Extraction e =
            extract(zip({{"secret.txt", std::string(2000, 's') + "needle", c.encryption, c.password}, {"plain.txt", "x"}}));
        if (c.opens) {
            EXPECT_FALSE(e.error);
            EXPECT_EQ(e.files, (V{"plain.txt", "secret.txt"}));
            EXPECT_EQ(qvtest::readFile(out + "secret.txt"), std::string(2000, 's') + "needle");
        } else {
            EXPECT_TRUE(e.error);
            EXPECT_TRUE(e.rows.empty());
            EXPECT_TRUE(e.files.empty()); // its encrypted bytes are never searched, or kept
        }
    }
}

TEST_F(HostileArchive, EveryDamagedDataByteFailsItsMemberAndEveryCutFailsTheArchive)
{
    const std::string path =
        zip({{"a.txt", std::string(64, 'a'), Enc::None, "", false, true}, {"b.txt", "bee", Enc::None, "", false, true}});
    const std::string bytes = qvtest::readFile(path);
    const std::size_t data = bytes.find(std::string(64, 'a'));
    ASSERT_NE(data, std::string::npos);
    for (std::size_t i = data; i < data + 64; ++i) {
        std::string damaged = bytes;
        damaged[i] = 'A';
        qvtest::TempDir d2;
        const std::string p = d2.write("d.zip", damaged);
        const Extraction e = extract(p);
        EXPECT_TRUE(e.error) << "byte " << i;
        EXPECT_TRUE(e.rows.empty()) << "byte " << i;
        EXPECT_TRUE(e.files.empty()) << "byte " << i;
    }
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        qvtest::TempDir d2;
        const std::string p = d2.write("c.zip", bytes.substr(0, cut));
        const Extraction e = extract(p);
        EXPECT_TRUE(e.error) << "cut at " << cut;
        EXPECT_TRUE(e.rows.empty()) << "cut at " << cut;
        EXPECT_TRUE(e.files.empty()) << "cut at " << cut;
    }
}

// A stored ZIP64 archive written by hand: sizes and offset in the ZIP64 extra fields, a ZIP64
// end record and its locator.
std::string zip64Archive(const std::string& name, const std::string& content)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : content) {
        crc ^= c;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xFFFFFFFFu;
    std::string z;
    auto u16 = [&](std::uint32_t v) { z += static_cast<char>(v & 0xFF), z += static_cast<char>((v >> 8) & 0xFF); };
    auto u32 = [&](std::uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    auto u64 = [&](std::uint64_t v) { u32(static_cast<std::uint32_t>(v)), u32(static_cast<std::uint32_t>(v >> 32)); };
    // Local header.
    u32(0x04034b50), u16(45), u16(0), u16(0), u16(0), u16(0x21), u32(crc), u32(0xFFFFFFFF), u32(0xFFFFFFFF);
    u16(static_cast<std::uint32_t>(name.size())), u16(20);
    z += name;
    u16(1), u16(16), u64(content.size()), u64(content.size());
    z += content;
    const std::uint64_t cdStart = z.size();
    // Central directory header.
    u32(0x02014b50), u16(45), u16(45), u16(0), u16(0), u16(0), u16(0x21), u32(crc), u32(0xFFFFFFFF), u32(0xFFFFFFFF);
    u16(static_cast<std::uint32_t>(name.size())), u16(28), u16(0), u16(0), u16(0), u32(0), u32(0xFFFFFFFF);
    z += name;
    u16(1), u16(24), u64(content.size()), u64(content.size()), u64(0);
    const std::uint64_t cdSize = z.size() - cdStart;
    const std::uint64_t end64 = z.size();
    u32(0x06064b50), u64(44), u16(45), u16(45), u32(0), u32(0), u64(1), u64(1), u64(cdSize), u64(cdStart);
    u32(0x07064b50), u32(0), u64(end64), u32(1);
    u32(0x06054b50), u16(0), u16(0), u16(0xFFFF), u16(0xFFFF), u32(0xFFFFFFFF), u32(0xFFFFFFFF), u16(0);
    return z;
}

TEST_F(HostileArchive, ArchivesTheFuzzerFoundStayHarmless)
{
    // A member flagged with an encryption no reader knows, and a member beside it with damaged
    // data: an error, and nothing left.
    const Extraction e = extract(std::string(QV_FUZZ_REGRESSIONS) + "/archive-unsupported-encryption-leak.zip");
    EXPECT_TRUE(e.error);
    EXPECT_TRUE(e.files.empty());
}

class HostileArchiveRun : public qvtest::RunFixture { };

TEST_F(HostileArchiveRun, Zip64MembersAreExtractedAndSearched)
{
    dir.write("z64.zip", zip64Archive("big.txt", "a needle in a ZIP64 archive\nand another needle\n"));
    ASSERT_TRUE(run("needle", "*.*", false, true));
    EXPECT_EQ(rows(), V{"big.txt|2|T"});
    EXPECT_TRUE(last.out.archiveErrors.empty());
}

TEST_F(HostileArchiveRun, WhatIsNotAnArchiveIsReportedOnceOrNotOpenedAtAll)
{
    dir.write("junk.zip", "PK\x03\x04 and then nothing a zip would hold");
    dir.write("random.zip", std::string("PK") + std::string(4094, '\x9c'));
    dir.mkdir("folder.zip");
    dir.write("folder.zip/inside.txt", "needle");
    ASSERT_EQ(::mkfifo((dir.path() + "pipe.zip").c_str(), 0600), 0);
    ASSERT_EQ(qvtest::withinSeconds(120, [&] { return run("needle", "*.*", true, true) ? 0 : 1; }), 0);
    run("needle", "*.*", true, true);
    EXPECT_EQ(rows(), V{"inside.txt|1|T"});
    EXPECT_EQ(last.out.archiveErrors, (V{dir.path() + "junk.zip", dir.path() + "random.zip"}));
}

TEST_F(HostileArchiveRun, LinksPlantedInTheTemporaryFolderAreNeverFollowed)
{
    qvtest::TempDir outside;
    const std::string keep = outside.write("keep.txt", "keep");
    qvtest::makeZip(dir.path() + "p.zip", {{"keep.txt", "needle"}});
    // A link planted where the extraction folder would go: left alone, a folder of the program's
    // own is made beside it, and nothing reaches the other folder.
    ASSERT_EQ(::symlink(outside.path().c_str(), (temp.path() + "1").c_str()), 0);
    run("needle", "*.*", false, true);
    EXPECT_EQ(rows(), V{"keep.txt|1|T"});
    EXPECT_TRUE(last.out.archiveErrors.empty());
    EXPECT_EQ(qvtest::readFile(keep), "keep");
    EXPECT_EQ(entries(outside.path()), V{"keep.txt"});
    EXPECT_TRUE(fs::is_directory(temp.path() + "2/p.zip"));
    // A folder of copies that is a link is refused, however its name is written.
    for (const std::string& base : {temp.path() + "link", temp.path() + "link/", temp.path() + "link//"}) {
        fs::remove(temp.path() + "link");
        fs::create_directory_symlink(outside.path(), temp.path() + "link");
        qv::ExtractionFolder folder(base, 1u << 20);
        EXPECT_FALSE(folder.write({"keep.txt"}, "needle", std::nullopt)) << base;
        EXPECT_EQ(qvtest::readFile(keep), "keep") << base;
    }

    // A link planted inside an extraction folder before it is deleted: the target survives.
    ASSERT_EQ(::symlink(outside.path().c_str(), (temp.path() + "2/p.zip/inner").c_str()), 0);
    ASSERT_EQ(::symlink(keep.c_str(), (temp.path() + "2/p.zip/file-link").c_str()), 0);
    qv::DeleteExtractionFolders(folders);
    EXPECT_FALSE(fs::exists(temp.path() + "2"));
    EXPECT_EQ(qvtest::readFile(keep), "keep");
    EXPECT_EQ(entries(outside.path()), V{"keep.txt"});
}

} // namespace
