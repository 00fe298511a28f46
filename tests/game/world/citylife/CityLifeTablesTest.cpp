// The city life's table file: the kit's file taken and handed to the roadside kinds, the
// crowds, the fish and the sea creature; a file with one faulty row refused whole, the
// tables taken before it kept.
#include <gtest/gtest.h>

#include <functional>

#include "game/core/StageTables.h"
#include "game/emulation/graphics/TevraManager.h"
#include "game/emulation/graphics/TevraTextureMgr.h"
#include "game/world/citylife/CityLifeTables.h"
#include "game/world/citylife/UnderwaterLife.h"
#include "tests/game/world/citylife/CityLifeKit.h"

namespace {

using lifetest::Kit;
using lifetest::Put32;
using lifetest::RowAt;

// Feeds table files to setCityLifeTables and reads the outcome back through cityLifeTables(), the
// roadside lookups, crowdLooks() and the fish and sea creature globals. The bytes come from Kit(),
// which builds them once and shares them, so a test that damages a file works on a copy. What the
// loader fills is global state: each test takes the kit's file itself before it looks at anything,
// and TearDown clears the tables again so that the next test does not depend on test order.
class CityLifeTablesTest : public ::testing::Test {
protected:
    // Kit() leaves the table bytes empty when the images or the tables could not be built. A fatal
    // failure here keeps the test body from running and shows the generator's own message.
    void SetUp() override { ASSERT_FALSE(Kit().tables.empty()) << Kit().error; }
    void TearDown() override { clearCityLifeTables(); }
};

TEST_F(CityLifeTablesTest, KitFileIsTakenByEveryModule) {
    const zvkit::CityLifeAddresses& kit = zvkit::CityLifeKitAddresses();
    std::vector<std::string> errors;
    ASSERT_TRUE(setCityLifeTables(Kit().tables, &errors)) << (errors.empty() ? "" : errors[0]);
    ASSERT_NE(cityLifeTables(), nullptr);
    // Each roadside kind has one shape and so does each part, so the shape count is the sum of
    // both.
    EXPECT_EQ(cityLifeTables()->shapes.size(), size_t(kRoadsideKinds) + cityLifeTables()->parts.size());
    // Kinds by variant: a variant without a row of its own takes the kind's "every variant" row.
    EXPECT_EQ(roadsideModel(0, 0), kit.kindModels[0]);
    EXPECT_EQ(roadsideModel(10, 7), kit.kindModels[10]);
    // The lookup answers null for a part that has no row, so this has to stop the test before the
    // next line reads the model through it.
    ASSERT_NE(roadsidePart(11, 0, kRoadsideSecondFormRole), nullptr);
    EXPECT_NE(roadsidePart(11, 0, kRoadsideSecondFormRole)->model, roadsidePart(11, 0, kRoadsideFormRole)->model);
    EXPECT_EQ(roadsidePart(0, 0, 0), nullptr); // cones do not break
    EXPECT_EQ(roadsideShatterCount(1), 6);
    EXPECT_EQ(roadsideShatterCount(9), 0);
    // Piece places are numbered from 0, so 7 is the last of the eight and 8 is the first without a
    // place.
    ASSERT_NE(roadsidePiecePlace(3, 7), nullptr);
    EXPECT_EQ(roadsidePiecePlace(3, 8), nullptr);
    for (int i = 0; i < kFishModels; ++i) EXPECT_EQ(FishModels[i], kit.fishModels[size_t(i)]) << i;
    const CrowdLooks& looks = crowdLooks();
    // The kit may have fewer walking motions than there are variants, so they repeat from the
    // first one. The fling motions below are matched one for one.
    for (int v = 0; v < kCrowdWalkVariants; ++v)
        EXPECT_EQ(looks.walkMotions[v], kit.walkMotions[size_t(v) % kit.walkMotions.size()]) << v;
    for (int k = 0; k < kCrowdFlingMotions; ++k) EXPECT_EQ(looks.flingMotions[k], kit.flingMotions[size_t(k)]);
    EXPECT_EQ(looks.screams[0], int32_t(zvkit::kScreamHigh));
    EXPECT_EQ(looks.screams[1], int32_t(zvkit::kScreamLow));
    EXPECT_NE(SeaCreatureModel, 0u);
    EXPECT_EQ(SeaCreatureCurves[kCurveHeight].count, 2);
    EXPECT_EQ(SeaCreatureCurves[kCurveForward].count, 4);
    EXPECT_FLOAT_EQ(SeaCreaturePivots[2].z, -28.0f);
}

// The sea creature is built when a race first takes the tables, long after the game's first
// frame bound the scene list: it takes the list as it is built.
TEST_F(CityLifeTablesTest, TheCreatureTakesTheSceneTexturesWhenItIsBuilt) {
    TevraManager manager(nullptr);
    const uint8_t list[16] = {};
    // SceneTextureList is global while the list above lives only in this function, so the old
    // pointer is kept to be put back at the end.
    const void* kept = SceneTextureList;
    SceneTextureList = list; // as the boot's stage tables leave it
    ASSERT_TRUE(setCityLifeTables(Kit().tables));
    ASSERT_NE(SeaCreatureModel, 0u);
    // -1 is the answer for a model with no texture base, so any other value shows that building
    // the creature bound it.
    EXPECT_NE(manager.GetTextureMgr()->GetModelBase(reinterpret_cast<const void*>(SeaCreatureModel)), -1);
    SceneTextureList = kept;
}

// Each case damages one thing in a fresh copy of a good file, so the error can be tied to that
// damage.
TEST_F(CityLifeTablesTest, FaultyFileIsRefusedWhole) {
    using Bytes = std::vector<uint8_t>;
    struct Case {
        const char* name;
        const char* table; // the table the first error names
        std::function<void(Bytes&)> damage;
    };
    // Overwrites one 32-bit field, where field is a byte offset inside the row: row 3 with field 8
    // changes bytes 8 to 11 of the table's fourth row. The tag must name a table in the file, as
    // RowAt answers 0 for an absent one and the write would land in the file header.
    auto row = [](Bytes& b, const char* tag, uint32_t r, size_t field, uint32_t value) {
        Put32(b, RowAt(b, tag, r) + field, value);
    };
    // Many values sit right at a limit: kind 28 where 0 to 27 exist, slot 8 where 0 to 7 exist,
    // and point counts 0 and 9 on either side of 1 to 8.
    const Case cases[] = {
        {"a model below the model images", "RoadsideModels",
         [&](Bytes& b) { row(b, "RoadsideModels", 3, 8, 0x0C000000u); }},
        {"a fish model past the course model image", "FishModels",
         [&](Bytes& b) { row(b, "FishModels", 6, 0, 0x0C870000u); }},
        {"a model off its word boundary", "RoadsideParts",
         [&](Bytes& b) { row(b, "RoadsideParts", 0, 16, Kit().models.empty() ? 0 : 0x0C390002u); }},
        {"a fling motion in the model image", "CrowdFlingMotions",
         [&](Bytes& b) { row(b, "CrowdFlingMotions", 2, 0, 0x0C5E0000u); }},
        {"a walking motion past the motion image", "CrowdWalkMotions",
         [&](Bytes& b) { row(b, "CrowdWalkMotions", 19, 0, 0x0CB40000u); }},
        {"a part naming a shape past the table", "RoadsideParts",
         [&](Bytes& b) { row(b, "RoadsideParts", 1, 12, 9999); }},
        {"a shape of no points", "RoadsideShapes", [&](Bytes& b) { row(b, "RoadsideShapes", 5, 0, 0); }},
        {"a shape of nine points", "RoadsideShapes", [&](Bytes& b) { row(b, "RoadsideShapes", 5, 0, 9); }},
        {"a kind past the 28", "RoadsideModels", [&](Bytes& b) { row(b, "RoadsideModels", 0, 0, 28); }},
        {"a part role past the forms", "RoadsideParts", [&](Bytes& b) { row(b, "RoadsideParts", 2, 8, 10); }},
        {"nine pieces", "RoadsideShatterCounts", [&](Bytes& b) { row(b, "RoadsideShatterCounts", 0, 4, 9); }},
        {"a piece slot past eight", "RoadsidePiecePlaces", [&](Bytes& b) { row(b, "RoadsidePiecePlaces", 0, 4, 8); }},
        {"a creature face past the mesh", "CreatureFaces", [&](Bytes& b) { row(b, "CreatureFaces", 0, 0, 86); }},
        {"a key of no curve", "CreatureKeys", [&](Bytes& b) { row(b, "CreatureKeys", 0, 0, 13); }},
        {"keys out of order", "CreatureKeys",
         [&](Bytes& b) {
             // Put32 writes an integer, so the float goes in as its bit pattern, 0xC0A00000 for
             // -5. Passing the float itself would convert its value instead.
             float before = -5.0f;
             uint32_t bits;
             std::memcpy(&bits, &before, 4);
             row(b, "CreatureKeys", 1, 4, bits);
         }},
        {"a negative scream", "CrowdScreams", [&](Bytes& b) { row(b, "CrowdScreams", 4, 0, 0xFFFFFFFFu); }},
        {"a short table", "CrowdScreams",
         [&](Bytes& b) {
             // Only the directory entry is wanted here, so the row offset that RowAt returns is
             // dropped.
             size_t entry = 0;
             RowAt(b, "CrowdScreams", 0, &entry);
             // This word lies in the directory entry, just before the row size at 36 and the data
             // offset at 40, so the rows themselves stay as they were.
             Put32(b, entry + 32, 15);
         }},
        {"a missing table", "FishModels",
         [&](Bytes& b) {
             size_t entry = 0;
             RowAt(b, "FishModels", 0, &entry);
             // Offset 9 is the last letter of the ten-letter name, which becomes FishModelZ, so a
             // search by name no longer finds the table.
             b[entry + 9] = 'Z';
         }},
        {"a file cut in half", "", [&](Bytes& b) { b.resize(b.size() / 2); }},
    };
    // The kit's file first: a refused file keeps what was taken before it.
    ASSERT_TRUE(setCityLifeTables(Kit().tables));
    // These four values are noted while the good file is in force; every refused file below must
    // leave them as they are.
    const CityLifeTables* before = cityLifeTables();
    const uint32_t fish = FishModels[0];
    const uint32_t fling = crowdLooks().flingMotions[0];
    const uintptr_t creature = SeaCreatureModel;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new copy for each case keeps one case's damage out of the next and leaves the shared
        // kit bytes whole for other tests.
        Bytes bytes = Kit().tables;
        c.damage(bytes);
        std::vector<std::string> errors;
        EXPECT_FALSE(setCityLifeTables(bytes, &errors));
        // Stops the test here if no error was reported, since the next line reads the first one.
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(errors[0].find(c.table), std::string::npos) << errors[0];
        // Compares the pointer and not the contents, so even an equal set of tables put in its
        // place would fail.
        EXPECT_EQ(cityLifeTables(), before);
        EXPECT_EQ(FishModels[0], fish);
        EXPECT_EQ(crowdLooks().flingMotions[0], fling);
        EXPECT_EQ(SeaCreatureModel, creature);
    }
}

} // namespace
