#pragma once
// Top-level mode 1: sixteen in-game sub-states (race set-up and frame, game over, driver
// select, results, the ending replay) and the world's steps of one race frame in their fixed
// order. Main thread only.
#include <cstdint>

#include "game/app/flow/GameModes.h"

constexpr int kInGameStateCount = 16;
extern const FlowHandler kInGameHandlers[kInGameStateCount];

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
// The world start flag byte: cleared by reset_race_globals and read by nothing else.
extern uint8_t WorldStartFlag;
