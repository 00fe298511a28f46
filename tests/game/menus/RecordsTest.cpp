// Records and rankings: sorted insertion with its tie-breaks, records made from a result,
// the merged rankings, the lock grid and the unlock bits, and rows from a damaged record.
#include <vector>

#include "tests/game/menus/MenuEngineKit.h"

using menutest::MenuEngineFixture;

namespace {

// Builds the raw bytes of a row: value at 0, date at 4, driver at 8, extra at 9, and 0xFF in
// whatever follows. The checks below that read bytes 8 and 9 of a table rely on these offsets.
std::vector<uint8_t> Row(int32_t value, int32_t date, uint8_t driver = 0, uint8_t extra = 255) {
    std::vector<uint8_t> r(kRecordRowSize, 0xFF);
    save_write_s32(r.data(), value);
    save_write_s32(r.data() + 4, date);
    r[8] = driver;
    r[9] = extra;
    return r;
}

// Reads only the value of each row. An empty row is all 0xFF and so reads as -1, which is how the
// expected lists mark the end of the filled rows. The table must hold at least count rows.
std::vector<int32_t> Values(const uint8_t* table, int count) {
    std::vector<int32_t> v;
    for (int i = 0; i < count; ++i) v.push_back(save_read_s32(table + size_t(i) * kRecordRowSize));
    return v;
}

std::vector<uint8_t> EmptyTable(int rows) { return std::vector<uint8_t>(size_t(rows) * kRecordRowSize, 0xFF); }

// The helpers write straight into the player blocks of the global save data, past the game's own
// insertion, so a case can start from any state, even a damaged one.
class RecordsTest : public MenuEngineFixture {
protected:
    // The names are all alike, as the cases tell players apart by block number. Three bytes take
    // in the terminating zero.
    static void Register(int names) {
        g_SaveData.bytes[kSaveOptionsOffset + OPT_NAME_COUNT] = uint8_t(names);
        for (int i = 0; i < names; ++i) std::memcpy(g_SaveData.playerBlock(i), "P0", 3);
    }
    // Nothing is sorted here: the caller has to put the rows in ranking order. Dates rise with the
    // row number, so among equal values the upper row is also the earlier one.
    static void PutMiniGameRow(int player, int game, int row, int32_t value, uint8_t driver = 0) {
        const auto r = Row(value, 100 + row, driver);
        std::memcpy(MiniGameRows(g_SaveData.playerBlock(player), game) + size_t(row) * kRecordRowSize, r.data(),
                    kRecordRowSize);
    }
    // The cleared games are a 32-bit word right after the four name bytes of the block, one bit
    // for each mini game.
    static void SetCleared(int player, uint32_t bits) {
        save_write_s32(g_SaveData.playerBlock(player) + 4, int32_t(bits));
    }
    static uint32_t Cleared(int player) { return uint32_t(save_read_s32(g_SaveData.playerBlock(player) + 4)); }
};

// The first argument is the direction, 1 for higher first and -1 for lower first. The result is
// the row's new position, or -1 when it doesn't get in.
TEST_F(RecordsTest, InsertFillsFromTheTopAndDropsWorseRows) {
    auto table = EmptyTable(10);
    EXPECT_EQ(InsertRankedRow(1, Row(500, 1).data(), table.data(), 10), 0);
    const struct {
        int32_t value;
        int expected;
    } higherFirst[] = {{700, 0}, {600, 1}, {100, 3}, {550, 2}};
    // After 700, 600 and 100 the table reads 700, 600, 500, 100, so 550 goes in at position 2 and
    // pushes 500 and 100 down.
    for (const auto& c : higherFirst)
        EXPECT_EQ(InsertRankedRow(1, Row(c.value, 2).data(), table.data(), 10), c.expected);
    EXPECT_EQ(Values(table.data(), 6), (std::vector<int32_t>{700, 600, 550, 500, 100, -1}));
    // Five rows of 200 bring the table to ten: 700, 600, 550, 500, five times 200, then 100. The
    // next row, 50, is worse than the last and must leave the table as it is.
    for (int i = 0; i < 5; ++i) InsertRankedRow(1, Row(200, 3).data(), table.data(), 10);
    EXPECT_EQ(InsertRankedRow(1, Row(50, 4).data(), table.data(), 10), -1) << "an eleventh, worse row";
    EXPECT_EQ(Values(table.data(), 10).back(), 100);
    // With room for no rows the call must refuse even though the table has memory behind it.
    EXPECT_EQ(InsertRankedRow(1, Row(50, 4).data(), table.data(), 0), -1);

    // Lower first: times.
    auto times = EmptyTable(5);
    for (int32_t t : {3000, 1500, 2000}) InsertRankedRow(-1, Row(t, 1).data(), times.data(), 5);
    EXPECT_EQ(Values(times.data(), 4), (std::vector<int32_t>{1500, 2000, 3000, -1}));
}

TEST_F(RecordsTest, EqualValuesRankTheEarlierDateFirstAndKeepTheOlderRow) {
    auto table = EmptyTable(5);
    InsertRankedRow(1, Row(500, 20, 1).data(), table.data(), 5);
    EXPECT_EQ(InsertRankedRow(1, Row(500, 10, 2).data(), table.data(), 5), 0) << "earlier date first";
    EXPECT_EQ(InsertRankedRow(1, Row(500, 20, 3).data(), table.data(), 5), 2)
        << "same value and date: older stays above";
    // Values and dates can't show which row is which here, so the driver byte does: 2 has the
    // earlier date, then 1, then 3, which came last.
    EXPECT_EQ(table[8], 2);
    EXPECT_EQ(table[kRecordRowSize + 8], 1);
    EXPECT_EQ(table[2 * kRecordRowSize + 8], 3);
}

TEST_F(RecordsTest, MiniGameRecordsSetTheClearedBitOnlyWhenTheyEnter) {
    Register(1);
    // The front end's path chooses the table: index[1] is 2 for the mini games and index[2] is the
    // game number plus 2, so 3 means game 1.
    MenuPaths[0].index[1] = 2;
    MenuPaths[0].index[2] = 3; // game 1, lower first
    // Fills all five places with 1000 to 1400. A time of 9000 then finds no room and leaves the
    // cleared bit unset, while 1050 enters at position 1 and sets bit 1, or 0x2.
    for (int i = 0; i < 5; ++i) PutMiniGameRow(0, 1, i, 1000 + 100 * i);
    int32_t slow = 9000;
    EXPECT_EQ(InsertRecord(&slow), -1);
    EXPECT_EQ(Cleared(0), 0u);
    int32_t fast = 1050;
    EXPECT_EQ(InsertRecord(&fast), 1);
    EXPECT_EQ(Cleared(0), 0x2u);

    // Game 0 ranks the higher value first.
    MenuPaths[0].index[2] = 2;
    int32_t jump = 17500;
    EXPECT_EQ(InsertRecord(&jump), 0);
    EXPECT_EQ(Cleared(0), 0x3u);
    const RecordRow row = ReadRecordRow(MiniGameRows(g_SaveData.playerBlock(0), 0));
    EXPECT_EQ(row.value, 17500);
    EXPECT_EQ(row.extra, 255);
    EXPECT_NE(row.date, 0xFFFFFFFFu) << "dated from the calendar";

    // Arcade: the rule's ten rows, higher first, with the results' ranking position.
    MenuPaths[0].index[1] = 0;
    MenuPaths[0].index[2] = 1;
    // In an arcade row the extra byte keeps this position; in the mini game row above it stayed
    // 255.
    LastRankingPosition = 7;
    int32_t money = 123456;
    EXPECT_EQ(InsertRecord(&money), 0);
    EXPECT_EQ(ReadRecordRow(RuleRows(g_SaveData.playerBlock(0), 0, 1)).extra, 7);
}

// The extra byte has two meanings after a rebuild. In the merged table it is the player's number,
// or 255 for a reference row; in a player's own rows it is the place in the merged table counted
// from 1, or 255 for an empty row.
TEST_F(RecordsTest, RebuildMergesPlayersBehindTheReferenceRows) {
    Register(2);
    PutMiniGameRow(0, 4, 0, 18); // drift combos, higher first: between 20 and 15
    PutMiniGameRow(1, 4, 0, 25);
    PutMiniGameRow(1, 4, 1, 12);
    const auto arcade = Row(300000, 5, 1);
    std::memcpy(RuleRows(g_SaveData.playerBlock(1), 0, 2), arcade.data(), kRecordRowSize);
    RebuildRankings();

    EXPECT_EQ(Values(MiniGameRows(RankingBlock, 4), 5), (std::vector<int32_t>{25, 20, 18, 15, 12}));
    EXPECT_EQ(MiniGameRows(RankingBlock, 4)[9], 1) << "the player of the first row";
    EXPECT_EQ(MiniGameRows(RankingBlock, 4)[kRecordRowSize + 9], 255) << "a reference row";
    EXPECT_EQ(Values(MiniGameRows(RankingBlock, 0), 4), (std::vector<int32_t>{17000, 16000, 15000, -1}));
    EXPECT_EQ(MiniGameRows(g_SaveData.playerBlock(0), 4)[9], 3) << "player 0's 18 is third";
    EXPECT_EQ(MiniGameRows(g_SaveData.playerBlock(1), 4)[kRecordRowSize + 9], 5);
    EXPECT_EQ(MiniGameRows(g_SaveData.playerBlock(1), 4)[2 * kRecordRowSize + 9], 255) << "empty rows have none";
    // This rule's table has no reference rows, so the one arcade result stands alone.
    EXPECT_EQ(Values(RuleRows(RankingBlock, 0, 2), 2), (std::vector<int32_t>{300000, -1}));
    EXPECT_EQ(RuleRows(RankingBlock, 0, 2)[9], 1);

    // Makes table 0 mean arcade rule 2. Table 2 + n is mini game n, and the last argument is the
    // row in the player's own table. The result counts from 0, so player 0's 18, marked 3 above,
    // is found at 2.
    MenuPaths[0].index[2] = 2;
    EXPECT_EQ(FindRankingRow(1, 0, 0), 0);
    EXPECT_EQ(FindRankingRow(0, 2 + 4, 0), 2);
    EXPECT_EQ(FindRankingRow(1, 2 + 4, 1), 4);
    EXPECT_EQ(FindRankingRow(-1, 0, 0), -1);
    EXPECT_EQ(FindRankingRow(0, 0, 0), -1);
}

TEST_F(RecordsTest, RowsFromADamagedRecordAreReadAsEmpty) {
    Register(1);
    // By its value 4200 would come between 4000 and 4500, so its absence from the merged table
    // shows that the driver byte alone rules the row out.
    PutMiniGameRow(0, 2, 0, 4200, 200); // a driver byte no table has
    // The save has only four names to offer, so a stored count of 9 must be cut to 4 before blocks
    // are read by it.
    g_SaveData.bytes[kSaveOptionsOffset + OPT_NAME_COUNT] = 9;
    RebuildRankings();
    EXPECT_EQ(Values(MiniGameRows(RankingBlock, 2), 4), (std::vector<int32_t>{4000, 4500, 5500, -1}));
    EXPECT_EQ(RegisteredNameCount(), 4);
    // These draws have no check of their own; it is enough that they return with the bad row and
    // the bad count still in the save.
    DrawRecordTable(0x21, 0, 8 + 2, 0, 4, 1, 0.0f, 0.0f);
    DrawRecordTable(0x21, -1, 8 + 2, 0, 4, 0, 0.0f, 0.0f);
    DrawRecordTable(0x21, 9, 0, 0, 9, 2, 0.0f, 0.0f); // no such player: nothing
}

// Bit 4 * row + column stands for a game, with S as the fourth row and column. At the start bits
// 3, 7, 11 and 12 to 15 are locked, which makes 0xF888. A lock depends on the other games only: in
// 0x7FFE the bit of 1-S is set, yet it stays shut because 1-1 is missing.
TEST_F(RecordsTest, LockGridOpensSGamesByRowAndColumn) {
    const struct {
        uint32_t cleared;
        uint32_t locked;
    } cases[] = {
        {0x0000, 0xF888}, {0x0007, 0xF880}, // 1-1, 1-2, 1-3 open 1-S
        {0x0111, 0xE888},                   // 1-1, 2-1, 3-1 open S-1
        {0x0777, 0x8000},                   // every row and column: all but S-S
        {0x7FFF, 0x0000},                   // S-S needs the other fifteen
        {0x7FFE, 0x9008},                   // without 1-1: 1-S, S-1 and S-S stay shut
    };
    for (const auto& c : cases) {
        SetCleared(0, c.cleared);
        EXPECT_EQ(GetLockedMiniGames(0), c.locked) << std::hex << c.cleared;
    }
}

TEST_F(RecordsTest, UnlockBitsAfterAGame) {
    Register(1);
    CurrentPlayer = 0;
    // Rows 1 and 3 are complete. Each complete row sets its own bit from 0x10 upward, so these
    // give 0x10 and 0x40, together 0x50.
    SetCleared(0, 0x0F0F);
    UpdateUnlockFlags();
    EXPECT_EQ(g_SaveData.option(OPT_FLAGS) & 0x70, 0x50);
    EXPECT_EQ(GroupPending, 0x50);
    EXPECT_EQ(g_SaveData.option(OPT_UNLOCK), 0);

    SetCleared(0, 0xFFFF);
    UpdateUnlockFlags();
    EXPECT_EQ(g_SaveData.option(OPT_UNLOCK) & 0x1, 0x1);
    EXPECT_EQ(UnlockPending & 0x1, 0x1);

    // Driver 2 above the reference rows in all sixteen games, all five places each.
    for (int n = 0; n < kMiniGameCount; ++n) {
        // Steps of one keep the five rows in ranking order either way: 1000000 down to 999996, or
        // 1 up to 5. Drivers 2 and 6 take turns, with driver 2 in first place.
        const int32_t best = MiniGameHigherFirst(n) ? 1000000 : 1;
        for (int r = 0; r < 5; ++r)
            PutMiniGameRow(0, n, r, MiniGameHigherFirst(n) ? best - r : best + r, r % 2 ? 6 : 2);
    }
    // The rows were written directly into the save, so the merged tables don't know them until
    // this rebuild.
    RebuildRankings();
    UpdateUnlockFlags();
    // Compared whole, without a mask, so that any further unlock bit fails the check.
    EXPECT_EQ(g_SaveData.option(OPT_UNLOCK), 0x1 | 0x8 | 0x20);
    EXPECT_EQ(UnlockPending, 0x1 | 0x8 | 0x20);
}

// Bit 0 alone decides: 0x21 has it along with another bit, while 0x3E has the five bits above it
// set but not bit 0 itself.
TEST_F(RecordsTest, BikeStaysAvailableAfterADriverUnlock) {
    const struct {
        uint8_t unlock;
        bool bike;
    } cases[] = {{0x00, false}, {0x01, true}, {0x03, true}, {0x21, true}, {0x02, false}, {0x3E, false}};
    for (const auto& c : cases) {
        g_SaveData.bytes[kSaveOptionsOffset + OPT_UNLOCK] = c.unlock;
        EXPECT_EQ(IsBikeUnlockState(), c.bike) << int(c.unlock);
    }
}

} // namespace
