/*
 * Copies the scene's and the city's tables out of their parsed files into one set, g_sceneTables,
 * and hands that set to the camera, the vehicle shadows and the course drawing. A load checks the
 * bytes against a spec list first, then Fill or FillCity decodes the records, so the parsed file
 * can be dropped afterwards. apply_scene_tables gives out pointers into the set rather than
 * copies, and the course kind decides which city's tables go out. The set must therefore stay put
 * while they are in use, and new contents need a new apply_scene_tables.
 */
#include "game/world/scene/SceneTables.h"

#include <cstring>
#include <string>

#include "game/core/TableBytes.h"
#include "game/engine/base/Log.h"
#include "game/world/CourseCollision.h"
#include "game/world/scene/CourseScenery.h"
#include "game/world/scene/CutSceneCamera.h"
#include "game/world/scene/GameCamera.h"
#include "game/world/scene/SceneLight.h"
#include "game/emulation/memory/ConsoleBytes.h"

namespace {

// Everything decoded from the two files, plus the mesh headers built from it. The vectors are
// flat: a table's row count is its size divided by the values per row, as apply_scene_tables does
// when it passes a count.
struct SceneTableSet {
    // Set before a load is attempted, so a failed load is not repeated until clear_scene_tables
    // resets it.
    bool tried = false;
    bool loaded = false;
    std::vector<float> cameraPoints[kCameraPointSetCount];
    std::vector<float> waypoints;
    // Row r of a list starts at element r * kVisibilityListLength.
    std::vector<int32_t> visibility[2];
    int32_t visibilityRows[2] = {};
    std::vector<float> areaQuads;         // the Arcade city's, kArcadeAreaCount x 8
    std::vector<float> originalAreaQuads; // the Original city's, kOriginalAreaCount x 8 (none: no areas)
    std::vector<uint8_t> sectors;
    std::vector<DrawRangeRule> rules;
    std::vector<SceneSign> signs;
    uint8_t trainSectors[32] = {};
    std::vector<TlVector> landmarks;
    std::vector<LandmarkSpot> spots;
    std::vector<uint32_t> motions;
    // One shadow mesh per vehicle (drivers 0-3, the bike), with its null-ended list.
    std::vector<TlVector> shadowVertices[5];
    std::vector<ShadowTriangle> shadowTriangles[5];
    ShadowMesh shadowMesh[5] = {};
    // Points at shadowMesh of this same object, so a copy of the set would still refer to the
    // original's meshes.
    const ShadowMesh* shadowList[5][2] = {};
};
SceneTableSet g_sceneTables;

// Indexed by camera point set. Entry 0 is read from the city's file by FillCity, the rest from the
// scene file by Fill.
const char* const kCameraPointTags[kCameraPointSetCount] = {
    "CameraPoints_ARCADE", "CameraPoints_HX_LOW", "CameraPoints_HX_UNDER", "CameraPoints_HX_HIGH", "CameraPoints_BOX3"};

using namespace TableBytes;

// Flattens a table into floats, row after row: 11 rows of 12 bytes give 33 floats. Bytes at a
// row's end that do not make up a whole float are left out.
std::vector<float> Floats(const ProgramTable& t) {
    std::vector<float> out;
    for (uint32_t r = 0; r < t.rows; ++r)
        for (uint32_t o = 0; o + 4 <= t.recordSize; o += 4) out.push_back(F32(t.Row(r) + o));
    return out;
}

// Decodes the scene file into the set. The results of Find are dereferenced untested, so the file
// must already have passed scene_table_specs, and a tag used here must also be listed there as
// required.
bool Fill(const ProgramTableFile& file) {
    SceneTableSet& t = g_sceneTables;
    // The Arcade city's camera points are the city's own (its table file).
    for (int s = 1; s < kCameraPointSetCount; ++s) t.cameraPoints[s] = Floats(*file.Find(kCameraPointTags[s]));
    t.waypoints = Floats(*file.Find("CutOutWaypoints"));
    const ProgramTable& sectors = *file.Find("SectorAreas_HX");
    // The sector lists stay raw bytes. The cast makes the product size_t, so it is not formed in
    // 32 bits.
    t.sectors.assign(sectors.data, sectors.data + size_t(sectors.rows) * sectors.recordSize);
    const ProgramTable& rules = *file.Find("DrawRange_ARCADE");
    t.rules.clear();
    for (uint32_t r = 0; r < rules.rows; ++r) {
        const uint8_t* p = rules.Row(r);
        // Six 16-bit values fill bytes 0 to 11 and four floats bytes 12 to 27; the last four bytes
        // of the 32-byte record are not read.
        t.rules.push_back({I16(p), I16(p + 2), I16(p + 4), I16(p + 6), I16(p + 8), I16(p + 10), F32(p + 12),
                           F32(p + 16), F32(p + 20), F32(p + 24)});
    }
    const ProgramTable& signs = *file.Find("Signs_ARCADE");
    t.signs.clear();
    for (uint32_t r = 0; r < signs.rows; ++r) {
        const uint8_t* p = signs.Row(r);
        t.signs.push_back({{F32(p), F32(p + 4), F32(p + 8)}, F32(p + 12), F32(p + 16)});
    }
    // The spec asks for one row of 32 bytes, which is exactly what this copies.
    std::memcpy(t.trainSectors, file.Find("TrainSectors_HX")->data, sizeof t.trainSectors);
    const ProgramTable& landmarks = *file.Find("Landmarks_ARCADE");
    t.landmarks.clear();
    for (uint32_t r = 0; r < landmarks.rows; ++r) {
        const uint8_t* p = landmarks.Row(r);
        t.landmarks.push_back({F32(p), F32(p + 4), F32(p + 8)});
    }
    const ProgramTable& spots = *file.Find("LandmarkSpots_ARCADE");
    t.spots.clear();
    for (uint32_t r = 0; r < spots.rows; ++r) {
        const uint8_t* p = spots.Row(r);
        // The record interleaves point, number, point, number at bytes 0, 12, 16 and 28; in memory
        // the two points come first, then the two numbers.
        t.spots.push_back({{{F32(p), F32(p + 4), F32(p + 8)}, {F32(p + 16), F32(p + 20), F32(p + 24)}},
                           {int32_t(U32(p + 12)), int32_t(U32(p + 28))}});
    }
    for (int v = 0; v < 5; ++v) {
        const ProgramTable& verts = *file.Find("ShadowVerts_" + std::to_string(v));
        const ProgramTable& tris = *file.Find("ShadowTris_" + std::to_string(v));
        t.shadowVertices[v].clear();
        t.shadowTriangles[v].clear();
        for (uint32_t r = 0; r < verts.rows; ++r) {
            const uint8_t* p = verts.Row(r);
            t.shadowVertices[v].push_back({F32(p), F32(p + 4), F32(p + 8)});
        }
        bool bad = false;
        for (uint32_t r = 0; r < tris.rows; ++r) {
            const uint8_t* p = tris.Row(r);
            ShadowTriangle tri{};
            tri.normal = {F32(p), F32(p + 4), F32(p + 8)};
            for (int k = 0; k < 3; ++k) {
                // Low byte first: the bytes 0x34, 0x12 make 0x1234. Three vertex numbers start at
                // byte 12 and three edge numbers at byte 18, after the normal.
                tri.vertex[k] = uint16_t(p[12 + 2 * k] | p[13 + 2 * k] << 8);
                tri.edge[k] = uint16_t(p[18 + 2 * k] | p[19 + 2 * k] << 8);
                // Vertex numbers count from zero, so in a mesh of 10 vertices 9 passes and 10
                // rejects the whole mesh.
                if (tri.vertex[k] >= verts.rows) bad = true;
            }
            t.shadowTriangles[v].push_back(tri);
        }
        if (bad) {
            // A triangle naming a vertex the mesh does not have: the vehicle casts no shadow.
            Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR, "%s: ShadowTris_%d names a vertex outside its mesh",
                             kSceneTableFile, v);
            // apply_scene_tables takes an empty triangle list to mean no mesh and publishes null
            // for this vehicle; the other vehicles keep theirs.
            t.shadowVertices[v].clear();
            t.shadowTriangles[v].clear();
        }
    }
    const ProgramTable& motions = *file.Find("LandmarkMotions");
    t.motions.clear();
    for (uint32_t r = 0; r < motions.rows; ++r) {
        // Two words per row go in side by side, so the pair count is later the size divided by
        // two.
        t.motions.push_back(U32(motions.Row(r)));
        t.motions.push_back(U32(motions.Row(r) + 4));
    }
    return true;
}

// Decodes the city's file into the set. AreaQuads_HX is the one table here that may be absent, and
// it then leaves an empty vector; the others must have passed visibility_table_specs.
void FillCity(const ProgramTableFile& file) {
    SceneTableSet& t = g_sceneTables;
    t.cameraPoints[0] = Floats(*file.Find(kCameraPointTags[0]));
    t.areaQuads = Floats(*file.Find("AreaQuads_ARCADE"));
    const ProgramTable* original = file.Find("AreaQuads_HX");
    t.originalAreaQuads = original != nullptr ? Floats(*original) : std::vector<float>();
    for (int l = 0; l < 2; ++l) {
        const ProgramTable& v = *file.Find(l == 0 ? "Visibility_ARCADE_0" : "Visibility_ARCADE_1");
        t.visibility[l].clear();
        for (uint32_t r = 0; r < v.rows; ++r)
            for (int i = 0; i < kVisibilityListLength; ++i) t.visibility[l].push_back(int32_t(U32(v.Row(r) + 4 * i)));
        t.visibilityRows[l] = int32_t(v.rows);
    }
}

} // namespace

const std::vector<ProgramTableSpec>& scene_table_specs() {
    static const std::vector<ProgramTableSpec> specs = {
        {"CameraPoints_HX_LOW", 11, 12, 0},
        {"CameraPoints_HX_UNDER", 28, 12, 0},
        {"CameraPoints_HX_HIGH", 10, 12, 0},
        {"CameraPoints_BOX3", 9, 12, 0},
        {"CutOutWaypoints", kCutSceneWaypointPairs, 24, 0},
        {"SectorAreas_HX", kOriginalSectorCount, kOriginalSectorListBytes, 0},
        {"DrawRange_ARCADE", kAnyRowCount, 32, 0},
        {"Signs_ARCADE", kSignCount, 20, 0},
        {"TrainSectors_HX", 1, 32, 0},
        {"Landmarks_ARCADE", 2, 12, 0},
        {"LandmarkSpots_ARCADE", 2, 32, 0},
        {"LandmarkMotions", 4, 8, 0},
        {"ShadowVerts_0", kAnyRowCount, 12, 0},
        {"ShadowVerts_1", kAnyRowCount, 12, 0},
        {"ShadowVerts_2", kAnyRowCount, 12, 0},
        {"ShadowVerts_3", kAnyRowCount, 12, 0},
        {"ShadowVerts_4", kAnyRowCount, 12, 0},
        {"ShadowTris_0", kAnyRowCount, 24, 0},
        {"ShadowTris_1", kAnyRowCount, 24, 0},
        {"ShadowTris_2", kAnyRowCount, 24, 0},
        {"ShadowTris_3", kAnyRowCount, 24, 0},
        {"ShadowTris_4", kAnyRowCount, 24, 0},
    };
    return specs;
}

// The list is a function-local static, built on the first call, so it is ready when
// kCityTableClaim's initializer asks for its address and size.
const std::vector<ProgramTableSpec>& visibility_table_specs() {
    static const std::vector<ProgramTableSpec> specs = {
        {"Visibility_ARCADE_0", kAnyRowCount, 4 * kVisibilityListLength, 0},
        {"Visibility_ARCADE_1", kAnyRowCount, 4 * kVisibilityListLength, 0},
        {"AreaQuads_ARCADE", kArcadeAreaCount, 32, 0},
        {"CameraPoints_ARCADE", 11, 12, 0},
        {"AreaQuads_HX", kOriginalAreaCount, 32, 0, true},
    };
    return specs;
}

// The world's file holds the traffic's and the crowds' tables too.
const TableClaim kCityTableClaim(visibility_table_specs().data(), visibility_table_specs().size());

// Replaces the city's part of the set. It leaves tried alone, so a first load_scene_tables after
// it would wipe the result, as would set_scene_tables: install the scene's tables first, then the
// city's. The old tables are emptied before parsing, so rejected bytes leave none behind.
bool set_visibility_tables(std::vector<uint8_t> bytes, ProgramTableFile* table) {
    ProgramTableFile local;
    ProgramTableFile& file = table != nullptr ? *table : local;
    const auto& specs = visibility_table_specs();
    for (int l = 0; l < 2; ++l) {
        g_sceneTables.visibility[l].clear();
        g_sceneTables.visibilityRows[l] = 0;
    }
    g_sceneTables.cameraPoints[0].clear();
    // The shared pointer is withdrawn while it can still be compared with the vector's storage,
    // and only if it points there; quads set from elsewhere stay.
    if (AreaQuadsArcade == g_sceneTables.areaQuads.data()) AreaQuadsArcade = nullptr;
    if (AreaQuadsOriginal == g_sceneTables.originalAreaQuads.data()) AreaQuadsOriginal = nullptr;
    g_sceneTables.areaQuads.clear();
    g_sceneTables.originalAreaQuads.clear();
    if (!file.Parse(std::move(bytes), specs.data(), specs.size())) return false;
    FillCity(file);
    return true;
}

bool set_scene_tables(std::vector<uint8_t> bytes, ProgramTableFile* table) {
    ProgramTableFile local;
    ProgramTableFile& file = table != nullptr ? *table : local;
    // Has to come before tried is set, because clearing resets that flag as well.
    clear_scene_tables();
    g_sceneTables.tried = true;
    const auto& specs = scene_table_specs();
    if (!file.Parse(std::move(bytes), specs.data(), specs.size())) return false;
    g_sceneTables.loaded = Fill(file);
    return g_sceneTables.loaded;
}

bool load_scene_tables() {
    if (g_sceneTables.tried) return g_sceneTables.loaded;
    clear_scene_tables();
    g_sceneTables.tried = true;
    ProgramTableFile file;
    const auto& specs = scene_table_specs();
    // A faulty scene file ends the load here, before the city's file is opened.
    if (!file.Load(kSceneTableFile, specs.data(), specs.size())) {
        for (const std::string& e : file.Errors())
            Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR, "%s: %s", kSceneTableFile, e.c_str());
        return false;
    }
    g_sceneTables.loaded = Fill(file);
    // The Arcade city's visibility lists are course data of the city's own table file.
    ProgramTableFile city;
    const auto& visibility = visibility_table_specs();
    // The city's file does not affect the result: without it the load still succeeds, with a
    // warning and empty city tables.
    if (city.Load(kCityTableFile, visibility.data(), visibility.size())) {
        FillCity(city);
    } else {
        Quelm::Base::Log("ZV", Quelm::Base::LOG_WARNING_1,
                         "%s: no visibility lists, area quads or camera points of the city", kCityTableFile);
    }
    return g_sceneTables.loaded;
}

void clear_scene_tables() {
    // The mesh lists lie inside the set, so they are taken back before it is overwritten.
    for (int v = 0; v < 5; ++v) setVehicleShadowMeshes(v, nullptr);
    if (AreaQuadsArcade == g_sceneTables.areaQuads.data()) AreaQuadsArcade = nullptr;
    if (AreaQuadsOriginal == g_sceneTables.originalAreaQuads.data()) AreaQuadsOriginal = nullptr;
    // A fresh set also resets tried, which lets the next load_scene_tables read the files again.
    g_sceneTables = SceneTableSet{};
}

// Publishes the set for a course: kind 0 gets the Arcade city's tables, kind 1 the Original
// city's. Shadows, camera points and waypoints go out for every kind. The area quad pointers are
// written only for their own city.
void apply_scene_tables(int courseKind) {
    SceneTableSet& t = g_sceneTables;
    for (int v = 0; v < 5; ++v) {
        const bool some = !t.shadowTriangles[v].empty();
        t.shadowMesh[v] = {t.shadowVertices[v].data(), int32_t(t.shadowVertices[v].size()), t.shadowTriangles[v].data(),
                           int32_t(t.shadowTriangles[v].size())};
        // With no triangles the vehicle gets null instead of a list holding an empty mesh.
        t.shadowList[v][0] = some ? &t.shadowMesh[v] : nullptr;
        t.shadowList[v][1] = nullptr;
        setVehicleShadowMeshes(v, some ? t.shadowList[v] : nullptr);
    }
    for (int s = 0; s < kCameraPointSetCount; ++s) {
        const std::vector<float>& p = t.cameraPoints[s];
        // Three floats make a point, so 33 floats are passed as 11 points.
        setCameraPoints(s, p.empty() ? nullptr : p.data(), int(p.size() / 3));
    }
    // Six floats, 24 bytes in the file, make one waypoint pair.
    setCutSceneWaypoints(t.waypoints.empty() ? nullptr : t.waypoints.data(), int(t.waypoints.size() / 6));
    const bool arcade = courseKind == 0;
    const bool original = courseKind == 1;
    if (arcade) AreaQuadsArcade = t.areaQuads.empty() ? nullptr : t.areaQuads.data();
    if (original) AreaQuadsOriginal = t.originalAreaQuads.empty() ? nullptr : t.originalAreaQuads.data();
    for (int l = 0; l < 2; ++l)
        setVisibilityLists(l, arcade && !t.visibility[l].empty() ? t.visibility[l].data() : nullptr,
                           arcade ? t.visibilityRows[l] : 0);
    setDrawRangeRules(arcade && !t.rules.empty() ? t.rules.data() : nullptr, arcade ? int32_t(t.rules.size()) : 0);
    setSceneSigns(arcade && !t.signs.empty() ? t.signs.data() : nullptr, arcade ? int32_t(t.signs.size()) : 0);
    setOriginalSectorLists(original && !t.sectors.empty() ? t.sectors.data() : nullptr,
                           original ? int32_t(t.sectors.size() / kOriginalSectorListBytes) : 0);
    setTrainSectorBits(original ? t.trainSectors : nullptr);
    setLandmarkPoints(arcade && !t.landmarks.empty() ? t.landmarks.data() : nullptr, int(t.landmarks.size()));
    setLandmarkSpots(arcade && !t.spots.empty() ? t.spots.data() : nullptr, int(t.spots.size()));
    setLandmarkMotionPairs(arcade && !t.motions.empty() ? t.motions.data() : nullptr, int(t.motions.size() / 2));
}
