#pragma once
// A small Arcade-city course for the taxi: a flat road (a collision image written by the
// kit's writer), a guide path of 150 points along +x whose point 100 is the race start,
// the matrix stack of a graphics manager without a renderer, and a frame runner that
// drives the car with pad values on the fixed step, the collision pass after it as in the
// race frame.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/world/CarWork.h"
#include "game/world/CollisionBodies.h"
#include "game/world/taxi/CarEffects.h"
#include "game/world/taxi/PlayerCar.h"
#include "game/world/taxi/PlayerDrive.h"
#include "tests/game/world/RaceWorldFixture.h"

namespace taxitest {

constexpr int kPathPoints = 150;
constexpr float kPathStep = 20.0f;
constexpr float kRoadY = 0.0f;

// What a frame's pad holds.
struct Pad {
    float steer = 0.0f;
    float accel = 0.0f;
    float brake = 0.0f;
    bool drive = false;
    bool reverse = false;
};

class TaxiTest : public worldtest::RaceWorldTest {
protected:
    void SetUp() override {
        RaceWorldTest::SetUp();
        std::memset(g_PadState, 0, sizeof g_PadState);
        g_PadState[0].steering = 128;
        g_PadState[0].controllerType = 2;
        NoGameControllerFlag = 0;
        g_PlayerDriverIndex = 0;
        g_PlayerLayoutVariant = 0;
        PlayerStartMode = 0;
        tlSeedRand(12345);
        path.clear();
        for (int i = 0; i < kPathPoints; ++i) {
            path.push_back(float(i - 100) * kPathStep);
            path.push_back(kRoadY);
            path.push_back(0.0f);
        }
        pathCount = kPathPoints;
        road = {path.data(), &pathCount, links};
        g_RoadPaths = &road;
        g_RoadPathCount = 1;
        ++g_RoadPathGeneration;
        g_SnapRangeByPlayMode[0] = {0, 1};
    }
    void TearDown() override {
        g_SnapRangeByPlayMode[0] = {0, 0};
        RaceWorldTest::TearDown();
    }

    // A flat road of the given attribute over [-1000, 1000] in x and z.
    void FlatRoad(int32_t attribute = 0) { Floor(-1000, -1000, 1000, 1000, kRoadY, attribute); }

    void StartRace(int32_t driver = 0) {
        ASSERT_EQ(Load(), 1);
        g_PlayerDriverIndex = driver;
        initCollisionBodies(driver);
        initPlayerCar();
    }

    void Frame(const Pad& pad) {
        PadState& p = g_PadState[0];
        for (int b = 0; b < 2; ++b) p.previousButtons[b] = p.buttons[b];
        p.buttons[kDriveButton] = pad.drive;
        p.buttons[kReverseButton] = pad.reverse;
        for (int b = 0; b < 2; ++b) p.pressEdges[b] = p.buttons[b] && !p.previousButtons[b];
        g_PadSteer = pad.steer;
        g_PadAccel = pad.accel;
        g_PadBrake = pad.brake;
        updatePlayerCar();
        exec_events();
        checkCollisions();
        frame_count += 1;
    }
    void Frames(int n, const Pad& pad) {
        for (int i = 0; i < n; ++i) Frame(pad);
    }
    // Lets the car drop onto the road and release it as the countdown does.
    void SettleAndRelease() {
        Frames(60, Pad{});
        g_CarWork.controlState = kCarControlReleaseRequested;
    }
    // Whether a sound id is waiting in a queue.
    static bool Queued(int32_t id, int queue = 0) {
        for (int32_t v : g_SEQueues[queue].ids)
            if (v == id) return true;
        return false;
    }

    std::vector<float> path;
    int32_t pathCount = 0;
    uint16_t links[8] = {};
    RoadPath road{};
};

} // namespace taxitest
