// The whole program on the kit, on the fixed-step clock: after the boot a game in the
// Arcade city is started; the course loads through the real stage loaders, the race runs,
// and the city's areas stream along the guide path, with no missing file, no read error and
// an event heap that stays whole.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <memory>
#include <set>
#include <string>

#include "framework/core/App.h"
#include "game/core/CourseTables.h"
#include "game/core/EventList.h"
#include "game/app/flow/GameModes.h"
#include "game/app/flow/StageLoaders.h"
#include "game/app/flow/StagedLoading.h"
#include "game/core/GameFiles.h"
#include "game/app/shell/GameZV.h"
#include "game/app/shell/ZipvaneAppDelegate.h"
#include "game/emulation/storage/Adxf.h"
#include "game/world/CarWork.h"
#include "game/world/CourseCollision.h"
#include "game/world/CustomerWork.h"
#include "game/core/RoadPaths.h"
#include "game/world/rides/Customers.h"
#include "platform/app/Application.h"
#include "platform/device/Device.h"
#include "platform/foundation/Paths.h"
#include "platform/uikit/Screen.h"
#include "tests/game/app/shell/ShellFixture.h"
#include "tests/support/FixedStepHost.h"
#include "tests/support/TempDir.h"
#include "tests/tools/kit/KitRunFixture.h"
#include "tests/tools/kit/SharedKit.h"
#include "tools/kit/city/CityFiles.h"
#include "tools/kit/city/CityGeometry.h"

// A named namespace keeps the kit's city names to this file in a batched build, where
// the game's own names of the same things follow.
namespace cityruntest {

using namespace zvkit::city;

using CityRunTest = kittest::KitRunTest;

bool HeapWhole() {
    return event_heap_walk([](void*, void*, int32_t, bool) {}, nullptr);
}

// The manifest's route distances of the standard spots: spot row -> three distances.
std::map<int, std::vector<float>> ManifestRoutes(const std::string& path) {
    std::map<int, std::vector<float>> routes;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string word;
        int row = -1;
        if (!(words >> word) || word != "spot" || !(words >> row)) continue;
        while (words >> word)
            if (word == "route") {
                float r = 0;
                words >> r;
                routes[row].push_back(r);
            }
    }
    return routes;
}

TEST_F(CityRunTest, ARaceLoadsTheCityAndStreamsItsAreas) {
    const CityGeometry city = BuildCity(kArcadeCity);
    const int errorsBefore = GetGameFileReadErrors();
    int startedAt = -1, inGameAt = -1;
    bool heapWhole = true;
    std::set<int32_t> realEntries; // archive entries of the drawn pieces' rows
    for (int r = 0; r < kAreaRows0; ++r)
        if (city.areas[0][size_t(r)].piece >= 0) realEntries.insert(r);
    std::set<int32_t> residentAtStart, failed;
    int raceFrames = 0;
    int pathRows = -1, guideCount = -1, partitionFiles = -1, wantedLeft = 0, readErrorsAtEnd = -1;
    // The city's own tables in the race: the area finder answers for the car, and the
    // customers' spots are the city's with the route distances the game works out.
    int carOutsideAreas = 0, roadPaths = -1;
    TlVector carAtStart{};
    // A car put down outside the city's wall, where no wheel finds ground, and where the
    // recovery puts it back.
    constexpr int kOffRoadAt = 200;
    TlVector offRoad{}, recovered{};
    bool recoveredSeen = false;
    bool quadsLoaded = false;
    std::vector<CustomerSpot> spots;

    // Drives the streaming along the guide path as the course drawing asks for areas: each
    // node's surroundings are wanted and read, and no archive entry fails.
    auto streamAlongTheGuidePath = [&] {
        pathRows = current_course_table.count;
        guideCount = get_course_path_count(kGuidePath);
        partitionFiles = ADXF_GetPartitionFileCount(0);
        const std::vector<Vec3>& guide = city.paths[kGuidePath].points;
        for (size_t n = 0; n < guide.size(); n += 13) {
            request_areas_in_view(guide[n].x, guide[n].y, guide[n].z, 2000.0f);
            load_all_stream_areas();
            for (int32_t e = 0; e < kAreaRows0 + kAreaRows1; ++e)
                if (stream_entry_failed(e)) failed.insert(e);
            for (int b = 0; b < kStreamBlockCount; ++b) wantedLeft += stream_blocks[b].state == STREAM_WANTED ? 1 : 0;
        }
        readErrorsAtEnd = read_error_count;
    };

    zvp::ApplicationRunOptions options;
    options.frameLimit = 900;
    options.beforeTick = [&](zvp::Application&, uint64_t tick) {
        const int t = int(tick);
        if (startedAt < 0 && g_GameZV.m_bootLoader == nullptr && t > 0) {
            LaunchArcadeGame();
            startedAt = t;
        }
        if (inGameAt < 0 && startedAt >= 0 && game_mode == GAME_MODE_IN_GAME) inGameAt = t;
        if (inGameAt >= 0) {
            heapWhole = heapWhole && HeapWhole();
            raceFrames += game_mode == GAME_MODE_IN_GAME && game_sub_state == 1 ? 1 : 0;
            const bool aroundOffRoad = t >= inGameAt + kOffRoadAt && t <= inGameAt + kOffRoadAt + 2;
            if (game_mode == GAME_MODE_IN_GAME && game_sub_state == 1 && t > inGameAt + 30 && !aroundOffRoad) {
                quadsLoaded = AreaQuadsArcade != nullptr;
                carOutsideAreas += g_CarWork.areaIndex < 0 ? 1 : 0;
            }
        }
        if (inGameAt >= 0 && t == inGameAt + 60 && g_Spots != nullptr) spots.assign(g_Spots, g_Spots + g_SpotCount);
        if (inGameAt >= 0 && t == inGameAt + 100) {
            roadPaths = g_RoadPathCount;
            carAtStart = g_CarWork.position;
        }
        if (inGameAt >= 0 && t == inGameAt + kOffRoadAt) {
            offRoad = {city.minX - 700.3f, city.d.groundY + 5.0f, city.minZ + 123.7f};
            g_CarWork.position = offRoad;
        }
        if (inGameAt >= 0 && t == inGameAt + kOffRoadAt + 1) {
            recovered = g_CarWork.position;
            recoveredSeen = true;
        }
        if (inGameAt >= 0 && t == inGameAt + 120) {
            // The city's start request (around the start of the Arcade city) finds every
            // drawn piece, and one load makes them all resident.
            request_start_areas();
            load_all_stream_areas();
            for (int b = 0; b < kStreamBlockCount; ++b)
                if (stream_blocks[b].key >= 0 && stream_blocks[b].data != nullptr)
                    residentAtStart.insert(stream_blocks[b].key);
        }
        if (t == int(options.frameLimit) - 2) streamAlongTheGuidePath();
    };
    ASSERT_EQ(zvp::ApplicationMain(std::make_unique<ZipvaneAppDelegate>(), options), 0);

    ASSERT_GE(startedAt, 0) << "the boot never ended";
    ASSERT_GE(inGameAt, 0) << "the course load never ended";
    EXPECT_LT(inGameAt - startedAt, 400);
    EXPECT_GE(raceFrames, 240) << "the race did not run";
    EXPECT_EQ(loaded_course_kind, 0);
    EXPECT_EQ(GetGameFileReadErrors(), errorsBefore) << "a course image was missing or unreadable";
    EXPECT_TRUE(heapWhole);
    // Every drawn piece is read for the start.
    for (int32_t e : realEntries) EXPECT_EQ(residentAtStart.count(e), 1u) << "entry " << e;
    // The course's path table is the city's: the guide path, lanes and far rows.
    EXPECT_EQ(pathRows, kPathRows);
    EXPECT_EQ(guideCount, int(city.paths[kGuidePath].points.size()));
    EXPECT_EQ(partitionFiles, kAreaRows0 + kAreaRows1);
    EXPECT_EQ(wantedLeft, 0);
    EXPECT_TRUE(failed.empty()) << "first failed entry " << (failed.empty() ? -1 : *failed.begin());
    EXPECT_EQ(readErrorsAtEnd, 0);

    EXPECT_TRUE(quadsLoaded) << "the city's area quads were not read";
    // The world reads the city's paths: the taxi waits at the start above guide node 100.
    EXPECT_EQ(roadPaths, kPathRows);
    const Vec3& start = city.paths[kGuidePath].points[100];
    EXPECT_NEAR(carAtStart.x, start.x, 2.0f);
    EXPECT_NEAR(carAtStart.z, start.z, 2.0f);
    EXPECT_GT(carAtStart.y, start.y);
    EXPECT_EQ(carOutsideAreas, 0);

    // Off the road, the car is put back above the nearest point of the guide path and the
    // lanes (the course's snap range), found here from the city's own geometry.
    ASSERT_TRUE(recoveredSeen);
    float best = 1e30f;
    Vec3 nearest{};
    for (int path = 0; path <= city.lanePaths; ++path)
        for (const Vec3& v : city.paths[size_t(path)].points) {
            const float dx = v.x - offRoad.x, dy = v.y - offRoad.y, dz = v.z - offRoad.z;
            const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
            if (d < best) {
                best = d;
                nearest = v;
            }
        }
    EXPECT_NEAR(recovered.x, nearest.x, 0.5f);
    EXPECT_NEAR(recovered.z, nearest.z, 0.5f);
    EXPECT_GT(recovered.y, nearest.y) << "put down above the road";
    EXPECT_LT(recovered.y, nearest.y + 31.0f);
    ASSERT_EQ(spots.size(), size_t(kSpotRows));
    const std::map<int, std::vector<float>> routes = ManifestRoutes(kittest::SharedKit() + "/" + kCityManifestPath);
    ASSERT_FALSE(routes.empty());
    for (const auto& [row, want] : routes) {
        const CustomerSpot& s = spots[size_t(row)];
        const Spot& placed = city.spots[0][size_t(row)];
        EXPECT_EQ(s.personType, placed.personType) << "spot " << row;
        EXPECT_FLOAT_EQ(s.x, placed.position.x) << "spot " << row;
        EXPECT_FLOAT_EQ(s.z, placed.position.z) << "spot " << row;
        ASSERT_EQ(want.size(), 3u);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(s.destination[k], placed.dest[k]) << "spot " << row;
            // The manifest holds three decimals.
            EXPECT_NEAR(s.routeDistance[k], want[size_t(k)], 0.01f) << "spot " << row << " slot " << k;
        }
    }
}

} // namespace cityruntest
