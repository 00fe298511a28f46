#pragma once
// Records, rankings and unlocks. Each of four registered players keeps a block of personal
// records inside the save record; the rankings merge the four blocks in memory (never
// saved) and decide, with the cleared bits, which mini-games are open. Rows are 12-byte
// little-endian records read and written by offset.
#include <cstddef>
#include <cstdint>

constexpr size_t kRecordRowSize = 12;
constexpr size_t kPlayerBlockSize = 1928;
constexpr size_t kPlayerBlockNameOffset = 0;
constexpr size_t kPlayerBlockClearedOffset = 4;
constexpr size_t kPlayerBlockArcadeOffset = 8;
constexpr size_t kPlayerBlockOriginalOffset = 488;
constexpr size_t kPlayerBlockMiniGameOffset = 968;
constexpr int kRuleRows = 10;
constexpr int kMiniGameRows = 5;
constexpr int kRuleCount = 4;
constexpr int kMiniGameCount = 16;
constexpr int32_t kEmptyRecordValue = -1;
constexpr uint8_t kNoRankingPlayer = 255;

struct RecordRow {
    int32_t value = kEmptyRecordValue;
    uint32_t date = 0xFFFFFFFFu;
    uint8_t driver = 0xFF;
    uint8_t extra = 0xFF;
    uint8_t reserved[2] = {0xFF, 0xFF};
};

RecordRow ReadRecordRow(const uint8_t* row);
void WriteRecordRow(uint8_t* row, const RecordRow& value);
// (year - 1958) << 24 | month << 20 | day << 15 | hour << 10 | minute << 4 | second >> 2,
// with the year's absolute difference.
uint32_t PackRecordDate(int year, int month, int day, int hour, int minute, int second);

// Row offsets inside a block: rule r of Arcade (kind 0) or Original (kind 1), or mini-game n.
uint8_t* RuleRows(uint8_t* block, int kind, int rule);
uint8_t* MiniGameRows(uint8_t* block, int game);

// The merged rankings, laid out as a player block.
extern uint8_t RankingBlock[kPlayerBlockSize];
// Byte-0 and byte-15 bits newly set, for the front end's announcements.
extern uint8_t UnlockPending;
extern uint8_t GroupPending;
// The value of the last game a record is made from, and the results' ranking position.
extern int32_t LastGameScore;
extern uint8_t LastRankingPosition;

constexpr int32_t kMiniGameReferenceRows[kMiniGameCount][3] = {
    {17000, 16000, 15000}, {1500, 2000, 2500}, {4000, 4500, 5500},    {4500, 5000, 5500},
    {20, 15, 10},          {3000, 4000, 4500}, {4500, 5000, 5500},    {3000, 3500, 4000},
    {11000, 11500, 12000}, {4000, 4500, 5000}, {5500, 10000, 10500},  {4000, 4500, 5000},
    {40, 30, 20},          {2000, 2500, 3000}, {20000, 20500, 21000}, {34000, 35000, 40000},
};
// Games 0, 4 and 12 rank the higher value first, the others the lower (times).
bool MiniGameHigherFirst(int game);

int32_t InsertRankedRow(int direction, const uint8_t* row, uint8_t* table, int count);
int32_t InsertRecord(const int32_t* value);
void RebuildRankings();
int32_t FindRankingRow(int player, int kind, int row);
uint32_t GetLockedMiniGames(int player);
void UpdateUnlockFlags();
bool IsBikeUnlockState();
void UnlockContentScreen();
// The unlock notice the Zorky Box menu shows now: the first of the four (in their order) that
// is due there, or -1.
int ShownUnlockPage();
// Closes the shown notice only (its page's tap, Return or A): the next one due follows with
// its own frame.
void CloseUnlockPage();
// The registered-name count of the save record (0-4).
int RegisteredNameCount();
// Player p's record block in the save record (0-3): name, cleared bits and record rows;
// null outside.
uint8_t* PlayerRecordBlock(int player);
