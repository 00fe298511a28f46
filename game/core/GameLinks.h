#pragma once
// What the world, the menus and this floor call of the game flow above them (game/app): the
// demo and replay, the title screen, the loaders and sprite banks, the expansion-slot scan.
// They stand below the flow and include none of its headers, so they call up through this
// table, which the flow fills at start-up (InstallGameLinks, game/app/flow/GameLinksSetup).
// Until then every entry does nothing and answers 0 (the course tables: course kind 0), so
// a module runs on its own in tests and tools. Each entry carries the name of the function
// behind it.
#include <cstdint>
#include <vector>

#include "game/emulation/graphics/TlTypes.h"

struct CourseKindTables;
struct DeviceRecord;
class GameLoadWrapper;

struct GameLinks {
    // The device table's entries in file order (the menus' UI data reads "devicedata.xml"),
    // for the device profile; none until installed, so only the fallback by kind applies.
    void (*readDeviceTable)(std::vector<DeviceRecord>* devices) = [](std::vector<DeviceRecord>*) {};

    // The stage loaders: the kind's tables selected by the course archive, the menu and
    // message sprite banks.
    const CourseKindTables& (*current_course_tables)() = DefaultCourseTables;
    void (*load_menu_sprites)() = [] {};
    void (*load_message_sprites)() = [] {};

    // A sprite of the common bank at a 640 x 480 design position (the HUD draws it), for the
    // read-error notice.
    void (*drawCommonSprite)(int sprite, float x, float y) = [](int, float, float) {};

    // The title screen and the HUD's model at a design-space position.
    void (*init_title_screen)() = [] {};
    void (*hide_title_screen)() = [] {};
    // The title's hold (set_title_hold): the front end holds the title it returns to.
    void (*set_title_hold)(int on) = [](int) {};
    void (*draw_model_on_screen)(float x, float y, uint64_t packedAngles, const void* model,
                                 float scale) = [](float, float, uint64_t, const void*, float) {};

    // The demo and replay: the recording and playback of the race, the customers it
    // replays, and the ending's demo that the credits run.
    int (*replay_control)(int command) = [](int) { return 0; };
    int (*isReplayPlayback)() = [] { return 0; };
    const TlVector* (*get_demo_start_position)() = []() -> const TlVector* { return nullptr; };
    void (*set_replay_customer)(int destinationId) = [](int) {};
    void (*add_replay_destination)(int kind, int stopId, int deliveryCode, uint32_t seed,
                                   const TlVector* position) = [](int, int, int, uint32_t, const TlVector*) {};
    void (*select_demo_set)(int kind) = [](int) {};
    // The player's start variant (the car record's layout variant: 1 the alternate start of a
    // city), whose start point the course's start areas are streamed around.
    int (*playerStartVariant)() = [] { return 0; };
    int (*run_demo_timeline)(int kind) = [](int) { return 0; };
    void (*init_demo_race)(int unused, int lightPreset) = [](int, int) {};
    void (*run_demo_race_frame)(int cameraType) = [](int) {};

    // A course loader of the loading modes' kind (the credits load the Arcade city with one):
    // made with its stop-music choice, stepped and drawn once a frame (1 when done), deleted.
    GameLoadWrapper* (*newGameLoader)(int stopMusic) = [](int) -> GameLoadWrapper* { return nullptr; };
    int (*stepGameLoader)(GameLoadWrapper* loader) = [](GameLoadWrapper*) { return 1; };
    void (*deleteGameLoader)(GameLoadWrapper* loader) = [](GameLoadWrapper*) {};

    // The controller expansion-slot scan and the memory-card slot locks of the save screens.
    void (*pause_expansion_scan)() = [] {};
    void (*resume_expansion_scan)() = [] {};
    int (*lock_memory_card_slot)(int slot, int writing) = [](int, int) { return 0; };
    void (*unlock_memory_card_slot)(int writing) = [](int) {};

    static const CourseKindTables& DefaultCourseTables();
};

extern GameLinks g_GameLinks;
