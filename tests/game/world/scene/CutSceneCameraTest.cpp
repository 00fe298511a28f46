// The cut-scene cameras with a stand-in customer: the get-in shot chosen by distance and
// followed by shot 4 once the get-in motion plays, the get-out shot chosen by the delivery
// code and the door motion, and the saved camera back on the frame the door bit clears.
#include <gtest/gtest.h>

#include "game/app/flow/GameModes.h"
#include "game/emulation/graphics/TevraManager.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/world/CarWork.h"
#include "game/world/scene/CutSceneCamera.h"
#include "game/world/scene/GameCamera.h"

namespace {

// The customer the shots film, read through the people links.
struct FakePerson {
    TlVector position{0.0f, 0.0f, 0.0f};
    int state = 0, subState = 0;
    uint32_t flags = 0;
    uint32_t motion = 0;
};
// Shared by the links and the tests: a test changes the customer here between updates, and the
// camera sees it on its next read.
FakePerson g_person;
// Bit 0 keeps a get-in shot running and bit 1 a get-out shot; clearing the bit hands the camera
// back.
uint32_t g_doorFlags = 0;
const TlVector kSide{1.0f, 0.0f, 0.0f};
const TlVector kUp{0.0f, 1.0f, 0.0f};

// The pointer is really a FakePerson in disguise, so it may only be read through these links,
// never as a real PersonWork.
const FakePerson& As(const PersonWork* p) { return *reinterpret_cast<const FakePerson*>(p); }
// The entries are matched by position, so their order must follow the members of
// CutScenePeopleLinks.
const CutScenePeopleLinks kFakeLinks = {
    [](const PersonWork* p) { return &As(p).position; },
    [](const PersonWork* p) { return As(p).state; },
    [](const PersonWork* p) { return As(p).subState; },
    [](const PersonWork* p) { return As(p).flags; },
    [](const PersonWork* p) { return As(p).motion; },
    [] { return g_doorFlags; },
    [] { return &kSide; },
    [] { return &kUp; },
};
PersonWork* Person() { return reinterpret_cast<PersonWork*>(&g_person); }

class CutSceneCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        manager = new TevraManager(nullptr);
        g_tevraManager = manager;
        tlInitMatrix(nullptr, 0);
        g_CarWork = CarWork{};
        g_CarWork.bodyMatrix = TlMatrixIdentity();
        g_person = FakePerson{};
        g_doorFlags = 0;
        setCutScenePeopleLinks(&kFakeLinks);
        game_mode = GAME_MODE_IN_GAME;
        // A counter above zero would open with the high start shot instead of the chase view.
        setCameraStartCounter(0);
        initGameCamera(0);
        // Runs well past the 40 slow-spring frames that follow a cut, so the saved eye and target
        // are settled values.
        for (int i = 0; i < 100; ++i) updateGameCamera(0);
        savedEye = g_CameraWork.outEye;
        savedTarget = g_CameraWork.outTarget;
    }
    void TearDown() override {
        // The links and waypoints are global, and the waypoint rows are a local array of one test,
        // so both are unhooked here.
        setCutScenePeopleLinks(nullptr);
        setCutSceneWaypoints(nullptr, 0);
        g_tevraManager = nullptr;
        delete manager;
        game_mode = GAME_MODE_TITLE;
    }
    TevraManager* manager = nullptr;
    TlVector savedEye{}, savedTarget{};
};

// The cases sit on both sides of the limits: 39 gives shot 1, 40 and 79 give shot 2, 80 gives shot
// 3.
TEST_F(CutSceneCameraTest, GetInShotByDistanceThenTheMotionShot) {
    struct Case {
        float distance;
        int shot;
    } cases[] = {{39.0f, 1}, {40.0f, 2}, {79.0f, 2}, {80.0f, 3}};
    for (const Case& c : cases) {
        g_person.position = {0.0f, 0.0f, c.distance};
        // The previous case left both at 2, which would select shot 4 at once.
        g_person.state = g_person.subState = 0;
        g_doorFlags = 1;
        startCutSceneCamera(Person(), 0);
        EXPECT_EQ(g_CameraWork.mode, CAMERA_CUT_IN);
        updateGameCamera(0);
        EXPECT_EQ(g_CutSceneCamera.shot, c.shot) << c.distance;
        g_person.state = g_person.subState = 2; // the get-in motion plays
        updateGameCamera(0);
        EXPECT_EQ(g_CutSceneCamera.shot, 4) << c.distance;
        // The count covers both updates since the start, so changing to shot 4 does not restart
        // it.
        EXPECT_EQ(g_CutSceneCamera.frame, 2);
        g_doorFlags = 0;
        updateGameCamera(0);
        EXPECT_EQ(g_CameraWork.mode, CAMERA_CHASE) << "restored when bit 0 clears";
        EXPECT_FLOAT_EQ(g_CameraWork.outEye.z, savedEye.z);
        EXPECT_FLOAT_EQ(g_CameraWork.outTarget.y, savedTarget.y);
        // Lets the chase camera settle again, since the next case compares its restored view with
        // the same saved values.
        for (int i = 0; i < 100; ++i) updateGameCamera(0);
    }
}

// Motion 0x0C956FCC appears under codes 2, 0 and 3 and gives shots 4, 1 and 0, so the code decides
// before the motion does.
TEST_F(CutSceneCameraTest, GetOutShotByDeliveryCodeAndDoorMotion) {
    struct Case {
        uint32_t code;
        uint32_t motion;
        int shot;
        const char* what;
    } cases[] = {
        {1, 0, 4, "normal delivery: the curved swing"},
        {2, 0x0C956FCC, 4, "late delivery: the curved swing whatever the motion"},
        {0, 0x0C956FCC, 1, "fast, first special door motion"},
        {0, 0x0C96B138, 1, "fast, last special door motion"},
        {0, 0x0C9702C0, 2, "fast, second shot-2 motion"},
        {0, 0x0C900000, 3, "fast, any other motion"},
        {3, 0x0C956FCC, 0, "not yet delivered: no choice yet"},
    };
    for (const Case& c : cases) {
        // The delivery code sits from bit 9 up: code 2 becomes 0x400 and code 3 becomes 0x600.
        g_person.flags = c.code << 9;
        g_person.motion = c.motion;
        g_doorFlags = 2;
        startCutSceneCamera(Person(), 1);
        EXPECT_EQ(g_CameraWork.mode, CAMERA_CUT_OUT);
        const TlVector before = g_CameraWork.eye.position;
        updateGameCamera(0);
        EXPECT_EQ(g_CutSceneCamera.shot, c.shot) << c.what;
        if (c.shot == 0) {
            EXPECT_FLOAT_EQ(g_CameraWork.eye.position.z, before.z) << "shot 0 does not move the camera";
        }
        g_doorFlags = 0;
        updateGameCamera(0);
        EXPECT_EQ(g_CameraWork.mode, CAMERA_CHASE) << c.what;
    }
}

TEST_F(CutSceneCameraTest, GetOutScriptSnapsToItsWaypointsInTheTaxiFrame) {
    // Twelve eye and target pairs, six floats each. Eye x is 10 + i and target z is i, so a result
    // tells which pair it came from.
    float rows[12 * 6] = {};
    for (int i = 0; i < 12; ++i) {
        const float r[6] = {10.0f + float(i), 5.0f, -30.0f, 0.0f, 4.0f, float(i)};
        std::copy(r, r + 6, rows + 6 * i);
    }
    setCutSceneWaypoints(rows, 12);
    g_CarWork.bodyMatrix.m[12] = 100.0f; // the taxi 100 along x
    // Delivery code 0 leaves the choice to the motion, and bit 5 is clear for the mirrored pair
    // checked below.
    g_person.flags = 0;
    g_person.motion = 0x0C900000; // shot 3, pairs 8 to 11
    g_doorFlags = 2;
    startCutSceneCamera(Person(), 1);
    updateGameCamera(0);
    ASSERT_EQ(g_CutSceneCamera.shot, 3);
    // Frame 0 snapped to pair 8 and started gliding toward pair 9 by 1/60.
    EXPECT_NEAR(g_CameraWork.eye.target.x, 100.0f + 18.0f + (19.0f - 18.0f) / 60.0f, 1e-3f);
    // The taxi is moved only along x, so z has no offset: 8 + 1/60, about 8.017.
    EXPECT_NEAR(g_CameraWork.target.target.z, 8.0f + (9.0f - 8.0f) / 60.0f, 1e-3f);
    // With the update above this makes 130, enough to pass frame 123 while the door bit still
    // holds the shot.
    for (int f = 1; f < 130; ++f) updateGameCamera(0);
    EXPECT_EQ(g_CameraWork.mode, CAMERA_CUT_OUT);
    // After frame 123 the mirrored pair 11 (customer on the side without flag bit 5).
    EXPECT_GE(g_CutSceneCamera.stage, 6);
    g_doorFlags = 0;
    updateGameCamera(0);
    EXPECT_EQ(g_CameraWork.mode, CAMERA_CHASE);
}

} // namespace
