// The traffic's table data: the kinds' model table checked against the model images as
// loaded (a row naming an address outside them refuses the file whole), and the optional
// lot and junction tables of the Original city and mini-games 13 and 14.
#include <cstring>
#include <string>

#include "game/app/flow/StageLoaders.h"
#include "game/core/GameFiles.h"
#include "game/hostlink/ResourcePaths.h"
#include "game/world/traffic/TrafficModels.h"
#include "tests/game/world/traffic/TrafficFixture.h"
#include "tests/support/TempFolders.h"
#include "tools/kit/ByteWriter.h"
#include "tools/kit/KitTraffic.h"
#include "tools/kit/ModelWriter.h"

namespace traffictest {
namespace {

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
void Put32(std::vector<uint8_t>* b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*b)[at + size_t(i)] = uint8_t(v >> (8 * i));
}
// The byte offset of a table's first record in a table file.
size_t TableOffset(const std::vector<uint8_t>& b, const std::string& tag) {
    for (uint32_t i = 0; i < Le32(b, 8); ++i) {
        const size_t e = 16 + size_t(i) * 48;
        if (tag == reinterpret_cast<const char*>(&b[e])) return Le32(b, e + 40);
    }
    ADD_FAILURE() << "no table " << tag;
    return 0;
}

class TrafficTablesTest : public TrafficTest {
protected:
    void SetUp() override {
        TrafficTest::SetUp();
        // The kit's common model image, grown by the traffic's models, loaded as the boot
        // loads it; the model table names addresses inside it.
        zvkit::Bytes image, motions;
        std::vector<uint32_t> list;
        std::string error;
        ASSERT_TRUE(zvkit::city::BuildCommonImages(&image, &motions, &list, &error, {zvkit::TrafficAppend(&table)}))
            << error;
        imageBytes = uint32_t(image.size());
        ASSERT_TRUE(zvkit::WriteFileBytes(folders.Data("data_little/polhx0.bin"), image));
        ASSERT_EQ(LoadGameFile(kCommonModelAddress, "polHX0.BIN", 0), 0);
        ASSERT_EQ(GetLoadedGameFileBytes(kCommonModelAddress), imageBytes);
    }
    void TearDown() override {
        clear_traffic_models();
        TrafficTest::TearDown();
    }
    // The byte of a kind's row.
    size_t RowAt(int kind) const {
        return TableOffset(table, "TrafficModels") + size_t(kind) * zvkit::kTrafficModelBytes;
    }

    zvtest::TempFolders folders;
    std::vector<uint8_t> table;
    uint32_t imageBytes = 0;
};

TEST_F(TrafficTablesTest, KitTableReadsAgainstTheLoadedImage) {
    std::vector<std::string> errors;
    ASSERT_TRUE(set_traffic_models(table, &errors)) << (errors.empty() ? "" : errors[0]);
    for (int kind = 0; kind < kTrafficKinds; ++kind) {
        const TrafficKindModels* m = trafficKindModels(kind);
        ASSERT_NE(m, nullptr) << kind;
        EXPECT_NE(m->body[0], 0u) << kind;
        EXPECT_GE(m->body[0], kCommonModelAddress) << kind;
        EXPECT_LT(m->body[0], kCommonModelAddress + imageBytes) << kind;
        EXPECT_NE(m->wheels[0].model, 0u) << kind;
    }
    // The bus's four boards, the engines' flares, the painted kinds' colours in the paints.
    for (uint32_t a : trafficKindModels(10)->adverts) EXPECT_NE(a, 0u);
    EXPECT_NE(trafficKindModels(16)->flares[1], 0u);
    for (uint8_t c : trafficKindModels(3)->colours) EXPECT_NE(trafficPaint(c), nullptr);
    EXPECT_EQ(trafficKindModels(kTrafficKinds), nullptr);
    EXPECT_EQ(trafficKindModels(-1), nullptr);

    // A painted car takes its paint from its kind's colours, the bus one of the boards.
    Install({PathSpec{Line({0, 0, 0}, {0, 0, 15}, 40)}});
    Floor(-500, -500, 500, 1000, 0);
    StartRace();
    TrafficCar* car = spawnTrafficCar(3, 1, nullptr);
    ASSERT_NE(car, nullptr);
    if (car->kind == 3) {
        const uint8_t* colours = trafficKindModels(3)->colours;
        EXPECT_NE(std::find(colours, colours + kTrafficColours, uint8_t(car->colour)), colours + kTrafficColours);
    }
    TrafficCar* bus = spawnTrafficCar(10, 1, nullptr);
    ASSERT_NE(bus, nullptr);
    if (bus->kind == 10) {
        const uint32_t* boards = trafficKindModels(10)->adverts;
        EXPECT_NE(std::find(boards, boards + kTrafficAdverts, bus->extraModel), boards + kTrafficAdverts);
    }
}

TEST_F(TrafficTablesTest, RowOutsideTheLoadedImageRefusesTheWholeFile) {
    const uint32_t end = kCommonModelAddress + imageBytes;
    const uint32_t course = kCourseModelAddress + 0x100;
    struct Case {
        const char* what;
        int kind;
        size_t field; // byte of the row
        uint32_t value;
        bool courseLoaded;
        bool accepted;
    };
    const Case cases[] = {
        {"body past the image's end", 3, 0, end, false, false},
        {"far body far past it", 3, 4, 0x0C700000u, false, false},
        {"axle before the image", 10, 72, kCommonModelAddress - 4, false, false},
        {"advert between two words", 10, 172, kCommonModelAddress + 2, false, false},
        {"a lamp out of memory", 0, 24, 0x8C000000u, false, false},
        {"a car in the course image", 3, 0, course, true, false},
        {"a train in the course image", 16, 0, course, true, true},
        {"a train in the course image not loaded", 16, 0, course, false, false},
        {"no model at all", 3, 16, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.courseLoaded) {
            ASSERT_TRUE(zvkit::WriteFileBytes(folders.Data("data_little/polhx1.bin"), zvkit::Bytes(0x400, 0)));
            ASSERT_EQ(LoadGameFile(kCourseModelAddress, "polHX1.BIN", 0), 0);
        } else {
            ASSERT_TRUE(zvkit::WriteFileBytes(folders.Data("data_little/polhx1.bin"), zvkit::Bytes(0x10, 0)));
            ASSERT_EQ(LoadGameFile(kCourseModelAddress, "polHX1.BIN", 0), 0);
        }
        // A good table first: a refused one must not leave it behind.
        ASSERT_TRUE(set_traffic_models(table, nullptr));
        std::vector<uint8_t> bad = table;
        Put32(&bad, RowAt(c.kind) + c.field, c.value);
        std::vector<std::string> errors;
        EXPECT_EQ(set_traffic_models(bad, &errors), c.accepted);
        if (c.accepted) {
            EXPECT_NE(trafficKindModels(0), nullptr);
            continue;
        }
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(errors[0].find("outside the loaded model image"), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(kTrafficKindTable[c.kind].name), std::string::npos) << errors[0];
        for (int kind = 0; kind < kTrafficKinds; ++kind) EXPECT_EQ(trafficKindModels(kind), nullptr) << kind;
    }

    // A painted kind naming a paint the table does not have, and a short model table.
    std::vector<uint8_t> paint = table;
    paint[RowAt(5) + 140 + 7] = 200;
    EXPECT_FALSE(set_traffic_models(paint, nullptr));
    EXPECT_EQ(trafficKindModels(5), nullptr);
    std::vector<uint8_t> shortTable = table;
    const size_t entry = 16; // the first directory entry is "TrafficModels"
    ASSERT_STREQ(reinterpret_cast<const char*>(&shortTable[entry]), "TrafficModels");
    Put32(&shortTable, entry + 32, 21);
    std::vector<std::string> errors;
    EXPECT_FALSE(set_traffic_models(shortTable, &errors));
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find("short"), std::string::npos) << errors[0];
}

TEST_F(TrafficTablesTest, LoadedWithTheWorldTablesEachOnItsOwn) {
    // A refused model file leaves the world's tables loaded: traffic runs, undrawn.
    std::vector<uint8_t> bad = table;
    Put32(&bad, RowAt(1), kCommonModelAddress + imageBytes + 64);
    ASSERT_TRUE(zvkit::WriteFileBytes(folders.Data("tables/traffic.tbl"), bad));
    JunctionRow row{};
    row.entries[0] = 1;
    ASSERT_TRUE(zvkit::WriteFileBytes(folders.Data("tables/world.tbl"), Tables({}, {row})));
    clear_traffic_tables();
    EXPECT_TRUE(load_traffic_tables());
    EXPECT_EQ(trafficKindModels(1), nullptr);
    EXPECT_EQ(trafficKindModels(0), nullptr);

    // The good file with it: both.
    ASSERT_TRUE(zvkit::WriteFileBytes(folders.Data("tables/traffic.tbl"), table));
    clear_traffic_tables();
    EXPECT_TRUE(load_traffic_tables());
    EXPECT_NE(trafficKindModels(1), nullptr);
    // No model file at all: the world's tables still.
    ASSERT_TRUE(std::filesystem::remove(folders.Data("tables/traffic.tbl")));
    clear_traffic_tables();
    EXPECT_TRUE(load_traffic_tables());
    EXPECT_EQ(trafficKindModels(1), nullptr);
}

// ---- optional lots and junctions

TEST_F(TrafficTest, OptionalLotAndJunctionTablesReadWhenPresent) {
    Install({PathSpec{Line({0, 0, -300}, {0, 0, 15}, 20)}, PathSpec{Line({-300, 0, 0}, {15, 0, 0}, 20)}});
    Floor(-2000, -2000, 2000, 2000, 0);
    ParkingLot lot{};
    lot.rule = 3; // every place
    lot.placeCount = 3;
    lot.centre = {600, 0, 600};
    lot.radius = 100;
    for (int k = 0; k < 3; ++k) lot.places[k] = {{560.0f + 40.0f * float(k), 0, 600}, 0};
    JunctionRow junction{};
    junction.entries[0] = 1;
    junction.entries[6] = 2;
    const std::vector<ExtraTable> extra = {{"ParkingLots_HX", 10, {lot}, {}},
                                           {"Junctions_HX", 44, {}, {junction}},
                                           {"ParkingLots_BOX13", 9, {}, {}},
                                           {"ParkingLots_BOX14", 2, {}, {}}};
    ASSERT_TRUE(set_traffic_tables(Tables({}, {}, extra)));

    struct Stage {
        int playMode, miniGame;
        size_t lots;
    };
    for (const Stage& s :
         {Stage{0, 0, 16}, Stage{1, 0, 10}, Stage{2, 13, 9}, Stage{2, 14, 2}, Stage{2, 15, 16}, Stage{2, 9, 0}}) {
        play_mode = s.playMode;
        mini_game_number = s.miniGame;
        updateParkingLots(0);
        EXPECT_EQ(trafficLots().size(), s.lots) << s.playMode << " " << s.miniGame;
    }

    // The Original city's race: its lot fills near the player, its junction stops path 2.
    play_mode = 1;
    mini_game_number = 0;
    g_CarWork.position = {0, 0, 0};
    StartRace();
    Frame();
    Frame();
    int lotCars = 0;
    for (TrafficCar* c : Cars()) lotCars += c->event.callback == lotCarEvent ? 1 : 0;
    EXPECT_EQ(lotCars, 3);
    EXPECT_NE(scanPathOccupancy(2, 18, 0, 0) & 1u, 0u) << "the junction's red entry is marked";
    EXPECT_EQ(scanPathOccupancy(1, 18, 0, 0) & 1u, 0u) << "the green one is not";
}

TEST_F(TrafficTest, MissingOptionalTablesMeanNoneMalformedOnesRefuseTheFile) {
    // Missing: the Original city has no lots and no junctions, the Arcade city keeps its own.
    ParkingLot lot{};
    lot.rule = 3;
    lot.placeCount = 1;
    ASSERT_TRUE(set_traffic_tables(Tables({lot}, {})));
    play_mode = 1;
    updateParkingLots(0);
    EXPECT_TRUE(trafficLots().empty());
    play_mode = 0;
    updateParkingLots(0);
    EXPECT_EQ(trafficLots().size(), 16u);
    EXPECT_EQ(trafficLots()[0].rule, 3);

    // Present but of the wrong row count or record size: the whole file is refused.
    const std::vector<std::vector<ExtraTable>> faulty = {
        {{"ParkingLots_HX", 9, {}, {}}},
        {{"Junctions_HX", 45, {}, {}}},
        {{"ParkingLots_BOX13", 0, {}, {}}},
        {{"ParkingLots_BOX14", 2, {}, {}}, {"Junctions_HX", 10, {}, {}}},
    };
    for (const auto& extra : faulty) {
        SCOPED_TRACE(extra.back().tag);
        std::vector<std::string> errors;
        EXPECT_FALSE(set_traffic_tables(Tables({lot}, {}, extra), &errors));
        EXPECT_FALSE(errors.empty());
        play_mode = 0;
        updateParkingLots(0);
        EXPECT_TRUE(trafficLots().empty()) << "nothing of a refused file is used";
    }
    // A lot table of junction records (60 bytes, not 352).
    std::vector<uint8_t> bytes = Tables({lot}, {}, {{"Junctions_HX", 10, {}, {}}});
    const size_t e = 16 + 2 * 48;
    ASSERT_STREQ(reinterpret_cast<const char*>(&bytes[e]), "Junctions_HX");
    std::memcpy(&bytes[e], "ParkingLots_BOX14\0", 18);
    Put32(&bytes, e + 32, 2);
    EXPECT_FALSE(set_traffic_tables(bytes));
}

} // namespace
} // namespace traffictest
