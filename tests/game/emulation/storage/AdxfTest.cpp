/*
 * Tests how an AFS archive is loaded as a numbered partition, how its files are opened by index
 * and how they are read in 2048-byte sectors. The fixture writes a three-file archive into a
 * temporary data folder; a test then registers it under an id, opens a handle, reads through it
 * and closes it. Partitions outlive the fixture object, so they are freed after each test.
 * Destination buffers start filled with 0xCC, which makes a byte written past the expected end
 * visible.
 */
#include "game/emulation/storage/Adxf.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "game/emulation/memory/ConsoleBytes.h"
#include "game/emulation/memory/MainMemory.h"
#include "tests/game/emulation/storage/StorageTestFolders.h"
#include "tools/afs/AfsWriter.h"

namespace {

using zvtest::Pattern;
using zvtest::Quietly;

// The three files cover the size cases: 5000 bytes span several sectors with a partial last one,
// 10 bytes fill part of one sector, and the third is empty.
class AdxfTest : public ::testing::Test {
protected:
    void SetUp() override {
        file0_ = Pattern(5000, 1);
        file1_ = Pattern(10, 2);
        zvtools::AfsWriter writer;
        writer.Add(file0_);
        writer.Add(file1_);
        writer.Add({});
        archive_ = writer.Build();
        // Stored in lower case although the tests register "VOICE01.AFS": the loader has to map
        // the name to lower case to find it.
        zvtest::WriteBytes(folders_.Data("voice01.afs"), archive_);
    }
    // A partition left registered would carry its bytes into the next test, since the same name
    // under the same id is not read again.
    void TearDown() override { ADXF_FreeAllPartitions(); }

    zvtest::TempFolders folders_;
    std::vector<uint8_t> file0_, file1_, archive_;
};

TEST_F(AdxfTest, WriterLaysOutTheFormat) {
    // Independent of the reader: signature, count, table, files on 2048-byte boundaries.
    ASSERT_EQ(archive_.size(), 5u * 2048u); // header, 5000 bytes in 3 sectors, 10 bytes in 1
    EXPECT_EQ(std::memcmp(archive_.data(), "AFS\0", 4), 0);
    EXPECT_EQ(zv::emu::LoadLE32(&archive_[4]), 3u);
    EXPECT_EQ(zv::emu::LoadLE32(&archive_[8]), 2048u);
    // Each table entry is an offset and a size of 4 bytes each, starting at byte 8, so entry i
    // sits at 8 + 8 * i.
    EXPECT_EQ(zv::emu::LoadLE32(&archive_[12]), 5000u);
    // One header sector plus the three sectors of the first file put the second file at sector 4.
    EXPECT_EQ(zv::emu::LoadLE32(&archive_[16]), 4u * 2048u);
    EXPECT_EQ(zv::emu::LoadLE32(&archive_[20]), 10u);
}

TEST_F(AdxfTest, FileAcrossSectorsReadsInPieces) {
    EXPECT_EQ(ADXF_LoadPartition(2, "VOICE01.AFS", nullptr, 0), 0);
    ASSERT_EQ(ADXF_GetPartitionFileCount(2), 3);
    AdxfFileHandle* h = ADXF_OpenFile(2, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->size, 5000u);
    EXPECT_EQ(ADXF_GetFileSectors(h), 3);

    std::vector<uint8_t> dest(3 * 2048, 0xCC);
    EXPECT_EQ(ADXF_ReadNw32(h, 2, dest.data(), 0), 1);
    // The status is already done right after the call, so the buffer can be checked without
    // waiting.
    EXPECT_EQ(ADXF_GetStatus(), ADXF_STATUS_DONE);
    EXPECT_EQ(std::vector<uint8_t>(dest.begin(), dest.begin() + 4096),
              std::vector<uint8_t>(file0_.begin(), file0_.begin() + 4096));
    // Two sectors are 4096 bytes; the third sector of the buffer must still be untouched.
    EXPECT_EQ(dest[4096], 0xCC);

    std::vector<uint8_t> rest(2 * 2048, 0xCC);
    ADXF_ReadNw32(h, 2, rest.data(), 0);
    // Of the 5000 bytes 4096 are already read, so 904 remain. The copy stops at the file's size
    // and does not fill the sector.
    EXPECT_EQ(std::vector<uint8_t>(rest.begin(), rest.begin() + 904),
              std::vector<uint8_t>(file0_.begin() + 4096, file0_.end()));
    EXPECT_EQ(rest[904], 0xCC);
    // The cursor moves by the sectors asked for, 2 + 2 = 4, and is not held at the file's 3
    // sectors.
    EXPECT_EQ(h->sector, 4);

    // The cursor now stands past the end: a further read copies nothing.
    std::vector<uint8_t> beyond(2048, 0xCC);
    ADXF_ReadNw32(h, 1, beyond.data(), 0);
    EXPECT_EQ(beyond, std::vector<uint8_t>(2048, 0xCC));
    ADXF_ReadNw32(h, 0, beyond.data(), 0);
    EXPECT_EQ(beyond, std::vector<uint8_t>(2048, 0xCC));
    ADXF_CloseFile(h);
    ADXF_CloseFile(nullptr);
}

TEST_F(AdxfTest, SectorCountZeroReadsTheRest) {
    ADXF_LoadPartition(0, "VOICE01.AFS", nullptr, 0);
    AdxfFileHandle* h = ADXF_OpenFile(0, 0);
    ASSERT_NE(h, nullptr);
    // Smaller than the three whole sectors (6144 bytes), so a read that rounded up to sectors
    // would overrun it.
    std::vector<uint8_t> dest(6000, 0xCC);
    ADXF_ReadNw32(h, 0, dest.data(), 0);
    EXPECT_EQ(std::vector<uint8_t>(dest.begin(), dest.begin() + 5000), file0_);
    EXPECT_EQ(dest[5000], 0xCC);
    // With a count of 0 the cursor moves by the sectors that were left, here all 3, and not by 0.
    EXPECT_EQ(h->sector, 3);
    ADXF_CloseFile(h);

    h = ADXF_OpenFile(0, 1);
    ASSERT_NE(h, nullptr);
    ADXF_ReadNw32(h, 1, dest.data(), 0);
    EXPECT_EQ(std::vector<uint8_t>(dest.begin(), dest.begin() + 10), file1_);
    ADXF_CloseFile(h);

    h = ADXF_OpenFile(0, 2);
    // An empty file is still a valid entry: it gives a handle with 0 sectors, not null.
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(ADXF_GetFileSectors(h), 0);
    ADXF_CloseFile(h);
}

TEST_F(AdxfTest, IndexesOutsideTheTableGiveNull) {
    ADXF_LoadPartition(2, "VOICE01.AFS", nullptr, 0);
    // The table has entries 0 to 2, so 3 is the first index outside it.
    EXPECT_EQ(ADXF_OpenFile(2, 3), nullptr);
    EXPECT_EQ(ADXF_OpenFile(2, 1000), nullptr);
    EXPECT_EQ(ADXF_OpenFile(2, -1), nullptr);
    // No partition is registered under id 7: opening gives null, while the count and the release
    // both answer 0.
    EXPECT_EQ(ADXF_OpenFile(7, 0), nullptr);
    EXPECT_EQ(ADXF_GetPartitionFileCount(7), 0);
    EXPECT_EQ(ADXF_ReleasePartitionData(7), 0);
}

TEST_F(AdxfTest, SameNameIsReadOnceUntilReleased) {
    ADXF_LoadPartition(3, "VOICE01.AFS", nullptr, 0);
    // Change the archive on disk: a second registration of the same name keeps the bytes
    // read the first time.
    zvtools::AfsWriter other;
    other.Add(Pattern(100, 9));
    zvtest::WriteBytes(folders_.Data("voice01.afs"), other.Build());
    ADXF_LoadPartition(3, "VOICE01.AFS", nullptr, 0);
    // The file count tells the two archives apart: 3 for the bytes read first, 1 for the archive
    // now on disk.
    EXPECT_EQ(ADXF_GetPartitionFileCount(3), 3);
    AdxfFileHandle* kept = ADXF_OpenFile(3, 0);
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(kept->data, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(kept->data, kept->data + 5000), file0_);
    ADXF_CloseFile(kept);

    // Released, the record stays: handles open without data and reads mark the failure.
    EXPECT_EQ(ADXF_ReleasePartitionData(3), 1);
    EXPECT_EQ(ADXF_GetPartitionFileCount(3), 3);
    AdxfFileHandle* h = ADXF_OpenFile(3, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->data, nullptr);
    std::vector<uint8_t> dest(2048, 0xCC);
    ADXF_ReadNw32(h, 1, dest.data(), 0);
    // A failed read writes only a 32-bit word of ones at the start of the destination; byte 4
    // onwards stays as it was.
    EXPECT_EQ(zv::emu::LoadLE32(dest.data()), 0xFFFFFFFFu);
    EXPECT_EQ(dest[4], 0xCC);
    ADXF_CloseFile(h);

    // Registering again after the release reads the archive anew.
    ADXF_LoadPartition(3, "VOICE01.AFS", nullptr, 0);
    EXPECT_EQ(ADXF_GetPartitionFileCount(3), 1);
    h = ADXF_OpenFile(3, 0);
    ASSERT_NE(h, nullptr);
    ADXF_ReadNw32(h, 0, dest.data(), 0);
    EXPECT_EQ(std::vector<uint8_t>(dest.begin(), dest.begin() + 100), Pattern(100, 9));
    ADXF_CloseFile(h);

    // A different name under the same id replaces the record.
    zvtest::WriteBytes(folders_.Data("landhx2.afs"), archive_);
    ADXF_LoadPartition(3, "LandHX2.AFS", nullptr, 0);
    // The count goes from 1 back to 3, which shows that the new name was loaded without a release
    // before it.
    EXPECT_EQ(ADXF_GetPartitionFileCount(3), 3);
}

TEST_F(AdxfTest, TheWholeArchiveIsReadAtRegistration) {
    ADXF_LoadPartition(4, "VOICE01.AFS", nullptr, 0);
    // Once registered, the archive on disk is no longer needed: every file reads whole
    // from the partition's bytes.
    std::filesystem::remove(folders_.Data("voice01.afs"));
    AdxfFileHandle* h0 = ADXF_OpenFile(4, 0);
    AdxfFileHandle* h1 = ADXF_OpenFile(4, 1);
    AdxfFileHandle* h2 = ADXF_OpenFile(4, 2);
    ASSERT_TRUE(h0 && h1 && h2);
    // The handles point into the one block the archive was read into, at the table's offsets.
    ASSERT_NE(h0->data, nullptr);
    EXPECT_EQ(h1->data - h0->data, 4 * 2048 - 2048);
    // The empty file's offset is the archive's size, 10240, so its pointer stands one past the
    // last byte and must not be read.
    EXPECT_EQ(h2->data - h0->data, 5 * 2048 - 2048);
    EXPECT_EQ(std::vector<uint8_t>(h0->data, h0->data + 5000), file0_);

    // Exactly the file's size, so there is no room for the padding of the last sector.
    std::vector<uint8_t> dest(5000, 0xCC);
    ADXF_ReadNw32(h0, 0, dest.data(), 0);
    EXPECT_EQ(dest, file0_);
    ADXF_ReadNw32(h1, 1, dest.data(), 0);
    EXPECT_EQ(std::vector<uint8_t>(dest.begin(), dest.begin() + 10), file1_);
    ADXF_CloseFile(h0);
    ADXF_CloseFile(h1);
    ADXF_CloseFile(h2);

    // Released, the bytes go: handles opened afterwards have none.
    EXPECT_EQ(ADXF_ReleasePartitionData(4), 1);
    h0 = ADXF_OpenFile(4, 0);
    ASSERT_NE(h0, nullptr);
    EXPECT_EQ(h0->data, nullptr);
    // The size comes from the table kept in the record, which outlives the data.
    EXPECT_EQ(h0->size, 5000u);
    ADXF_CloseFile(h0);
}

TEST_F(AdxfTest, MissingArchiveIsAnEmptyPartition) {
    // The load returns 0 here just as it does for a good archive, so callers have to tell a
    // missing one by its file count.
    std::string log = Quietly([] { EXPECT_EQ(ADXF_LoadPartition(0, "BINC2.AFS", nullptr, 0), 0); });
    EXPECT_NE(log.find("[ZV.IOS][Error]File "), std::string::npos) << log;
    EXPECT_NE(log.find("binc2.afs not exists."), std::string::npos) << log;
    EXPECT_EQ(ADXF_GetPartitionFileCount(0), 0);
    EXPECT_EQ(ADXF_OpenFile(0, 0), nullptr);
    // The missing archive still left a record under the id, so the release answers 1 and not 0 as
    // for an unknown id.
    EXPECT_EQ(ADXF_ReleasePartitionData(0), 1);
}

// A bad count or header empties the whole partition, while a bad entry makes only that one file
// unreadable.
TEST_F(AdxfTest, CorruptTablesAreCheckedAgainstTheArchive) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int expectedCount;
        std::vector<bool> readable;
    };
    // Works on a copy, so each case differs from the good archive in one field only: 4 is the
    // count, 8 and 12 the first file's offset and size, 16 and 20 the second's.
    auto patched = [&](size_t at, uint32_t value) {
        auto bytes = archive_;
        zv::emu::StoreLE32(&bytes[at], value);
        return bytes;
    };
    // The archive has 10240 bytes. A count of (10240 - 8) / 8 + 1 = 1280 needs 8 + 1280 * 8 =
    // 10248 bytes, just too many. In the last case 2048 + 8192 = 10240 ends exactly at the end and
    // is accepted, even though it overlaps the second file.
    std::vector<Case> cases = {
        {"count far beyond the file", patched(4, 0xFFFFFFFFu), 0, {}},
        {"table one entry longer than the file",
         patched(4, static_cast<uint32_t>((archive_.size() - 8) / 8 + 1)),
         0,
         {}},
        {"shorter than a header", {'A', 'F', 'S', 0, 1}, 0, {}},
        {"empty file", {}, 0, {}},
        {"offset past the end", patched(8, static_cast<uint32_t>(archive_.size())), 3, {false, true, true}},
        {"size past the end", patched(20, 0x10000u), 3, {true, false, true}},
        {"offset plus size wraps around", patched(16, 0xFFFFFFF0u), 3, {true, false, true}},
        {"file ends exactly at the end",
         patched(12, static_cast<uint32_t>(archive_.size() - 2048)),
         3,
         {true, true, true}},
    };
    for (const Case& c : cases) {
        zvtest::WriteBytes(folders_.Data("binc1.afs"), c.bytes);
        Quietly([] { ADXF_LoadPartition(0, "BINC1.AFS", nullptr, 0); });
        ASSERT_EQ(ADXF_GetPartitionFileCount(0), c.expectedCount) << c.name;
        for (int i = 0; i < c.expectedCount; ++i) {
            AdxfFileHandle* h = ADXF_OpenFile(0, i);
            ASSERT_NE(h, nullptr) << c.name;
            // Large enough for the biggest size a patched table claims, 0x10000.
            std::vector<uint8_t> dest(0x10000 + 4, 0xCC);
            ADXF_ReadNw32(h, 0, dest.data(), 0);
            // The word alone could be file content, so a failure also needs a handle without data.
            // The empty file copies nothing and counts as readable.
            const bool failed = zv::emu::LoadLE32(dest.data()) == 0xFFFFFFFFu && h->data == nullptr;
            EXPECT_EQ(!failed, c.readable[i]) << c.name << " file " << i;
            ADXF_CloseFile(h);
        }
        // All cases share one name and id; without this the next case would be answered from the
        // bytes of the previous one.
        ADXF_FreeAllPartitions();
    }
}

TEST_F(AdxfTest, TranslatedReadLandsInEmulatedMemory) {
    // The emulated memory has to be set up before anything is read into it.
    Quietly([] { tlInitLibraryHX(); });
    ADXF_LoadPartition(2, "VOICE01.AFS", nullptr, 0);
    AdxfFileHandle* h = ADXF_OpenFile(2, 0);
    ASSERT_NE(h, nullptr);
    const TlConsoleAddress at = 0x0C400000u;
    // The last argument of 1 asks for the destination to be translated from a console address to
    // its place in the emulated memory.
    ADXF_ReadNw32(h, 0, reinterpret_cast<void*>(uintptr_t{at}), 1);
    EXPECT_EQ(std::memcmp(tlGetMainMemory() + (at - kTlConsoleMemoryBase), file0_.data(), 5000), 0);
    ADXF_CloseFile(h);

    // A read that would run past the top of the memory writes nothing but the failure word.
    h = ADXF_OpenFile(2, 0);
    // Only 4096 bytes remain up to the top, 904 fewer than the file needs. This is a host pointer,
    // so it goes in with the flag 0.
    uint8_t* nearEnd = tlGetMainMemory() + kTlMainMemorySize - 4096;
    std::memset(nearEnd, 0xCC, 4096);
    ADXF_ReadNw32(h, 0, nearEnd, 0);
    EXPECT_EQ(zv::emu::LoadLE32(nearEnd), 0xFFFFFFFFu);
    EXPECT_EQ(nearEnd[4], 0xCC);

    // A console destination outside the emulated memory is not written at all (the value
    // would otherwise be taken for a host address).
    ADXF_ReadNw32(h, 0, reinterpret_cast<void*>(uintptr_t{0x0D30B000u}), 1);
    ADXF_ReadNw32(h, 0, reinterpret_cast<void*>(uintptr_t{0x00001000u}), 1);
    ADXF_CloseFile(h);

    // A host buffer handed with the flag passes through the translation unchanged.
    h = ADXF_OpenFile(2, 1);
    std::vector<uint8_t> host(2048, 0xCC);
    // The address must not fit in 32 bits, or it could be taken for a console address.
    ASSERT_GT(reinterpret_cast<uintptr_t>(host.data()), uintptr_t{UINT32_MAX});
    ADXF_ReadNw32(h, 0, host.data(), 1);
    EXPECT_EQ(std::vector<uint8_t>(host.begin(), host.begin() + 10), file1_);
    ADXF_CloseFile(h);
    tlShutdownLibrary();
}

} // namespace
