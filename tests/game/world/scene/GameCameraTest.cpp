// The game camera on the fixed-step frame: springs settling behind a standing taxi, the
// slow springs after a cut, view requests, the eye pulled in by a wall, the projection on a
// wide screen, the start fly-in, and a cut-scene handing the camera back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include "game/app/flow/GameModes.h"
#include "game/emulation/graphics/TevraManager.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/world/CarWork.h"
#include "game/world/WorldMath.h"
#include "game/world/scene/CutSceneCamera.h"
#include "game/world/scene/GameCamera.h"
#include "tests/game/world/CollisionFixture.h"

namespace {

class GameCameraTest : public worldtest::CollisionImageTest {
protected:
    void SetUp() override {
        CollisionImageTest::SetUp();
        manager = new TevraManager(nullptr);
        g_tevraManager = manager;
        tlInitMatrix(nullptr, 0);
        g_CarWork = CarWork{};
        g_CarWork.gear = 1;
        game_mode = GAME_MODE_IN_GAME;
        course_kind = COURSE_ARCADE;
        FrameBufferWidth = 640;
        FrameBufferHeight = 480;
        CameraViewRequest = 0;
        CameraViewRequestPosted = 0;
        ASSERT_EQ(Load(), 1);
        setCameraStartCounter(0);
        initGameCamera(0);
    }
    void TearDown() override {
        g_tevraManager = nullptr;
        delete manager;
        FrameBufferWidth = FrameBufferHeight = 0;
        game_mode = GAME_MODE_TITLE;
        CollisionImageTest::TearDown();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) updateGameCamera(0);
    }
    TevraManager* manager = nullptr;
};

void ExpectNear(const TlVector& got, const TlVector& want, float tolerance, const char* what) {
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
    EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

// Points in the car's frame asked for one after another, each angle changing alone: each
// must be the point those angles give when asked for after unrelated ones.
TEST(CarFramePointTest, EachAngleChangingAloneGivesItsOwnPoint) {
    const TlVector at{100, 5, -40}, local{1.5f, 5.0f, 17.0f};
    struct Angles {
        int32_t pitch, yaw, roll;
    } order[] = {{0, 0, 0},       {0, 0, 900},       {0, 0, 900},    {0, 4000, 900}, {-700, 4000, 900},
                 {-700, 4000, 0}, {-700, -12000, 0}, {0, -12000, 0}, {0, 0, 0},      {32767, 0, 0}};
    std::vector<TlVector> alone;
    for (const Angles& a : order) {
        carFramePoint(at, a.pitch + 1, a.yaw + 1, a.roll + 1, local);
        alone.push_back(carFramePoint(at, a.pitch, a.yaw, a.roll, local));
    }
    for (size_t k = 0; k < std::size(order); ++k) {
        const TlVector p = carFramePoint(at, order[k].pitch, order[k].yaw, order[k].roll, local);
        EXPECT_EQ(std::memcmp(&p, &alone[k], sizeof p), 0) << k;
    }
}

TEST_F(GameCameraTest, ChaseSettlesBehindAStandingTaxiAfterTheSlowSpringsOfACut) {
    // Frames 1-31 of a cut use rate 0.1, the last 9 of the 40 use 0.2, then the normal 0.5.
    for (int frame = 1; frame <= 41; ++frame) {
        updateGameCamera(0);
        const float want = frame <= 31 ? 0.1f : frame <= 40 ? 0.2f : 0.5f;
        ASSERT_FLOAT_EQ(g_CameraWork.eye.rate, want) << "frame " << frame;
        ASSERT_FLOAT_EQ(g_CameraWork.target.rate, frame <= 40 ? want : 0.8f) << "frame " << frame;
    }
    Frames(200);
    ExpectNear(g_CameraWork.outEye, {0.0f, 15.0f, -60.0f}, 0.01f, "eye 60 behind and 15 up");
    ExpectNear(g_CameraWork.outTarget, {0.0f, 5.0f, 17.0f}, 0.01f, "target 17 ahead");
    EXPECT_NEAR(g_CameraWork.distance, std::sqrt(77.0f * 77.0f + 100.0f), 0.01f);
    EXPECT_EQ(g_CameraWork.cutFlag, 0);

    // Turned a quarter to the right, the camera swings round behind it.
    g_CarWork.yaw = 0x4000;
    g_CarWork.travelHeading = 0x4000;
    Frames(300);
    ExpectNear(g_CameraWork.outEye, {-60.0f, 15.0f, 0.0f}, 0.05f, "eye behind a taxi facing +x");
}

TEST_F(GameCameraTest, ChaseLagsWithSpeedAndFallsBehindOnAJump) {
    g_CarWork.speed = 3.0f;
    g_CarWork.velocity = {0.0f, -2.0f, 0.0f};
    Frames(300);
    // lag -> speed 3; fall = -2: eye (0, 1 + 15 + 2, 0.2 - 63), target (0, 5 - 0.6, 17).
    ExpectNear(g_CameraWork.outEye, {0.0f, 18.0f, -62.8f}, 0.02f, "eye");
    ExpectNear(g_CameraWork.outTarget, {0.0f, 4.4f, 17.0f}, 0.02f, "target");
}

TEST_F(GameCameraTest, ViewRequests) {
    struct Step {
        int32_t gameMode;
        int32_t request;
        int32_t posted;
        int32_t wantMode;
        const char* what;
    } steps[] = {
        {GAME_MODE_IN_GAME, 2, 0, CAMERA_CHASE, "nothing posted yet: ignored"},
        {GAME_MODE_TITLE, 2, 1, CAMERA_CHASE, "outside the in-game mode: ignored"},
        {GAME_MODE_IN_GAME, 3, 0, CAMERA_IN_CAR, "latched: toggle from chase to view 1"},
        {GAME_MODE_IN_GAME, 3, 0, CAMERA_IN_CAR_BACK, "second toggle: view 2"},
        {GAME_MODE_IN_GAME, 3, 0, CAMERA_IN_CAR, "third toggle: back to 1"},
        {GAME_MODE_IN_GAME, 0, 0, CAMERA_IN_CAR, "no request"},
        {GAME_MODE_IN_GAME, 2, 0, CAMERA_ROADSIDE, "roadside"},
        {GAME_MODE_IN_GAME, 1, 0, CAMERA_CHASE, "chase"},
        {GAME_MODE_IN_GAME, 9, 0, CAMERA_CHASE, "unknown request"},
    };
    for (const Step& s : steps) {
        game_mode = s.gameMode;
        CameraViewRequest = s.request;
        CameraViewRequestPosted = s.posted;
        updateGameCamera(0);
        EXPECT_EQ(g_CameraWork.mode, s.wantMode) << s.what;
        EXPECT_EQ(CameraViewRequest, 0) << s.what << ": cleared every frame";
        EXPECT_EQ(CameraViewRequestPosted, 0) << s.what;
    }
    EXPECT_FLOAT_EQ(g_CameraWork.fov, 60.0f);
    CameraViewRequest = 3;
    updateGameCamera(0);
    EXPECT_FLOAT_EQ(g_CameraWork.fov, 40.0f) << "in-car views";
    EXPECT_EQ(g_CameraWork.style, CAMERA_STYLE_ORBIT);
    EXPECT_FLOAT_EQ(g_CameraWork.distance, 11.6f) << "driver 0";
}

TEST_F(GameCameraTest, RoadsideCameraWaitsAtItsPointsAndZooms) {
    // Points 400 and 1200 down the road, and one far off to the side.
    const float points[11 * 3] = {0, 30, 400, 0, 30, 1200, 5000, 30, 0};
    setCameraPoints(CAMERA_POINTS_ARCADE, points, 3);
    CameraViewRequestPosted = 1;
    CameraViewRequest = 2;
    updateGameCamera(0);
    EXPECT_EQ(g_CameraWork.mode, CAMERA_ROADSIDE);
    // On the cut: 300 ahead, 20 up; the point at 400 is farther from the car, so it stays.
    EXPECT_FLOAT_EQ(g_CameraWork.eye.position.z, 300.0f);
    EXPECT_FLOAT_EQ(g_CameraWork.eye.position.y, 20.0f);
    EXPECT_FLOAT_EQ(g_CameraWork.fov, 60.0f);
    auto fovAt = [](float distance) {
        const float f = (550.0f - std::clamp(distance - 50.0f, 0.0f, 550.0f)) / 550.0f;
        return 6.0f + 45.0f * f * f;
    };
    // The car at 250: the eye at 300 is still the nearest.
    g_CarWork.position = {0.0f, 0.0f, 250.0f};
    updateGameCamera(0);
    EXPECT_FLOAT_EQ(g_CameraWork.eye.position.z, 300.0f);
    EXPECT_NEAR(g_CameraWork.fov, fovAt(std::sqrt(50.0f * 50.0f + 20.0f * 20.0f)), 1e-3f);
    // At 380 the point at 400 is nearer to it than the eye: the eye moves there.
    g_CarWork.position = {0.0f, 0.0f, 380.0f};
    updateGameCamera(0);
    EXPECT_FLOAT_EQ(g_CameraWork.eye.position.z, 400.0f);
    EXPECT_NEAR(g_CameraWork.fov, 51.0f, 1e-3f) << "within 50: the widest";
    // More than 980 away, the eye jumps 950 ahead of the car.
    g_CarWork.position = {0.0f, 0.0f, -700.0f};
    updateGameCamera(0);
    EXPECT_FLOAT_EQ(g_CameraWork.eye.position.z, 250.0f);
    g_CarWork.position = {0.0f, 0.0f, 1500.0f};
    updateGameCamera(0);
    EXPECT_FLOAT_EQ(g_CameraWork.eye.position.z, 1200.0f) << "the nearest point wins over 950 ahead";
    EXPECT_NEAR(g_CameraWork.fov, fovAt(std::sqrt(300.0f * 300.0f + 30.0f * 30.0f)), 1e-3f);
    g_CarWork.position = {0.0f, 0.0f, 4000.0f};
    updateGameCamera(0);
    EXPECT_NEAR(g_CameraWork.fov, 6.0f, 1e-3f) << "600 and more away: the narrowest";
    setCameraPoints(CAMERA_POINTS_ARCADE, nullptr, 0);
}

TEST_F(GameCameraTest, AWallBehindTheTaxiPullsTheEyeIn) {
    // A wall across the road 30 behind the taxi.
    writer.AddPolygon({{-100, 0, -30}, {100, 0, -30}, {100, 200, -30}, {-100, 200, -30}}, 2, false);
    ASSERT_EQ(Load(), 1);
    initGameCamera(0);
    Frames(300);
    EXPECT_GT(g_CameraWork.outEye.z, -30.0f) << "the eye stays on the taxi's side of the wall";
    EXPECT_LT(g_CameraWork.outEye.z, 0.0f);
    EXPECT_GT(g_CameraWork.distance, 10.0f);
}

TEST_F(GameCameraTest, WideScreenWidensTheHorizontalAngle) {
    FrameBufferWidth = 1920;
    FrameBufferHeight = 1080;
    updateGameCamera(0);
    tlSelectMatrixStack(TL_MATRIX_PROJECTION);
    TlMatrix got;
    tlGetMatrix(&got);
    // 60 degrees are 10923 steps; a 16:9 screen widens them by (16/9) / 1.3333334, a hair
    // under 4/3, so the angle is 14563.99 cut to 14563.
    tlSetPerspectiveHFov(14563, 16.0f / 9.0f, 3.0f, 15000.0f);
    TlMatrix want;
    tlGetMatrix(&want);
    tlSelectMatrixStack(TL_MATRIX_MODEL);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(got.m[i], want.m[i], 1e-4f) << i;
}

// The frustum factors are made again only when the view angle changes, so after every
// frame they must be those of the frame's own angle: through screen shape changes, a repeat of
// an earlier shape, and factors written over from elsewhere between frames.
TEST_F(GameCameraTest, FrustumFactorsFollowTheViewAngleOfEveryFrame) {
    struct Step {
        int width, height;
        bool overwritten;
    } steps[] = {{640, 480, false}, {640, 480, false},   {1920, 1080, false}, {1920, 1080, true},
                 {640, 480, false}, {1920, 1080, false}, {1920, 1080, true},  {800, 480, false}};
    for (size_t k = 0; k < std::size(steps); ++k) {
        FrameBufferWidth = steps[k].width;
        FrameBufferHeight = steps[k].height;
        if (steps[k].overwritten) FrustumInvSin = FrustumInvTan = 7.0f;
        updateGameCamera(0);
        const float gotSin = FrustumInvSin, gotTan = FrustumInvTan;
        setFrustumFov(float(steps[k].width) / float(steps[k].height) / g_CameraWork.aspectBase * g_CameraWork.fov);
        EXPECT_EQ(std::memcmp(&gotSin, &FrustumInvSin, sizeof gotSin), 0) << k;
        EXPECT_EQ(std::memcmp(&gotTan, &FrustumInvTan, sizeof gotTan), 0) << k;
    }
}

TEST_F(GameCameraTest, StartFlyInEndsInTheChaseCamera) {
    initStartCamera();
    EXPECT_EQ(g_CameraWork.mode, CAMERA_SCRIPTED);
    const TlVector first = g_CameraWork.eye.position;
    ExpectNear(first, {-16.0f, 1.0f, 30.0f}, 1e-4f, "first eye");
    for (int i = 0; i < 120; ++i) {
        updateStartCamera();
        updateGameCamera(0);
    }
    EXPECT_EQ(g_CameraWork.mode, CAMERA_SCRIPTED);
    for (int i = 0; i < 109; ++i) {
        updateStartCamera();
        updateGameCamera(0);
    }
    EXPECT_EQ(g_CameraWork.style, CAMERA_STYLE_ANGLES) << "the pan";
    EXPECT_FLOAT_EQ(g_CameraWork.fov, 70.0f);
    updateStartCamera();
    EXPECT_EQ(g_CameraWork.mode, CAMERA_CHASE) << "after 120 + 40 + 70 steps";
    ExpectNear(g_CameraWork.eye.position, {0.0f, 2.0f, -20.0f}, 1e-4f, "chase starts 20 behind");
    updateStartCamera();
    EXPECT_EQ(g_CameraWork.mode, CAMERA_CHASE) << "the start camera has stopped";
}

TEST_F(GameCameraTest, StartShotCounterShowsTheCityFromAbove) {
    setCameraStartCounter(2);
    initGameCamera(0);
    for (int i = 0; i < 2; ++i) {
        updateGameCamera(0);
        ExpectNear(g_CameraWork.outEye, {-162.935f, 1505.982f, 1838.117f}, 1e-3f, "high point");
    }
    // From there the eye spring swoops down to the taxi.
    float previous = g_CameraWork.outEye.y;
    for (int i = 0; i < 20; ++i) {
        updateGameCamera(0);
        ASSERT_LT(g_CameraWork.outEye.y, previous) << "frame " << i + 3;
        previous = g_CameraWork.outEye.y;
    }
    Frames(300);
    ExpectNear(g_CameraWork.outEye, {0.0f, 15.0f, -60.0f}, 0.05f, "behind the taxi");
}

TEST_F(GameCameraTest, CutSceneHandsTheCameraBackWhenTheDoorBitIsClear) {
    Frames(100);
    const TlVector eye = g_CameraWork.outEye;
    const TlVector target = g_CameraWork.outTarget;
    startCutSceneCamera(nullptr, 1);
    EXPECT_EQ(g_CameraWork.mode, CAMERA_CUT_OUT);
    EXPECT_EQ(g_CameraWork.cutFlag, 0) << "no camera cut";
    // No get-out door bit is set, so the saved camera is back on this first frame.
    updateGameCamera(0);
    EXPECT_EQ(g_CameraWork.mode, CAMERA_CHASE);
    ExpectNear(g_CameraWork.outEye, eye, 1e-4f, "eye restored");
    ExpectNear(g_CameraWork.outTarget, target, 1e-4f, "target restored");
}

} // namespace
