#pragma once
// The scene's table file "tables/scene.tbl": roadside camera points, get-out shot
// waypoints, visibility lists, draw-range rules, signs, sector area lists, train sectors.
#include <cstdint>
#include <string>
#include <vector>

namespace zvkit {

inline constexpr const char* kSceneTablePath = "tables/scene.tbl";
std::vector<uint8_t> BuildSceneTables();

} // namespace zvkit
