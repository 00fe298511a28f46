#pragma once
// Driver select's scene in the kit ("tables/carselect.tbl", format in README.md): per driver
// the person type that draws them, their choosing and chosen motions (baked motions of people
// appended to the motion image), their taxi's body model and where they stand; the row of
// cars, the bike's model and the floor (a model appended to the common model image). The
// drivers are drawn with the person parts the kit has (the crowd's), the cars with the taxi
// and bike models the game names.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/kit/ByteWriter.h"
#include "tools/kit/city/CommonImages.h"

namespace zvkit {

inline constexpr const char* kDriverSelectTablePath = "tables/carselect.tbl";
inline constexpr uint32_t kDriverSelectRowBytes = 36;
inline constexpr uint32_t kDriverSelectSceneBytes = 36;

// Frames of each driver's motions as the kit bakes them (records, the first never played).
// Driver 0's chosen motion plays 60 frames.
inline constexpr int32_t kKitChoosingRecords[4] = {31, 37, 33, 29};
inline constexpr int32_t kKitChosenRecords[4] = {61, 55, 67, 49};

// What the append got, for the table.
struct DriverSelectKit {
    uint32_t choosing[4] = {};
    uint32_t chosen[4] = {};
    uint32_t floor = 0;
};

// The step that appends the motions and the floor model (unlisted).
city::CommonAppend DriverSelectAppend(DriverSelectKit* at);
// The table file from what the append got.
Bytes BuildDriverSelectTables(const DriverSelectKit& at);

// The validator's check of the file against the images it names: every motion a baked
// motion of people wholly inside "mothx.bin", every model a whole model of "polhx0.bin".
void ValidateDriverSelectTables(const std::map<std::string, Bytes>& files, std::vector<std::string>* problems);

} // namespace zvkit
