// The city life in a kit race, the whole program on the fixed-step clock: the city life's
// table file is read, the roadside groups by the start come alive with the table's models
// and show in the race's frame, and crowd groups appear ahead of the taxi.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "framework/core/App.h"
#include "game/core/EventList.h"
#include "game/app/flow/GameModes.h"
#include "game/core/GameFiles.h"
#include "game/app/shell/GameZV.h"
#include "game/app/shell/ZipvaneAppDelegate.h"
#include "game/world/CarWork.h"
#include "game/world/citylife/CityLifeTables.h"
#include "platform/app/Application.h"
#include "platform/device/Device.h"
#include "platform/foundation/Paths.h"
#include "platform/gl/ScreenCapture.h"
#include "platform/uikit/Screen.h"
#include "tests/game/app/shell/ShellFixture.h"
#include "tests/support/FixedStepHost.h"
#include "tests/support/TempDir.h"
#include "tests/tools/kit/KitRunFixture.h"
#include "tests/tools/kit/SharedKit.h"
#include "tools/kit/KitCityLife.h"

namespace {

class CityLifeRunTest : public kittest::KitRunTest {
protected:
    CityLifeRunTest() : KitRunTest(320, 180) {}
};

TEST_F(CityLifeRunTest, RoadsideGroupsAndCrowdsOfTheKitTablesInARace) {
    const int errorsBefore = GetGameFileReadErrors();
    int startedAt = -1, inGameAt = -1;
    bool tablesLoaded = false;
    int liveGroups = 0, objects = 0, objectsWithTheirModel = 0;
    std::set<int> kinds;
    int crowdGroups = 0;
    zvp::RgbaImage frame;

    zvp::ApplicationRunOptions options;
    options.frameLimit = 660; // the race starts about 420 frames in
    options.beforeTick = [&](zvp::Application&, uint64_t tick) {
        const int t = int(tick);
        if (startedAt < 0 && g_GameZV.m_bootLoader == nullptr && t > 0) {
            LaunchArcadeGame();
            startedAt = t;
        }
        if (inGameAt < 0 && startedAt >= 0 && game_mode == GAME_MODE_IN_GAME) inGameAt = t;
        if (inGameAt < 0) return;
        if (t == inGameAt + 200) {
            tablesLoaded = cityLifeTables() != nullptr;
            for (const RoadsideGroup& g : RoadsideGroups) {
                if (g.live == nullptr) continue;
                ++liveGroups;
                for (int s = 0; s < g.count; ++s) {
                    const RoadsideObject& o = g.live[s];
                    if (o.state < 0) continue;
                    ++objects;
                    kinds.insert(o.kindIndex);
                    objectsWithTheirModel += o.model != 0 && o.model == roadsideModel(o.kindIndex, o.variant) ? 1 : 0;
                }
            }
            for (EventNode* n = event_head; n; n = n->next) {
                if (n->callback != crowdGroupEvent) continue;
                ++crowdGroups;
            }
            zvp::ScreenCapture::SetMode(zvp::ScreenCapture::Mode::NextPresent);
        }
        if (t == inGameAt + 202 && zvp::ScreenCapture::HasFrame()) frame = zvp::ScreenCapture::LastFrame();
    };
    ASSERT_EQ(zvp::ApplicationMain(std::make_unique<ZipvaneAppDelegate>(), options), 0);

    ASSERT_GE(inGameAt, 0) << "the race never started";
    EXPECT_EQ(GetGameFileReadErrors(), errorsBefore);
    EXPECT_TRUE(tablesLoaded) << "\"tables/citylife.tbl\" was not taken";
    // The start's groups: the kinds set out there, each object with its table model.
    EXPECT_GE(liveGroups, 8);
    EXPECT_GT(objects, 10);
    EXPECT_EQ(objectsWithTheirModel, objects);
    for (int kind : {6, 8, 11, 14, 16}) EXPECT_EQ(kinds.count(kind), 1u) << "kind " << kind;
    EXPECT_GT(crowdGroups, 0);
    ASSERT_TRUE(frame.Valid());
    // The barriers and the phone box by the start show red on the strip beside the road (the
    // city itself has no red).
    int red = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const uint32_t p = frame.At(x, y);
            const int r = int(p >> 24), g = int((p >> 16) & 0xFF), b = int((p >> 8) & 0xFF);
            red += r > 150 && g < 80 && b < 80 ? 1 : 0;
        }
    EXPECT_GT(red, 10);
}

} // namespace
