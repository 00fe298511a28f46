/*
 * Drives the in-game part of the game as a table of handlers. Each call to run_game_mode runs the
 * entry that game_sub_state selects, and handlers move the flow on by writing that variable, so a
 * change takes effect on the next call. Several start handlers prepare a state, zero state_frames
 * and add one to reach the frame handler placed right after them. The race works the same way one
 * level down: init_race and run_race_frame walk ordered step tables, whose conditions drop steps
 * by course, play mode and driver. The steps share globals such as race_ground, so their order
 * matters.
 */
#include "game/app/flow/RaceMode.h"

#include <cstring>
#include <string>
#include <vector>

#include "game/core/CourseTables.h"
#include "game/core/EventList.h"
#include "game/app/flow/StagedLoading.h"
#include "game/app/flow/TitleSequence.h"
#include "game/core/WyxBridge.h"
#include "game/menus/MenuEngine.h"
#include "game/world/CollisionBodies.h"
#include "game/world/CourseCollision.h"
#include "game/world/WorldMath.h"
#include "game/world/citylife/Crowds.h"
#include "game/world/citylife/Roadside.h"
#include "game/world/citylife/UnderwaterLife.h"
#include "game/world/taxi/CarEffects.h"
#include "game/world/taxi/PlayerDrive.h"
#include "game/world/hud/HudMessages.h"
#include "game/world/hud/Printer.h"
#include "game/world/hud/RaceHud.h"
#include "game/world/hud/Results.h"
#include "game/world/hud/ScreenFade.h"
#include "game/world/rides/Customers.h"
#include "game/world/rides/GameClock.h"
#include "game/world/scene/CourseScenery.h"
#include "game/world/scene/GameCamera.h"
#include "game/world/scene/SceneLight.h"
#include "game/world/minigames/BoxGames.h"
#include "game/world/traffic/Traffic.h"
#include "game/app/flow/DemoReplay.h"
#include "game/menus/OverlayMenus.h"
#include "game/menus/BackupScreens.h"
#include "game/menus/Records.h"
#include "game/menus/DriverSelect.h"
#include "game/world/people/Reactions.h"
#include "game/core/GameSound.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/graphics/tlBackground.h"
#include "game/emulation/memory/MainMemory.h"
#include "game/emulation/texpack/tlNewTexture.h"
#include "game/hostlink/ResourcePaths.h"
#include "game/menus/HelpOptions.h"
#include "game/world/CarWork.h"
#include "game/world/WorldSound.h"
#include "game/world/taxi/PlayerCar.h"

namespace {

constexpr TlColor kRaceBlack = 0xFF000000;

bool in_box_challenge() { return play_mode == 2; }
bool in_arena() { return course_kind == COURSE_ARENA; }
// True from driver index 4 up: index 3 gives false, 4 gives true.
bool with_bike() { return getPlayerDriverIndex() > 3; }

// Reports the name before the call, so a watcher sees the inner step ahead of its effects. Used
// for the sub-steps that have no table entry of their own.
void traced(const char* name, void (*run)()) {
    flow_trace(name);
    run();
}

void step_environment() {
    switch (course_kind) {
    case COURSE_ARCADE:
        // The test is strict, so a camera exactly at the water line counts as above it. The else
        // branch clears the tint on every such frame, which is what removes it after surfacing.
        if (getCameraHeight() < kArcadeWaterLine) {
            setUnderwaterTint(1);
            skipSparkTrails();
            traced("updateArcadeUnderwater", updateArcadeUnderwater);
            setPlayerUnderwater(2);
        } else {
            setUnderwaterTint(0);
        }
        break;
    case COURSE_ORIGINAL:
        traced("updateWaterEnvironment", updateWaterEnvironment);
        if (isUnderwaterEnvironment()) {
            flow_trace("updateUnderwaterObjects");
            // race_ground was stored by the updateFog step just before this one in
            // kRaceFrameSteps, so the two must stay in that order.
            updateUnderwaterObjects(race_ground, kOriginalWaterLevel);
            setPlayerUnderwater(2);
        }
        break;
    case COURSE_ARENA: traced("updateBoxUnderwaterTint", updateBoxUnderwaterTint); break;
    default: break;
    }
}

// Copies the whole sound bank file into emulated memory. Gives false, with nothing written, when
// the file cannot be read, is empty or has no usable destination. The init step drops the result,
// so a failed load does not stop the race from starting.
bool load_taxi_sound_bank() {
    std::vector<uint8_t> bytes;
    if (!GameFileReadAll("data_little/sndHX3.bin", &bytes) || bytes.empty()) return false;
    void* target = tlToHostAddressChecked(uintptr_t(kTaxiSoundBankAddress), bytes.size());
    // A null result or the address handed back unchanged both count as untranslated; copying there
    // would write through a raw emulated address.
    if (!target || target == reinterpret_cast<void*>(uintptr_t(kTaxiSoundBankAddress))) return false;
    std::memcpy(target, bytes.data(), bytes.size());
    return true;
}

// ---- Sub-state handlers

void game_over_start() {
    kill_all_events();
    initSERequests();
    stop_voice_streams();
    stop_race_bgm();
    // This menu path skips the game-over text: it goes straight back to the front end at path
    // depth 2 and requests a save. The return keeps the text state below from overwriting the new
    // sub-state.
    if (GetMenuPathIndex(1) == 2) {
        SetGameMode(GAME_MODE_FRONT_END, 0);
        game_sub_state = 0;
        SetMenuPathDepth(2);
        UpdateUnlockFlags();
        RequestSave(1);
        return;
    }
    game_sub_state = INGAME_GAME_OVER_TEXT;
    state_frames = 0;
    replay_flag = 0;
    initGameOverText();
}

void game_over_text() {
    // The post-increment compares the old count, so starting from 0 the text is drawn on exactly
    // kGameOverTextFrames calls. With a limit of 3, calls one to three draw and the fourth leaves
    // for the records entry menu.
    if (state_frames++ < kGameOverTextFrames) {
        drawGameOverText();
        return;
    }
    SetGameMode(GAME_MODE_FRONT_END, 0);
    game_sub_state = 0;
    tlReleaseModels();
    SetMenuPathDepth(0);
    OpenRecordsEntryMenu(0);
}

void driver_select_start() {
    hide_title_screen();
    CarSelectInit();
    // Selects driver_select_frame, the next table entry, for the following call.
    game_sub_state += 1;
    state_frames = 0;
    kill_all_events();
    resetPlayerDriver();
    tlLoadNewTexture(136, 764, 0);
    tlLoadNewTexture(181, 809, 0);
    tlLoadNewTexture(182, 810, 0);
    tlLoadNewTexture(183, 811, 0);
    play_bgm(2);
}

void driver_select_frame() {
    state_frames += 1;
    TlVector eye{0.0f, 0.0f, 0.0f};
    const TlVector target{0.0f, 0.0f, 10.0f};
    const TlVector up{0.0f, 1.0f, 0.0f};
    // The camera goes on the view stack: on the model stack the scene's models, each pushed
    // from identity, would lose it.
    tlSelectMatrixStack(TL_MATRIX_VIEW);
    tlLookAtUp(&eye, &target, &up);
    // Back to the model stack before anything draws, so that the drawing and the tlLoadIdentity
    // below leave the camera on the view stack intact.
    tlSelectMatrixStack(TL_MATRIX_MODEL);
    if (CarSelectState == 4) {
        HowToPlayPagesFrame();
    } else if (CarSelectState != 5) {
        CarSelectFrame(getPlayerDriverIndex());
    }
    // The HUD's driver-select labels (the special options) are drawn by its own pass.
    drawHud();
    tlLoadIdentity();
    // Tested again after drawing because CarSelectFrame may have changed the state during this
    // call. The race start is assigned by name, not by adding one, since init_race sits at the
    // head of the table.
    if (CarSelectState == 5) {
        game_sub_state = INGAME_INIT_RACE;
        stop_bgm();
    }
    update_bgm_fade();
    request_start_areas();
}

// Wrappers that fix the arguments, because a table entry holds a function without parameters.
void demo_race_init_state() { init_demo_race(0, 0); }
void demo_race_frame_state() { run_demo_race_frame(0); }

void results_start() {
    game_sub_state += 1;
    state_frames = 0;
    kill_all_events();
    initSERequests();
    stop_bgm();
    initResults(getPlayerDriverIndex());
    stop_area_streaming();
    reset_area_streaming();
}

void results_frame() {
    state_frames += 1;
    updateResults();
    exec_events();
    request_start_areas();
}

void end_start() {
    kill_all_events();
    initSERequests();
    stop_bgm();
    game_sub_state = INGAME_END;
}

void end_frame() {
    exec_events();
    // The end state lasts a single call: the event list runs once, then the game-over state takes
    // over.
    game_sub_state = INGAME_GAME_OVER;
}

void ending_replay_start() {
    setPrintDepth(1000.0f);
    initSERequests();
    stop_bgm();
    tlSetBackColor(kRaceBlack, kRaceBlack, kRaceBlack);
    replay_flag = 1;
    run_demo_timeline(-1);
    init_demo_race(0, 0);
    select_demo_set(3);
    setScriptedCamera(&g_CameraWork.outEye, 1);
    startFade();
    setFadeLevel(0.5f);
    setFadeColor(0.9f, 0.8f, 0.5f);
    init_ending_roll();
    game_sub_state += 1;
    state_frames = 0;
}

void ending_replay_frame() {
    state_frames += 1;
    // The demo race advances only while the timeline call returns 0; the ending roll advances on
    // every call regardless.
    if (run_demo_timeline(3) == 0) run_demo_race_frame(0);
    run_ending_roll();
}

// Entered by no transition of this game; the slots keep their places.
void name_entry_start() {}
void name_entry_frame() {}

} // namespace

// Indexed by game_sub_state, so the order is a contract. Start handlers that add one rely on their
// frame handler coming next: results_start at 8 moves to results_frame at 9. Inserting or
// reordering entries breaks both those steps and the named state constants.
const FlowHandler kInGameHandlers[kInGameStateCount] = {
    {"init_race", init_race},
    {"run_race_frame", run_race_frame},
    {"game_over_start", game_over_start},
    {"game_over_text", game_over_text},
    {"driver_select_start", driver_select_start},
    {"driver_select_frame", driver_select_frame},
    {"init_demo_race", demo_race_init_state},
    {"run_demo_race_frame", demo_race_frame_state},
    {"results_start", results_start},
    {"results_frame", results_frame},
    {"end_start", end_start},
    {"end_frame", end_frame},
    {"ending_replay_start", ending_replay_start},
    {"ending_replay_frame", ending_replay_frame},
    {"name_entry_start", name_entry_start},
    {"name_entry_frame", name_entry_frame},
};

// One race frame, in running order. Each entry holds a name, a flag for steps that freeze during a
// pause, an optional condition and the function. Only the music update and the overlay menu run
// while paused. As an example of a condition, updateCustomers is skipped in the arena for
// mini_game_number 3 but runs for 4, and outside the arena it runs whatever the number.
const RaceFrameStep kRaceFrameSteps[kRaceFrameStepCount] = {
    {"update_race_bgm", false, nullptr, update_race_bgm},
    {"updateGameCamera", true, nullptr, [] { updateGameCamera(0); }},
    {"updateFog", true, nullptr, [] { race_ground = updateFog(); }},
    {"environment", true, nullptr, step_environment},
    {"updateGameClock", true, nullptr, updateGameClock},
    {"updatePlayerCar", true, nullptr, updatePlayerCar},
    {"updateCustomers", true, [] { return !(in_arena() && mini_game_number < 4); }, updateCustomers},
    {"activateRoadsideObjects", true, nullptr, activateRoadsideObjects},
    {"updateMarkerPulse", true, [] { return !(in_arena() && mini_game_number == 0); }, updateMarkerPulse},
    {"updateFlyerEvent", true, [] { return !(in_arena() && mini_game_number == 0) && course_kind == COURSE_ARCADE; },
     updateFlyerEvent},
    {"updateDriverAndLandmarks", true, nullptr, updateDriverAndLandmarks},
    {"drawTrafficCars", true, nullptr, [] { drawTrafficCars(1); }},
    {"updateTraffic", true, nullptr, [] { updateTraffic(1); }},
    {"updateCrowds", true, [] { return !in_arena(); }, updateCrowds},
    {"updateBoxGame", true, in_box_challenge, updateBoxGame},
    {"exec_events", true, nullptr, exec_events},
    {"checkCollisions", true, nullptr, checkCollisions},
    {"drawCourse", true, nullptr, drawCourse},
    {"start_replay", true, nullptr, [] { start_replay(1); }},
    {"drawHud", true, nullptr, drawHud},
    {"RunRaceOverlayMenu", false, nullptr, RunRaceOverlayMenu},
};

void run_game_mode() {
    // The unsigned cast keeps the index inside the table even for a negative state: with the
    // sixteen entries above, -1 wraps to 15 and 16 wraps to 0.
    const FlowHandler& handler = kInGameHandlers[uint32_t(game_sub_state) % kInGameStateCount];
    flow_trace(handler.name);
    handler.run();
}

// What the front end chose, handed to the car set-up: "Another Day" starts the Arcade city
// beside the alternate start, any other race at the standard start (the demo starts at its
// own point), and the SPECIAL menu's "DISPLAY SPEED" switch shows the speedometer.
static void takePlayerStartOptions() {
    PlayerStartMode = g_PlayerLayoutVariant == 1 ? kStartModeAlternate : kStartModeStandard;
    SpeedometerOptionByte = SpecialValues[0] != 0 ? 1 : 0;
}

// Race set-up in running order, using the same entry type as the frame table; init_race ignores
// the pause flag, which is false throughout. Traffic and replay steps pass 0 here and 1 in the
// frame table.
const RaceFrameStep kInitRaceSteps[kInitRaceStepCount] = {
    {"setCameraStartCounter", false, nullptr,
     [] {
         setCameraStartCounter(2);
         tlSetBackColor(kRaceBlack, kRaceBlack, kRaceBlack);
     }},
    {"request_start_areas", false, in_box_challenge, request_start_areas},
    {"load_all_stream_areas", false, nullptr, load_all_stream_areas},
    {"load_taxi_sound_bank", false, [] { return !in_box_challenge() && !with_bike(); }, [] { load_taxi_sound_bank(); }},
    {"restoreLight", false, nullptr,
     [] {
         restoreLight();
         setUnderwaterTint(0);
     }},
    {"reset_event_heap", false, nullptr, reset_event_heap},
    {"setWorldSeed", false, nullptr, [] { setWorldSeed(12345); }},
    {"reset_title_prompt", false, [] { return game_mode != GAME_MODE_TITLE; }, reset_title_prompt},
    {"initHud", false, nullptr, initHud},
    {"initGameClock", false, nullptr, initGameClock},
    {"initCollisionBodies", false, nullptr, [] { initCollisionBodies(getPlayerDriverIndex()); }},
    {"initCourseCollision", false, nullptr, [] { initCourseCollision(); }},
    {"initCourseScenery", false, nullptr,
     [] {
         // Original gives 1, the arena 2 and any other course 0.
         initCourseScenery(course_kind == COURSE_ORIGINAL ? 1 : in_arena() ? 2 : 0);
     }},
    {"initCrowds", false, [] { return !in_arena(); }, [] { initCrowds(courseCrowdLimit()); }},
    {"setCrowdGroundKind", false, in_arena, [] { setCrowdGroundKind(0); }},
    {"initPlayerCar", false, nullptr,
     [] {
         // Must come before initPlayerCar, so the car is set up from the current menu choices and
         // not those of an earlier race.
         takePlayerStartOptions();
         initPlayerCar();
     }},
    {"initBoxGame", false, in_box_challenge, initBoxGame},
    {"initGameCamera", false, nullptr, [] { initGameCamera(0); }},
    {"initStartCamera", false, [] { return !in_box_challenge(); }, initStartCamera},
    {"resetDestMarker", false, nullptr, resetDestMarker},
    {"initCustomers", false, [] { return !(in_arena() && mini_game_number < 4); }, initCustomers},
    {"initRoadsideObjects", false, nullptr, initRoadsideObjects},
    {"resetDestinationPanel", false, nullptr, resetDestinationPanel},
    {"resetFlyerEvent", false, nullptr, resetFlyerEvent},
    {"initRaceWorld", false, nullptr, initRaceWorld},
    {"drawTrafficCars", false, nullptr, [] { drawTrafficCars(0); }},
    {"updateTraffic", false, nullptr, [] { updateTraffic(0); }},
    {"start_replay", false, nullptr,
     [] {
         start_replay(0);
         run_demo_timeline(-2);
         // Clears the flag that ending_replay_start sets, so a new race does not begin marked as a
         // replay.
         replay_flag = 0;
     }},
    {"setLightDirection", false, nullptr,
     [] {
         // Box game 1 gets its own light mode and a different second angle; all other races share
         // the settings below.
         if (in_box_challenge() && mini_game_number == 1) {
             setLightDirection(0x2200, 0x6100);
             setLightMode(4);
         } else {
             setLightDirection(0x2200, 0x2900);
             setLightMode(5);
         }
     }},
    {"initFog", false, nullptr, initFog},
    {"demo_start_variant", false, nullptr,
     [] {
         // Reset first so that a value from an earlier race cannot linger; only play modes 0 and 1
         // with a driver index above 3 raise it to 2.
         demo_start_variant = 0;
         if ((play_mode == 0 || play_mode == 1) && with_bike()) {
             demo_start_variant = 2;
             title_bike_flag = 1;
         }
     }},
};

void init_race() {
    // The how-to-play pages (driver select's, the front end's) are not drawn again until the
    // race is paused on them, which loads them back.
    FreeHowToPlayPictures();
    FreeLoadingScreenTextures();
    for (const RaceFrameStep& step : kInitRaceSteps) {
        // A null condition means the step always runs.
        if (step.when && !step.when()) continue;
        flow_trace(step.name);
        step.run();
    }
    // Hands over to run_race_frame, whose first frame comes on the next call.
    game_sub_state += 1;
    state_frames = 0;
}

void run_race_frame() {
    for (const RaceFrameStep& step : kRaceFrameSteps) {
        // The flag is read again for every step, so a step that sets it also halts the world steps
        // after it in the same frame. The overlay menu is last, so a pause set there takes hold
        // from the next frame.
        if (step.world && RacePausedFlag) continue;
        if (step.when && !step.when()) continue;
        flow_trace(step.name);
        step.run();
    }
}

uint8_t WorldStartFlag = 0;

void reset_race_globals() {
    WorldStartFlag = 0;
    resetPlayerDriver();
    // A fixed seed makes the random sequence start from the same point after each reset.
    tlSeedRand(12345);
    replay_flag = 0;
}
