#pragma once
// The scene's course data from the kit's "tables/scene.tbl": roadside camera points, the
// get-out shots' waypoints, the Arcade city's visibility lists, draw-range rules and signs,
// the Original city's sector area lists and train sectors. Each table is checked against
// its row count and record size; a missing or faulty file leaves the scene without them
// (every area is then chosen by its sector range, and no camera point or sign exists).
#include <cstdint>
#include <vector>

#include "game/app/flow/ProgramTables.h"

inline constexpr const char* kSceneTableFile = "tables/scene.tbl";
const std::vector<ProgramTableSpec>& scene_table_specs();

// Reads and checks the file once (later calls answer the first result).
bool load_scene_tables();
// The same from the file's bytes (tests); false with the faults in *table.Errors().
bool set_scene_tables(std::vector<uint8_t> bytes, ProgramTableFile* table = nullptr);
void clear_scene_tables();
// Hands the tables of a course kind to the camera and course drawing.
void apply_scene_tables(int courseKind);
