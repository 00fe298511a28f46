// The mini-games' judging on scripted world state, frame by frame: goal reached, failed,
// time out and the value recorded; the result written into the save record and read back;
// and mini-game 15, played in the city, against the arena-only rules.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/world/citylife/Crowds.h"
#include "game/world/rides/Customers.h"
#include "game/world/rides/RideTables.h"
#include "game/core/DeviceProfile.h"
#include "game/core/SaveData.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/graphics/TlFrameProbe.h"
#include "game/menus/MenuEngine.h"
#include "game/menus/Records.h"
#include "game/world/CarWork.h"
#include "game/world/RaceWork.h"
#include "game/world/WorldSound.h"
#include "game/world/citylife/Roadside.h"
#include "game/world/hud/HudState.h"
#include "game/world/hud/Tips.h"
#include "game/world/minigames/BoxGames.h"
#include "game/world/rides/GameClock.h"
#include "game/world/scene/GameCamera.h"
#include "tests/game/world/hud/HudFixture.h"
#include "tests/game/world/rides/CourseFixture.h"

namespace {

using namespace hudtest;

class BoxGamesTest : public HudFixture {
protected:
    void SetUp() override {
        HudFixture::SetUp();
        StartRealRace();
        g_RaceWork = RaceWork{};
        deliveredCount = 0;
        g_HudState.maxCombo = 0;
    }
    void TearDown() override {
        play_mode = 0;
        course_kind = COURSE_ARCADE;
        mini_game_number = 0;
        MenuPaths[kFrontEndPath].index[1] = 0;
        MenuPaths[kFrontEndPath].index[2] = 0;
        HudFixture::TearDown();
    }
    void Start(int game) {
        play_mode = 2;
        course_kind = game == 15 ? COURSE_ARCADE : COURSE_ARENA;
        mini_game_number = game;
        MenuPaths[kFrontEndPath].index[1] = 2;
        MenuPaths[kFrontEndPath].index[2] = game + 2;
        reset_event_heap();
        initBoxGame();
        g_RaceWork.racePhase = kRacePhaseDriving;
        g_RaceWork.gameClock = 60 * kBoxStarts[game].seconds;
        g_CarWork.controlState = kCarControlDriving;
        g_CarWork.speed = 5.0f;
        g_CarWork.position.y = 100.0f;
    }
    // One race frame: the clock as the rules step it, then the mini-game.
    void Frame() {
        if (mini_game_number != 0 && !getBoxClockHold() && g_RaceWork.gameClock > 0) --g_RaceWork.gameClock;
        updateBoxGame();
    }
};

TEST_F(BoxGamesTest, StartPutsTheCarAtTheTablePointWithItsGoals) {
    const struct {
        int game;
        int goals;
        uint32_t overlay;
    } cases[] = {{0, 1, kBoxDistanceReadout},
                 {4, 1, 0},
                 {8, 5, 0},
                 {9, 3, 0},
                 {10, 8, 0},
                 {11, 7, 0},
                 {12, 1, 0},
                 {13, 1, 0},
                 {14, 7, 0},
                 {15, 1, 0}};
    for (const auto& c : cases) {
        g_CarWork.lastSafePosition = {1, 2, 3};
        g_CameraWork.startShotCounter = 2; // as the race set-up leaves it
        Start(c.game);
        EXPECT_EQ(g_CameraWork.startShotCounter, 0) << "no start shots from the city's high point";
        EXPECT_EQ(g_CarWork.lastSafePosition.x, kBoxStarts[c.game].position.x) << c.game;
        EXPECT_EQ(g_CarWork.lastSafePosition.y, kBoxStarts[c.game].position.y) << c.game;
        EXPECT_EQ(g_CarWork.lastSafePosition.z, kBoxStarts[c.game].position.z) << c.game;
        EXPECT_EQ(g_CarWork.startPosition.x, kBoxStarts[c.game].position.x) << c.game;
        EXPECT_EQ(g_CarWork.startPosition.z, kBoxStarts[c.game].position.z) << c.game;
        EXPECT_EQ(g_CarWork.yaw, kBoxStarts[c.game].heading) << c.game;
        EXPECT_EQ(g_BoxRun.goalsLeft, c.goals) << c.game;
        EXPECT_EQ(g_BoxRun.overlay, c.overlay) << c.game;
        EXPECT_EQ(g_BoxRun.finished, 0);
    }
    TlVector p{};
    Start(15);
    getBoxStartPoint(&p);
    EXPECT_FLOAT_EQ(p.x, -380.8f);
    EXPECT_EQ(g_CarWork.yaw, 0x3F4F);
}

TEST_F(BoxGamesTest, TheJumpIsJudgedOnLanding) {
    const struct {
        float landZ;
        int success;
        int32_t value;
    } cases[] = {{1500.0f, 1, 15000}, {1499.0f, 0, 14990}, {1800.0f, 1, 18000}};
    for (const auto& c : cases) {
        Start(0);
        g_CarWork.position = {0.0f, 5650.0f, -100.0f};
        g_CarWork.wheels[0].surfaceAttribute = 0;
        Frame();
        EXPECT_EQ(g_BoxRun.jumpState, 0);
        g_CarWork.wheels[0].surfaceAttribute = -1;
        g_CarWork.position.z = 10.0f;
        Frame();
        EXPECT_EQ(g_BoxRun.jumpState, 1);
        g_CarWork.position.z = c.landZ;
        g_CarWork.wheels[0].surfaceAttribute = 0;
        Frame();
        EXPECT_EQ(g_BoxRun.success, c.success) << c.landZ;
        EXPECT_EQ(g_BoxRun.failure, 1 - c.success) << c.landZ;
        EXPECT_EQ(g_BoxRun.resultValue, c.value) << c.landZ;
        EXPECT_EQ(g_CarWork.controlState, kCarControlDriving) << "the jump leaves the car free";
    }
    Start(0);
    g_CarWork.position = {0.0f, 0.0f, 300.0f};
    g_CarWork.wheels[0].surfaceAttribute = -1;
    Frame();
    EXPECT_EQ(g_BoxRun.failure, 1) << "fell below the ramp before landing";
    EXPECT_EQ(g_BoxRun.failReason, kBoxFailShort);
}

// Which frame the run ends on, how and whether the car is held, per game and script.
TEST_F(BoxGamesTest, JudgingByGame) {
    struct Case {
        const char* what;
        int game;
        int delivered;
        int combo;
        float y;
        int runFrames; // frames of the clock run down first (0 = to time up)
        int success, failure, reason;
        int held;
    };
    const Case cases[] = {
        {"knock-down time up", 1, 0, 0, 100, 0, 0, 1, kBoxFailTimeUp, 1},
        {"targets time up", 2, 0, 0, 100, 0, 0, 1, kBoxFailTimeUp, 1},
        {"combo 9 short", 4, 0, 9, 100, 0, 0, 1, kBoxFailShort, 1},
        {"combo 10 met", 4, 0, 10, 100, 0, 1, 0, 0, 1},
        {"combo 19 short", 12, 0, 19, 100, 0, 0, 1, kBoxFailShort, 1},
        {"combo 20 met", 12, 0, 20, 100, 0, 1, 0, 0, 1},
        {"one ride", 5, 1, 0, 100, 1, 1, 0, 0, 1},
        {"in the water 5", 5, 0, 0, 0, 1, 0, 1, kBoxFailWater, 0},
        {"in the water 6", 6, 0, 0, 20, 1, 0, 1, kBoxFailWater, 0},
        {"above the water 6", 6, 0, 0, 21, 1, 0, 0, 0, 0},
        {"one ride 7", 7, 1, 0, 100, 1, 1, 0, 0, 1},
        {"water 7", 7, 0, 0, -1, 1, 0, 1, kBoxFailWater, 0},
        {"time up 7", 7, 0, 0, 100, 0, 0, 1, kBoxFailTimeUp, 1},
        {"five figures", 8, 5, 0, 100, 1, 1, 0, 0, 1},
        {"four figures", 8, 4, 0, 100, 0, 0, 1, kBoxFailTimeUp, 1},
        {"three rides", 9, 3, 0, 100, 1, 1, 0, 0, 1},
        {"two rides", 9, 2, 0, 100, 0, 0, 1, kBoxFailShort, 1},
        {"eight goals", 10, 8, 0, 100, 1, 1, 0, 0, 1},
        {"seven goals", 10, 7, 0, 100, 0, 0, 1, kBoxFailShort, 1},
        {"time up 13", 13, 0, 0, 100, 0, 0, 1, kBoxFailTimeUp, 1},
        {"one ride 13", 13, 1, 0, 100, 1, 1, 0, 0, 1},
        {"seven deliveries", 14, 7, 0, 100, 1, 1, 0, 0, 1},
        {"six deliveries", 14, 6, 0, 100, 0, 0, 1, kBoxFailShort, 1},
        {"checkpoints time up", 15, 0, 0, 100, 0, 0, 1, kBoxFailShort, 1},
    };
    for (const Case& c : cases) {
        Start(c.game);
        deliveredCount = c.delivered;
        g_HudState.maxCombo = c.combo;
        g_CarWork.position.y = c.y;
        const int frames = c.runFrames > 0 ? c.runFrames : 60 * kBoxStarts[c.game].seconds + 1;
        for (int i = 0; i < frames && !g_BoxRun.finished; ++i) Frame();
        EXPECT_EQ(g_BoxRun.success, c.success) << c.what;
        EXPECT_EQ(g_BoxRun.failure, c.failure) << c.what;
        if (c.failure) { EXPECT_EQ(g_BoxRun.failReason, c.reason) << c.what; }
        EXPECT_EQ(g_CarWork.controlState == kCarControlHeld ? 1 : 0, c.held) << c.what;
        if (c.success) { EXPECT_EQ(g_BoxRun.overlay & kBoxResultPanel, kBoxResultPanel) << c.what; }
        if (c.failure) { EXPECT_EQ(g_BoxRun.overlay & kBoxFailureBanner, kBoxFailureBanner) << c.what; }
    }
}

TEST_F(BoxGamesTest, TheSetUpsPerspectiveGoesOnTheProjectionStack) {
    tlSelectMatrixStack(TL_MATRIX_MODEL);
    tlLoadIdentity();
    Start(2);
    TlMatrix model{}, projection{};
    tlGetMatrix(&model);
    tlSelectMatrixStack(TL_MATRIX_PROJECTION);
    tlGetMatrix(&projection);
    tlSelectMatrixStack(TL_MATRIX_MODEL);
    const TlMatrix identity = TlMatrixIdentity();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(model.m[i], identity.m[i]) << "model matrix word " << i;
    EXPECT_EQ(projection.m[11], -1.0f) << "a perspective";
    EXPECT_LT(projection.m[10], 0.0f);
}

TEST_F(BoxGamesTest, ARunStartsWithTheTargetsStandingAndTheFlagDown) {
    // What the last run left: the object knocked, targets down.
    Start(1);
    RoadsideKnockedFlag = 1;
    Frame();
    ASSERT_EQ(g_BoxRun.success, 1);
    RoadsideTargetFlags[0] = 1;
    RoadsideTargetsLeft = 0;
    for (int game : {1, 3}) {
        Start(game);
        EXPECT_EQ(getKnockedFlag(), 0) << game;
        EXPECT_EQ(getRemainingTargets(), kRoadsideTargets) << game;
        EXPECT_EQ(isTargetBroken(1), 0) << game;
        Frame();
        EXPECT_EQ(g_BoxRun.finished, 0) << "game " << game << " is not won at its first frame";
    }
}

// Once the target course's run has ended, targets knocked over no longer count; the next run
// counts them again.
TEST_F(BoxGamesTest, TheTargetCourseFreezesItsTargetsWhenTheRunEnds) {
    struct Case {
        const char* what;
        int game;
        bool timeUp, allDown;
        bool frozen;
    } cases[] = {{"course, clock out", 3, true, false, true},
                 {"course, last target down", 3, false, true, true},
                 {"course running", 3, false, false, false},
                 {"targets game, clock out", 2, true, false, false}};
    for (const Case& c : cases) {
        Start(c.game);
        EXPECT_EQ(RoadsideTargetFreeze, 0) << c.what;
        if (c.timeUp) g_RaceWork.gameClock = 1;
        if (c.allDown) RoadsideTargetsLeft = 0;
        for (int f = 0; f < 3; ++f) Frame();
        if (c.allDown) { EXPECT_EQ(g_BoxRun.success, 1) << c.what; }
        if (c.timeUp && c.game == 3) {
            // The course ends at time up like any other game: a failure by time.
            EXPECT_EQ(g_BoxRun.failure, 1) << c.what;
            EXPECT_EQ(g_BoxRun.failReason, kBoxFailTimeUp) << c.what;
        }
        EXPECT_EQ(RoadsideTargetFreeze != 0, c.frozen) << c.what;
    }
    Start(3);
    EXPECT_EQ(RoadsideTargetFreeze, 0) << "a new run counts its targets";
}

TEST_F(BoxGamesTest, TheFirstEndWinsAndHoldsTheClock) {
    Start(7);
    g_RaceWork.gameClock = 600;
    boxFail(kBoxFailWater);
    boxSucceed();
    EXPECT_EQ(g_BoxRun.failure, 1);
    EXPECT_EQ(g_BoxRun.success, 0);
    EXPECT_EQ(getBoxClockHold(), 1);
    EXPECT_EQ(g_BoxRun.failReason, kBoxFailWater);
    const int32_t clock = g_RaceWork.gameClock;
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(g_RaceWork.gameClock, clock) << "the clock stands after the end";
}

TEST_F(BoxGamesTest, ElapsedTimeReadsAsMinutesSecondsHundredths) {
    const struct {
        int32_t frames, value;
    } cases[] = {{61 * 60, 10100}, {59 * 60 + 30, 5950}, {0, 0}, {125 * 60 + 6, 20510}};
    for (const auto& c : cases) EXPECT_EQ(boxTimeValue(c.frames), c.value) << c.frames;
    Start(14);
    for (int i = 0; i < 61 * 60; ++i) Frame();
    EXPECT_EQ(g_BoxRun.resultValue, 10100);
}

TEST_F(BoxGamesTest, GoalsStepWithTheDeliveries) {
    Start(10);
    EXPECT_EQ(getBoxTarget(), 0);
    Frame();
    deliveredCount = 1;
    Frame();
    EXPECT_EQ(g_BoxRun.goalsLeft, 7);
    EXPECT_EQ(getBoxTarget(), 1);
    Start(14);
    EXPECT_EQ(isBoxPhaseReady(), 1);
    EXPECT_EQ(getBoxTarget(), -1) << "no zone open before anyone boards";
    EXPECT_EQ(countBoxDelivery(), 1);
    EXPECT_EQ(getBoxDeliveries(), 1);
    EXPECT_EQ(g_BoxRun.goalsLeft, 6);
    EXPECT_EQ(getBoxTarget(), -1);
    EXPECT_EQ(isBoxPhaseReady(), 0) << "a fresh delivery waits out the between-goal timer";
    for (int i = 0; i < 120; ++i) Frame();
    EXPECT_EQ(isBoxPhaseReady(), 1);
    g_CarWork.position = {0.0f, -11.0f, 4000.0f};
    Frame();
    EXPECT_EQ(g_BoxRun.failReason, kBoxFailLeftCourse);
    for (int k = 2; k <= 7; ++k) countBoxDelivery();
    EXPECT_EQ(getBoxTarget(), 0) << "the one zone opens with the seventh aboard";
}

TEST_F(BoxGamesTest, TheResultPanelWritesTheRecordIntoTheSaveRecord) {
    CurrentPlayer = 0;
    uint8_t* block = PlayerRecordBlock(0);
    ASSERT_NE(block, nullptr);
    std::memset(MiniGameRows(block, 9), 0xFF, kMiniGameRows * kRecordRowSize);
    Start(9);
    for (int i = 0; i < 20 * 60; ++i) Frame();
    deliveredCount = 3;
    Frame();
    ASSERT_EQ(g_BoxRun.success, 1);
    const RecordRow row = ReadRecordRow(MiniGameRows(block, 9));
    EXPECT_EQ(row.value, 2000);
    EXPECT_NE(uint32_t(save_read_s32(block + kPlayerBlockClearedOffset)) & (1u << 9), 0u);
    for (int i = 0; i < 300 && game_sub_state != 2; ++i) Frame();
    EXPECT_EQ(game_sub_state, 2);
    EXPECT_EQ(g_BoxRun.overlay & (kBoxSuccessBanner | kBoxResultPanel), 0u);
}

int EventCount() {
    int n = 0;
    for (EventNode* e = event_head; e != nullptr; e = e->next) ++n;
    return n;
}

// Mini-game 15 is a Zorky Box game (play mode 2) outside the arena (course kind 0): the
// rules that test the play mode (the clock hold, the success that leaves the car free)
// apply to it, the one that tests the course kind (the arena's tip rules) does not; arena mini-game 13 shows the difference.
TEST_F(BoxGamesTest, GameFifteenIsABoxGameOutsideTheArena) {
    const struct {
        int game;
        int tipPays;
    } cases[] = {{15, 1}, {13, 0}};
    for (const auto& c : cases) {
        Start(c.game);
        EXPECT_EQ(play_mode, 2);
        const int before = EventCount();
        awardTip(0, 1);
        EXPECT_EQ(EventCount() > before ? 1 : 0, c.tipPays) << c.game;
        g_RaceWork.gameClock = 100;
        boxFail(kBoxFailWater);
        EXPECT_EQ(getBoxClockHold(), 1) << c.game;
        EXPECT_EQ(g_CarWork.controlState, kCarControlDriving) << c.game;
    }
    Start(15);
    g_RaceWork.gameClock = 100;
    updateGameClock();
    EXPECT_EQ(g_RaceWork.gameClock, 99) << "the Zorky Box clock runs in the city";
    boxSucceed();
    updateGameClock();
    EXPECT_EQ(g_RaceWork.gameClock, 99) << "and stands once the run is held";
}

int VoiceOnChannel0() {
    const VoiceScriptEntry* e = g_VoiceChannels[0].script;
    return e == nullptr ? 0 : e->voice;
}

// A combo of 9 when the time runs out: failure reason 0, then entry 9 on the banner's
// twentieth frame, the car held all the while.
TEST_F(BoxGamesTest, FailureBannerPlaysTheReasonVoice) {
    const struct {
        int game;
        int combo;
        float y;
        int voice;
    } cases[] = {{4, 9, 100, 620}, {7, 0, -1, 624}};
    for (const auto& c : cases) {
        Start(c.game);
        g_HudState.maxCombo = c.combo;
        g_CarWork.position.y = c.y;
        if (c.game == 4) g_RaceWork.gameClock = 1;
        Frame();
        ASSERT_EQ(g_BoxRun.failure, 1) << c.game;
        stopVoice(0);
        for (int i = 0; i < 20; ++i) Frame();
        EXPECT_EQ(VoiceOnChannel0(), c.voice) << c.game;
    }
}

TEST_F(BoxGamesTest, TargetCourseGroupsRiseOnlyForward) {
    Start(3);
    EXPECT_EQ(getBoxGroupIndex(), -1);
    TlVector p{};
    getBoxTargetPoint(&p);
    EXPECT_FLOAT_EQ(p.z, -3000.0f);
    const struct {
        float x, z;
    } path[] = {{0, -2849}, {0, -2849},    {0, -1549},    {0, -5000},  {0, -102},
                {0, 700},   {-1400, 1700}, {-1400, 2400}, {-100, 5710}};
    const int expect[] = {1, 1, 2, 2, 3, 4, 5, 6, 7};
    // The beacon stands on the group point the course leads to next.
    const float nextZ[] = {-3000.0f, -1700.0f, -252.1f, 536.2f, 1930.0f, 2208.2f, 5658.1f};
    EXPECT_FLOAT_EQ(g_DestBeacon.destination.z, nextZ[0]);
    for (size_t i = 0; i < sizeof path / sizeof path[0]; ++i) {
        g_CarWork.position = {path[i].x, 5.0f, path[i].z};
        Frame();
        EXPECT_EQ(getBoxGroupIndex(), expect[i]) << i;
        if (expect[i] < 7) { EXPECT_FLOAT_EQ(g_DestBeacon.destination.z, nextZ[expect[i]]) << i; }
    }
    EXPECT_EQ(g_BoxRun.finished, 0) << "targets remain";
}

// Each list of group voices plays in turn on its own: a group of all ten broken takes the
// next of entries 23-25, one with none broken the next of 29-30, one with some the next of
// 26-28, whatever the groups between them were.
TEST_F(BoxGamesTest, TargetCourseVoiceListsEachKeepTheirTurn) {
    Start(3);
    // Broken targets per group 1..7, and the voice each group's judging plays.
    const int broken[7] = {10, 0, 5, 10, 0, 5, 10};
    const int voice[7] = {611, 651, 645, 641, 613, 648, 643};
    const float passZ[7] = {-2849, -1549, -102, 700, 0, 0, 5710};
    const float passX[7] = {0, 0, 0, 0, -1400, -1400, -100};
    const float passZ2[7] = {0, 0, 0, 0, 1700, 2400, 0};
    for (int g = 0; g < 7; ++g) {
        for (int t = 0; t < 10; ++t) RoadsideTargetFlags[10 * g + t] = t < broken[g] ? 1 : 0;
        g_CarWork.position = {passX[g], 5.0f, g >= 4 && g <= 5 ? passZ2[g] : passZ[g]};
        Frame();
        ASSERT_EQ(getBoxGroupIndex(), g + 1);
        EXPECT_EQ(VoiceOnChannel0(), voice[g]) << "group " << g + 1;
    }
}

TEST_F(BoxGamesTest, PanelFramesGrowThenHold) {
    resetPanelFrames(6);
    int frames = 0;
    while (drawPanelFrame(320.0f, 371.0f, 10, 3, 1) == 0 && frames < 100) ++frames;
    EXPECT_EQ(frames, 13);
    EXPECT_EQ(drawPanelFrame(320.0f, 371.0f, 10, 3, 1), 1);
    resetPanelFrames(1);
    EXPECT_EQ(drawPanelFrame(320.0f, 371.0f, 10, 3, 1), 0);
    EXPECT_EQ(drawPanelFrame(0, 0, 10, 3, 99), 1) << "an unknown slot draws nothing";
}

// The result panel's frame: from the panel's frame 87 it grows over 10 frames in slot 1,
// centred on (320, 371) round the ranking, whatever the race behind it; grown, it reaches
// from above the column labels (y 324) to below the third row (y 398) and keeps that place.
TEST_F(BoxGamesTest, TheResultPanelsFrameGrowsRoundTheRankingAtItsPlace) {
    LoadTexture(119, 8, 8);
    Start(2);
    g_BoxRun.overlay |= kBoxResultPanel;
    g_BoxRun.panelFrames = 86;
    ClearSprites();
    drawBoxOverlays();
    EXPECT_TRUE(SpritesOf(119).empty()) << "no frame before the panel's frame 87";
    g_BoxRun.panelFrames = 87;
    resetPanelFrames(1);
    float previousWidth = -1.0f;
    for (int frame = 0; frame <= 12; ++frame) {
        SCOPED_TRACE(frame);
        ClearSprites();
        drawBoxOverlays();
        const std::vector<Queued> pieces = SpritesOf(119);
        ASSERT_EQ(pieces.size(), 8u);
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f, cx = 0.0f, cy = 0.0f;
        for (const Queued& q : pieces) {
            for (const Corner& c : q.c) {
                x0 = std::min(x0, c.x), x1 = std::max(x1, c.x);
                y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
                cx += c.x / 32.0f, cy += c.y / 32.0f;
            }
        }
        EXPECT_NEAR(cx, 320.0f, 0.5f);
        EXPECT_NEAR(cy, 371.0f, 0.5f);
        EXPECT_NEAR((x0 + x1) / 2.0f, 320.0f, 0.5f);
        EXPECT_NEAR((y0 + y1) / 2.0f, 371.0f, 0.5f);
        if (frame <= 10) {
            EXPECT_GT(x1 - x0, previousWidth) << "still growing";
        } else {
            EXPECT_FLOAT_EQ(x1 - x0, previousWidth) << "grown, it holds";
            EXPECT_LT(y0, 324.0f) << "the column labels inside";
            EXPECT_GT(y1, 398.0f + 6.0f) << "the third row inside";
        }
        previousWidth = x1 - x0;
    }
}

// The result panel grown: whatever it fills is inside its frame. The captions, the name and
// the result above the frame stand on the race with no ground of their own (the letters'
// own edge carries them, from the kit); a plate under them would hide the race the Part
// leaves in view.
TEST_F(BoxGamesTest, TheResultPanelDrawsNoGroundOutsideItsFrame) {
    LoadTexture(119, 8, 8);
    Start(2);
    g_BoxRun.overlay |= kBoxResultPanel;
    g_BoxRun.panelFrames = 120;
    resetPanelFrames(1);
    for (int frame = 0; frame < 12; ++frame) drawBoxOverlays();
    const bool probing = tlProbeEnabled();
    tlProbeEnable(true);
    tlProbeClear();
    drawBoxOverlays();
    const TlProbeFrame probe = tlProbeFrame();
    tlProbeEnable(probing);
    TlProbeBox frame{1e9f, 1e9f, -1e9f, -1e9f};
    int polygons = 0;
    for (const TlProbeShape& s : probe.shapes)
        if (s.slot == 119)
            frame = {std::min(frame.x0, s.box.x0), std::min(frame.y0, s.box.y0), std::max(frame.x1, s.box.x1),
                     std::max(frame.y1, s.box.y1)};
    ASSERT_LT(frame.x0, frame.x1) << "the frame is drawn";
    for (const TlProbeShape& s : probe.shapes) {
        if (s.slot >= 0) continue;
        ++polygons;
        EXPECT_TRUE(s.box.x0 >= frame.x0 - 0.5f && s.box.y0 >= frame.y0 - 0.5f && s.box.x1 <= frame.x1 + 0.5f &&
                    s.box.y1 <= frame.y1 + 0.5f)
            << "a ground from (" << s.box.x0 << ", " << s.box.y0 << ") to (" << s.box.x1 << ", " << s.box.y1
            << ") outside the frame (" << frame.x0 << ", " << frame.y0 << ") to (" << frame.x1 << ", " << frame.y1
            << ")";
    }
    EXPECT_GE(polygons, 1) << "the frame's own ground";
}

// A frame is one piece turned into its corners and stretched into its edges, the piece's
// upper half the band: every corner and edge turns its band outward, so the four bands meet
// at the corners and none runs into the panel or past another. The sprite layer turns a
// quarter anticlockwise per 0x4000, which sets which turn goes to which corner.
TEST_F(BoxGamesTest, EachPieceOfAPanelFrameTurnsItsBandOutward) {
    LoadTexture(119, 8, 8);
    constexpr float kX = 320.0f, kY = 240.0f, kW = 100.0f, kH = 60.0f;
    ClearSprites();
    drawPanelFrameSized(kX, kY, kW, kH, 0, 0, 1, 1.0f, 1.0f);
    const std::vector<Queued> pieces = SpritesOf(119);
    ASSERT_EQ(pieces.size(), 8u);
    const auto inside = [&](float x, float y) {
        return x > kX - kW + 0.01f && x < kX + kW - 0.01f && y > kY - kH + 0.01f && y < kY + kH - 0.01f;
    };
    for (size_t i = 0; i < pieces.size(); ++i) {
        const Corner* c = pieces[i].c;
        // The picture's top row (corners 0 and 2) is the band's outer edge, its bottom row
        // (1 and 3) the piece's inner edge.
        const float outerX = (c[0].x + c[2].x) / 2, outerY = (c[0].y + c[2].y) / 2;
        const float innerX = (c[1].x + c[3].x) / 2, innerY = (c[1].y + c[3].y) / 2;
        EXPECT_FALSE(inside(outerX, outerY)) << "piece " << i << " turns its band inward";
        EXPECT_TRUE(inside(innerX, innerY) || (innerX == outerX && innerY == outerY) ||
                    std::hypot(innerX - kX, innerY - kY) < std::hypot(outerX - kX, outerY - kY))
            << "piece " << i;
    }
}

// The beacon games count their goals down to none: the last delivery takes the last goal,
// and the beacon stays at the last point.
TEST_F(BoxGamesTest, TheBeaconGamesLastDeliveryLeavesNoGoal) {
    const struct {
        int game;
        int goals;
    } cases[] = {{10, 8}, {11, 7}};
    for (const auto& c : cases) {
        Start(c.game);
        deliveredCount = 0;
        g_CarWork.position.y = 100.0f;
        for (int d = 1; d <= c.goals; ++d) {
            deliveredCount = d;
            Frame();
            Frame();
            EXPECT_EQ(g_BoxRun.goalsLeft, c.goals - d) << "game " << c.game << " delivery " << d;
        }
        EXPECT_EQ(getBoxTarget(), c.goals - 1) << "game " << c.game;
        for (int i = 0; i < 5; ++i) Frame();
        EXPECT_EQ(g_BoxRun.goalsLeft, 0) << "game " << c.game << ": never below none";
        deliveredCount = 0;
    }
}

// The start banner's two halves of sprite 117 slide in from either side and meet as the
// whole picture: the left half shows the left half of the image and ends at its x, the
// right half begins there.
TEST_F(BoxGamesTest, TheStartBannerDrawsTheTwoHalvesOfItsSprite) {
    LoadTexture(117, 64, 32);
    Start(5);
    ClearSprites();
    drawBoxStartBanner(260);
    std::vector<Queued> halves = SpritesOf(117);
    ASSERT_EQ(halves.size(), 2u);
    const Queued& left = halves[0].c[0].x < halves[1].c[0].x ? halves[0] : halves[1];
    const Queued& right = &left == &halves[0] ? halves[1] : halves[0];
    EXPECT_FLOAT_EQ(left.c[2].x - left.c[0].x, 32.0f) << "half the sprite's width";
    EXPECT_FLOAT_EQ(right.c[2].x - right.c[0].x, 32.0f);
    EXPECT_FLOAT_EQ(left.c[0].u, 0.0f);
    EXPECT_FLOAT_EQ(left.c[2].u, 0.5f);
    EXPECT_FLOAT_EQ(right.c[0].u, 0.5f);
    EXPECT_FLOAT_EQ(right.c[2].u, 1.0f);
    EXPECT_GT(right.c[0].x - left.c[2].x, 300.0f) << "far apart on the first frame";
    for (int i = 2; i <= 140; ++i) {
        ClearSprites();
        drawBoxStartBanner(261 - i);
    }
    halves = SpritesOf(117);
    ASSERT_EQ(halves.size(), 2u);
    const float meetA = halves[0].c[0].x < halves[1].c[0].x ? halves[0].c[2].x : halves[1].c[2].x;
    const float meetB = halves[0].c[0].x < halves[1].c[0].x ? halves[1].c[0].x : halves[0].c[0].x;
    EXPECT_NEAR(meetA, 320.0f, 1.0f) << "the halves meet in the middle";
    EXPECT_NEAR(meetB, 320.0f, 1.0f);
    ClearSprites();
}

// Game 0's labels and distance readout, game 3's count and the goal panel are anchored to
// the right edge: on a wide screen they move out by the side margin, on 4:3 they stay.
TEST_F(BoxGamesTest, RightEdgeItemsMoveOutByTheSideMargin) {
    for (int slot : {80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 92, 481, 482, 485, 487, 488, 489, 490, 491, 494, 495, 501})
        LoadTexture(slot, 8, 8);
    const struct {
        int game, slot;
        float x; // the design x of its first sprite on a 4:3 screen
    } items[] = {
        {0, 487, 491.0f}, {0, 488, 531.0f}, {0, 482, 580.0f}, {0, 501, 523.0f}, {0, 489, 601.0f}, {0, 92, 532.0f},
        {3, 490, 477.0f}, {3, 491, 501.0f}, {3, 481, 523.0f}, {8, 485, 466.0f}, {8, 494, 490.0f}, {8, 495, 586.0f},
    };
    const struct {
        int width, height;
        float margin;
    } screens[] = {{640, 480, 0.0f}, {1136, 640, 106.0f}};
    for (const auto& screen : screens) {
        SetScreenSize(screen.width, screen.height);
        for (const auto& item : items) {
            Start(item.game);
            ClearSprites();
            Frame();
            const std::vector<Queued> drawn = SpritesOf(item.slot);
            ASSERT_FALSE(drawn.empty()) << item.game << "/" << item.slot;
            EXPECT_FLOAT_EQ((drawn[0].c[0].x + drawn[0].c[3].x) / 2.0f, item.x + screen.margin)
                << "game " << item.game << " sprite " << item.slot << " on " << screen.width;
        }
    }
    SetScreenSize(0, 0);
    ClearSprites();
}

TEST_F(BoxGamesTest, StartBannerVoices) {
    Start(5);
    stopVoice(0);
    drawBoxStartBanner(260);
    EXPECT_EQ(VoiceOnChannel0(), 610);
    for (int i = 2; i <= 141; ++i) drawBoxStartBanner(261 - i);
    EXPECT_EQ(VoiceOnChannel0(), 600);
}

// Mini-game 15 in the city: seven checkpoint zones and the goal zone of the zone table's
// row 17, 1000 apart along +z; each checkpoint time is rated against its target.
TEST_F(BoxGamesTest, CheckpointsThenTheGoalOnceStopped) {
    ridestest::RideContent content;
    const int first = zoneRowStart(17);
    for (int i = 0; i < 8; ++i) content.zones[size_t(first + i)] = {0.0f, 1000.0f * float(i + 1), 50.0f};
    std::vector<std::string> errors;
    ASSERT_TRUE(setRideTables(content.Build(), &errors)) << (errors.empty() ? "" : errors[0]);
    Start(15);
    g_CarWork.position = {0.0f, 100.0f, 0.0f};
    // Checkpoint 1 at 1000 frames (green), checkpoint 2 at 3400 (3180 + 220: yellow).
    const int32_t at[2] = {1000, 3400};
    for (int k = 0; k < 2; ++k) {
        while (g_BoxRun.elapsed < at[k] - 1) Frame();
        g_CarWork.position.z = 1000.0f * float(k + 1);
        Frame();
        EXPECT_EQ(g_BoxRun.checkpoint, k + 1);
        EXPECT_EQ(g_BoxRun.checkpointTimes[k], at[k] - 1);
        Frame();
        EXPECT_EQ(g_BoxRun.checkpointRating, k == 0 ? 0 : 2) << k;
        g_CarWork.position.z = 500.0f;
    }
    for (int k = 2; k < 7; ++k) {
        g_CarWork.position.z = 1000.0f * float(k + 1);
        Frame();
    }
    EXPECT_EQ(g_BoxRun.checkpoint, 7);
    EXPECT_EQ(getBoxTarget(), 7);
    g_CarWork.position.z = 8000.0f;
    g_CarWork.speed = 3.0f;
    Frame();
    EXPECT_EQ(g_BoxRun.success, 0) << "the goal counts only once the taxi stands";
    g_CarWork.speed = 0.0f;
    g_CarWork.yawRate = 0;
    Frame();
    EXPECT_EQ(g_BoxRun.success, 1);
    EXPECT_EQ(g_CarWork.controlState, kCarControlDriving);
    clearRideTables();
}

TEST(BoxVoices, EntryTable) {
    const struct {
        int entry, voice;
    } cases[] = {{0, 607},  {12, 626}, {13, -1},  {18, -1},  {19, 606}, {31, 652}, {36, 657},
                 {48, 661}, {53, 666}, {56, 667}, {60, 671}, {63, 691}, {64, -1},  {-1, -1}};
    for (const auto& c : cases) EXPECT_EQ(boxVoiceId(c.entry), c.voice) << c.entry;
}

} // namespace
