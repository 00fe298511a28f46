#pragma once
// The demo table file of the kit ("tables/demo.tbl"): per city, the 60 console car records
// the demo timelines cut to, the timeline steps, the positions the steps name and the area
// prefetch lists. Sample content: a few cuts between cars parked on the city's roads.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/kit/Manifest.h"

namespace zvkit {

inline constexpr const char* kDemoTablePath = "tables/demo.tbl";
inline constexpr int kDemoCarRecords = 60;
inline constexpr int kDemoCarRecordBytes = 960; // 240 little-endian words
inline constexpr int kDemoStepBytes = 32;

bool AddDemoTables(KitFiles* kit, std::string* error);
std::vector<uint8_t> BuildDemoTables();

} // namespace zvkit
