#pragma once
// Top-level mode 0: the two start-up logos and the title screen, whose start press opens the
// front end; the ending roll that scrolls the staff texts over the ending replay; and the
// HUD's model-at-a-screen-position helper. Main thread only; global state in the original's
// style.
#include <cstdint>

#include "game/emulation/graphics/TevraSpriteMgr.h"
#include "game/emulation/graphics/TlTypes.h"
#include "game/menus/MenuDraw.h" // TitleOverlay, whose banner the menus draw
#include "game/core/GameState.h"

enum TitleState : int32_t {
    TITLE_LOGO_INIT = 0,
    TITLE_LOGO_RUN = 1,
    // 2..5: the attract demos, entered by no transition of this game.
    TITLE_INIT = 6,
    TITLE_RUN = 7,
    TITLE_RETURN_INIT = 8,
    TITLE_RETURN_RUN = 9,
};
constexpr int kTitleStateCount = 10;

struct TitleHandler {
    const char* name;
    void (*run)();
};
extern const TitleHandler kTitleHandlers[kTitleStateCount];

extern TitleOverlay g_TitleOverlay;

// Title words.
extern int32_t title_logo_step;      // 0..4
extern int32_t title_motion_marker;  // -1 until the title has read its motion file
extern int32_t title_course_toggle;  // the city of the next title pass
extern int32_t title_bike_flag;      // a race with the bike ran since the last title pass
extern int32_t title_hold_counter;   // frames, 0..900
extern int32_t title_prompt_counter; // the prompt's blink clock
extern int32_t title_prompt_reset;   // restarts the blink clock at the next prompt
extern int32_t title_start_armed;    // set when the boot is over
// 1 while the title screen is the widget screen; the back button then starts the game.
extern uint8_t title_active;

constexpr int32_t kTitleHoldFrames = 900;
constexpr int kTitlePromptX = 320;
constexpr int kTitlePromptY = 378;
constexpr uint32_t kTitleMotionAddress = 0x0C880000;

// Ending roll words.
constexpr int kStaffLineCount = 234;
extern float ending_roll_counter;
extern int32_t ending_voice_stage; // 2, 1, 0
extern const wchar_t* const kStaffLines[kStaffLineCount];
// The line drawn only in the languages that show the presenter.
constexpr int kStaffPresenterLine = 1;
constexpr float kEndingRollEnd = 2880.0f;
constexpr float kEndingRollSkipped = 10000.0f;

void run_title_sequence();
void reset_title_prompt();
void set_title_hold(int on);
int check_title_start(int flag);
void init_title_screen();
void show_title_screen(int variant, int flag);
void hide_title_screen();
void draw_title_screen();
// Packed angles: X in bits 0-15, Y in 16-31, Z in 32-47.
void draw_model_on_screen(float x, float y, uint64_t packedAngles, const void* model, float scale);
void init_ending_roll();
void run_ending_roll();

// The prompt text of the current language, and whether the prompt shows at a blink-clock
// value.
const wchar_t* title_prompt_text();
inline bool title_prompt_visible(int32_t counter) { return counter % 60 < 50; }
// The y of staff line i at roll counter c.
inline float staff_line_y(int line, float counter) { return 650.0f + 24.0f * float(line) - 2.3f * counter; }
