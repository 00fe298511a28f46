#pragma once
// The course's road paths as the world reads them: the course tables (filled by the stage
// loaders from the road-spline image) hand this module a list of records and a count.
#include <cstdint>

// One road path: its points (x, y, z as f32 each), its point count, and its link words
// (word 2 + c: successor path for lane column c, 0 = none; word 4: predecessor path).
struct RoadPath {
    const float* points;
    const int32_t* count;
    const uint16_t* links;
};

// The current course's paths; null / 0 until a course table is selected.
extern const RoadPath* g_RoadPaths;
extern int32_t g_RoadPathCount;
// Moves on whenever the paths above are set again or their points refilled (the course
// tables bump it each time they publish): a search that keeps its own index of a path's
// points builds it again when this moves, without reading the points to find out.
extern uint32_t g_RoadPathGeneration;

// First path and number of paths that `snapToRoad` scans, per play mode (0 Arcade city,
// 1 Original city) and per Zorky Box mini-game (play mode 2). Filled from the course
// tables; a count of 0 snaps nowhere.
struct RoadPathRange {
    int32_t first;
    int32_t count;
};
constexpr int kSnapMiniGames = 16;
// The mini-game played on the Arcade city's roads rather than in the arena.
constexpr int kArcadeCityMiniGame = 15;
extern RoadPathRange g_SnapRangeByPlayMode[2];
extern RoadPathRange g_SnapRangeByMiniGame[kSnapMiniGames];
