#pragma once
// The sample city in a few numbers: a square grid of roads (four roads each way, so three
// by three blocks), a sidewalk round every block, one box building per block and a wall
// round the whole. Everything the kit writes for the Arcade city is derived from this one
// description, so that the ground, the paths, the areas and the drawing agree.
#include <cstdint>

namespace zvkit::city {

struct CityDescription {
    // Road centre lines: the first one, and the distance between neighbours, along x and z.
    float firstRoadX = -1600.0f;
    float firstRoadZ = -250.0f;
    float roadPitch = 1300.0f;
    int roads = 4; // per direction; blocks = roads - 1
    float roadWidth = 300.0f;
    float laneOffset = 75.0f; // lane centre from the road's centre line
    float sidewalkWidth = 60.0f;
    float buildingInset = 120.0f; // building face back from the road edge
    float buildingHeight[3] = {160.0f, 240.0f, 320.0f};
    float wallGap = 60.0f; // outer wall beyond the outer road edge
    float wallHeight = 80.0f;
    float groundY = 0.0f;
    // Distance between neighbouring points of the lanes and of the guide path.
    float pointSpacing = 37.5f;
    // Far from the city: a small pad of road that holds the rows the city does not use.
    float padX = 12000.0f;
    float padZ = 11000.0f;
    float padSize = 400.0f;
    // The rows of the tables the game reads at fixed counts for this city.
    int pathRows = 290;
    int areaRows[2] = {255, 240};
    int areaQuads = 25;
    int zoneRows = 33;
    int spotRowsAlternate = 202;
    // The Original city: its drawn pieces stand in the first rows of area list 0 (the
    // drawing takes them by camera sector, not by guide node), and it has the recovery
    // paths and the nine special paths of its route finder.
    bool original = false;
};

inline constexpr CityDescription kArcadeCity{};

// The Original city: the same grid moved so that guide node 100 lies under the taxi's
// fixed start (288.46, 2304.12, 4535.49) and the ground 20 below it, with the pad inside
// the city's collision grid and the Original city's row counts.
constexpr CityDescription MakeOriginalCity() {
    CityDescription d;
    d.firstRoadX = -1755.44f;
    d.firstRoadZ = 4460.49f;
    d.groundY = 2284.12f;
    d.padX = 9000.0f;
    d.padZ = 9000.0f;
    d.padSize = 1200.0f;
    d.pathRows = 328;
    d.areaRows[0] = 236;
    d.areaRows[1] = 164;
    d.areaQuads = 96;
    d.zoneRows = 29;
    d.spotRowsAlternate = 246;
    d.original = true;
    return d;
}
inline constexpr CityDescription kOriginalCity = MakeOriginalCity();

} // namespace zvkit::city
