#pragma once
// The people's table file of the kit ("tables/people.tbl"): part models per person type,
// the motion sets of the people's and the driver's actions, face timings, the rider's
// motions, voice scripts and the lines that select them. The kit has person models only for
// the city life and no voice lines; the customers' get-in and get-out motions and their call
// effects are real, the rest written to the counts the game checks.
#include <cstdint>
#include <map>
#include <string>

#include "tools/kit/Manifest.h"
#include "tools/kit/city/CommonImages.h"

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

// The rows of "PeopleMotions" (sets in the game's order) that carry the customers' way into and
// out of the taxi, and the motion of the motion image each points at.
struct PeopleMotionRows {
    int first, count;
    uint32_t motion;
    const char* what;
};
inline constexpr PeopleMotionRows kPeopleDoorMotionRows[] = {
    {54, 10, city::kPersonGetInMotion, "getting in"},                     // by door and side; kind 35's pair
    {64, 28, city::kPersonClimbOutMotion, "climbing out"},                // special, ordinary, games 11, 14, 10
    {92, 64, city::kPersonStepAwayMotion, "stepping away from the taxi"}, // variant x code x side x driver
};

bool AddPeopleTables(KitFiles* kit, std::string* error);
// The validator's check of the people's table: the get-in and get-out rows name curve motions of
// the motion image, and the call effects are rows of the effect table.
std::string CheckPeopleTableFile(const Bytes& bytes, const std::map<std::string, Bytes>& all);

} // namespace zvkit
