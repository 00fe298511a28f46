// Course collision images ("colHX<n>.BIN") as the stage loader leaves them: the image at its
// console address, bounded by the bytes the file gave. A collision image holds its grids' cell
// tables at fixed addresses far into the image, so the input is laid out sparsely around
// them: the first byte picks the course (0-14 an arena mini-game, whose two grid headers come
// next as 2 x 8 words, as the mini-games' table file gives them; 15 the Arcade city, 16 the
// Original city, whose headers the program holds); two 32-bit lengths split the rest into
// the part laid at the image's start (records and cell lists), the part laid at the polygon
// grid's cell table and the part laid at the wall grid's. The image ends with the last part
// given; everything else in it is zero. The grids are built and every query the game makes
// is asked at the points the records start with and across the grid.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "game/app/flow/GameModes.h"
#include "game/emulation/memory/MainMemory.h"
#include "game/world/CourseCollision.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

constexpr uint32_t kMemoryEnd = 0x0C000000u + kTlMainMemorySize;

CollisionGridHeader ReadHeader(const uint8_t* p) {
    CollisionGridHeader h;
    h.minX = int32_t(zvfuzz::Le32(p));
    h.minZ = int32_t(zvfuzz::Le32(p + 4));
    h.maxX = int32_t(zvfuzz::Le32(p + 8));
    h.maxZ = int32_t(zvfuzz::Le32(p + 12));
    h.width = int32_t(zvfuzz::Le32(p + 16));
    h.height = int32_t(zvfuzz::Le32(p + 20));
    h.count = int32_t(zvfuzz::Le32(p + 24));
    const uint32_t bits = zvfuzz::Le32(p + 28);
    std::memcpy(&h.cellSize, &bits, 4);
    return h;
}

// The grid rule of the mini-games' table reader.
bool TableGrid(const CollisionGridHeader& h) {
    return h.width == int64_t(h.maxX) - h.minX + 1 && h.height == int64_t(h.maxZ) - h.minZ + 1 && h.width > 0 &&
           h.height > 0 && int64_t(h.count) == int64_t(h.width) * h.height && h.cellSize > 0.0f;
}

void Ask(float x, float y, float z, float dx, float dz, float radius) {
    TlVector p = {x, y, z};
    (void)getGroundInfo(&p, 5.0f);
    TlVector delta = {dx, -50.0f, dz};
    (void)intersectGround(&p, &delta, radius);
    TlVector moving = p;
    TlVector movement = {dx, 0.0f, dz};
    (void)sweepWalls(&moving, &movement, 0.5f, radius);
    TlVector pushed = p;
    (void)pushOutOfWalls(&pushed, radius);
    int32_t segments = 0, posts = 0;
    wallCellAt(x, z, &segments, &posts);
    WallSegment segment;
    WallPost post;
    for (int32_t i = -1; i <= segments && i < 64; ++i) (void)readWallSegment(x, z, i, &segment);
    for (int32_t i = -1; i <= posts && i < 64; ++i) (void)readWallPost(x, z, i, &post);
}

float F32(const uint8_t* p) {
    float f;
    const uint32_t bits = zvfuzz::Le32(p);
    std::memcpy(&f, &bits, 4);
    return std::isfinite(f) ? f : 0.0f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zvfuzz::Once([] { tlInitLibraryHX(); });
    if (size < 1) return 0;
    const int course = data[0] % 17;
    ++data;
    --size;
    uint32_t polygonCells, wallCells;
    CollisionGridHeader polygonGrid, wallGrid;
    if (course < kArenaMiniGames) {
        if (size < 64) return 0;
        polygonGrid = ReadHeader(data);
        wallGrid = ReadHeader(data + 32);
        data += 64;
        size -= 64;
        // Headers the mini-games' table file refuses never reach the collision.
        if (!TableGrid(polygonGrid) || !TableGrid(wallGrid)) return 0;
        ArenaGridHeaders[kArenaPolygonHeaderIndex[course]] = polygonGrid;
        ArenaGridHeaders[kArenaWallHeaderIndex[course]] = wallGrid;
        polygonCells = kArenaPolygonCells[course];
        wallCells = kArenaWallCells[course];
        course_kind = COURSE_ARENA;
        mini_game_number = course;
    } else {
        const bool arcade = course == 15;
        polygonGrid = arcade ? kArcadePolygonGrid : kOriginalPolygonGrid;
        wallGrid = arcade ? kArcadeWallGrid : kOriginalWallGrid;
        polygonCells = arcade ? kArcadePolygonCells : kOriginalPolygonCells;
        wallCells = arcade ? kArcadeWallCells : kOriginalWallCells;
        course_kind = arcade ? COURSE_ARCADE : COURSE_ORIGINAL;
    }
    if (size < 8) return 0;
    const size_t records = std::min<size_t>(zvfuzz::Le32(data), size - 8);
    const size_t polygonSize = std::min<size_t>(zvfuzz::Le32(data + 4), size - 8 - records);
    const uint8_t* recordPart = data + 8;
    const uint8_t* polygonPart = recordPart + records;
    const uint8_t* wallPart = polygonPart + polygonSize;
    const size_t wallSize = size - 8 - records - polygonSize;
    ZV_FUZZ_CHECK(wallCells > polygonCells && wallCells + wallSize <= kMemoryEnd);

    uint8_t* image = static_cast<uint8_t*>(tlToHostAddress(kCollisionImageAddress));
    const size_t polygonAt = polygonCells - kCollisionImageAddress;
    const size_t wallAt = wallCells - kCollisionImageAddress;
    // A part running into the next one's place is cut there.
    const size_t recordEnd = std::min(records, polygonAt);
    const size_t polygonEnd = std::min(polygonAt + polygonSize, wallAt);
    const size_t end = wallSize > 0 ? wallAt + wallSize : polygonSize > 0 ? polygonEnd : recordEnd;
    std::memset(image, 0, end);
    std::memcpy(image, recordPart, recordEnd);
    std::memcpy(image + polygonAt, polygonPart, polygonEnd - polygonAt);
    std::memcpy(image + wallAt, wallPart, wallSize);
    CollisionImageBytes = uint32_t(end);

    initCourseCollision();
    // The input's own points first (the polygon part's first floats), then a walk over the
    // grid's cells and just past its edges.
    for (size_t i = 0; i + 20 <= std::min<size_t>(records, 100); i += 20)
        Ask(F32(recordPart + i), F32(recordPart + i + 4), F32(recordPart + i + 8), F32(recordPart + i + 12),
            F32(recordPart + i + 16), 1.5f);
    const CollisionGridHeader& g = polygonGrid;
    if (g.width > 0 && g.height > 0 && std::isfinite(g.cellSize) && g.cellSize > 0 && g.cellSize < 1e6f) {
        const int stepsX = std::min(g.width + 2, 24), stepsZ = std::min(g.height + 2, 24);
        for (int i = 0; i < stepsX; ++i)
            for (int j = 0; j < stepsZ; ++j) {
                const float x = (float(g.minX) + float(i - 1) * float(g.width + 2) / float(stepsX) + 0.5f) * g.cellSize;
                const float z =
                    (float(g.minZ) + float(j - 1) * float(g.height + 2) / float(stepsZ) + 0.5f) * g.cellSize;
                Ask(x, 10.0f, z, g.cellSize, -g.cellSize, 2.0f);
            }
    }
    TlVector p = {0, 0, 0};
    (void)findAreaArcade(&p, -1);
    (void)findAreaOriginal(&p, 3);

    course_kind = -1;
    initCourseCollision();
    CollisionImageBytes = 0;
    return 0;
}
