// Course collision grid and ground queries.
#include "game/world/CourseCollision.h"

#include <bit>
#include <cmath>
#include <optional>
#include <span>
#include <vector>

#include "game/core/CellIndex.h"
#include "game/core/GameState.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/memory/ConsoleBytes.h"
#include "game/emulation/memory/MainMemory.h"
#include "game/world/CollisionBodies.h"
#include "game/world/minigames/ArenaTables.h"
#include "game/emulation/graphics/TlVectorOps.h"

using zv::emu::LoadLE16;
using zv::emu::LoadLE32;

uint32_t CollisionImageBytes = 0;

const SurfaceAttribute kSurfaceAttributes[kSurfaceAttributeCount] = {
    {"#road", 0},      {"#rokata", 0},     {"#kabe", 1},      {"#grass", 0},    {"#shougai", 0},   {"#water", 0},
    {"#ikenai", 1},    {"#puddle", 0},     {"#tuti", 0},      {"#suna", 0},     {"#hodou", 0},     {"#rock", 0},
    {"#jump", 0},      {"#slope", 0},      {"#sea", 0},       {"#ice", 0},      {"#high_road", 0}, {"#tosub_slop", 0},
    {"#sub_slope", 0}, {"#tosub_hodo", 0}, {"#sub_hodou", 0}, {"#sub_road", 0},
};

const CollisionGridHeader kArcadePolygonGrid = {-157, -142, 164, 140, 322, 283, 91126, 100.0f};
const CollisionGridHeader kArcadeWallGrid = {-157, -142, 164, 138, 322, 281, 90482, 100.0f};
const CollisionGridHeader kOriginalPolygonGrid = {-58, -53, 82, 73, 141, 127, 17907, 150.0f};
const CollisionGridHeader kOriginalWallGrid = {-86, -80, 123, 110, 210, 191, 40110, 100.0f};

const uint32_t kArenaPolygonCells[kArenaMiniGames] = {
    0x0CBB5E0C, 0x0CC88260, 0x0CBDFA0C, 0x0CBD9E40, 0x0CC82854, 0x0CBC2C60, 0x0CB85168, 0x0CB47D38,
    0x0CBECDCC, 0x0CB6BB3C, 0x0CBA91AC, 0x0CB47D38, 0x0CC760B0, 0x0CC7A004, 0x0CC20E94,
};
const uint32_t kArenaWallCells[kArenaMiniGames] = {
    0x0CCBB454, 0x0CCFC0D4, 0x0CCCDB1C, 0x0CCC8E1C, 0x0CCFA4FC, 0x0CCC2FA4, 0x0CCABC94, 0x0CC8A8C8,
    0x0CCCF13C, 0x0CC9F8C4, 0x0CCB38B4, 0x0CC8A8C8, 0x0CCEE450, 0x0CCF9294, 0x0CCD8FF0,
};
const int32_t kArenaPolygonHeaderIndex[kArenaMiniGames] = {4, 13, 7, 6, 12, 5, 2, 0, 8, 1, 3, 0, 10, 11, 9};
const int32_t kArenaWallHeaderIndex[kArenaMiniGames] = {18, 27, 21, 20, 26, 19, 16, 14, 22, 15, 17, 14, 24, 25, 23};

CollisionGridHeader ArenaGridHeaders[kArenaGridHeaders] = {};

GroundInfo g_GroundInfo = {0, 0, 0, {0, 1, 0}, 0, -1};
SweepResult g_SweepResult = {};
SegmentHit g_SegmentHit = {{0, 0, 0}, {0, 1, 0}, 1.0f, -1};

const float* AreaQuadsArcade = nullptr;
const float* AreaQuadsOriginal = nullptr;

namespace {

// The grids are one list of records each, cut into the cells the console's table lists by a
// table of where each listed cell's run starts. Only a few cells in a hundred are listed, so
// an empty cell costs a bit of `cells` and nothing more.
// A listed cell's run is read with the next one's start, which ends it: the two sit side by
// side with what else a query needs of the cell, so a lookup reads one place.
struct PolygonRun {
    uint32_t start = 0;
    uint32_t ground = 0; // how many of its first polygons are ground polygons
};
struct WallRun {
    uint32_t start = 0;
    uint32_t postsFrom = 0; // its segments run up to here, its posts on from it
};
struct PolygonGrid {
    ListedCells cells;
    std::vector<PolygonRun> runs; // listed + 1 entries: listed cell i holds [runs[i].start, runs[i + 1].start)
    std::vector<const uint8_t*> polygons;
};
struct WallGrid {
    ListedCells cells;
    std::vector<WallRun> runs; // listed + 1 entries, as above
    std::vector<const uint8_t*> records;
};

// One cell as the queries read it.
struct PolygonCell {
    int32_t ground = 0;
    std::span<const uint8_t* const> polygons; // ground polygons first
};
struct WallCell {
    std::span<const uint8_t* const> segments;
    std::span<const uint8_t* const> posts;
};

CollisionGridHeader polygonHeader = {};
CollisionGridHeader wallHeader = {};
PolygonGrid polygonGrid;
WallGrid wallGrid;
bool outlinesDerived = false;

float loadF32(const uint8_t* p, uint32_t offset) { return std::bit_cast<float>(LoadLE32(p + offset)); }
int32_t loadS32(const uint8_t* p, uint32_t offset) { return static_cast<int32_t>(LoadLE32(p + offset)); }
int16_t loadS16(const uint8_t* p, uint32_t offset) { return static_cast<int16_t>(LoadLE16(p + offset)); }

// The host bytes of a console record when all of it lies inside the loaded image; else
// null. A damaged address or count, or no image at all, thus reads nothing rather than past
// the image.
const uint8_t* imageRecord(uint32_t address, uint64_t size) {
    if (address == 0 || size > 0xFFFFFFFFull) return nullptr;
    const uint64_t end = static_cast<uint64_t>(kCollisionImageAddress) + CollisionImageBytes;
    if (address < kCollisionImageAddress || address + size > end) return nullptr;
    return static_cast<const uint8_t*>(tlToHostAddressChecked(static_cast<uintptr_t>(address), size));
}

bool validHeader(const CollisionGridHeader& h) {
    return h.width > 0 && h.height > 0 && h.count > 0 && static_cast<int64_t>(h.width) * h.height == h.count &&
           h.cellSize > 0.0f && std::isfinite(h.cellSize);
}

// The cells to which the console's table gives a record list, in cell order. Most of a grid
// is empty (a null address, which reads nothing); the index keeps runs for these cells only.
std::vector<uint32_t> listedCells(const uint8_t* table, size_t count) {
    std::vector<uint32_t> cells;
    for (size_t c = 0; c < count; ++c)
        if (LoadLE32(table + 4 * c) != 0) cells.push_back(static_cast<uint32_t>(c));
    return cells;
}

// Each listed cell of the console's table is one item of the index, listing its own records
// in the table's order; a record the image cannot hold is left out.
void buildPolygonGrid(uint32_t cellsAddress) {
    const uint8_t* table = imageRecord(cellsAddress, static_cast<uint64_t>(polygonHeader.count) * 4);
    if (table == nullptr) return;
    const auto count = static_cast<size_t>(polygonHeader.count);
    const std::vector<uint32_t> listed = listedCells(table, count);
    std::vector<uint16_t> groundKept(listed.size(), 0);
    auto listCell = [&](size_t item, auto&& put) {
        const size_t c = listed[item];
        const uint8_t* cell = imageRecord(LoadLE32(table + 4 * c), 12);
        if (cell == nullptr) return;
        const int16_t total = loadS16(cell, 8);
        const int16_t ground = loadS16(cell, 10);
        if (total <= 0 || ground < 0 || ground > total) return;
        const uint8_t* list = imageRecord(LoadLE32(table + 4 * c) + 12, static_cast<uint64_t>(total) * 4);
        if (list == nullptr) return;
        uint16_t kept = 0;
        for (int16_t i = 0; i < total; ++i) {
            // Cells that share a record share its host bytes: an address always maps to the
            // same place in the image.
            const uint8_t* poly = imageRecord(LoadLE32(list + 4 * i), kCollisionPolygonBytes);
            if (poly == nullptr) continue;
            put(item, poly);
            if (i < ground) ++kept;
        }
        groundKept[item] = kept;
    };
    std::vector<uint32_t> starts;
    buildCellIndex(listed.size(), listed.size(), listCell, &starts, &polygonGrid.polygons);
    polygonGrid.runs.resize(starts.size());
    for (size_t item = 0; item < starts.size(); ++item)
        polygonGrid.runs[item] = {starts[item], item < listed.size() ? groundKept[item] : 0u};
    polygonGrid.cells.assign(count, listed);
}

// As the polygon grid; a cell's segments come first and its posts after them, as the table
// lists them.
void buildWallGrid(uint32_t cellsAddress) {
    const uint8_t* table = imageRecord(cellsAddress, static_cast<uint64_t>(wallHeader.count) * 4);
    if (table == nullptr) return;
    const auto count = static_cast<size_t>(wallHeader.count);
    const std::vector<uint32_t> listed = listedCells(table, count);
    std::vector<uint32_t> segmentsKept(listed.size(), 0);
    auto listCell = [&](size_t item, auto&& put) {
        const size_t c = listed[item];
        const uint32_t address = LoadLE32(table + 4 * c);
        const uint8_t* cell = imageRecord(address, 4);
        if (cell == nullptr) return;
        const int16_t segments = loadS16(cell, 0);
        const int16_t postCount = loadS16(cell, 2);
        if (segments < 0 || postCount < 0) return;
        const uint8_t* list = imageRecord(address + 4, (static_cast<uint64_t>(segments) + postCount) * 4);
        if (list == nullptr) return;
        uint32_t kept = 0;
        for (int32_t i = 0; i < segments + postCount; ++i) {
            const bool isPost = i >= segments;
            const uint8_t* rec = imageRecord(LoadLE32(list + 4 * i), isPost ? kWallPostBytes : kWallSegmentBytes);
            if (rec == nullptr) continue;
            put(item, rec);
            if (!isPost) ++kept;
        }
        segmentsKept[item] = kept;
    };
    std::vector<uint32_t> starts;
    buildCellIndex(listed.size(), listed.size(), listCell, &starts, &wallGrid.records);
    wallGrid.runs.resize(starts.size());
    for (size_t item = 0; item < starts.size(); ++item)
        wallGrid.runs[item] = {starts[item], starts[item] + (item < listed.size() ? segmentsKept[item] : 0u)};
    wallGrid.cells.assign(count, listed);
}

PolygonCell polygonCellOf(size_t c) {
    const int64_t item = polygonGrid.cells.itemOf(c);
    if (item < 0) return PolygonCell{};
    const auto i = static_cast<size_t>(item);
    const std::span<const uint8_t* const> all(polygonGrid.polygons);
    const PolygonRun& run = polygonGrid.runs[i];
    const uint32_t end = polygonGrid.runs[i + 1].start;
    return PolygonCell{static_cast<int32_t>(run.ground), all.subspan(run.start, end - run.start)};
}

std::optional<PolygonCell> polygonCellAt(float x, float z) {
    if (polygonGrid.runs.empty()) return std::nullopt;
    const int32_t i = collisionCellIndex(polygonHeader, x, z);
    if (i < 0) return std::nullopt;
    return polygonCellOf(static_cast<size_t>(i));
}

std::optional<WallCell> wallCellRecord(float x, float z) {
    if (wallGrid.runs.empty()) return std::nullopt;
    const int32_t i = collisionCellIndex(wallHeader, x, z);
    if (i < 0) return std::nullopt;
    const int64_t item = wallGrid.cells.itemOf(static_cast<size_t>(i));
    if (item < 0) return WallCell{};
    const auto c = static_cast<size_t>(item);
    const std::span<const uint8_t* const> all(wallGrid.records);
    const WallRun& run = wallGrid.runs[c];
    const uint32_t end = wallGrid.runs[c + 1].start;
    return WallCell{all.subspan(run.start, run.postsFrom - run.start), all.subspan(run.postsFrom, end - run.postsFrom)};
}
struct Polygon {
    TlVector normal;
    float d;
    float radius;
    TlVector v[4];
    int32_t attribute;
    int32_t count; // vertices used: 3 (the last three slots) or 4
    // "Vertex 0" of the radius tests is the first vertex in use: a triangle leaves slot 0
    // empty.
    const TlVector* first() const { return count == 3 ? &v[1] : &v[0]; }
    int used() const { return count == 3 ? 3 : 4; }
};

Polygon readPolygon(const uint8_t* p) {
    Polygon out;
    out.normal = {loadF32(p, 0), loadF32(p, 4), loadF32(p, 8)};
    out.d = loadF32(p, 12);
    out.radius = loadF32(p, 16);
    for (int i = 0; i < 4; ++i) out.v[i] = {loadF32(p, 20 + 12 * i), loadF32(p, 24 + 12 * i), loadF32(p, 28 + 12 * i)};
    out.attribute = loadS32(p, 68);
    out.count = loadS32(p, 72);
    return out;
}

WallSegment readSegment(const uint8_t* p) {
    WallSegment s;
    s.nx = loadF32(p, 0);
    s.nz = loadF32(p, 4);
    s.startX = loadF32(p, 8);
    s.startZ = loadF32(p, 12);
    s.offset = loadF32(p, 16);
    s.top = loadF32(p, 20);
    s.bottom = loadF32(p, 24);
    s.length = loadF32(p, 28);
    s.ignoreFromBehind = (LoadLE32(p + 20) & 1u) != 0;
    s.soft = (LoadLE32(p + 24) & 1u) != 0;
    return s;
}

WallPost readPost(const uint8_t* p) {
    return {loadF32(p, 8), loadF32(p, 12), loadF32(p, 16), loadF32(p, 20), loadF32(p, 24)};
}

// The y component of (a - p) x (b - p): not negative when p lies on the inner side of the
// edge a -> b of a polygon wound so that its normal points up.
float edgeCrossXZ(float ax, float az, float bx, float bz, float px, float pz) {
    const float ux = ax - px, uz = az - pz;
    const float vx = bx - px, vz = bz - pz;
    return uz * vx - ux * vz;
}

bool insideXZ(const Polygon& poly, float px, float pz) {
    const TlVector* v = poly.first();
    const int n = poly.used();
    for (int i = 0; i < n; ++i) {
        const TlVector& a = v[i];
        const TlVector& b = v[(i + 1) % n];
        if (edgeCrossXZ(a.x, a.z, b.x, b.z, px, pz) < 0.0f) return false;
    }
    return true;
}

constexpr int kKeptGround = 10;
constexpr float kFar = 3.4e37f;

struct RayHit {
    bool hit = false;
    float t = 0.0f;
    TlVector normal{};
    int32_t attribute = -1;
};

TlVector courseCross(const TlVector& a, const TlVector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
TlVector courseSub(const TlVector& a, const TlVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// The XZ ends of a segment s..s+v (start x, start z, end x, end z), in world units and in
// cells.
struct SegmentEnds {
    float world[4];
    float cells[4];
};

// Cells crossed by the XZ segment s..s+v, each with the fraction at which the ray enters it.
int walkCells(const TlVector& s, const TlVector& v, const SegmentEnds& ends, int32_t* cells, float* entry,
              int maxCells) {
    const float size = polygonHeader.cellSize;
    int64_t cx = static_cast<int64_t>(std::floor(ends.cells[0]));
    int64_t cz = static_cast<int64_t>(std::floor(ends.cells[1]));
    const int64_t ex = static_cast<int64_t>(std::floor(ends.cells[2]));
    const int64_t ez = static_cast<int64_t>(std::floor(ends.cells[3]));
    const int stepX = v.x > 0 ? 1 : (v.x < 0 ? -1 : 0);
    const int stepZ = v.z > 0 ? 1 : (v.z < 0 ? -1 : 0);
    auto firstT = [&](float p, float d, int64_t c, int step) {
        if (step == 0) return kFar;
        const float edge = static_cast<float>(step > 0 ? c + 1 : c) * size;
        return (edge - p) / d;
    };
    // The steps to the next cell edge are worked out on the first step: most segments end in
    // the cell they start in and never take one.
    bool stepping = false;
    float tX = 0.0f, tZ = 0.0f, dX = 0.0f, dZ = 0.0f;
    float t = 0.0f;
    int n = 0;
    while (n < maxCells) {
        const int64_t ix = cx - polygonHeader.minX;
        const int64_t iz = cz - polygonHeader.minZ;
        const int64_t index = ix + static_cast<int64_t>(polygonHeader.width) * iz;
        cells[n] = (ix >= 0 && iz >= 0 && index >= 0 && index < polygonHeader.count) ? static_cast<int32_t>(index) : -1;
        entry[n] = t;
        ++n;
        if ((cx == ex && cz == ez) || !(t < 1.0f)) break;
        if (!stepping) {
            tX = firstT(s.x, v.x, cx, stepX);
            tZ = firstT(s.z, v.z, cz, stepZ);
            dX = stepX != 0 ? size / std::fabs(v.x) : kFar;
            dZ = stepZ != 0 ? size / std::fabs(v.z) : kFar;
            stepping = true;
        }
        if (tX < tZ) {
            t = tX;
            tX += dX;
            cx += stepX;
        } else {
            t = tZ;
            tZ += dZ;
            cz += stepZ;
        }
        if (!(t <= 1.0f)) break;
    }
    return n;
}

// The plane across a ray, in which a polygon's outline is tested: made only when a polygon's
// plane is crossed ahead of the best hit so far, which most rays never reach.
struct AcrossRay {
    TlVector right, up;
};

AcrossRay acrossRay(const TlVector& v, float length) {
    const TlVector f = {v.x / length, v.y / length, v.z / length};
    const TlVector helper = std::fabs(f.y) > 0.9f ? TlVector{0, 0, 1} : TlVector{0, 1, 0};
    TlVector right = courseCross(helper, f);
    const float rl = std::sqrt(tlvec::Dot(right, right));
    right = {right.x / rl, right.y / rl, right.z / rl};
    return {right, courseCross(f, right)};
}

RayHit castRay(const TlVector& s, const TlVector& v, float r, float limit) {
    RayHit result;
    const float length = std::sqrt(tlvec::Dot(v, v));
    if (length == 0.0f || polygonGrid.runs.empty()) return result;
    // The cell walk turns coordinates into cell numbers: a position or movement far off any
    // grid (or not a number) crosses no cell, and neither does one whose cell number would
    // not fit, as under a grid of very small cells.
    // The ends in cells are worked out once, for this check and the walk.
    constexpr float kReach = 1e9f;
    SegmentEnds ends = {{s.x, s.z, s.x + v.x, s.z + v.z}, {}};
    for (int i = 0; i < 4; ++i) {
        if (!(std::fabs(ends.world[i]) < kReach)) return result;
        ends.cells[i] = ends.world[i] / polygonHeader.cellSize;
        if (!(std::fabs(ends.cells[i]) < kReach)) return result;
    }
    std::optional<AcrossRay> across;
    struct Projected {
        float x, y;
    };
    auto project = [&](const TlVector& p) {
        const TlVector d = courseSub(p, s);
        return Projected{tlvec::Dot(d, across->right), tlvec::Dot(d, across->up)};
    };

    constexpr int kMaxCells = 10;
    int32_t cells[kMaxCells];
    float entry[kMaxCells];
    const int n = walkCells(s, v, ends, cells, entry, kMaxCells);
    float best = limit;
    float reach = length * limit + r;
    for (int c = 0; c < n; ++c) {
        if (c > 0 && !(best > limit * entry[c])) break;
        if (cells[c] < 0) continue;
        for (const uint8_t* raw : polygonCellOf(static_cast<size_t>(cells[c])).polygons) {
            const Polygon poly = readPolygon(raw);
            const TlVector toV0 = courseSub(*poly.first(), s);
            if (!(std::sqrt(tlvec::Dot(toV0, toV0)) < reach + poly.radius)) continue;
            const float b = tlvec::Dot(v, poly.normal);
            if (!(b < 0.0f)) continue;
            const float t = -(tlvec::Dot(poly.normal, s) + poly.d - r) / b;
            if (!(t < best) || t < r / b) continue;
            if (!across) across = acrossRay(v, length);
            const TlVector* pv = poly.first();
            const int used = poly.used();
            // Each corner is projected once; the edges then pair them round the outline.
            Projected q[4] = {};
            q[0] = project(pv[0]);
            if (q[0].x * q[0].x + q[0].y * q[0].y > poly.radius * poly.radius) continue;
            for (int i = 1; i < used; ++i) q[i] = project(pv[i]);
            bool inside = true;
            for (int i = 0; i < used && inside; ++i) {
                const Projected& a = q[i];
                const Projected& e = q[(i + 1) % used];
                if (a.x * e.y - a.y * e.x > 0.0f) inside = false;
            }
            if (!inside) continue;
            best = t;
            result = {true, t, poly.normal, poly.attribute};
            reach = length * t + r;
        }
    }
    return result;
}

float restitutionOf(int32_t attribute) {
    return attribute >= 0 && attribute < kSurfaceAttributeCount ? kSurfaceAttributes[attribute].restitution : 0.0f;
}
int32_t attributeBit(int32_t attribute) { return attribute >= 0 && attribute < 31 ? (1 << attribute) : 0; }

} // namespace

int32_t collisionCellIndex(const CollisionGridHeader& h, float x, float z) {
    if (!(h.cellSize > 0.0f) || h.count <= 0) return -1;
    const double fx = std::floor(static_cast<double>(x) / h.cellSize);
    const double fz = std::floor(static_cast<double>(z) / h.cellSize);
    if (!(std::fabs(fx) < 1e9 && std::fabs(fz) < 1e9)) return -1;
    const int64_t index =
        (static_cast<int64_t>(fx) - h.minX) + static_cast<int64_t>(h.width) * (static_cast<int64_t>(fz) - h.minZ);
    return index >= 0 && index < h.count ? static_cast<int32_t>(index) : -1;
}

int initCourseCollision() {
    polygonGrid = {};
    wallGrid = {};
    polygonHeader = {};
    wallHeader = {};
    if (!outlinesDerived) {
        deriveBodyWallOutlines();
        outlinesDerived = true;
    }

    uint32_t polygonTable = 0, wallTable = 0;
    CollisionGridHeader ph{}, wh{};
    switch (course_kind) {
    case COURSE_ARCADE:
        ph = kArcadePolygonGrid, wh = kArcadeWallGrid;
        polygonTable = kArcadePolygonCells, wallTable = kArcadeWallCells;
        break;
    case COURSE_ORIGINAL:
        ph = kOriginalPolygonGrid, wh = kOriginalWallGrid;
        polygonTable = kOriginalPolygonCells, wallTable = kOriginalWallCells;
        break;
    case COURSE_ARENA:
        if (mini_game_number < 0 || mini_game_number >= kArenaMiniGames) return 0;
        loadArenaTables();
        ph = ArenaGridHeaders[kArenaPolygonHeaderIndex[mini_game_number]];
        wh = ArenaGridHeaders[kArenaWallHeaderIndex[mini_game_number]];
        polygonTable = kArenaPolygonCells[mini_game_number];
        wallTable = kArenaWallCells[mini_game_number];
        break;
    default:
        // Any other kind (-1 above all) has no header of its own; reading one from beside
        // the arena table would give a grid of nonsense.
        return 0;
    }
    if (!validHeader(ph) || !validHeader(wh)) return 0;
    polygonHeader = ph;
    wallHeader = wh;
    buildPolygonGrid(polygonTable);
    buildWallGrid(wallTable);
    return 1;
}

// ---------------------------------------------------------------- ground

const GroundInfo* getGroundInfo(const TlVector* p, float step) {
    g_GroundInfo.attribute = -1;
    const std::optional<PolygonCell> cell = polygonCellAt(p->x, p->z);
    if (!cell || cell->ground == 0) return &g_GroundInfo;

    struct Kept {
        const uint8_t* poly;
        float h;
    } kept[kKeptGround];
    int keptCount = 0;
    float highestBelow = -kFar;
    int below = -1;
    int lowest = -1;
    for (int32_t i = 0; i < cell->ground; ++i) {
        const Polygon poly = readPolygon(cell->polygons[static_cast<size_t>(i)]);
        if (poly.attribute == kSurfaceSlope) continue;
        const float dx = p->x - poly.first()->x;
        const float dz = p->z - poly.first()->z;
        if (dx * dx + dz * dz > poly.radius * poly.radius) continue;
        if (!insideXZ(poly, p->x, p->z)) continue;
        if (poly.normal.y == 0.0f) continue; // a vertical polygon has no height here
        const float h = -(poly.d + poly.normal.x * p->x + poly.normal.z * p->z) / poly.normal.y;
        if (!(h > highestBelow)) continue;
        if (keptCount == kKeptGround) {
            // Full: the entry farthest from the query height makes room (or the new one is
            // dropped when it is the farthest).
            int far = 0;
            for (int k = 1; k < kKeptGround; ++k) {
                if (std::fabs(kept[k].h - p->y) > std::fabs(kept[far].h - p->y)) far = k;
            }
            if (std::fabs(h - p->y) >= std::fabs(kept[far].h - p->y)) continue;
            for (int k = far; k + 1 < kKeptGround; ++k) kept[k] = kept[k + 1];
            --keptCount;
        }
        kept[keptCount++] = {cell->polygons[static_cast<size_t>(i)], h};
        highestBelow = -kFar;
        below = -1;
        lowest = -1;
        for (int k = 0; k < keptCount; ++k) {
            if (kept[k].h <= p->y && kept[k].h > highestBelow) highestBelow = kept[k].h, below = k;
            if (lowest < 0 || kept[k].h < kept[lowest].h) lowest = k;
        }
    }
    if (keptCount == 0) return &g_GroundInfo;

    int current = below >= 0 ? below : lowest;
    float height = below >= 0 ? p->y : kept[lowest].h;
    for (int pass = 0; pass <= kKeptGround; ++pass) {
        bool changed = false;
        for (int k = keptCount - 1; k >= 0; --k) {
            if (kept[k].h > height && kept[k].h - height <= step) {
                current = k;
                height = kept[k].h;
                changed = true;
            }
        }
        if (!changed) break;
    }
    const Polygon ground = readPolygon(kept[current].poly);
    g_GroundInfo = {p->x, kept[current].h, p->z, ground.normal, kept[current].h, ground.attribute};
    return &g_GroundInfo;
}

// ---------------------------------------------------------------- ray cast and sweep

const SegmentHit* intersectGround(const TlVector* s, const TlVector* v, float r) {
    const RayHit hit = castRay(*s, *v, r, 1.0f);
    if (!hit.hit) {
        g_SegmentHit.attribute = -1;
        return &g_SegmentHit;
    }
    g_SegmentHit = {{s->x + v->x * hit.t, s->y + v->y * hit.t, s->z + v->z * hit.t}, hit.normal, hit.t, hit.attribute};
    return &g_SegmentHit;
}

const SweepResult* sweepWalls(TlVector* point, TlVector* move, float bounce, float r) {
    TlVector p = *point;
    TlVector m = *move;
    float c = 1.0f;
    int hits = 0;
    TlVector lastPoint{}, lastNormal{};
    int32_t lastAttribute = -1;
    int32_t mask = 0;
    for (int reflections = 0;; ++reflections) {
        if (reflections >= 100000) {
            *point = p;
            *move = m;
            g_SweepResult.attributeMask = mask;
            return &g_SweepResult;
        }
        const RayHit hit = castRay(p, m, r, c);
        if (!hit.hit) break;
        p = {p.x + m.x * hit.t, p.y + m.y * hit.t, p.z + m.z * hit.t};
        const TlVector& n = hit.normal;
        const float b = tlvec::Dot(m, n);
        const float k = -(b * (1.0f + bounce * restitutionOf(hit.attribute)));
        m = {m.x + k * n.x, m.y + k * n.y, m.z + k * n.z};
        if (hits == 0) {
            g_SweepResult.firstPoint = p;
            g_SweepResult.firstNormal = n;
            g_SweepResult.firstFraction = hit.t;
            g_SweepResult.firstAttribute = hit.attribute;
        }
        ++hits;
        lastPoint = p;
        lastNormal = n;
        lastAttribute = hit.attribute;
        c -= hit.t;
        mask |= attributeBit(hit.attribute);
    }
    if (hits > 0) {
        g_SweepResult.lastPoint = lastPoint;
        g_SweepResult.lastNormal = lastNormal;
        g_SweepResult.lastFraction = c;
        g_SweepResult.lastAttribute = lastAttribute;
    } else {
        g_SweepResult.firstAttribute = -1;
        g_SweepResult.lastAttribute = -1;
        g_SweepResult.lastFraction = 1.0f;
    }
    g_SweepResult.attributeMask = mask;
    p = {p.x + m.x * c, p.y + m.y * c, p.z + m.z * c};
    *point = p;
    *move = m;
    return &g_SweepResult;
}

// ---------------------------------------------------------------- walls

int wallCellAt(float x, float z, int32_t* segments, int32_t* posts) {
    const std::optional<WallCell> cell = wallCellRecord(x, z);
    *segments = cell ? static_cast<int32_t>(cell->segments.size()) : 0;
    *posts = cell ? static_cast<int32_t>(cell->posts.size()) : 0;
    return cell ? 1 : 0;
}

bool readWallSegment(float x, float z, int32_t i, WallSegment* out) {
    const std::optional<WallCell> cell = wallCellRecord(x, z);
    if (!cell || i < 0 || static_cast<size_t>(i) >= cell->segments.size()) return false;
    *out = readSegment(cell->segments[static_cast<size_t>(i)]);
    return true;
}

bool readWallPost(float x, float z, int32_t i, WallPost* out) {
    const std::optional<WallCell> cell = wallCellRecord(x, z);
    if (!cell || i < 0 || static_cast<size_t>(i) >= cell->posts.size()) return false;
    *out = readPost(cell->posts[static_cast<size_t>(i)]);
    return true;
}

int pushOutOfWalls(TlVector* p, float r) {
    const std::optional<WallCell> cell = wallCellRecord(p->x, p->z);
    if (!cell) return 0;
    float frontDepth = 0.0f;
    TlVector frontNormal{};
    float backDepth = kFar;
    TlVector backNormal{};
    float cornerDepth = kFar;
    TlVector cornerDir{};
    for (const uint8_t* raw : cell->segments) {
        const WallSegment s = readSegment(raw);
        if (s.top < p->y || p->y < s.bottom - r) continue;
        const float g = s.offset + s.nx * p->x + s.nz * p->z;
        if (!(g > -r && g < r)) continue;
        const float e = (s.startX - p->x) * s.nz - (s.startZ - p->z) * s.nx;
        if (e < 0.0f && e > -r) {
            const float dx = p->x - s.startX, dz = p->z - s.startZ;
            const float m = std::sqrt(dx * dx + dz * dz);
            if (m < r && m > 0.0f && r - m < cornerDepth) {
                cornerDepth = r - m;
                cornerDir = {dx / m, 0.0f, dz / m};
            }
        } else if (e >= 0.0f && e < s.length) {
            const float depth = r - g;
            if (depth > r) {
                if (depth < backDepth) backDepth = depth, backNormal = {s.nx, 0.0f, s.nz};
            } else if (depth > frontDepth) {
                frontDepth = depth, frontNormal = {s.nx, 0.0f, s.nz};
            }
        }
    }
    int moved = 0;
    if (frontDepth > 0.0f) {
        p->x += frontNormal.x * frontDepth;
        p->z += frontNormal.z * frontDepth;
        moved = 1;
    } else if (backDepth < 2.0f * r) {
        p->x += backNormal.x * backDepth;
        p->z += backNormal.z * backDepth;
        moved = 1;
    } else if (cornerDepth < r) {
        p->x += cornerDir.x * cornerDepth;
        p->z += cornerDir.z * cornerDepth;
        moved = 1;
    }
    for (const uint8_t* raw : cell->posts) {
        const WallPost post = readPost(raw);
        const float reach = post.radius + r;
        const float dx = p->x - post.x, dz = p->z - post.z;
        const float m = std::sqrt(dx * dx + dz * dz);
        if (!(m < reach)) continue;
        // A centre exactly on the post's has no direction of its own: out along +x.
        const float ux = m > 0.0f ? dx / m : 1.0f;
        const float uz = m > 0.0f ? dz / m : 0.0f;
        p->x = post.x + ux * reach;
        p->z = post.z + uz * reach;
        return 1;
    }
    return moved;
}

// ---------------------------------------------------------------- areas

namespace {
bool inQuad(const float* q, const TlVector* p) {
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        if (edgeCrossXZ(q[2 * i], q[2 * i + 1], q[2 * j], q[2 * j + 1], p->x, p->z) < 0.0f) return false;
    }
    return true;
}

int32_t findArea(const float* quads, int32_t count, int pairs, const TlVector* p, int32_t previous) {
    if (quads == nullptr) return -1;
    int32_t down = previous >= 0 && previous < count ? previous : 0;
    int32_t up = (down + 1) % count;
    for (int k = 0; k < pairs; ++k) {
        if (inQuad(quads + 8 * down, p)) return down;
        if (inQuad(quads + 8 * up, p)) return up;
        down = (down - 1 + count) % count;
        up = (up + 1) % count;
    }
    return -1;
}
} // namespace

int32_t findAreaArcade(const TlVector* p, int32_t previous) {
    return findArea(AreaQuadsArcade, kArcadeAreaCount, 13, p, previous);
}

int32_t findAreaOriginal(const TlVector* p, int32_t previous) {
    return findArea(AreaQuadsOriginal, kOriginalAreaCount, 48, p, previous);
}

int pointInPolygon(const TlVector* p, const float* c, int32_t n) {
    static constexpr uint8_t kCrossing[9][9] = {
        {0, 0, 0, 0, 2, 0, 0, 0, 3}, {0, 0, 0, 0, 2, 0, 0, 2, 1}, {0, 0, 0, 0, 2, 0, 3, 1, 1},
        {0, 0, 0, 0, 2, 2, 0, 0, 0}, {2, 2, 2, 2, 2, 2, 2, 2, 2}, {0, 0, 0, 2, 2, 0, 1, 1, 1},
        {0, 0, 3, 0, 2, 1, 0, 0, 0}, {0, 2, 1, 0, 2, 1, 0, 0, 0}, {3, 1, 1, 0, 2, 1, 0, 0, 0},
    };
    if (c == nullptr || n <= 0) return 0;
    auto classOf = [&](int i) {
        const float x = c[2 * i], z = c[2 * i + 1];
        const int cx = x < p->x ? 0 : (x == p->x ? 1 : 2);
        const int cz = z < p->z ? 0 : (z == p->z ? 3 : 6);
        return cx + cz;
    };
    int crossings = 0;
    for (int32_t e = 0; e < n; ++e) {
        // Edges (c[i+1], c[i]), then the closing edge (c[0], c[n-1]).
        const int a = e + 1 < n ? e + 1 : 0;
        const int b = e + 1 < n ? e : n - 1;
        int v = kCrossing[classOf(a)][classOf(b)];
        if (v == 3) {
            const float ax = c[2 * a], az = c[2 * a + 1], bx = c[2 * b], bz = c[2 * b + 1];
            const float x = ax + (p->z - az) * (bx - ax) / (bz - az);
            v = x < p->x ? 0 : (x > p->x ? 1 : 2);
        }
        if (v == 2) return 1;
        crossings += v;
    }
    return crossings & 1;
}
