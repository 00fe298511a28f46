#pragma once
// The scene's course data from the kit's "tables/scene.tbl": roadside camera points (the Arcade city's are
// the city's own), the
// get-out shots' waypoints, the Arcade city's draw-range rules and signs,
// the Original city's sector area lists and train sectors. Each table is checked against
// its row count and record size; a missing or faulty file leaves the scene without them
// (every area is then chosen by its sector range, and no camera point or sign exists).
#include <cstdint>
#include <vector>

#include "game/core/ProgramTables.h"

inline constexpr const char* kSceneTableFile = "tables/scene.tbl";
// The Arcade city's table file: its visibility lists, area quads and camera points.
inline constexpr const char* kCityTableFile = "tables/world.tbl";
const std::vector<ProgramTableSpec>& scene_table_specs();
const std::vector<ProgramTableSpec>& visibility_table_specs();

// Reads and checks the files once (later calls answer the first result).
bool load_scene_tables();
// The same from the file's bytes (tests); false with the faults in *table.Errors().
bool set_scene_tables(std::vector<uint8_t> bytes, ProgramTableFile* table = nullptr);
// The city's tables from its table file's bytes (tests).
bool set_visibility_tables(std::vector<uint8_t> bytes, ProgramTableFile* table = nullptr);
void clear_scene_tables();
// Hands the tables of a course kind to the camera and course drawing.
void apply_scene_tables(int courseKind);
