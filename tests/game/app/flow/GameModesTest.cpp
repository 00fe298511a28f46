// The top-level dispatcher, the in-game sub-state table and the race frame's steps, watched
// through the flow's step trace on the fixed-step clock; the controller copy read from pad
// port 0; the boot's start values.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/core/EventList.h"
#include "game/app/flow/TitleSequence.h"
#include "game/menus/MenuEngine.h"
#include "game/menus/DriverSelect.h"
#include "game/app/flow/GameModes.h"
#include "game/app/flow/RaceMode.h"
#include "game/core/SaveData.h"
#include "game/emulation/pad/TlPad.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/graphics/TevraTextureMgr.h"
#include "game/emulation/graphics/tlSystem.h"
#include "platform/time/HostClock.h"
#include "tests/game/emulation/graphics/LayerTestUtil.h"
#include "tests/support/FixedStepHost.h"

namespace {

// Names of the flow steps in the order they ran. It is a global because the hook, FlowStepTrace,
// hands over nothing but the name; Step() empties it before a frame and returns it afterwards, so
// a test compares exactly one frame's steps.
std::vector<std::string> g_trace;
void Trace(const char* name) { g_trace.emplace_back(name); }

class GameModesTest : public ::testing::Test {
protected:
    // The flow keeps its state in globals that outlive a test, so the ones these tests steer by
    // are set back here. The trace hook goes in after the set-up calls and the list is cleared
    // after that, so a test starts with an empty trace.
    void SetUp() override {
        zvtest::StartFixedStepHost();
        tlPadInit();
        init_save_data();
        reset_event_heap();
        FlowStepTrace = Trace;
        g_trace.clear();
        game_mode = 0;
        game_sub_state = 0;
        state_frames = 0;
        course_kind = 0;
        play_mode = 0;
        mini_game_number = 0;
        replay_flag = 0;
        RacePausedFlag = 0;
        CarSelectState = 0;
    }
    void TearDown() override {
        // The hook is taken out before the pad and the host are shut down, so nothing from the
        // shutdown is recorded.
        FlowStepTrace = nullptr;
        tlPadFree();
        zvtest::EndFixedStepHost();
    }
    // One logic step as the host runs it, on the fixed-step clock.
    std::vector<std::string> Step() {
        // The clock moves on by one frame after the logic has run, so the next Step() sees a later
        // time. Timed modes such as loading would stand still without it.
        g_trace.clear();
        run_game_frame();
        sync_system_state();
        zvp::HostClock::BeginFrame();
        return g_trace;
    }
};

using Names = std::vector<std::string>;

TEST_F(GameModesTest, DispatcherUsesTheLowThreeBitsAndTurnsIdleIntoBackToTitle) {
    // Idle runs no traced step: it changes the mode and clears the sub-state, 5 here, so the way
    // back to the title starts from 0. The mode set in one step is dispatched in the next.
    game_mode = GAME_MODE_IDLE;
    game_sub_state = 5;
    EXPECT_EQ(Names{}, Step());
    EXPECT_EQ(GAME_MODE_BACK_TO_TITLE, game_mode);
    EXPECT_EQ(0, game_sub_state);
    EXPECT_EQ(Names{"mode_back_to_title"}, Step());
    EXPECT_EQ(GAME_MODE_TITLE, game_mode);
    EXPECT_EQ((Names{"run_title_sequence", "logo_init"}), Step());

    // Adding 8 leaves the low three bits as they were, so the same handler is picked as for the
    // plain mode.
    game_mode = 8 + GAME_MODE_FRONT_END;
    EXPECT_EQ(Names{"FrontEndFrame"}, Step());
    game_mode = 8 + GAME_MODE_IN_GAME;
    game_sub_state = INGAME_RESULTS_START;
    EXPECT_EQ((Names{"run_game_mode", "results_start"}), Step());
}

TEST_F(GameModesTest, LoadingRunsTheCourseLoaderForItsMinimumTimeThenEntersTheGame) {
    game_mode = GAME_MODE_START_LOADING;
    // The sub-state is set before loading starts and has to survive it: once the game is entered,
    // it decides that driver select runs first.
    game_sub_state = INGAME_DRIVER_SELECT_START;
    EXPECT_EQ(Names{"mode_start_loading"}, Step());
    EXPECT_EQ(GAME_MODE_LOADING, game_mode);
    ASSERT_NE(nullptr, game_loader);
    int frames = 0;
    // The limit of 1000 frames ends the loop if the loader should not finish; the check below then
    // fails instead of the test hanging.
    while (game_mode == GAME_MODE_LOADING && frames < 1000) {
        EXPECT_EQ(Names{"mode_run_loading"}, Step());
        ++frames;
    }
    // 3000 ms before the stages start, and the bar needs 3500 ms to fill.
    EXPECT_GE(frames, 3500 * 60 / 1000);
    EXPECT_LT(frames, 1000);
    EXPECT_EQ(nullptr, game_loader);
    EXPECT_EQ(GAME_MODE_IN_GAME, game_mode);
    EXPECT_EQ((Names{"run_game_mode", "driver_select_start"}), Step());
}

TEST_F(GameModesTest, WarningScreenReturnsToTheTitleAfterSixtyFrames) {
    game_mode = GAME_MODE_WARNING;
    // Starting the counter at 60 skips the wait and tests the edge: the first step still shows the
    // warning, the second leaves it.
    frame_count = 60;
    Step();
    EXPECT_EQ(GAME_MODE_WARNING, game_mode);
    Step();
    EXPECT_EQ(GAME_MODE_TITLE, game_mode);
    EXPECT_EQ(0, game_sub_state);
}

// The longest frame, that of the Arcade city, and the base from which the other expected lists are
// cut and extended. Its first two names are the mode's dispatcher and the sub-state's handler; the
// rest are the steps of the race frame.
const Names kFullRaceFrame = {
    "run_game_mode",     "run_race_frame",    "update_race_bgm",          "updateGameCamera", "updateFog",
    "environment",       "updateGameClock",   "updatePlayerCar",          "updateCustomers",  "activateRoadsideObjects",
    "updateMarkerPulse", "updateFlyerEvent",  "updateDriverAndLandmarks", "drawTrafficCars",  "updateTraffic",
    "updateCrowds",      "exec_events",       "checkCollisions",          "drawCourse",       "start_replay",
    "drawHud",           "RunRaceOverlayMenu"};

// Works on its own copy, so the shared constants stay as they are. Each listed name goes wherever
// it occurs, and a name that is not in the list changes nothing.
Names Without(Names names, std::initializer_list<const char*> removed) {
    for (const char* r : removed) names.erase(std::remove(names.begin(), names.end(), r), names.end());
    return names;
}
// Puts added directly behind the first anchor. The anchor must be in names, since find would
// otherwise give end() and the insert position would lie beyond it. Remove names with Without
// first if they are not to serve as anchors.
Names After(Names names, const char* anchor, const char* added) {
    names.insert(std::find(names.begin(), names.end(), anchor) + 1, added);
    return names;
}

// Course, play mode and challenge number together choose the steps, so each case sets the three.
// Comparing whole lists catches a step that is missing, doubled or out of place.
TEST_F(GameModesTest, RaceFrameRunsTheWorldStepsInTheirOrder) {
    struct Case {
        const char* what;
        int course;
        int play;
        int mini;
        int paused;
        Names expected;
    } cases[] = {
        {"Arcade city", COURSE_ARCADE, 0, 0, 0, kFullRaceFrame},
        {"Original city", COURSE_ORIGINAL, 1, 0, 0,
         After(Without(kFullRaceFrame, {"updateFlyerEvent"}), "environment", "updateWaterEnvironment")},
        {"arena challenge 0: no customers, marker pulse, flyer or crowds", COURSE_ARENA, 2, 0, 0,
         After(After(Without(kFullRaceFrame,
                             {"updateCustomers", "updateMarkerPulse", "updateFlyerEvent", "updateCrowds"}),
                     "environment", "updateBoxUnderwaterTint"),
               "updateTraffic", "updateBoxGame")},
        {"arena challenge 3: marker pulse, still no customers", COURSE_ARENA, 2, 3, 0,
         After(After(Without(kFullRaceFrame, {"updateCustomers", "updateFlyerEvent", "updateCrowds"}), "environment",
                     "updateBoxUnderwaterTint"),
               "updateTraffic", "updateBoxGame")},
        {"arena challenge 4: customers", COURSE_ARENA, 2, 4, 0,
         After(After(Without(kFullRaceFrame, {"updateFlyerEvent", "updateCrowds"}), "environment",
                     "updateBoxUnderwaterTint"),
               "updateTraffic", "updateBoxGame")},
        {"challenge 15 in the Arcade city", COURSE_ARCADE, 2, 15, 0,
         After(kFullRaceFrame, "updateCrowds", "updateBoxGame")},
        {"an overlay menu holds the world", COURSE_ARCADE, 0, 0, 1,
         Names{"run_game_mode", "run_race_frame", "update_race_bgm", "RunRaceOverlayMenu"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game_mode = GAME_MODE_IN_GAME;
        game_sub_state = INGAME_RACE;
        course_kind = c.course;
        play_mode = c.play;
        mini_game_number = c.mini;
        RacePausedFlag = c.paused;
        EXPECT_EQ(c.expected, Step());
        // A race frame must not change the sub-state by itself, paused or not.
        EXPECT_EQ(INGAME_RACE, game_sub_state);
    }
}

TEST_F(GameModesTest, SubStatesAboveFifteenSelectByTheirRemainder) {
    game_mode = GAME_MODE_IN_GAME;
    // 16 more than a valid sub-state selects the same handler. That handler then stores a plain
    // value, so the surplus is gone after one step.
    game_sub_state = 16 + INGAME_END_START;
    EXPECT_EQ((Names{"run_game_mode", "end_start"}), Step());
    EXPECT_EQ(INGAME_END, game_sub_state);
    EXPECT_EQ((Names{"run_game_mode", "end_frame"}), Step());
    EXPECT_EQ(INGAME_GAME_OVER, game_sub_state);
    // Since the remainder can land on any slot of the table, no slot may be without a handler.
    for (int s = 0; s < kInGameStateCount; ++s) EXPECT_NE(nullptr, kInGameHandlers[s].run) << s;
    EXPECT_STREQ("name_entry_frame", kInGameHandlers[15].name);
}

TEST_F(GameModesTest, ACityGameRunsDriverSelectRaceResultsAndGameOver) {
    game_mode = GAME_MODE_IN_GAME;
    game_sub_state = INGAME_DRIVER_SELECT_START;
    std::vector<std::string> handlers;
    // Logs the handler of one step. The first name is the dispatcher's own and the second the
    // handler it chose; "-" stands for a step in which no handler was traced.
    auto stepHandler = [&] {
        const Names names = Step();
        handlers.push_back(names.size() > 1 ? names[1] : "-");
    };
    stepHandler();
    stepHandler();
    // The first select frame ran with 0 and stayed in driver select. The value 5 lets the next one
    // finish, and it is set back before the race is initialised.
    CarSelectState = 5;
    stepHandler();
    CarSelectState = 0;
    stepHandler();
    EXPECT_EQ(INGAME_RACE, game_sub_state);
    stepHandler();
    game_sub_state = INGAME_RESULTS_START; // the game clock ran out
    stepHandler();
    // The results run their timeline (a total of 0: grade 6, shown for 655 frames).
    int resultsFrames = 0;
    do {
        stepHandler();
        // Repeated results frames are folded into one entry to keep the expected list short.
        // Looking two entries back is in order because earlier steps have already filled the list.
        if (handlers.back() == "results_frame" && handlers[handlers.size() - 2] == "results_frame") handlers.pop_back();
    } while (handlers.back() == "results_frame" && ++resultsFrames < 2000);
    // The counter goes up once for each step that ran results_frame and not for the one that
    // starts the game over, so 656 is the 655 frames shown and one more. The limit of 2000 only
    // stops a timeline that does not end.
    EXPECT_EQ(resultsFrames, 656);
    EXPECT_EQ((Names{"driver_select_start", "driver_select_frame", "driver_select_frame", "init_race", "run_race_frame",
                     "results_start", "results_frame", "game_over_start"}),
              handlers);
    EXPECT_EQ(INGAME_GAME_OVER_TEXT, game_sub_state);

    // The game-over text: exactly 120 frames after its first frame, then the front end.
    for (int frame = 0; frame < kGameOverTextFrames; ++frame) {
        Step();
        ASSERT_EQ(GAME_MODE_IN_GAME, game_mode) << "frame " << frame;
    }
    Step();
    EXPECT_EQ(GAME_MODE_FRONT_END, game_mode);
    EXPECT_EQ(0, game_sub_state);
}

TEST_F(GameModesTest, RaceInitialisationRemakesTheHeapAndStartsTheRace) {
    game_mode = GAME_MODE_IN_GAME;
    game_sub_state = INGAME_INIT_RACE;
    state_frames = 33;
    replay_flag = 1;
    // The block is not freed by the test. Race initialisation remakes the heap over it, so a
    // pointer taken before this step must not be used or freed afterwards; queued events are
    // dropped in the same way.
    void* leftover = event_heap_alloc(5000);
    ASSERT_NE(nullptr, leftover);
    Step();
    EXPECT_EQ(INGAME_RACE, game_sub_state);
    EXPECT_EQ(0, state_frames);
    EXPECT_EQ(0, replay_flag);
    EXPECT_EQ(1, event_heap_free_count());
    EXPECT_EQ(nullptr, event_head);
}

TEST_F(GameModesTest, RaceSetUpStepsByGameKind) {
    // The order is part of the check. For example, the event heap is remade before the scenery,
    // the player's car or the customers are set up, so events they queue would not be wiped out.
    const Names city = {"run_game_mode",
                        "init_race",
                        "setCameraStartCounter",
                        "load_all_stream_areas",
                        "load_taxi_sound_bank",
                        "restoreLight",
                        "reset_event_heap",
                        "setWorldSeed",
                        "reset_title_prompt",
                        "initHud",
                        "initGameClock",
                        "initCollisionBodies",
                        "initCourseCollision",
                        "initCourseScenery",
                        "initCrowds",
                        "initPlayerCar",
                        "initGameCamera",
                        "initStartCamera",
                        "resetDestMarker",
                        "initCustomers",
                        "initRoadsideObjects",
                        "resetDestinationPanel",
                        "resetFlyerEvent",
                        "initRaceWorld",
                        "drawTrafficCars",
                        "updateTraffic",
                        "start_replay",
                        "setLightDirection",
                        "initFog",
                        "demo_start_variant"};
    // The challenge list comes from the city's by removal first. insert at the position found puts
    // request_start_areas before load_all_stream_areas, whereas After places its names behind the
    // anchor.
    Names box = Without(city, {"load_taxi_sound_bank", "initCrowds", "initStartCamera", "initCustomers"});
    box.insert(std::find(box.begin(), box.end(), "load_all_stream_areas"), "request_start_areas");
    box = After(After(box, "initCourseScenery", "setCrowdGroundKind"), "initPlayerCar", "initBoxGame");
    struct Case {
        const char* what;
        int course;
        int play;
        int mini;
        Names expected;
    } cases[] = {
        {"Arcade city", COURSE_ARCADE, 0, 0, city},
        {"Original city", COURSE_ORIGINAL, 1, 0, city},
        {"arena challenge 2: start areas first, no sound bank, no customers", COURSE_ARENA, 2, 2, box},
        {"arena challenge 7: customers", COURSE_ARENA, 2, 7, After(box, "resetDestMarker", "initCustomers")},
        {"challenge 15 in the Arcade city: crowds, customers", COURSE_ARCADE, 2, 15,
         After(After(Without(box, {"setCrowdGroundKind"}), "initCourseScenery", "initCrowds"), "resetDestMarker",
               "initCustomers")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game_mode = GAME_MODE_IN_GAME;
        game_sub_state = INGAME_INIT_RACE;
        course_kind = c.course;
        play_mode = c.play;
        mini_game_number = c.mini;
        EXPECT_EQ(c.expected, Step());
        EXPECT_EQ(INGAME_RACE, game_sub_state);
    }
}

// ---- The controller copy

void SetPort(uint32_t held, uint16_t triggerA, uint16_t triggerB, int16_t stickX) {
    TlPadPort* port = tlPadGetPort(0);
    auto put = [&](size_t offset, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) port->bytes[offset + size_t(i)] = uint8_t(value >> (8 * i));
    };
    put(kTlPadHeldOffset, held, 4);
    put(kTlPadTriggerAOffset, triggerA, 2);
    put(kTlPadTriggerBOffset, triggerB, 2);
    put(kTlPadStickXOffset, uint16_t(stickX), 2);
}

// Each read covers 35 % of the way to the target, with the move rounded up. From 128 towards 0
// that is 44.8, so 45, giving 83; then 29.05, so 30, giving 53. Rounding up is what closes the
// last gap: with a difference of 1 the move is 0.35 and still counts as 1.
TEST_F(GameModesTest, SteeringFollowsTheStickAndDirectionsAtThirtyFivePercentPerStep) {
    g_PadState[0] = kPadStateDefault;
    struct Case {
        const char* what;
        uint8_t start;
        uint32_t held;
        int16_t stick;
        std::vector<int> steering;
    } cases[] = {
        {"left and right held: left wins", 128, kPadBitLeft | kPadBitRight, 0, {83, 53, 34, 22, 14, 9}},
        {"back to the centre, a difference of 1 still moves", 9, 0, 0, {51, 78, 96, 108, 115, 120, 123, 125, 127, 128}},
        {"right held", 128, kPadBitRight, 0, {173, 202, 221, 233, 241, 246, 250, 252, 254, 255}},
        {"recentring from 255 takes several steps", 255, 0, 0, {210, 181, 162, 150, 142, 137, 133, 131, 129, 128}},
        {"stick full left", 128, 0, -127, {83, 54, 35, 23, 15, 10, 6, 4, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The start value is written straight into the state, so a case does not depend on where
        // the one before it ended.
        g_PadState[0].steering = c.start;
        SetPort(c.held, 0, 0, c.stick);
        std::vector<int> got;
        for (size_t i = 0; i < c.steering.size(); ++i) {
            read_pads();
            got.push_back(g_PadState[0].steering);
        }
        EXPECT_EQ(c.steering, got);
    }
}

TEST_F(GameModesTest, AnalogueValuesFromTheSteeringByte) {
    struct Case {
        // The two sides have ranges of their own, 128 to the left and 127 to the right, so both
        // ends reach exactly 1 in size: 64 gives -64 / 128 = -0.5 and 255 gives 127 / 127 = 1.
        uint8_t steering;
        float value;
    } cases[] = {{128, 0.0f}, {0, -1.0f}, {255, 1.0f}, {64, -0.5f}};
    SetPort(0, 0, 0, 0);
    for (const Case& c : cases) {
        // A steering byte that already sits at its target stays where it is.
        g_PadState[0].steering = c.steering;
        // Choosing the stick so that its target equals the byte keeps the 35 % step out of the
        // result.
        const int16_t stick = int16_t(int(c.steering) - 128);
        SetPort(0, 0, 0, stick);
        read_pads();
        EXPECT_EQ(c.value, g_PadSteer) << int(c.steering);
    }
}

TEST_F(GameModesTest, PadLayoutMovesPedalsToButtonsAndTriggersWrapIntoSixteenBits) {
    g_PadState[0] = kPadStateDefault;
    // Layout 0: pedals from the trigger bytes, shift buttons B and A.
    SetPort(kPadBitB, 255, 0, 0);
    read_pads();
    EXPECT_EQ(255, g_PadState[0].accelerator);
    EXPECT_EQ(0, g_PadState[0].brake);
    EXPECT_FLOAT_EQ(1.0f, g_PadAccel);
    // 255 x 256 is 65280, which is 65536 too high for the signed field's range and reads as -256.
    // The pedal value beside it keeps the plain 255.
    EXPECT_EQ(int16_t(-256), g_PadState[0].triggerA) << "255 x 256 in a 16-bit field";
    EXPECT_EQ(0, g_PadState[0].triggerB);
    EXPECT_EQ(1, g_PadState[0].buttons[PAD_SHIFT1]);
    EXPECT_EQ(1, g_PadState[0].pressEdges[PAD_SHIFT1]);
    // A press edge lasts for one read: the button is still held here, but the edge is gone. The
    // release edge appears in the first read after letting go.
    read_pads();
    EXPECT_EQ(0, g_PadState[0].pressEdges[PAD_SHIFT1]);
    SetPort(0, 0, 0, 0);
    read_pads();
    EXPECT_EQ(1, g_PadState[0].releaseEdges[PAD_SHIFT1]);

    // Layout 1: A accelerates, B brakes, at 90 % of the distance per step.
    g_SaveData.bytes[OPT_PAD_LAYOUT] = 1;
    g_PadState[0] = kPadStateDefault;
    SetPort(kPadBitA | kPadBitRightShoulder, 0, 0, 0);
    std::vector<int> accel;
    for (int i = 0; i < 4; ++i) {
        read_pads();
        accel.push_back(g_PadState[0].accelerator);
    }
    // The pedals use the same rounded-up step at 90 %: 229.5 becomes 230, then 22.5 of the
    // remaining 25 becomes 23, giving 253, and the last 2 are covered in one go.
    EXPECT_EQ((std::vector<int>{230, 253, 255, 255}), accel);
    EXPECT_EQ(1, g_PadState[0].buttons[PAD_SHIFT1]);
    // With A let go and B held, one pedal falls while the other rises, both by the same rule, so
    // 255 drops to 25 as 0 climbs to 230.
    SetPort(kPadBitB, 0, 0, 0);
    std::vector<int> fall;
    std::vector<int> brake;
    for (int i = 0; i < 3; ++i) {
        read_pads();
        fall.push_back(g_PadState[0].accelerator);
        brake.push_back(g_PadState[0].brake);
    }
    EXPECT_EQ((std::vector<int>{25, 2, 0}), fall);
    EXPECT_EQ((std::vector<int>{230, 253, 255}), brake);
    g_SaveData.bytes[OPT_PAD_LAYOUT] = 0;
}

TEST_F(GameModesTest, ButtonsXAndYAndPortTwo) {
    g_PadState[0] = kPadStateDefault;
    SetPort(kPadBitX, 0, 0, 0);
    read_pads();
    EXPECT_EQ(1, g_PadState[0].buttons[PAD_BUTTON_X]);
    EXPECT_EQ(1, g_PadState[0].pressEdges[PAD_BUTTON_X]);
    EXPECT_EQ(0, g_PadState[0].buttons[PAD_BUTTON_Y]);
    // Changing from X to Y between two reads has to give a release and a press in the same read.
    // previousHeld then still shows the X of the read before, which is what the edges are worked
    // out against.
    SetPort(kPadBitY, 0, 0, 0);
    read_pads();
    EXPECT_EQ(1, g_PadState[0].releaseEdges[PAD_BUTTON_X]);
    EXPECT_EQ(1, g_PadState[0].pressEdges[PAD_BUTTON_Y]);
    EXPECT_EQ(kPadBitX, g_PadState[0].previousHeld);
    EXPECT_EQ(2, g_PadState[2].controllerType);
    EXPECT_EQ(128, g_PadState[1].steering) << "port 1 keeps its initial contents";
}

TEST_F(GameModesTest, BootLeavesTheTitleModeAndItsStartValues) {
    // The console library's set-up calls, each made once by the boot.
    const TlNoEffectCall setUp[] = {TL_CALL_tlSysInit,          TL_CALL_tlSysSetBuffer,   TL_CALL_tlSysSetWorkSize,
                                    TL_CALL_tlSysSetMatrixWork, TL_CALL_tlSysSetCallback, TL_CALL_tlSysSetWorkAddress,
                                    TL_CALL_tlSysGetPrintArea,  TL_CALL_tlSetModelParam,  TL_CALL_tlGetSystemStatus,
                                    TL_CALL_tlSetLoadState};
    std::vector<int> before;
    // The counts are taken before the boot and compared as differences, so calls made earlier in
    // the run do not matter.
    for (TlNoEffectCall c : setUp) before.push_back(tlNoEffectCallCount(c));
    // What follows is the state the first frame relies on: title mode from its first sub-state,
    // counters at 0 and an event heap that is ready for use.
    boot_game();
    for (size_t i = 0; i < std::size(setUp); ++i) EXPECT_EQ(tlNoEffectCallCount(setUp[i]), before[i] + 1) << i;
    EXPECT_EQ(GAME_MODE_TITLE, game_mode);
    EXPECT_EQ(0, game_sub_state);
    EXPECT_EQ(2, display_kind);
    EXPECT_EQ(1, voices_enabled);
    EXPECT_EQ(0, frame_count);
    EXPECT_EQ(0, play_mode);
    EXPECT_EQ(0, course_kind);
    EXPECT_EQ(1, title_bike_flag);
    EXPECT_EQ(-1, PauseRequestCountdown);
    EXPECT_EQ(1, NoGameControllerFlag);
    EXPECT_EQ(1, event_heap_free_count());
    EXPECT_EQ(0x90, g_SystemRecord[0]);
    EXPECT_EQ(0x80, g_SystemRecord[24]);
    EXPECT_FLOAT_EQ(128.0f, g_PadCalibration.steerLeftRange);
    EXPECT_FLOAT_EQ(127.0f, g_PadCalibration.steerRightRange);
    // The first logic steps count frames and the demo clock advances by 1.2 per frame.
    Step();
    Step();
    EXPECT_EQ(2, frame_count);
    // Two frames of 1.2 make 2.4, of which demo_time shows the whole part.
    EXPECT_EQ(2, demo_time);
}

// The boot sets the matrix stacks up before its first matrix call: the projection stack
// holds the identity and the three the set-up pushes, its top the boot's perspective.
class BootMatrixTest : public layertest::LayerFixture {
protected:
    void SetUp() override {
        // The layer fixture goes up first because the boot needs its matrix manager, and it comes
        // down last, after the pad and the host.
        layertest::LayerFixture::SetUp();
        zvtest::StartFixedStepHost();
        tlPadInit();
        init_save_data();
    }
    void TearDown() override {
        tlPadFree();
        zvtest::EndFixedStepHost();
        layertest::LayerFixture::TearDown();
    }
};

TEST_F(BootMatrixTest, BootLeavesTheProjectionStackFourDeepUnderItsPerspective) {
    // The stack must start with the identity alone; otherwise the depth of 4 below would not stand
    // for the three pushes of the boot.
    ASSERT_EQ(g_tevraMatrixMgr->GetDepth(TL_MATRIX_PROJECTION), 1);
    boot_game();
    EXPECT_EQ(g_tevraMatrixMgr->GetDepth(TL_MATRIX_PROJECTION), 4);
    EXPECT_EQ(g_tevraMatrixMgr->GetDepth(TL_MATRIX_MODEL), 1);
    const TlMatrix& top = *g_tevraMatrixMgr->ProjectionTop();
    // An identity has 1 in both of these places, so a push that left the identity on top would be
    // noticed.
    EXPECT_NE(top.m[0], 1.0f) << "the perspective, not an identity";
    EXPECT_NE(top.m[15], 1.0f) << "the perspective, not an identity";
}

// The boot readies the palette table before any sprite bank is loaded, so the palettes
// the loaders write reach the palettised textures.
TEST_F(BootMatrixTest, BootReadiesThePaletteTableTheSpriteBanksFill) {
    // Drops a palette table that may already exist, so the one checked below is the boot's own.
    tlFreePalette();
    boot_game();
    ASSERT_NE(g_tevraPaletteTable, nullptr);
    const uint16_t entries[2] = {0x8123, 0x7C00};
    // Writes two entries from index 784 on; reading back 784 and 785 shows that they land one
    // after the other in the table the textures use.
    tlSetPalette(784, entries, 2);
    EXPECT_EQ(g_tevraPaletteTable->entries[784], 0x8123);
    EXPECT_EQ(g_tevraPaletteTable->entries[785], 0x7C00);
    tlFreePalette();
}

} // namespace
