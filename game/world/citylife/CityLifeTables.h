#pragma once
// The city life's drawing data ("tables/citylife.tbl"): the roadside kinds' collision
// shapes, their models by variant, the pieces and broken forms they break into and where
// the pieces go; the crowds' walking and fling motions and their screams; the small fish's
// models; the sea creature's built-in mesh and key curves. The file is taken whole or not
// at all: one faulty row (a model or motion outside its image, a shape or vertex index
// out of range) refuses it, and the modules keep going without drawing data.
#include <cstdint>
#include <string>
#include <vector>

#include "game/emulation/graphics/TlTypes.h"
#include "game/world/citylife/Crowds.h"
#include "game/world/citylife/Roadside.h"
#include "game/world/citylife/UnderwaterLife.h"

inline constexpr const char* kCityLifeTableFile = "tables/citylife.tbl";

// Where the rows' addresses may point: models into the common or the course model image,
// motions into the motion image.
inline constexpr uint32_t kLifeModelFirst = 0x0C390000u;
inline constexpr uint32_t kLifeModelEnd = 0x0C870000u;
inline constexpr uint32_t kLifeMotionFirst = 0x0C880000u;
inline constexpr uint32_t kLifeMotionEnd = 0x0CB40000u;

inline constexpr int kRoadsideShapeBytes = 4 + kRoadsideKindPoints * 20;
inline constexpr int kRoadsidePieceSlots = 8;
// Part roles of "RoadsideParts": pieces 0-7, then the object's broken forms.
inline constexpr int kRoadsideFormRole = 8;       // stump, remaining part, broken form of a hit from the left
inline constexpr int kRoadsideSecondFormRole = 9; // broken form of a hit from the right
inline constexpr int kCreatureTriangleBytes = 12;

struct RoadsideShape {
    RoadsideKindPoint points[kRoadsideKindPoints];
    int32_t pointCount;
};
struct RoadsideModelRow {
    int32_t kind;
    int32_t variant; // -1: every variant without a row of its own
    uint32_t model;
};
struct RoadsidePartRow {
    int32_t kind;
    int32_t variant; // -1 as above
    int32_t role;    // piece 0-7, or a broken form
    int32_t shape;   // row of the shapes table
    uint32_t model;
};
struct RoadsidePlace {
    TlVector offset; // in the object's frame: across, up, along
    int32_t yaw;     // turn about the object's up axis
};
struct RoadsidePlaceRow {
    int32_t variant;
    int32_t piece;
    RoadsidePlace place;
};

struct CityLifeTables {
    std::vector<RoadsideShape> shapes; // rows 0-27: the kinds; then pieces and broken forms
    std::vector<RoadsideModelRow> models;
    std::vector<RoadsidePartRow> parts;
    std::vector<RoadsidePlaceRow> places;              // kinds 8 and 14, by variant
    std::vector<std::pair<int32_t, int32_t>> shatters; // kind 14: variant, piece count
    RoadsidePlace burst[kRoadsidePieceSlots] = {};
    CrowdLooks crowd;
    uint32_t fishModels[kFishModels] = {};
    TlVector creatureVertices[kCreatureVertices] = {};
    TlVector creaturePivots[kCreatureSegments] = {};
    std::vector<SeaCreatureFace> creatureFaces;
    std::vector<KeyCurveKey> creatureKeys[kCreatureCurveCount];
};

// Parses and checks the file's bytes; on success the tables are handed to the crowds, the
// fish and the sea creature at once and the roadside kinds take them at their next start.
bool setCityLifeTables(std::vector<uint8_t> bytes, std::vector<std::string>* errors = nullptr);
// Reads "tables/citylife.tbl" once per process (a missing or refused file is logged).
bool loadCityLifeTables();
// Null until a file was taken.
const CityLifeTables* cityLifeTables();
// Forgets the tables (tests), so that the next load reads the file again.
void clearCityLifeTables();
// Counts the tables taken and forgotten (starts at 1), so users of derived records know
// when to make them again.
uint32_t cityLifeTablesGeneration();

// The roadside lookups the kinds use: the model of a kind's variant (0 none), a part row
// (null none), a piece place of a variant (null none), kind 14's piece count of a variant.
uint32_t roadsideModel(int kind, int variant);
const RoadsidePartRow* roadsidePart(int kind, int variant, int role);
const RoadsidePlace* roadsidePiecePlace(int variant, int piece);
int roadsideShatterCount(int variant);
