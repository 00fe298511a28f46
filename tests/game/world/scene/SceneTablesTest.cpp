// The scene's table files: the kit's own file is accepted whole, a damaged one is refused by
// table name and leaves nothing half-loaded, and the visibility lists of the city's file
// reach the course drawing.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/emulation/graphics/TevraManager.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/graphics/TevraShadowMgr.h"
#include "game/world/CourseCollision.h"
#include "game/world/scene/CourseScenery.h"
#include "game/world/scene/SceneLight.h"
#include "game/world/scene/SceneTables.h"
#include "tools/kit/KitSceneTables.h"
#include "tools/kit/TableFileWriter.h"

namespace {

bool Names(const ProgramTableFile& file, const std::string& tag) {
    for (const std::string& e : file.Errors())
        if (e.find(tag) != std::string::npos) return true;
    return false;
}

TEST(SceneTablesTest, KitFileIsAcceptedAndDamagedFilesAreRefusedByName) {
    ProgramTableFile file;
    EXPECT_TRUE(set_scene_tables(zvkit::BuildSceneTables(), &file));
    EXPECT_TRUE(file.Errors().empty());

    // The kit's file with one table cut short and one missing.
    zvtools::TableFileWriter w;
    using Record = zvtools::TableFileWriter::Record;
    w.Begin("CameraPoints_HX_LOW", 12);
    for (int i = 0; i < 10; ++i) w.Row(Record().F32(0).F32(0).F32(0));
    ProgramTableFile bad;
    EXPECT_FALSE(set_scene_tables(w.Build(), &bad));
    EXPECT_TRUE(Names(bad, "CameraPoints_HX_LOW")) << "short";
    EXPECT_TRUE(Names(bad, "SectorAreas_HX")) << "missing";
    ProgramTableFile garbage;
    EXPECT_FALSE(set_scene_tables({'Z', 'V', 0, 1}, &garbage));
    clear_scene_tables();
}

TEST(SceneTablesTest, VisibilityListsOfTheCityFileAreChecked) {
    zvtools::TableFileWriter w;
    using Record = zvtools::TableFileWriter::Record;
    for (int l = 0; l < 2; ++l) {
        w.Begin("Visibility_ARCADE_" + std::to_string(l), 136);
        for (int node = 0; node < 3; ++node) {
            Record r;
            for (int i = 0; i < 34; ++i) r.I32(i == 0 ? node + 10 * l : -1);
            w.Row(r);
        }
    }
    // The city's area quads: a unit square per area along x; its camera points.
    w.Begin("AreaQuads_ARCADE", 32);
    for (int a = 0; a < 25; ++a) {
        const float x = 100.0f * float(a);
        w.Row(Record().F32(x).F32(0).F32(x).F32(100).F32(x + 100).F32(100).F32(x + 100).F32(0));
    }
    w.Begin("CameraPoints_ARCADE", 12);
    for (int i = 0; i < 11; ++i) w.Row(Record().F32(float(i)).F32(20).F32(0));
    w.Begin("Spots_ARCADE", 40); // another table of the city file: ignored here
    EXPECT_TRUE(set_visibility_tables(w.Build()));
    // The Arcade city hands its quads to the area finder; another course kind does not
    // take them, and clearing the tables leaves no pointer into them.
    apply_scene_tables(0);
    const TlVector inSeven{750.0f, 0.0f, 50.0f};
    EXPECT_EQ(findAreaArcade(&inSeven, -1), 7);
    EXPECT_EQ(findAreaArcade(&inSeven, 20), 7);
    clear_scene_tables();
    EXPECT_EQ(AreaQuadsArcade, nullptr);
    EXPECT_EQ(findAreaArcade(&inSeven, -1), -1);
    ASSERT_TRUE(set_visibility_tables(w.Build()));
    zvtools::TableFileWriter odd;
    odd.Begin("Visibility_ARCADE_0", 100);
    ProgramTableFile file;
    EXPECT_FALSE(set_visibility_tables(odd.Build(), &file)) << "wrong record size";
    EXPECT_TRUE(Names(file, "Visibility_ARCADE_0"));
    clear_scene_tables();
}

TEST(SceneTablesTest, EachVehicleCastsTheKitsBoxShadow) {
    TevraManager manager(nullptr);
    g_tevraManager = &manager;
    tlInitMatrix(nullptr, 0);
    ASSERT_TRUE(set_scene_tables(zvkit::BuildSceneTables()));
    apply_scene_tables(0);
    setLightDirection(-0x3000, 0);
    tlSelectMatrixStack(TL_MATRIX_MODEL);
    tlLoadIdentity();
    // The volumes the shadow layer read from the taxi's buffers in one frame of a driver, in
    // triangles.
    auto frame = [](int driver) {
        g_tevraShadowMgr->ClearVolumes();
        drawPlayerShadow(driver);
        std::vector<int> triangles;
        for (const TevraShadowVolume& v : g_tevraShadowMgr->GetVolumes()) triangles.push_back(v.count / 3);
        return triangles;
    };
    for (int driver : {0, 3, 4}) {
        EXPECT_EQ(frame(driver), std::vector<int>{4 + 2 * 6})
            << "a closed box: 4 caps and an outline of 6 edges, driver " << driver;
        int32_t count = 0;
        std::memcpy(&count, getShadowBuffer(0) + 108, 4);
        EXPECT_EQ(count, 4 + 2 * 6) << "the count word of the mesh's buffer, driver " << driver;
    }

    // A triangle naming a ninth vertex of an eight-vertex mesh: that vehicle has no shadow.
    zvtools::TableFileWriter w;
    ProgramTableFile kit;
    ASSERT_TRUE(kit.Parse(zvkit::BuildSceneTables(), scene_table_specs().data(), scene_table_specs().size()));
    for (const ProgramTableSpec& spec : scene_table_specs()) {
        const ProgramTable* t = kit.Find(spec.tag);
        w.Begin(spec.tag, t->recordSize);
        for (uint32_t r = 0; r < t->rows; ++r) {
            std::vector<uint8_t> row(t->Row(r), t->Row(r) + t->recordSize);
            if (std::string(spec.tag) == "ShadowTris_1" && r == 0) row[12] = 8;
            w.Row(row);
        }
    }
    const int32_t before = getShadowDropCount();
    ASSERT_TRUE(set_scene_tables(w.Build()));
    apply_scene_tables(0);
    EXPECT_TRUE(frame(1).empty()) << "nothing handed over for driver 1";
    EXPECT_EQ(getShadowDropCount(), before);
    EXPECT_EQ(frame(2), std::vector<int>{16}) << "the other vehicles keep theirs";
    g_tevraShadowMgr->ClearVolumes();
    clear_scene_tables();
    g_tevraManager = nullptr;
}

} // namespace
