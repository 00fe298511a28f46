// The kit's mini-game files checked from their bytes: the arena table's models are whole
// models of the common model image, and the objects image holds the seventy numbered
// targets once each and the knocked-flag object, the collision image a grid for each
// mini-game with the headers the table gives; damage of each kind is named. Every mini-game
// of the arena finds its ground and walls through the game's own collision set-up.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <cmath>
#include <cstring>

#include "game/app/flow/GameModes.h"
#include "game/emulation/memory/MainMemory.h"
#include "game/world/CourseCollision.h"
#include "game/world/minigames/ArenaTables.h"
#include "game/world/minigames/BoxGames.h"
#include "tools/kit/ByteWriter.h"
#include "tools/kit/KitArena.h"
#include "tools/kit/KitArenaCourse.h"
#include "tools/kit/city/CommonImages.h"

namespace {

using zvkit::Bytes;

std::map<std::string, Bytes> ArenaKitFiles(std::vector<uint32_t>* appended) {
    Bytes models, motions;
    std::vector<uint32_t> list;
    std::string error;
    EXPECT_TRUE(zvkit::city::BuildCommonImages(&models, &motions, &list, &error, {zvkit::ArenaAppend(appended)}))
        << error;
    return {{"data/data_little/polhx0.bin", models},
            {"data/tables/arena.tbl", zvkit::BuildArenaTables(*appended)},
            {zvkit::kArenaObjectsPath, zvkit::BuildArenaObjects()},
            {zvkit::kArenaCollisionPath, zvkit::BuildArenaCollision()}};
}

uint32_t Get32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The offset of a table's records in a table file.
size_t TableAt(const Bytes& b, const char* tag) {
    for (uint32_t i = 0; i < Get32(b, 8); ++i)
        if (std::strncmp(reinterpret_cast<const char*>(&b[16 + 48 * i]), tag, 32) == 0)
            return Get32(b, 16 + 48 * i + 40);
    return 0;
}

// The image offset of the first cell that a header's cell table names.
size_t FirstCell(const Bytes& image, int header) {
    const std::vector<zvkit::ArenaGridHeader> h = zvkit::ArenaGridHeaders();
    uint32_t table = 0;
    for (int g = 0; g < zvkit::kArenaGames; ++g) {
        if (zvkit::kArenaPolygonHeaderOf[g] == header) table = zvkit::kArenaPolygonCellTables[g];
        if (zvkit::kArenaWallHeaderOf[g] == header) table = zvkit::kArenaWallCellTables[g];
    }
    for (int32_t c = 0; c < h[size_t(header)].count; ++c) {
        const uint32_t cell = Get32(image, table - zvkit::kArenaCollisionAddress + 4 * size_t(c));
        if (cell != 0) return cell - zvkit::kArenaCollisionAddress;
    }
    return 0;
}

void Put32(Bytes* b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*b)[at + size_t(i)] = uint8_t(v >> (8 * i));
}

std::string Joined(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& p : v) s += p + "\n";
    return s;
}

TEST(ArenaKitTest, TheKitsArenaFilesPassAndDamageIsNamed) {
    std::vector<uint32_t> appended;
    const std::map<std::string, Bytes> good = ArenaKitFiles(&appended);
    ASSERT_EQ(appended.size(), size_t(zvkit::kArenaModelCount));
    std::vector<std::string> problems;
    zvkit::ValidateArenaFiles(good, &problems);
    EXPECT_TRUE(problems.empty()) << Joined(problems);

    const struct {
        const char* what;
        void (*harm)(std::map<std::string, Bytes>&, const std::vector<uint32_t>&);
        const char* problem;
    } cases[] = {
        {"a target model before the image",
         [](auto& f, const auto& a) {
             std::vector<uint32_t> rows = a;
             rows[0] = 0x0C380000u;
             f["data/tables/arena.tbl"] = zvkit::BuildArenaTables(rows);
         },
         "BoxTargetModels row 0 names no whole model"},
        {"a figure model past the image",
         [](auto& f, const auto& a) {
             std::vector<uint32_t> rows = a;
             rows[4] = 0x0C5DFF00u;
             f["data/tables/arena.tbl"] = zvkit::BuildArenaTables(rows);
         },
         "BoxFigures row 2 names no whole model"},
        {"no arena table", [](auto& f, const auto&) { f.erase("data/tables/arena.tbl"); }, "arena.tbl: missing"},
        {"an arena table cut short", [](auto& f, const auto&) { f["data/tables/arena.tbl"].resize(100); },
         "directory outside the file"},
        {"no objects image", [](auto& f, const auto&) { f.erase(zvkit::kArenaObjectsPath); }, "objhx3.bin: missing"},
        {"an objects image cut short", [](auto& f, const auto&) { f[zvkit::kArenaObjectsPath].resize(0x1000); },
         "objhx3.bin: not 32768 bytes"},
        {"two targets of one number",
         [](auto& f, const auto&) {
             Bytes& b = f[zvkit::kArenaObjectsPath];
             b[0x800 + 24 + 18] = 1; // the second record takes the first one's number
         },
         "numbered 1 to 70 once each"},
        {"a list leaving the image",
         [](auto& f, const auto&) { Put32(&f[zvkit::kArenaObjectsPath], 0x800 + 20, 0x0CEA0000u); },
         "group 0 lists an object outside the image"},
        {"a list ending early", [](auto& f, const auto&) { Put32(&f[zvkit::kArenaObjectsPath], 0x800 + 20, 0); },
         "group 0 list does not end with its count"},
        {"no knocked-flag object",
         [](auto& f, const auto&) {
             Bytes& b = f[zvkit::kArenaObjectsPath];
             b[32 + 16] = 0; // group 1's count
         },
         "group 1 is not the one knocked-flag object"},
        {"no collision image", [](auto& f, const auto&) { f.erase(zvkit::kArenaCollisionPath); },
         "colhx3.bin: missing"},
        {"a collision image cut before its last cell table",
         [](auto& f, const auto&) { f[zvkit::kArenaCollisionPath].resize(0x0CCFC0D4u - 0x0CB40000u + 8); },
         "header 27: its cell table lies outside the image"},
        {"a grid header whose count is not its cells",
         [](auto& f, const auto&) {
             Bytes& b = f["data/tables/arena.tbl"];
             const size_t row = TableAt(b, "ArenaGridHeaders") + 5 * 32;
             Put32(&b, row + 24, Get32(b, row + 24) + 1);
         },
         "header 5 is not a grid"},
        {"a polygon cell pointing past the image",
         [](auto& f, const auto&) {
             Bytes& b = f[zvkit::kArenaCollisionPath];
             Put32(&b, 0x0CB47D38u - 0x0CB40000u + 4 * 100, 0x0CE80000u); // mini-game 7's grid, cell 100
         },
         "header 0: cell 100 lies outside the image"},
        {"a polygon of an unknown surface",
         [](auto& f, const auto&) {
             Bytes& b = f[zvkit::kArenaCollisionPath];
             Put32(&b, Get32(b, FirstCell(b, 4) + 12) - 0x0CB40000u + 68, 99);
         },
         "header 4: cell"},
        {"more ground polygons than polygons",
         [](auto& f, const auto&) {
             Bytes& b = f[zvkit::kArenaCollisionPath];
             b[FirstCell(b, 9) + 10] = 0x7F;
         },
         "header 9: cell"},
        {"a wall cell listing past the image",
         [](auto& f, const auto&) {
             Bytes& b = f[zvkit::kArenaCollisionPath];
             b[FirstCell(b, 21) + 1] = 0x70; // segment count
         },
         "header 21: cell"},
    };
    for (const auto& c : cases) {
        auto files = good;
        c.harm(files, appended);
        std::vector<std::string> found;
        zvkit::ValidateArenaFiles(files, &found);
        EXPECT_NE(Joined(found).find(c.problem), std::string::npos) << c.what << ":\n" << Joined(found);
    }
}

// Each mini-game of the arena through the game's own set-up, as the race's initialisation
// runs it: the kit's table file gives the headers, the image stands at its console address;
// the start of the mini-game is on road, and the course is closed by walls.
TEST(ArenaKitTest, EveryMiniGameStartsOnTheKitsGround) {
    std::vector<uint32_t> appended;
    const std::map<std::string, Bytes> files = ArenaKitFiles(&appended);
    tlInitLibraryHX();
    const Bytes& image = files.at(zvkit::kArenaCollisionPath);
    std::memcpy(tlToHostAddress(kCollisionImageAddress), image.data(), image.size());
    CollisionImageBytes = uint32_t(image.size());
    std::vector<std::string> errors;
    ASSERT_TRUE(setArenaTables(files.at("data/tables/arena.tbl"), &errors)) << Joined(errors);
    course_kind = COURSE_ARENA;
    for (int m = 0; m < kArenaMiniGames; ++m) {
        mini_game_number = m;
        ASSERT_EQ(initCourseCollision(), 1) << "mini-game " << m;
        const TlVector start{kBoxStarts[m].position.x, kBoxStarts[m].position.y + 10.0f, kBoxStarts[m].position.z};
        const GroundInfo* g = getGroundInfo(&start, 20.0f);
        EXPECT_EQ(g->attribute, 0) << "mini-game " << m;
        EXPECT_NEAR(g->height, kBoxStarts[m].position.y, m == 8 ? 32.0f : 0.5f) << "mini-game " << m;
        // Straight on from the start, the car is stopped by a wall while there is ground.
        const float heading = float(kBoxStarts[m].heading) * float(2.0 * M_PI / 65536.0);
        bool walled = false;
        for (float d = 0; d < 20000.0f && !walled; d += 5.0f) {
            TlVector q{start.x + d * std::sin(heading), start.y, start.z + d * std::cos(heading)};
            if (getGroundInfo(&q, 20.0f)->attribute < 0) break;
            walled = pushOutOfWalls(&q, 10.0f) != 0;
        }
        EXPECT_TRUE(walled) << "mini-game " << m << ": no wall ahead of the start";
    }
    // The places the failure rules need: mini-game 6's water below its line at 20 beyond a
    // slope off the road, mini-game 14's ditch below -10 past z 4000 beside its road.
    const struct {
        int game;
        float x, z, height;
    } kGround[] = {
        {6, -4000, -1500, 200}, {6, -4000, -3000, 80}, {6, -4000, -3450, -40}, {14, 800, 3900, 0}, {14, 800, 4400, -50},
        {14, 800, 5000, -100},  {14, 0, 5000, 0},      {14, 800, 6000, -50},   {14, 800, 7000, 0},
    };
    for (const auto& c : kGround) {
        mini_game_number = c.game;
        ASSERT_EQ(initCourseCollision(), 1);
        const TlVector at{c.x, c.height + 10.0f, c.z};
        const GroundInfo* g = getGroundInfo(&at, 20.0f);
        EXPECT_EQ(g->attribute, 0) << "mini-game " << c.game << " at " << c.x << ", " << c.z;
        EXPECT_NEAR(g->height, c.height, 0.5f) << "mini-game " << c.game << " at " << c.x << ", " << c.z;
    }
    mini_game_number = 0;
    course_kind = -1;
    initCourseCollision();
    course_kind = 0;
    CollisionImageBytes = 0;
    clearArenaTables();
    tlShutdownLibrary();
}

// Mini-games 10 and 11 hand over at each goal: the customer for goal k waits where a taxi
// stopped on goal k - 1 lets them in (within the smallest boarding reach a ring can ask,
// and inside that goal's zone), the first beside the start; each rides to their own goal.
TEST(ArenaKitTest, MiniGames10And11SeatTheNextCustomerAtTheGoalBefore) {
    constexpr float kNearestReach = 70.0f;
    for (int m : {10, 11}) {
        SCOPED_TRACE("mini-game " + std::to_string(m));
        const zvkit::ArenaRides rides = zvkit::ArenaRidesOf(m);
        ASSERT_EQ(rides.spots.size(), rides.zones.size());
        const TlVector start = kBoxStarts[m].position;
        for (size_t k = 0; k < rides.spots.size(); ++k) {
            const zvkit::ArenaSpot& s = rides.spots[k];
            EXPECT_EQ(s.destination, int(k));
            const float ax = k == 0 ? start.x : rides.zones[k - 1][0], az = k == 0 ? start.z : rides.zones[k - 1][2];
            EXPECT_LE(std::hypot(s.x - ax, s.z - az), kNearestReach) << "customer " << k;
            if (k > 0) {
                EXPECT_LE(std::fabs(s.x - ax), zvkit::kArenaZoneHalf) << "customer " << k;
                EXPECT_LE(std::fabs(s.z - az), zvkit::kArenaZoneHalf) << "customer " << k;
            }
        }
    }
}

} // namespace
