// Under-water life over a flat sea floor with the view looking down -z from the origin:
// fish spawned around the car or the camera and freed as they leave the view, swimmers
// that stand still out of view, the creature's key curves and its rest pose.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "game/world/CarWork.h"
#include "game/world/WorldMath.h"
#include "game/world/citylife/UnderwaterLife.h"
#include "game/world/scene/GameCamera.h"
#include "tests/game/world/CollisionFixture.h"

namespace {

class UnderwaterTest : public worldtest::CollisionImageTest {
protected:
    void SetUp() override {
        CollisionImageTest::SetUp();
        Floor(-20000.0f, -20000.0f, 20000.0f, 20000.0f, -1300.0f, 0);
        ASSERT_EQ(Load(), 1);
        setFrustumFov(60.0f);
        setWorldSeed(3);
        std::memset(&g_CarWork, 0, sizeof g_CarWork);
        std::memset(SmallFishSlots, 0, sizeof SmallFishSlots);
        for (int i = 0; i < kFishModels; ++i) FishModels[i] = 0x0C400000u + uint32_t(i) * 0x100;
        g_CameraWork.outEye = {0.0f, 0.0f, 0.0f};
        g_CameraWork.outTarget = {0.0f, 0.0f, -1.0f};
    }
    void TearDown() override {
        std::memset(FishModels, 0, sizeof FishModels);
        std::memset(SmallFishSlots, 0, sizeof SmallFishSlots);
        CollisionImageTest::TearDown();
    }
    static int Used() {
        int n = 0;
        for (const SmallFish& f : SmallFishSlots) n += f.model != 0;
        return n;
    }
};

TEST_F(UnderwaterTest, FishSpawnFiveAFrameByTheCarOrBehindTheCameraOfAStandingCar) {
    struct Case {
        const char* name;
        float speed;
        float reach; // distance from the car (moving) or the camera (standing)
    } cases[] = {{"moving car", 2.0f, 200.0f}, {"standing car", 0.0f, 50.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(SmallFishSlots, 0, sizeof SmallFishSlots);
        g_CarWork.position = {0.0f, 0.0f, 0.0f};
        g_CarWork.speed = c.speed;
        updateUnderwaterObjects(nullptr, 1000.0f);
        EXPECT_EQ(Used(), 5);
        for (const SmallFish& f : SmallFishSlots) {
            if (f.model == 0) continue;
            EXPECT_NEAR(
                std::sqrt(f.position.x * f.position.x + f.position.y * f.position.y + f.position.z * f.position.z),
                c.reach, 0.5f);
            // Ahead of the moving car, behind the camera of the standing one.
            EXPECT_EQ(f.position.z<0.0f, c.speed> 0.0f);
            EXPECT_EQ(f.yaw, f.targetYaw);
            EXPECT_GE(f.yaw, 0);
            EXPECT_LE(f.yaw, 0x7FFF);
        }
    }
    // Refilled up to all thirty slots, five a frame; the models go round the seven.
    g_CarWork.speed = 2.0f;
    for (int i = 0; i < 6; ++i) updateUnderwaterObjects(nullptr, 10.0f);
    EXPECT_EQ(Used(), kFishSlots);
    EXPECT_NE(SmallFishSlots[0].model, SmallFishSlots[1].model);
}

TEST_F(UnderwaterTest, FishLeavingTheViewBoxFreesItsSlotAndHeightIsKeptInTheWater) {
    g_CarWork.speed = 2.0f;
    updateUnderwaterObjects(nullptr, -100.0f);
    for (const SmallFish& f : SmallFishSlots)
        if (f.model != 0) { EXPECT_LE(f.position.y, -100.0f); }
    SmallFishSlots[0].position = {0.0f, 0.0f, -400.0f};
    SmallFishSlots[1].position = {600.0f, 0.0f, -100.0f};
    std::memset(FishModels, 0, sizeof FishModels); // no refill
    updateUnderwaterObjects(nullptr, -100.0f);
    EXPECT_EQ(SmallFishSlots[0].model, 0u);
    EXPECT_EQ(SmallFishSlots[1].model, 0u);
    EXPECT_NE(SmallFishSlots[2].model, 0u);
}

TEST_F(UnderwaterTest, KitWithoutFishModelsHasNoFish) {
    std::memset(FishModels, 0, sizeof FishModels);
    updateUnderwaterObjects(nullptr, 10.0f);
    EXPECT_EQ(Used(), 0);
}

TEST_F(UnderwaterTest, SwimmerOutOfViewDoesNotMove) {
    resetSwimmers();
    for (int i = 0; i < 300; ++i) updateSwimmers();
    for (int i = 0; i < kSwimmers; ++i) {
        EXPECT_EQ(Swimmers[i].position.x, kSwimmerHomes[i].x);
        EXPECT_EQ(Swimmers[i].position.z, kSwimmerHomes[i].z);
        EXPECT_EQ(Swimmers[i].frame, 0.0f);
    }
}

TEST_F(UnderwaterTest, CreatureStopsAndRestsAtPoseTimeTenNearTheSurface) {
    resetSeaCreature();
    // Deep: it swims after the car.
    g_CarWork.position = {10430.0f, -1280.0f, 13940.0f};
    for (int i = 0; i < 120; ++i) updateSeaCreature();
    EXPECT_GT(g_SeaCreature.speed, 0.5f);
    EXPECT_GT(g_SeaCreature.position.z, 13740.0f);
    // Within 30 of the line: it slows to a stop and its animation runs on to time 10.
    g_CarWork.position.y = -1250.0f;
    for (int i = 0; i < 600; ++i) updateSeaCreature();
    EXPECT_EQ(g_SeaCreature.speed, 0.0f);
    EXPECT_EQ(int(g_SeaCreature.time), 10);
    const TlVector rest = g_SeaCreature.position;
    updateSeaCreature();
    EXPECT_EQ(g_SeaCreature.position.x, rest.x);
    // Above the line nothing happens at all.
    g_CarWork.position.y = 0.0f;
    const float t = g_SeaCreature.time;
    updateSeaCreature();
    EXPECT_EQ(g_SeaCreature.time, t);
}

TEST(KeyCurves, HermiteBetweenKeysAndZeroOutside) {
    const KeyCurveKey keys[] = {{0.0f, 1.0f, 0.0f, 0.0f}, {10.0f, 3.0f, 0.0f, 0.0f}, {20.0f, -1.0f, 0.0f, 0.0f}};
    struct Case {
        float time;
        float value;
    } cases[] = {{0.0f, 1.0f},   {5.0f, 2.0f},  {10.0f, 3.0f}, {15.0f, 1.0f},
                 {20.0f, -1.0f}, {-1.0f, 0.0f}, {21.0f, 0.0f}};
    for (const Case& c : cases) EXPECT_NEAR(evalKeyCurve(keys, 3, c.time), c.value, 1e-5f) << c.time;
    // The first key's tangents shape the interval.
    const KeyCurveKey sloped[] = {{0.0f, 0.0f, 0.0f, 4.0f}, {1.0f, 0.0f, 0.0f, 0.0f}};
    EXPECT_NEAR(evalKeyCurve(sloped, 2, 0.5f), 4.0f * 0.125f, 1e-5f);
    EXPECT_EQ(evalKeyCurve(keys, 1, 0.0f), 0.0f);
    EXPECT_EQ(evalKeyCurve(nullptr, 3, 0.0f), 0.0f);
}

} // namespace
