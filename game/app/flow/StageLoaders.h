#pragma once
// The stage data loaders: the course images read at their console addresses, the course
// archive and the time-sliced preparation of its models and of the course textures, the
// built-in model sets, and the sprite banks of each screen family with the texture slots
// they occupy. The program tables they read (model lists, sprite lists, area lists, path
// rows ...) come from the kit's "tables/stage.tbl".
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/core/ProgramTables.h"
#include "game/core/StageTables.h"
#include "game/emulation/memory/MainMemory.h"

struct ModelLoader {
    int32_t state = 0;    // 0..8
    int32_t progress = 0; // list entries done in the current state
};

enum SpriteBankState : int32_t {
    SPRITE_BANKS_NONE = 0,
    SPRITE_BANKS_ATTRACT = 1,
    SPRITE_BANKS_MENU = 2,
    SPRITE_BANKS_RACE = 3,
    SPRITE_BANKS_ARENA = 5,
};
extern int32_t sprite_bank_state;

// The stage tables themselves (their records, g_StageTables): game/core/StageTables.h.

struct SpriteBankInfo {
    int base;
    const char* file;
    const char* textureName;
    const char* tag;
};
extern const SpriteBankInfo kSpriteBanks[kSpriteBankCount];

// The tables "tables/stage.tbl" must hold, with their row counts and record sizes.
const std::vector<ProgramTableSpec>& stage_table_specs();
inline constexpr const char* kStageTableFile = "tables/stage.tbl";

// Reads and checks "tables/stage.tbl"; on any fault the tables stay empty (the loaders then
// have nothing to prepare) and the faults are logged by table name.
bool load_stage_tables();
// Reads a course's collision file at its address and bounds the grid reader to the bytes it
// gave (none when the file is missing).
void load_collision_image(const char* file);
// The same from the file's bytes; false with the faults in *table.Errors().
bool set_stage_tables(std::vector<uint8_t> bytes, ProgramTableFile* table = nullptr);
void clear_stage_tables();

// The kind's tables selected by select_course_archive (course kind 0 before any).
const CourseKindTables& current_course_tables();
// The course texture list of the current course (always ends with the end entry).
const void* current_course_texture_list();

// ---- loaders
void init_model_loader(ModelLoader* loader);
int step_model_loader(ModelLoader* loader);
// 1 when the list is done (the loader's state has moved on).
int prepare_models_timed(ModelLoader* loader, const uint32_t* list, int count);
int prepare_archive_models_timed(ModelLoader* loader, int partition, int count);
void load_course_models(int kind, int flag);
void select_course_archive(int kind);
// Answers the done flag: 1 when every course texture has been converted.
int load_course_data(int kind);
void load_box_collision();
int load_course_textures_timed();
void release_course_textures();
void load_common_sprites();
void load_menu_sprites();
void load_game_sprites();
// In a race: the menu text bank again (its message rows, for the save question asked from
// the pause menu), the race's banks and stage data left as they are. Nothing elsewhere.
void load_message_sprites();
void load_box_sprites();
void load_attract_sprites();
void release_menu_sprites();

// The milliseconds the time slices are measured with; the host clock by default. Tests
// replace it with a clock that moves while work is done.
using StageClock = double (*)();
void set_stage_clock(StageClock clock);
double stage_clock_ms();
