/*
 * Runs the screen that closes a game on one frame counter: initResults turns the money and the
 * delivered count into a grade, a reveal frame and eight rolling digits, and updateResults then
 * draws and advances that state once per call. Everything passes through g_ResultsState, so
 * initResults has to run before the first updateResults. Each stage opens at its own frame:
 * letters, driver and customers, panel bars, total, grade, rank. A skip jumps the counter forward
 * and finishes the rolls at once. The screen ends by writing game_sub_state, and the ranking table
 * has by then been changed, since initResults enters the row.
 */
#include "game/world/hud/Results.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "game/world/rides/Customers.h"
#include "game/menus/Records.h"
#include "game/menus/DriverSelect.h"
#include "game/core/GameState.h"
#include "game/core/ProgramTables.h"
#include "game/core/SaveData.h"
#include "game/core/DeviceProfile.h"
#include "game/core/TableBytes.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/graphics/TlFrameProbe.h"
#include "game/engine/base/Log.h"
#include "game/hostlink/ResourcePaths.h"
#include "game/menus/MenuEngine.h"
#include "game/world/CarWork.h"
#include "game/world/RaceWork.h"
#include "game/world/WorldSound.h"
#include "game/world/hud/HudDraw.h"
#include "game/world/hud/HudState.h"
#include "game/world/hud/RaceHud.h"
#include "game/emulation/memory/ConsoleBytes.h"

ResultsState g_ResultsState = {};

namespace {

constexpr int kSeLetter = 655529;
constexpr int kSeBar = 197801;
constexpr int kSeSeparators = 66729;
constexpr int kSeDigitStop = 132521;
constexpr int kSeReveal = 263593;
constexpr int kSeFlourish = 917673;

const int kHeaderLetters[6] = {305, 303, 306, 308, 304, 307};
// Indexed with kDriverNames by ResultsState::driver, which initResults wraps into 0..3.
const int kPortraits[4] = {16512, 16514, 16516, 16518};
const int kDriverNames[4] = {297, 298, 300, 301};
const int kGrade99Letters[7] = {321, 310, 311, 312, 313, 314, 311};
const int kGrade999Letters[8] = {319, 320, 321, 322, 323, 317, 317, 317};

// Sprites whose numbers the results' description leaves to the sprite banks' data: the
// plural part of the customers label, the rank label, the no-rank mark and the flourish.
constexpr int kCustomersPlural = 302;
constexpr int kRankLabel = 62;
constexpr int kNoRankSprite = 64;
constexpr int kFlourish = 318;
constexpr int kSeparator = 93;
constexpr int kBarSprite = 16520;

constexpr float kHeaderY = 40.0f;

// Where the results stand (the panels come with the data: the first behind the customers
// served, the driver and the total, the second behind the rank and the grade). The driver
// stands in the left column above the total, whose eight digits and money sign reach as far
// left as the column; the separator rows rule the panel between the customers served and
// the total, clear of the column; the count of customers ends at one place whatever its
// length, its label after it.
constexpr float kDriverX = 120.0f;
constexpr float kPortraitY = 140.0f;
constexpr float kDriverNameY = 196.0f;
constexpr float kCustomersY = 120.0f;
constexpr float kCustomersUnitsX = 434.0f;
constexpr float kCustomersLabelX = 510.0f;
constexpr float kCustomersPluralX = 570.0f;
constexpr float kSeparatorX = 390.0f;
constexpr float kSeparatorTop = 170.0f;
constexpr float kTotalY = 270.0f;
constexpr float kRankY = 350.0f;
// The panels lie behind every word and number drawn on them, whatever the order they come in.
constexpr float kPanelDepth = 2.0f;

// Voice scripts and the panel bars' texture windows come with the data
// ("tables/results.tbl"): "ResultsVoices" rows {voice, start frame, length} for the opening
// (row 0) and the grades 0, 1, 2, 3, 4, 5, 6, 99, 999 (rows 1..9); "ResultsBars0" and
// "ResultsBars1" rows {x, y, u0, v0, u1, v1} of the two sets of bars.
constexpr const char* kResultsTableFile = "tables/results.tbl";
constexpr int kResultsVoiceRows = 10;
// The field order follows the 24-byte table row: six floats, the position first and then the
// texture window.
struct Bar {
    float x, y, u0, v0, u1, v1;
};
// The first entry of each pair comes from the table; the second stays zero. A voice of 0 in the
// first entry means the row is silent.
VoiceScriptEntry g_voices[kResultsVoiceRows][2];
std::vector<Bar> g_bars[2];

using namespace TableBytes;

// Fills g_voices and g_bars from the file or from the given bytes. Both are emptied first, so a
// failed read leaves a screen without voices and bars rather than one with the last tables; the
// rest of the screen still works.
bool ReadResultsTables(std::vector<uint8_t> bytes, bool fromFile) {
    for (auto& v : g_voices) v[0] = v[1] = {0, 0, 0};
    g_bars[0].clear();
    g_bars[1].clear();
    static const ProgramTableSpec kSpecs[3] = {
        {"ResultsVoices", kResultsVoiceRows, 12, 0},
        {"ResultsBars0", kAnyRowCount, 24, 0},
        {"ResultsBars1", kAnyRowCount, 24, 0},
    };
    ProgramTableFile file;
    const bool read = fromFile ? file.Load(kResultsTableFile, kSpecs, 3) : file.Parse(std::move(bytes), kSpecs, 3);
    if (!read) {
        for (const std::string& e : file.Errors())
            Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR, "%s: %s", kResultsTableFile, e.c_str());
        return false;
    }
    // The rows are read with no null or length checks here, because the specs above ask for the
    // table by name with its row count and a 12-byte row.
    const ProgramTable* voices = file.Find("ResultsVoices");
    for (int i = 0; i < kResultsVoiceRows; ++i) {
        const uint8_t* r = voices->Row(uint32_t(i));
        // A voice number outside the archive is no voice.
        const int32_t voice = I32(r);
        // Negative start frames and lengths become 0.
        g_voices[i][0] = {voice > 0 && voice < 700 ? voice : 0, std::max(0, I32(r + 4)), std::max(0, I32(r + 8))};
    }
    for (int s = 0; s < 2; ++s) {
        const ProgramTable* t = file.Find(s == 0 ? "ResultsBars0" : "ResultsBars1");
        // At most 64 bars of a set are kept, however many rows the table has.
        for (uint32_t i = 0; i < t->rows && i < 64; ++i) {
            const uint8_t* r = t->Row(i);
            g_bars[s].push_back({F32(r), F32(r + 4), F32(r + 8), F32(r + 12), F32(r + 16), F32(r + 20)});
        }
    }
    return true;
}

void LoadResultsTables() { ReadResultsTables({}, true); }

// Maps a grade code to its row in g_voices: 0..6 go to rows 1..7, 99 to 8 and 999 to 9, as row 0
// is the opening. Other codes are clamped, so the result always fits the array.
int GradeRow(int grade) {
    switch (grade) {
    case 99: return 8;
    case 999: return 9;
    default: return std::clamp(grade, 0, 6) + 1;
    }
}

// The running voice is stopped even when the row has none, so a silent row also cuts off the voice
// before it.
void PlayVoice(int row) {
    stopVoice(0);
    if (g_voices[row][0].voice != 0) requestVoice(g_voices[row], 0, 127, 0);
}

bool TopGrade(int grade) { return grade == 0 || grade == 99 || grade == 999; }
bool ArcadeRule() { return GetMenuPathIndex(2) == 0; }

// Frames from the reveal to the cut of the grade's voice outside the Arcade rule; the screen
// closes 60 frames later. Grade 1 reveals at 315, so its voice is cut at 415 and the screen ends
// at 475, well before the general limit of 315 + 390.
int TimeRuleStop(int grade) {
    switch (grade) {
    case 0: return 125;
    case 1:
    case 2:
    case 3: return 100;
    case 4: return 125;
    case 5: return 90;
    case 6: return 140;
    case 999: return 100;
    case 99: return 80;
    default: return 100;
    }
}

// Puts every digit and the customer count at its final value. Marking the digits stopped matters
// as much as their values: AllStopped gates the grade's voice and the frame that a skipped screen
// counts its end from.
void FinishRolls() {
    ResultsState& r = g_ResultsState;
    for (ResultsDigit& d : r.digits) d = {d.target, d.target, 0, 1};
    r.shownCustomers = r.customers;
}

bool AllStopped() {
    for (const ResultsDigit& d : g_ResultsState.digits)
        if (!d.stopped) return false;
    return true;
}

// Draws one HUD sprite at an even scale, and draws nothing for a slot that isHudSlot refuses.
void Draw(int slot, float x, float y, float scale = 1.0f) {
    TlSprite s = makeHudSprite(slot, x, y);
    s.scaleX = s.scaleY = scale;
    if (isHudSlot(slot)) tlDrawSprite(&s);
}

// The words and numbers of the results are pictures: the screen checks read them as texts
// of these colours (the banks paint the labels white, the digits and letters gold).
constexpr TlColor kLabelInk = 0xFFFFFFFFu;
constexpr TlColor kDigitInk = 0xFFFFC500u;

void DrawWord(int slot, float x, float y, const wchar_t* word, TlColor ink = kLabelInk, float scale = 1.0f) {
    tlProbeBeginText(ink);
    Draw(slot, x, y, scale);
    tlProbeEndText(word);
}

// The table holds long rows first and short rows after them, so a row past the long ones is found
// from the end of that block.
uint8_t* RowAt(uint8_t* table, int row) {
    return row < kSaveRankingFullRows ? table + size_t(row) * kSaveRankingFullRowSize
                                      : table + kSaveRankingFullRows * kSaveRankingFullRowSize +
                                            size_t(row - kSaveRankingFullRows) * kSaveRankingShortRowSize;
}

// One form for both row sizes. A short row stores just the total and the date, at bytes 0 and 4; a
// long row also has customers at 4, driver at 5, the name at 6..8 and the date at 12.
struct RankRow {
    int32_t total;
    uint8_t customers, driver;
    char name[3];
    int32_t date;
};

} // namespace

// initResults reads the file again, so tables set here last until the next call of it.
bool setResultsTables(std::vector<uint8_t> bytes) { return ReadResultsTables(std::move(bytes), false); }

// Codes 0 to 6 run from best to worst, and 99 and 999 stand above 0, so codes can't be compared by
// size. The tests go from the highest limit down and the first match wins: 350000 gives 0, 349999
// gives 1, 1 gives 5, and 0 or less gives 6.
int getLicenseGrade(int32_t total) {
    if (total >= 600000) return 999;
    if (total >= 500000) return 99;
    if (total >= 350000) return 0;
    if (total >= 250000) return 1;
    if (total >= 200000) return 2;
    if (total >= 150000) return 3;
    if (total >= 100000) return 4;
    if (total <= 0) return 6;
    return 5;
}

// The reveal has to come after the last digit stops, at frame 89 + 4 * (roll base + 7). Grade 5
// has base 20, so its digits end at 197 and the reveal is 275; grade 999 has base 40, which gives
// 277 against 325. Raising a roll base without checking this would show the grade over a total
// still rolling.
int licenseRevealFrame(int grade) {
    switch (grade) {
    case 999:
    case 99:
    case 0: return 325;
    case 1: return 315;
    case 2: return 305;
    case 3: return 295;
    case 4: return 285;
    case 6: return 265;
    default: return 275;
    }
}

// Better grades roll longer. The base is the step count before the part that differs per digit:
// initResults adds 1 for the leading digit, up to 8 for the units.
int licenseRollBase(int grade) {
    switch (grade) {
    case 999:
    case 99: return 40;
    case 0: return 35;
    case 1: return 32;
    case 2: return 29;
    case 3: return 26;
    case 4: return 23;
    default: return 20;
    }
}

// Rebuilds the table in a local copy and writes it back whole, so no row is overwritten before it
// has been read. With rank 3 and row 9 left out, rows 0 and 1 stay, the new total takes index 2,
// and old rows 2..8 move to 3..9.
bool insertRankingRow(uint8_t* table, int rank, int32_t total, int customers, int driver) {
    if (table == nullptr || rank < 1 || rank > kRankListSize) return false;
    RankRow rows[kSaveRankingRows];
    for (int i = 0; i < kSaveRankingRows; ++i) {
        const uint8_t* p = RowAt(table, i);
        RankRow& r = rows[i];
        // Blank defaults stand for what a short row lacks. They reach the save when the row left
        // out lies above the new one: the rows between move up, and the first short row may become
        // a long one. A row moving the other way loses its name, customers and driver.
        r = {save_read_s32(p), 0, 0, {' ', ' ', ' '}, 0};
        if (i < kSaveRankingFullRows) {
            r.customers = p[4];
            r.driver = p[5];
            std::memcpy(r.name, p + 6, 3);
            r.date = save_read_s32(p + 12);
        } else {
            r.date = save_read_s32(p + 4);
        }
    }
    // The live rank counted positions in the table without this row: it gives up its place,
    // so the new total lands where the rank says and the table stays sorted.
    const int excluded = rankListExcludedRow(table);
    // One row is dropped and one added, so out is filled exactly as long as the excluded index
    // names a row of this table.
    RankRow out[kSaveRankingRows];
    int n = 0;
    for (int i = 0; i < kSaveRankingRows; ++i) {
        if (i == excluded) continue;
        // Tested before the old row is copied, so the new total goes ahead of the row that held
        // its place. Its name is three asterisks and its date 0.
        if (n == rank - 1)
            out[n++] = {total, uint8_t(std::clamp(customers, 0, 255)), uint8_t(driver & 0xFF), {'*', '*', '*'}, 0};
        out[n++] = rows[i];
    }
    if (n == rank - 1)
        out[n++] = {total, uint8_t(std::clamp(customers, 0, 255)), uint8_t(driver & 0xFF), {'*', '*', '*'}, 0};
    for (int i = 0; i < kSaveRankingRows; ++i) {
        uint8_t* p = RowAt(table, i);
        const RankRow& r = out[i];
        save_write_s32(p, r.total);
        if (i < kSaveRankingFullRows) {
            p[4] = r.customers;
            p[5] = r.driver;
            std::memcpy(p + 6, r.name, 3);
            // Bytes 9 to 11 of a long row are cleared so that nothing stale stays between the name
            // and the date.
            std::memset(p + 9, 0, 3);
            save_write_s32(p + 12, r.date);
        } else {
            save_write_s32(p + 4, r.date);
        }
    }
    return true;
}

void initResults(int driverIndex) {
    ResultsState& r = g_ResultsState;
    r = ResultsState{};
    LoadResultsTables();
    const DeviceProfile& device = GetDeviceProfile();
    // A device profile without a size falls back to 4:3, which also avoids a division by zero.
    const float aspect = device.screenWidth > 0 && device.screenHeight > 0
                             ? float(device.screenWidth) / float(device.screenHeight)
                             : 4.0f / 3.0f;
    // The perspective is set with matrix stack 3 selected, and stack 0 is selected again for the
    // calls that follow.
    tlSelectMatrixStack(3);
    tlSetPerspective(7464, aspect, 3.0f, 15000.0f);
    tlSelectMatrixStack(0);

    // Wraps any index, negative ones too, into the four drivers: 5 gives 1 and -1 gives 3. The
    // ranking row below gets the index unwrapped.
    r.driver = ((driverIndex % 4) + 4) % 4;
    r.ranked = ArcadeRule() || play_mode == 2 ? 1 : 0;
    r.total = g_RaceWork.money;
    int32_t digits[8];
    // The digits are clamped to 0..kMaxMoney for display, while the grade and the ranking row use
    // the total as it is.
    splitDigits(digits, std::clamp(r.total, 0, kMaxMoney), 8);
    r.customers = std::clamp(deliveredCount, 0, 999);
    r.grade = getLicenseGrade(r.total);
    r.revealFrame = licenseRevealFrame(r.grade);
    const int base = licenseRollBase(r.grade);
    for (int k = 0; k < 8; ++k) {
        const int count = base + 1 + k;
        // Each digit starts count steps behind its target, modulo 10, so it lands on the target
        // with its last step. For digit 7 and 21 steps, 7 - 21 = -14 gives a start of 6, and 6 +
        // 21 = 27 ends in 7. The added 10 is needed because % keeps the minus sign.
        r.digits[k] = {digits[k], ((digits[k] - count) % 10 + 10) % 10, count, 0};
    }
    r.rank = g_PublishedRank;
    // The record the player may enter next keeps the position this game reached.
    LastRankingPosition = uint8_t(std::clamp(r.rank, 0, 255));
    splitDigits(r.rankDigits, std::clamp(r.rank, 0, 999), 3);
    // The save is touched only for a rank that fits the list, in play modes 0 and 1, which also
    // choose the table, and with layout variant 0.
    if (r.rank >= 1 && r.rank <= kRankListSize && r.ranked != 0 && g_PlayerLayoutVariant == 0 &&
        (play_mode == 0 || play_mode == 1))
        insertRankingRow(g_SaveData.ranking(play_mode), r.rank, r.total, r.customers, driverIndex);
    r.frame = 0;
    r.wobbleAmplitude = 0.5f;
    // -1 because 0 would pass for a frame already reached: a skip before the reveal would then end
    // the screen in the same call.
    r.gradeReached = -1;
    // The models are kept when the screen may end in sub state 12, and released otherwise.
    if (!(TopGrade(r.grade) && ArcadeRule())) tlReleaseModels();
}

// One call is one frame. The work goes on the local f, which a skip may move, and is stored back
// at every exit. Sounds and voices start on exact frames, so those a skip jumps over are not
// played.
void updateResults() {
    ResultsState& r = g_ResultsState;
    int f = r.frame;
    const int d = r.revealFrame;

    // Skip: start held once, before the rank shows.
    if (f < d + 120 && (g_PadState[0].held & 0x8u) != 0 && r.skipHeld == 0) {
        r.skipHeld = 1;
        stopVoice(0);
        // Before the reveal the skip lands on d, so the grade still appears with its sound on the
        // next frame; later it goes to the rank's first frame.
        f = f < d ? d : d + 121;
        r.skipped = 1;
        FinishRolls();
    }
    if (r.skipped != 0) ++r.framesSinceSkip;

    // End.
    const bool top = TopGrade(r.grade);
    // A skip before the reveal ends the screen 120 frames after the grade is reached: with a
    // reveal at 275 that is frame 395 instead of 665.
    bool end = f >= d + (top ? 510 : 390);
    if (r.skipped != 0 && r.gradeReached >= 0 && f - r.gradeReached > 119) end = true;
    if (end) {
        // Sub state 12 needs a top grade, the Arcade rule and a play mode other than 2; everything
        // else goes to 2. The call returns before drawing.
        game_sub_state = top && play_mode != 2 && ArcadeRule() ? 12 : 2;
        r.frame = f;
        return;
    }
    if (!ArcadeRule() && play_mode != 2) {
        const int stop = TimeRuleStop(r.grade);
        if (f == d + stop) stopVoice(0);
        if (f >= d + stop + 60) {
            game_sub_state = 2;
            r.frame = f;
            return;
        }
    }

    if (f == 0) PlayVoice(0);

    // Header letters.
    if (f <= 42 && f % 7 == 0) requestSE(kSeLetter, 0);
    // A letter joins every 7 frames: the first at frame 0, the sixth at 35.
    const int letters = std::min(6, f / 7 + 1);
    tlProbeBeginText(kDigitInk);
    for (int i = 0; i < letters; ++i) Draw(kHeaderLetters[i], 80.0f + 64.0f * float(i), kHeaderY);
    tlProbeEndText(L"RESULT");

    // Driver and customers served.
    if (f >= 43) {
        Draw(kPortraits[r.driver], kDriverX, kPortraitY);
        DrawWord(kDriverNames[r.driver], kDriverX, kDriverNameY, L"driver's name");
        if (r.shownCustomers < r.customers) {
            // The count starts slowly and speeds up. Going from 0 to 1 takes 16 frames and from 14
            // to 15 takes 2; then it gains one a frame up to 50 and three a frame after that, held
            // at the real count.
            if (r.shownCustomers <= 14) {
                if (++r.customerFrames >= 16 - r.shownCustomers) {
                    ++r.shownCustomers;
                    r.customerFrames = 0;
                }
            } else if (r.shownCustomers < 50) {
                ++r.shownCustomers;
            } else {
                r.shownCustomers = std::min(r.customers, r.shownCustomers + 3);
            }
        }
        int32_t c[3];
        splitDigits(c, r.shownCustomers, 3);
        // Leading zeros are dropped and the units keep their place: 12 puts its tens at x 400 and
        // its units at 434.
        const int shownDigits = r.shownCustomers >= 100 ? 3 : r.shownCustomers >= 10 ? 2 : 1;
        tlProbeBeginItem();
        tlProbeBeginText(kDigitInk);
        for (int i = 0; i < shownDigits; ++i)
            Draw(240 + c[3 - shownDigits + i], kCustomersUnitsX - 34.0f * float(shownDigits - 1 - i), kCustomersY);
        tlProbeEndText(L"customers served");
        DrawWord(299, kCustomersLabelX, kCustomersY, L"CUSTOMER");
        if (r.shownCustomers >= 2) DrawWord(kCustomersPlural, kCustomersPluralX, kCustomersY, L"S");
        tlProbeEndItem();
    }

    // Panel bars.
    for (int s = 0; s < 2; ++s) {
        // The second set belongs to the rank, so an unranked game leaves it out.
        if (s == 1 && r.ranked == 0) break;
        const int first = s == 0 ? 52 : 67;
        for (size_t i = 0; i < g_bars[s].size(); ++i) {
            // Bars of a set appear 3 frames apart, and one due after frame 88 is never drawn. That
            // leaves room for 13 bars in the first set (52 to 88) and 8 in the second (67 to 88),
            // although more can be loaded.
            const int at = first + 3 * int(i);
            if (f < at || at > 88) break;
            if (f == at) requestSE(kSeBar, 0);
            const Bar& b = g_bars[s][i];
            TlSprite sprite = makeHudSprite(kBarSprite, b.x, b.y);
            sprite.u0 = b.u0;
            sprite.v0 = b.v0;
            sprite.u1 = b.u1;
            sprite.v1 = b.v1;
            sprite.depth = kPanelDepth;
            tlDrawSprite(&sprite);
        }
    }

    // Total.
    if (f >= 89) {
        if (f == 89) requestSE(kSeSeparators, 0);
        for (int i = 0; i < 4; ++i) Draw(kSeparator, kSeparatorX, kSeparatorTop + 17.0f * float(i));
        // The digits step together every fourth frame, starting at 89. Their step counts differ by
        // one, so they stop one after another from the left: with base 20 the first stops at frame
        // 169 and the units at 197.
        if ((f - 89) % 4 == 0) {
            for (ResultsDigit& dg : r.digits) {
                if (dg.stopped) continue;
                dg.shown = (dg.shown + 1) % 10;
                if (--dg.steps <= 0) {
                    dg.steps = 0;
                    dg.stopped = 1;
                    requestSE(kSeDigitStop, 0);
                }
            }
        }
        // The units digit stands even for a total of 0: it is no leading zero.
        int lead = 0;
        while (lead < 7 && r.digits[lead].target == 0) ++lead;
        tlProbeBeginItem();
        tlProbeBeginText(kDigitInk);
        // Leading zeros are judged by the target, not by the digit shown, so a digit that will end
        // as a leading zero stays hidden while it rolls. It still counts in AllStopped.
        for (int k = lead; k < 8; ++k) {
            const int j = 7 - k; // from the right
            // Digits are 34 apart, with 16 more between the last two and the next three, and again
            // before the rest: x is 392 and 358, then 308, 274 and 240, then 190 and on to the
            // left.
            const float x = 360.0f - 34.0f * float(j) + (j < 2 ? 32.0f : j < 5 ? 16.0f : 0.0f);
            Draw(240 + r.digits[k].shown, x, kTotalY, 1.0f + r.wobble);
        }
        tlProbeEndText(L"total");
        tlProbeEndItem();
    }

    // Grade.
    if (AllStopped() && f >= d) {
        // Kept from the first frame that qualifies, since the end of a skipped screen is counted
        // from it.
        if (r.gradeReached < 0) r.gradeReached = f;
        if (r.voiceStarted == 0) {
            r.voiceStarted = 1;
            stopVoice(0);
            // After a skip the opening voice is stopped and the grade is shown without its own.
            if (r.skipped == 0) PlayVoice(GradeRow(r.grade));
        }
    }
    if (f == d + 1) {
        requestSE(kSeReveal, 0);
        r.wobbleActive = 1;
        r.wobbleAmplitude = 0.5f;
        r.wobblePhase = 0;
    }
    if (f > d) {
        static const int kGradeSprites[7] = {327, 309, 315, 316, 324, 325, 345};
        if (r.grade >= 0 && r.grade <= 6) {
            // The wobble is added to the tenth-size letter as to every other sprite here: its
            // first swings turn the letter inside out for a few frames of the reveal.
            Draw(kGradeSprites[r.grade], 164.0f, kHeaderY + 396.0f, 0.1f + r.wobble);
        } else {
            const int* word = r.grade == 99 ? kGrade99Letters : kGrade999Letters;
            const int count = r.grade == 99 ? 7 : 8;
            const int last = r.grade == 99 ? 48 : 55;
            // A letter joins every 7 frames from d + 1. The flourish follows 6 frames after the
            // last one: offset 48 for seven letters, 55 for eight.
            const int shown = std::min(count, (f - d - 1) / 7 + 1);
            if ((f - d - 1) % 7 == 0 && (f - d - 1) / 7 < count) requestSE(kSeLetter, 0);
            for (int i = 0; i < shown; ++i)
                Draw(word[i], 100.0f + 40.0f * float(i), kHeaderY + 396.0f, 1.0f + r.wobble);
            if (f - d - 1 == last) requestSE(kSeFlourish, 0);
            if (f - d - 1 >= last) Draw(kFlourish, 420.0f, kHeaderY + 396.0f, 1.0f + r.wobble);
        }
    }

    // Rank.
    if (r.ranked != 0 && (f > d + 120 || r.skipped != 0)) {
        // Restarting the wobble here also shakes the total and the grade, as they share r.wobble.
        if (f == d + 121) {
            requestSE(kSeReveal, 0);
            r.wobbleActive = 1;
            r.wobbleAmplitude = 0.5f;
            r.wobblePhase = 0;
        }
        if (r.rank < 100) {
            tlProbeBeginItem();
            DrawWord(kRankLabel, 400.0f, kRankY, L"RANK");
            const int shown = r.rank >= 10 ? 2 : 1;
            tlProbeBeginText(kDigitInk);
            for (int i = 0; i < shown; ++i)
                Draw(65 + r.rankDigits[3 - shown + i], 470.0f + 34.0f * float(i), kRankY, 1.0f + r.wobble);
            tlProbeEndText(L"rank");
            // 11 to 19 take the common suffix before the units are looked at: 12 gets sprite 342,
            // while 22 gets 339.
            const int units = r.rank % 10;
            const int suffix = (r.rank % 100 >= 11 && r.rank % 100 <= 19) ? 342
                               : units == 1                               ? 341
                               : units == 2                               ? 339
                               : units == 3                               ? 340
                                                                          : 342;
            DrawWord(suffix, 554.0f, kRankY, L"rank's suffix", kLabelInk, 1.0f + r.wobble);
            tlProbeEndItem();
        } else {
            DrawWord(kNoRankSprite, 470.0f, kRankY, L"NO RANK", kLabelInk, 1.0f + r.wobble);
        }
    }

    // Wobble.
    if (r.wobbleActive != 0) {
        // A quarter turn per frame, wrapping in 16 bits, makes the sine run -1, 0, 1, 0. With the
        // amplitude falling by a tenth each frame the wobble goes -0.45, 0, about 0.36, 0, and it
        // rests at 0 from the 16th frame. It is worked out after drawing, so it shows from the
        // next call.
        r.wobblePhase = uint16_t(r.wobblePhase + 0x4000);
        r.wobbleAmplitude *= 0.9f;
        r.wobble = r.wobbleAmplitude < 0.1f
                       ? 0.0f
                       : r.wobbleAmplitude * std::sin(float(-int(r.wobblePhase)) * 6.28318530718f / 65536.0f);
    }
    r.frame = f + 1;
}
