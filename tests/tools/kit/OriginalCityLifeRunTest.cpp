// The whole program on the kit, on the fixed-step clock: an Original-city game, launched as
// the front end launches it, reads the city's crowd points, parking lots and junction lights
// from the kit's world table, and they run there as in the Arcade city: the lights stand at
// the city's junctions, parked cars fill the lots near the start and crowds spawn by the
// road ahead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <set>

#include "framework/core/App.h"
#include "game/app/flow/DemoReplay.h"
#include "game/core/EventList.h"
#include "game/app/flow/GameModes.h"
#include "game/app/shell/GameZV.h"
#include "game/app/shell/ZipvaneAppDelegate.h"
#include "game/world/citylife/Crowds.h"
#include "game/world/traffic/Traffic.h"
#include "platform/app/Application.h"
#include "platform/gl/ScreenCapture.h"
#include "platform/image/PngWriter.h"
#include "tests/tools/kit/KitRunFixture.h"
#include "tests/tools/kit/SharedKit.h"

namespace originalcitylife {

using OriginalCityLifeRunTest = kittest::KitRunTest;

// Launches an Original-city game once the boot is over, as the front end's launch does for
// one, and notes the tick its race begins.
struct OriginalRace {
    int startedAt = -1, inGameAt = -1;
    // True from the race's first tick on.
    bool Running(int t) {
        if (startedAt < 0 && g_GameZV.m_bootLoader == nullptr && t > 0) {
            course_kind = COURSE_ORIGINAL;
            play_mode = 1;
            mini_game_number = 0;
            replay_flag = 0;
            SetGameMode(GAME_MODE_START_LOADING, 0);
            startedAt = t;
        }
        if (inGameAt < 0 && startedAt >= 0 && game_mode == GAME_MODE_IN_GAME && game_sub_state == 1) inGameAt = t;
        return inGameAt >= 0;
    }
};

TEST_F(OriginalCityLifeRunTest, CrowdsLotsAndJunctionLightsOfTheKitRunInTheOriginalCity) {
    OriginalRace race;
    int lights = 0, lotCars = 0, mostCrowdGroups = 0;
    size_t crowdPoints = 0;

    zvp::ApplicationRunOptions options;
    options.frameLimit = 1100;
    options.beforeTick = [&](zvp::Application& app, uint64_t tick) {
        const int t = int(tick);
        if (!race.Running(t)) return;
        int groups = 0, l = 0, cars = 0;
        for (EventNode* n = event_head; n != nullptr; n = n->next) {
            groups += n->callback == crowdGroupEvent;
            l += junctionLightCount(n);
            cars += n->callback == lotCarEvent;
        }
        lights = std::max(lights, l);
        lotCars = std::max(lotCars, cars);
        mostCrowdGroups = std::max(mostCrowdGroups, groups);
        crowdPoints = crowdTables().original.size();
        if (t > race.inGameAt + 300) app.Quit(0);
    };
    ASSERT_EQ(zvp::ApplicationMain(std::make_unique<ZipvaneAppDelegate>(), options), 0);

    ASSERT_GE(race.inGameAt, 0) << "the race never started";
    EXPECT_EQ(crowdPoints, 846u) << "the Original city's crowd points were not read";
    EXPECT_EQ(lights, 44) << "one light per junction row";
    EXPECT_GT(lotCars, 0) << "no parked car in the lots near the start";
    // Groups spawn ahead of the standing taxi; their members are placed once it comes near.
    EXPECT_GT(mostCrowdGroups, 0) << "no crowd spawned";
}

// The ending after a top grade, in the Original city: its replay buffer is the kit's
// "recendhx.bin" where the race recorded nothing, and the ending plays it entry by entry
// without running out. ZV_FRAME_PNG=<folder> keeps a frame of it.
TEST_F(OriginalCityLifeRunTest, TheOriginalCitysEndingPlaysTheKitsReplay) {
    OriginalRace race;
    int endingAt = -1, endingFrames = 0, playbackFrames = 0;
    int32_t lastReplayFrame = -1;
    bool advancedEveryFrame = true;
    zvp::RgbaImage frame;
    const char* keep = std::getenv("ZV_FRAME_PNG");

    zvp::ApplicationRunOptions options;
    options.frameLimit = 1400;
    options.beforeTick = [&](zvp::Application& app, uint64_t tick) {
        const int t = int(tick);
        if (!race.Running(t)) return;
        // What the results do after a top grade of the city's first rule.
        if (t == race.inGameAt + 30) {
            game_sub_state = 12;
            endingAt = t;
        }
        if (endingAt < 0 || t <= endingAt + 1) return;
        if (game_sub_state != 13) return;
        ++endingFrames;
        if (isReplayPlayback()) {
            ++playbackFrames;
            const int32_t f = getReplayFrame();
            if (lastReplayFrame >= 0 && f <= lastReplayFrame) advancedEveryFrame = false;
            lastReplayFrame = f;
        }
        if (t == endingAt + 300) zvp::ScreenCapture::SetMode(zvp::ScreenCapture::Mode::NextPresent);
        if (t == endingAt + 302) {
            frame = zvp::ScreenCapture::LastFrame();
            app.Quit(0);
        }
    };
    testing::internal::CaptureStdout();
    const int status = zvp::ApplicationMain(std::make_unique<ZipvaneAppDelegate>(), options);
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_EQ(status, 0);

    ASSERT_GE(race.inGameAt, 0) << "the race never started";
    EXPECT_GT(endingFrames, 250) << "the ending did not run";
    EXPECT_GT(playbackFrames, 250) << "the ending did not play the replay back";
    EXPECT_TRUE(advancedEveryFrame);
    EXPECT_GT(lastReplayFrame, 250);
    EXPECT_EQ(log.find("replay ends at frame"), std::string::npos) << "the replay ran out:\n" << log;
    EXPECT_EQ(log.find("recEndHX"), std::string::npos) << log;
    if (keep != nullptr && frame.Valid()) zvp::WritePng(std::string(keep) + "/original-ending.png", frame);
}

} // namespace originalcitylife
