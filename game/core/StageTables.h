#pragma once
// The stage tables ("tables/stage.tbl") as the game holds them once read: the course
// kinds' road paths, area lists, scenery and texture lists, the built-in and common model
// lists, the sprite lists and the mini-games' area ranges, with the console addresses the
// stage images live at. The stage loaders (game/app/flow/StageLoaders) read and fill them;
// the course tables, the world and the menus read them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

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
