/*
 * Pins down the behaviour of File on real files in a temporary directory: what the open modes
 * allow, how short reads and writes are reported, how seeks treat their origin, and what the calls
 * answer when nothing is open. A transfer that moves fewer bytes than asked still returns 1 if the
 * caller passed a count to learn it from; without a count it returns 0. A failed open puts the
 * object into the closed state, which ExpectClosedResults checks for the failure tests.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/FileReadAll.h"
#include "tests/support/TempDir.h"
#include "game/engine/base/File.h"

using namespace Quelm::Base;
using zvtest::TempDir;

namespace {

using zvtest::ReadAll;

// Both counts start at 99, so a call that returns 0 without clearing its count is caught. With no
// stream open, Tell and GetSize answer -1, and IsEof is true, so a loop that runs until the end
// stops at once.
void ExpectClosedResults(File& file) {
    char byte = 0;
    uint32_t got = 99;
    int written = 99;
    EXPECT_EQ(file.Read(&byte, 1, &got), 0);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(file.Write("x", 1, &written), 0);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(file.Seek(0, 0), 0);
    EXPECT_EQ(file.Tell(), -1);
    EXPECT_TRUE(file.IsEof());
    EXPECT_EQ(file.GetSize(), -1);
    EXPECT_EQ(file.Close(), 0);
}

} // namespace

TEST(File, ModeStrings) {
    EXPECT_STREQ(FileModeString(0), "wb+");
    EXPECT_STREQ(FileModeString(1), "rb");
    EXPECT_STREQ(FileModeString(2), "wb");
    EXPECT_STREQ(FileModeString(3), "ab+");
    EXPECT_STREQ(FileModeString(4), "rb+");
    // 5 and -1 lie just outside the table on either side and must give an empty string, not an
    // out-of-range read. Open is tried with the same two modes further down.
    EXPECT_STREQ(FileModeString(5), "");
    EXPECT_STREQ(FileModeString(-1), "");
}

TEST(File, Mode0CreatesOrTruncatesAndReadsBack) {
    TempDir dir;
    const std::string path = dir.Write("a.bin", "old contents");
    File file;
    ASSERT_EQ(file.Open(path, FILE_MODE_CREATE), 1);
    // The old contents are gone as soon as the file is open, before anything is written.
    EXPECT_EQ(file.GetSize(), 0);
    int written = 0;
    EXPECT_EQ(file.Write("hello", 5, &written), 1);
    EXPECT_EQ(written, 5);
    // The write left the position at 5, so reading back needs this seek; a C stream also requires
    // a reposition between writing and reading.
    EXPECT_EQ(file.Seek(0, 0), 1);
    EXPECT_EQ(ReadAll(file, 64), "hello");
    EXPECT_EQ(file.Close(), 1);

    ASSERT_EQ(file.Open(dir / "fresh.bin", FILE_MODE_CREATE), 1);
    EXPECT_EQ(file.GetPath(), dir / "fresh.bin");
    file.Close();
    EXPECT_TRUE(std::filesystem::exists(dir / "fresh.bin"));
}

TEST(File, Mode1ReadsAnExistingFileAndCannotWriteIt) {
    TempDir dir;
    const std::string path = dir.Write("r.bin", "abcdef");
    File file;
    ASSERT_EQ(file.Open(path, FILE_MODE_READ), 1);
    EXPECT_EQ(file.GetSize(), 6);
    // Starting from 42 shows that the count is set to 0, not left alone, when nothing goes in.
    int written = 42;
    EXPECT_EQ(file.Write("zz", 2, &written), 1); // a stream is open, nothing goes in
    EXPECT_EQ(written, 0);
    EXPECT_EQ(ReadAll(file, 64), "abcdef");
    EXPECT_TRUE(file.IsEof());
    file.Close();
    EXPECT_EQ(TempDir::Read(path), "abcdef");
}

TEST(File, Mode2TruncatesAndWritesOnly) {
    TempDir dir;
    const std::string path = dir.Write("w.bin", "0123456789");
    File file;
    ASSERT_EQ(file.Open(path, FILE_MODE_WRITE), 1);
    int written = 0;
    EXPECT_EQ(file.Write("xy", 2, &written), 1);
    EXPECT_EQ(written, 2);
    file.Seek(0, 0);
    char buffer[4];
    uint32_t got = 7;
    // Reading a write-only stream still returns 1; only the count of 0 shows that nothing came.
    EXPECT_EQ(file.Read(buffer, sizeof(buffer), &got), 1);
    EXPECT_EQ(got, 0u);
    file.Close();
    // Opening cut the ten digits away, so just the two written bytes remain.
    EXPECT_EQ(TempDir::Read(path), "xy");
}

TEST(File, Mode3AppendsAndGetSizeKeepsThePosition) {
    TempDir dir;
    const std::string path = dir.Write("log.txt", "start");
    File file;
    ASSERT_EQ(file.Open(path, FILE_MODE_APPEND), 1);
    ASSERT_EQ(file.Seek(2, 0), 1);
    // Measuring the size may need a trip to the end of the file, so the position is put at 2 first
    // and must be 2 again afterwards.
    EXPECT_EQ(file.GetSize(), 5);
    EXPECT_EQ(file.Tell(), 2);
    char two[2];
    uint32_t got = 0;
    ASSERT_EQ(file.Read(two, 2, &got), 1);
    EXPECT_EQ(std::string(two, got), "ar");
    // Appending ignores the read position.
    file.Seek(0, 0);
    int written = 0;
    file.Write("+end", 4, &written);
    // 5 old bytes plus 4 appended ones, although the position was moved to 0 before the write.
    EXPECT_EQ(file.GetSize(), 9);
    file.Close();
    EXPECT_EQ(TempDir::Read(path), "start+end");
}

TEST(File, Mode4UpdatesInPlaceAndNeedsAnExistingFile) {
    TempDir dir;
    File file;
    // This mode does not create, so a missing path fails and must leave no file behind.
    EXPECT_EQ(file.Open(dir / "missing.bin", FILE_MODE_UPDATE), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.bin"));

    const std::string path = dir.Write("u.bin", "abcdef");
    ASSERT_EQ(file.Open(path, FILE_MODE_UPDATE), 1);
    file.Seek(2, 0);
    int written = 0;
    file.Write("XY", 2, &written);
    file.Seek(0, 0);
    EXPECT_EQ(ReadAll(file, 64), "abXYef");
    file.Close();
    EXPECT_EQ(TempDir::Read(path), "abXYef");
}

TEST(File, FailedOpensLeaveTheClosedResults) {
    TempDir dir;
    const std::string existing = dir.Write("x.bin", "data");
    struct Case {
        const char* name;
        std::string path;
        int mode;
    };
    // The two bad modes are given a file that exists, so the mode alone causes the failure.
    const Case cases[] = {
        {"missing file read", dir / "nope.bin", FILE_MODE_READ},
        {"missing folder create", dir / "no/dir/f.bin", FILE_MODE_CREATE},
        {"mode beyond the table", existing, 5},
        {"negative mode", existing, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new File for each row, so no row depends on the state the one before it left.
        File file;
        EXPECT_EQ(file.Open(c.path, c.mode), 0);
        EXPECT_FALSE(file.IsOpen());
        ExpectClosedResults(file);
    }
    // A failed re-open leaves nothing of the earlier stream open.
    File file;
    ASSERT_EQ(file.Open(existing, FILE_MODE_READ), 1);
    EXPECT_EQ(file.Open(dir / "nope.bin", FILE_MODE_READ), 0);
    ExpectClosedResults(file);
}

TEST(File, ShortReadReportsTheCount) {
    TempDir dir;
    const std::string path = dir.Write("short.bin", "abcd");
    File file;
    ASSERT_EQ(file.Open(path, FILE_MODE_READ), 1);
    char buffer[10] = {};
    uint32_t got = 0;
    EXPECT_EQ(file.Read(buffer, sizeof(buffer), &got), 1);
    EXPECT_EQ(got, 4u);
    EXPECT_EQ(std::string(buffer, got), "abcd");
    EXPECT_TRUE(file.IsEof());
    // At the end of the file a further read returns 1 as well; a caller looping on the result
    // instead of the count would not stop.
    EXPECT_EQ(file.Read(buffer, sizeof(buffer), &got), 1);
    EXPECT_EQ(got, 0u);
}

TEST(File, ShortReadWithoutACountIsAFailure) {
    TempDir dir;
    const std::string path = dir.Write("short.bin", "abcd");
    File file;
    ASSERT_EQ(file.Open(path, FILE_MODE_READ), 1);
    char buffer[10];
    // Four bytes exist. The first read gets its 3 and returns 1; the second gets 1 of 3, and with
    // no count to carry that, the result has to be 0.
    EXPECT_EQ(file.Read(buffer, 3, nullptr), 1);
    EXPECT_EQ(file.Read(buffer, 3, nullptr), 0);
}

TEST(File, SeekWhence) {
    TempDir dir;
    const std::string path = dir.Write("seek.bin", "0123456789");
    File file;
    ASSERT_EQ(file.Open(path, FILE_MODE_READ), 1);
    struct Case {
        long offset;
        int whence;
        long expected;
    };
    // The position carries over from row to row, so their order matters: 4 from the start, 2
    // further is 6, and 3 before the end of 10 is 7. The last row has an unknown origin too and
    // lands on 1.
    const Case cases[] = {
        {4, 0, 4}, {2, 1, 6}, {-3, 2, 7}, {5, 5, 5} /* unknown whence: from the start */, {1, -7, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(file.Seek(c.offset, c.whence), 1);
        EXPECT_EQ(file.Tell(), c.expected) << c.offset << " " << c.whence;
    }
    // A position before the start of the file is refused.
    EXPECT_EQ(file.Seek(-100, 0), 0);
}

TEST(File, NegativeWriteLengthWritesNothing) {
    TempDir dir;
    File file;
    ASSERT_EQ(file.Open(dir / "n.bin", FILE_MODE_CREATE), 1);
    int written = 5;
    // Turned into an unsigned size, -1 would be a huge length, so it has to be rejected before it
    // reaches the stream. The count is still cleared.
    EXPECT_EQ(file.Write("abc", -1, &written), 0);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(file.GetSize(), 0);
}

TEST(File, FileExistsOpensForReading) {
    TempDir dir;
    // The file is empty, which shows that existing means it can be opened, not that it holds data.
    const std::string path = dir.Write("here.bin", "");
    EXPECT_EQ(FileExists(path), 1);
    EXPECT_EQ(FileExists(dir / "gone.bin"), 0);
}

TEST(StdioFile, OpenClosesTheEarlierStream) {
    TempDir dir;
    const std::string a = dir.Write("a.txt", "AAAA");
    const std::string b = dir.Write("b.txt", "BB");
    StdioFile file;
    ASSERT_EQ(file.Open(a, FILE_MODE_READ), 1);
    ASSERT_EQ(file.Open(b, FILE_MODE_READ), 1);
    // The size is that of b, so the second open took effect; one Close then succeeds and the next
    // finds nothing open.
    EXPECT_EQ(file.GetSize(), 2);
    EXPECT_EQ(file.Close(), 1);
    EXPECT_EQ(file.Close(), 0);
}

TEST(File, ShortWriteWithoutACountIsAFailure) {
    // A full device: a write larger than the stream's buffer goes straight to it and stops
    // short, so only the count (or, without one, the result) can tell.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const std::string block(1 << 16, 'x');
    File file;
    // The open itself succeeds; the device refuses the data with a no-space error.
    ASSERT_EQ(file.Open("/dev/full", FILE_MODE_WRITE), 1);
    int written = -1;
    EXPECT_EQ(file.Write(block.data(), static_cast<int>(block.size()), &written), 1);
    EXPECT_LT(written, static_cast<int>(block.size()));
    EXPECT_EQ(file.Write(block.data(), static_cast<int>(block.size()), nullptr), 0);
    // Nothing to write is no failure.
    EXPECT_EQ(file.Write(block.data(), 0, nullptr), 1);
    file.Close();

    TempDir dir;
    ASSERT_EQ(file.Open(dir / "whole.bin", FILE_MODE_CREATE), 1);
    // The counterpart on an ordinary file: a write that goes in whole returns 1 without a count.
    EXPECT_EQ(file.Write("abc", 3, nullptr), 1);
    file.Close();
    EXPECT_EQ(TempDir::Read(dir / "whole.bin"), "abc");
}
