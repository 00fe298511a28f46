// Fog environments blending on the frame clock: into and out of tunnels, under water,
// refused switches; the camera's surface class; the scene light words.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/app/flow/GameModes.h"
#include "game/world/CarWork.h"
#include "game/core/RoadPaths.h"
#include "game/world/scene/GameCamera.h"
#include "game/world/scene/SceneLight.h"
#include "tests/game/world/CollisionFixture.h"

namespace {

// Steps the fog one updateFog call per frame and reads the blend back through its getters and
// g_FogState. A test asks for a target with switchEnvironment, or lets the water and tunnel
// updaters ask for it, then runs frames and checks distance, colour and blendState. All of this is
// global state, so SetUp loads the collision image, places the camera and calls initFog before
// each test. Tests that change course_kind set it back to COURSE_ARCADE at their end.
class SceneFogTest : public worldtest::CollisionImageTest {
protected:
    void SetUp() override {
        CollisionImageTest::SetUp();
        ASSERT_EQ(Load(), 1);
        g_CameraWork.outEye = {50.0f, 10.0f, 50.0f};
        initFog();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) updateFog();
    }
};

TEST_F(SceneFogTest, EnvironmentTableRows) {
    struct Row {
        float far, r, g, b, rate;
    } rows[] = {
        {850000, 255, 255, 255, 0.2f}, {2000, 0, 0, 3, 0.01f}, {2000, 0, 0, 16, 0.01f}, {3000, 29, 142, 160, 1}};
    // The loop runs to kFogEnvironmentCount, so rows needs one entry per environment, in index
    // order.
    for (int i = 0; i < kFogEnvironmentCount; ++i) {
        EXPECT_EQ(kFogEnvironments[i].far, rows[i].far) << i;
        EXPECT_EQ(kFogEnvironments[i].r, rows[i].r) << i;
        EXPECT_EQ(kFogEnvironments[i].g, rows[i].g) << i;
        EXPECT_EQ(kFogEnvironments[i].b, rows[i].b) << i;
        EXPECT_EQ(kFogEnvironments[i].rate, rows[i].rate) << i;
    }
    // initFog starts at rest on row 0, with the colour packed as 0xRRGGBB.
    EXPECT_EQ(getEnvFogColor(), 0xFFFFFFu);
    EXPECT_EQ(getEnvFogDensity(), 850000.0f);
    EXPECT_EQ(g_FogState.blendState, 2);
}

TEST_F(SceneFogTest, IntoATunnelAndOutAgain) {
    switchEnvironment(FOG_TUNNEL_FIRST_PATH);
    EXPECT_EQ(g_FogState.far, 1000.0f) << "black at 1000 at once";
    updateFog();
    // 1000 + 0.01 * (2000 - 1000) = 1010.
    EXPECT_FLOAT_EQ(getEnvFogDensity(), 1010.0f) << "then by 1% of the gap";
    EXPECT_EQ(getEnvFogColor(), 0x000000u);
    Frames(400);
    // A pure 1% approach would still be about 18 short after 401 frames, so the exact 2000 shows
    // that the blend ends by landing on its target.
    EXPECT_EQ(getEnvFogDensity(), 2000.0f);
    EXPECT_EQ(getEnvFogColor(), 0x000010u);
    EXPECT_EQ(g_FogState.blendState, 2);

    switchEnvironment(FOG_TUNNEL_SECOND_PATH);
    EXPECT_EQ(g_FogState.target, FOG_TUNNEL_FIRST_PATH) << "tunnel to tunnel is refused";

    // Leaving: the distance opens 1, 2, 4 ... per frame and the colour fades in 45 steps.
    switchEnvironment(FOG_OPEN_AIR);
    // The step doubles each frame, so frame n gives 2000 + 2^n - 1: 2001 for n = 1, 2031 for n =
    // 5.
    const float opened[] = {2001, 2003, 2007, 2015, 2031};
    for (float want : opened) {
        updateFog();
        EXPECT_EQ(getEnvFogDensity(), want);
    }
    // With the five frames above this makes exactly 45, the length of the colour fade.
    Frames(40);
    EXPECT_EQ(getEnvFogColor(), 0xFFFFFFu) << "45 colour steps";
    Frames(30);
    EXPECT_EQ(getEnvFogDensity(), 850000.0f);
    EXPECT_EQ(g_FogState.blendState, 2);
}

TEST_F(SceneFogTest, UnderWaterStartsAndEndsAtOnce) {
    switchEnvironment(FOG_UNDER_WATER);
    EXPECT_EQ(isUnderwaterEnvironment(), 1);
    updateFog();
    // A rate of 1 closes the whole gap in one frame; 0x1D8EA0 is the table's 29, 142, 160.
    EXPECT_EQ(getEnvFogDensity(), 3000.0f);
    EXPECT_EQ(getEnvFogColor(), 0x1D8EA0u);
    updateFog();
    EXPECT_EQ(g_FogState.blendState, 2);
    switchEnvironment(FOG_UNDER_WATER);
    EXPECT_EQ(g_FogState.blendState, 2) << "the same target again does nothing";
    switchEnvironment(FOG_TUNNEL_SECOND_PATH);
    EXPECT_EQ(g_FogState.target, FOG_UNDER_WATER) << "tunnels start only from open air";

    switchEnvironment(FOG_OPEN_AIR);
    // The answer follows the requested target, before any frame has blended towards it.
    EXPECT_EQ(isUnderwaterEnvironment(), 0);
    updateFog();
    EXPECT_EQ(getEnvFogDensity(), 850000.0f) << "the previous environment was under water";
    EXPECT_EQ(getEnvFogColor(), 0xFFFFFFu);
}

TEST_F(SceneFogTest, WaterInTheOriginalCityFollowsTheWheelsAndTheCamera) {
    course_kind = COURSE_ORIGINAL;
    g_CarWork = CarWork{};
    // The eye is low from the start, so the first check can fail only for want of a wet wheel.
    g_CameraWork.outEye = {50.0f, -40.0f, 50.0f};
    updateWaterEnvironment();
    EXPECT_EQ(isUnderwaterEnvironment(), 0) << "no wheel in water";
    // One wheel on attribute 14 is enough.
    g_CarWork.wheels[2].surfaceAttribute = 14;
    updateWaterEnvironment();
    EXPECT_EQ(isUnderwaterEnvironment(), 1);
    updateFog();
    // The wheel stays wet, so the camera's height alone ends the environment; the level lies
    // between -40 and -29.
    g_CameraWork.outEye.y = -29.0f;
    updateWaterEnvironment();
    EXPECT_EQ(isUnderwaterEnvironment(), 0) << "camera above the water level";
    course_kind = COURSE_ARCADE;
}

TEST_F(SceneFogTest, TunnelsOfTheOriginalCity) {
    // Path 316 along x (node i at x = 10 i), path 318 along z at x = -5000.
    std::vector<float> first, second;
    // With nodes 10 apart, a position divided by 10 gives the node: x = 1000 is node 100 of the
    // first path.
    for (int i = 0; i < 300; ++i) {
        first.insert(first.end(), {10.0f * float(i), 0.0f, 0.0f});
        second.insert(second.end(), {-5000.0f, 0.0f, 10.0f * float(i)});
    }
    const int32_t count = 300, none = 0;
    uint16_t links[8] = {};
    // Unused paths point at a count of zero, so they have no nodes to match.
    std::vector<RoadPath> paths(320, RoadPath{nullptr, &none, links});
    paths[316] = {first.data(), &count, links};
    paths[318] = {second.data(), &count, links};
    g_RoadPaths = paths.data();
    g_RoadPathCount = int32_t(paths.size());
    ++g_RoadPathGeneration;
    course_kind = COURSE_ORIGINAL;
    g_CarWork = CarWork{};
    uint8_t trains[32] = {};
    // Area 22 is bit 6 of byte 2.
    trains[22 / 8] = uint8_t(1u << (22 % 8));
    setTrainSectorBits(trains);
    updateTunnelEnvironment(0, nullptr);

    // The rows are one continuous drive, and each expected state depends on the row before: 2 on
    // entering, 3 while inside, 1 on leaving, 0 outside. The second path's tunnel is accepted only
    // two frames after the first was left, so the opening blend need not finish first.
    struct Step {
        TlVector position;
        int32_t wantState;
        int32_t wantTarget;
        const char* what;
    } steps[] = {
        {{2500, 0, 30}, 0, FOG_OPEN_AIR, "node 250 of the first path lies between its tunnels"},
        {{1000, 0, 30}, 2, FOG_TUNNEL_FIRST_PATH, "node 100: just entered"},
        {{1010, 0, 30}, 3, FOG_TUNNEL_FIRST_PATH, "inside"},
        {{1000, 0, 150}, 1, FOG_OPEN_AIR, "150 away from the path: just left"},
        {{1000, 0, 150}, 0, FOG_OPEN_AIR, "outside"},
        {{-5000, 0, 2000}, 2, FOG_TUNNEL_SECOND_PATH, "node 200 of the second path"},
        {{-5000, 0, 2800}, 1, FOG_OPEN_AIR, "node 280 of the second path lies between its tunnels"},
    };
    for (const Step& s : steps) {
        updateTunnelEnvironment(1, &s.position);
        EXPECT_EQ(TunnelState, s.wantState) << s.what;
        EXPECT_EQ(g_FogState.target, s.wantTarget) << s.what;
        updateFog();
    }
    g_CarWork.areaIndex = 22;
    updateTunnelEnvironment(1, &steps[0].position);
    EXPECT_EQ(TrainSwitch, 1);
    // The height is read from the car, not from the position passed in.
    g_CarWork.position.y = 2500.0f;
    updateTunnelEnvironment(1, &steps[0].position);
    EXPECT_EQ(TrainSwitch, 0) << "trains run only below 2000";
    g_CarWork.position.y = 0.0f;
    // Area 23 shares the byte with 22, but its bit is clear.
    g_CarWork.areaIndex = 23;
    updateTunnelEnvironment(1, &steps[0].position);
    EXPECT_EQ(TrainSwitch, 0);

    // Enters a tunnel first, so the reset has a state to clear.
    updateTunnelEnvironment(1, &steps[1].position);
    updateTunnelEnvironment(0, nullptr);
    EXPECT_EQ(TunnelState, 0) << "reset";
    course_kind = COURSE_ARCADE;
    updateTunnelEnvironment(1, &steps[1].position);
    EXPECT_EQ(TunnelState, 0) << "other courses ignore it";
    setTrainSectorBits(nullptr);
    // The table and its nodes are locals of this test, so the global pointer must not outlive
    // them.
    g_RoadPaths = nullptr;
    g_RoadPathCount = 0;
}

TEST_F(SceneFogTest, CameraSurfaceClassHeldOverEnclosedGround) {
    Floor(0, 0, 100, 100, 0.0f, 18);  // enclosed ground
    Floor(200, 0, 300, 100, 0.0f, 3); // open ground
    // SetUp loaded the image before these floors were added, so it is loaded again.
    ASSERT_EQ(Load(), 1);
    initFog();
    // The crowds' class is 0 here (not built in this program), so the memory stays 0 over
    // enclosed ground as well; what this shows is the ground record handed back.
    const GroundInfo* g = updateFog();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->attribute, 18);
    EXPECT_EQ(CameraSurfaceClass, 0);
    g_CameraWork.outEye = {250.0f, 10.0f, 50.0f};
    EXPECT_EQ(updateFog()->attribute, 3);
    g_CameraWork.outEye = {1000.0f, 10.0f, 1000.0f};
    // Off the floors there is still a record to read, with -1 as its attribute.
    EXPECT_EQ(updateFog()->attribute, -1) << "no ground";
}

TEST_F(SceneFogTest, LightDirectionFromTwoAngles) {
    // Angles count 0x10000 to the turn, so 0x4000 is a quarter: the first angle lifts the
    // direction to +y, the second alone turns it to +x.
    setLightDirection(0x4000, 0);
    const TlVector& d = getSceneLightDirection();
    EXPECT_NEAR(d.x, 0.0f, 1e-6f);
    EXPECT_NEAR(d.y, 1.0f, 1e-6f);
    EXPECT_NEAR(d.z, 0.0f, 1e-6f);
    setLightDirection(0, 0x4000);
    EXPECT_NEAR(getSceneLightDirection().x, 1.0f, 1e-6f);
}

} // namespace
