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

#include "game/app/flow/ProgramTables.h"
#include "game/emulation/memory/MainMemory.h"

constexpr TlConsoleAddress kCourseModelAddress = 0x0C5E0000u;
constexpr TlConsoleAddress kStageImageAddress = 0x0CB40000u; // textures, collision, sprite banks
constexpr TlConsoleAddress kRoadsideObjectsAddress = 0x0CE90000u;
constexpr uint32_t kRoadsideObjectsBytes = 0x8000u;
constexpr TlConsoleAddress kSplineAddress = 0x0C328000u;
constexpr TlConsoleAddress kLandStagingAddress = 0x0CE98000u;
constexpr TlConsoleAddress kCommonModelAddress = 0x0C390000u;

constexpr int kCourseTextureBase = 2000;
constexpr int kModelTextureBase = 1500;
constexpr int kCommonModelCount = 1563;
// Lists up to this long are prepared in one go, longer ones in 20 ms slices.
constexpr int kPrepareAtOnceLimit = 1500;
constexpr double kModelSliceMs = 20.0;
constexpr double kCourseTextureSliceMs = 500.0;
// An archive or entry that will not open is tried this often, then counted and skipped.
constexpr int kArchiveOpenTries = 3;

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

// ---- program tables of the stage ("tables/stage.tbl")

struct AreaRecord {
    float radius = 0.0f;
    float centre[3] = {};
    int32_t blocks = 0;
};

// The constant data of a road path: flags, successors in direction 0 and 1, predecessor and
// the parallel lane (0 = none).
struct CourseLink {
    uint32_t flags = 0;
    uint16_t next[2] = {};
    uint16_t previous = 0;
    uint16_t neighbour = 0;
};

struct CoursePathSource {
    TlConsoleAddress points = 0;
    TlConsoleAddress attributes = 0;
    CourseLink link;
};

struct CourseKindTables {
    std::vector<CoursePathSource> paths;
    std::vector<AreaRecord> areas[2];
    std::vector<int32_t> areaEntries[2];
    std::vector<uint8_t> textureList; // 16-byte descriptors and the end entry
    std::vector<uint32_t> scenery[2];
    int sceneryLists = 0;
};

constexpr int kSpriteBankCount = 11;
enum SpriteBank : int {
    BANK_COMM,
    BANK_CJAP,
    BANK_CENG,
    BANK_ADV,
    BANK_GAME,
    BANK_GJAP,
    BANK_GENG,
    BANK_BOX,
    BANK_MENU,
    BANK_MJAP,
    BANK_MENG,
};
struct SpriteBankInfo {
    int base;
    const char* file;
    const char* textureName;
    const char* tag;
};
extern const SpriteBankInfo kSpriteBanks[kSpriteBankCount];

constexpr int kBoxChallengeCount = 16;
constexpr int kPaletteEntries = 800;

struct StageTables {
    bool loaded = false;
    CourseKindTables kinds[3];
    std::vector<uint32_t> commonModels;
    std::vector<uint8_t> builtinModels[4];
    std::vector<uint8_t> builtinModelTextures; // descriptors and the end entry
    // The shared scene texture list ("SceneTextures"): descriptors into the common texture
    // image and the end entry; empty when the file has none.
    std::vector<uint8_t> sceneTextures;
    std::vector<uint32_t> modelSets[6];
    std::vector<uint16_t> palettes;
    std::vector<uint8_t> spriteLists[kSpriteBankCount]; // descriptors and the end entry
    std::array<int32_t, 2> boxAreaRange[kBoxChallengeCount] = {};
    std::vector<std::array<float, 3>> startPointsHX;
};

// "SnapRanges": first path and count per row, row 0 the Arcade city, 1 the Original city,
// 2 + n mini-game n; each row is checked against its course's path table.
constexpr int kSnapRangeRows = 2 + kBoxChallengeCount;
extern StageTables g_StageTables;
// The shared scene texture list the boot binds to the built-in model sets and the race's
// first frame to the sea creatures: the stage tables' "SceneTextures"; null without one.
extern const void* SceneTextureList;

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
