/*
 * Builds the customers' table file from the generated cities and arena courses and hands its bytes
 * to the kit. One writer serves the whole build: Begin opens a table and the Row calls after it
 * fill it, so the tables are written strictly one after another. A zone polygon spans two tables:
 * its row holds a corner count and a first corner index, while the corners gather in a shared
 * vector until their own table is opened. Arena spot rows and zone rows carry no game number, so
 * their order has to follow the counts in KitRides.h.
 */
#include "tools/kit/KitRides.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "tools/kit/KitArenaCourse.h"
#include "tools/kit/KitCatalogue.h"
#include "tools/kit/TableFileWriter.h"
#include "tools/kit/city/CityGeometry.h"

namespace zvkit {

// A name's position is its only key, so reordering the list renumbers the destinations. There are
// as many names as Arcade zones in kRideZoneCounts[0]. An entry left out would still compile but
// leave a null pointer at the end, which the strlen in BuildRideTables cannot take.
const char* const kArcadeDestinationNames[33] = {"Cable car stop TOP",
                                                 "Sail st.",
                                                 "Freshtree st.",
                                                 "Cable car stop BOTTOM",
                                                 "Sea side market",
                                                 "West side beach",
                                                 "Yacht harbor",
                                                 "Cafeteria  ",
                                                 "Pizza Parlor",
                                                 "Square park",
                                                 "Popcorn Legend",
                                                 "Shoe Rack",
                                                 "Clothing Store",
                                                 "Record Store",
                                                 "Fried Chicken Shack",
                                                 "Church",
                                                 "Heliport",
                                                 "Central Station",
                                                 "Baseball stadium",
                                                 "Police station",
                                                 "Clock Towers theater",
                                                 "Z.V. HOSPITAL",
                                                 "SKY BANK",
                                                 "BOARDERS PARADISE",
                                                 "Mall W-gate",
                                                 "Mall N-gate",
                                                 "OSMOUS HOTEL",
                                                 "Crown arena",
                                                 "Bus terminal",
                                                 "Look-out tower",
                                                 "Fire station",
                                                 "Tennis court",
                                                 "City University"};

// Positional like the Arcade list; its 29 entries match kRideZoneCounts[1].
const char* const kOriginalDestinationNames[29] = {
    "Big Hills Park",        "Pizza Parlor",         "Shoe Rack",           "Clothing Store",  "Record Store",
    "Fried Chicken Shack",   "Marine Museum",        "WAVE & BEACH",        "Used Car Shop",   "Harbor Club",
    "Marine Plaza",          "Landing Pier",         "Lighthouse",          "Police station",  "MILLENNIUM TOWER",
    "SQUARE BANK",           "Cafeteria  ",          "KINGS PARK",          "Fire station",    "Japanese Restaurant",
    "City Library",          "Parthenon Museum",     "GRAND MERCURY HOTEL", "CAMPSITE Subway", "WEST CENTRAL Station",
    "SOUTH PARKING Station", "EAST VILLAGE Station", "NORTH CAMP Station",  "Camping Village"};

namespace {

using zvtools::TableFileWriter;
using Record = TableFileWriter::Record;

// The Arcade city's spots, as the city places them on its sidewalks.
void WriteCitySpots(TableFileWriter& w, const char* tag, const std::vector<city::Spot>& spots) {
    w.Begin(tag, 24);
    for (const city::Spot& s : spots) {
        Record r;
        r.I32(s.personType).F32(s.position.x).F32(s.position.y).F32(s.position.z);
        // Destinations are signed; the cast keeps the bit pattern, so -1 would be stored as 0xFF.
        for (int8_t d : s.dest) r.U8(static_cast<uint8_t>(d));
        r.U8(0);
        w.Row(r);
    }
}

// Writes one four-cornered zone. The row has to come before the corners are pushed, because the
// vector's size at that moment is the index of the zone's first corner: the third zone written
// gets index 8.
void AddZone(TableFileWriter& w, std::vector<std::array<float, 3>>& vertices, const city::Zone& z) {
    w.Row(Record().I32(4).I32(static_cast<int32_t>(vertices.size())));
    for (const city::Vec3& v : z.corners) vertices.push_back({v.x, v.y, v.z});
}

} // namespace

std::vector<uint8_t> BuildRideTables() {
    // The games played in the two cities (the Arcade and Original rules and mini-game 15)
    // take their spots and zones from the city itself, so customers wait on its sidewalks and
    // destinations lie on its roads.
    const city::CityGeometry arcade = city::BuildCity(city::kArcadeCity);
    TableFileWriter w;
    WriteCitySpots(w, "Spots_ARCADE", arcade.spots[0]);
    WriteCitySpots(w, "Spots_ARCADE_ALT", arcade.spots[1]);
    const city::CityGeometry original = city::BuildCity(city::kOriginalCity);
    WriteCitySpots(w, "Spots_HX", original.spots[0]);
    WriteCitySpots(w, "Spots_HX_ALT", original.spots[1]);
    WriteCitySpots(w, "Spots_BOX15", {arcade.miniGameSpot});
    // The arena's games take their spots and zones from the course of each mini-game.
    w.Begin("Spots_BOX", 24);
    // m counts from mini-game 3, whose zones are row 5 of kRideZoneCounts. Mini-game 8 is m = 5:
    // it needs 10 spots and, from row 10, 5 zones, and its spots follow the five single ones of
    // games 3-7.
    for (int m = 0; m < 12; ++m) {
        const ArenaRides rides = ArenaRidesOf(3 + m);
        // A course with one spot or zone too many or too few would shift the rows of every later
        // game, so the build stops here instead.
        if (rides.spots.size() != size_t(kRideBoxSpotCounts[m]) || rides.zones.size() != size_t(kRideZoneCounts[5 + m]))
            throw std::logic_error("arena rides of mini-game " + std::to_string(3 + m) + " do not fit its table");
        for (const ArenaSpot& s : rides.spots) {
            Record r;
            r.I32(s.personType).F32(s.x).F32(s.y).F32(s.z);
            // An arena spot has a single destination, repeated in all three destination bytes.
            for (int k = 0; k < 3; ++k) r.U8(static_cast<uint8_t>(s.destination));
            r.U8(0);
            w.Row(r);
        }
    }
    std::vector<std::array<float, 3>> vertices;
    w.Begin("DestZones", 8);
    // The rows run in kRideZoneCounts order; with 33 and 29 city zones, the first arena zone (row
    // 5) is zone 62.
    for (int row = 0; row < kRideZoneRows; ++row) {
        const int n = kRideZoneCounts[row];
        if (row == 0 || row == 1) {
            for (const city::Zone& z : (row == 0 ? arcade : original).zones) AddZone(w, vertices, z);
            continue;
        }
        // Mini-game 15 reuses Arcade zones picked by index; their corners are written again, not
        // shared with row 0.
        if (row == 17) {
            for (int k : arcade.miniGameZones) AddZone(w, vertices, arcade.zones[static_cast<size_t>(k)]);
            continue;
        }
        // Row 2 + m belongs to arena mini-game m. Rows 2-4 have a count of 0, so the loop below
        // writes nothing for them.
        const std::vector<std::array<float, 3>> zones = ArenaRidesOf(row - 2).zones;
        for (int k = 0; k < n && size_t(k) < zones.size(); ++k) {
            const float cx = zones[size_t(k)][0], cy = zones[size_t(k)][1], cz = zones[size_t(k)][2];
            const float h = kArenaZoneHalf;
            w.Row(Record().I32(4).I32(static_cast<int32_t>(vertices.size())));
            // The course gives only a centre; the zone is a level square of side 2h around it, its
            // corners listed in order round the edge.
            vertices.push_back({cx - h, cy, cz - h});
            vertices.push_back({cx + h, cy, cz - h});
            vertices.push_back({cx + h, cy, cz + h});
            vertices.push_back({cx - h, cy, cz + h});
        }
    }
    w.Begin("DestZoneVertices", 12);
    for (const auto& v : vertices) w.Row(Record().F32(v[0]).F32(v[1]).F32(v[2]));
    const auto names = [&w](const char* tag, const char* const* list, int count) {
        w.Begin(tag, 32);
        for (int i = 0; i < count; ++i) {
            std::vector<uint8_t> bytes(32, 0);
            // Copying at most 31 bytes into the zeroed 32 keeps a terminating zero even for a
            // longer name, which would be cut. "EAST VILLAGE Station" takes 20 bytes and leaves 12
            // zeros.
            std::memcpy(bytes.data(), list[i], std::min<size_t>(31, std::strlen(list[i])));
            w.Row(bytes);
        }
    };
    names("DestNames_ARCADE", kArcadeDestinationNames, 33);
    names("DestNames_HX", kOriginalDestinationNames, 29);
    w.Begin("RideMotions", 4);
    for (int i = 0; i < 72; ++i) w.Row(Record().U32(0));
    return w.Build();
}

// Returns what the kit's Add returns. A mismatch found in BuildRideTables leaves as an exception,
// not through error.
bool AddRideTables(KitFiles* kit, std::string* error) {
    return kit->Add(std::string(catalogue::kDataFolder) + kRideTablePath, BuildRideTables(), error);
}

} // namespace zvkit
