#pragma once
// The ported game's top level: the mode words, the boot, one logic step and the end-of-frame
// step, and the game's own copy of the controller ports. The game host calls `boot_game`
// once, `run_game_frame` once per logic step and `sync_system_state` after each drawn frame.
// Main thread only; global state in the original's style.
#include <cstdint>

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
// The course loader of the loading modes (null outside them).
class GameLoadWrapper;
extern GameLoadWrapper* game_loader;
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

// The 28-byte system record written at boot.
constexpr int kSystemRecordSize = 28;
extern uint8_t g_SystemRecord[kSystemRecordSize];

// ---- Entry points

void boot_game();
void run_game_frame();
void sync_system_state();

void read_pads();
void decode_pad(int port);
void set_title_record();
void selectPalMode();

void mode_start_loading();
void mode_run_loading();
void run_warning_screen();
void mode_back_to_title();

// The controller expansion-slot scan.
void init_expansion_scan();
void scan_expansion_slots();
void pause_expansion_scan();
void resume_expansion_scan();
int lock_memory_card_slot(int slot, int writing);
void unlock_memory_card_slot(int writing);

// ---- Handler tables

struct FlowHandler {
    const char* name;
    void (*run)();
};
constexpr int kGameModeCount = 8;
// Mode 6 has no handler: the dispatcher turns it into mode 7.
extern const FlowHandler kGameModeHandlers[kGameModeCount];

// Called with each handler's or step's name just before it runs (mode handlers, in-game
// sub-state handlers and race-frame steps); null unless a tool or test watches the flow.
extern void (*FlowStepTrace)(const char* name);
inline void flow_trace(const char* name) {
    if (FlowStepTrace) FlowStepTrace(name);
}
