#pragma once
// The course collision grid: the collision image's polygon grid (ground and wall polygons)
// and wall grid (vertical segments and round posts), read in emulated memory at the console
// addresses of each course kind, and the queries every moving thing asks: the ground under
// a point (with a step climb), a ray cast, a reflecting sweep, the push out of walls, and
// the course areas. Main thread only; each result is a static record valid until the next
// query of its kind.
#include <cstdint>

#include "game/emulation/graphics/TlTypes.h"

// The collision image is loaded here (the course's "colHX" file).
constexpr uint32_t kCollisionImageAddress = 0x0CB40000u;
// Bytes of the loaded image; every read stays inside them, and 0 (no image) reads nothing.
// Set by the stage loader from what the file gave.
extern uint32_t CollisionImageBytes;

constexpr int kSurfaceAttributeCount = 22;
constexpr int32_t kSurfaceSlope = 13;
struct SurfaceAttribute {
    const char* name;
    float restitution;
};
extern const SurfaceAttribute kSurfaceAttributes[kSurfaceAttributeCount];

// Eight words; a position (x, z) lies in cell (floor(x / size) - minX) + width x
// (floor(z / size) - minZ), an index outside 0..count-1 being no cell.
struct CollisionGridHeader {
    int32_t minX, minZ, maxX, maxZ;
    int32_t width, height;
    int32_t count;
    float cellSize;
};
int32_t collisionCellIndex(const CollisionGridHeader& header, float x, float z);

constexpr uint32_t kArcadePolygonCells = 0x0CD5A3D8u;
constexpr uint32_t kArcadeWallCells = 0x0CDF6150u;
constexpr uint32_t kOriginalPolygonCells = 0x0CDC1EC8u;
constexpr uint32_t kOriginalWallCells = 0x0CE36B90u;
extern const CollisionGridHeader kArcadePolygonGrid;
extern const CollisionGridHeader kArcadeWallGrid;
extern const CollisionGridHeader kOriginalPolygonGrid;
extern const CollisionGridHeader kOriginalWallGrid;
constexpr int kArenaMiniGames = 15;
constexpr int kArenaGridHeaders = 28;
extern const uint32_t kArenaPolygonCells[kArenaMiniGames];
extern const uint32_t kArenaWallCells[kArenaMiniGames];
extern const int32_t kArenaPolygonHeaderIndex[kArenaMiniGames];
extern const int32_t kArenaWallHeaderIndex[kArenaMiniGames];
// The arena's headers, filled from the mini-games' table file ("tables/arena.tbl", read
// when an arena course is first set up); a header with no cells refuses its mini-game.
extern CollisionGridHeader ArenaGridHeaders[kArenaGridHeaders];

// Record sizes of the image.
constexpr uint32_t kCollisionPolygonBytes = 76;
constexpr uint32_t kWallSegmentBytes = 32;
constexpr uint32_t kWallPostBytes = 28;

// Ground query result: attribute -1 = no ground.
struct GroundInfo {
    float x;
    float height;
    float z;
    TlVector normal;
    float groundHeight;
    int32_t attribute;
};
extern GroundInfo g_GroundInfo;

struct SweepResult {
    TlVector firstPoint;
    TlVector firstNormal;
    float firstFraction;
    int32_t firstAttribute;
    TlVector lastPoint;
    TlVector lastNormal;
    float lastFraction; // of the movement left after the last hit
    int32_t lastAttribute;
    int32_t attributeMask;
};
extern SweepResult g_SweepResult;

struct SegmentHit {
    TlVector point;
    TlVector normal;
    float fraction;
    int32_t attribute;
};
extern SegmentHit g_SegmentHit;

// A wall segment or post as read from the image (heights without their flag bits).
struct WallSegment {
    float nx, nz;
    float startX, startZ;
    float offset;
    float top, bottom;
    float length;
    bool ignoreFromBehind; // bit 0 of the top height
    bool soft;             // bit 0 of the bottom height
};
struct WallPost {
    float x, z;
    float radius;
    float top, bottom;
};
// The wall cell under (x, z): counts of segments and posts (0 when there is none).
int wallCellAt(float x, float z, int32_t* segments, int32_t* posts);
bool readWallSegment(float x, float z, int32_t i, WallSegment* out);
bool readWallPost(float x, float z, int32_t i, WallPost* out);

// Picks the grids of `course_kind` (in the arena by `mini_game_number`) and builds the
// host grids; returns 0 when the kind has no grids (every query then finds nothing).
int initCourseCollision();
const GroundInfo* getGroundInfo(const TlVector* position, float stepHeight);
const SegmentHit* intersectGround(const TlVector* start, const TlVector* delta, float radius);
const SweepResult* sweepWalls(TlVector* point, TlVector* movement, float bounce, float radius);
// Returns 1 when the position moved.
int pushOutOfWalls(TlVector* position, float radius);

// Area quads: four XZ corners each (8 x f32), filled from the course tables.
constexpr int kArcadeAreaCount = 25;
constexpr int kOriginalAreaCount = 96;
extern const float* AreaQuadsArcade;   // kArcadeAreaCount x 8 floats
extern const float* AreaQuadsOriginal; // kOriginalAreaCount x 8 floats
int32_t findAreaArcade(const TlVector* position, int32_t previousArea);
int32_t findAreaOriginal(const TlVector* position, int32_t previousArea);
// corners: count x (x, z) pairs.
int pointInPolygon(const TlVector* point, const float* corners, int32_t count);
