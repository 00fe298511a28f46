#pragma once
// The mini-games' table file of the kit ("tables/arena.tbl"): the models mini-game 2's
// targets are drawn with (standing and hit), the figures of mini-games 8 and 10 and the
// arena's 28 collision grid headers (KitArenaCourse.h, which also writes "colhx3.bin"). The
// models are appended to the common model image after the named ones; the table names the
// addresses they got there. The kit has no person parts, so its figures are drawn as their
// models (person type -1, no motion).
//
// The arena's objects image ("objhx3.bin") holds the roadside objects the mini-games count:
// mini-game 3's seventy numbered targets, ten in a file along the course up to each of its
// seven group points (group 0), and mini-game 1's object that raises the knocked flag
// where its beacon stands (group 1).
#include <cstdint>
#include <string>
#include <vector>

#include "tools/kit/Manifest.h"
#include "tools/kit/city/CommonImages.h"

namespace zvkit {

inline constexpr const char* kArenaTablePath = "tables/arena.tbl";
inline constexpr const char* kArenaObjectsPath = "data/data_little/objhx3.bin";
inline constexpr uint32_t kArenaObjectsAddress = 0x0CE90000u;
inline constexpr uint32_t kArenaObjectsBytes = 0x8000u;
inline constexpr int kArenaCourseTargets = 70;
inline constexpr int kArenaTargetModels = 2; // standing, hit
inline constexpr int kArenaFigureRows = 5;   // mini-game 8 sets 0 and 1, mini-game 10's three figures
inline constexpr int kArenaModelCount = kArenaTargetModels + kArenaFigureRows;

// The step that appends the models to the common model image (listed), their addresses
// in the order the table names them going to *modelAddresses.
city::CommonAppend ArenaAppend(std::vector<uint32_t>* modelAddresses);
// The file's bytes from the addresses the appended models got (kArenaModelCount of them).
std::vector<uint8_t> BuildArenaTables(const std::vector<uint32_t>& modelAddresses);
// The arena's objects image.
Bytes BuildArenaObjects();
// The three files.
bool AddArenaFiles(const std::vector<uint32_t>& modelAddresses, KitFiles* kit, std::string* error);
// Checks "tables/arena.tbl" of a kit against its common model image (every model it names
// is a whole model inside "polhx0.bin") and the objects image (the seventy targets once
// each, the knocked-flag object, every list inside the image).
void ValidateArenaFiles(const std::map<std::string, Bytes>& files, std::vector<std::string>* problems);

} // namespace zvkit
