#pragma once
// Writes the Arcade city's course files from its geometry: the collision image, the road
// splines with the path rows that point into them, the course archive of drawn pieces with
// the area rows, the course model and texture images, the roadside objects, the ending
// replay, the land pictures and the taxi's sound bank; and the city's own table file and
// manifest.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/kit/ByteWriter.h"
#include "tools/kit/Manifest.h"
#include "tools/kit/city/CityGeometry.h"

namespace zvkit::city {

// The Arcade city's rows of the stage table file, in the table's record layouts.
struct CityStageRows {
    std::vector<Bytes> paths;    // 290 rows of 20 bytes
    std::vector<Bytes> areas[2]; // 255 and 240 rows of 24 bytes
    std::vector<uint32_t> scenery[2];
    // The paths a car off the road is put back on: the guide path and the lanes.
    int32_t snapFirst = 0;
    int32_t snapCount = 0;
};

// Console addresses and rooms of the Arcade city's images.
inline constexpr uint32_t kSplineAddress = 0x0C328000u;
inline constexpr uint32_t kSplineRoom = 0x0C390000u - kSplineAddress;
inline constexpr uint32_t kCourseModelAddress = 0x0C5E0000u;
inline constexpr uint32_t kCourseModelRoom = 0x0C870000u - kCourseModelAddress; // the taxi's sound bank follows
inline constexpr uint32_t kCollisionAddress = 0x0CB40000u;
inline constexpr uint32_t kCollisionRoom = 0x0CE90000u - kCollisionAddress;
inline constexpr uint32_t kArcadePolygonCells = 0x0CD5A3D8u;
inline constexpr uint32_t kArcadeWallCells = 0x0CDF6150u;
inline constexpr uint32_t kObjectsAddress = 0x0CE90000u;
inline constexpr uint32_t kObjectsBytes = 0x8000u;
inline constexpr uint32_t kReplayAddress = 0x0C30C000u;
inline constexpr uint32_t kReplayBytes = 0x1C000u;
inline constexpr uint32_t kReplayPlayedFrames = 5400; // the entries the game plays of the room
inline constexpr uint32_t kTaxiSoundAddress = 0x0C870000u;
inline constexpr uint32_t kLandEntries = 41;
inline constexpr uint32_t kLandEntryBytes = 16 * 2048;
inline constexpr int kSceneryRows = 45;
inline constexpr int kObjectGroups = 63;
// Record sizes of the world's tables.
inline constexpr uint32_t kSpotBytes = 40;
inline constexpr uint32_t kZoneBytes = 4 + 4 * 12;
inline constexpr uint32_t kParkingLotBytes = 32 + 20 * 16;
inline constexpr uint32_t kJunctionBytes = 12 + 12 * 4;
inline constexpr uint32_t kCrowdPointBytes = 20;
// One stream block stands for this many bytes of a piece's model.
inline constexpr uint32_t kStreamBlockBytes = 2048;

// Course-model addresses the game's code names for the Arcade city.
struct PinnedModel {
    uint32_t address;
    const char* user;
};
inline constexpr PinnedModel kArcadeCourseModels[] = {
    {0x0C5E0000u, "animated landmark"}, {0x0C5E0600u, "roadside breakable"},  {0x0C627F40u, "flyer body"},
    {0x0C629978u, "flyer rotor"},       {0x0C62A1E8u, "cable-car turntable"},
};

// The Original city's: its collision cell tables, the course models the game's code names
// and its one scenery list.
inline constexpr uint32_t kOriginalPolygonCells = 0x0CDC1EC8u;
inline constexpr uint32_t kOriginalWallCells = 0x0CE36B90u;
inline constexpr PinnedModel kOriginalCourseModels[] = {
    {0x0C5E0000u, "first animated object"},
    {0x0C5ECBB0u, "second animated object"},
};
inline constexpr int kOriginalSceneryRows = 81;

// The file names (under data/) the city writes.
inline constexpr const char* kWorldTablePath = "tables/world.tbl";
// The Arcade city's spots and zones as the city lays them out, beside the manifest: the
// validator checks them against the ground, and the game reads its own spots and zones from
// the rides' table file, so they stay out of the game's data.
inline constexpr const char* kCityPlacesPath = "cityplaces.tbl";
inline constexpr const char* kCityManifestPath = "city.txt";
inline constexpr const char* kOriginalManifestPath = "city-original.txt";

// The Arcade city's files and the world table file; given the Original city, the world
// table file also holds its area quads ("AreaQuads_HX"), parking lots, junction lights and
// crowd points.
bool AddArcadeCity(const CityGeometry& g, KitFiles* kit, CityStageRows* rows, std::string* error,
                   const CityGeometry* original = nullptr);
// The Original city's course files (the "2" images, archive and land pictures, its replays)
// and its manifest; its spots and zones go to the ride tables, its rows to the stage table.
bool AddOriginalCity(const CityGeometry& g, KitFiles* kit, CityStageRows* rows, std::string* error);

// The geometry's collision image, built alone (tests read it through the game's queries).
bool BuildCollisionImage(const CityGeometry& g, Bytes* out, std::string* error);

} // namespace zvkit::city
