#pragma once
// The people's table file of the kit ("tables/people.tbl"): part models per person type,
// the motion sets of the people's and the driver's actions, face timings, the rider's
// motions, voice scripts and the lines that select them. The kit has no person models,
// motion image or voice lines of its own yet, so the tables stand for nothing: no model,
// no motion, no line; written to the counts the game checks.
#include <cstdint>
#include <string>

#include "tools/kit/Manifest.h"

namespace zvkit {

struct PeopleTableEntry {
    const char* tag;
    int32_t rows; // -1: any number
    uint32_t recordSize;
};

inline constexpr const char* kPeopleTablePath = "tables/people.tbl";
inline constexpr int kPersonKinds = 59;
inline constexpr PeopleTableEntry kPeopleTables[] = {
    {"PersonParts", kPersonKinds, 72}, {"PersonKinds", kPersonKinds, 40},
    {"PersonExtraModels", -1, 12},     {"PeopleMotions", 172, 4},
    {"DriverMotions", 86, 16},         {"RiderMotions", -1, 1},
    {"RiderMotionIndex", 6, 4},        {"FaceTimings", -1, 8},
    {"VoiceScripts", -1, 12},          {"VoiceLines", 773, 4},
    {"PersonCallEffects", 8, 4},       {"TaxiOutline", 34, 12},
};

bool AddPeopleTables(KitFiles* kit, std::string* error);

} // namespace zvkit
