// The program table files (written by the kit's writer, read by the game's checked loader),
// the stage tables, the time-sliced model preparation on the fixed-step clock, the stage
// images landing at their console addresses, and the sprite-bank states.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "game/core/CourseTables.h"
#include "game/app/flow/GameModes.h"
#include "game/core/ProgramTables.h"
#include "game/core/GameFiles.h"
#include "game/core/TableBytes.h"
#include "game/app/flow/StageLoaders.h"
#include "game/app/flow/StagedLoading.h"
#include "game/emulation/memory/MainMemory.h"
#include "game/emulation/storage/Adxf.h"
#include "game/emulation/texture/TextureDesc.h"
#include "game/world/CollisionBodies.h"
#include "game/world/CourseCollision.h"
#include "game/world/WorldMath.h"
#include "game/core/RoadPaths.h"
#include "platform/foundation/Paths.h"
#include "platform/time/HostClock.h"
#include "tests/support/FixedStepHost.h"
#include "tests/support/TempDir.h"
#include "tests/game/app/flow/StageBundleFixture.h"
#include "tools/afs/AfsWriter.h"
#include "tools/kit/TableFileWriter.h"
#include "tests/game/world/CollisionFixture.h"

namespace {

using zvtools::TableFileWriter;

bool HasError(const ProgramTableFile& f, const std::string& text) {
    for (const std::string& e : f.Errors())
        if (e.find(text) != std::string::npos) return true;
    return false;
}

// Every table reader takes its fields through these: little-endian at the offset, the
// signed ones sign-extended, and a vector's three floats in x, y, z order.
TEST(TableBytesTest, FieldsReadLittleEndianAtTheirOffsets) {
    const uint8_t row[] = {0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00,
                           0x00, 0xC0, 0x00, 0x00, 0x80, 0x7F, 0x34, 0x12, 0x00, 0x00};
    EXPECT_EQ(TableBytes::U16(row), 0xFFFEu);
    EXPECT_EQ(TableBytes::I16(row), -2);
    EXPECT_EQ(TableBytes::U32(row), 0xFFFFFFFEu);
    EXPECT_EQ(TableBytes::I32(row), -2);
    EXPECT_EQ(TableBytes::U32(row + 16), 0x1234u);
    EXPECT_EQ(TableBytes::F32(row + 4), 1.0f);
    const TlVector v = TableBytes::Vec(row + 4);
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.y, -2.0f);
    EXPECT_TRUE(std::isinf(v.z));
    // A row's position with an infinite or NaN part is refused by its reader, by name.
    EXPECT_FALSE(TableBytes::Finite(v));
    EXPECT_FALSE(TableBytes::Finite({1.0f, std::nanf(""), 0.0f}));
    EXPECT_TRUE(TableBytes::Finite({1.0f, -2.0f, 0.0f}));
    EXPECT_EQ(TableBytes::Hex(0x0C390000u), "0x0C390000");
    EXPECT_EQ(TableBytes::Hex(0), "0x00000000");
}

TEST(ProgramTableFileTest, EachTableIsCheckedAgainstItsCountAndRecordSize) {
    const ProgramTableSpec specs[] = {
        {"Fixed", 3, 8, 0},
        {"Loose", kAnyRowCount, 4, 2},
    };
    struct Case {
        const char* name;
        int fixedRows;
        uint32_t fixedRecord;
        int looseRows;
        bool withLoose;
        bool extraTable;
        bool ok;
        const char* error;
    };
    const Case cases[] = {
        {"exact", 3, 8, 2, true, false, true, ""},
        {"short", 2, 8, 2, true, false, false, "table \"Fixed\" short: 2 rows, 3 expected"},
        {"oversized", 4, 8, 2, true, false, false, "table \"Fixed\" oversized: 4 rows, 3 expected"},
        {"missing", 3, 8, 2, false, false, false, "table \"Loose\" missing"},
        {"wrong record size", 3, 12, 2, true, false, false, "table \"Fixed\": record size 12, 8 expected"},
        {"too few rows of an open table", 3, 8, 1, true, false, false, "table \"Loose\" short"},
        {"unknown tag is ignored", 3, 8, 5, true, true, true, ""},
    };
    for (const Case& c : cases) {
        TableFileWriter w;
        w.Begin("Fixed", c.fixedRecord);
        for (int i = 0; i < c.fixedRows; ++i) {
            TableFileWriter::Record r;
            r.U32(uint32_t(i)).F32(1.5f);
            for (uint32_t extra = 8; extra < c.fixedRecord; ++extra) r.U8(0);
            w.Row(r);
        }
        if (c.withLoose) {
            std::vector<uint32_t> words;
            for (int i = 0; i < c.looseRows; ++i) words.push_back(0x0C300000u + uint32_t(i));
            w.Words("Loose", words);
        }
        if (c.extraTable) w.Words("Stranger", {1, 2});
        ASSERT_TRUE(w.Ok()) << c.name;
        ProgramTableFile f;
        EXPECT_EQ(c.ok, f.Parse(w.Build(), specs, 2)) << c.name;
        if (c.ok) {
            const ProgramTable* t = f.Find("Fixed");
            ASSERT_NE(nullptr, t) << c.name;
            EXPECT_EQ(3u, t->rows);
            EXPECT_EQ(2u, t->Row(2)[0]);
            ASSERT_NE(nullptr, f.Find("Loose"));
            EXPECT_EQ(0x00u, f.Find("Loose")->Row(0)[0]);
            EXPECT_EQ(0x0Cu, f.Find("Loose")->Row(1)[3]);
            EXPECT_EQ(c.extraTable ? 1u : 0u, f.Notices().size()) << c.name;
        } else {
            EXPECT_TRUE(HasError(f, c.error)) << c.name << ": " << (f.Errors().empty() ? "" : f.Errors()[0]);
            EXPECT_EQ(nullptr, f.Find("Fixed")) << "nothing is available from a faulty file";
        }
    }
}

TEST(ProgramTableFileTest, MalformedFilesAreRefusedWithoutReadingPastTheirEnd) {
    const ProgramTableSpec specs[] = {{"Fixed", 1, 4, 0}};
    TableFileWriter w;
    w.Words("Fixed", {7});
    const std::vector<uint8_t> good = w.Build();
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 10)});
    cases.push_back({"directory cut", std::vector<uint8_t>(good.begin(), good.begin() + 40)});
    std::vector<uint8_t> badMagic = good;
    badMagic[0] = 'X';
    cases.push_back({"bad magic", badMagic});
    std::vector<uint8_t> badVersion = good;
    badVersion[4] = 9;
    cases.push_back({"bad version", badVersion});
    std::vector<uint8_t> hugeCount = good;
    hugeCount[8] = hugeCount[9] = hugeCount[10] = hugeCount[11] = 0xFF;
    cases.push_back({"huge table count", hugeCount});
    std::vector<uint8_t> hugeRows = good;
    hugeRows[16 + 32 + 3] = 0x7F; // row count
    cases.push_back({"rows past the end", hugeRows});
    std::vector<uint8_t> badOffset = good;
    badOffset[16 + 40 + 3] = 0x10; // offset
    cases.push_back({"offset past the end", badOffset});
    std::vector<uint8_t> intoHeader = good;
    intoHeader[16 + 40] = 0;
    cases.push_back({"records over the directory", intoHeader});
    for (Case& c : cases) {
        ProgramTableFile f;
        EXPECT_FALSE(f.Parse(std::move(c.bytes), specs, 1)) << c.name;
        EXPECT_FALSE(f.Errors().empty()) << c.name;
        EXPECT_EQ(nullptr, f.Find("Fixed")) << c.name;
    }
}

// A whole "tables/stage.tbl" as the kit writes it; model and area values are
// distinguishable per table. Rows of tableToCut get one row fewer.
// snap: the first rows of "SnapRanges" (first path, count); the others are (0, 0).
// A built-in model's bytes in the stage tables, of a size of its own.
std::vector<uint8_t> builtinModel(int i) { return std::vector<uint8_t>(size_t(16 + 4 * i), uint8_t(0x10 + i)); }

std::vector<uint8_t> WriteStageTables(const std::string& tableToCut = "", int courseTextures = 3,
                                      const std::vector<std::pair<int, int>>& snap = {{0, 2}}) {
    TableFileWriter w;
    auto rows = [&](const std::string& tag, int n) { return tag == tableToCut ? n - 1 : n; };
    const char* kinds[3] = {"ARCADE", "HX", "BOX"};
    const int pathRows[3] = {290, 328, 106};
    const int areaRows[3][2] = {{255, 240}, {236, 164}, {130, 0}};
    const std::vector<std::vector<int>> scenery = {{45, 45}, {81}, {6}};
    for (int k = 0; k < 3; ++k) {
        const std::string kind = kinds[k];
        w.Begin("CourseTable_" + kind, 20);
        for (int i = 0; i < rows("CourseTable_" + kind, pathRows[k]); ++i)
            w.Row(TableFileWriter::Record()
                      .U32(0x0C328000u + 16u * uint32_t(i))
                      .U32(0x0C330000u + 4u * uint32_t(i))
                      .U32(uint32_t(k * 1000 + i))
                      .U16(uint16_t(i + 1))
                      .U16(0)
                      .U16(uint16_t(i))
                      .U16(0));
        for (int l = 0; l < 2; ++l) {
            const std::string tag = "AreaList_" + kind + "_" + std::to_string(l);
            w.Begin(tag, 24);
            for (int i = 0; i < rows(tag, areaRows[k][l]); ++i)
                w.Row(TableFileWriter::Record()
                          .F32(50.0f)
                          .F32(float(i) * 10.0f)
                          .F32(0.0f)
                          .F32(float(k))
                          .I32(1 + i % 3)
                          .I32(k * 1000 + l * 500 + i));
        }
        w.Begin("CourseTex_" + kind, 16);
        for (int i = 0; i < courseTextures; ++i)
            w.Row(TableFileWriter::Record().U16(8).U16(8).U32(0x0100).U32(0x0CB40000u + 128u * uint32_t(i)).U32(0));
        for (size_t l = 0; l < scenery[size_t(k)].size(); ++l) {
            const std::string tag = "Scenery_" + kind + "_" + std::to_string(l);
            w.Words(tag, std::vector<uint32_t>(size_t(rows(tag, scenery[size_t(k)][l])), 0x0C5E0000u));
        }
    }
    w.Words("CommonModels", std::vector<uint32_t>(size_t(rows("CommonModels", 1563)), 0x0C390000u));
    for (int i = 0; i < 4; ++i) w.Blob("BuiltinModel" + std::to_string(i), builtinModel(i));
    w.Begin("BuiltinModelTex", 16);
    w.Row(TableFileWriter::Record().U16(8).U16(8).U32(0x0100).U32(0x0CB40000u).U32(0));
    w.Begin("SceneTextures", 16);
    for (uint32_t i = 0; i < 2; ++i)
        w.Row(TableFileWriter::Record().U16(16).U16(16).U32(0x0100).U32(0x0CB40000u + 512u * i).U32(0));
    for (int i = 0; i < 6; ++i) w.Words("ModelSet" + std::to_string(i), {0x0C390000u});
    w.Begin("Palettes", 2);
    for (int i = 0; i < rows("Palettes", 800); ++i) w.Row(TableFileWriter::Record().U16(uint16_t(i)));
    for (const char* bank : {"COMM", "CJAP", "CENG", "ADV", "GAME", "GJAP", "GENG", "BOX", "MENU", "MJAP", "MENG"})
        w.Begin(std::string("SprList_") + bank, 16);
    w.Begin("BoxAreaRange", 8);
    for (int i = 0; i < rows("BoxAreaRange", 16); ++i) w.Row(TableFileWriter::Record().I32(i * 8).I32(8));
    w.Begin("StartPoints_HX", 12);
    w.Row(TableFileWriter::Record().F32(100.0f).F32(0.0f).F32(200.0f));
    w.Begin("SnapRanges", 8);
    for (int i = 0; i < rows("SnapRanges", 18); ++i) {
        const auto [first, count] = i < int(snap.size()) ? snap[size_t(i)] : std::pair{0, 0};
        w.Row(TableFileWriter::Record().I32(first).I32(count));
    }
    EXPECT_TRUE(w.Ok());
    return w.Build();
}

class StageLoadersTest : public flowtest::StageBundleTest {
protected:
    void TearDown() override {
        set_stage_clock(nullptr);
        StageBundleTest::TearDown();
    }
};

TEST_F(StageLoadersTest, StageTablesFromTheKitsWriterAreReadAndAShortOneIsNamed) {
    ProgramTableFile file;
    ASSERT_TRUE(set_stage_tables(WriteStageTables(), &file)) << (file.Errors().empty() ? "" : file.Errors()[0]);
    const StageTables& s = g_StageTables;
    EXPECT_TRUE(s.loaded);
    EXPECT_EQ(328u, s.kinds[1].paths.size());
    EXPECT_EQ(1005u, s.kinds[1].paths[5].link.flags);
    EXPECT_EQ(6, s.kinds[1].paths[5].link.next[0]);
    EXPECT_EQ(240u, s.kinds[0].areas[1].size());
    EXPECT_EQ(0u, s.kinds[2].areas[1].size());
    EXPECT_EQ(500 + 7, s.kinds[0].areaEntries[1][7]);
    EXPECT_FLOAT_EQ(70.0f, s.kinds[0].areas[0][7].centre[0]);
    EXPECT_EQ(4u * 16u, s.kinds[0].textureList.size()) << "three descriptors and the end entry";
    EXPECT_EQ(1563u, s.commonModels.size());
    EXPECT_EQ(799, s.palettes[799]);
    EXPECT_EQ(40, s.boxAreaRange[5][0]);

    // The path rows translate to host pointers; point counts never reach past memory.
    select_course_archive(1);
    change_course_table(1);
    EXPECT_EQ(328, current_course_table.count);
    EXPECT_EQ(tlToHostAddress(uintptr_t(0x0C328000u + 16u * 3u)), current_course_table.rows[3].points);
    std::memset(tlToHostAddress(uintptr_t(0x0C330000u + 12u)), 0, 4);
    *static_cast<uint8_t*>(tlToHostAddress(uintptr_t(0x0C330000u + 12u))) = 5;
    EXPECT_EQ(5, get_course_path_count(3));
    EXPECT_EQ(0, get_course_path_count(999));
    EXPECT_EQ(236, get_stream_area_count(0));

    for (const char* cut :
         {"CourseTable_HX", "AreaList_ARCADE_0", "CommonModels", "Palettes", "BoxAreaRange", "SnapRanges"}) {
        ProgramTableFile bad;
        EXPECT_FALSE(set_stage_tables(WriteStageTables(cut), &bad)) << cut;
        EXPECT_TRUE(HasError(bad, std::string("table \"") + cut + "\" short")) << cut;
        EXPECT_FALSE(g_StageTables.loaded);
        EXPECT_TRUE(g_StageTables.commonModels.empty());
    }
}

// A course's path points loaded again over the same memory, then published again: the
// indexed nearest-point search, which keeps its own grid of a path's points, answers from
// the new points and not from the grid of the old ones.
TEST_F(StageLoadersTest, PathSearchFollowsPointsLoadedAgainAtTheSamePlace) {
    ASSERT_TRUE(set_stage_tables(WriteStageTables()));
    select_course_archive(1);
    auto* points = static_cast<float*>(tlToHostAddress(uintptr_t(0x0C328000u + 16u * 3u)));
    auto* attributes = static_cast<uint8_t*>(tlToHostAddress(uintptr_t(0x0C330000u + 12u)));
    std::memset(attributes, 0, 4);
    attributes[0] = 5;
    auto load = [&](float x0) {
        for (int i = 0; i < 5; ++i) {
            points[3 * i] = x0 + 10.0f * float(i);
            points[3 * i + 1] = 0.0f;
            points[3 * i + 2] = 0.0f;
        }
        change_course_table(1);
    };
    const TlVector q{42.0f, 0.0f, 3.0f};
    for (const auto& [x0, want] : {std::pair{0.0f, 4}, std::pair{30.0f, 1}, std::pair{0.0f, 4}}) {
        load(x0);
        int32_t indexed = -1, scanned = -1;
        EXPECT_EQ(nearestPathPointOfPathIndexed(3, &indexed, &q), nearestPathPointOfPath(0, 3, &scanned, &q));
        EXPECT_EQ(want, indexed) << "points from " << x0;
        EXPECT_EQ(scanned, indexed) << "points from " << x0;
    }
}

// The snap ranges: row 0 the Arcade city (290 paths), row 1 the Original city (328), then
// the mini-games on the arena (106), but for mini-game 15, played in the Arcade city. A row
// naming paths outside its course's table is refused alone: that course snaps nowhere, the
// others keep theirs.
TEST_F(StageLoadersTest, SnapRangesAreReadPerCourseAndRowsOutsideTheirPathTableRefused) {
    struct Case {
        const char* what;
        int row, first, count;
        bool kept;
    };
    const Case cases[] = {
        {"Arcade: the whole table", 0, 0, 290, true},
        {"Arcade: one past the end", 0, 1, 290, false},
        {"Original: its last path", 1, 327, 1, true},
        {"Original: beyond the Arcade's count is fine", 1, 300, 28, true},
        {"Original: one past its end", 1, 300, 29, false},
        {"mini-game 0: the arena's last paths", 2, 100, 6, true},
        {"mini-game 14: past the arena's 106 paths", 16, 100, 7, false},
        {"mini-game 15: the Arcade city's paths, past the arena's", 17, 100, 190, true},
        {"mini-game 15: past the Arcade city's 290", 17, 100, 191, false},
        {"negative first path", 3, -1, 2, false},
        {"negative count", 4, 5, -1, false},
        {"a sum that overflows 32 bits", 0, 0x7FFFFFFF, 2, false},
        {"an empty range", 5, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<int, int>> snap(size_t(c.row + 1), {0, 0});
        snap[0] = {0, 3};
        if (c.row != 0) snap[1] = {4, 5};
        snap[size_t(c.row)] = {c.first, c.count};
        ProgramTableFile file;
        ASSERT_TRUE(set_stage_tables(WriteStageTables("", 3, snap), &file)) << "the rest of the file is read";
        const RoadPathRange got = c.row < 2 ? g_SnapRangeByPlayMode[c.row] : g_SnapRangeByMiniGame[c.row - 2];
        EXPECT_EQ(got.first, c.kept ? c.first : 0);
        EXPECT_EQ(got.count, c.kept ? c.count : 0);
        if (c.row != 0) { EXPECT_EQ(g_SnapRangeByPlayMode[0].count, 3) << "another row is untouched"; }
        if (c.row != 1) { EXPECT_EQ(g_SnapRangeByPlayMode[1].count, c.row == 0 ? 0 : 5); }
    }
    clear_stage_tables();
    EXPECT_EQ(g_SnapRangeByPlayMode[0].count, 0) << "cleared with the tables";
}

// A clock that moves 1 ms with every reading, as if every prepared model took that long.
double OneMsPerReading() {
    zvp::HostClock::Advance(0.001);
    return zvp::HostClock::Now() * 1000.0;
}

TEST_F(StageLoadersTest, ModelPreparationIsSlicedOnlyAboveFifteenHundredModels) {
    set_stage_clock(OneMsPerReading);
    std::vector<uint32_t> list(1501, 0);
    struct Case {
        int count;
        int frames;
    };
    // 1,500 in one go; 1,501 in slices of just over 20 ms.
    for (const Case c : {Case{1500, 1}, Case{1501, 72}, Case{0, 1}}) {
        ModelLoader loader;
        loader.state = 3;
        int frames = 0;
        while (loader.state == 3 && frames < 1000) {
            prepare_models_timed(&loader, list.data(), c.count);
            zvp::HostClock::BeginFrame();
            ++frames;
            if (loader.state == 3) { EXPECT_GT(loader.progress, 0) << "the saved position moves on"; }
        }
        EXPECT_EQ(4, loader.state) << c.count;
        EXPECT_EQ(0, loader.progress);
        EXPECT_EQ(c.frames, frames) << c.count;
    }
}

TEST_F(StageLoadersTest, CourseTexturesResumeWhereTheLastSliceStopped) {
    ASSERT_TRUE(set_stage_tables(WriteStageTables("", 1200)));
    select_course_archive(0);
    set_stage_clock(OneMsPerReading);
    // Slices end once more than 500 ms have passed: 501, 501 and the last 198 textures.
    std::vector<int> done;
    for (int call = 0; call < 4; ++call) done.push_back(load_course_textures_timed());
    EXPECT_EQ((std::vector<int>{0, 0, 1, 0}), done) << "the fourth call starts a new pass";
    // load_course_data goes on only with the done flag.
    int calls = 1;
    while (load_course_data(0) != 1 && calls < 10) ++calls;
    EXPECT_EQ(2, calls);
}

TEST_F(StageLoadersTest, ArchivePreparationSkipsEntriesThatWillNotOpenAndAnEmptyArchiveFinishesAtOnce) {
    ModelLoader loader;
    init_model_loader(&loader);
    // No archive mounted: the count is 0 and the state moves on in the first call.
    step_model_loader(&loader);
    EXPECT_EQ(1, loader.state);
    EXPECT_EQ(0, read_error_count);

    // Entries past the archive's table are counted once each, never waited for.
    zvtools::AfsWriter afs;
    afs.Add(std::vector<uint8_t>(64, 0xFF));
    ASSERT_TRUE(zvtest::WriteBytes(dir_ / "data/binc1.afs", afs.Build()));
    ASSERT_EQ(0, ADXF_LoadPartition(0, "BINC1.AFS", nullptr, 1));
    init_model_loader(&loader);
    EXPECT_EQ(1, prepare_archive_models_timed(&loader, 0, 3));
    EXPECT_EQ(1, loader.state);
    EXPECT_EQ(2, read_error_count);

    // In a city game the archive's bytes go after preparation; later reads use the model
    // each entry was prepared from.
    set_stage_tables(WriteStageTables());
    clear_stream_prepared_models();
    init_model_loader(&loader);
    int frames = 0;
    while (step_model_loader(&loader) != 1 && frames < 100) ++frames;
    EXPECT_EQ(8, loader.state);
    AdxfFileHandle* h = ADXF_OpenFile(0, 0);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(nullptr, h->data);
    ADXF_CloseFile(h);
}

TEST_F(StageLoadersTest, StageImagesLandAtTheirConsoleAddressesWithinTheirRoom) {
    struct Image {
        const char* file;
        TlConsoleAddress address;
        uint32_t size;
        uint32_t room; // bytes up to the next image of the stage (0: any)
    };
    // The order of the stage load: the collision image lies over the texture image.
    const Image images[] = {
        {"polhx1.bin", 0x0C5E0000u, 0x3000, 0x0CB40000u - 0x0C5E0000u},
        {"colhx1.bin", 0x0CB40000u, 0x2000, 0x0CE90000u - 0x0CB40000u},
        {"objhx1.bin", 0x0CE90000u, 0x9000, 0x8000},
        {"splhx1.bin", 0x0C328000u, 0x1000, 0x0C390000u - 0x0C328000u},
        {"recendac.bin", 0x0C30C000u, 0x1C000, 0x0C328000u - 0x0C30C000u},
    };
    ASSERT_TRUE(zvtest::WriteBytes(dir_ / "data/data_little/texhx1.bin", std::vector<uint8_t>(0x4000, 0xEE)));
    for (size_t i = 0; i < std::size(images); ++i)
        ASSERT_TRUE(zvtest::WriteBytes(dir_ / (std::string("data/data_little/") + images[i].file),
                                       std::vector<uint8_t>(images[i].size, uint8_t(0x10 + i))));
    std::memset(tlToHostAddress(uintptr_t(0x0CE90000u + 0x8000u)), 0x55, 16);
    game_mode = GAME_MODE_IN_GAME;
    course_kind = 0;
    load_stage_files();
    for (size_t i = 0; i < std::size(images); ++i) {
        const Image& im = images[i];
        const auto* at = static_cast<const uint8_t*>(tlToHostAddress(uintptr_t(im.address)));
        const uint32_t read = std::min(im.size, im.room);
        EXPECT_EQ(0x10 + i, at[0]) << im.file;
        EXPECT_EQ(0x10 + i, at[read - 1]) << im.file;
        EXPECT_LE(read, im.room) << im.file;
    }
    // The texture image's tail shows beyond the collision image over it; the objects are
    // read only up to their 0x8000 bytes.
    EXPECT_EQ(0xEE, *static_cast<const uint8_t*>(tlToHostAddress(uintptr_t(0x0CB40000u + 0x2000u))));
    EXPECT_EQ(0x55, *static_cast<const uint8_t*>(tlToHostAddress(uintptr_t(0x0CE90000u + 0x8000u))));
}

// The built-in models of the stage tables are what the markers, tip pop-ups and tally
// sparkles draw, with the tables' own texture list; dropping the tables unbinds them.
TEST_F(StageLoadersTest, TheBuiltInModelsAndTheirTextureListAreBoundFromTheStageTables) {
    ASSERT_TRUE(set_stage_tables(WriteStageTables()));
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(g_StageTables.builtinModels[i].size(), builtinModel(i).size()) << i;
        EXPECT_EQ(BuiltinModels[i], reinterpret_cast<uintptr_t>(g_StageTables.builtinModels[i].data())) << i;
    }
    ASSERT_NE(BuiltinModelTextureList, nullptr);
    EXPECT_EQ(BuiltinModelTextureList, g_StageTables.builtinModelTextures.data());
    EXPECT_EQ(g_StageTables.builtinModelTextures.size(), 2u * 16u) << "one descriptor and the end entry";
    // The shared scene texture list the boot binds to the model sets comes with them.
    ASSERT_NE(SceneTextureList, nullptr);
    EXPECT_EQ(SceneTextureList, g_StageTables.sceneTextures.data());
    ASSERT_EQ(g_StageTables.sceneTextures.size(), 3u * 16u) << "two descriptors and the end entry";
    TlTextureDesc second;
    ASSERT_TRUE(tlReadTextureListEntry(SceneTextureList, g_StageTables.sceneTextures.size(), 1, &second));
    EXPECT_EQ(second.data, 0x0CB40200u);
    EXPECT_EQ(second.width, 16);
    clear_stage_tables();
    for (uintptr_t model : BuiltinModels) EXPECT_EQ(model, 0u);
    EXPECT_EQ(BuiltinModelTextureList, nullptr);
    EXPECT_EQ(SceneTextureList, nullptr);
}

// The race's stage load bounds the collision grid reader to the bytes the course's file
// gave: a whole file is read whole, a short or missing one never lets the reader build a
// grid from what an earlier image left in memory.
TEST_F(StageLoadersTest, TheCollisionFileBoundsTheGridReader) {
    using namespace worldtest;
    zvtools::CollisionImageWriter writer;
    writer.SetPolygonGrid(kArcadePolyCells, kArcadePoly);
    writer.SetWallGrid(worldtest::kArcadeWallCells, kArcadeWall);
    writer.AddPolygon({{0, 5, 0}, {0, 5, 200}, {200, 5, 200}, {200, 5, 0}}, 0, true);
    const std::vector<uint8_t> image = writer.Build();
    const auto file = dir_ / "data/data_little/colhx1.bin";
    const TlVector above = {100.0f, 20.0f, 100.0f};
    struct Case {
        const char* what;
        size_t fileBytes; // 0: no file
        uint32_t bound;
        bool ground;
    };
    const Case cases[] = {
        {"the whole file", image.size(), uint32_t(image.size()), true},
        {"no file", 0, 0, false},
        {"a file cut short of its grid", 4096, 4096, false},
    };
    for (const Case& c : cases) {
        // What an earlier load left at the address: the whole image.
        std::memcpy(tlToHostAddress(uintptr_t(kCollisionImageAddress)), image.data(), image.size());
        std::filesystem::remove(file);
        if (c.fileBytes != 0) {
            ASSERT_TRUE(
                zvtest::WriteBytes(file, std::vector<uint8_t>(image.begin(), image.begin() + long(c.fileBytes))));
        }
        course_kind = COURSE_ARCADE;
        load_stage_files();
        EXPECT_EQ(CollisionImageBytes, c.bound) << c.what;
        initCourseCollision();
        const GroundInfo* g = getGroundInfo(&above, 30.0f);
        EXPECT_EQ(g != nullptr && g->attribute >= 0, c.ground) << c.what;
    }
    course_kind = -1;
    initCourseCollision();
    course_kind = 0;
    CollisionImageBytes = 0;
}

TEST_F(StageLoadersTest, SpriteBankStatesLoadOnlyWhatChanges) {
    set_stage_tables(WriteStageTables());
    load_common_sprites();
    EXPECT_EQ(SPRITE_BANKS_MENU, sprite_bank_state);
    struct Case {
        void (*load)();
        int32_t before;
        int32_t after;
        bool resetsCourse;
    };
    const Case cases[] = {
        {load_game_sprites, SPRITE_BANKS_MENU, SPRITE_BANKS_RACE, true},
        {load_game_sprites, SPRITE_BANKS_RACE, SPRITE_BANKS_RACE, false}, // twice: nothing
        {load_box_sprites, SPRITE_BANKS_RACE, SPRITE_BANKS_ARENA, true},
        {load_menu_sprites, SPRITE_BANKS_ARENA, SPRITE_BANKS_ARENA, false}, // after a box game
        {load_attract_sprites, SPRITE_BANKS_ARENA, SPRITE_BANKS_ATTRACT, true},
        {load_menu_sprites, SPRITE_BANKS_ATTRACT, SPRITE_BANKS_MENU, true},
        {load_menu_sprites, SPRITE_BANKS_MENU, SPRITE_BANKS_MENU, false},
    };
    for (const Case& c : cases) {
        sprite_bank_state = c.before;
        loaded_course_kind = 1;
        c.load();
        EXPECT_EQ(c.after, sprite_bank_state) << c.before;
        EXPECT_EQ(c.resetsCourse ? kNoCourseLoaded : 1, loaded_course_kind) << c.before << "->" << c.after;
    }
}

// The save question over the pause menu: in a race the menu text bank is read again, and
// the race's collision image in the stage area, which the bank's file passes through,
// comes back as it was. Elsewhere the banks in place are left alone.
TEST_F(StageLoadersTest, MessageBankReloadsInARaceKeepingTheStageImage) {
    set_stage_tables(WriteStageTables());
    ASSERT_TRUE(zvtest::WriteBytes(dir_ / "data/data_little/sprmeng.bin", std::vector<uint8_t>(0x3000, 0xAB)));
    ASSERT_TRUE(zvtest::WriteBytes(dir_ / "data/data_little/colhx0.bin", std::vector<uint8_t>(0x2000, 0x11)));
    auto* stage = static_cast<uint8_t*>(tlToHostAddress(uintptr_t(0x0CB40000u)));
    load_common_sprites();
    load_message_sprites();
    EXPECT_EQ(SPRITE_BANKS_MENU, sprite_bank_state);
    load_game_sprites();
    ASSERT_EQ(0, LoadGameFile(0x0CB40000u, "colHX0.BIN", 0));
    std::memset(stage + 0x2000, 0x22, 0x1000);
    const int errors = GetGameFileReadErrors();
    load_message_sprites();
    EXPECT_EQ(errors, GetGameFileReadErrors()) << "the bank's file was read";
    EXPECT_EQ(0x3000u, GetLoadedGameFileBytes(0x0CB40000u));
    EXPECT_EQ(SPRITE_BANKS_RACE, sprite_bank_state);
    for (uint32_t at : {0u, 0x1FFFu, 0x2FFFu}) EXPECT_EQ(at < 0x2000u ? 0x11 : 0x22, stage[at]) << at;
}

} // namespace
