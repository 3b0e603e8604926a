// Classifying a file and counting it with one open.
#include "source/SearchFile.h"
#include "support/Engine.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

TEST(ClassifyFile, ControlBytesInTheFirst2000BytesMakeABinaryFile)
{
    using qv::source::ClassifyBytes;
    using qv::source::FileType;
    // Tab, carriage return, line feed and form feed count as text. Vertical tab, 0x1A and zero
    // bytes make a file binary, while 0x7F and high bytes do not.
    EXPECT_EQ(qv::source::ClassifyBytes(""), FileType::Text);
    EXPECT_EQ(qv::source::ClassifyBytes("a\tb\r\nc\fd"), FileType::Text);
    EXPECT_EQ(qv::source::ClassifyBytes("a\vb"), FileType::Binary); // vertical tab
    EXPECT_EQ(qv::source::ClassifyBytes("a\x1a"), FileType::Binary); // end-of-file mark
    EXPECT_EQ(qv::source::ClassifyBytes(std::string("a\0", 2)), FileType::Binary);
    EXPECT_EQ(qv::source::ClassifyBytes("caf\xC3\xA9\x7F\xFF"), FileType::Text);
    std::string text(2000, 'a');
    // Only the first 2000 bytes are examined: a zero at index 2000 is ignored, but the same zero
    // at index 1999 makes the file binary.
    EXPECT_EQ(qv::source::ClassifyBytes(text + std::string("\0", 1)), FileType::Text); // byte 2001
    text[1999] = '\0';
    EXPECT_EQ(qv::source::ClassifyBytes(text), FileType::Binary); // byte 2000
}

TEST(SearchFile, OneOpenServesClassificationAndCount)
{
    qvtest::TempDir dir;
    qv::source::Block scratch;
    std::string content(5000, 'a');
    // The length 9 is given because the literal starts with a zero byte. That byte sits at index
    // 5000, beyond the 2000 examined, so the file stays text.
    content += std::string("\0 needle\n", 9); // zero byte after byte 2000: still text
    content += "needle\n";
    const std::string path = dir.write("t.txt", content);
    ::chmod(path.c_str(), 0400);
    auto f = qv::source::SearchFile::Open(path, scratch);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->ClassifyFile(), qv::source::FileType::Text);
    EXPECT_EQ(f->Size(), content.size());
    EXPECT_GT(f->LastWrite(), 0);
    qv::source::LineSearch search(qvtest::Compile("NEEDLE", false));
    const qv::source::CountResult r = f->CountText(search);
    // Both lines that hold the needle count, the first of them just after the zero byte.
    EXPECT_EQ(r.count, 2U);
    EXPECT_TRUE(r.complete());
}

TEST(SearchFile, OnlyRegularFilesOpen)
{
    qvtest::TempDir dir;
    qv::source::Block scratch;
    EXPECT_FALSE(qv::source::SearchFile::Open(dir.path(), scratch));
    EXPECT_FALSE(qv::source::SearchFile::Open(dir.path() + "missing", scratch));
    const std::string fifo = dir.path() + "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(qv::source::SearchFile::Open(fifo, scratch)); // and it does not block
    EXPECT_FALSE(qv::source::SearchFile::Open("/dev/null", scratch));
    const std::string locked = dir.write("locked", "x");
    ::chmod(locked.c_str(), 0);
    // The superuser gets past file modes, so the mode-0 file can only be expected to fail for
    // other users.
    if (::geteuid() != 0) {
        EXPECT_FALSE(qv::source::SearchFile::Open(locked, scratch));
    }
}

TEST(SearchFile, ArchiveSignature)
{
    qvtest::TempDir dir;
    qv::source::Block scratch;
    EXPECT_TRUE(qv::source::SearchFile::Open(dir.write("a.zip", "PK\x03\x04"), scratch)->StartsWith("PK"));
    // A one-byte file is shorter than the signature, and StartsWith returns false for it.
    EXPECT_FALSE(qv::source::SearchFile::Open(dir.write("b.zip", "P"), scratch)->StartsWith("PK"));
}

} // namespace
