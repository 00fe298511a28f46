/*
 * Checks the bytes of the arena table file and keeps them for the mini-games' drawing and
 * collision. setArenaTables empties the old state, decodes each row into a local ArenaTables,
 * gathers errors, and only after KeepTables accepts the result copies the grids into the global
 * ArenaGridHeaders. The accessors read g_arena and answer 0 or null until it is loaded, so callers
 * need no check of their own before asking.
 */
#include "game/world/minigames/ArenaTables.h"

#include <algorithm>
#include <bit>
#include <iterator>

#include "game/core/ProgramTables.h"
#include "game/core/StageTables.h"
#include "game/emulation/memory/ConsoleBytes.h"
#include "game/hostlink/ResourcePaths.h"
#include "game/world/CourseCollision.h"

namespace {

using zv::emu::LoadLE32;

// The rooms the common model image and the motion image are read into.
constexpr uint32_t kModelImageEnd = kCourseModelAddress;
constexpr uint32_t kMotionImageAddress = 0x0C880000u;
constexpr uint32_t kMotionImageEnd = kStageImageAddress;
// The smallest model the reader takes: header and end word.
constexpr uint32_t kArenaModelHeaderBytes = 24;

// Filled as a local first, so a refused file never leaves half its rows in g_arena.
struct ArenaTables {
    bool loaded = false;
    bool tried = false;
    uint32_t targetModels[kBoxTargetModelRows] = {};
    BoxFigureRecord figures[kBoxFigureRows] = {};
    CollisionGridHeader grids[kArenaGridHeaders] = {};
};
ArenaTables g_arena;

const ProgramTableSpec kArenaSpecs[] = {
    {"BoxTargetModels", kBoxTargetModelRows, 4, 0},
    {"BoxFigures", kBoxFigureRows, 16, 0},
    // A file that only draws the targets and figures (a test's) may leave the grids out:
    // the arena's collision then refuses its mini-games.
    {"ArenaGridHeaders", kArenaGridHeaders, 32, 0, true},
};

// 0 passes as "no model". Any other address must be word-aligned and leave room for the 24 header
// bytes before the image ends, so a reader starting there does not run past it at once.
bool ModelInImage(uint32_t a) {
    return a == 0 || (a >= kCommonModelAddress && a % 4 == 0 && a <= kModelImageEnd - kArenaModelHeaderBytes);
}

// Here too 0 means none; an aligned address needs more than four bytes left before the stage image
// begins.
bool MotionInImage(uint32_t a) { return a == 0 || (a >= kMotionImageAddress && a % 4 == 0 && a < kMotionImageEnd - 4); }

std::string Row(const char* tag, int row) { return std::string(tag) + ": row " + std::to_string(row); }

} // namespace

// The global grid headers are a separate copy, so they are wiped along with g_arena; otherwise the
// collision would go on using grids of a dropped file.
void clearArenaTables() {
    g_arena = ArenaTables{};
    std::fill(std::begin(ArenaGridHeaders), std::end(ArenaGridHeaders), CollisionGridHeader{});
}
bool arenaTablesLoaded() { return g_arena.loaded; }

bool setArenaTables(std::vector<uint8_t> bytes, std::vector<std::string>* errorsOut) {
    clearArenaTables();
    // Set after the clear, which resets it with the rest of g_arena, and before parsing, so a
    // failed attempt counts as well.
    g_arena.tried = true;
    ProgramTableFile file;
    if (!file.Parse(std::move(bytes), kArenaSpecs, std::size(kArenaSpecs), errorsOut)) return false;
    ArenaTables t;
    // Bad rows are collected instead of ending the loop, so one pass reports them all.
    std::vector<std::string> errors;
    const ProgramTable* models = file.Find("BoxTargetModels");
    for (int r = 0; r < kBoxTargetModelRows; ++r) {
        t.targetModels[r] = LoadLE32(models->Row(uint32_t(r)));
        if (!ModelInImage(t.targetModels[r]))
            errors.push_back(Row("BoxTargetModels", r) + " names a model outside the common model image");
    }
    const ProgramTable* figures = file.Find("BoxFigures");
    for (int r = 0; r < kBoxFigureRows; ++r) {
        const uint8_t* p = figures->Row(uint32_t(r));
        BoxFigureRecord f{};
        f.personType = int32_t(LoadLE32(p));
        f.model = LoadLE32(p + 4);
        f.motion[0] = LoadLE32(p + 8);
        f.motion[1] = LoadLE32(p + 12);
        // Accepts -1 for no person and 0 to 58 for the person types.
        if (f.personType < -1 || f.personType >= kBoxPersonTypes)
            errors.push_back(Row("BoxFigures", r) + " has a person type out of range");
        if (!ModelInImage(f.model))
            errors.push_back(Row("BoxFigures", r) + " names a model outside the common model image");
        if (!MotionInImage(f.motion[0]) || !MotionInImage(f.motion[1]))
            errors.push_back(Row("BoxFigures", r) + " names a motion outside the motion image");
        t.figures[r] = f;
    }
    // The one table the specs mark as optional, hence the null test in the loop; without it the
    // headers stay zero.
    const ProgramTable* grids = file.Find("ArenaGridHeaders");
    for (int r = 0; grids != nullptr && r < kArenaGridHeaders; ++r) {
        const uint8_t* p = grids->Row(uint32_t(r));
        CollisionGridHeader& h = t.grids[r];
        // The bounds are inclusive: minX -4 and maxX 3 need a width of 8. The sums below are done
        // in 64 bits, since 65536 x 65536 would wrap to 0 in 32 bits and match a count of 0.
        // Writing the cell size test as !(size > 0) refuses NaN too.
        h.minX = int32_t(LoadLE32(p)), h.minZ = int32_t(LoadLE32(p + 4));
        h.maxX = int32_t(LoadLE32(p + 8)), h.maxZ = int32_t(LoadLE32(p + 12));
        h.width = int32_t(LoadLE32(p + 16)), h.height = int32_t(LoadLE32(p + 20));
        h.count = int32_t(LoadLE32(p + 24));
        h.cellSize = std::bit_cast<float>(LoadLE32(p + 28));
        // A grid whose sizes disagree would index cells past its own table.
        if (h.width != int64_t(h.maxX) - h.minX + 1 || h.height != int64_t(h.maxZ) - h.minZ + 1 || h.width <= 0 ||
            h.height <= 0 || int64_t(h.count) != int64_t(h.width) * h.height || !(h.cellSize > 0.0f))
            errors.push_back(Row("ArenaGridHeaders", r) + " is not a grid");
    }
    // On refusal the function leaves before the copy, with ArenaGridHeaders still zeroed by the
    // clear above.
    if (!KeepTables(std::move(t), g_arena, errors, errorsOut)) return false;
    std::copy(std::begin(g_arena.grids), std::end(g_arena.grids), std::begin(ArenaGridHeaders));
    return true;
}

bool loadArenaTables() { return LoadTablesOnce(g_arena.loaded, g_arena.tried, kArenaTableFile, setArenaTables); }

// Any nonzero hit selects row 1. The 0 given without tables makes the drawing code skip the model.
uint32_t boxTargetModel(int hit) { return g_arena.loaded ? g_arena.targetModels[hit != 0 ? 1 : 0] : 0; }

// The pointer leads into g_arena, so its contents change when the tables are cleared or set again;
// fetch it anew for each use.
const BoxFigureRecord* boxFigure(int row) {
    if (!g_arena.loaded || row < 0 || row >= kBoxFigureRows) return nullptr;
    return &g_arena.figures[row];
}
