// The whole program on the kit, on the fixed-step clock: after the boot the target course
// (mini-game 3) is launched as the front end launches it; the arena's objects image and the
// mini-games' table file are read through the real loaders, the seventy targets stand, and
// the run is judged frame by frame without being won or lost at once.
#include <gtest/gtest.h>

#include <memory>

#include "framework/core/App.h"
#include "game/core/EventList.h"
#include "game/app/flow/GameModes.h"
#include "game/app/shell/GameZV.h"
#include "game/app/shell/ZipvaneAppDelegate.h"
#include "game/world/citylife/Roadside.h"
#include "game/world/minigames/ArenaTables.h"
#include "game/world/minigames/BoxGames.h"
#include "platform/app/Application.h"
#include "platform/device/Device.h"
#include "platform/foundation/Paths.h"
#include "platform/uikit/Screen.h"
#include "tests/game/app/shell/ShellFixture.h"
#include "tests/support/FixedStepHost.h"
#include "tests/support/TempDir.h"
#include "tests/tools/kit/KitRunFixture.h"
#include "tests/tools/kit/SharedKit.h"

namespace {

using ArenaRunTest = kittest::KitRunTest;

TEST_F(ArenaRunTest, TheTargetCourseStandsOnTheKitsArenaData) {
    int startedAt = -1, inGameAt = -1, raceFrames = 0;
    bool tablesLoaded = false, finishedEarly = false;
    int groupCount = -1, standing = -1, remaining = -1;
    uint32_t standingModel = 0;

    zvp::ApplicationRunOptions options;
    options.frameLimit = 700;
    options.beforeTick = [&](zvp::Application&, uint64_t tick) {
        const int t = int(tick);
        if (startedAt < 0 && g_GameZV.m_bootLoader == nullptr && t > 0) {
            // What the front end's launch does for Zorky Box game 3.
            SetGameMode(GAME_MODE_START_LOADING, 1);
            game_sub_state = 0;
            play_mode = 2;
            mini_game_number = 3;
            course_kind = COURSE_ARENA;
            replay_flag = 0;
            startedAt = t;
        }
        if (inGameAt < 0 && startedAt >= 0 && game_mode == GAME_MODE_IN_GAME) inGameAt = t;
        if (inGameAt < 0) return;
        const bool running = game_mode == GAME_MODE_IN_GAME && game_sub_state == 1;
        raceFrames += running ? 1 : 0;
        if (running && g_BoxRun.finished != 0) finishedEarly = true;
        if (t == int(options.frameLimit) - 2) {
            tablesLoaded = arenaTablesLoaded();
            standingModel = boxTargetModel(0);
            groupCount = RoadsideGroups[0].count;
            standing = 0;
            if (RoadsideGroups[0].live != nullptr)
                for (int s = 0; s < RoadsideGroups[0].count; ++s) standing += RoadsideGroups[0].live[s].state >= 0;
            remaining = getRemainingTargets();
        }
    };
    ASSERT_EQ(zvp::ApplicationMain(std::make_unique<ZipvaneAppDelegate>(), options), 0);

    ASSERT_GE(startedAt, 0) << "the boot never ended";
    ASSERT_GE(inGameAt, 0) << "the course load never ended";
    EXPECT_GE(raceFrames, 150) << "the run did not go on";
    EXPECT_FALSE(finishedEarly) << "the course was judged over before anything happened";
    EXPECT_TRUE(tablesLoaded) << "tables/arena.tbl was not read";
    EXPECT_NE(standingModel, 0u);
    EXPECT_EQ(groupCount, 70) << "the arena's objects image was not read";
    EXPECT_EQ(standing, 70) << "the targets stand, built one a frame";
    EXPECT_EQ(remaining, 70);
}

} // namespace
