/*
 * Holds the storage and start values of the state words that the rest of the game shares; it has
 * no logic of its own.
 */
#include "game/core/GameState.h"

int32_t state_frames = 0;
int32_t course_kind = 0;
int32_t play_mode = 0;
int32_t mini_game_number = 0;
int32_t replay_flag = 0;
int32_t frame_count = 0;
int32_t demo_time = 0;
int32_t display_kind = 0;
int32_t read_error_count = 0;
int32_t voices_enabled = 0;
int32_t non_japanese_flag = 0;
uint8_t NoGameControllerFlag = 1;

// Defined above g_PadState because the three ports copy it during this file's top-to-bottom
// initialisation.
const PadState kPadStateDefault = [] {
    PadState pad{};
    pad.steering = 128;
    pad.controllerType = 2;
    return pad;
}();
PadState g_PadState[kPadStateCount] = {kPadStateDefault, kPadStateDefault, kPadStateDefault};

// From centre 128, steering has 128 steps down to 0 but 127 up to 255.
PadCalibration g_PadCalibration = {0.0f, 255.0f, 0.0f, 255.0f, 128.0f, 128.0f, 127.0f};
float g_PadSteer = 0.0f;
float g_PadAccel = 0.0f;
float g_PadBrake = 0.0f;
float g_PadSteerRaw = 0.0f;
float g_PadAccelRaw = 0.0f;
float g_PadBrakeRaw = 0.0f;

int32_t RacePausedFlag = 0;
int32_t demo_start_variant = 0;

const void* race_ground = nullptr;

float g_ViewDistanceScale = 1.0f;
float g_NearDistanceScale = 1.0f;
