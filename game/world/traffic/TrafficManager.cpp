#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "game/world/CollisionBodies.h"
#include "game/world/citylife/Crowds.h"
#include "game/world/citylife/Roadside.h"
#include "game/world/rides/Customers.h"
#include "game/world/rides/RideTables.h"
#include "game/core/GameLinks.h"
#include "game/core/GameState.h"
#include "game/core/ProgramTables.h"
#include "game/core/TableBytes.h"
#include "game/emulation/graphics/TevraShadowMgr.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/graphics/tlPrint.h"
#include "game/emulation/memory/ConsoleBytes.h"
#include "game/engine/base/Log.h"
#include "game/engine/base/ZeroedArray.h"
#include "game/world/CarWork.h"
#include "game/core/RoadPaths.h"
#include "game/world/WorldMath.h"
#include "game/world/hud/Tips.h"
#include "game/world/scene/GameCamera.h"
#include "game/world/scene/SceneLight.h"
#include "game/hostlink/ResourcePaths.h"
#include "game/world/traffic/Traffic.h"
#include "game/world/traffic/TrafficModels.h"

TrafficManager g_Traffic{};
int32_t TrafficSwitch = 0;

namespace {

constexpr int kReplayCarOnly = 4; // the replay's state that plays back the car alone

constexpr const char* kWorldTableFile = "tables/world.tbl";
constexpr const char* kModelTableFile = "tables/traffic.tbl";
constexpr int kArcadeLots = 16;
constexpr int kOriginalLots = 10;
constexpr int kBox13Lots = 9;
constexpr int kBox14Lots = 2;
constexpr int kLotBytes = 352;
constexpr int kArcadeJunctions = 34;
constexpr int kOriginalJunctions = 44;
constexpr int kJunctionBytes = 60;
constexpr int kRangeSamples = 96;
constexpr int kSampleStep = 15;

struct TrafficTables {
    bool tried = false;
    bool loaded = false;
    std::vector<ParkingLot> arcadeLots;
    std::vector<JunctionRow> arcadeJunctions;
    // Optional: empty when the file has none.
    std::vector<ParkingLot> originalLots;
    std::vector<JunctionRow> originalJunctions;
    std::vector<ParkingLot> box13Lots;
    std::vector<ParkingLot> box14Lots;
};
TrafficTables g_trafficTables;
std::vector<ParkingLot> g_lots; // the stage's slots, live copy
// Per slot of g_lots, what the frame's range test reads and what it keeps: the lots' rows are
// 352 bytes each, and the test of every frame reads from each only these.
struct LotReach {
    TlVector centre;
    float radius;
    int32_t active;
};
std::vector<LotReach> g_lotReach;

// Occupancy bitsets and range samples, one entry per path of the course table. A path's
// words, their count and whether one of them was marked since the last clear sit together,
// so a mark or a scan reads one entry; the words of all paths are one block where the heap
// has room for it, so the few words a frame marks share cache lines.
struct PathBits {
    uint32_t* words = nullptr; // null: the path got no bits
    int32_t wordCount = 0;
    // Marked since the last clear when equal to g_markRound: a clear starts a new round
    // rather than writing to every marked path's entry.
    uint32_t markedIn = 0;
};
std::vector<PathBits> g_pathBits;
uint32_t g_markRound = 1;
// The words marked since the last clear (each once: a word is listed when its first bit is
// set), so the clear of every frame touches those few words rather than every path's bits;
// and the paths that got no bits, each reported every frame.
std::vector<uint32_t*> g_markedWords;
std::vector<int32_t> g_pathsWithoutBits;
bool g_occupancyClearAll = true;
// Three words of sample bits per path. A frame writes only the paths near the taxi, so the
// buffers are taken zeroed and the words of paths never near it take no memory.
Quelm::Base::ZeroedArray<uint32_t> g_range[2];
// Per range buffer, one bit per path whose words hold a bit: the frame clears and walks only
// those paths, in path order, rather than every path of the stage.
std::vector<uint64_t> g_rangePaths[2];

using namespace TableBytes;

bool inGameTop() { return game_mode == GAME_MODE_IN_GAME && replay_flag == 0; }

float dist3(const TlVector& a, const float* b) {
    const float dx = a.x - b[0], dy = a.y - b[1], dz = a.z - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}
float dist3(const TlVector& a, const TlVector& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

int32_t pathCountOf(int32_t path) { return trafficPathCount(path); }

bool hasBits(int32_t path) {
    return path >= 0 && size_t(path) < g_pathBits.size() && g_pathBits[size_t(path)].words != nullptr;
}
bool occupied(int32_t path, int32_t node) {
    if (!hasBits(path)) return false;
    const PathBits& b = g_pathBits[size_t(path)];
    if (node < 0 || (node >> 5) >= b.wordCount) return false;
    return (b.words[node >> 5] >> (node & 31) & 1) != 0;
}
// Only for a path with bits.
bool holdsMarks(int32_t path) { return g_pathBits[size_t(path)].markedIn == g_markRound; }

void startPathNode() {
    int32_t start = 0;
    if (play_mode == 2 && mini_game_number >= 1 && mini_game_number <= 14) start = mini_game_number;
    int32_t index = 0;
    if (trafficPathCount(start) > 0) {
        nearestPathPoint(0, g_RoadPaths[start].points, trafficPathCount(start), &index, &g_CarWork.position);
    }
    // The car's own record holds it: the local search of every frame starts from here, and
    // the course drawing and the rides read it before that search first moves it.
    g_CarWork.roadPathIndex = index;
    g_Traffic.playerNode = index;
}

int randomKindOfGroup(int group) {
    static const int kFirst[3] = {1, 10, 11};
    static const int kCount[3] = {9, 1, 1};
    const int g = std::clamp(group, 0, 2);
    return kFirst[g] + (worldRand() >> 4) % kCount[g];
}

} // namespace

// ---- path helpers

int32_t trafficPathCount(int32_t path) {
    if (g_RoadPaths == nullptr || path < 0 || path >= g_RoadPathCount) return 0;
    const RoadPath& p = g_RoadPaths[path];
    if (p.points == nullptr || p.count == nullptr || *p.count <= 0) return 0;
    return *p.count;
}
const float* trafficPathPoint(int32_t path, int32_t node) {
    const int32_t n = trafficPathCount(path);
    if (n == 0) return nullptr;
    return g_RoadPaths[path].points + 3 * std::clamp(node, 0, n - 1);
}
uint32_t trafficPathFlags(int32_t path) {
    if (trafficPathCount(path) == 0 || g_RoadPaths[path].links == nullptr) return 0;
    const uint16_t* l = g_RoadPaths[path].links;
    return uint32_t(l[0]) | uint32_t(l[1]) << 16;
}
int32_t trafficPathLink(int32_t path, int word) {
    if (trafficPathCount(path) == 0 || g_RoadPaths[path].links == nullptr || word < 0 || word > 3) return 0;
    const int32_t v = g_RoadPaths[path].links[2 + word];
    return v < g_RoadPathCount ? v : 0;
}

void trafficPathRange(int32_t* first, int32_t* last) {
    int32_t a = 0, b = -1;
    if (play_mode == 0) {
        a = 1, b = 282;
    } else if (play_mode == 1) {
        a = 1, b = 314;
    } else {
        switch (mini_game_number) {
        case 9: a = 16, b = 75; break;
        case 12: a = 76, b = 79; break;
        case 13: a = 80, b = 94; break;
        case 15: a = 1, b = 282; break;
        default: break;
        }
    }
    b = std::min(b, g_RoadPathCount - 1);
    *first = a;
    *last = b;
}

// ---- tables

namespace {

const ProgramTableSpec kTrafficSpecs[] = {{"ParkingLots_ARCADE", kArcadeLots, kLotBytes, 0},
                                          {"Junctions_ARCADE", kArcadeJunctions, kJunctionBytes, 0},
                                          {"ParkingLots_HX", kOriginalLots, kLotBytes, 0, true},
                                          {"Junctions_HX", kOriginalJunctions, kJunctionBytes, 0, true},
                                          {"ParkingLots_BOX13", kBox13Lots, kLotBytes, 0, true},
                                          {"ParkingLots_BOX14", kBox14Lots, kLotBytes, 0, true}};
constexpr size_t kTrafficSpecCount = sizeof kTrafficSpecs / sizeof kTrafficSpecs[0];
// The world's file holds the scene's and the crowds' tables too.
const TableClaim kTrafficTableClaim(kTrafficSpecs, kTrafficSpecCount);

std::vector<ParkingLot> readLots(const ProgramTable* lots) {
    std::vector<ParkingLot> out;
    for (uint32_t r = 0; lots != nullptr && r < lots->rows; ++r) {
        const uint8_t* p = lots->Row(r);
        ParkingLot lot{};
        lot.rule = I32(p + 4);
        // A place count beyond the twenty places a slot holds reads only those twenty.
        lot.placeCount = std::clamp(I32(p + 8), 0, 20);
        lot.centre = {F32(p + 12), F32(p + 16), F32(p + 20)};
        lot.radius = F32(p + 24);
        lot.path = I32(p + 28);
        for (int k = 0; k < 20; ++k) {
            const uint8_t* q = p + 32 + 16 * k;
            lot.places[k] = {{F32(q), F32(q + 4), F32(q + 8)}, I32(q + 12)};
        }
        out.push_back(lot);
    }
    return out;
}

std::vector<JunctionRow> readJunctions(const ProgramTable* junctions) {
    std::vector<JunctionRow> out;
    for (uint32_t r = 0; junctions != nullptr && r < junctions->rows; ++r) {
        const uint8_t* p = junctions->Row(r);
        JunctionRow j{};
        j.centre = {F32(p), F32(p + 4), F32(p + 8)};
        for (int e = 0; e < 12; ++e) j.entries[e] = I32(p + 12 + 4 * e);
        out.push_back(j);
    }
    return out;
}

void fillTables(const ProgramTableFile& file) {
    g_trafficTables.arcadeLots = readLots(file.Find("ParkingLots_ARCADE"));
    g_trafficTables.arcadeJunctions = readJunctions(file.Find("Junctions_ARCADE"));
    g_trafficTables.originalLots = readLots(file.Find("ParkingLots_HX"));
    g_trafficTables.originalJunctions = readJunctions(file.Find("Junctions_HX"));
    g_trafficTables.box13Lots = readLots(file.Find("ParkingLots_BOX13"));
    g_trafficTables.box14Lots = readLots(file.Find("ParkingLots_BOX14"));
    g_trafficTables.loaded = true;
}

} // namespace

bool set_traffic_tables(std::vector<uint8_t> bytes, std::vector<std::string>* errors) {
    g_trafficTables = TrafficTables{};
    g_lots.clear();
    g_lotReach.clear();
    g_trafficTables.tried = true;
    ProgramTableFile file;
    if (!file.Parse(std::move(bytes), kTrafficSpecs, kTrafficSpecCount, errors)) return false;
    fillTables(file);
    return true;
}

bool set_traffic_tables(std::vector<uint8_t> bytes) { return set_traffic_tables(std::move(bytes), nullptr); }

bool load_traffic_tables() {
    if (g_trafficTables.tried) return g_trafficTables.loaded;
    // Each file on its own: traffic without its models still runs, undrawn.
    const bool loaded = LoadTableFile(kWorldTableFile, set_traffic_tables);
    g_trafficTables.tried = true;
    LoadTableFile(kModelTableFile, set_traffic_models);
    return loaded;
}

void clear_traffic_tables() {
    g_trafficTables = TrafficTables{};
    g_lots.clear();
    g_lotReach.clear();
    clear_traffic_models();
}

std::vector<ParkingLot>& trafficLots() { return g_lots; }

// ---- occupancy

namespace {

// Kept out of the per-frame clear: only a heap too full for the bits comes here.
void reportPathsWithoutBits() {
    for (int32_t p : g_pathsWithoutBits) {
        tlPrintLocate(30, 35);
        tlPrintf("StatusMemory error! No.%d \n", int(p));
    }
}

// Gives every path its words from the event heap: one block for all when it fits, else a
// block per path as far as the heap goes (a path left without is reported every frame).
void allocatePathBits(size_t paths) {
    g_pathBits.assign(paths, PathBits{});
    size_t total = 0;
    for (size_t p = 0; p < paths; ++p) total += size_t((trafficPathCount(int32_t(p)) >> 5) + 1);
    uint32_t* block = static_cast<uint32_t*>(event_heap_alloc(total * 4));
    for (size_t p = 0; p < paths; ++p) {
        const int32_t words = (trafficPathCount(int32_t(p)) >> 5) + 1;
        uint32_t* own = block != nullptr ? block : static_cast<uint32_t*>(event_heap_alloc(size_t(words) * 4));
        if (own == nullptr) continue;
        g_pathBits[p].words = own;
        g_pathBits[p].wordCount = words;
        if (block != nullptr) block += words;
    }
}

} // namespace

void clearPathOccupancy(int flag) {
    const size_t paths = size_t(std::max(g_RoadPathCount, 0));
    if (flag == 0) {
        allocatePathBits(paths);
        g_occupancyClearAll = true;
    }
    if (g_pathBits.size() != paths) {
        g_pathBits.assign(paths, PathBits{});
        g_occupancyClearAll = true;
    }
    if (g_occupancyClearAll) {
        g_pathsWithoutBits.clear();
        for (size_t p = 0; p < paths; ++p) {
            PathBits& b = g_pathBits[p];
            b.markedIn = 0;
            if (b.words == nullptr) {
                g_pathsWithoutBits.push_back(int32_t(p));
                continue;
            }
            std::memset(b.words, 0, size_t(b.wordCount) * 4);
        }
        g_markRound = 1;
        g_occupancyClearAll = false;
    } else {
        for (uint32_t* word : g_markedWords) *word = 0;
        // After the last round the entries' rounds are cleared once, so none reads as marked.
        if (++g_markRound == 0) {
            for (PathBits& b : g_pathBits) b.markedIn = 0;
            g_markRound = 1;
        }
    }
    g_markedWords.clear();
    if (!g_pathsWithoutBits.empty()) reportPathsWithoutBits();
}

void markPathNode(int32_t path, int32_t node) {
    if (!hasBits(path)) return;
    PathBits& b = g_pathBits[size_t(path)];
    if (node < 0 || (node >> 5) >= b.wordCount) return;
    uint32_t& word = b.words[node >> 5];
    if (word == 0) g_markedWords.push_back(&word);
    word |= 1u << (node & 31);
    b.markedIn = g_markRound;
}

namespace {

// Folds the marked nodes of one path's run into a scan's mask: the nodes from..to (either
// order; `step` is the scan step of `from`, counting one per node towards `to`). The run is
// read a word at a time and only its set bits are visited, so a clear road costs a word
// rather than a node.
void foldMarkedRun(int32_t path, int32_t from, int32_t to, int32_t step, int shift, uint32_t* mask) {
    const int32_t lo = std::max(std::min(from, to), 0);
    const int32_t hi = std::min(std::max(from, to), g_pathBits[size_t(path)].wordCount * 32 - 1);
    const uint32_t* words = g_pathBits[size_t(path)].words;
    for (int32_t w = lo >> 5; lo <= hi && w <= hi >> 5; ++w) {
        uint32_t bits = words[w];
        if (w == lo >> 5) bits &= ~0u << (lo & 31);
        if (w == hi >> 5) bits &= ~0u >> (31 - (hi & 31));
        for (; bits != 0; bits &= bits - 1) {
            const int32_t marked = w * 32 + std::countr_zero(bits);
            const int32_t k = step + (from <= to ? marked - from : from - marked);
            *mask |= 1u << std::min(((k - 1) >> shift) + 1, 31);
        }
    }
}

// Folds the rest of a scan that has come round to the start of a path leading back onto
// itself: from `step` to `steps` the walk goes round that path lap after lap, reading its
// nodes from the first (forward) or from the last, so each marked node is read once a lap.
void foldLaps(int32_t path, int32_t nodes, int32_t step, int32_t steps, bool forward, int shift, uint32_t* mask) {
    const int32_t hi = std::min(nodes, g_pathBits[size_t(path)].wordCount * 32) - 1;
    const uint32_t* words = g_pathBits[size_t(path)].words;
    for (int32_t w = 0; w <= hi >> 5; ++w) {
        uint32_t bits = words[w];
        if (w == hi >> 5) bits &= ~0u >> (31 - (hi & 31));
        for (; bits != 0; bits &= bits - 1) {
            const int32_t marked = w * 32 + std::countr_zero(bits);
            for (int32_t k = step + (forward ? marked : nodes - 1 - marked); k <= steps; k += nodes)
                *mask |= 1u << std::min(((k - 1) >> shift) + 1, 31);
        }
    }
}

} // namespace

uint32_t scanPathOccupancy(int32_t path, int32_t node, int32_t direction, int32_t count) {
    if (!hasBits(path)) return 0;
    const int32_t n = count < 0 ? -count : count;
    const int shift = (n >> 5) & 31;
    uint32_t mask = occupied(path, node) ? 1u : 0u;
    int32_t p = path, i = node, d = direction;
    int32_t nodes = pathCountOf(p); // of path p
    // Step k reads one node; the steps that stay on one path are read as one run.
    for (int32_t k = 1; k <= n;) {
        if (count > 0) {
            ++i;
            if (i >= nodes) {
                // Only the two successors are read: a third direction would read the
                // predecessor word as if it were a successor.
                int col = d > 1 ? 1 : (d < 0 ? 0 : d);
                int32_t next = trafficPathLink(p, col);
                if (next == 0) {
                    col ^= 1;
                    next = trafficPathLink(p, col);
                    d += 1;
                }
                if (next == 0) break;
                // A path that leads back onto itself keeps the rest of the scan on it.
                if (next == p) {
                    if (holdsMarks(p)) foldLaps(p, nodes, k, n, true, shift, &mask);
                    break;
                }
                p = next;
                nodes = pathCountOf(p);
                i = 0;
            }
            if (!hasBits(p)) break;
            // A path of no nodes still has its node 0 read once on the way through.
            const int32_t last = std::max(i, std::min(nodes - 1, i + (n - k)));
            if (holdsMarks(p)) foldMarkedRun(p, i, last, k, shift, &mask);
            k += last - i + 1;
            i = last;
        } else {
            --i;
            if (i < 0) {
                const int32_t previous = trafficPathLink(p, 2);
                if (previous == 0) break;
                if (previous == p) {
                    if (holdsMarks(p)) foldLaps(p, pathCountOf(p), k, n, false, shift, &mask);
                    break;
                }
                p = previous;
                i = pathCountOf(p) - 1;
            }
            if (!hasBits(p)) break;
            const int32_t last = i < 0 ? i : std::max(0, i - (n - k));
            if (holdsMarks(p)) foldMarkedRun(p, i, last, k, shift, &mask);
            k += i - last + 1;
            i = last;
        }
    }
    return mask;
}

int isParkingLotActive(int slot) {
    if (slot < 0 || size_t(slot) >= g_lotReach.size()) return 0;
    return g_lotReach[size_t(slot)].active != 0 ? 1 : 0;
}

// ---- density

void bumpTrafficDensity(int delta) {
    if (g_Traffic.slowTimer <= 0) return;
    g_Traffic.densityLevel = std::clamp(g_Traffic.densityLevel + delta, g_Traffic.minimumDensity, 23);
    g_Traffic.slowTimer = -180;
}

namespace {

// The spacing of a path of these flags at the present density.
int spacingOfFlags(uint32_t f) {
    static const int kBase[8] = {50, 40, 30, 20, 15, 10, 7, 5};
    // The class field has 16 values for 8 entries: larger classes read the last one.
    int base = kBase[std::min<uint32_t>((f >> 8) & 15, 7)];
    if (base >= 9) base = std::max(base - g_Traffic.densityLevel, 8);
    if (f & 0x1000) base *= 2;
    return base;
}

} // namespace

int pathSpacing(int32_t path) { return spacingOfFlags(trafficPathFlags(path)); }

// ---- spawning

int trySpawnOnPath(int mode, int32_t path, int32_t node, int32_t classSpacing, int32_t* spacing, int parity,
                   int32_t* platoon) {
    if (g_Traffic.carCount >= kMaxTrafficCars) return 0;
    const int32_t count = trafficPathCount(path);
    if (count == 0 || node < 0 || node >= count) return 0;
    static const uint8_t kMix[7][8] = {{0, 0, 0, 0, 0, 0, 1, 2}, {0, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1, 1, 1},
                                       {0, 0, 0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 1, 1, 1}, {0, 0, 0, 1, 1, 2, 2, 2},
                                       {2, 2, 2, 2, 1, 1, 1, 0}};
    const uint32_t flags = trafficPathFlags(path);
    // Rows past the table's seven read the last row rather than memory after it.
    const uint32_t row = std::min<uint32_t>((flags >> 4) & 15, 6);
    const int kind = randomKindOfGroup(kMix[row][worldRand() & 7]);
    if (kind > 9) *spacing = int32_t(float(*spacing) + 6.4f);
    const uint32_t clear = mode == 0 ? scanPathOccupancy(path, std::min(node + 10, count - 1), 0, -(*spacing + 10))
                                     : scanPathOccupancy(path, std::max(node - 10, 0), 0, *spacing + 10);
    if (clear != 0) return 0;
    const float* point = trafficPathPoint(path, node);
    if (dist3(g_CarWork.position, point) < g_Traffic.viewRange * 0.5f) return 0;
    if (*platoon != 0) {
        --*platoon;
    } else {
        *spacing = classSpacing;
    }
    const TlVector at = {point[0], point[1], point[2]};
    if (!(parity == 1 && *platoon != 0)) spawnTrafficCar(kind, path, &at);
    if (mode != 2 && node > 4 && (parity == 1 || *platoon == 0) && (flags & 0x2000) &&
        (g_Traffic.nextCarId & 0x18) != 0) {
        spawnParkedCar(randomKindOfGroup(0), path, &at);
        return 1;
    }
    return 1;
}

namespace {

// The range samples of every path (every kSampleStep-th node) packed together: the range
// test of each frame reads a few cache lines rather than one per sample. Paths are course
// data, fixed while a course is loaded; taken again at each start and whenever the path
// table moves.
struct RangeSamples {
    const RoadPath* paths = nullptr;
    int32_t count = -1;
    std::vector<float> xyz;
    std::vector<uint32_t> first; // per path, its first sample; one more entry for the end
    // Per path what the spawn walk reads of it, side by side: the course's path records hold
    // these behind two pointers each.
    struct PathFacts {
        int32_t count;
        uint32_t flags;
        int32_t predecessor;
    };
    std::vector<PathFacts> facts;
};
RangeSamples g_samples;

// The same samples by place: a square grid over the city, each cell listing its samples
// (path and sample number), so that the range test of a frame reads only the cells near the
// centre instead of every sample of every path. A sample with no place (not a number, or
// infinite) is never within range and is left out.
struct SampleGrid {
    double cell = 512.0; // wider over a very large city, so the grid stays small
    double minX = 0, minZ = 0;
    int32_t width = 0, depth = 0;
    std::vector<uint32_t> cellFirst; // per cell its first entry; one more for the end
    // Each sample's point is kept beside its number: the cells of a frame are read in a row,
    // where the points by path would be a line apart each.
    struct Entry {
        uint32_t id; // path * kRangeSamples + sample
        float at[3];
    };
    std::vector<Entry> entries;
};
SampleGrid g_sampleGrid;

void placeRangeSamples() {
    SampleGrid& g = g_sampleGrid;
    g = SampleGrid{};
    double maxX = 0, maxZ = 0;
    bool any = false;
    const size_t total = g_samples.xyz.size() / 3;
    auto placed = [](const float* at) { return std::isfinite(at[0]) && std::isfinite(at[1]) && std::isfinite(at[2]); };
    for (size_t i = 0; i < total; ++i) {
        const float* at = &g_samples.xyz[i * 3];
        if (!placed(at)) continue;
        g.minX = any ? std::min(g.minX, double(at[0])) : at[0];
        g.minZ = any ? std::min(g.minZ, double(at[2])) : at[2];
        maxX = any ? std::max(maxX, double(at[0])) : at[0];
        maxZ = any ? std::max(maxZ, double(at[2])) : at[2];
        any = true;
    }
    if (!any) return;
    g.cell = std::max({g.cell, (maxX - g.minX) / 256.0, (maxZ - g.minZ) / 256.0});
    g.width = int32_t((maxX - g.minX) / g.cell) + 1;
    g.depth = int32_t((maxZ - g.minZ) / g.cell) + 1;
    auto cellOf = [&g](const float* at) {
        return size_t(std::min(int32_t((at[2] - g.minZ) / g.cell), g.depth - 1)) * size_t(g.width) +
               size_t(std::min(int32_t((at[0] - g.minX) / g.cell), g.width - 1));
    };
    g.cellFirst.assign(size_t(g.width) * size_t(g.depth) + 1, 0);
    for (size_t i = 0; i < total; ++i)
        if (placed(&g_samples.xyz[i * 3])) ++g.cellFirst[cellOf(&g_samples.xyz[i * 3]) + 1];
    for (size_t c = 1; c < g.cellFirst.size(); ++c) g.cellFirst[c] += g.cellFirst[c - 1];
    g.entries.resize(g.cellFirst.back());
    std::vector<uint32_t> next(g.cellFirst.begin(), g.cellFirst.end() - 1);
    for (int32_t p = 0; p < g_samples.count; ++p) {
        for (uint32_t i = g_samples.first[size_t(p)]; i < g_samples.first[size_t(p) + 1]; ++i) {
            const float* at = &g_samples.xyz[size_t(i) * 3];
            if (placed(at))
                g.entries[next[cellOf(at)]++] = {uint32_t(p) * kRangeSamples + (i - g_samples.first[size_t(p)]),
                                                 {at[0], at[1], at[2]}};
        }
    }
}

// Calls visit(path, sample, point) for every sample of the grid's cells that a square of
// the range about the centre touches, made a little wider against rounding: a sample whose
// distance comes out below the range lies no further than that along each axis, up to the
// float error of the distance (far below the slack), so every sample within the range is
// among them.
template <typename Visit>
void forSamplesNear(const TlVector& centre, float range, Visit visit) {
    const SampleGrid& g = g_sampleGrid;
    if (g.width == 0 || !(range > 0.0f) || !std::isfinite(centre.x) || !std::isfinite(centre.z)) return;
    auto span = [&g](double from, double to, int32_t cells, int32_t* lo, int32_t* hi) {
        *lo = int32_t(std::clamp(std::floor(from / g.cell), 0.0, double(cells - 1)));
        *hi = int32_t(std::clamp(std::floor(to / g.cell), 0.0, double(cells - 1)));
    };
    const double reach = double(range) + 1.0 + 1e-3 * double(range);
    int32_t x0, x1, z0, z1;
    span(double(centre.x) - reach - g.minX, double(centre.x) + reach - g.minX, g.width, &x0, &x1);
    span(double(centre.z) - reach - g.minZ, double(centre.z) + reach - g.minZ, g.depth, &z0, &z1);
    for (int32_t z = z0; z <= z1; ++z) {
        const size_t row = size_t(z) * size_t(g.width);
        for (uint32_t e = g.cellFirst[row + size_t(x0)]; e < g.cellFirst[row + size_t(x1) + 1]; ++e) {
            const SampleGrid::Entry& entry = g.entries[e];
            visit(int32_t(entry.id / kRangeSamples), int(entry.id % kRangeSamples), entry.at);
        }
    }
}

bool rangeSamplesCurrent() { return g_samples.paths == g_RoadPaths && g_samples.count == g_RoadPathCount; }

// The set-up work of the spawner runs at a start or when the path table moves: kept out of
// line, so the walk of every frame spans fewer lines of code.
[[gnu::noinline, gnu::cold]] void takeRangeSamples() {
    g_samples.paths = g_RoadPaths;
    g_samples.count = g_RoadPathCount;
    g_samples.xyz.clear();
    g_samples.first.clear();
    g_samples.facts.clear();
    for (int32_t p = 0; p < std::max(g_RoadPathCount, 0); ++p) {
        g_samples.first.push_back(uint32_t(g_samples.xyz.size() / 3));
        const int32_t count = trafficPathCount(p);
        g_samples.facts.push_back({count, trafficPathFlags(p), trafficPathLink(p, 2)});
        for (int s = 0; s < kRangeSamples && s * kSampleStep < count; ++s) {
            const float* at = trafficPathPoint(p, s * kSampleStep);
            g_samples.xyz.insert(g_samples.xyz.end(), at, at + 3);
        }
    }
    g_samples.first.push_back(uint32_t(g_samples.xyz.size() / 3));
    placeRangeSamples();
}

[[gnu::noinline, gnu::cold]] void sizeRangeBuffers(size_t paths) {
    for (int b = 0; b < 2; ++b) {
        if (g_range[b].size() == paths * 3) continue;
        g_range[b].reset(paths * 3);
        g_rangePaths[b].assign(paths / 64 + 1, 0);
    }
}

[[gnu::noinline, gnu::cold]] void startSpawning() {
    // Only listed paths hold bits (a bit is set together with its path's listing, and a
    // path is unlisted when its words are cleared), so clearing those clears every word.
    for (int b = 0; b < 2; ++b) {
        for (size_t word = 0; word < g_rangePaths[b].size(); ++word)
            for (uint64_t bits = g_rangePaths[b][word]; bits != 0; bits &= bits - 1) {
                uint32_t* w = &g_range[b][(word * 64 + size_t(std::countr_zero(bits))) * 3];
                w[0] = w[1] = w[2] = 0;
            }
        std::fill(g_rangePaths[b].begin(), g_rangePaths[b].end(), 0u);
    }
    comboCount = 0;
    if (play_mode == 0 || (play_mode == 2 && mini_game_number == 15)) {
        for (int j = 0; j < 34; ++j) setJunctionLights(0, j);
        createTurntables();
    } else if (play_mode == 1) {
        for (int j = 0; j < kOriginalJunctions; ++j) setJunctionLights(1, j);
        createOriginalRailLines();
    }
}

} // namespace

void spawnAlongPaths(int flag, const TlVector* centre, float range) {
    int32_t first = 0, last = -1;
    trafficPathRange(&first, &last);
    const size_t paths = size_t(std::max(g_RoadPathCount, 0));
    if (g_range[0].size() != paths * 3 || g_range[1].size() != paths * 3) sizeRangeBuffers(paths);
    if (flag == 0 || !rangeSamplesCurrent()) takeRangeSamples();
    if (flag == 0) {
        startSpawning();
        return;
    }
    g_Traffic.bufferIndex ^= 1;
    Quelm::Base::ZeroedArray<uint32_t>& cur = g_range[g_Traffic.bufferIndex];
    const Quelm::Base::ZeroedArray<uint32_t>& old = g_range[g_Traffic.bufferIndex ^ 1];
    auto bit = [](const Quelm::Base::ZeroedArray<uint32_t>& b, int32_t p, int s) {
        return (b[size_t(p) * 3 + size_t(s >> 5)] >> (s & 31)) & 1u;
    };
    std::vector<uint64_t>& curPaths = g_rangePaths[g_Traffic.bufferIndex];
    // Calls visit(p) for the paths of curPaths in path order.
    auto forListedPaths = [&curPaths](auto visit) {
        for (size_t word = 0; word < curPaths.size(); ++word)
            for (uint64_t bits = curPaths[word]; bits != 0; bits &= bits - 1)
                visit(int32_t(word * 64 + size_t(std::countr_zero(bits))));
    };
    forListedPaths([&](int32_t p) {
        if (p < first || p > last) return;
        uint32_t* w = &cur[size_t(p) * 3];
        w[0] = w[1] = w[2] = 0;
        curPaths[size_t(p) / 64] &= ~(uint64_t(1) << (p % 64));
    });
    forSamplesNear(*centre, range, [&](int32_t p, int s, const float* at) {
        if (p < first || p > last) return;
        if (dist3(*centre, at) < range) {
            cur[size_t(p) * 3 + size_t(s >> 5)] |= 1u << (s & 31);
            curPaths[size_t(p) / 64] |= uint64_t(1) << (p % 64);
        }
    });
    // Only paths with a sample in range are listed, each once, in path order.
    forListedPaths([&](int32_t p) {
        if (p < first || p > last) return;
        const RangeSamples::PathFacts& facts = g_samples.facts[size_t(p)];
        const int32_t count = facts.count;
        const int32_t classSpacing = spacingOfFlags(facts.flags);
        for (int s = 0; s < kRangeSamples && s * kSampleStep < count; ++s) {
            if (!bit(cur, p, s)) continue;
            uint32_t behind = 0;
            if (s > 0) {
                behind = bit(cur, p, s - 1);
            } else {
                const int32_t pred = facts.predecessor;
                const int32_t pc = g_samples.facts[size_t(pred)].count;
                if (pc > 0) behind = bit(cur, pred, std::min((pc - 1) / kSampleStep, kRangeSamples - 1));
            }
            const uint32_t was = bit(old, p, s);
            const int32_t node = s * kSampleStep;
            int32_t spacing = classSpacing;
            int32_t platoon = 0;
            if (was && !behind) {
                trySpawnOnPath(2, p, node, classSpacing, &spacing, 0, &platoon);
                continue;
            }
            if (was) continue;
            int parity = 0;
            if ((worldRand() & 15) == 0) {
                spacing = 3;
                platoon = worldRand() % 3;
            }
            parity = worldRand() & 1;
            if (!behind) {
                int32_t n = std::min(14, count - node - 1);
                while (n >= 0) {
                    if (node + n >= count - spacing) {
                        n -= spacing;
                        continue;
                    }
                    if (trySpawnOnPath(1, p, node + n, classSpacing, &spacing, parity, &platoon)) n -= spacing;
                    n -= 1;
                }
            } else {
                int32_t n = std::min(node - 1, 14);
                while (n >= 0) {
                    if (node - n >= count - spacing) {
                        n -= spacing;
                        continue;
                    }
                    if (trySpawnOnPath(0, p, node - n, classSpacing, &spacing, parity, &platoon)) n -= spacing;
                    n -= 1;
                }
            }
        }
    });
}

// ---- parking lots

namespace {

// Puts the cars of a lot that has just come into range on its places. Rare, as the set-up
// below: kept out of the range test of every frame.
[[gnu::noinline, gnu::cold]] void fillParkingLot(size_t s) {
    const ParkingLot& lot = g_lots[s];
    for (int k = 0; k < lot.placeCount; ++k) {
        const int32_t heading = lot.places[k].heading;
        int kind = -1;
        switch (lot.rule) {
        case 1:
            if ((worldRand() & 3) == 0) kind = randomKindOfGroup(0);
            break;
        case 2:
            if ((worldRand() & 3) != 0) kind = randomKindOfGroup(0);
            break;
        case 3: kind = randomKindOfGroup(0); break;
        case 4:
            if ((worldRand() & 3) != 0) {
                static const uint8_t kRow3[8] = {0, 0, 0, 0, 0, 0, 0, 1};
                kind = randomKindOfGroup(kRow3[worldRand() & 7]);
            }
            break;
        case 5: kind = 0; break;
        case 6: kind = 11; break;
        case 7:
            if (s == 0) kind = k <= 10 ? 4 : 5;
            if (s == 1) kind = k <= 6 ? 5 : 6;
            break;
        default: break;
        }
        if (kind < 0) continue;
        const int32_t h = lot.rule == 7 ? int32_t(uint32_t(heading) | 0x80000000u) : heading;
        spawnLotCar(kind, int(s), lot.path, k, h);
    }
}

[[gnu::noinline, gnu::cold]] void startParkingLots() {
    load_traffic_tables();
    g_lots.clear();
    if (play_mode == 0 || (play_mode == 2 && mini_game_number == 15)) g_lots = g_trafficTables.arcadeLots;
    if (play_mode == 1) g_lots = g_trafficTables.originalLots;
    if (play_mode == 2 && mini_game_number == 13) g_lots = g_trafficTables.box13Lots;
    if (play_mode == 2 && mini_game_number == 14) g_lots = g_trafficTables.box14Lots;
    g_lotReach.clear();
    for (const ParkingLot& l : g_lots) g_lotReach.push_back({l.centre, l.radius, 0});
}

} // namespace

void updateParkingLots(int flag) {
    if (flag == 0) {
        startParkingLots();
        return;
    }
    if (play_mode == 2 && mini_game_number == 13 && g_lotReach.size() >= 9) {
        const float y = g_Traffic.centre.y;
        const int level = y < 35.0f ? 0 : (y < 105.0f ? 1 : 2);
        for (size_t s = 0; s < 9; ++s)
            g_lotReach[s].radius = int(s / 3) == level ? 500.0f : -(g_Traffic.viewRange + 30.0f);
    }
    const size_t slots = std::min(g_lotReach.size(), g_lots.size());
    for (size_t s = 0; s < slots; ++s) {
        LotReach& reach = g_lotReach[s];
        const bool in = dist3(g_Traffic.centre, reach.centre) < g_Traffic.viewRange + 30.0f + reach.radius;
        if (!in) {
            reach.active = 0;
            continue;
        }
        if (reach.active) continue;
        reach.active = 1;
        fillParkingLot(s);
    }
}

// ---- junction lights

namespace {

// One junction's lights, kept small: a frame reads every junction's record. Its stop nodes
// are the group's stops[first[0]..first[1]) for the first half of its entries (0-5) and
// stops[first[1]..first[2]) for the second (6-11).
struct JunctionLight {
    uint16_t state;
    int16_t counter; // from kLightCycle down to -1
    uint16_t first[3];
};
constexpr int16_t kLightCycle = 600;
// A junction of state 0x1000 watches the edge of the taxi's view range from its centre; the
// bit is set with the junction and never changes, so only those junctions keep a centre.
struct JunctionStop {
    int32_t path;
    int32_t node;
};
constexpr int kJunctionsPerGroup = kOriginalJunctions;
// The lights of junctions set one after another share one event: each frame walks their
// small records in a row and their stops packed behind them, rather than a scattered event
// of its own per junction.
struct JunctionLightsGroup {
    EventNode event;
    int32_t count;
    int32_t stopCount;
    int32_t watchingCount;
    JunctionLight lights[kJunctionsPerGroup];
    TlVector watchingCentres[kJunctionsPerGroup]; // of the watching junctions, in order
    JunctionStop stops[kJunctionsPerGroup * 12];
};

void resolveEntry(int e, int32_t value, int32_t* path, int32_t* node) {
    if (value > 0) {
        *path = value;
        *node = trafficPathCount(value) - 2;
    } else if (value < 0) {
        *path = (e & 1) ? 289 : 288;
        *node = -value;
    } else {
        *path = 0;
        *node = -1;
    }
}

// `centre`: the junction's own when it watches, else null.
void stepJunctionLight(JunctionLight& j, const TlVector* centre, const JunctionStop* stops) {
    if (centre != nullptr) {
        const float d = dist3(g_CarWork.position, *centre);
        if (d > g_Traffic.viewRange && d < g_Traffic.viewRange + 30.0f) {
            j.counter = 9;
            j.state = 0x1000 | 0x10;
        }
    }
    if (j.counter < 0) {
        j.state ^= 1;
        j.state &= ~0x10u;
        j.counter = kLightCycle;
    } else if (j.counter <= 179) {
        j.state |= 0x10;
    }
    const int phase = int(j.state & 1);
    const bool allRed = (j.state & 0x10) != 0;
    // Phase 0 holds the second half at red, phase 1 the first; all red both, first half first.
    auto holdAtRed = [stops](int from, int to) {
        for (int e = from; e < to; ++e) markPathNode(stops[e].path, stops[e].node);
    };
    if (allRed || phase == 1) holdAtRed(j.first[0], j.first[1]);
    if (allRed || phase == 0) holdAtRed(j.first[1], j.first[2]);
    j.counter -= 1;
}

} // namespace

void junctionLightsEvent(EventNode* node, void*) {
    JunctionLightsGroup* g = reinterpret_cast<JunctionLightsGroup*>(node);
    const TlVector* centre = g->watchingCentres;
    for (int i = 0; i < g->count; ++i) {
        JunctionLight& j = g->lights[i];
        stepJunctionLight(j, (j.state & 0x1000) ? centre++ : nullptr, g->stops);
    }
}

int junctionLightCount(const EventNode* node) {
    if (node == nullptr || node->callback != junctionLightsEvent) return 0;
    return reinterpret_cast<const JunctionLightsGroup*>(node)->count;
}

void setJunctionLights(int course, int junction) {
    const std::vector<JunctionRow>* rows = course == 0   ? &g_trafficTables.arcadeJunctions
                                           : course == 1 ? &g_trafficTables.originalJunctions
                                                         : nullptr;
    if (rows == nullptr || junction < 0 || size_t(junction) >= rows->size()) return;
    const JunctionRow& row = (*rows)[size_t(junction)];
    // Joins the group at the list's end, so the lights still act in the order they were set
    // among the other events.
    JunctionLightsGroup* g = nullptr;
    if (event_tail != nullptr && event_tail->callback == junctionLightsEvent)
        g = reinterpret_cast<JunctionLightsGroup*>(event_tail);
    if (g == nullptr || g->count == kJunctionsPerGroup) {
        g = reinterpret_cast<JunctionLightsGroup*>(set_event(sizeof(JunctionLightsGroup), junctionLightsEvent));
        if (g == nullptr) return;
        g->count = 0;
        g->stopCount = 0;
        g->watchingCount = 0;
    }
    JunctionLight& j = g->lights[g->count++];
    j.state = (junction & 1) == 0 ? 0x1000u : 0u;
    j.counter = kLightCycle;
    int32_t path[12], stop[12];
    for (int e = 0; e < 12; ++e) resolveEntry(e, row.entries[e], &path[e], &stop[e]);
    const float* a = path[0] ? trafficPathPoint(path[0], stop[0]) : nullptr;
    const float* b = path[6] ? trafficPathPoint(path[6], stop[6]) : nullptr;
    if (j.state & 0x1000) {
        g->watchingCentres[g->watchingCount++] =
            a != nullptr && b != nullptr ? TlVector{(a[0] + b[0]) * 0.5f, (a[1] + b[1]) * 0.5f, (a[2] + b[2]) * 0.5f}
                                         : row.centre;
    }
    j.first[0] = uint16_t(g->stopCount);
    for (int half = 0; half < 2; ++half) {
        for (int e = 6 * half; e < 6 * half + 6; ++e) {
            if (path[e] == 0 || stop[e] < 0) continue;
            g->stops[g->stopCount++] = {path[e], stop[e]};
        }
        j.first[half + 1] = uint16_t(g->stopCount);
    }
}

// ---- manager

namespace {

// The race start's set-up, kept out of the code of every frame.
[[gnu::noinline, gnu::cold]] void startTraffic() {
    TrafficManager& t = g_Traffic;
    t.nextCarId = 0;
    t.impactCooldown = 0;
    t.viewRange = (!inGameTop()) ? 1700.0f : 1200.0f;
    t.centre = g_CarWork.position;
    startPathNode();
    t.minimumDensity = game_mode == GAME_MODE_TITLE ? 3 : 1;
    t.densityLevel = t.minimumDensity;
    t.bonusDensity = 0;
    t.slowTimer = 0;
    t.bonusTimer = 0;
    t.slowStepOn = 1;
    t.bonusStepOn = 1;
    load_traffic_tables();
    spawnAlongPaths(0, &t.centre, t.viewRange);
    updateParkingLots(0);
    tlInitShadow(80);
    updateTunnelEnvironment(0, nullptr);
}

} // namespace

void updateTraffic(int flag) {
    TrafficManager& t = g_Traffic;
    if (flag == 0) {
        startTraffic();
        return;
    }
    const float scale = g_ViewDistanceScale > 0.0f ? g_ViewDistanceScale : 1.0f;
    float base = 1100.0f;
    if (!inGameTop()) {
        base = 1700.0f;
    } else if (play_mode == 1 && g_CarWork.position.y < 280.0f &&
               (g_CarWork.areaIndex == 73 || g_CarWork.areaIndex == 74 || g_CarWork.areaIndex == 81 ||
                g_CarWork.areaIndex == 82)) {
        base = 900.0f;
    }
    t.viewRange = scale * base;
    if (t.impactCooldown > 0) t.impactCooldown -= 1;
    const int surface = getCarSurfaceClass();
    if (surface != 2) {
        if (t.slowTimer >= 900 * int(t.slowStepOn)) {
            t.slowTimer = 0;
            if (t.densityLevel <= 22) t.densityLevel += 1;
        } else {
            t.slowTimer += 1;
        }
        if (g_CarWork.countingFlag == 1) {
            if (t.bonusTimer >= 300 * int(t.bonusStepOn)) {
                t.bonusTimer = 0;
                t.bonusDensity += 1;
                if (t.densityLevel <= 22) t.densityLevel += 1;
            } else {
                t.bonusTimer += 1;
            }
        } else {
            t.densityLevel = std::max(t.densityLevel - t.bonusDensity, t.minimumDensity);
            t.bonusDensity = 0;
            t.bonusTimer = 0;
            comboCount = 0;
        }
    }
    if (TrafficSwitch != 0 && surface != 2) spawnAlongPaths(1, &t.centre, t.viewRange);
    updateParkingLots(1);
    TlVector eye{};
    getCameraEye(&eye);
    updateTunnelEnvironment(1, &eye);
    t.playerNode = g_CarWork.roadPathIndex;
    if (inGameTop()) {
        WorldBasis b{};
        basisFromAngles(&b, 0, g_CarWork.yaw, 0);
        const float ahead = t.viewRange - 600.0f;
        t.centre = {g_CarWork.position.x + b.forward.x * ahead, g_CarWork.position.y + b.forward.y * ahead,
                    g_CarWork.position.z + b.forward.z * ahead};
    } else {
        t.centre = g_CarWork.position;
    }
}

TlVector TrafficBoxCorners[kBoxCategories][8];

void queueTrafficDraw(TrafficCar* car) {
    if (g_Traffic.drawCount < kMaxTrafficCars) g_Traffic.drawList[g_Traffic.drawCount++] = car;
}

void drawTrafficCars(int flag) {
    TrafficManager& t = g_Traffic;
    if (flag == 0) {
        t.drawCount = 0;
        t.carCount = 0;
        clearPathOccupancy(0);
        for (int s = 0; s < kBoxCategories; ++s) {
            const BoxShape& b = kTrafficBoxShapes[s];
            TlVector* c = TrafficBoxCorners[s];
            for (int up = 0; up < 2; ++up) {
                const float y = up ? b.height : 0.0f;
                c[4 * up + 0] = {-b.halfWidth, y, b.rearZ};
                c[4 * up + 1] = {b.halfWidth, y, b.rearZ};
                c[4 * up + 2] = {b.halfWidth, y, b.frontZ};
                c[4 * up + 3] = {-b.halfWidth, y, b.frontZ};
            }
        }
        return;
    }
    clearPathOccupancy(1);
    tlSelectMatrixStack(TL_MATRIX_MODEL);
    for (int i = 0; i < t.drawCount; ++i) {
        TrafficCar* car = t.drawList[i];
        if (!(car->flags & kTcParked)) {
            markPathNode(car->path, car->node);
            if (car->kind > 9) markPathNode(car->path, car->node - 1);
        }
        TlVector view{};
        tlTransformToViewSpace(&car->position, &view);
        if (inFrustumView(&view, car->viewRadius) && view.z > -1800.0f) {
            car->flags |= kTcDrawn;
            pushVehicleMatrix(car);
            if (car->kind > 15) {
                drawRailVehicle(car, 0);
            } else {
                drawTrafficCar(car, 0);
            }
            tlPopMatrix(1);
        } else {
            car->flags &= ~kTcDrawn;
        }
    }
    // A playback of the recorded car alone freezes the world: its cars stay queued as drawn.
    if (g_GameLinks.replay_control(0) != kReplayCarOnly) t.drawCount = 0;
}

// The taxi calls the traffic's special-object check every frame, but no rule of the traffic
// cars gives its objects or what it does near them.
void checkSpecialObjects(int, const TlVector*) {}
