#pragma once
// The mini-games' table file of the kit ("tables/arena.tbl"): the models mini-game 2's
// targets are drawn with (standing and hit) and the figures of mini-games 8 and 10. The
// models are appended to the common model image after the named ones; the table names the
// addresses they got there. The kit has no person parts, so its figures are drawn as their
// models (person type -1, no motion).
#include <cstdint>
#include <string>
#include <vector>

#include "tools/kit/Manifest.h"
#include "tools/kit/city/CommonImages.h"

namespace zvkit {

inline constexpr const char* kArenaTablePath = "tables/arena.tbl";
inline constexpr int kArenaTargetModels = 2; // standing, hit
inline constexpr int kArenaFigureRows = 5;   // mini-game 8 sets 0 and 1, mini-game 10's three figures
inline constexpr int kArenaModelCount = kArenaTargetModels + kArenaFigureRows;

// The models to append to the common model image, in the order the table names them.
std::vector<city::AppendedModel> ArenaModels();
// The file's bytes from the addresses the appended models got (kArenaModelCount of them).
std::vector<uint8_t> BuildArenaTables(const std::vector<uint32_t>& modelAddresses);
bool AddArenaTables(const std::vector<uint32_t>& modelAddresses, KitFiles* kit, std::string* error);
// Checks "tables/arena.tbl" of a kit against its common model image: every model it names
// is a whole model inside "polhx0.bin".
void ValidateArenaTables(const std::map<std::string, Bytes>& files, std::vector<std::string>* problems);

} // namespace zvkit
