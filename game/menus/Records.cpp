/*
 * Keeps ranked record tables in each player's save block and a merged ranking in RankingBlock, and
 * derives unlocks from both. InsertRecord puts a finished game into the current player's table
 * and, for a mini game, sets its cleared bit. RebuildRankings then merges the players' tables, and
 * UpdateUnlockFlags and FindRankingRow read that merge, so they see a new record only after a
 * rebuild. New unlocks go into the save's option bytes and are also collected in UnlockPending and
 * GroupPending. The last functions draw and close the unlock notices, one page at a time.
 */
#include "game/menus/Records.h"

#include <cstdlib>
#include <cstring>

#include "game/world/taxi/PlayerCar.h"
#include "game/menus/DriverSelect.h"
#include "game/core/SaveData.h"
#include "game/emulation/graphics/TlFrameProbe.h"
#include "game/emulation/pad/TlPad.h"
#include "game/menus/JoyNavigator.h"
#include "game/menus/MenuDraw.h"
#include "game/menus/MenuEngine.h"
#include "game/menus/MenuPending.h"
#include "game/menus/MenuTexts.h"
#include "game/menus/UiData.h"
#include "game/hostlink/GameGlobals.h"

// Laid out like a player's save block, so RuleRows and MiniGameRows address either one. Its
// contents are derived: RebuildRankings refills the rule and mini game tables from the save.
uint8_t RankingBlock[kPlayerBlockSize];
// Bits gained by UpdateUnlockFlags gather here with OR; nothing in the record code clears them.
uint8_t UnlockPending = 0;
uint8_t GroupPending = 0;
int32_t LastGameScore = 0;
uint8_t LastRankingPosition = 0;

namespace {

constexpr size_t kRowValue = 0;
constexpr size_t kRowDate = 4;
constexpr size_t kRowDriver = 8;
// This byte's meaning depends on the table. In RankingBlock it is the index of the player who owns
// the row; in a player's own mini game rows it is the 1-based place in the ranking, or
// kNoRankingPlayer; in a player's rule rows it is the LastRankingPosition at the time of the
// insert.
constexpr size_t kRowExtra = 9;
// Longer than the table that is kept, so a player's row can be told its place down to 20th even
// when it falls off the displayed ranking.
constexpr int kWorkRows = 20;

// Games 1-3, 5-11 and 13-15 (items 3-5, 7-13, 15-17) rank the lower value first.
constexpr uint32_t kLowerFirstItems = 0x3BFB8;

// Returns a reference into the save, so writing through it changes the saved options directly.
uint8_t& UnlockByte() { return g_SaveData.bytes[kSaveOptionsOffset + OPT_UNLOCK]; }
uint8_t& GroupByte() { return g_SaveData.bytes[kSaveOptionsOffset + OPT_FLAGS]; }

uint32_t ReadU32(const uint8_t* p) { return uint32_t(save_read_s32(p)); }

// Rows come from a record that may have been loaded from a file: bring them to what the
// tables can index before reading them.
void ValidateRecord() { validate_save_record(g_SaveData.bytes); }

} // namespace

RecordRow ReadRecordRow(const uint8_t* row) {
    RecordRow r;
    r.value = save_read_s32(row + kRowValue);
    r.date = ReadU32(row + kRowDate);
    r.driver = row[kRowDriver];
    r.extra = row[kRowExtra];
    r.reserved[0] = row[10];
    r.reserved[1] = row[11];
    return r;
}

void WriteRecordRow(uint8_t* row, const RecordRow& r) {
    save_write_s32(row + kRowValue, r.value);
    save_write_s32(row + kRowDate, int32_t(r.date));
    row[kRowDriver] = r.driver;
    row[kRowExtra] = r.extra;
    row[10] = r.reserved[0];
    row[11] = r.reserved[1];
}

// Packs year, month, day, hour, minute and second from the top bit down, so for the years 1958 to
// 2085 a later moment gives a larger signed number, which the tie test in InsertRankedRow relies
// on. Seconds are kept in steps of four. Midnight on 1 January 2000 gives year field 42 (0x2A),
// month 1 and day 1: 0x2A108000.
uint32_t PackRecordDate(int year, int month, int day, int hour, int minute, int second) {
    const uint32_t y = uint32_t(std::abs(year - 1958)) & 0xFFu;
    return y << 24 | (uint32_t(month) & 0xFu) << 20 | (uint32_t(day) & 0x1Fu) << 15 | (uint32_t(hour) & 0x1Fu) << 10 |
           (uint32_t(minute) & 0x3Fu) << 4 | ((uint32_t(second) >> 2) & 0xFu);
}

// Kind 1 picks the original tables and any other value the arcade ones. The mask wraps the rule
// into 0-3, so an out-of-range rule lands in another rule's table instead of outside the block.
uint8_t* RuleRows(uint8_t* block, int kind, int rule) {
    const size_t base = kind == 1 ? kPlayerBlockOriginalOffset : kPlayerBlockArcadeOffset;
    return block + base + size_t(rule & 3) * kRuleRows * kRecordRowSize;
}

uint8_t* MiniGameRows(uint8_t* block, int game) {
    return block + kPlayerBlockMiniGameOffset + size_t(game & 15) * kMiniGameRows * kRecordRowSize;
}

// Must agree with kLowerFirstItems, which holds the same split by menu item (game + 2):
// InsertRecord sorts with the mask and RebuildRankings with this function.
bool MiniGameHigherFirst(int game) { return game == 0 || game == 4 || game == 12; }

// Clamped to the number of player blocks, so a larger stored count cannot lead a caller past the
// last one.
int RegisteredNameCount() {
    const int n = g_SaveData.option(OPT_NAME_COUNT);
    return n > kSavePlayerBlockCount ? kSavePlayerBlockCount : n;
}

// Returns null for an index outside the save's player blocks, so callers must test the result
// before reading.
uint8_t* PlayerRecordBlock(int player) {
    if (player < 0 || player >= kSavePlayerBlockCount) return nullptr;
    return g_SaveData.playerBlock(player);
}

// Walks up from the bottom, moving each beaten row down one place, and writes the new row below
// the first one that stays. Direction above 0 ranks high values first, otherwise low ones. With
// 900, 700 and an empty row, inserting 800 moves 700 to index 2, stops at 900 and returns 1.
// Returns -1, with the table unchanged, when the bottom row already holds its place.
int32_t InsertRankedRow(int direction, const uint8_t* row, uint8_t* table, int count) {
    if (count <= 0) return -1;
    uint8_t fresh[kRecordRowSize];
    // Copied before anything moves, so the source row may even lie inside the table being shifted.
    std::memcpy(fresh, row, kRecordRowSize);
    const int32_t value = save_read_s32(fresh + kRowValue);
    const int32_t date = save_read_s32(fresh + kRowDate);
    int j = count - 1;
    for (; j >= 0; --j) {
        uint8_t* cur = table + size_t(j) * kRecordRowSize;
        const int32_t v = save_read_s32(cur + kRowValue);
        bool stays;
        if (v != value) {
            // The empty marker is tested apart from the order, because as a plain number it could
            // outrank real values when lower is better.
            stays = (direction > 0 ? v >= value : v <= value) && v != kEmptyRecordValue;
        } else {
            // On equal values the earlier date keeps the higher place, and an equal date also
            // leaves the existing row above.
            stays = value != kEmptyRecordValue && date >= save_read_s32(cur + kRowDate);
        }
        if (stays) break;
        // The bottom row has nowhere to go, so when it is beaten it is simply overwritten.
        if (j + 1 < count) std::memcpy(cur + kRecordRowSize, cur, kRecordRowSize);
    }
    // The loop stopped on its first step: nothing was shifted and the new row does not rank.
    if (j == count - 1) return -1;
    std::memcpy(table + size_t(j + 1) * kRecordRowSize, fresh, kRecordRowSize);
    return j + 1;
}

// The table is chosen by the menu path, not by an argument, so this must run while the path still
// points at the game just played. Index 1 equal to 2 means a mini game, with index 2 holding game
// + 2; otherwise index 2 is the rule. Returns the row's place in the player's own table, or -1 if
// it did not rank or the selection is out of range.
int32_t InsertRecord(const int32_t* value) {
    if (value == nullptr) return -1;
    ValidateRecord();
    TlCalendarTime now{};
    tlGetCalendarTime(&now);
    const int year = now.bytes[0] | now.bytes[1] << 8;
    RecordRow r;
    r.value = *value;
    r.date = PackRecordDate(year, now.bytes[2], now.bytes[3], now.bytes[4], now.bytes[5], now.bytes[6]);
    r.driver = uint8_t(getPlayerDriverIndex() & 0xFF);
    r.extra = kNoRankingPlayer;
    uint8_t* block = PlayerRecordBlock(CurrentPlayer);
    if (block == nullptr) return -1;
    const int choice = GetMenuPathIndex(1);
    const int item = GetMenuPathIndex(2);
    uint8_t row[kRecordRowSize];
    if (choice == 2) {
        const int game = item - 2;
        if (game < 0 || game >= kMiniGameCount) return -1;
        // The mask is indexed by the menu item, not the game: game 1 is item 3, whose bit is set,
        // so lower wins; game 4 is item 6, whose bit is clear, so higher wins.
        const int direction = (kLowerFirstItems >> item) & 1u ? -1 : 1;
        WriteRecordRow(row, r);
        const int32_t at = InsertRankedRow(direction, row, MiniGameRows(block, game), kMiniGameRows);
        if (at >= 0) {
            // Only a result that enters the player's table counts the game as cleared;
            // GetLockedMiniGames and UpdateUnlockFlags build on these bits.
            const uint32_t cleared = ReadU32(block + kPlayerBlockClearedOffset) | (1u << game);
            save_write_s32(block + kPlayerBlockClearedOffset, int32_t(cleared));
        }
        return at;
    }
    if (item < 0 || item >= kRuleCount) return -1;
    r.extra = LastRankingPosition;
    WriteRecordRow(row, r);
    return InsertRankedRow(1, row, RuleRows(block, choice == 1 ? 1 : 0, item), kRuleRows);
}

// Starts every table afresh, so running it again does not duplicate rows. It also writes to the
// save: the place byte of the players' mini game rows is refreshed here.
void RebuildRankings() {
    ValidateRecord();
    for (int kind = 0; kind < 2; ++kind) {
        for (int rule = 0; rule < kRuleCount; ++rule) {
            uint8_t* table = RuleRows(RankingBlock, kind, rule);
            std::memset(table, 0xFF, kRuleRows * kRecordRowSize);
            for (int k = 0; k < kSavePlayerBlockCount; ++k) {
                const uint8_t* rows = RuleRows(g_SaveData.playerBlock(k), kind, rule);
                for (int l = 0; l < kRuleRows; ++l) {
                    const uint8_t* src = rows + size_t(l) * kRecordRowSize;
                    // InsertRankedRow keeps filled rows together at the top, so the first empty
                    // one ends the player's list.
                    if (save_read_s32(src) == kEmptyRecordValue) break;
                    uint8_t copy[kRecordRowSize];
                    std::memcpy(copy, src, kRecordRowSize);
                    // Set on a copy, so the ranking row names its owner while the saved row keeps
                    // its own byte.
                    copy[kRowExtra] = uint8_t(k);
                    InsertRankedRow(1, copy, table, kRuleRows);
                }
            }
        }
    }
    for (int n = 0; n < kMiniGameCount; ++n) {
        uint8_t work[kWorkRows * kRecordRowSize];
        std::memset(work, 0xFF, sizeof work);
        // The reference values go straight into the top three rows without sorting, so each game's
        // three must already be best first. Their other bytes stay 0xFF, which matches no driver
        // in the unlock checks.
        for (int i = 0; i < 3; ++i) save_write_s32(work + size_t(i) * kRecordRowSize, kMiniGameReferenceRows[n][i]);
        const int direction = MiniGameHigherFirst(n) ? 1 : -1;
        for (int k = 0; k < kSavePlayerBlockCount; ++k) {
            const uint8_t* rows = MiniGameRows(g_SaveData.playerBlock(k), n);
            for (int l = 0; l < kMiniGameRows; ++l) {
                const uint8_t* src = rows + size_t(l) * kRecordRowSize;
                if (save_read_s32(src) == kEmptyRecordValue) break;
                uint8_t copy[kRecordRowSize];
                std::memcpy(copy, src, kRecordRowSize);
                copy[kRowExtra] = uint8_t(k);
                InsertRankedRow(direction, copy, work, kWorkRows);
            }
        }
        std::memcpy(MiniGameRows(RankingBlock, n), work, kMiniGameRows * kRecordRowSize);
        for (int k = 0; k < kSavePlayerBlockCount; ++k) {
            uint8_t* rows = MiniGameRows(g_SaveData.playerBlock(k), n);
            for (int l = 0; l < kMiniGameRows; ++l) {
                uint8_t* row = rows + size_t(l) * kRecordRowSize;
                // Reset before the search, so a row that no longer makes the 20 work rows loses
                // its old place.
                row[kRowExtra] = kNoRankingPlayer;
                const int32_t value = save_read_s32(row);
                if (value == kEmptyRecordValue) break;
                for (int m = 0; m < kWorkRows; ++m) {
                    // Matches on value alone and takes the first hit, so ties share the better
                    // place: equal values at indices 2 and 3 both get 3.
                    if (save_read_s32(work + size_t(m) * kRecordRowSize) == value) {
                        row[kRowExtra] = uint8_t(m + 1);
                        break;
                    }
                }
            }
        }
    }
}

// Finds where one of a player's own rows stands in RankingBlock, or -1 if it is not there. Kinds 0
// and 1 take the rule from the current menu path; from 2 up, kind - 2 is the mini game.
int32_t FindRankingRow(int player, int kind, int row) {
    if (player < 0 || row < 0) return -1;
    uint8_t* block = PlayerRecordBlock(player);
    if (block == nullptr) return -1;
    const uint8_t* mine;
    const uint8_t* ranking;
    int rows;
    if (kind == 0 || kind == 1) {
        const int rule = GetMenuPathIndex(2) & 3;
        if (row >= kRuleRows) return -1;
        mine = RuleRows(block, kind, rule) + size_t(row) * kRecordRowSize;
        ranking = RuleRows(RankingBlock, kind, rule);
        rows = kRuleRows;
    } else {
        const int game = kind - 2;
        if (game < 0 || game >= kMiniGameCount || row >= kMiniGameRows) return -1;
        mine = MiniGameRows(block, game) + size_t(row) * kRecordRowSize;
        ranking = MiniGameRows(RankingBlock, game);
        rows = kMiniGameRows;
    }
    const int32_t value = save_read_s32(mine);
    const int32_t date = save_read_s32(mine + kRowDate);
    for (int m = 0; m < rows; ++m) {
        const uint8_t* r = ranking + size_t(m) * kRecordRowSize;
        // Value and date can coincide between players, so the owner byte that RebuildRankings
        // wrote settles whose row it is.
        if (save_read_s32(r) == value && save_read_s32(r + kRowDate) == date && r[kRowExtra] == player) return m;
    }
    return -1;
}

// Treats the 16 games as a 4 by 4 grid and returns a mask of those still locked. The last game of
// each of the first three rows opens when the other three are cleared: 0, 1 and 2 open 3. Games
// 12-14 open by column: 0, 4 and 8 open 12. Game 15 needs all of 0-14. Without a player block
// nothing counts as cleared, so all seven stay locked.
uint32_t GetLockedMiniGames(int player) {
    const uint8_t* block = PlayerRecordBlock(player);
    const uint32_t c = block != nullptr ? ReadU32(block + kPlayerBlockClearedOffset) : 0;
    auto cleared = [c](int n) { return (c >> n) & 1u; };
    uint32_t locked = (1u << 3) | (1u << 7) | (1u << 11) | (1u << 12) | (1u << 13) | (1u << 14) | (1u << 15);
    for (int r = 0; r < 3; ++r) {
        if (cleared(4 * r) && cleared(4 * r + 1) && cleared(4 * r + 2)) locked &= ~(1u << (4 * r + 3));
    }
    for (int k = 0; k < 3; ++k) {
        if (cleared(k) && cleared(k + 4) && cleared(k + 8)) locked &= ~(1u << (12 + k));
    }
    if ((c & 0x7FFFu) == 0x7FFFu) locked &= ~(1u << 15);
    return locked;
}

// Each bit is set once and then skipped, so an unlock enters the pending bytes only when first
// earned. The driver bits depend on RankingBlock, which all players share, while the bike and
// group bits depend on the current player's cleared games.
void UpdateUnlockFlags() {
    ValidateRecord();
    uint8_t& unlock = UnlockByte();
    for (int i = 0; i < 4; ++i) {
        const uint8_t bit = uint8_t(2 << i);
        if (unlock & bit) continue;
        bool all = true;
        // One driver must hold first place in every mini game. A game still led by a reference row
        // fails, since its driver byte is 0xFF.
        for (int n = 0; n < kMiniGameCount && all; ++n) all = MiniGameRows(RankingBlock, n)[kRowDriver] == i;
        if (all) {
            unlock |= bit;
            UnlockPending |= bit;
        }
    }
    if (!(unlock & 0x20)) {
        int sum = 0;
        for (int n = 0; n < kMiniGameCount; ++n) {
            const uint8_t* rows = MiniGameRows(RankingBlock, n);
            for (int l = 0; l < kMiniGameRows; ++l) {
                const uint8_t d = rows[size_t(l) * kRecordRowSize + kRowDriver];
                // Counts only the unbroken run from the top of each table; the first row by
                // another driver, a reference row included, ends that game's share.
                if (d != 2 && d != 6) break;
                ++sum;
            }
        }
        if (sum >= 80) {
            unlock |= 0x20;
            UnlockPending |= 0x20;
        }
    }
    const uint8_t* block = PlayerRecordBlock(CurrentPlayer);
    const uint32_t cleared = block != nullptr ? ReadU32(block + kPlayerBlockClearedOffset) : 0;
    if (!(unlock & 0x1) && (cleared & 0xFFFFu) == 0xFFFFu) {
        unlock |= 0x1;
        UnlockPending |= 0x1;
    }
    uint8_t& groups = GroupByte();
    static constexpr struct {
        uint8_t bit;
        uint32_t games;
    } kGroups[] = {{0x10, 0x00F}, {0x20, 0x0F0}, {0x40, 0xF00}};
    for (const auto& g : kGroups) {
        if (!(groups & g.bit) && (cleared & g.games) == g.games) {
            groups |= g.bit;
            GroupPending |= g.bit;
        }
    }
}

// The bike is the byte's bit 0x1: a driver unlock (bits 0x2-0x20) set beside it must not
// take the bike away again.
bool IsBikeUnlockState() { return (UnlockByte() & 0x1) != 0; }

// Draws at most one notice per call, the one ShownUnlockPage picks, and restores the shared draw
// depth at the end so that later menu drawing is unaffected.
void UnlockContentScreen() {
    const float saved = MenuDrawDepth;
    // The notices' place on the Zorky Box screen comes from its layout: the panel box's middle
    // stands 160 right of it and 72 below. Their four lines stand where the layout's rows for
    // them put them, inside the box; without those rows, centred on its middle from 42 or 52
    // units below its top.
    CoordRow at{};
    const bool placed = LangFileDirData::GetCoordList(&g_UiData, "zorkybox|UnlockContent", &at, 1) >= 1;
    CoordRow lines[4]{};
    const bool linesPlaced = LangFileDirData::GetCoordList(&g_UiData, "zorkybox|UnlockLines", lines, 4) >= 4;
    // The notice's frame and ground (0.09: the box puts its frame 0.02 behind the draw depth
    // it is given) and its lines and picture (the printer's 1 / 12.5, 0.08) stand in front of
    // the Zorky Box menu and its side panel, whose buttons wait while it is up.
    constexpr float kBoxDepth = 0.07f, kLineDepth = 12.5f;
    // Several notices may be due at once (the bike's and a group's, or groups of visits
    // before): they share one place, so one stands there at a time, in their order.
    const int shown = ShownUnlockPage();
    if (shown >= 0 && placed) {
        const int page = shown;
        const float kX = at.x;
        const float kY = at.y;
        const float kPanelTop = kY + 72.0f - PanelBoxHalfHeight(4);
        // The lines are the panel's own: the screen checks hold them to its frame.
        tlProbeBeginContainer(1);
        MenuDrawDepth = kBoxDepth;
        if (GameLanguageIndex == GAME_LANGUAGE_JAP) {
            // The Japanese notices are finished pictures of the replacement textures.
            static constexpr int kTextures[4] = {213, 210, 211, 212};
            static constexpr int kRows[4] = {1200, 1197, 1198, 1199};
            PreloadNewTexture(kTextures[page], kRows[page], 0);
            if (DrawPanelBox(4, kX, kY) == 1)
                DrawSlotPicture(kTextures[page], 310.0f, kPanelTop + 95.0f, 1.0f / kLineDepth, 1.0f);
        } else if (DrawPanelBox(4, kX, kY) == 1) {
            // The text printer takes the reciprocal of a depth, so this is 12.5 where the picture
            // branch passes 1 / 12.5.
            MenuDrawDepth = kLineDepth;
            const int lang = int(GameLanguageIndex);
            const float scale = (lang >= 8 && lang <= 10) ? 0.6f : 0.75f;
            const float first = (GetTextLanguageIndex() == 0) ? 42.0f : 52.0f;
            for (int line = 0; line < 4; ++line) {
                const float x = linesPlaced ? lines[line].x : kX + 160.0f;
                // Fallback rows are 25 units apart: with a first offset of 42 they stand 42, 67,
                // 92 and 117 below the panel's top.
                const float y = linesPlaced ? lines[line].y : kPanelTop + first + 25.0f * float(line);
                // Each page owns four consecutive texts, so page 2 prints entries 8 to 11.
                DrawFontText(0x24, MenuText(kUnlockPageLines, page * 4 + line), 1, 0, x, y, scale);
            }
        }
        tlProbeEndContainer();
    }
    if (shown >= 0) RequestMenuScreen(25, 27, 0);
    JoyNavFocusStep("branch", 27);
    MenuDrawDepth = saved;
}

// State 2 marks a page that is up. The lowest such page wins, which gives waiting notices a fixed
// order; -1 means none.
int ShownUnlockPage() {
    for (int page = 0; page < 4; ++page)
        if (UnlockPageState[page] == 2) return page;
    return -1;
}

// Clears only the page on show, so the next one in state 2 takes its place on the following draw.
void CloseUnlockPage() {
    const int shown = ShownUnlockPage();
    if (shown >= 0) UnlockPageState[shown] = 0;
    UnlockPageByte = 0;
    // The next notice grows its own frame, so a player sees a new one has come.
    for (const int32_t state : UnlockPageState)
        if (state != 0) {
            resetPanelFrames(4);
            break;
        }
}
