// The save record against an independent writer, the backup file through the backup layer
// (sizes, a second process, a full heap) and the checks made on a record read back.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "game/core/EventList.h"
#include "game/core/SaveData.h"
#include "tests/support/SaveRecordWriter.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempFolders.h"

namespace {

// Returns a copy, so a snapshot taken before a read still holds the old bytes after the global
// record changes.
std::vector<uint8_t> Record() { return std::vector<uint8_t>(g_SaveData.bytes, g_SaveData.bytes + kSaveDataSize); }

// Compares two records, skipping the ranking name characters (the game picks its own).
::testing::AssertionResult SameRecord(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& actual) {
    // Sizes are compared first because the loop indexes both vectors by the length of the expected
    // one.
    if (expected.size() != actual.size()) return ::testing::AssertionFailure() << "sizes differ";
    for (size_t i = 0; i < expected.size(); ++i) {
        if (zvtest::SaveRecordWriter::IsRankingName(i)) continue;
        if (expected[i] != actual[i]) {
            // The casts make the bytes print as numbers; a uint8_t would be streamed as a
            // character.
            return ::testing::AssertionFailure()
                   << "byte " << i << ": expected " << int(expected[i]) << ", got " << int(actual[i]);
        }
    }
    return ::testing::AssertionSuccess();
}

std::string SaveFilePath(const zvtest::TempFolders& folders) { return folders.Documents("zipvane_sys"); }

// Lays a record at the start of a file of whole 512-byte blocks: 23 blocks give 11776 bytes, with
// zeros after the record. A smaller image cuts the record off, and 0 blocks give an empty file,
// for which the copy is skipped.
std::vector<uint8_t> FileImage(const std::vector<uint8_t>& record, size_t blocks) {
    std::vector<uint8_t> image(blocks * 512, 0);
    if (!image.empty()) std::memcpy(image.data(), record.data(), std::min(record.size(), image.size()));
    return image;
}

class SaveDataTest : public ::testing::Test {
protected:
    // The event heap and the record are globals that outlive a test, so each test starts by
    // resetting both.
    void SetUp() override {
        reset_event_heap();
        init_save_data();
    }
    zvtest::TempFolders folders_;
};

TEST_F(SaveDataTest, DefaultRecordMatchesTheIndependentWriter) {
    zvtest::SaveRecordWriter writer;
    EXPECT_TRUE(SameRecord(writer.Bytes(), Record()));
    EXPECT_EQ(0, std::memcmp(g_SaveData.bytes, g_SaveMirror.bytes, kSaveDataSize));
    EXPECT_EQ(0x02, g_SaveData.option(OPT_FLAGS));
    // Four bytes are compared, so the terminator after the three dashes counts too.
    for (int b = 0; b < kSavePlayerBlockCount; ++b) EXPECT_EQ(0, std::memcmp(g_SaveData.playerBlock(b), "---", 4));
    // The two default tables differ only in their name characters.
    const uint8_t* a = g_SaveData.ranking(0);
    const uint8_t* b = g_SaveData.ranking(1);
    bool namesDiffer = false;
    for (size_t i = 0; i < kSaveRankingSize; ++i) {
        // IsRankingName takes an offset from the start of the record, hence the base of table 0
        // added to the index within the table.
        if (zvtest::SaveRecordWriter::IsRankingName(kSaveRankingOffset[0] + i)) {
            namesDiffer |= a[i] != b[i];
        } else {
            ASSERT_EQ(a[i], b[i]) << "ranking byte " << i;
        }
    }
    EXPECT_TRUE(namesDiffer);
}

TEST_F(SaveDataTest, OptionBitsAndPlayerBlocks) {
    // The default flags are 0x02, so this call has a bit to clear.
    set_option_bits(0x6, 0);
    EXPECT_EQ(0, test_option_bits(0x6));
    set_option_bits(0x4, 1);
    // The test answers 1 as soon as one bit of the mask is set, not the masked value: flags 0x04
    // under mask 0x6 give 1.
    EXPECT_EQ(1, test_option_bits(0x6));
    EXPECT_EQ(0x04, g_SaveData.option(OPT_FLAGS));
    set_option_bits(0x2, 1);
    set_option_bits(0x4, 0);
    // The flags are now 0x02: bit 0x4 went without taking 0x2 with it.
    EXPECT_EQ(1, test_option_bits(0x6));
    EXPECT_EQ(0, test_option_bits(0x8));

    uint8_t block[kSavePlayerBlockSize];
    // A non-zero pattern shows up any byte that clear_player_block leaves unwritten.
    std::memset(block, 0x5A, sizeof block);
    clear_player_block(block);
    zvtest::SaveRecordWriter writer;
    EXPECT_EQ(0, std::memcmp(block, &writer.Bytes()[zvtest::SaveRecordWriter::PlayerOffset(0)], sizeof block));
}

TEST_F(SaveDataTest, WrittenFileHoldsTheRecordInTwentyThreeBlocks) {
    zvtest::SaveRecordWriter writer;
    // Values unlike the defaults, so that a file written from a default record could not match.
    writer.Player(0, "ABC").Row(0, 3, 123456, 0x01234567, 2, 1).Option(OPT_NAME_COUNT, 1);
    std::memcpy(g_SaveData.bytes, writer.Bytes().data(), kSaveDataSize);
    ASSERT_EQ(0, write_save_data(0));
    const std::vector<uint8_t> file = zvtest::ReadBytes(SaveFilePath(folders_));
    // Fatal on a mismatch, since the comparisons below index the file up to its expected length.
    ASSERT_EQ(kSaveFileSize, file.size());
    EXPECT_EQ(0, std::memcmp(file.data(), writer.Bytes().data(), kSaveDataSize));
    for (size_t i = kSaveDataSize; i < file.size(); ++i) ASSERT_EQ(0, file[i]) << "byte " << i;
    // The heap got its work buffer back.
    EXPECT_EQ(1, event_heap_free_count());
}

TEST_F(SaveDataTest, FileSizesOtherThanTwentyThreeBlocksAreRefused) {
    zvtest::SaveRecordWriter writer;
    writer.Player(1, "XYZ").Option(OPT_NAME_COUNT, 2);
    // The default record from SetUp. It differs from the writer's, so a refused read that still
    // copied something would show.
    const std::vector<uint8_t> before = Record();
    struct Case {
        size_t blocks;
        int result;
    } cases[] = {{22, kSaveReadWrongSize}, {24, kSaveReadWrongSize}, {0, kSaveReadWrongSize}, {23, 0}};
    for (const Case& c : cases) {
        init_save_data();
        zvtest::WriteBytes(SaveFilePath(folders_), FileImage(writer.Bytes(), c.blocks));
        EXPECT_EQ(c.result, read_save_data(0)) << c.blocks << " blocks";
        if (c.result == 0) {
            // Here the ranking names are compared as well: every byte came from the writer's file,
            // none from the game's defaults.
            EXPECT_EQ(writer.Bytes(), Record());
            EXPECT_EQ(0, std::memcmp(g_SaveData.bytes, g_SaveMirror.bytes, kSaveDataSize));
        } else {
            EXPECT_EQ(before, Record()) << c.blocks << " blocks changed the record";
        }
    }
    // The last case left an accepted file behind; with it removed, a missing file gives the same
    // result as one of the wrong size.
    std::filesystem::remove(SaveFilePath(folders_));
    EXPECT_EQ(kSaveReadWrongSize, read_save_data(0));
}

TEST_F(SaveDataTest, RoundTripThroughASecondProcess) {
    // The child inherits the folder paths but changes only its own copy of the globals, so the
    // parent can get these values from the file alone.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The writer: a fresh record with one player, saved and gone.
        reset_event_heap();
        init_save_data();
        std::memcpy(g_SaveData.playerBlock(0), "QRS", 4);
        g_SaveData.bytes[OPT_NAME_COUNT] = 1;
        g_SaveData.bytes[OPT_SE_VOLUME] = 1;
        save_write_s32(g_SaveData.ranking(1), 777777);
        // _exit leaves without running destructors or returning into the test runner, which the
        // parent still needs; the exit status carries the result of the write.
        _exit(write_save_data(0) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    // WEXITSTATUS has a meaning only after a normal exit, so a child ended by a signal fails here
    // too.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(0, read_save_data(0));
    EXPECT_EQ(0, std::memcmp(g_SaveData.playerBlock(0), "QRS", 4));
    EXPECT_EQ(1, g_SaveData.option(OPT_NAME_COUNT));
    EXPECT_EQ(1, g_SaveData.option(OPT_SE_VOLUME));
    EXPECT_EQ(777777, save_read_s32(g_SaveData.ranking(1)));
}

TEST_F(SaveDataTest, AFullHeapWritesNothing) {
    // A heap of 4096 bytes cannot hold an 11776-byte file image, so the write fails before a file
    // is created.
    init_event_heap(g_EventHeapBuffer, 4096);
    EXPECT_EQ(kSaveReadWrongSize, write_save_data(0));
    EXPECT_FALSE(std::filesystem::exists(SaveFilePath(folders_)));
}

TEST_F(SaveDataTest, ARecordReadBackIsCheckedBeforeUse) {
    // Each case damages a default record, then checks what the read made of it. Bad values are
    // replaced, not refused: a name count of 200 becomes 4, an effect volume of 3 becomes 2, a
    // vibration of 9 becomes 1. The "kept" cases hold the limits in place.
    struct Case {
        const char* what;
        void (*damage)(zvtest::SaveRecordWriter&);
        void (*check)(const GameSaveData&);
    } cases[] = {
        {"name count above four", [](zvtest::SaveRecordWriter& w) { w.Option(OPT_NAME_COUNT, 200); },
         [](const GameSaveData& d) { EXPECT_EQ(4, d.option(OPT_NAME_COUNT)); }},
        {"name count four kept", [](zvtest::SaveRecordWriter& w) { w.Option(OPT_NAME_COUNT, 4); },
         [](const GameSaveData& d) { EXPECT_EQ(4, d.option(OPT_NAME_COUNT)); }},
        {"names without terminator",
         [](zvtest::SaveRecordWriter& w) {
             // Four letters fill the place of the terminator; the read is expected to put it back
             // and keep "ABC".
             for (int b = 0; b < 4; ++b) w.Player(b, "ABCD");
         },
         [](const GameSaveData& d) {
             for (int b = 0; b < 4; ++b) {
                 const uint8_t* block = const_cast<GameSaveData&>(d).playerBlock(b);
                 EXPECT_EQ(0, std::memcmp(block, "ABC", 4)) << "block " << b;
             }
         }},
        {"driver byte past seven reads as an empty row",
         [](zvtest::SaveRecordWriter& w) {
             // Driver 8 is the first value out of range and 7 the last one kept. The rows are
             // neighbours, so wiping more than the 12 bytes of row 7 would damage row 8.
             w.Row(2, 7, 5000, 42, 8, 1);
             w.Row(2, 8, 6000, 43, 7, 1);
         },
         [](const GameSaveData& d) {
             const uint8_t* row = d.bytes + zvtest::SaveRecordWriter::RowOffset(2, 7);
             for (int i = 0; i < 12; ++i) EXPECT_EQ(0xFF, row[i]);
             const uint8_t* kept = d.bytes + zvtest::SaveRecordWriter::RowOffset(2, 8);
             EXPECT_EQ(6000, save_read_s32(kept));
             // The driver is byte 8 of a row, after the 32-bit value at its start and the four
             // bytes that follow.
             EXPECT_EQ(7, kept[8]);
         }},
        {"effect volume out of range", [](zvtest::SaveRecordWriter& w) { w.Option(OPT_SE_VOLUME, 3); },
         [](const GameSaveData& d) { EXPECT_EQ(2, d.option(OPT_SE_VOLUME)); }},
        {"effect volume in range kept", [](zvtest::SaveRecordWriter& w) { w.Option(OPT_SE_VOLUME, 0); },
         [](const GameSaveData& d) { EXPECT_EQ(0, d.option(OPT_SE_VOLUME)); }},
        {"vibration out of range", [](zvtest::SaveRecordWriter& w) { w.Option(OPT_VIBRATION, 9); },
         [](const GameSaveData& d) { EXPECT_EQ(1, d.option(OPT_VIBRATION)); }},
        {"vibration off kept", [](zvtest::SaveRecordWriter& w) { w.Option(OPT_VIBRATION, 0); },
         [](const GameSaveData& d) { EXPECT_EQ(0, d.option(OPT_VIBRATION)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zvtest::SaveRecordWriter writer;
        c.damage(writer);
        zvtest::WriteBytes(SaveFilePath(folders_), FileImage(writer.Bytes(), 23));
        init_save_data();
        // A damaged record of the right size still reads with result 0.
        ASSERT_EQ(0, read_save_data(0));
        c.check(g_SaveData);
        // The mirror has to hold the corrected bytes, not those of the file.
        EXPECT_EQ(0, std::memcmp(g_SaveData.bytes, g_SaveMirror.bytes, kSaveDataSize));
    }
}

} // namespace
