#pragma once
// The ported game's top level: the mode words, the boot, one logic step and the end-of-frame
// step, and the game's own copy of the controller ports. The game host calls `boot_game`
// once, `run_game_frame` once per logic step and `sync_system_state` after each drawn frame.
// Main thread only; global state in the original's style.
#include <cstdint>

#include "game/core/GameState.h"

// The mode words, the pad copy and the other shared state words: game/core/GameState.h.

// The course loader of the loading modes (null outside them).
class GameLoadWrapper;
extern GameLoadWrapper* game_loader;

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
