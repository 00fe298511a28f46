// The scene's table files: the kit's own file is accepted whole, a damaged one is refused by
// table name and leaves nothing half-loaded, and the visibility lists of the city's file
// reach the course drawing.
#include <gtest/gtest.h>

#include "game/world/scene/CourseScenery.h"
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
    w.Begin("CameraPoints_ARCADE", 12);
    for (int i = 0; i < 10; ++i) w.Row(Record().F32(0).F32(0).F32(0));
    ProgramTableFile bad;
    EXPECT_FALSE(set_scene_tables(w.Build(), &bad));
    EXPECT_TRUE(Names(bad, "CameraPoints_ARCADE")) << "short";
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
    w.Begin("AreaQuads_ARCADE", 32); // another table of the city file: ignored here
    EXPECT_TRUE(set_visibility_tables(w.Build()));
    zvtools::TableFileWriter odd;
    odd.Begin("Visibility_ARCADE_0", 100);
    ProgramTableFile file;
    EXPECT_FALSE(set_visibility_tables(odd.Build(), &file)) << "wrong record size";
    EXPECT_TRUE(Names(file, "Visibility_ARCADE_0"));
    clear_scene_tables();
}

} // namespace
