#pragma once
// The arena's ground and walls ("colhx3.bin") and the 28 grid headers the mini-games select
// (table "ArenaGridHeaders" of "tables/arena.tbl"). Each of mini-games 0-14 has a course of
// its own: flat road (or, in mini-game 0, a run-up ramp high above a long landing road)
// around its start, its goal points and targets, closed by walls. The cell tables stand at
// the console addresses the game looks for them; the records and cells follow the last
// table. Headers 0-2 are the ones the game's data names as examples; the others are sized
// to each course and to the room before the next cell table.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/kit/Manifest.h"

namespace zvkit {

inline constexpr const char* kArenaCollisionPath = "data/data_little/colhx3.bin";
inline constexpr uint32_t kArenaCollisionAddress = 0x0CB40000u;
inline constexpr int kArenaGames = 15;
inline constexpr int kArenaHeaderCount = 28;

// A mini-game's course: ground strips, flat across x, each rising linearly from y0 at z0 to
// y1 at z1, and four walls round the rectangle inside which the ground lies. The collision
// image and the drawn areas ("binc3.afs") are both written from it.
struct ArenaStrip {
    float x0, x1, z0, z1, y0, y1;
};
struct ArenaCourse {
    float x0, x1, z0, z1;      // inside the walls
    float wallBottom, wallTop; // the walls' extent
    std::vector<ArenaStrip> ground;
};
ArenaCourse ArenaCourseOf(int game);
// The side of the square tiles the ground is cut into (the collision's and the drawing's).
inline constexpr float kArenaTile = 400.0f;

struct ArenaGridHeader {
    int32_t minX, minZ, maxX, maxZ, width, height, count;
    float cellSize;
};

// The cell-table addresses and header numbers each mini-game selects (polygon, wall).
extern const uint32_t kArenaPolygonCellTables[kArenaGames];
extern const uint32_t kArenaWallCellTables[kArenaGames];
extern const int kArenaPolygonHeaderOf[kArenaGames];
extern const int kArenaWallHeaderOf[kArenaGames];

// Where the customers of a mini-game (3-14) wait and where they ride to, on its course: each
// spot with its person type and its destination zone (every slot the same), each zone a
// square of side 2 x kArenaZoneHalf around its centre, in the order of the game's zone ids.
struct ArenaSpot {
    int32_t personType;
    float x, y, z;
    int8_t destination;
};
struct ArenaRides {
    std::vector<ArenaSpot> spots;
    std::vector<std::array<float, 3>> zones;
};
inline constexpr float kArenaZoneHalf = 200.0f;
// How far from a goal point of mini-games 10 and 11 the next customer waits.
inline constexpr float kArenaWaitAside = 60.0f;
ArenaRides ArenaRidesOf(int game);

// The 28 headers, in header-number order.
std::vector<ArenaGridHeader> ArenaGridHeaders();
// The collision image.
Bytes BuildArenaCollision();
// Checks the image against the headers of the table file: every grid's cell table inside
// the image, every cell and record it reaches inside the image and well formed, and ground
// under every mini-game's course.
void ValidateArenaCollision(const Bytes& image, const std::vector<ArenaGridHeader>& headers,
                            std::vector<std::string>* problems);

} // namespace zvkit
