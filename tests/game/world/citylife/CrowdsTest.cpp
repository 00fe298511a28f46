// Crowd groups on a flat sidewalk: spawning ahead of the taxi within the budget, the
// members placed by the first refill, a group scattered by the taxi and the group's end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/core/EventList.h"
#include "game/app/flow/GameModes.h"
#include "game/world/CarWork.h"
#include "game/world/WorldMath.h"
#include "game/world/WorldSound.h"
#include "game/world/citylife/CityLifeTables.h"
#include "game/world/citylife/Crowds.h"
#include "game/world/people/Motion.h"
#include "tests/game/world/citylife/CityLifeKit.h"
#include "tools/kit/MotionWriter.h"
#include "tests/game/world/CollisionFixture.h"

namespace {

constexpr int32_t kSidewalk = 10;

class CrowdsTest : public worldtest::CollisionImageTest {
protected:
    void SetUp() override {
        CollisionImageTest::SetUp();
        Floor(-3000.0f, -3000.0f, 3000.0f, 3000.0f, 0.0f, kSidewalk);
        ASSERT_EQ(Load(), 1);
        reset_event_heap();
        setFrustumFov(60.0f);
        setWorldSeed(7);
        CrowdTables t;
        t.arcade.assign(kArcadeCrowdPoints, CrowdPoint{{0.0f, 0.0f, 50000.0f}, 0, 10, 0, 0});
        setCrowdTables(t);
        std::memset(&g_CarWork, 0, sizeof g_CarWork);
        // Travelling towards -z, the view's forward direction.
        g_CarWork.travelHeading = 0x8000;
        g_CarWork.yaw = 0x8000;
        g_CarWork.areaIndex = 0;
        g_CarWork.roadPathIndex = 0;
        initCrowds(70);
    }
    void TearDown() override {
        reset_event_heap();
        setCrowdLooks(CrowdLooks{});
        CollisionImageTest::TearDown();
    }
    void PlacePoint(int index, float z, int members) {
        CrowdTables t = crowdTables();
        t.arcade[size_t(index)] = CrowdPoint{{0.0f, 0.0f, z}, 0, 10, uint16_t(members), 0};
        setCrowdTables(t);
    }
    static CrowdGroupEvent* Group() {
        return event_head ? reinterpret_cast<CrowdGroupEvent*>(event_head + 1) : nullptr;
    }
    static int Count(int state) {
        int n = 0;
        CrowdGroupEvent* e = Group();
        for (int i = 0; e && i < e->memberCount; ++i) n += e->members[i].state == state;
        return n;
    }
};

TEST_F(CrowdsTest, BudgetDecidesWhetherAGroupSpawnsAhead) {
    struct Case {
        const char* name;
        int live;
        float z;
        int index;
        bool spawns;
    } cases[] = {
        {"a free point 1200 ahead", 0, -1200.0f, 5, true},
        {"68 live still leave a budget of 2", 68, -1200.0f, 5, true},
        {"70 live leave no budget", 70, -1200.0f, 5, false},
        {"too near", 0, -900.0f, 5, false},
        {"too far", 0, -1600.0f, 5, false},
        {"behind the car", 0, 1200.0f, 5, false},
        {"every 32nd point has no used bit", 0, -1200.0f, 32, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_event_heap();
        initCrowds(70);
        setCrowdTables(CrowdTables{});
        CrowdTables t;
        t.arcade.assign(kArcadeCrowdPoints, CrowdPoint{{0.0f, 0.0f, 50000.0f}, 0, 10, 0, 0});
        t.arcade[size_t(c.index)] = CrowdPoint{{0.0f, 0.0f, c.z}, 0, 10, 6, 0};
        setCrowdTables(t);
        CrowdLive = c.live;
        updateCrowds();
        EXPECT_EQ(event_head != nullptr, c.spawns);
        EXPECT_EQ(isCrowdPointUsed(c.index) != 0, c.spawns || c.index % 32 == 0);
    }
}

TEST_F(CrowdsTest, GroupIsFilledScatteredAndRemoved) {
    PlacePoint(5, -1200.0f, 12);
    updateCrowds();
    ASSERT_NE(Group(), nullptr);
    EXPECT_EQ(Group()->memberCount, 12);
    EXPECT_EQ(Count(kCrowdMemberEmpty), 12);
    // Still in the ring, but its point is taken: no second group there.
    updateCrowds();
    EXPECT_EQ(event_head->next, nullptr);

    // Nearer than 1000: the first refill places five members, later frames none.
    g_CarWork.position = {0.0f, 0.0f, -400.0f};
    updateCrowds();
    exec_events();
    EXPECT_EQ(Count(kCrowdMemberWalking), 5);
    EXPECT_EQ(CrowdLive, 5);
    exec_events();
    EXPECT_EQ(Count(kCrowdMemberWalking), 5);

    // The taxi drives into the group with a fling motion of 20 frames in the kit: the member
    // in its path screams on queue 1 and flies along the car's heading, then stands up.
    constexpr uint32_t kFling = 0x0C880000u;
    const std::vector<uint8_t> fling = zvtools::WriteStandingBakedMotion(kFling, 20);
    std::memcpy(At(kFling), fling.data(), fling.size());
    CrowdLooks looks;
    for (uint32_t& m : looks.flingMotions) m = kFling;
    for (int32_t& id : looks.screams) id = 5001;
    setCrowdLooks(looks);
    game_mode = GAME_MODE_IN_GAME;
    initSERequests();
    const TlVector target = Group()->members[0].walk;
    g_CarWork.position = {target.x, 0.0f, target.z + 10.0f};
    g_CarWork.speed = 3.0f;
    updateCrowds();
    exec_events();
    const CrowdMember& hit = Group()->members[0];
    EXPECT_EQ(hit.state, kCrowdMemberFlying);
    EXPECT_TRUE(hit.flingOffset == 0x4000 || hit.flingOffset == 0xC000);
    EXPECT_EQ(hit.flingHeading, 0x8000);
    EXPECT_EQ(hit.flingMotion, kFling);
    EXPECT_EQ(g_SEQueues[1].ids[0], 5001);
    game_mode = GAME_MODE_TITLE;
    g_CarWork.position = {0.0f, 0.0f, -400.0f};
    g_CarWork.speed = 0.0f;
    for (int f = 0; f < 10; ++f) {
        updateCrowds();
        exec_events();
    }
    EXPECT_EQ(hit.state, kCrowdMemberWalking);
    EXPECT_EQ(hit.heading, 0x8000);

    // Far ahead of the point: the group goes and gives its members and point back.
    g_CarWork.position = {0.0f, 0.0f, -2500.0f};
    g_CarWork.speed = 0.0f;
    updateCrowds();
    exec_events();
    EXPECT_EQ(event_head, nullptr);
    EXPECT_EQ(CrowdLive, 0);
    EXPECT_EQ(isCrowdPointUsed(5), 0);
}

TEST_F(CrowdsTest, KitWalkThenFlingMotionArePlayedFromTheTables) {
    ASSERT_FALSE(lifetest::Kit().tables.empty()) << lifetest::Kit().error;
    lifetest::PlaceImages();
    ASSERT_TRUE(setCityLifeTables(lifetest::Kit().tables));
    const zvkit::CityLifeAddresses& kit = zvkit::CityLifeKitAddresses();
    PlacePoint(5, -1200.0f, 3);
    updateCrowds();
    g_CarWork.position = {0.0f, 0.0f, -400.0f};
    updateCrowds();
    exec_events();
    ASSERT_EQ(Count(kCrowdMemberWalking), 3);
    CrowdMember& m = Group()->members[0];
    // Walking: the motion of its variant, a baked motion the person drawing plays.
    const uint32_t walk = crowdLooks().walkMotions[m.motionVariant];
    EXPECT_EQ(walk, kit.walkMotions[size_t(m.motionVariant) % kit.walkMotions.size()]);
    EXPECT_GE(bakedMotionLength(walk), 30);
    EXPECT_EQ(drawPersonPose(walk, m.personType + 5, m.frame, 0), 1);
    const float walked = m.frame;
    exec_events();
    EXPECT_EQ(m.frame, walked + 1.0f);

    // Hit: one of the four fling motions, its speed from the root's way over the played
    // frames, the person type's scream on queue 1.
    game_mode = GAME_MODE_IN_GAME;
    initSERequests();
    g_CarWork.position = {m.walk.x, 0.0f, m.walk.z + 10.0f};
    g_CarWork.speed = 3.0f;
    updateCrowds();
    exec_events();
    ASSERT_EQ(m.state, kCrowdMemberFlying);
    EXPECT_NE(std::find(kit.flingMotions.begin(), kit.flingMotions.end(), m.flingMotion), kit.flingMotions.end());
    const int32_t frames = bakedMotionLength(m.flingMotion);
    ASSERT_EQ(frames, 40);
    TlVector first{}, last{};
    ASSERT_EQ(bakedRootPosition(m.flingMotion, 0.0f, &first), 1);
    ASSERT_EQ(bakedRootPosition(m.flingMotion, float(frames - 2), &last), 1);
    EXPECT_GT(m.flingSpeed, 0.5f);
    EXPECT_NEAR(m.flingSpeed, std::fabs(last.z - first.z) / float(frames), 0.05f);
    EXPECT_EQ(g_SEQueues[1].ids[0], crowdLooks().screams[m.personType]);
    EXPECT_NE(g_SEQueues[1].ids[0], 0);
    EXPECT_EQ(drawPersonPose(m.flingMotion, m.personType + 5, m.frame, 0), 1);
    // Played two frames a step and held at its last played frame (38), then it stands up.
    game_mode = GAME_MODE_TITLE;
    g_CarWork.speed = 0.0f;
    g_CarWork.position = {0.0f, 0.0f, -400.0f};
    float held = -1.0f;
    for (int f = 0; f < 25 && m.state == kCrowdMemberFlying; ++f) {
        held = m.frame;
        updateCrowds();
        exec_events();
    }
    EXPECT_EQ(held, 38.0f);
    EXPECT_EQ(m.state, kCrowdMemberWalking);
    EXPECT_EQ(m.frame, 0.0f);
    clearCityLifeTables();
}

TEST_F(CrowdsTest, PushedMemberOffTheGroundDisappears) {
    PlacePoint(5, -1200.0f, 1);
    updateCrowds();
    g_CarWork.position = {0.0f, 0.0f, -400.0f};
    updateCrowds();
    exec_events();
    ASSERT_EQ(Count(kCrowdMemberWalking), 1);
    CrowdMember& m = Group()->members[0];
    // 22 across the car's path and 22 away: pushed to 25 from the car, past the floor's edge.
    m.walk = {3012.0f, 0.0f, 0.0f};
    g_CarWork.position = {2990.0f, 0.0f, 0.0f};
    g_CarWork.speed = 0.0f;
    CrowdLive = CrowdLimit; // no new groups in the way
    updateCrowds();
    exec_events();
    EXPECT_EQ(m.state, kCrowdMemberGone);
}

// A walking member left far behind walks back to its home past 1200 and goes past 1500, by
// its distance from the car as it stands this frame.
TEST_F(CrowdsTest, WalkingMemberFarFromTheCarGoesHomeOrGoes) {
    struct Case {
        const char* name;
        float away;
        int state;
        bool home;
    };
    const Case cases[] = {
        {"near enough to walk on", 1100.0f, kCrowdMemberWalking, false},
        {"far: back at its home", 1300.0f, kCrowdMemberWalking, true},
        {"too far: gone", 1600.0f, kCrowdMemberGone, false},
    };
    for (const Case& c : cases) {
        reset_event_heap();
        initCrowds(70);
        g_CarWork.position = {0.0f, 0.0f, 0.0f};
        PlacePoint(5, -1200.0f, 1);
        updateCrowds();
        g_CarWork.position = {0.0f, 0.0f, -400.0f};
        updateCrowds();
        exec_events();
        ASSERT_EQ(Count(kCrowdMemberWalking), 1) << c.name;
        CrowdMember& m = Group()->members[0];
        m.walk = {m.home.x + 40.0f, m.home.y, m.home.z};
        m.frame = 7.0f;
        // The point ahead of the car (the group stays), `away` from where the member walks.
        g_CarWork.position = {m.walk.x, 0.0f, m.walk.z + c.away};
        CrowdLive = CrowdLimit;
        updateCrowds();
        exec_events();
        ASSERT_NE(Group(), nullptr) << c.name;
        EXPECT_EQ(m.state, c.state) << c.name;
        if (c.state == kCrowdMemberWalking) {
            EXPECT_EQ(m.walk.x == m.home.x, c.home) << c.name;
            EXPECT_EQ(m.frame, c.home ? 0.0f : 8.0f) << c.name;
        }
    }
}

TEST_F(CrowdsTest, FullHeapCreatesNoGroupAndLeavesThePointFree) {
    PlacePoint(5, -1200.0f, 6);
    while (event_heap_alloc(1024) != nullptr) {}
    while (event_heap_alloc(16) != nullptr) {}
    updateCrowds();
    EXPECT_EQ(event_head, nullptr);
    EXPECT_EQ(isCrowdPointUsed(5), 0);
}

TEST(CrowdRules, MotionVariantsAndEnclosedPoints) {
    CrowdVariantA = 3;
    CrowdVariantB = 13;
    CrowdMember a{};
    a.personType = 12;
    EXPECT_EQ(nextMotionVariant(&a), 12); // 4 is replaced by 12
    CrowdMember b{};
    b.personType = 0;
    EXPECT_EQ(nextMotionVariant(&b), 0); // (13 + 1) mod 14
    for (int i : {486, 490, 504, 590, 639, 687, 736, 752, 788}) EXPECT_EQ(isEnclosedSpawnPoint(i), 1) << i;
    for (int i : {485, 491, 505, 592, 640, 751, 789}) EXPECT_EQ(isEnclosedSpawnPoint(i), 0) << i;
    EXPECT_EQ(kArcadeCrowdSectorStarts[32], 385);
    EXPECT_EQ(kArcadeCrowdSectorLast[0], 17);
    EXPECT_EQ(kArcadeCrowdSectorLast[32], 571);
}

} // namespace
