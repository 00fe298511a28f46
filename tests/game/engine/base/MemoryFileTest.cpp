/*
 * Checks ByteBuffer, a growing block with a read cursor and a write end, and MemoryFile, which
 * loads a whole file into such a buffer. Writing takes three steps: Reserve, fill from
 * GetWritePtr, then CommitWrite; Read moves the cursor on. The loading tests cover progress by
 * chunks, a callback that stops the load, a source that delivers less than it claims, and a file
 * too large for the buffer. A load cut off midway returns 0 but keeps the bytes it got, whereas a
 * missing or oversized file leaves none.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "FakePackage.h"
#include "tests/support/TempDir.h"
#include "game/engine/base/ByteBuffer.h"
#include "game/engine/base/MemoryFile.h"

using namespace Quelm::Base;
using zvtest::TempDir;

TEST(ByteBuffer, GrowthFollowsTheReserveRules) {
    ByteBuffer buffer;
    // Asked for nothing, an empty buffer keeps no block.
    EXPECT_EQ(buffer.Reserve(0), 1);
    EXPECT_EQ(buffer.GetData(), nullptr);
    EXPECT_EQ(buffer.GetCapacity(), 0);

    EXPECT_EQ(buffer.Reserve(10), 1);
    // A small first request still gets a block of 512 bytes.
    EXPECT_EQ(buffer.GetCapacity(), 512);
    std::memset(buffer.GetWritePtr(), 'a', 512);
    buffer.CommitWrite(512);
    EXPECT_EQ(buffer.GetSize(), 512u);
    // The block is full, but a request for nothing does not make it grow.
    EXPECT_EQ(buffer.Reserve(0), 1);
    EXPECT_EQ(buffer.GetCapacity(), 512);

    // (512 + 1) x 1.5 = 769.5, truncated.
    EXPECT_EQ(buffer.Reserve(1), 1);
    EXPECT_EQ(buffer.GetCapacity(), 769);
    EXPECT_EQ(buffer.GetSize(), 512u);
    EXPECT_EQ(buffer.GetData()[511], 'a');
    // Growing may move the block, so the cursor has to follow it; nothing was read yet, so it
    // stands at the start.
    EXPECT_EQ(buffer.GetCursor(), buffer.GetData());

    EXPECT_EQ(buffer.Reserve(1000), 1);
    EXPECT_EQ(buffer.GetCapacity(), 2268); // 1512 x 1.5

    // A size above 512 given at construction is taken exactly, without the growth factor.
    ByteBuffer big(5000);
    EXPECT_EQ(big.GetCapacity(), 5000);
}

TEST(ByteBuffer, ReserveWithNothingUsedReplacesTheBlock) {
    // The sanitizer's leak check is what shows the old block going back.
    ByteBuffer buffer(16);
    ASSERT_EQ(buffer.GetCapacity(), 512);
    // With nothing used the factor of 1.5 does not apply either: 600 gives 600, not 900.
    EXPECT_EQ(buffer.Reserve(600), 1);
    EXPECT_EQ(buffer.GetCapacity(), 600);
    EXPECT_EQ(buffer.GetSize(), 0u);
    EXPECT_EQ(buffer.GetWritePtr(), buffer.GetData());
}

TEST(ByteBuffer, SizesBeyondTheCapacityFail) {
    ByteBuffer buffer(8);
    buffer.CommitWrite(8);
    // 8 used bytes plus 0xFFFFFFFF wrap to 7 in 32 bits, which would seem to fit into 512. The
    // request must fail and leave the block as it was.
    EXPECT_EQ(buffer.Reserve(0xFFFFFFFFu), 0);
    EXPECT_EQ(buffer.GetCapacity(), 512);
    ByteBuffer empty;
    // One more than the largest signed 32-bit number.
    EXPECT_EQ(empty.Reserve(0x80000000u), 0);
    EXPECT_EQ(empty.GetData(), nullptr);
    // A commit never moves the write end past the block.
    ByteBuffer small(4);
    small.CommitWrite(100000);
    EXPECT_EQ(small.GetSize(), 512u);
}

TEST(ByteBuffer, ReadCopiesWhatIsThere) {
    ByteBuffer buffer(6);
    std::memcpy(buffer.GetWritePtr(), "abcdef", 6);
    buffer.CommitWrite(6);
    char out[8] = {};
    uint32_t length = 0;
    // Asking for 0 bytes counts as a failure.
    EXPECT_EQ(buffer.Read(out, &length), 0);
    length = 4;
    EXPECT_EQ(buffer.Read(out, &length), 1);
    EXPECT_EQ(std::string(out, 4), "abcd");
    length = 5;
    // Two of the five bytes are left. They are copied, length is set to 2 and the result is 0, so
    // a result of 0 does not mean that the output was left untouched.
    EXPECT_EQ(buffer.Read(out, &length), 0);
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(std::string(out, 2), "ef");
    length = 1;
    EXPECT_EQ(buffer.Read(out, &length), 0);
    EXPECT_EQ(length, 0u);

    buffer.Release();
    EXPECT_EQ(buffer.GetData(), nullptr);
    EXPECT_EQ(buffer.GetSize(), 0u);
    EXPECT_EQ(buffer.GetCapacity(), 0);
}

TEST(MemoryFile, LoadsAWholeFile) {
    TempDir dir;
    std::string bytes(3000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    const std::string path = dir.Write("blob.bin", bytes);
    MemoryFile file;
    ASSERT_EQ(file.Load(path), 1);
    ASSERT_EQ(file.GetSize(), 3000u);
    EXPECT_EQ(std::memcmp(file.GetData(), bytes.data(), bytes.size()), 0);
    EXPECT_EQ(file.GetPath(), path);
    ASSERT_NE(file.GetBuffer(), nullptr);
    EXPECT_EQ(file.GetBuffer()->GetCapacity(), 3000); // sized beforehand, no growth
}

TEST(MemoryFile, EmptyFileLoadsWithNoData) {
    TempDir dir;
    MemoryFile file;
    // An empty file is a success even though its data pointer is null, so callers have to tell
    // failure by the result.
    EXPECT_EQ(file.Load(dir.Write("empty.bin", "")), 1);
    EXPECT_EQ(file.GetSize(), 0u);
    EXPECT_EQ(file.GetData(), nullptr);
}

TEST(MemoryFile, FailuresLeaveNoStaleData) {
    TempDir dir;
    MemoryFile file;
    ASSERT_EQ(file.Load(dir.Write("a.bin", "abc")), 1);
    // An empty path changes nothing.
    EXPECT_EQ(file.Load(""), 0);
    EXPECT_EQ(file.GetSize(), 3u);
    // A missing file drops the old bytes and leaves no buffer.
    EXPECT_EQ(file.Load(dir / "missing.bin"), 0);
    EXPECT_EQ(file.GetBuffer(), nullptr);
    EXPECT_EQ(file.GetData(), nullptr);
    EXPECT_EQ(file.GetSize(), 0u);
}

TEST(MemoryFile, ChunksReportProgressAndMayStop) {
    TempDir dir;
    const std::string path = dir.Write("c.bin", std::string(1000, 'z'));
    MemoryFile file;
    // With 1000 bytes and chunks of 300 the callback runs ahead of each chunk, at 0, 300, 600 and
    // 900; the last chunk has 100 bytes, and there is no call at 1000.
    file.SetChunkSize(300);
    std::vector<uint32_t> seen;
    file.SetProgressCallback([&](const std::string& p, int one, uint32_t loaded, uint32_t total) {
        EXPECT_EQ(p, path);
        EXPECT_EQ(one, 1);
        EXPECT_EQ(total, 1000u);
        seen.push_back(loaded);
        return true;
    });
    ASSERT_EQ(file.Load(path), 1);
    EXPECT_EQ(seen, (std::vector<uint32_t>{0, 300, 600, 900}));
    EXPECT_EQ(file.GetSize(), 1000u);

    // The callback returns false at 600, so the third chunk is not read and the first two stay in
    // the buffer.
    file.SetProgressCallback([](const std::string&, int, uint32_t loaded, uint32_t) { return loaded < 600; });
    EXPECT_EQ(file.Load(path), 0);
    EXPECT_EQ(file.GetSize(), 600u);
}

TEST(MemoryFile, ShortSourceIsNotASuccess) {
    auto* package =
        new zvtest::FakePackage(std::map<std::string, std::string>{{"pkg/short.bin", std::string(40, 'q')}});
    package->SetSizeLie(60);
    // Mounting hands the package over; UnmountAllPackages deletes it.
    MountPackage(package);
    MemoryFile file;
    // The entry claims 40 + 60 = 100 bytes and delivers 40. The load has to end there instead of
    // waiting for the rest.
    EXPECT_EQ(file.Load("pkg/short.bin"), 0);
    EXPECT_EQ(file.GetSize(), 40u);
    UnmountAllPackages();
}

TEST(MemoryFile, FileBeyondA32BitBufferFailsCleanly) {
    TempDir dir;
    const std::string path = dir.Write("huge.bin", "");
    // Sparse: no disk space is taken.
    ASSERT_EQ(truncate(path.c_str(), 3LL * 1024 * 1024 * 1024), 0);
    MemoryFile file;
    bool called = false;
    file.SetProgressCallback([&](const std::string&, int, uint32_t, uint32_t) { return called = true; });
    EXPECT_EQ(file.Load(path), 0);
    // The load gives up before it reports any progress.
    EXPECT_FALSE(called);
    EXPECT_EQ(file.GetSize(), 0u);
    EXPECT_EQ(file.GetData(), nullptr);
}
