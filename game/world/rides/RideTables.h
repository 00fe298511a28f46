#pragma once
// The customers' course data of the kit ("tables/rides.tbl"): the spot tables of every game,
// the destination-zone polygons per play mode and mini-game, and the destination names of
// both cities. Each table is checked against the counts below and against the zones its
// spots name; a missing or faulty file leaves no spot, zone or name.
#include <cstdint>
#include <string>
#include <vector>

#include "game/emulation/graphics/TlTypes.h"

struct CustomerSpot;

constexpr int kArcadeSpots = 246;
constexpr int kArcadeAltSpots = 202;
constexpr int kOriginalSpots = 246;
constexpr int kFirstSpotBoxGame = 3;
constexpr int kSpotBoxGames = 12; // mini-games 3-14
inline constexpr int kBoxSpotCounts[kSpotBoxGames] = {1, 1, 1, 1, 1, 10, 3, 8, 7, 1, 1, 7};
constexpr int kBox15Spots = 1;

// Zone rows are indexed by play mode + mini-game number: 0 Arcade city, 1 Original city,
// 2 + m arena mini-game m, 17 mini-game 15 (in the Arcade city).
constexpr int kZoneRows = 18;
inline constexpr int kZoneCounts[kZoneRows] = {33, 29, 0, 0, 0, 1, 1, 1, 1, 7, 5, 3, 8, 7, 1, 1, 1, 8};
constexpr int kArcadeNames = 33;
constexpr int kOriginalNames = 29;
constexpr uint32_t kSpotRecordBytes = 24;
constexpr uint32_t kNameRecordBytes = 32;

constexpr const char* kRideTableFile = "tables/rides.tbl";

enum SpotTableId : int32_t {
    kSpotsArcade = 0,
    kSpotsArcadeAlt = 1,
    kSpotsOriginal = 2,
    kSpotsOriginalAlt = 3,
    kSpotsBox15 = 4,
    kSpotsBoxFirst = 5, // then one per mini-game 3-14
    kSpotTableCount = kSpotsBoxFirst + kSpotBoxGames,
};

struct ZonePolygon {
    std::vector<TlVector> corners;
    std::vector<float> xz; // the corners as x, z pairs for the crossing test
};

int totalZoneCount();
int zoneRowStart(int row);
int totalBoxSpots();

bool loadRideTables();
bool setRideTables(std::vector<uint8_t> bytes, std::vector<std::string>* errors = nullptr);
void clearRideTables();
bool rideTablesLoaded();

// A constant spot table; null when it has none. Its state and placement fields are a
// template: the game works on a copy.
const std::vector<CustomerSpot>* spotTable(int table);
// The zones of a zone row (empty without tables or for a row out of range).
const std::vector<ZonePolygon>& zoneRow(int row);
// The ride motions of the seated passenger by row (0 when the table has none).
uint32_t rideMotionRow(int row);
constexpr int kRideMotionRows = 72;
// The name of a destination of a city (play mode 0 or 1); "" when there is none.
const char* getDestinationName(int playMode, int id);
