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
};

inline constexpr CityDescription kArcadeCity{};

} // namespace zvkit::city
