// The taxi driven on small courses with pad input on the fixed step: standing, pulling
// away to the speed cap, braking, the drive-state machine's dash and drift, a jump, a wall,
// falling off the course, and the same run twice.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "game/world/taxi/CarSnapshot.h"
#include "tests/game/world/taxi/TaxiFixture.h"

namespace taxitest {

namespace {
Pad Accelerate(float steer = 0.0f) {
    Pad p;
    p.accel = 1.0f;
    p.steer = steer;
    return p;
}
int WheelsInAir() {
    int n = 0;
    for (const CarWheel& w : g_CarWork.wheels) n += w.surfaceAttribute < 0;
    return n;
}
} // namespace

TEST_F(TaxiTest, StandingOnTheRoadNeedsNoRecovery) {
    FlatRoad();
    StartRace();
    const CarWork& car = g_CarWork;
    // Dropped from 20 above the start point, it lands and is never put back on the road.
    float highest = car.position.y;
    for (int i = 0; i < 400; ++i) {
        Frame(Pad{});
        highest = std::fmax(highest, car.position.y);
        ASSERT_LE(car.position.y, 20.0f) << "frame " << i;
    }
    EXPECT_EQ(highest, 20.0f);
    g_CarWork.controlState = kCarControlReleaseRequested;
    Frames(200, Pad{});
    EXPECT_EQ(car.controlState, kCarControlDriving);
    EXPECT_EQ(car.clutchEngaged, 1);
    EXPECT_EQ(WheelsInAir(), 0);
    EXPECT_LT(std::fabs(car.position.x), 2.0f);
    EXPECT_LT(std::fabs(car.position.z), 2.0f);
    EXPECT_LT(car.position.y, 8.0f);
    EXPECT_GT(car.position.y, 0.0f);
    EXPECT_LT(std::fabs(car.speed), 0.05f);
    EXPECT_EQ(g_PlayerGroundAttribute, 0);
    EXPECT_EQ(car.travelHeading, car.yaw) << "below 0.05 the heading follows the nose";
}

TEST_F(TaxiTest, PullsAwayShiftsUpAndBrakes) {
    FlatRoad();
    StartRace();
    CarWork& car = g_CarWork;
    Frames(200, Pad{});
    car.controlState = kCarControlReleaseRequested;
    int highestGear = 1;
    float previousX = car.position.x;
    for (int i = 0; i < 200; ++i) {
        Frame(Accelerate());
        highestGear = std::max(highestGear, int(car.gear));
    }
    EXPECT_GT(car.speed, 4.0f);
    EXPECT_GE(highestGear, 3);
    EXPECT_GT(car.position.x, previousX + 300.0f) << "facing +x at yaw 0x4000";
    EXPECT_LT(std::fabs(car.position.z), 5.0f);
    EXPECT_GT(car.engineSpeed, 2000.0f);

    Pad brake;
    brake.brake = 1.0f;
    int frames = 0;
    while (car.speed > 0.05f && frames < 200) {
        Frame(brake);
        ++frames;
    }
    EXPECT_LT(frames, 90);
    Frames(30, brake);
    EXPECT_LT(std::fabs(car.speed), 0.05f);
}

// A controller's reverse is its reverse button (B, Escape on the keyboard): held, it puts
// the taxi in reverse, and the accelerator then backs it up. The brake alone only stops it.
TEST_F(TaxiTest, TheReverseButtonWithTheAcceleratorBacksUp) {
    FlatRoad();
    StartRace();
    CarWork& car = g_CarWork;
    Frames(200, Pad{});
    car.controlState = kCarControlReleaseRequested;
    const float startX = car.position.x;
    Pad brake;
    brake.brake = 1.0f;
    Frames(120, brake);
    EXPECT_NE(car.gear, 0) << "the brake selects no reverse";
    EXPECT_LT(std::fabs(car.position.x - startX), 1.0f) << "the brake alone leaves the taxi standing";
    Pad back = Accelerate();
    back.reverse = true;
    Frames(120, back);
    EXPECT_EQ(car.gear, 0);
    EXPECT_LT(car.speed, -0.5f);
    EXPECT_LT(car.position.x, startX - 20.0f) << "backed up, facing +x";
}

TEST_F(TaxiTest, SpeedCapsOnALongStraight) {
    Floor(-15000, -500, 16000, 500, kRoadY);
    StartRace();
    CarWork& car = g_CarWork;
    Frames(200, Pad{});
    car.controlState = kCarControlReleaseRequested;
    float top = 0.0f;
    for (int i = 0; i < 2400 && car.position.x < 15000.0f; ++i) {
        Frame(Accelerate());
        top = std::fmax(top, car.speed);
        ASSERT_LE(car.speed, 18.0f);
    }
    EXPECT_GT(top, 8.0f);
    EXPECT_LE(top, 14.5f * 1.0f + 1.0f);

    // The caps on their own: 16 falls to 13.6 in one frame, 20 to 18; the vertical speed alike.
    struct Cap {
        float speed, vertical, wantSpeed, wantVertical;
    } caps[] = {{16.0f, 0.0f, 13.6f, 0.0f}, {20.0f, -20.0f, 18.0f, -18.0f}, {-16.0f, 17.0f, -13.6f, 14.45f}};
    for (const Cap& c : caps) {
        car.speed = c.speed;
        car.velocity.y = c.vertical;
        car.controlState = kCarControlHeld; // the speed is cleared again later in the frame
        capCarSpeeds();
        EXPECT_NEAR(car.speed, c.wantSpeed, 1e-4f);
        EXPECT_NEAR(car.velocity.y, c.wantVertical, 1e-4f);
        EXPECT_NEAR(car.wheelSpeedFromSpeed, c.wantSpeed * 3600.0f / (2.0f * 3.1415f * car.wheelRadius), 1e-1f);
    }
}

TEST_F(TaxiTest, DriveStateMachine) {
    FlatRoad();
    StartRace();
    CarWork& car = g_CarWork;
    Frames(200, Pad{});
    car.controlState = kCarControlReleaseRequested;
    Frames(20, Pad{});
    // Drive pressed at rest, then the accelerator flooring within the first frames: a dash.
    for (int late : {0, 1, 2, 3, 4, 5, 6}) {
        car.driveState = kDriveNormal;
        g_DashCooldown = 0;
        initSERequests();
        Pad press;
        press.drive = true;
        Frame(Pad{});
        Frame(press);
        EXPECT_EQ(car.driveState, kDriveJustSelected);
        EXPECT_EQ(car.driveStateTimer, 8);
        for (int i = 0; i < late; ++i) Frame(press);
        Pad floor = press;
        floor.accel = 1.0f;
        Frame(floor);
        // The press leaves the timer at 8; four frames later it is still 4.
        const bool dashes = late <= 4;
        EXPECT_EQ(car.driveState == kDriveDash, dashes) << "flooring " << late << " frames after the press";
        if (dashes) {
            EXPECT_EQ(car.driveStateTimer, 90);
            EXPECT_TRUE(Queued(kDashSound));
        }
        Frames(100, Pad{});
        EXPECT_EQ(car.driveState, kDriveNormal);
    }

    // Reverse pressed, then drive: a drift with its sound, which ends when its timer runs out.
    initSERequests();
    Pad rev;
    rev.reverse = true;
    Frame(rev);
    EXPECT_EQ(car.driveState, kDriveReverseJustSelected);
    Pad both = rev;
    both.drive = true;
    Frame(both);
    EXPECT_EQ(car.driveState, kDriveDrift);
    EXPECT_TRUE(Queued(kDriftSound));
    Frames(20, both);
    EXPECT_EQ(car.driveState, kDriveNormal);

    // A traffic car touched during a dash ends it at once.
    zorkyDash();
    ASSERT_EQ(car.driveState, kDriveDash);
    car.body.contactMask = 1u << 3;
    car.body.position = car.position;
    car.body.velocity = {1.0f, 0.0f, 0.0f};
    updatePlayerCar();
    EXPECT_EQ(car.driveState, kDriveNormal);
}

TEST_F(TaxiTest, FarCollisionCorrectionRetreatsAtMostFiveFrames) {
    FlatRoad();
    StartRace();
    CarWork& car = g_CarWork;
    Frames(200, Pad{});
    car.controlState = kCarControlReleaseRequested;
    Frames(5, Pad{});
    const TlVector far = {car.position.x + 40.0f, car.position.y, car.position.z};
    for (int i = 0; i < 6; ++i) {
        car.body.contactMask = 1u << 17;
        car.body.position = far;
        car.body.velocity = {0.0f, 0.0f, 0.0f};
        updatePlayerCar();
        if (i < 5) {
            EXPECT_EQ(g_CollisionRetreatCounter, i + 1) << i;
            EXPECT_LT(car.position.x, far.x - 30.0f) << i;
        } else {
            EXPECT_NEAR(car.startPosition.x, far.x, 1.0f) << "the sixth frame takes the position";
        }
    }
}

TEST_F(TaxiTest, JumpOffALedge) {
    Floor(-1000, -1000, 300, 1000, 0.0f);
    Floor(300, -1000, 1000, 1000, -80.0f);
    StartRace();
    CarWork& car = g_CarWork;
    Frames(200, Pad{});
    car.controlState = kCarControlReleaseRequested;
    car.countingFlag = 1;
    int longest = 0, run = 0, levelAtLanding = 1;
    float lowest = car.position.y;
    for (int i = 0; i < 300 && car.position.x < 600.0f; ++i) {
        Frame(Accelerate());
        lowest = std::fmin(lowest, car.position.y);
        if (WheelsInAir() == kCarWheels) {
            ++run;
            levelAtLanding = std::max(levelAtLanding, int(g_Stunts.jumpLevel));
        } else {
            longest = std::max(longest, run);
            run = 0;
        }
    }
    EXPECT_GE(longest, 30) << "the drop is long enough for a jump tip";
    EXPECT_EQ(levelAtLanding, 2) << "one jump tip handed out";
    EXPECT_LT(lowest, -70.0f);
    EXPECT_GT(car.position.y, -85.0f) << "lands on the lower road, not put back on the path";
}

TEST_F(TaxiTest, ScrapingAWallThrowsSparksAndSounds) {
    // A wall across the road as a course has it: a wall face the body's contact points sweep
    // into, and the segment the collision pass holds the body with.
    FlatRoad();
    writer.AddPolygon({{300, -50, 500}, {300, 100, 500}, {300, 100, -500}, {300, -50, -500}}, 2, false);
    writer.AddSegment(300, 500, 300, -500, -50, 100);
    StartRace();
    CarWork& car = g_CarWork;
    Frames(200, Pad{});
    car.controlState = kCarControlReleaseRequested;
    Frames(100, Accelerate());
    initSparks();
    bool scraped = false, sounded = false;
    float farthest = car.position.x;
    for (int i = 0; i < 200; ++i) {
        initSERequests();
        Frame(Accelerate());
        scraped |= g_SparkCount > 0 && car.position.x > 250.0f;
        for (int32_t id : g_SEQueues[0].ids) sounded |= id != 0 && (id & 0xFFFF) == 169;
        farthest = std::fmax(farthest, car.position.x);
    }
    EXPECT_TRUE(scraped);
    EXPECT_TRUE(sounded) << "a hard scrape sounds, one per cooldown";
    // Held off by the contact points and the collision pass: past the face only while the
    // far correction is tolerated, and back on the near side at the end.
    EXPECT_LT(farthest, 340.0f);
    EXPECT_LT(car.position.x, 300.0f);
    EXPECT_GT(std::fabs(car.wheels[0].wallPoint.x), 0.0f);
}

TEST_F(TaxiTest, WallContactOfTheCollisionPass) {
    // A wall segment only: the collision pass reports the wall (bit 31) and pushes the body
    // out; the car slows for at most five frames and then takes the body's position.
    FlatRoad();
    writer.AddSegment(300, 500, 300, -500, -50, 100);
    StartRace();
    CarWork& car = g_CarWork;
    Frames(200, Pad{});
    car.controlState = kCarControlReleaseRequested;
    int contactFrame = -1;
    for (int i = 0; i < 300 && contactFrame < 0; ++i) {
        Frame(Accelerate());
        if (car.body.contactMask & kWallContactBit) contactFrame = i;
    }
    ASSERT_GE(contactFrame, 0);
    const float speedAtContact = car.speed;
    bool backOut = false;
    for (int i = 0; i < 8 && !backOut; ++i) {
        Frame(Pad{});
        backOut = car.position.x < 300.0f;
    }
    EXPECT_TRUE(backOut);
    EXPECT_LT(car.speed, speedAtContact);
    EXPECT_EQ(car.driveState, kDriveNormal);
}

TEST_F(TaxiTest, FallingOffTheCourseRecovers) {
    Floor(-1000, -200, 200, 200, 0.0f);
    StartRace();
    CarWork& car = g_CarWork;
    Frames(200, Pad{});
    car.controlState = kCarControlReleaseRequested;
    bool recovered = false;
    for (int i = 0; i < 400 && !recovered; ++i) {
        const float before = car.position.y;
        Frame(Accelerate());
        if (car.position.y > before + 20.0f) {
            recovered = true;
            // Put on the nearest guide point 30 up with its speed gone; the rest of the frame
            // moves it a little.
            EXPECT_LT(std::fabs(car.speed), 0.5f);
            EXPECT_NEAR(car.position.z, 0.0f, 0.5f);
            const float offPoint = std::fmod(car.position.x + 2000.0f, kPathStep);
            EXPECT_LT(std::fmin(offPoint, kPathStep - offPoint), 1.0f);
            EXPECT_GT(car.position.y, 25.0f);
        }
    }
    EXPECT_TRUE(recovered);
}

TEST_F(TaxiTest, SameRunTwiceGivesTheSameRecord) {
    auto run = [this](uint32_t(&words)[kCarSnapshotWords], CarWork* record) {
        tlSeedRand(12345);
        reset_event_heap();
        initSERequests();
        std::memset(g_PadState, 0, sizeof g_PadState);
        initCollisionBodies(0);
        initPlayerCar();
        Frames(200, Pad{});
        g_CarWork.controlState = kCarControlReleaseRequested;
        Frames(120, Accelerate(-0.6f));
        Pad drift = Accelerate(0.8f);
        drift.drive = true;
        Frames(3, drift);
        drift.reverse = true;
        Frames(30, drift);
        Pad brake;
        brake.brake = 0.7f;
        Frames(60, brake);
        carWorkToSnapshot(g_CarWork, g_PlayerDriverIndex, 0, words);
        std::memcpy(static_cast<void*>(record), &g_CarWork, sizeof(CarWork));
    };
    FlatRoad();
    writer.AddPolygon({{400, -50, 500}, {400, 100, 500}, {400, 100, -500}, {400, -50, -500}}, 2, false);
    writer.AddSegment(400, 500, 400, -500, -50, 100);
    ASSERT_EQ(Load(), 1);
    uint32_t first[kCarSnapshotWords], second[kCarSnapshotWords];
    CarWork a, b;
    run(first, &a);
    run(second, &b);
    EXPECT_EQ(std::memcmp(first, second, sizeof first), 0);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof(CarWork)), 0);
    EXPECT_NE(a.position.x, 0.0f);
}

} // namespace taxitest
