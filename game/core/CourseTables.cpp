#include "game/core/CourseTables.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <set>
#include <vector>

#include "game/core/CellIndex.h"
#include "game/core/GameLinks.h"
#include "game/core/GameState.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/graphics/TevraTextureMgr.h"
#include "game/emulation/graphics/tlSystem.h"
#include "game/emulation/storage/Adxf.h"
#include "game/engine/base/Log.h"
#include "game/hostlink/GameGlobals.h"
#include "game/core/RoadPaths.h"

// The road paths the course tables publish to the world.
const RoadPath* g_RoadPaths = nullptr;
int32_t g_RoadPathCount = 0;
uint32_t g_RoadPathGeneration = 0;
RoadPathRange g_SnapRangeByPlayMode[2] = {};
RoadPathRange g_SnapRangeByMiniGame[kSnapMiniGames] = {};

StreamBlock stream_blocks[kStreamBlockCount + 1];
int32_t stream_enabled = 0;
int32_t stream_loading = 0;
int32_t stream_loading_block = -1;
AdxfFileHandle* stream_handle = nullptr;
int32_t stream_error_count = 0;

int32_t land_entry = -1;
int32_t land_requested = 0;
int32_t land_read_pending = 0;
AdxfFileHandle* land_handle = nullptr;
int32_t land_retry_count = 0;

CourseTable CourseTable_ARCADE;
CourseTable CourseTable_HX;
CourseTable CourseTable_BOX;
CourseTable current_course_table;

namespace {

constexpr int kSentinel = kStreamBlockCount;
constexpr int kLandPartition = 3;
constexpr int kLandEntries = 41;
constexpr int kLandSectors = 16;
constexpr int kLandTextureSlot = 122;
// Errors let pass before each further one is counted.
constexpr int kUncountedErrors = 10;

struct AreaList {
    const AreaRecord* areas = nullptr;
    const int32_t* entries = nullptr;
    int32_t count = 0;
};
AreaList g_areaLists[2];

// The areas of a list by place: a grid over each area's box, so that a request in view
// tests only the areas whose boxes share a cell with the box of the view.
struct AreaGrid {
    float minX = 0.0f, minZ = 0.0f, cellSize = 1.0f;
    int width = 0, height = 0;
    std::vector<int32_t> cellStart; // width * height + 1 offsets into cellAreas
    std::vector<int32_t> cellAreas;
    std::vector<int32_t> unplaced; // areas whose box is not a finite one: tested always
    int32_t areaCount = 0;         // the list's areas when the grid was built
    std::vector<uint64_t> taken;   // a bit per area: taken by the query under way
};
AreaGrid g_areaGrids[2];
constexpr float kAreaCellSize = 1024.0f;
constexpr int kMaxAreaGridSide = 64;

// A box side widened past the rounding of the distance test: the area and the view are
// both widened, so an area that the exact test would take always shares a cell with it.
float BoxSlack(float centre, float reach) { return 1.0f + 1e-4f * (std::fabs(centre) + std::fabs(reach)); }

void CellSpan(const AreaGrid& g, float lo, float hi, float min, int side, int* first, int* last) {
    const float a = std::floor((lo - min) / g.cellSize), b = std::floor((hi - min) / g.cellSize);
    *first = a < 0.0f ? 0 : (a >= float(side) ? side : int(a));
    *last = b < 0.0f ? -1 : (b >= float(side) ? side - 1 : int(b));
}

void BuildAreaGrid(int list) {
    AreaGrid& g = g_areaGrids[list];
    g = AreaGrid();
    const AreaList& l = g_areaLists[list];
    g.areaCount = l.count;
    g.taken.assign((size_t(l.count) + 63) / 64, 0);
    struct Box {
        float x0, x1, z0, z1;
    };
    std::vector<Box> boxes(size_t(l.count));
    std::vector<bool> placed(size_t(l.count), false);
    float x0 = 0.0f, x1 = 0.0f, z0 = 0.0f, z1 = 0.0f;
    bool any = false;
    for (int i = 0; i < l.count; ++i) {
        const AreaRecord& a = l.areas[i];
        const float sx = BoxSlack(a.centre[0], a.radius), sz = BoxSlack(a.centre[2], a.radius);
        const Box b = {a.centre[0] - a.radius - sx, a.centre[0] + a.radius + sx, a.centre[2] - a.radius - sz,
                       a.centre[2] + a.radius + sz};
        if (!(std::isfinite(b.x0) && std::isfinite(b.x1) && std::isfinite(b.z0) && std::isfinite(b.z1)) ||
            b.x1 < b.x0 || b.z1 < b.z0) {
            g.unplaced.push_back(i);
            continue;
        }
        boxes[size_t(i)] = b;
        placed[size_t(i)] = true;
        x0 = any ? std::fmin(x0, b.x0) : b.x0;
        x1 = any ? std::fmax(x1, b.x1) : b.x1;
        z0 = any ? std::fmin(z0, b.z0) : b.z0;
        z1 = any ? std::fmax(z1, b.z1) : b.z1;
        any = true;
    }
    if (!any) return;
    const float extent = std::fmax(x1 - x0, z1 - z0);
    g.cellSize = std::fmax(kAreaCellSize, extent / float(kMaxAreaGridSide));
    g.minX = x0;
    g.minZ = z0;
    g.width = std::min(kMaxAreaGridSide, int((x1 - x0) / g.cellSize) + 1);
    g.height = std::min(kMaxAreaGridSide, int((z1 - z0) / g.cellSize) + 1);
    auto listArea = [&](size_t i, auto&& put) {
        if (!placed[i]) return;
        const Box& b = boxes[i];
        int cx0 = 0, cx1 = 0, cz0 = 0, cz1 = 0;
        CellSpan(g, b.x0, b.x1, g.minX, g.width, &cx0, &cx1);
        CellSpan(g, b.z0, b.z1, g.minZ, g.height, &cz0, &cz1);
        for (int cz = cz0; cz <= cz1; ++cz)
            for (int cx = cx0; cx <= cx1; ++cx) put(size_t(cz) * size_t(g.width) + size_t(cx), int32_t(i));
    };
    buildCellIndex(size_t(g.width) * size_t(g.height), size_t(l.count), listArea, &g.cellStart, &g.cellAreas);
}

// The cells a query's box covers: empty (0, -1) on a grid without cells.
struct CellBox {
    int cx0 = 0, cx1 = -1, cz0 = 0, cz1 = -1;
    bool operator==(const CellBox&) const = default;
};

CellBox QueryCells(const AreaGrid& g, float x, float z, float margin) {
    CellBox box;
    if (g.width > 0) {
        const float sx = BoxSlack(x, margin), sz = BoxSlack(z, margin);
        CellSpan(g, x - margin - sx, x + margin + sx, g.minX, g.width, &box.cx0, &box.cx1);
        CellSpan(g, z - margin - sz, z + margin + sz, g.minZ, g.height, &box.cz0, &box.cz1);
    }
    return box;
}

// The areas of the list whose boxes share a cell with the box, and those without a box,
// in list order.
void AreasInCells(int list, const CellBox& box, std::vector<int32_t>* out) {
    out->clear();
    AreaGrid& g = g_areaGrids[list];
    // Areas spanning several cells are met once per cell: a bit per area takes each once,
    // and reading the bits in turn gives them in list order without a sort.
    std::fill(g.taken.begin(), g.taken.end(), 0u);
    auto take = [&](int32_t i) { g.taken[size_t(i) / 64] |= uint64_t(1) << (i % 64); };
    for (const int32_t i : g.unplaced) take(i);
    for (int cz = box.cz0; cz <= box.cz1; ++cz) {
        for (int cx = box.cx0; cx <= box.cx1; ++cx) {
            const size_t c = size_t(cz) * size_t(g.width) + size_t(cx);
            for (int32_t k = g.cellStart[c]; k < g.cellStart[c + 1]; ++k) take(g.cellAreas[size_t(k)]);
        }
    }
    for (size_t w = 0; w < g.taken.size(); ++w) {
        for (uint64_t bits = g.taken[w]; bits != 0; bits &= bits - 1)
            out->push_back(int32_t(w * 64 + size_t(std::countr_zero(bits))));
    }
}

// What a request in view reads of a candidate area, copied from its record and entry.
struct NearArea {
    float x, z, radius;
    int32_t area;
    int32_t key;
    int32_t head; // the run that held the entry at the last request, -1 before
};

// The candidates of each list's last query. The car's look-ahead box keeps covering the
// same cells for dozens of steps, so a step reads this short array instead of the grid's
// cells, the scattered records and the entries; the list's areas stay put until the list
// is set again, which drops it.
struct NearCache {
    bool known = false;
    CellBox box;
    std::vector<NearArea> areas;
};
NearCache g_nearCaches[2];

void CopyNearAreas(int list, const std::vector<int32_t>& indices, std::vector<NearArea>* out) {
    const AreaList& l = g_areaLists[list];
    out->clear();
    for (const int32_t i : indices)
        out->push_back({l.areas[i].centre[0], l.areas[i].centre[2], l.areas[i].radius, i, l.entries[i], -1});
}

[[gnu::noinline, gnu::cold]] void FillNearCache(int list, const CellBox& box) {
    static std::vector<int32_t> indices;
    AreasInCells(list, box, &indices);
    NearCache& cache = g_nearCaches[list];
    CopyNearAreas(list, indices, &cache.areas);
    cache.box = box;
    cache.known = true;
}

// A view without a finite place, or a grid out of step with its list: every area.
[[gnu::noinline, gnu::cold]] std::vector<NearArea>& AllAreas(int list) {
    static std::vector<int32_t> indices;
    static std::vector<NearArea> all;
    indices.clear();
    for (int32_t i = 0; i < g_areaLists[list].count; ++i) indices.push_back(i);
    CopyNearAreas(list, indices, &all);
    return all;
}

// The areas of the list that may lie within margin of (x, z), in list order.
std::vector<NearArea>& AreasNear(int list, float x, float z, float margin) {
    const AreaGrid& g = g_areaGrids[list];
    if (!(std::isfinite(x) && std::isfinite(z) && std::isfinite(margin)) || g.areaCount != g_areaLists[list].count)
        return AllAreas(list);
    const CellBox box = QueryCells(g, x, z, margin);
    NearCache& cache = g_nearCaches[list];
    if (!cache.known || !(cache.box == box)) FillNearCache(list, box);
    return cache.areas;
}

std::vector<AreaRun> g_areaRuns[2];

void BuildAreaRuns(int list) {
    const AreaList& l = g_areaLists[list];
    std::vector<AreaRun>& runs = g_areaRuns[list];
    runs.assign(size_t((l.count + kAreaRunLength - 1) / kAreaRunLength), AreaRun());
    for (size_t r = 0; r < runs.size(); ++r) {
        const int32_t first = int32_t(r) * kAreaRunLength, end = std::min(first + kAreaRunLength, l.count);
        AreaRun& run = runs[r];
        bool finite = true;
        for (int32_t i = first; i < end; ++i) {
            const AreaRecord& a = l.areas[i];
            finite = finite && std::isfinite(a.radius) && std::isfinite(a.centre[0]) && std::isfinite(a.centre[1]) &&
                     std::isfinite(a.centre[2]);
        }
        if (!finite) continue;
        // The middle of the centres' box; the reach, worked out in double from it, is then
        // widened by a part in a million so that no member lies outside it by rounding.
        for (int k = 0; k < 3; ++k) {
            double lo = l.areas[first].centre[k], hi = lo;
            for (int32_t i = first; i < end; ++i) {
                lo = std::min(lo, double(l.areas[i].centre[k]));
                hi = std::max(hi, double(l.areas[i].centre[k]));
            }
            run.centre[k] = lo + (hi - lo) / 2.0;
        }
        run.radius = l.areas[first].radius;
        for (int32_t i = first; i < end; ++i) {
            const AreaRecord& a = l.areas[i];
            const double dx = a.centre[0] - run.centre[0], dy = a.centre[1] - run.centre[1],
                         dz = a.centre[2] - run.centre[2];
            run.reach = std::max(run.reach, std::sqrt(dx * dx + dy * dy + dz * dz) * (1.0 + 1e-6));
            run.radius = std::max(run.radius, double(a.radius));
        }
        run.bounded = std::isfinite(run.reach);
    }
}

std::vector<CourseTableRow> g_rows[3];
bool g_translated = false;

std::vector<const void*> g_prepared;
int g_partitionReleased = 0;
std::set<int32_t> g_failedEntries;

// Every pass of the streaming update adds one to the wait of each run head, except a head
// used since the last pass that is not waiting for a load. Almost all heads are free blocks
// that only age, so the pass counts itself instead of walking the table: a head's wait is
// its stored wait plus the passes since its stamp, and a pass touches only the heads that
// were used, made resident or are wanted. A block inside a run does not age; it is stamped
// afresh when its run lets it go.
int32_t g_passes = 0;
int32_t g_waitStamp[kStreamBlockCount + 1];
std::vector<int> g_usedHeads;     // heads used since the last pass (use count 0 -> 1)
std::vector<int> g_residentHeads; // heads made resident since the last pass, or kept by it
std::vector<int> g_wantedHeads;   // heads waiting for a load
std::vector<int32_t> g_runOfKey;  // archive entry -> head of its run (checked on use)

int NextRun(int b) { return b + 1 + (stream_blocks[b].run > 0 ? stream_blocks[b].run : 0); }

// The wait of a run head as the per-pass count would have it.
int32_t HeadWait(int b) { return stream_blocks[b].wait + (g_passes - g_waitStamp[b]); }

void SetWait(int b, int32_t wait) {
    stream_blocks[b].wait = wait;
    g_waitStamp[b] = g_passes;
}

// The blocks a head's run held become heads again and start ageing from their held wait.
void ReleaseTail(int b) {
    const int run = stream_blocks[b].run;
    for (int i = 1; i <= run && b + i < kSentinel; ++i) g_waitStamp[b + i] = g_passes;
}

void FreeBlock(int b) {
    ReleaseTail(b);
    StreamBlock& blk = stream_blocks[b];
    blk.state = STREAM_IDLE;
    blk.key = -1;
    blk.run = 0;
    blk.data = nullptr;
    SetWait(b, 1000);
}

void MarkUsed(int b) {
    if (stream_blocks[b].uses++ == 0) g_usedHeads.push_back(b);
}

void MarkWanted(int b) {
    if (std::find(g_wantedHeads.begin(), g_wantedHeads.end(), b) == g_wantedHeads.end()) g_wantedHeads.push_back(b);
}

void ResetBlocks() {
    g_passes = 0;
    for (int b = 0; b < kStreamBlockCount; ++b) {
        stream_blocks[b].run = 0;
        FreeBlock(b);
        stream_blocks[b].uses = 0;
    }
    StreamBlock& sentinel = stream_blocks[kSentinel];
    sentinel = StreamBlock();
    sentinel.state = STREAM_RESIDENT;
    g_waitStamp[kSentinel] = 0;
    g_usedHeads.clear();
    g_residentHeads.clear();
    g_wantedHeads.clear();
    g_runOfKey.clear();
}

const void* PreparedModel(int32_t entry) {
    return entry >= 0 && size_t(entry) < g_prepared.size() ? g_prepared[size_t(entry)] : nullptr;
}

[[gnu::noinline, gnu::cold]] int WalkForRun(int32_t key) {
    for (int b = 0; b < kSentinel; b = NextRun(b))
        if (stream_blocks[b].key == key) return b;
    return -1;
}

// The first run in table order that holds the entry. A key is held by one run at most (a
// run is placed only when none holds it), so any head found holding it answers: the hint,
// a head the caller saw holding it before, or else the index; the walk is left for an
// entry neither knows, which is then placed and walks the table for room anyway.
int FindRun(int32_t key, int hint = -1) {
    if (key >= 0 && hint >= 0 && hint < kSentinel && stream_blocks[hint].key == key) return hint;
    if (key >= 0 && size_t(key) < g_runOfKey.size()) {
        const int b = g_runOfKey[size_t(key)];
        if (b >= 0 && stream_blocks[b].key == key) return b;
    }
    return WalkForRun(key);
}

void IndexRun(int32_t key, int b) {
    if (key < 0) return;
    if (size_t(key) >= g_runOfKey.size()) g_runOfKey.resize(size_t(key) + 1, -1);
    g_runOfKey[size_t(key)] = b;
}

// The wanted head that waited longest, the earlier one on a tie (as a walk in table order
// would choose); with needPositiveWait only heads that waited at all.
int ChooseWanted(bool needPositiveWait) {
    int chosen = -1;
    int32_t chosenWait = 0;
    for (const int b : g_wantedHeads) {
        if (stream_blocks[b].state != STREAM_WANTED) continue;
        const int32_t wait = HeadWait(b);
        if (needPositiveWait && wait <= 0) continue;
        if (chosen < 0 || wait > chosenWait || (wait == chosenWait && b < chosen)) {
            chosen = b;
            chosenWait = wait;
        }
    }
    return chosen;
}

void StartLoading(int b) {
    stream_loading = 1;
    stream_loading_block = b;
    stream_blocks[b].state = STREAM_LOADING;
    g_wantedHeads.erase(std::remove(g_wantedHeads.begin(), g_wantedHeads.end(), b), g_wantedHeads.end());
}

// One pass of the ageing: a used head that is not wanted keeps its wait, a resident head
// not used since the last pass goes idle, and every use count starts again from zero.
void AgePass() {
    ++g_passes;
    for (const int b : g_residentHeads) {
        StreamBlock& blk = stream_blocks[b];
        if (blk.state == STREAM_RESIDENT && blk.uses == 0) blk.state = STREAM_IDLE;
    }
    g_residentHeads.clear();
    for (const int b : g_usedHeads) {
        StreamBlock& blk = stream_blocks[b];
        if (blk.state != STREAM_WANTED) ++g_waitStamp[b];
        if (blk.state == STREAM_RESIDENT) g_residentHeads.push_back(b);
        blk.uses = 0;
    }
    g_usedHeads.clear();
}

void DrawRun(const StreamBlock& blk) {
    if (blk.data == nullptr) return;
    const auto model = reinterpret_cast<uintptr_t>(blk.data);
    // Once the archive's bytes are released only the cached model may be drawn: parsing it
    // again would read the freed bytes.
    if (g_partitionReleased && (g_tevraModelMgr == nullptr || g_tevraModelMgr->FindCached(model) == nullptr)) return;
    // Streamed models are host memory: drawn without console-address translation.
    tlDrawModel(model, 0);
}

// Places a new run at first, always the head of a free run (the walk for room takes an idle
// run as one entry): the blocks the new run covers give up whatever they held.
void PlaceRun(int first, int need, int32_t key, int32_t wait) {
    ReleaseTail(first);
    StreamBlock& head = stream_blocks[first];
    head.state = STREAM_WANTED;
    SetWait(first, wait);
    MarkUsed(first);
    MarkWanted(first);
    head.key = key;
    IndexRun(key, first);
    head.run = need - 1;
    head.data = nullptr;
    for (int i = 1; i < need; ++i) FreeBlock(first + i);
}

// The areas asked for are mostly held resident already: an idle run taken back and a new
// run placed are kept out of the common path.
[[gnu::noinline, gnu::cold]] void TakeBackIdleRun(int b, float distance, bool draw) {
    StreamBlock& blk = stream_blocks[b];
    if (draw) DrawRun(blk);
    blk.state = STREAM_RESIDENT;
    SetWait(b, draw ? 0 : int32_t(std::fmax(0.0f, 90.0f - 0.2f * distance)));
}

[[gnu::noinline, gnu::cold]] int PlaceNewRun(int area, int list, int32_t key, float distance, bool draw) {
    int need = g_areaLists[list].areas[area].blocks;
    if (need < 1) need = 1;
    const int first = find_area_blocks(need, list);
    if (first < 0) return -1;
    PlaceRun(first, need, key, draw ? int32_t(std::fmax(0.0f, 120.0f - 0.4f * distance) + 90.0f) : 0);
    return first;
}

// An area of the list, key its entry; hint as FindRun takes it. The head of the run that
// holds the entry afterwards, -1 for none.
int WantEntry(int area, int list, int32_t key, float distance, bool draw, int hint = -1) {
    if (g_failedEntries.count(key) != 0) return -1;
    const int found = FindRun(key, hint);
    if (found < 0) return PlaceNewRun(area, list, key, distance, draw);
    StreamBlock& blk = stream_blocks[found];
    if (blk.state == STREAM_IDLE) {
        TakeBackIdleRun(found, distance, draw);
    } else if (blk.state == STREAM_RESIDENT && draw) {
        DrawRun(blk);
    }
    MarkUsed(found);
    return found;
}

void Want(int area, int list, float distance, bool draw) {
    if (list < 0 || list > 1 || area < 0 || area >= g_areaLists[list].count) return;
    WantEntry(area, list, g_areaLists[list].entries[area], distance, draw);
}

// Gives up the run being loaded: counted once and not asked for again until the next reset.
void GiveUp(int b) {
    StreamBlock& blk = stream_blocks[b];
    ++read_error_count;
    Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR, "course area %d cannot be read", blk.key);
    g_failedEntries.insert(blk.key);
    FreeBlock(b);
    if (stream_handle != nullptr) ADXF_CloseFile(stream_handle);
    stream_handle = nullptr;
    stream_loading = 0;
    stream_loading_block = -1;
    stream_error_count = 0;
}

// Opens the run's entry and takes its data; false when the run was given up.
bool StartRead(int b) {
    StreamBlock& blk = stream_blocks[b];
    AdxfFileHandle* handle = nullptr;
    for (int attempt = 0; attempt < kArchiveOpenTries && handle == nullptr; ++attempt)
        handle = ADXF_OpenFile(0, blk.key);
    if (handle == nullptr) {
        GiveUp(b);
        return false;
    }
    // The run keeps the pointer its model was prepared from; after the archive's bytes are
    // released the handle has none, and the prepared pointer names the cached model.
    const void* data = PreparedModel(blk.key);
    if (data == nullptr && !g_partitionReleased) data = handle->data;
    stream_handle = handle;
    if (data == nullptr) {
        GiveUp(b);
        return false;
    }
    blk.data = data;
    blk.state = STREAM_READING;
    return true;
}

} // namespace

// ---- course path tables

namespace {
int CheckedPointCount(const CourseTableRow& row);

// The world's view of the selected course's paths (points, checked count, link words).
std::vector<RoadPath> g_roadPathView;
std::vector<int32_t> g_roadPathCounts;

void PublishRoadPaths() {
    const int n = current_course_table.count;
    g_roadPathView.assign(size_t(n), RoadPath{nullptr, nullptr, nullptr});
    g_roadPathCounts.assign(size_t(n), 0);
    for (int i = 0; i < n; ++i) {
        const CourseTableRow& row = current_course_table.rows[i];
        g_roadPathCounts[size_t(i)] = CheckedPointCount(row);
        if (g_roadPathCounts[size_t(i)] <= 0) continue;
        static_assert(sizeof(CourseLink) == 12, "the link words: flags, next 0 and 1, previous, neighbour");
        g_roadPathView[size_t(i)] = {static_cast<const float*>(row.points), &g_roadPathCounts[size_t(i)],
                                     reinterpret_cast<const uint16_t*>(row.link)};
    }
    g_RoadPaths = n > 0 ? g_roadPathView.data() : nullptr;
    g_RoadPathCount = n;
    ++g_RoadPathGeneration;
}

void ForgetRoadPaths() {
    if (g_RoadPaths != nullptr && g_RoadPaths == g_roadPathView.data()) {
        g_RoadPaths = nullptr;
        g_RoadPathCount = 0;
    }
    ++g_RoadPathGeneration;
    g_roadPathView.clear();
    g_roadPathCounts.clear();
}
} // namespace

void invalidate_course_tables() {
    g_translated = false;
    for (auto& rows : g_rows) rows.clear();
    CourseTable_ARCADE = CourseTable_HX = CourseTable_BOX = current_course_table = CourseTable();
    ForgetRoadPaths();
}

void change_course_table(int courseKind) {
    if (!g_translated) {
        CourseTable* tables[3] = {&CourseTable_ARCADE, &CourseTable_HX, &CourseTable_BOX};
        for (int k = 0; k < 3; ++k) {
            const std::vector<CoursePathSource>& src = g_StageTables.kinds[k].paths;
            g_rows[k].assign(src.size(), CourseTableRow());
            for (size_t i = 0; i < src.size(); ++i) {
                g_rows[k][i].points = tlToHostAddress(uintptr_t(src[i].points));
                g_rows[k][i].attributes = tlToHostAddress(uintptr_t(src[i].attributes));
                g_rows[k][i].link = &src[i].link;
            }
            tables[k]->rows = g_rows[k].data();
            tables[k]->count = int32_t(g_rows[k].size());
        }
        g_translated = true;
    }
    switch (courseKind) {
    case 0: current_course_table = CourseTable_ARCADE; break;
    case 1: current_course_table = CourseTable_HX; break;
    case 2: current_course_table = CourseTable_BOX; break;
    default: break;
    }
    PublishRoadPaths();
}

namespace {
const CourseTableRow* Row(int path) {
    if (path < 0 || path >= current_course_table.count) return nullptr;
    return &current_course_table.rows[path];
}
// The point count, bounded so that the points lie inside the emulated memory: the path
// data come from a data image and must not lead a caller past its end.
int CheckedPointCount(const CourseTableRow& row) {
    const void* attributes = tlToHostAddressChecked(row.attributes, 4);
    const void* points = tlToHostAddressChecked(row.points, 12);
    if (attributes == nullptr || points == nullptr) return 0;
    const auto* a = static_cast<const uint8_t*>(attributes);
    const int32_t count = int32_t(uint32_t(a[0]) | uint32_t(a[1]) << 8 | uint32_t(a[2]) << 16 | uint32_t(a[3]) << 24);
    if (count <= 0) return 0;
    const size_t room = tlHostBytesAvailable(points) / 12;
    return size_t(count) > room ? int(room) : count;
}
} // namespace

const void* get_course_path_points(int path) {
    const CourseTableRow* row = Row(path);
    return row != nullptr && CheckedPointCount(*row) > 0 ? row->points : nullptr;
}

int get_course_path_count(int path) {
    const CourseTableRow* row = Row(path);
    return row != nullptr ? CheckedPointCount(*row) : 0;
}

const CourseLink* get_course_path_link(int path) {
    const CourseTableRow* row = Row(path);
    return row != nullptr ? row->link : nullptr;
}

// ---- area streaming

void set_stream_area_list(int list, const AreaRecord* areas, const int32_t* entries, int32_t count) {
    if (list < 0 || list > 1) return;
    g_areaLists[list] = {areas, entries, areas != nullptr && entries != nullptr ? count : 0};
    BuildAreaGrid(list);
    g_nearCaches[list].known = false;
    BuildAreaRuns(list);
}

int32_t get_stream_area_count(int list) { return list >= 0 && list <= 1 ? g_areaLists[list].count : 0; }

AreaRuns get_stream_area_runs(int list) {
    if (list < 0 || list > 1) return {};
    const AreaList& l = g_areaLists[list];
    return {l.areas, l.count, g_areaRuns[list].data()};
}

void set_stream_prepared_model(int entry, const void* data) {
    if (entry < 0) return;
    if (size_t(entry) >= g_prepared.size()) g_prepared.resize(size_t(entry) + 1, nullptr);
    g_prepared[size_t(entry)] = data;
}

void clear_stream_prepared_models() {
    g_prepared.clear();
    g_partitionReleased = 0;
}

void set_stream_partition_released(int released) { g_partitionReleased = released; }

bool stream_entry_failed(int entry) { return g_failedEntries.count(entry) != 0; }

void draw_stream_area(int area, int list, float distance) { Want(area, list, distance, true); }

void request_stream_area(int area, int list, float distance) { Want(area, list, distance, false); }

// Candidates are the stretches of free runs between used runs, cut into pieces: an idle run
// is one entry of its candidate (its blocks add to the size, its one wait and one count to
// the score), so a candidate never starts inside an idle run. A candidate is closed only
// when the next free run would find it already larger than the need, and it scores the mean
// wait of its entries.
int find_area_blocks(int need, int /*list*/) {
    if (need < 1) need = 1;
    if (need > kStreamBlockCount) return -1;
    int best = -1;
    int64_t bestScore = 0;
    int start = -1;
    int size = 0;
    int64_t count = 0;
    int64_t sum = 0;
    auto close = [&] {
        if (size >= need) {
            const int64_t score = sum / count;
            if (best < 0 || score > bestScore) {
                best = start;
                bestScore = score;
            }
        }
        start = -1;
        size = 0;
        count = 0;
        sum = 0;
    };
    int b = 0;
    while (b < kSentinel) {
        const StreamBlock& blk = stream_blocks[b];
        const int next = std::min(NextRun(b), int(kSentinel));
        if (blk.state != STREAM_IDLE) {
            close();
            b = next;
            continue;
        }
        if (size > need) close();
        if (size == 0) start = b;
        size += next - b;
        sum += HeadWait(b);
        ++count;
        b = next;
    }
    close();
    return best;
}

void update_area_streaming() {
    // Every pass either finishes a load, gives one up or counts an error towards giving it
    // up, so the loop ends; the cap only guards against a table made inconsistent.
    for (int guard = 0; guard < 8 * kStreamBlockCount; ++guard) {
        AgePass();
        if (stream_loading == 0) {
            const int chosen = ChooseWanted(false);
            if (chosen < 0) break;
            StartLoading(chosen);
        }
        const int b = stream_loading_block;
        if (b < 0 || b >= kSentinel) {
            stream_loading = 0;
            continue;
        }
        StreamBlock& blk = stream_blocks[b];
        if (blk.state == STREAM_LOADING && !StartRead(b)) continue;
        if (blk.state != STREAM_READING) continue;

        if (ADXF_GetStatus() == ADXF_STATUS_ERROR) {
            ADXF_CloseFile(stream_handle);
            stream_handle = nullptr;
            blk.state = STREAM_LOADING;
            ++stream_error_count;
            if (stream_error_count > kUncountedErrors) ++read_error_count;
            // Bounded: an entry that keeps failing is given up instead of tried for ever.
            if (stream_error_count > kUncountedErrors + kArchiveOpenTries) GiveUp(b);
            continue;
        }
        stream_error_count = 0;
        blk.state = STREAM_RESIDENT;
        SetWait(b, 0);
        g_residentHeads.push_back(b);
        stream_loading = 2;
        ADXF_CloseFile(stream_handle);
        stream_handle = nullptr;
        const int next = ChooseWanted(true);
        if (next >= 0) {
            StartLoading(next);
        } else {
            stream_loading = 0;
            stream_loading_block = -1;
        }
    }
    stream_loading = 0;
}

void load_all_stream_areas() {
    int guard = 0;
    do {
        update_area_streaming();
        tlWaitVSync();
    } while (stream_loading != 0 && ++guard < kStreamBlockCount);
}

void request_areas_in_view(float x, float /*y*/, float z, float margin) {
    const bool skipTitleAreas = game_mode == GAME_MODE_TITLE && course_kind == 1;
    for (int list = 0; list < 2; ++list) {
        for (NearArea& a : AreasNear(list, x, z, margin)) {
            if (list == 0 && skipTitleAreas && a.area >= 9 && a.area <= 28) continue;
            const float dx = a.x - x;
            const float dz = a.z - z;
            const float d = std::sqrt(dx * dx + dz * dz);
            if (d < a.radius + margin) a.head = WantEntry(a.area, list, a.key, d, false, a.head);
        }
    }
}

void request_start_areas() {
    if (course_kind == 2) {
        if (mini_game_number < 0 || mini_game_number >= kBoxChallengeCount) return;
        const auto& range = g_StageTables.boxAreaRange[mini_game_number];
        for (int i = 0; i < range[1]; ++i) request_stream_area(range[0] + i, 0, 0.0f);
    } else if (course_kind == 1) {
        const auto& starts = g_StageTables.startPointsHX;
        if (starts.empty()) return;
        const int chosen = g_GameLinks.playerStartVariant();
        const size_t variant = chosen >= 0 && size_t(chosen) < starts.size() ? size_t(chosen) : 0;
        request_areas_in_view(starts[variant][0], starts[variant][1], starts[variant][2], 1700.0f);
    } else {
        request_areas_in_view(375.0f, 0.0f, 1696.0f, 2000.0f);
    }
}

void reset_area_streaming() {
    ResetBlocks();
    stream_loading_block = -1;
    stream_loading = 0;
    land_entry = -1;
    StageIndex = -1;
    land_requested = 0;
    land_read_pending = 0;
    stream_error_count = 0;
    g_failedEntries.clear();
    stream_enabled = 1;
}

void stop_area_streaming() {
    stream_enabled = 0;
    if (stream_loading != 0 && stream_loading_block >= 0 && stream_loading_block < kSentinel) {
        if (stream_handle != nullptr) ADXF_CloseFile(stream_handle);
        stream_handle = nullptr;
        stream_blocks[stream_loading_block].state = STREAM_WANTED;
        MarkWanted(stream_loading_block);
    }
    stream_loading = 0;
    stream_loading_block = -1;
    if (land_read_pending && land_handle != nullptr) ADXF_CloseFile(land_handle);
    land_handle = nullptr;
    land_read_pending = 0;
}

void init_land_streaming(int courseKind) {
    reset_area_streaming();
    stream_enabled = 0;
    const char* name = courseKind == 0 ? "LandHX1.AFS" : "LandHX2.AFS";
    bool mounted = false;
    for (int attempt = 0; attempt < kArchiveOpenTries && !mounted; ++attempt)
        mounted = ADXF_LoadPartition(kLandPartition, name, nullptr, kLandEntries) == 0;
    if (!mounted) ++read_error_count;
    AdxfFileHandle* handle = nullptr;
    for (int attempt = 0; attempt < kArchiveOpenTries && handle == nullptr; ++attempt)
        handle = ADXF_OpenFile(kLandPartition, 0);
    if (handle != nullptr) {
        ADXF_ReadNw32(handle, kLandSectors, reinterpret_cast<void*>(uintptr_t(kLandStagingAddress)), 1);
        for (int attempt = 0; attempt < kArchiveOpenTries && ADXF_GetStatus() != ADXF_STATUS_DONE; ++attempt) {}
        ADXF_CloseFile(handle);
        // The stage the render fixes know a reloaded picture by is the land picture's entry.
        StageIndex = 0;
        tlSetTextureBase(0);
        tlReloadTexture(kLandTextureSlot, int(kLandStagingAddress));
    } else {
        ++read_error_count;
        Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR, "land archive %s: entry 0 cannot be read", name);
    }
    land_entry = 0;
    StageIndex = 0;
    land_read_pending = 0;
    stream_enabled = 1;
}

int request_land_texture(int entry) {
    if (land_read_pending && land_handle != nullptr) ADXF_CloseFile(land_handle);
    land_handle = nullptr;
    land_read_pending = 0;
    AdxfFileHandle* handle = ADXF_OpenFile(kLandPartition, entry);
    if (handle == nullptr) return -1;
    land_handle = handle;
    land_requested = entry;
    ADXF_ReadNw32(handle, kLandSectors, reinterpret_cast<void*>(uintptr_t(kLandStagingAddress)), 1);
    land_read_pending = 1;
    return 0;
}

void update_land_streaming() {
    if (!stream_enabled) return;
    update_area_streaming();
    if (!land_read_pending) return;
    const int status = ADXF_GetStatus();
    if (status == ADXF_STATUS_DONE) {
        land_retry_count = 0;
        if (land_handle != nullptr) ADXF_CloseFile(land_handle);
        land_handle = nullptr;
        land_entry = land_requested;
        StageIndex = land_entry;
        land_read_pending = 0;
        tlSetTextureBase(0);
        tlReloadTexture(kLandTextureSlot, int(kLandStagingAddress));
    } else if (status == ADXF_STATUS_ERROR) {
        // Asked again for as long as it fails: the panel asks for a picture once and never
        // again, so a picture given up here would stay missing for the whole race. The
        // errors are counted, and the read-error notice tells the player.
        ++land_retry_count;
        if (land_retry_count > kUncountedErrors) ++read_error_count;
        request_land_texture(land_requested);
    }
}
