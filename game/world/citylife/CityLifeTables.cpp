/*
 * Parses one binary table file into roadside, crowd, fish and sea creature data, checks it row by
 * row and puts it in force as a whole or not at all. setCityLifeTables fills a fresh table set
 * through three readers that share one fault list; with no faults, Apply hands the crowd, fish and
 * creature parts to their globals and the set replaces the old one. The roadside part stays here
 * and is answered by the lookups at the end, which return 0 or null until a set is loaded.
 * Pointers from those lookups reach into the current set, so they die when it is replaced or
 * cleared.
 */
#include "game/world/citylife/CityLifeTables.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "game/core/ProgramTables.h"
#include "game/core/TableBytes.h"
#include "game/emulation/memory/ConsoleBytes.h"
#include "game/hostlink/ResourcePaths.h"

namespace {

// Owns the set in force, null when none is. The creature curves hold raw pointers into its key
// vectors, so it must not be freed or have its keys changed while they are in use.
std::unique_ptr<CityLifeTables> g_lifeTables;
bool g_lifeTried = false;
// Starts at 1 and moves on at each accepted set and each clear, but not at a rejected file, so a
// holder of cached rows can compare numbers to see that they are stale.
uint32_t g_lifeGeneration = 1;

using namespace TableBytes;

// The row sizes match the offsets the readers use: a "RoadsideParts" row is four 32-bit integers
// and a model address, 20 bytes. The readers index fixed arrays by row without a bounds check, so
// a table stored in such an array needs its exact row count here rather than kAnyRowCount.
const ProgramTableSpec kLifeSpecs[] = {
    {"RoadsideShapes", kAnyRowCount, kRoadsideShapeBytes, kRoadsideKinds},
    {"RoadsideModels", kAnyRowCount, 12, 0},
    {"RoadsideParts", kAnyRowCount, 20, 0},
    {"RoadsidePiecePlaces", kAnyRowCount, 24, 0},
    {"RoadsideShatterCounts", kAnyRowCount, 8, 0},
    {"RoadsideBurstPlaces", kRoadsidePieceSlots, 16, 0},
    {"CrowdWalkMotions", kCrowdWalkVariants, 4, 0},
    {"CrowdFlingMotions", kCrowdFlingMotions, 4, 0},
    {"CrowdScreams", kCrowdPersonTypes, 4, 0},
    {"FishModels", kFishModels, 4, 0},
    {"CreatureVertices", kCreatureVertices, 12, 0},
    {"CreaturePivots", kCreatureSegments, 12, 0},
    {"CreatureFaces", kAnyRowCount, 12, 1},
    {"CreatureKeys", kAnyRowCount, 20, 0},
};

// Collects the faults of one file; every row is checked so the log names the first one.
struct LifeChecker {
    std::vector<std::string> errors;
    void Fail(const char* tag, uint32_t row, const std::string& why) {
        errors.push_back(std::string(tag) + " row " + std::to_string(row) + ": " + why);
    }
    // 0 is "none"; anything else lies inside its image, on a word boundary.
    void Address(const char* tag, uint32_t row, uint32_t a, uint32_t first, uint32_t end, const char* image) {
        if (a == 0) return;
        // The end is exclusive, so an address equal to it fails, as does one whose low two bits
        // are not zero.
        if (a < first || a >= end || (a & 3u) != 0) Fail(tag, row, Hex(a) + " outside the " + image);
    }
    void Model(const char* tag, uint32_t row, uint32_t a) {
        Address(tag, row, a, kLifeModelFirst, kLifeModelEnd, "model images");
    }
    void Motion(const char* tag, uint32_t row, uint32_t a) {
        Address(tag, row, a, kLifeMotionFirst, kLifeMotionEnd, "motion image");
    }
};

// Shapes are read first because each part row is checked against the number of shapes already
// stored. Faulty rows are stored too, which keeps row numbers equal to indices; the caller then
// drops the whole set.
void ReadRoadside(const ProgramTableFile& file, CityLifeTables* t, LifeChecker* c) {
    const ProgramTable& shapes = *file.Find("RoadsideShapes");
    for (uint32_t r = 0; r < shapes.rows; ++r) {
        const uint8_t* p = shapes.Row(r);
        RoadsideShape s{};
        s.pointCount = I32(p);
        if (s.pointCount < 1 || s.pointCount > kRoadsideKindPoints) {
            c->Fail("RoadsideShapes", r, "point count " + std::to_string(s.pointCount));
            // With no points the loop below is skipped, so a bad count can't run past the points
            // array or the row.
            s.pointCount = 0;
        }
        for (int i = 0; i < s.pointCount; ++i) {
            // Points follow the 4-byte count, 20 bytes each: a position, an integer weight at 12
            // and a float rounding at 16. Point 2 starts at byte 44.
            const uint8_t* q = p + 4 + 20 * i;
            s.points[i] = {Vec(q), I32(q + 12), F32(q + 16)};
            if (!Finite(s.points[i].local) || !std::isfinite(s.points[i].rounding) || s.points[i].weight < 0)
                c->Fail("RoadsideShapes", r, "point " + std::to_string(i));
        }
        t->shapes.push_back(s);
    }
    auto kindOk = [](int32_t k) { return k >= 0 && k < kRoadsideKinds; };
    const ProgramTable& models = *file.Find("RoadsideModels");
    for (uint32_t r = 0; r < models.rows; ++r) {
        const uint8_t* p = models.Row(r);
        const RoadsideModelRow m{I32(p), I32(p + 4), U32(p + 8)};
        // Variant -1 is allowed here as the row that serves any variant without one of its own;
        // roadsideModel falls back to it.
        if (!kindOk(m.kind) || m.variant < -1) c->Fail("RoadsideModels", r, "kind or variant out of range");
        c->Model("RoadsideModels", r, m.model);
        t->models.push_back(m);
    }
    const ProgramTable& parts = *file.Find("RoadsideParts");
    for (uint32_t r = 0; r < parts.rows; ++r) {
        const uint8_t* p = parts.Row(r);
        const RoadsidePartRow m{I32(p), I32(p + 4), I32(p + 8), I32(p + 12), U32(p + 16)};
        if (!kindOk(m.kind) || m.variant < -1 || m.role < 0 || m.role > kRoadsideSecondFormRole)
            c->Fail("RoadsideParts", r, "kind, variant or role out of range");
        // The negative test comes first, since the cast would turn -1 into a huge index.
        if (m.shape < 0 || size_t(m.shape) >= t->shapes.size())
            c->Fail("RoadsideParts", r, "shape " + std::to_string(m.shape) + " not in \"RoadsideShapes\"");
        c->Model("RoadsideParts", r, m.model);
        t->parts.push_back(m);
    }
    const ProgramTable& places = *file.Find("RoadsidePiecePlaces");
    for (uint32_t r = 0; r < places.rows; ++r) {
        const uint8_t* p = places.Row(r);
        const RoadsidePlaceRow m{I32(p), I32(p + 4), {Vec(p + 8), I32(p + 20)}};
        if (m.variant < 0 || m.piece < 0 || m.piece >= kRoadsidePieceSlots || !Finite(m.place.offset))
            c->Fail("RoadsidePiecePlaces", r, "variant, piece or position out of range");
        t->places.push_back(m);
    }
    const ProgramTable& shatters = *file.Find("RoadsideShatterCounts");
    for (uint32_t r = 0; r < shatters.rows; ++r) {
        const int32_t variant = I32(shatters.Row(r)), count = I32(shatters.Row(r) + 4);
        // Unlike models and parts, no -1 row is accepted, as the lookup for these counts matches
        // variants exactly.
        if (variant < 0 || count < 1 || count > kRoadsidePieceSlots)
            c->Fail("RoadsideShatterCounts", r, "variant or piece count out of range");
        t->shatters.emplace_back(variant, count);
    }
    const ProgramTable& burst = *file.Find("RoadsideBurstPlaces");
    for (uint32_t r = 0; r < burst.rows; ++r) {
        t->burst[r] = {Vec(burst.Row(r)), I32(burst.Row(r) + 12)};
        if (!Finite(t->burst[r].offset)) c->Fail("RoadsideBurstPlaces", r, "position not finite");
    }
}

void ReadCrowdsAndFish(const ProgramTableFile& file, CityLifeTables* t, LifeChecker* c) {
    const ProgramTable& walk = *file.Find("CrowdWalkMotions");
    for (uint32_t r = 0; r < walk.rows; ++r) {
        t->crowd.walkMotions[r] = U32(walk.Row(r));
        c->Motion("CrowdWalkMotions", r, t->crowd.walkMotions[r]);
    }
    const ProgramTable& fling = *file.Find("CrowdFlingMotions");
    for (uint32_t r = 0; r < fling.rows; ++r) {
        t->crowd.flingMotions[r] = U32(fling.Row(r));
        c->Motion("CrowdFlingMotions", r, t->crowd.flingMotions[r]);
    }
    const ProgramTable& screams = *file.Find("CrowdScreams");
    for (uint32_t r = 0; r < screams.rows; ++r) {
        t->crowd.screams[r] = I32(screams.Row(r));
        if (t->crowd.screams[r] < 0) c->Fail("CrowdScreams", r, "negative effect id");
    }
    const ProgramTable& fish = *file.Find("FishModels");
    for (uint32_t r = 0; r < fish.rows; ++r) {
        t->fishModels[r] = U32(fish.Row(r));
        c->Model("FishModels", r, t->fishModels[r]);
    }
}

void ReadCreature(const ProgramTableFile& file, CityLifeTables* t, LifeChecker* c) {
    const ProgramTable& vertices = *file.Find("CreatureVertices");
    for (uint32_t r = 0; r < vertices.rows; ++r) {
        t->creatureVertices[r] = Vec(vertices.Row(r));
        if (!Finite(t->creatureVertices[r])) c->Fail("CreatureVertices", r, "not finite");
    }
    const ProgramTable& pivots = *file.Find("CreaturePivots");
    for (uint32_t r = 0; r < pivots.rows; ++r) {
        t->creaturePivots[r] = Vec(pivots.Row(r));
        if (!Finite(t->creaturePivots[r])) c->Fail("CreaturePivots", r, "not finite");
    }
    const ProgramTable& faces = *file.Find("CreatureFaces");
    for (uint32_t r = 0; r < faces.rows; ++r) {
        const uint8_t* p = faces.Row(r);
        SeaCreatureFace f{{U16(p), U16(p + 2), U16(p + 4)}, U32(p + 8)};
        // The indices are 16-bit, at bytes 0, 2 and 4; bytes 6 and 7 are not read.
        for (uint16_t v : f.v)
            if (v >= kCreatureVertices) c->Fail("CreatureFaces", r, "vertex " + std::to_string(v) + " past the mesh");
        t->creatureFaces.push_back(f);
    }
    const ProgramTable& keys = *file.Find("CreatureKeys");
    for (uint32_t r = 0; r < keys.rows; ++r) {
        const uint8_t* p = keys.Row(r);
        const int32_t curve = I32(p);
        const KeyCurveKey k{F32(p + 4), F32(p + 8), F32(p + 12), F32(p + 16)};
        if (curve < 0 || curve >= kCreatureCurveCount) {
            c->Fail("CreatureKeys", r, "curve " + std::to_string(curve));
            // The curve number indexes an array, so a bad one has to be skipped rather than stored
            // like other faulty rows.
            continue;
        }
        // Rows of different curves may be interleaved, as order is checked within each curve only.
        // Equal times pass: 0, 5, 5 is accepted, while a following 4 is a fault.
        std::vector<KeyCurveKey>& list = t->creatureKeys[curve];
        if (!std::isfinite(k.time) || !std::isfinite(k.value) || !std::isfinite(k.endTangent) ||
            !std::isfinite(k.startTangent) || (!list.empty() && k.time < list.back().time))
            c->Fail("CreatureKeys", r, "key not finite or before the curve's last");
        list.push_back(k);
    }
}

// The curves get pointers into t's key vectors, not copies, so t must outlive their use. An empty
// set gives them zero keys, which is how clearing works.
void Apply(const CityLifeTables& t) {
    setCrowdLooks(t.crowd);
    for (int i = 0; i < kFishModels; ++i) FishModels[i] = t.fishModels[i];
    for (int v = 0; v < kCreatureVertices; ++v) SeaCreatureRestVertices[v] = t.creatureVertices[v];
    for (int s = 0; s < kCreatureSegments; ++s) SeaCreaturePivots[s] = t.creaturePivots[s];
    for (int k = 0; k < kCreatureCurveCount; ++k)
        SeaCreatureCurves[k] = {t.creatureKeys[k].data(), int32_t(t.creatureKeys[k].size())};
    buildSeaCreatureModel(t.creatureFaces.data(), int(t.creatureFaces.size()));
}

} // namespace

bool setCityLifeTables(std::vector<uint8_t> bytes, std::vector<std::string>* errors) {
    // Set before parsing, so a rejected file counts as an attempt too.
    g_lifeTried = true;
    ProgramTableFile file;
    if (!file.Parse(std::move(bytes), kLifeSpecs, std::size(kLifeSpecs), errors)) return false;
    auto t = std::make_unique<CityLifeTables>();
    LifeChecker c;
    ReadRoadside(file, t.get(), &c);
    ReadCrowdsAndFish(file, t.get(), &c);
    ReadCreature(file, t.get(), &c);
    if (!c.errors.empty()) {
        // Replaces whatever the caller's list held. On this path, as on a failed parse, the
        // previous set stays in force and the generation is unchanged.
        if (errors) *errors = c.errors;
        return false;
    }
    // The creature's curves point into the new tables: they go in before the old ones go.
    Apply(*t);
    // Moving the owner does not move the tables themselves, so the curve pointers just applied
    // remain valid.
    g_lifeTables = std::move(t);
    ++g_lifeGeneration;
    return true;
}

bool loadCityLifeTables() {
    return LoadTablesOnce(g_lifeTables != nullptr, g_lifeTried, kCityLifeTableFile, setCityLifeTables);
}

const CityLifeTables* cityLifeTables() { return g_lifeTables.get(); }

void clearCityLifeTables() {
    // Applying an empty set first takes the curves off the old keys before reset frees them. The
    // temporary may die at once because its key lists are empty.
    Apply(CityLifeTables{});
    g_lifeTables.reset();
    // Makes a later load count as a first attempt again.
    g_lifeTried = false;
    ++g_lifeGeneration;
}

uint32_t cityLifeTablesGeneration() { return g_lifeGeneration; }

// An exact variant wins wherever it stands; otherwise the first -1 row of the kind is used. With
// rows (2, -1) and (2, 3), asking for variant 3 gives the second and variant 5 the first. An exact
// row whose model is 0 still hides the -1 row, so 0 can mean either no row or no model.
uint32_t roadsideModel(int kind, int variant) {
    if (g_lifeTables == nullptr) return 0;
    const RoadsideModelRow* any = nullptr;
    for (const RoadsideModelRow& m : g_lifeTables->models) {
        if (m.kind != kind) continue;
        if (m.variant == variant) return m.model;
        if (m.variant == -1 && any == nullptr) any = &m;
    }
    return any != nullptr ? any->model : 0;
}

// Uses the same exact-then-fallback choice as roadsideModel, within one role.
const RoadsidePartRow* roadsidePart(int kind, int variant, int role) {
    if (g_lifeTables == nullptr) return nullptr;
    const RoadsidePartRow* any = nullptr;
    for (const RoadsidePartRow& p : g_lifeTables->parts) {
        if (p.kind != kind || p.role != role) continue;
        if (p.variant == variant) return &p;
        if (p.variant == -1 && any == nullptr) any = &p;
    }
    return any;
}

// Has no fallback row: null means this variant lists no place for the piece. If a pair is listed
// twice, the first row counts.
const RoadsidePlace* roadsidePiecePlace(int variant, int piece) {
    if (g_lifeTables == nullptr) return nullptr;
    for (const RoadsidePlaceRow& p : g_lifeTables->places)
        if (p.variant == variant && p.piece == piece) return &p.place;
    return nullptr;
}

// 0 means no tables or an unlisted variant, never a stored value, since the reader rejects counts
// below 1.
int roadsideShatterCount(int variant) {
    if (g_lifeTables == nullptr) return 0;
    for (const auto& [v, count] : g_lifeTables->shatters)
        if (v == variant) return count;
    return 0;
}
