// The mini-games' table file: the kit's own file read back row by row (its models where the
// common model image put them), and damaged files refused whole, leaving nothing to draw.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/world/CourseCollision.h"
#include "game/world/minigames/ArenaTables.h"
#include "tools/kit/KitArena.h"
#include "tools/kit/TableFileWriter.h"
#include "tools/kit/city/CommonImages.h"

namespace {

using Record = zvtools::TableFileWriter::Record;

// One BoxFigures row in file order: four 32-bit words, which is why the table is declared with
// 16-byte rows. The type is signed because -1 is a legal value, marking a figure that has no
// person type.
struct FigureRow {
    int32_t type;
    uint32_t model, motion0, motion1;
};

// A small grid of cell size 200 for every one of the 28 headers but `damaged`, which gets
// `bad` instead.
struct HeaderRow {
    // The cell bounds are inclusive at both ends, so width is maxX - minX + 1, height is maxZ -
    // minZ + 1 and count is width x height. With the size these are eight 4-byte fields, the 32
    // bytes of an ArenaGridHeaders row.
    int32_t minX, minZ, maxX, maxZ, width, height, count;
    float size;
};
// Consistent by those rules: -2 to 2 is 5 cells, -3 to 3 is 7, and 5 x 7 = 35.
constexpr HeaderRow kGoodHeader = {-2, -3, 2, 3, 5, 7, 35, 200.0f};

// A file of the three tables with the given rows.
std::vector<uint8_t> ArenaFile(const std::vector<uint32_t>& targets, const std::vector<FigureRow>& figures,
                               int damaged = -1, HeaderRow bad = kGoodHeader) {
    zvtools::TableFileWriter w;
    // Each Begin opens a table with its row size in bytes, and the rows that follow must add up to
    // exactly that size.
    w.Begin("BoxTargetModels", 4);
    for (uint32_t m : targets) w.Row(Record().U32(m));
    w.Begin("BoxFigures", 16);
    for (const FigureRow& f : figures) w.Row(Record().I32(f.type).U32(f.model).U32(f.motion0).U32(f.motion1));
    w.Begin("ArenaGridHeaders", 32);
    // Header i reaches i cells further left than header 0 and is i cells wider, so each row
    // differs from the others but still satisfies the width and count rules. A reader that mixed
    // up rows would show in the values.
    for (int i = 0; i < kArenaGridHeaders; ++i) {
        // The default of -1 for the damaged index matches no row, so a plain call writes only good
        // headers.
        const HeaderRow h = i == damaged ? bad
                                         : HeaderRow{kGoodHeader.minX - i,
                                                     kGoodHeader.minZ,
                                                     kGoodHeader.maxX,
                                                     kGoodHeader.maxZ,
                                                     kGoodHeader.width + i,
                                                     kGoodHeader.height,
                                                     (kGoodHeader.width + i) * 7,
                                                     200.0f};
        w.Row(Record().I32(h.minX).I32(h.minZ).I32(h.maxX).I32(h.maxZ).I32(h.width).I32(h.height).I32(h.count).F32(
            h.size));
    }
    return w.Build();
}

// Both addresses are multiples of 4 inside the model image, as the loader demands of a target.
const std::vector<uint32_t> kTargets = {0x0C400000u, 0x0C400100u};
// The rows sit on the edges of what is accepted: 58 is the highest person type, 0x0C5DFFE0 leaves
// just 32 bytes before 0x0C5E0000, where models are refused, and 0x0C880000 is 16 bytes above a
// motion address that is refused. A 0 is accepted as no model or no motion.
const std::vector<FigureRow> kFigures = {{-1, 0x0C400200u, 0, 0},
                                         {-1, 0x0C400300u, 0, 0},
                                         {3, 0x0C400400u, 0x0CADB018u, 0x0C9726F4u},
                                         {58, 0, 0x0C9726F4u, 0},
                                         {0, 0x0C5DFFE0u, 0x0C880000u, 0}};

class ArenaTablesTest : public ::testing::Test {
protected:
    // The tables are global and outlive a test, so they are emptied here; the missing-file test
    // expects to find no target model.
    void TearDown() override { clearArenaTables(); }
};

TEST_F(ArenaTablesTest, TheKitsFileNamesTheModelsItAppended) {
    zvkit::Bytes models, motions;
    std::vector<uint32_t> list, appended;
    std::string error;
    // The images have to be built first: this step places the arena's models and fills the list of
    // their addresses, from which the table file is then made.
    ASSERT_TRUE(zvkit::city::BuildCommonImages(&models, &motions, &list, &error, {zvkit::ArenaAppend(&appended)}))
        << error;
    ASSERT_EQ(appended.size(), size_t(zvkit::kArenaModelCount));
    EXPECT_EQ(list.size(), size_t(zvkit::city::kCommonModelCount)) << "the appended models take empty places";
    // The image size is in bytes, so base plus size is the first address past the image and is
    // itself out of range.
    for (uint32_t a : appended) {
        EXPECT_GE(a, zvkit::city::kCommonModelAddress);
        EXPECT_LT(a, zvkit::city::kCommonModelAddress + models.size());
    }

    std::vector<std::string> errors;
    ASSERT_TRUE(setArenaTables(zvkit::BuildArenaTables(appended), &errors)) << (errors.empty() ? "" : errors[0]);
    EXPECT_TRUE(arenaTablesLoaded());
    EXPECT_EQ(boxTargetModel(0), appended[0]);
    EXPECT_EQ(boxTargetModel(1), appended[1]);
    // The appended list holds the two target models first and the figures after them, so figure
    // row r has its model at index 2 + r.
    for (int r = 0; r < kBoxFigureRows; ++r) {
        const BoxFigureRecord* f = boxFigure(r);
        ASSERT_NE(f, nullptr) << r;
        EXPECT_EQ(f->personType, -1) << "the kit has no person parts: its figures are models";
        EXPECT_EQ(f->model, appended[size_t(2 + r)]) << r;
        EXPECT_EQ(f->motion[0], 0u);
    }
    // A row just outside either end gives null instead of a neighbouring record, so callers have
    // to check the pointer.
    EXPECT_EQ(boxFigure(kBoxFigureRows), nullptr);
    EXPECT_EQ(boxFigure(-1), nullptr);
    // The grid headers the collision takes: the three the arena's data is known by, and a
    // grid for every other one.
    const CollisionGridHeader given[3] = {{-20, -20, 20, 19, 41, 40, 1640, 200.0f},
                                          {-40, -15, 40, 15, 81, 31, 2511, 200.0f},
                                          {-38, -33, 37, 32, 76, 66, 5016, 200.0f}};
    for (int h = 0; h < 3; ++h) {
        EXPECT_EQ(ArenaGridHeaders[h].minX, given[h].minX) << h;
        EXPECT_EQ(ArenaGridHeaders[h].maxZ, given[h].maxZ) << h;
        EXPECT_EQ(ArenaGridHeaders[h].count, given[h].count) << h;
        EXPECT_EQ(ArenaGridHeaders[h].cellSize, 200.0f) << h;
    }
    // A count of 0 is what a refused file leaves behind, so a positive count shows that the header
    // was really filled.
    for (int h = 0; h < kArenaGridHeaders; ++h) {
        EXPECT_GT(ArenaGridHeaders[h].count, 0) << h;
        EXPECT_EQ(ArenaGridHeaders[h].cellSize, 200.0f) << h;
    }
}

TEST_F(ArenaTablesTest, RowsAreReadFieldByField) {
    ASSERT_TRUE(setArenaTables(ArenaFile(kTargets, kFigures)));
    EXPECT_EQ(boxTargetModel(0), 0x0C400000u);
    EXPECT_EQ(boxTargetModel(1), 0x0C400100u);
    // This is the row with type 3 and two different motions, so swapped motion fields would be
    // noticed.
    const BoxFigureRecord* f = boxFigure(kBoxFigureGoalFirst);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->personType, 3);
    EXPECT_EQ(f->model, 0x0C400400u);
    EXPECT_EQ(f->motion[0], 0x0CADB018u);
    EXPECT_EQ(f->motion[1], 0x0C9726F4u);
    EXPECT_EQ(boxFigure(kBoxFigureGoalSecond)->personType, 58);
    EXPECT_EQ(boxFigure(kBoxFigureGoalSecond)->model, 0u) << "0: no model";
    EXPECT_EQ(ArenaGridHeaders[0].minX, -2);
    // The last header, worked from the builder: minX is -2 - 27 = -29, width is 5 + 27 = 32 and
    // count is 32 x 7 = 224.
    EXPECT_EQ(ArenaGridHeaders[27].minX, -29);
    EXPECT_EQ(ArenaGridHeaders[27].width, 32);
    EXPECT_EQ(ArenaGridHeaders[27].count, 224);
    EXPECT_EQ(ArenaGridHeaders[27].maxZ, 3);
    EXPECT_EQ(ArenaGridHeaders[27].cellSize, 200.0f);
}

TEST_F(ArenaTablesTest, ADamagedFileIsRefusedWhole) {
    // Only the first target changes and the second stays good, so a refusal can come from nothing
    // but the address under test.
    auto targets = [](uint32_t first) { return std::vector<uint32_t>{first, 0x0C400100u}; };
    // Works on a copy of the good rows, so one case's damage does not carry over into the next.
    auto figure = [](int row, FigureRow f) {
        std::vector<FigureRow> rows = kFigures;
        rows[size_t(row)] = f;
        return rows;
    };
    std::vector<uint8_t> cut = ArenaFile(kTargets, kFigures);
    cut.resize(cut.size() - 40);
    std::vector<uint8_t> badMagic = ArenaFile(kTargets, kFigures);
    badMagic[0] = 'X';
    // The row count of two is right and only the row size is wrong, 8 bytes instead of 4. The grid
    // table is absent as well, so the case also relies on the target table being reported first.
    zvtools::TableFileWriter wide;
    wide.Begin("BoxTargetModels", 8);
    wide.Row(Record().U32(0).U32(0));
    wide.Row(Record().U32(0).U32(0));
    wide.Begin("BoxFigures", 16);
    for (const FigureRow& f : kFigures) wide.Row(Record().I32(f.type).U32(f.model).U32(f.motion0).U32(f.motion1));
    // Holds good targets and nothing else; the figure table has to be reported before the grid
    // table, which is absent too.
    zvtools::TableFileWriter noFigures;
    noFigures.Words("BoxTargetModels", kTargets);

    // Each grid case breaks one rule and keeps the others. Width 6 with count 42 agrees with 6 x
    // 7, but the bounds span 5 cells. The inside-out grid even satisfies the sums, with -2 - 2 + 1
    // = -3, -3 - 3 + 1 = -5 and a product of 15, so only a check on sign or order catches it. The
    // address 0xFFFFFFFC is on a word, and adding a header's size to it in 32 bits would wrap
    // round to a small number.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* error; // a word the first error names
    } cases[] = {
        {"empty", {}, ""},
        {"cut short", cut, ""},
        {"not a table file", badMagic, ""},
        {"no figure table", noFigures.Build(), "BoxFigures"},
        {"a target row too wide", wide.Build(), "BoxTargetModels"},
        {"a figure short", ArenaFile(kTargets, {kFigures[0], kFigures[1], kFigures[2], kFigures[3]}), "BoxFigures"},
        {"a target over", ArenaFile({0x0C400000u, 0x0C400100u, 0x0C400200u}, kFigures), "BoxTargetModels"},
        {"a model below the image", ArenaFile(targets(0x0C38FFF0u), kFigures), "BoxTargetModels"},
        {"a model past the image", ArenaFile(targets(0x0C5E0000u), kFigures), "BoxTargetModels"},
        {"a model whose header leaves the image", ArenaFile(targets(0x0C5DFFF0u), kFigures), "BoxTargetModels"},
        {"a model not on a word", ArenaFile(targets(0x0C400002u), kFigures), "BoxTargetModels"},
        {"a host-sized address", ArenaFile(targets(0xFFFFFFFCu), kFigures), "BoxTargetModels"},
        {"a figure model outside", ArenaFile(kTargets, figure(4, {-1, 0x0CB40000u, 0, 0})), "BoxFigures"},
        {"a motion outside", ArenaFile(kTargets, figure(2, {3, 0, 0x0C87FFF0u, 0})), "motion"},
        {"a standing motion outside", ArenaFile(kTargets, figure(0, {3, 0, 0, 0x0CB40000u})), "motion"},
        {"a person type below -1", ArenaFile(kTargets, figure(1, {-2, 0, 0, 0})), "person type"},
        {"a person type past the last", ArenaFile(kTargets, figure(1, {59, 0, 0, 0})), "person type"},
        {"a grid whose count is not width x height", ArenaFile(kTargets, kFigures, 9, {-2, -3, 2, 3, 5, 7, 36, 200}),
         "ArenaGridHeaders"},
        {"a grid whose width is not its cells", ArenaFile(kTargets, kFigures, 20, {-2, -3, 2, 3, 6, 7, 42, 200}),
         "ArenaGridHeaders"},
        {"a grid of no cell size", ArenaFile(kTargets, kFigures, 27, {-2, -3, 2, 3, 5, 7, 35, 0}), "ArenaGridHeaders"},
        {"a grid turned inside out", ArenaFile(kTargets, kFigures, 4, {2, 3, -2, -3, -3, -5, 15, 200}),
         "ArenaGridHeaders"},
    };
    for (const auto& c : cases) {
        // A good file first: a refused one must not leave its rows behind.
        ASSERT_TRUE(setArenaTables(ArenaFile(kTargets, kFigures))) << c.name;
        std::vector<std::string> errors;
        EXPECT_FALSE(setArenaTables(c.bytes, &errors)) << c.name;
        // Stops the whole test when no error was given, because the next check reads the first
        // entry.
        ASSERT_FALSE(errors.empty()) << c.name;
        EXPECT_NE(errors[0].find(c.error), std::string::npos) << c.name << ": " << errors[0];
        // From here on each reader must answer as if nothing had been loaded, although the good
        // file filled the same tables just before.
        EXPECT_FALSE(arenaTablesLoaded()) << c.name;
        EXPECT_EQ(boxTargetModel(0), 0u) << c.name;
        EXPECT_EQ(boxTargetModel(1), 0u) << c.name;
        EXPECT_EQ(ArenaGridHeaders[0].count, 0) << c.name << ": a refused file leaves no grid";
        for (int r = 0; r < kBoxFigureRows; ++r) EXPECT_EQ(boxFigure(r), nullptr) << c.name;
    }
}

TEST_F(ArenaTablesTest, AMissingFileIsTriedOnce) {
    // No bundle folder holds the file here: the load fails, and is not tried every race.
    EXPECT_FALSE(loadArenaTables());
    EXPECT_FALSE(loadArenaTables());
    EXPECT_EQ(boxTargetModel(0), 0u);
}

} // namespace
