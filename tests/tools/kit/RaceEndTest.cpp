// The end of a game on the kit, the whole program on the fixed-step clock. The title's start
// opens the front end (whose first visit asks whether to save), an Arcade game is launched
// from the main menu as the front end's launch leaves it (the road through the play-game
// menus and driver select is not part of this test), its clock runs out, the time-up pause,
// the results with the licence grade and the rank follow, the total goes into the Arcade
// ranking of the save record, the game over text hands over to the front end's records
// entry, and the front end's main menu comes back. The player's presses go into the
// emulated pad port 0, where the touch pad and a controller would put them.
//
// To keep the run short the test shortens the start countdown (61 frames instead of 383)
// and the game clock (120 frames once it starts), and gives the taxi its earnings the way a
// money transfer of the HUD does (the total and the live rank), since no customer rides.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "framework/core/App.h"
#include "game/app/flow/GameModes.h"
#include "game/app/flow/RaceMode.h"
#include "game/core/SaveData.h"
#include "game/app/flow/TitleSequence.h"
#include "game/app/shell/GameZV.h"
#include "game/app/shell/ZipvaneAppDelegate.h"
#include "game/emulation/pad/TlPad.h"
#include "game/menus/BackupScreens.h"
#include "game/menus/FrontEnd.h"
#include "game/menus/GuiScreenManager.h"
#include "game/menus/MenuEngine.h"
#include "game/menus/OverlayMenus.h"
#include "game/menus/Records.h"
#include "game/world/RaceWork.h"
#include "game/world/hud/HudState.h"
#include "game/world/hud/RaceHud.h"
#include "game/world/hud/Results.h"
#include "platform/app/Application.h"
#include "platform/device/Device.h"
#include "platform/foundation/Paths.h"
#include "platform/gl/ScreenCapture.h"
#include "platform/uikit/Screen.h"
#include "tests/game/app/shell/ShellFixture.h"
#include "tests/support/FixedStepHost.h"
#include "tests/support/TempDir.h"
#include "tests/tools/kit/KitRunFixture.h"
#include "tests/tools/kit/SharedKit.h"

namespace {

using kittest::OverlayReady;
using kittest::OverlayType;
using kittest::PressPad;

constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 180;
constexpr int32_t kShortStartCountdown = 61;
constexpr int32_t kShortClock = 120;
// $1,234.56: licence grade 4, rank 37 of the default Arcade ranking (a short row).
constexpr int32_t kTotal = 123456;
constexpr int kTotalRank = 37;

class RaceEndTest : public kittest::KitRunTest {
protected:
    RaceEndTest() : KitRunTest(kScreenWidth, kScreenHeight) {}
    void TearDown() override {
        FlowStepTrace = nullptr;
        KitRunTest::TearDown();
    }
    // The Documents folder keeps names in lower case.
    std::string BackupFile() const { return documents_.Path() + "/zipvane_sys"; }
};

// What the flow did, seen step by step through its trace.
struct Watch {
    int clockSteps = 0; // updateGameClock calls
    int clockStepsAtShortCountdown = -1, clockStepsAtShortClock = -1;
    int clockZeroStep = -1;  // the call in which the clock reached 0
    int countdownAtZero = 0; // the time-up pause set then
    int racePhaseAtZero = -1;
    int clockStepsAtResults = -1; // updateGameClock calls when the results began
    int resultsFrames = 0;        // results_frame calls
    int resultsFrameAtEnd = -1;   // the results' own frame counter when they ended
    int subStateAfterResults = -1;
    int gameOverTextFrames = 0;
    std::string afterResults; // the handler that followed the results
    int endingFrames = 0;     // ending_replay_frame calls
    int replayFlagInEnding = -1, replayFlagAtGameOver = -1;
    int modeAfterGameOver = -1, overlayAfterGameOver = -1;
};
Watch g_watch;

void TraceStep(const char* name) {
    Watch& w = g_watch;
    const std::string step = name;
    if (step == "updateGameClock") {
        ++w.clockSteps;
    } else if (step == "updatePlayerCar") {
        // Right after the clock's step of this frame.
        if (w.clockZeroStep < 0 && g_RaceWork.clockPhase == 2) {
            w.clockZeroStep = w.clockSteps;
            w.countdownAtZero = g_RaceWork.countdown;
            w.racePhaseAtZero = g_RaceWork.racePhase;
        }
    } else if (step == "results_start") {
        w.clockStepsAtResults = w.clockSteps;
    } else if (step == "results_frame") {
        ++w.resultsFrames;
    } else if (step == "game_over_start") {
        if (w.afterResults.empty()) {
            w.afterResults = step;
            w.resultsFrameAtEnd = g_ResultsState.frame;
        }
        w.subStateAfterResults = game_sub_state;
        w.replayFlagAtGameOver = replay_flag;
    } else if (step == "ending_replay_start") {
        if (w.afterResults.empty()) w.afterResults = step;
    } else if (step == "ending_replay_frame") {
        if (w.endingFrames++ == 0) w.replayFlagInEnding = replay_flag;
    } else if (step == "game_over_text") {
        ++w.gameOverTextFrames;
    }
}

struct RoadOptions {
    bool acceptSaving = true; // the first start's save question
    bool skipResults = false; // start pressed during the results' roll
    bool registerName = true; // at the records entry; else "Don't register." and Yes
    int32_t total = kTotal;   // the taxi's earnings
};

struct Road {
    int launchedAt = -1;
    int publishedRank = -1;
    int backupStateInRace = -1;
    ResultsState results{};
    uint8_t rankingRow[16] = {}; // the total's row in the record as the results left it
    int frontEndAt = -1;         // the main menu back after the game
    int backupStateAtEnd = -1;
    zvp::RgbaImage resultsFrame, gameOverFrame, menuFrame;
};

Road RunRoad(const RoadOptions& o, uint64_t frames) {
    g_watch = Watch{};
    FlowStepTrace = TraceStep;
    // A new process would start the front end afresh (its first visit reads the backup file).
    FrontEndStarted = 0;
    Road road;
    bool countdownShortened = false, clockShortened = false, sawGameOver = false;
    int captureResultsAt = -1, captureGameOverAt = -1, captureMenuAt = -1;
    zvp::ApplicationRunOptions run;
    run.frameLimit = frames;
    run.beforeTick = [&](zvp::Application&, uint64_t tick) {
        const int t = int(tick);
        // Frames asked for in the tick before arrive now.
        if (zvp::ScreenCapture::HasFrame()) {
            if (t == captureResultsAt + 1) road.resultsFrame = zvp::ScreenCapture::LastFrame();
            if (t == captureGameOverAt + 1) road.gameOverFrame = zvp::ScreenCapture::LastFrame();
            if (t == captureMenuAt + 1) road.menuFrame = zvp::ScreenCapture::LastFrame();
        }
        auto capture = [&](int* at) {
            *at = t;
            zvp::ScreenCapture::SetMode(zvp::ScreenCapture::Mode::NextPresent);
        };
        const bool frontEnd = game_mode == GAME_MODE_FRONT_END;

        // Before the game: the title's start, the save question, the first visit's notice.
        if (game_mode == GAME_MODE_TITLE && g_GameZV.m_bootLoader == nullptr && t % 20 == 0) PressPad(kPadBitStart);
        if (road.launchedAt < 0 && frontEnd && OverlayType() == 5 && OverlayReady() && t % 10 == 0)
            PressPad(o.acceptSaving ? kPadBitA : kPadBitB);
        if (frontEnd && OverlayType() == 0 && ShutdownNoticePending && t % 30 == 0) PressPad(kPadBitA);
        if (road.launchedAt < 0 && frontEnd && OverlayType() == 0 && !ShutdownNoticePending && g_MenuType == 1 &&
            BackupState != 2) {
            // What the front end's launch of an Arcade game leaves for the loader (the race
            // initialises at once instead of going through driver select).
            course_kind = COURSE_ARCADE;
            play_mode = 0;
            mini_game_number = 0;
            replay_flag = 0;
            SetGameMode(GAME_MODE_START_LOADING, 0);
            game_sub_state = INGAME_INIT_RACE;
            road.launchedAt = t;
        }

        // The race, shortened.
        if (game_mode == GAME_MODE_IN_GAME && game_sub_state == INGAME_RACE) {
            if (!countdownShortened && g_RaceWork.clockPhase == 0 && g_RaceWork.countdown > kShortStartCountdown) {
                g_RaceWork.countdown = kShortStartCountdown;
                g_watch.clockStepsAtShortCountdown = g_watch.clockSteps;
                countdownShortened = true;
            }
            if (!clockShortened && g_RaceWork.clockPhase == 1) {
                g_RaceWork.gameClock = kShortClock;
                g_watch.clockStepsAtShortClock = g_watch.clockSteps;
                g_RaceWork.money = o.total;
                updateLiveRank();
                road.publishedRank = g_PublishedRank;
                road.backupStateInRace = BackupState;
                clockShortened = true;
            }
        }
        if (game_mode == GAME_MODE_IN_GAME && game_sub_state == INGAME_RESULTS) {
            const ResultsState& r = g_ResultsState;
            if (r.frame == 1) {
                road.results = r;
                const int rank = r.rank;
                if (rank >= 1 && rank <= 20) std::memcpy(road.rankingRow, g_SaveData.ranking(0) + (rank - 1) * 16, 16);
                if (rank > 20 && rank < 100)
                    std::memcpy(road.rankingRow, g_SaveData.ranking(0) + 20 * 16 + (rank - 21) * 8, 8);
            }
            if (o.skipResults && r.frame == 100) PressPad(kPadBitStart);
            if (captureResultsAt < 0 && r.frame == r.revealFrame + 130) capture(&captureResultsAt);
        }
        // The staff roll of the ending ends with start.
        if (game_mode == GAME_MODE_IN_GAME && game_sub_state == INGAME_ENDING && state_frames > 60 && t % 20 == 0)
            PressPad(kPadBitStart);
        if (game_mode == GAME_MODE_IN_GAME && game_sub_state == INGAME_GAME_OVER_TEXT) {
            sawGameOver = true;
            if (captureGameOverAt < 0 && state_frames == 60) capture(&captureGameOverAt);
        }

        // After the game: the records entry, a new name (the name entry's letters as they
        // start), Yes to it, and Yes to the save question when the card is in use.
        if (sawGameOver && frontEnd && OverlayType() != 0 && OverlayReady() && t % 30 == 0) {
            MenuPath& p = MenuPaths[kOverlayPath];
            // Not registering: down to "Don't register.", then Yes to the question.
            const int want = o.registerName || OverlayType() != 10 ? p.index[p.depth] : p.depth == 0 ? 5 : 0;
            if (p.index[p.depth] == want) {
                PressPad(kPadBitA);
            } else {
                g_PadButtonTable[p.index[p.depth] < want ? kPadTablePulseDown : kPadTablePulseUp] = 1;
            }
        }
        if (sawGameOver && road.frontEndAt < 0 && frontEnd && OverlayType() == 0 && g_MenuType == 1) {
            road.frontEndAt = t;
            road.backupStateAtEnd = BackupState;
        }
        if (road.frontEndAt >= 0 && captureMenuAt < 0 && t == road.frontEndAt + 60) capture(&captureMenuAt);
    };
    EXPECT_EQ(zvp::ApplicationMain(std::make_unique<ZipvaneAppDelegate>(), run), 0);
    FlowStepTrace = nullptr;
    return road;
}

// Pixels of a frame with this colour, within a tolerance per channel (RGBA, red in the top
// byte).
int CountColour(const zvp::RgbaImage& img, uint32_t rgb, int tolerance) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const uint32_t p = img.At(x, y);
            bool near = true;
            for (int c = 1; c <= 3; ++c) {
                const int a = int((p >> (8 * c)) & 0xFF), b = int((rgb >> (8 * (c - 1))) & 0xFF);
                near = near && std::abs(a - b) <= tolerance;
            }
            n += near ? 1 : 0;
        }
    return n;
}

void ExpectTheGameEndedAsItsRulesSay(const Road& road, const Watch& w) {
    ASSERT_GE(road.launchedAt, 0) << "the main menu never came";
    // Time up in the clock step that took the last frame, with the 150-frame pause set.
    ASSERT_GE(w.clockZeroStep, 0) << "the clock never ran out";
    EXPECT_EQ(w.countdownAtZero, 150);
    EXPECT_EQ(w.racePhaseAtZero, 3);
    // The countdown's frames, then one clock step per frame of the clock.
    EXPECT_EQ(w.clockStepsAtShortClock - w.clockStepsAtShortCountdown, kShortStartCountdown);
    EXPECT_EQ(w.clockZeroStep - w.clockStepsAtShortClock, kShortClock) << "a frame of the clock was lost or added";
    // The pause counts 150 down to 0 and the step after 0 hands over to the results.
    EXPECT_EQ(w.clockStepsAtResults - w.clockZeroStep, 151);
    // The results of the total, ranked in the Arcade rule.
    EXPECT_EQ(road.publishedRank, kTotalRank);
    EXPECT_EQ(road.results.total, kTotal);
    EXPECT_EQ(road.results.grade, 4);
    EXPECT_EQ(road.results.revealFrame, 285);
    EXPECT_EQ(road.results.ranked, 1);
    EXPECT_EQ(road.results.rank, kTotalRank);
    EXPECT_EQ(save_read_s32(road.rankingRow), kTotal) << "the total is not in the record's Arcade ranking";
    EXPECT_EQ(save_read_s32(road.rankingRow + 4), 0) << "a new row's date word is 0";
    // Game over, then the front end with the records entry over it.
    EXPECT_EQ(w.afterResults, "game_over_start");
    EXPECT_EQ(w.gameOverTextFrames, 121);
    ASSERT_GE(road.frontEndAt, 0) << "the main menu did not come back";
}

// The total's rank row read back from a ranking table.
int32_t RankRowTotal(const uint8_t* table, int rank) {
    return save_read_s32(table + (rank <= 20 ? size_t(rank - 1) * 16 : 20 * 16 + size_t(rank - 21) * 8));
}

TEST_F(RaceEndTest, TimeUpResultsAndTheRankingRowInTheBackupFileThenTheMainMenu) {
    const Road road = RunRoad({}, 2700);
    const Watch w = g_watch;
    ExpectTheGameEndedAsItsRulesSay(road, w);
    // The whole timeline of a grade below the top: it ends at its reveal frame + 390.
    EXPECT_EQ(w.resultsFrameAtEnd, 285 + 390);
    EXPECT_EQ(w.resultsFrames, 285 + 391);
    EXPECT_EQ(road.backupStateInRace, 3) << "saving was accepted at the first start";
    EXPECT_EQ(road.backupStateAtEnd, 3);

    // The backup file read back by the save record's own reader: the total in the Arcade
    // ranking at its rank, the name registered at the records entry holding the result.
    ASSERT_TRUE(std::filesystem::exists(BackupFile()));
    EXPECT_EQ(std::filesystem::file_size(BackupFile()), kSaveFileSize);
    init_save_data();
    ASSERT_EQ(RankRowTotal(g_SaveData.ranking(0), kTotalRank), 120000) << "the default row before the read";
    ASSERT_EQ(read_save_data(0), 0);
    const uint8_t* arcade = g_SaveData.ranking(0);
    EXPECT_EQ(RankRowTotal(arcade, kTotalRank), kTotal);
    EXPECT_GT(RankRowTotal(arcade, kTotalRank - 1), kTotal);
    EXPECT_LT(RankRowTotal(arcade, kTotalRank + 1), kTotal) << "the table stays sorted";
    EXPECT_EQ(g_SaveData.option(OPT_NAME_COUNT), 1);
    uint8_t* player = g_SaveData.playerBlock(0);
    EXPECT_NE(std::string(reinterpret_cast<const char*>(player), 3), "---");
    const RecordRow best = ReadRecordRow(RuleRows(player, 0, 0));
    EXPECT_EQ(best.value, kTotal) << "the player's Arcade record";
    EXPECT_EQ(best.driver, 0);

    // What the screen showed: the results' sprites, the game over letters, and the main
    // menu's labels on the title's screen colour.
    const auto pixels = [](const zvp::RgbaImage& img) { return int(img.width * img.height); };
    ASSERT_GT(pixels(road.resultsFrame), 0);
    EXPECT_GT(pixels(road.resultsFrame) - CountColour(road.resultsFrame, 0x000000, 8), pixels(road.resultsFrame) / 25)
        << "the results drew next to nothing";
    ASSERT_GT(pixels(road.gameOverFrame), 0);
    EXPECT_GT(pixels(road.gameOverFrame) - CountColour(road.gameOverFrame, 0x000000, 8),
              pixels(road.gameOverFrame) / 200)
        << "no game over letters";
    ASSERT_GT(pixels(road.menuFrame), 0);
    // The front end's half-transparent background over the title's screen colour: a warm
    // amber all over (the dark picture at half over the yellow); over the black the race
    // left it would be near black.
    int warm = 0;
    for (int y = 0; y < road.menuFrame.height; ++y)
        for (int x = 0; x < road.menuFrame.width; ++x) warm += (road.menuFrame.At(x, y) >> 24) >= 0x70 ? 1 : 0;
    EXPECT_GT(warm, pixels(road.menuFrame) / 2) << "the title's screen colour behind the background";
    EXPECT_GT(CountColour(road.menuFrame, 0x000000, 60), pixels(road.menuFrame) / 500) << "the main menu's labels";
}

// The player declined saving at the first start: the game is played and ranked in the
// record all the same, nothing is written, and leaving the records entry without a name
// returns to the main menu. Start during the results' roll jumps to the grade.
TEST_F(RaceEndTest, WithSavingDeclinedNothingIsWrittenAndTheGameGoesOn) {
    RoadOptions o;
    o.acceptSaving = false;
    o.skipResults = true;
    o.registerName = false;
    const Road road = RunRoad(o, 2200);
    const Watch w = g_watch;
    ExpectTheGameEndedAsItsRulesSay(road, w);
    EXPECT_EQ(road.backupStateInRace, 0);
    EXPECT_EQ(road.backupStateAtEnd, 0);
    // Skipped at frame 100: on to the reveal frame, then 120 frames after the grade.
    EXPECT_LT(w.resultsFrames, 285 + 391 - 100);
    EXPECT_FALSE(std::filesystem::exists(BackupFile()));
    // The record in memory keeps the result; no name holds it.
    EXPECT_EQ(RankRowTotal(g_SaveData.ranking(0), kTotalRank), kTotal);
    EXPECT_EQ(g_SaveData.option(OPT_NAME_COUNT), 0);
    EXPECT_EQ(FadeTarget, 0.0f);
}

// A top grade in the Arcade rule: a full ranking row, the ending replay with the staff roll
// (left with start), then game over and the records entry as after any game.
TEST_F(RaceEndTest, ATopGradeGoesThroughTheEndingBackToTheMainMenu) {
    RoadOptions o;
    o.total = 355000; // licence grade 0, rank 20 (the last full row)
    o.skipResults = true;
    o.registerName = false;
    const Road road = RunRoad(o, 2600);
    const Watch w = g_watch;
    ASSERT_GE(road.frontEndAt, 0) << "the main menu did not come back";
    EXPECT_EQ(road.results.grade, 0);
    EXPECT_EQ(road.results.rank, 20);
    // The full row: total, customers served, driver, the name "***" and three zero bytes,
    // date word 0.
    const uint8_t* row = road.rankingRow;
    EXPECT_EQ(save_read_s32(row), 355000);
    EXPECT_EQ(row[4], 0);
    EXPECT_EQ(row[5], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(row + 6), 3), "***");
    EXPECT_EQ(row[9] | row[10] | row[11], 0);
    EXPECT_EQ(save_read_s32(row + 12), 0);
    // The ending replay, then game over with the replay flag cleared.
    EXPECT_EQ(w.afterResults, "ending_replay_start");
    EXPECT_EQ(w.replayFlagInEnding, 1);
    EXPECT_GT(w.endingFrames, 60);
    EXPECT_EQ(w.subStateAfterResults, INGAME_GAME_OVER);
    EXPECT_EQ(w.replayFlagAtGameOver, 0);
    EXPECT_EQ(w.gameOverTextFrames, 121);
    // Not registered, so not saved: the file keeps the ranking of the first start.
    init_save_data();
    ASSERT_EQ(read_save_data(0), 0);
    EXPECT_EQ(RankRowTotal(g_SaveData.ranking(0), 20), 350000);
}

} // namespace
