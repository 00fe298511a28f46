#pragma once
// Top-level mode 1: sixteen in-game sub-states (race set-up and frame, game over, driver
// select, results, the ending replay) and the world's steps of one race frame in their fixed
// order. Main thread only.
#include <cstdint>

#include "game/app/flow/GameModes.h"

enum InGameStateValue : int32_t {
    INGAME_INIT_RACE = 0,
    INGAME_RACE = 1,
    INGAME_GAME_OVER = 2,
    INGAME_GAME_OVER_TEXT = 3,
    INGAME_DRIVER_SELECT_START = 4,
    INGAME_DRIVER_SELECT = 5,
    INGAME_DEMO_INIT = 6,
    INGAME_DEMO_FRAME = 7,
    INGAME_RESULTS_START = 8,
    INGAME_RESULTS = 9,
    INGAME_END_START = 10,
    INGAME_END = 11,
    INGAME_ENDING_START = 12,
    INGAME_ENDING = 13,
    INGAME_NAME_ENTRY_START = 14,
    INGAME_NAME_ENTRY = 15,
};

constexpr int kInGameStateCount = 16;
extern const FlowHandler kInGameHandlers[kInGameStateCount];
// The ground record of this frame's fog update (the camera's ground).
extern const void* race_ground;

// One step of the race frame: world steps are skipped while an overlay menu holds the race;
// a step runs only when its condition (if any) holds.
struct RaceFrameStep {
    const char* name;
    bool world;
    bool (*when)();
    void (*run)();
};
constexpr int kRaceFrameStepCount = 21;
extern const RaceFrameStep kRaceFrameSteps[kRaceFrameStepCount];
// The race set-up's steps in their order (none is a world step: all run).
constexpr int kInitRaceStepCount = 31;
extern const RaceFrameStep kInitRaceSteps[kInitRaceStepCount];

// Frames the game-over text stays before the records entry opens.
constexpr int kGameOverTextFrames = 120;
// Below this camera height the Arcade city is under water.
constexpr float kArcadeWaterLine = -1237.0f;
constexpr float kOriginalWaterLevel = -30.0f;
constexpr uint32_t kTaxiSoundBankAddress = 0x0C870000;

void run_game_mode();
void init_race();
void run_race_frame();
void reset_race_globals();
