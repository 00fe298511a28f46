#pragma once
// The customers' table file of the kit ("tables/rides.tbl"): the spot tables of both cities
// and the arena, the destination-zone polygons of every game, the destination names and the
// seated passenger's ride motions. The cities' spots and zones come from the cities, the
// arena's from each mini-game's course (KitArenaCourse.h); no motions (the kit has no motion
// image).
#include <cstdint>
#include <string>
#include <vector>

#include "tools/kit/Manifest.h"

namespace zvkit {

inline constexpr const char* kRideTablePath = "tables/rides.tbl";
inline constexpr int kRideZoneRows = 18;
// Zones per play mode + mini-game number (0 Arcade, 1 Original, 2 + m arena mini-game m,
// 17 mini-game 15).
inline constexpr int kRideZoneCounts[kRideZoneRows] = {33, 29, 0, 0, 0, 1, 1, 1, 1, 7, 5, 3, 8, 7, 1, 1, 1, 8};
inline constexpr int kRideBoxSpotCounts[12] = {1, 1, 1, 1, 1, 10, 3, 8, 7, 1, 1, 7}; // mini-games 3-14

// The destination names; the three the original names only by initials or family take
// neutral names here (Arcade 17 and 32, Original 9).
extern const char* const kArcadeDestinationNames[33];
extern const char* const kOriginalDestinationNames[29];

bool AddRideTables(KitFiles* kit, std::string* error);
// The file's bytes, for tests that want the kit's own content.
std::vector<uint8_t> BuildRideTables();

} // namespace zvkit
