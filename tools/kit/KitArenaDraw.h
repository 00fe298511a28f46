#pragma once
// The arena's drawing: the course archive "binc3.afs" of drawn areas, with the arena's rows
// of the stage table ("AreaList_BOX_0", "BoxAreaRange"), the course model image
// "polhx3.bin" holding the scenery list, the course texture image "texhx3.bin" and the
// road-spline image "splhx3.bin" the arena's path rows point into. The land pictures are the
// Original city's ("landhx2.afs"), which the arena shares.
//
// Each mini-game draws a fixed range of area list 0; its course (KitArenaCourse.h) is cut
// into that many runs along its longer side, and each run's ground squares and wall panels
// are one area's model, so that what is drawn is the ground and the walls the car meets.
// Mini-games 7 and 11 share a range and a course.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/kit/Manifest.h"

namespace zvkit {

inline constexpr const char* kArenaArchivePath = "data/binc3.afs";
inline constexpr const char* kArenaCourseModelsPath = "data/data_little/polhx3.bin";
inline constexpr const char* kArenaCourseTexturesPath = "data/data_little/texhx3.bin";
inline constexpr const char* kArenaSplinesPath = "data/data_little/splhx3.bin";
inline constexpr int kArenaAreaRows = 130;
inline constexpr int kArenaPathRows = 106;
inline constexpr int kArenaSceneryRows = 6;
inline constexpr int kArenaChallenges = 16;

// The area range each mini-game (0-15) draws from area list 0: first area and count. The
// last one, mini-game 15, is played in the Arcade city and names no area of the arena.
struct ArenaDrawRange {
    int32_t first, count;
};
extern const ArenaDrawRange kArenaDrawRanges[kArenaChallenges];

// The arena's road paths that carry traffic: the rows each mini-game's traffic runs on
// (first to last), and the paths the kit fills, mini-game 12's loop road; every other row
// has no points.
struct ArenaTrafficRange {
    int game, first, last;
};
extern const ArenaTrafficRange kArenaTrafficRanges[3];
struct ArenaTrafficPath {
    int row = 0;
    uint32_t flags = 0; // speed class, kind mix and spacing class
    uint16_t next[2] = {}, previous = 0, neighbour = 0;
    std::vector<std::array<float, 3>> points;
};
std::vector<ArenaTrafficPath> ArenaTrafficPaths();

// The arena's rows of "tables/stage.tbl", in the table's record layouts.
struct ArenaStageRows {
    std::vector<Bytes> paths;      // 106 rows of 20 bytes
    std::vector<Bytes> areas;      // 130 rows of 24 bytes (list 1 is empty)
    std::vector<uint32_t> scenery; // 6 model addresses
    std::vector<Bytes> ranges;     // "BoxAreaRange": 16 rows of 8 bytes
};

// Adds the four files and fills the rows.
bool AddArenaDrawing(KitFiles* kit, ArenaStageRows* rows, std::string* error);

// Checks the arena's drawing from the bytes of the kit: the archive and its area rows
// (each entry a whole model that lies inside its area's sphere), each mini-game's range
// (the rows of "BoxAreaRange"), and that what each mini-game draws is its collision
// course: every drawn triangle lies on a polygon of the course's collision grid, and every
// ground and wall polygon of the grid is drawn. Also the scenery models, the texture list's
// end entry and the path rows inside the spline image.
void ValidateArenaDrawing(const std::map<std::string, Bytes>& files, std::vector<std::string>* problems);

} // namespace zvkit
