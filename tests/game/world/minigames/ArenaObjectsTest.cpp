// The kit's arena objects image read by the roadside breakables: mini-game 3's seventy
// numbered targets in rows at its group points, built one per frame, and judged by the
// mini-game as the taxi passes each group; mini-game 1's object that raises the knocked flag.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include "game/core/EventList.h"
#include "game/app/flow/GameModes.h"
#include "game/world/CarWork.h"
#include "game/world/RaceWork.h"
#include "game/world/WorldSound.h"
#include "game/world/citylife/Roadside.h"
#include "game/world/minigames/BoxGames.h"
#include "tests/game/world/CollisionFixture.h"
#include "tools/kit/KitArena.h"

namespace {

const TlVector kGroupPoints[7] = {{300.0f, 5.0f, -3000.0f}, {-400.0f, 5.0f, -1700.0f}, {-110.7f, 5.0f, -252.1f},
                                  {-1293.3f, 5.0f, 536.2f}, {-1015.0f, 5.0f, 1930.0f}, {-2408.7f, 5.0f, 2208.2f},
                                  {-55.5f, 5.0f, 5658.1f}};

class ArenaObjectsTest : public worldtest::CollisionImageTest {
protected:
    void SetUp() override {
        CollisionImageTest::SetUp();
        Floor(-6000.0f, -6000.0f, 6000.0f, 6000.0f, 0.0f, 0);
        ASSERT_EQ(Load(), 1);
        const zvkit::Bytes objects = zvkit::BuildArenaObjects();
        ASSERT_EQ(objects.size(), size_t(kRoadsideImageBytes));
        std::memcpy(At(kRoadsideImageAddress), objects.data(), objects.size());
        requestRoadsideRebuild();
        reset_event_heap();
        initCollisionBodies(0);
        std::memset(&g_CarWork, 0, sizeof g_CarWork);
        game_mode = GAME_MODE_IN_GAME;
        replay_flag = 0;
        play_mode = 2;
        initSERequests();
        g_RaceWork = RaceWork{};
        g_RaceWork.gameClock = 3000;
        g_BoxRun = BoxRunState{};
    }
    void TearDown() override {
        reset_event_heap();
        requestRoadsideRebuild();
        game_mode = GAME_MODE_TITLE;
        play_mode = 0;
        mini_game_number = 0;
        CollisionImageTest::TearDown();
    }
    // The arena of a mini-game, its objects built as a game builds them: one a frame.
    void Start(int game, int frames) {
        course_kind = COURSE_ARENA;
        mini_game_number = game;
        initRoadsideObjects();
        resetTargets();
        clearKnockedFlag();
        for (int i = 0; i < frames; ++i) {
            activateRoadsideObjects();
            exec_events();
        }
    }
    static std::vector<RoadsideObject*> Live(int group) {
        std::vector<RoadsideObject*> out;
        RoadsideGroup& g = RoadsideGroups[group];
        if (g.live == nullptr) return out;
        for (int s = 0; s < g.count; ++s)
            if (g.live[s].state >= 0) out.push_back(&g.live[s]);
        return out;
    }
    // The taxi knocks an object: a contact and a jump in its velocity.
    static void Knock(RoadsideObject* o) {
        o->body.contactMask = 1u;
        o->body.velocity = {0.0f, 6.0f, 3.0f};
    }
};

TEST_F(ArenaObjectsTest, SeventyTargetsStandInFilesUpToTheGroupPoints) {
    g_CarWork.position = {0.0f, 0.0f, -4501.22f};
    Start(3, 35);
    EXPECT_EQ(Live(0).size(), 35u) << "one a frame in a game";
    for (int i = 0; i < 40; ++i) exec_events();
    const std::vector<RoadsideObject*> live = Live(0);
    ASSERT_EQ(live.size(), size_t(kRoadsideTargets));
    std::set<int> numbers;
    for (const RoadsideObject* o : live) {
        EXPECT_EQ(o->kindIndex, 17);
        EXPECT_EQ(o->body.slot != nullptr, true) << "a collision body";
        numbers.insert(o->variant);
        const TlVector& p = kGroupPoints[(o->variant - 1) / 10];
        const float d = std::hypot(o->body.position.x - p.x, o->body.position.z - p.z);
        EXPECT_LT(d, 280.0f) << "target " << o->variant << " stands in the file up to its group point";
    }
    EXPECT_EQ(numbers.size(), size_t(kRoadsideTargets));
    EXPECT_EQ(*numbers.begin(), 1);
    EXPECT_EQ(*numbers.rbegin(), 70);
    EXPECT_EQ(getRemainingTargets(), 70);
    EXPECT_TRUE(Live(1).empty()) << "mini-game 1's object is not in mini-game 3's range";
}

TEST_F(ArenaObjectsTest, TheTargetCourseJudgesEachGroupAsTheTaxiPasses) {
    g_CarWork.position = {0.0f, 0.0f, -4501.22f};
    Start(3, 75);
    ASSERT_EQ(Live(0).size(), size_t(kRoadsideTargets));
    g_BoxRun.groupBanner[0] = g_BoxRun.groupBanner[1] = 120;
    // Every target of the first group knocked down, one of the second.
    for (RoadsideObject* o : Live(0))
        if (o->variant <= 10 || o->variant == 15) Knock(o);
    exec_events();
    for (int t = 1; t <= 10; ++t) EXPECT_EQ(isTargetBroken(t), 1) << t;
    EXPECT_EQ(isTargetBroken(15), 1);
    EXPECT_EQ(getRemainingTargets(), 59);

    // Past the first group point: all ten down, the banner of a cleared group.
    g_CarWork.position = {300.0f, 0.0f, -2840.0f};
    judgeBoxGame();
    EXPECT_EQ(getBoxGroupIndex(), 1);
    EXPECT_EQ(g_BoxRun.groupAllBroken, 1);
    EXPECT_EQ(g_BoxRun.groupBanner[0], 1) << "the banner runs";
    // Past the second: one of ten, the icons of the group.
    g_CarWork.position = {-400.0f, 0.0f, -1540.0f};
    judgeBoxGame();
    EXPECT_EQ(getBoxGroupIndex(), 2);
    EXPECT_EQ(g_BoxRun.groupAllBroken, 0);
    EXPECT_EQ(g_BoxRun.groupShown, 2);
    EXPECT_EQ(g_BoxRun.groupBanner[1], 1);
    EXPECT_EQ(g_BoxRun.finished, 0);

    // The rest knocked down: no target remains and the course is won.
    for (RoadsideObject* o : Live(0))
        if (!isTargetBroken(o->variant)) Knock(o);
    exec_events();
    EXPECT_EQ(getRemainingTargets(), 0);
    judgeBoxGame();
    EXPECT_EQ(g_BoxRun.success, 1);
}

TEST_F(ArenaObjectsTest, MiniGameOnesObjectRaisesTheKnockedFlag) {
    g_CarWork.position = {0.0f, 0.0f, -1600.0f};
    Start(1, 3);
    const std::vector<RoadsideObject*> live = Live(1);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0]->kindIndex, 19);
    EXPECT_NEAR(live[0]->body.position.z, 900.0f, 1.0f) << "where the beacon of the game stands";
    judgeBoxGame();
    EXPECT_EQ(g_BoxRun.finished, 0);
    Knock(live[0]);
    exec_events();
    EXPECT_EQ(getKnockedFlag(), 1);
    judgeBoxGame();
    EXPECT_EQ(g_BoxRun.success, 1);
}

} // namespace
