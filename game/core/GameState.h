#pragma once
// The game's shared state words: what the flow (game/app), the world and the menus all read
// and write. The top-level mode and its sub-states, the course kind and play mode, the
// game's copy of the controller ports and the scales the device profile sets. The flow
// drives them; main thread only, global state in the original's style.
#include <cstdint>

#include "game/emulation/graphics/TlTypes.h"
#include "game/hostlink/GameHostWords.h"

// ---- Mode words (the top-level mode and its sub-state are the host words GameMode and
// InGameState, which the pad emulation reads below the game)

enum GameModeValue : int32_t {
    GAME_MODE_TITLE = 0,
    GAME_MODE_IN_GAME = 1,
    GAME_MODE_WARNING = 2,
    GAME_MODE_FRONT_END = 3,
    GAME_MODE_START_LOADING = 4,
    GAME_MODE_LOADING = 5,
    GAME_MODE_IDLE = 6,
    GAME_MODE_BACK_TO_TITLE = 7,
};

// The original's names for the two host words.
inline int32_t& game_mode = GameMode;
inline int32_t& game_sub_state = InGameState;

enum CourseKind : int32_t {
    COURSE_ARCADE = 0,
    COURSE_ORIGINAL = 1,
    COURSE_ARENA = 2,
};

extern int32_t state_frames;
extern int32_t course_kind;
extern int32_t play_mode; // 0 Arcade city, 1 Original city, 2 Zorky Box challenge
extern int32_t mini_game_number;
extern int32_t replay_flag;
extern int32_t frame_count;
extern int32_t demo_time;
extern int32_t display_kind;
extern int32_t read_error_count;
extern int32_t voices_enabled;
// 1 when the original game's language is not Japanese; set on the first logic step.
extern int32_t non_japanese_flag;

// 1 while no game controller is connected; the view controller clears it on connection and
// sets it on disconnection. It starts at 1 so touch steering works until a controller shows
// up.
extern uint8_t NoGameControllerFlag;

// A real game: the in-game mode outside the ending replay.
inline bool is_real_game() { return game_mode == GAME_MODE_IN_GAME && replay_flag == 0; }

// ---- The game's copy of the controller ports

struct PadState {
    uint32_t held;
    uint32_t pressed;
    uint32_t pressedNext;
    uint32_t previousHeld;
    int16_t stickX;
    int16_t triggerA;
    int16_t triggerB;
    int16_t stickY;
    uint8_t steering;
    uint8_t accelerator;
    uint8_t brake;
    uint8_t buttons[4]; // shift 1, shift 2, X, Y: 1 while down
    uint8_t pressEdges[4];
    uint8_t releaseEdges[4];
    uint8_t previousButtons[4];
    uint8_t controllerKind;
    uint8_t controllerType;
};
constexpr int kPadStateCount = 3;
extern PadState g_PadState[kPadStateCount];
extern const PadState kPadStateDefault;

enum PadButtonIndex : int { PAD_SHIFT1 = 0, PAD_SHIFT2 = 1, PAD_BUTTON_X = 2, PAD_BUTTON_Y = 3 };

struct PadCalibration {
    float accelMin;
    float accelRange;
    float brakeMin;
    float brakeRange;
    float steerCentre;
    float steerLeftRange;
    float steerRightRange;
};
extern PadCalibration g_PadCalibration;

// Analogue values of port 0, with the same three before clamping.
extern float g_PadSteer;
extern float g_PadAccel;
extern float g_PadBrake;
extern float g_PadSteerRaw;
extern float g_PadAccelRaw;
extern float g_PadBrakeRaw;

// Raised while an overlay menu holds the race (the overlay menus set it; the race frame and
// the race music read it).
extern int32_t RacePausedFlag;
// The start spot of the demo race in the Original city (the demo chooses it; the area
// streaming asks for the areas around it).
extern int32_t demo_start_variant;

// ---- Sub-states of the in-game mode (game_sub_state while game_mode is 1)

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

// The ground record of this frame's fog update (the camera's ground).
extern const void* race_ground;

// View-distance and near-distance scales of course drawing, traffic and the staged loader:
// 0.95 and 0.85 on the 20 frames-per-second profile, else 1.
extern float g_ViewDistanceScale;
extern float g_NearDistanceScale;

// The yellow of the title and front-end screens.
constexpr TlColor kTitleScreenColour = 0xFFFFC500;
