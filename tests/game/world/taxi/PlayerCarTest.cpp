// The taxi's race set-up per driver set and course, the special moves' guards and the
// wheel-load hook, and the console snapshot converter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "game/world/taxi/CarSnapshot.h"
#include "tests/game/world/taxi/TaxiFixture.h"

namespace taxitest {

// Runs the set-up once per row on the same global car, so a value left over from the previous
// driver would show in the next row. The rows with drivers 9 and -2 fix the clamping of the driver
// index: 9 uses set 4 and -2 uses set 0.
TEST_F(TaxiTest, SetUpOfEachDriverSet) {
    struct Case {
        int32_t driver;
        int set;
        float mass, radius, height, rest, frontShare;
    } cases[] = {
        {0, 0, 204.08163f, 2.87f, 15.0f, 3.5f, 0.115f},  {3, 3, 204.08163f, 2.87f, 15.0f, 3.5f, 0.115f},
        {4, 4, 214.28572f, 3.6f, 11.0f, 2.3f, 0.08f},    {9, 4, 214.28572f, 3.6f, 11.0f, 2.3f, 0.08f},
        {-2, 0, 204.08163f, 2.87f, 15.0f, 3.5f, 0.115f},
    };
    FlatRoad();
    ASSERT_EQ(Load(), 1);
    for (const Case& c : cases) {
        g_PlayerDriverIndex = c.driver;
        // Same order as StartRace: the collision bodies come first, then the car, which is
        // expected to hold a body slot afterwards.
        initCollisionBodies(c.driver);
        initPlayerCar();
        const CarWork& car = g_CarWork;
        EXPECT_EQ(car.wheelMounts, kWheelMountTable[c.set]) << c.driver;
        EXPECT_EQ(car.contactPoints, kContactPointTable[c.set]) << c.driver;
        EXPECT_EQ(car.modelList, kModelListTable[c.set]) << c.driver;
        EXPECT_EQ(car.mass, c.mass) << c.driver;
        EXPECT_EQ(car.wheelRadius, c.radius) << c.driver;
        EXPECT_EQ(car.bodyHeight, c.height) << c.driver;
        EXPECT_EQ(g_CarSuspension.restLength, c.rest) << c.driver;
        const float l = car.bodyLength, w = car.bodyWidth, h = car.bodyHeight;
        // Yaw inertia of a solid box, mass * (length² + width²) / 12, stored as its inverse. The
        // float comparison leaves room for rounding from a different order of operations.
        EXPECT_FLOAT_EQ(car.inverseYawInertia, 1.0f / (c.mass * (l * l + w * w) / 12.0f)) << c.driver;
        for (int i = 0; i < kCarWheels; ++i) {
            const CarWheel& wh = car.wheels[i];
            // FlatRoad was called with attribute 0, so the 1 expected here is not the value passed
            // for the road.
            EXPECT_EQ(wh.surfaceAttribute, 1);
            EXPECT_EQ(wh.compression, c.rest);
            // The mass is spread evenly at the start: each of the four wheels carries a quarter of
            // it, both as grip load and as suspension load.
            EXPECT_EQ(wh.gripLoad, c.mass * 0.25f);
            EXPECT_EQ(wh.suspensionLoad, c.mass * 0.25f);
            // The shares of the four wheels add up to 1. With 0.115 on wheels 0 and 1, wheels 2
            // and 3 get 0.385 each: 2 * 0.115 + 2 * 0.385 = 1.
            EXPECT_FLOAT_EQ(wh.torqueShare + (i < 2 ? 0.0f : 0.0f), i < 2 ? c.frontShare : 0.5f - c.frontShare);
        }
        EXPECT_EQ(car.controlState, kCarControlHeldAtStart);
        EXPECT_EQ(car.areaIndex, -1);
        EXPECT_EQ(car.reserved0, 2) << "the word after the counting flag";
        EXPECT_EQ(car.gear, 1);
        EXPECT_EQ(car.reserved4[0], 1.0f);
        EXPECT_EQ(car.meanGrip, 1.0f);
        // The body points at the basis inside the same record, so a plain copy of a CarWork would
        // still point into the source.
        EXPECT_EQ(car.body.basis, &car.basis);
        ASSERT_NE(car.body.slot, nullptr);
        EXPECT_EQ(car.body.slot->category, 0);
        EXPECT_EQ(g_TurnRateScale, 1.0f);
        EXPECT_EQ(g_LookAheadMode, 1);
        (void)h;
    }
}

TEST_F(TaxiTest, StartPositionsByCourseAndMode) {
    struct Case {
        const char* what;
        int32_t course, startMode, layout, driver;
        float x, y, z;
        // Angles are 16-bit parts of a full turn. 0x4000 is 90 degrees, which faces +x along the
        // guide path; 0xF866 read as signed is -1946, about -10.7 degrees.
        uint16_t yaw, pitch, roll;
    } cases[] = {
        {"arcade race start", COURSE_ARCADE, 0, 0, 0, 0.0f, 20.0f, 0.0f, 0x4000, 0, 0},
        {"arcade alternate, layout 1", COURSE_ARCADE, 1, 1, 0, -1960.0f, 0.2f, -140.0f, 0xD000, 0, 0},
        {"arcade alternate, last point", COURSE_ARCADE, 1, 0, 4, 980.0f, 0.1f, 135.0f, 0x5000, 0, 0},
        {"original, layout 1, car", COURSE_ORIGINAL, 0, 1, 0, -1087.71f, 102.08f + 0.2f, -6556.46f, 0x0C69, 0, 0},
        {"original, layout 1, bike", COURSE_ORIGINAL, 0, 1, 4, -1087.71f, 102.08f + 0.1f, -6556.46f, 0x0C69, 0, 0},
        {"original", COURSE_ORIGINAL, 0, 0, 0, 288.46f, 2304.12f + 0.2f, 4535.49f, 0x349F, 0xF866, 0xFE8C},
    };
    FlatRoad();
    ASSERT_EQ(Load(), 1);
    for (const Case& c : cases) {
        // The course, start mode, layout and driver pick the start, so all four are set before
        // initPlayerCar. Rows that differ only in the driver show the lift above the start point:
        // 0.2 for driver 0, 0.1 for driver 4.
        course_kind = c.course;
        PlayerStartMode = c.startMode;
        g_PlayerLayoutVariant = c.layout;
        g_PlayerDriverIndex = c.driver;
        initPlayerCar();
        const CarWork& car = g_CarWork;
        EXPECT_FLOAT_EQ(car.position.x, c.x) << c.what;
        EXPECT_FLOAT_EQ(car.position.y, c.y) << c.what;
        EXPECT_FLOAT_EQ(car.position.z, c.z) << c.what;
        EXPECT_EQ(car.yaw, c.yaw) << c.what;
        EXPECT_EQ(car.pitch, c.pitch) << c.what;
        EXPECT_EQ(car.roll, c.roll) << c.what;
        EXPECT_EQ(car.travelHeading, c.yaw) << c.what;
        EXPECT_EQ(car.startYaw, c.yaw) << c.what;
        // The stored start position already includes the lift, so it has to equal the final
        // position exactly.
        EXPECT_EQ(car.startPosition.y, car.position.y) << c.what;
    }
}

TEST_F(TaxiTest, SpecialMoveGuards) {
    FlatRoad();
    StartRace();
    CarWork& car = g_CarWork;
    struct Dash {
        const char* what;
        int32_t state, cooldown;
        float speed;
        bool dashes;
    } dashes[] = {
        {"standing", kDriveNormal, 0, 0.0f, true},     {"at 10", kDriveNormal, 0, 10.0f, true},
        {"at 10.01", kDriveNormal, 0, 10.01f, false},  {"backwards", kDriveNormal, 0, -3.0f, true},
        {"while dashing", kDriveDash, 0, 0.0f, false}, {"cooling down", kDriveNormal, 1, 0.0f, false},
        {"from a drift", kDriveDrift, 0, 5.0f, true},
    };
    for (const Dash& d : dashes) {
        // Empties the sound queues; otherwise the id queued by an accepted dash would still be
        // found in a later row that expects a refusal.
        initSERequests();
        car.driveState = d.state;
        // 5 is a marker: an accepted dash replaces it with 90, a refused one has to leave it
        // alone.
        car.driveStateTimer = 5;
        g_DashCooldown = d.cooldown;
        car.speed = d.speed;
        zorkyDash();
        if (d.dashes) {
            EXPECT_EQ(car.driveState, kDriveDash) << d.what;
            EXPECT_EQ(car.driveStateTimer, 90) << d.what;
            EXPECT_EQ(g_DashCooldown, 150) << d.what;
            EXPECT_TRUE(Queued(kDashSound)) << d.what;
        } else {
            EXPECT_EQ(car.driveState, d.state) << d.what;
            EXPECT_EQ(car.driveStateTimer, 5) << d.what;
            EXPECT_FALSE(Queued(kDashSound)) << d.what;
        }
    }

    // A drift needs more than 0.05 either way, and restarts a running one.
    for (float speed : {0.05f, -0.05f, 0.0f}) {
        car.driveState = kDriveNormal;
        car.speed = speed;
        superDrift();
        EXPECT_EQ(car.driveState, kDriveNormal) << speed;
    }
    initSERequests();
    car.speed = -0.06f;
    car.driveState = kDriveDrift;
    car.driveStateTimer = 3;
    superDrift();
    EXPECT_EQ(car.driveState, kDriveDrift);
    EXPECT_EQ(car.driveStateTimer, 10);
    EXPECT_TRUE(Queued(kDriftSound));

    // Ultra dash: only during a dash and not while its timer runs.
    car.driveState = kDriveNormal;
    // With the timer at 0, only the drive state can refuse this call; the next call has the right
    // state and a running timer, so each guard is tested alone.
    g_UltraDashTimer = 0;
    ultraDash();
    EXPECT_EQ(g_UltraDashTimer, 0);
    car.driveState = kDriveDash;
    g_UltraDashTimer = 7;
    ultraDash();
    EXPECT_EQ(g_UltraDashTimer, 7);
    g_UltraDashTimer = 0;
    ultraDash();
    EXPECT_EQ(g_UltraDashTimer, 45);
    EXPECT_EQ(isPlayerDashing(), 1);
}

// The first argument shares the load between the wheels of a pair, the second between pair 0-1 and
// pair 2-3. For (1, 0.75) and 60, wheel 1 gets 60 * 1 * 0.25 = 15 and wheel 3 gets 60 * 1 * 0.75 =
// 45.
TEST_F(TaxiTest, WheelLoadSharesBilinearly) {
    FlatRoad();
    StartRace();
    applyWheelLoad(1.0f, 0.75f, 60.0f);
    const CarWheel* w = g_CarWork.wheels;
    EXPECT_EQ(w[0].extraLoad, 0.0f);
    EXPECT_EQ(w[1].extraLoad, 15.0f);
    EXPECT_EQ(w[2].extraLoad, 0.0f);
    EXPECT_EQ(w[3].extraLoad, 45.0f);
    applyWheelLoad(0.0f, 0.0f, 10.0f);
    EXPECT_EQ(w[0].extraLoad, 10.0f);
}

class CarSnapshotTest : public TaxiTest {};

TEST_F(CarSnapshotTest, RoundTripAfterDriving) {
    FlatRoad();
    StartRace(2);
    // The car first settles while held at the start, then drives and steers for 40 frames, so that
    // the record holds values of a moving car.
    Frames(150, Pad{});
    g_CarWork.controlState = kCarControlReleaseRequested;
    Pad pad;
    pad.accel = 1.0f;
    pad.steer = -0.5f;
    Frames(40, pad);
    CarWork& car = g_CarWork;
    car.countingFlag = 1;
    car.reserved6 = 77;

    uint32_t words[kCarSnapshotWords];
    carWorkToSnapshot(car, 2, 0xABCDEF01u, words);
    EXPECT_EQ(words[0], 2u);
    uint32_t x;
    // Copies the bits of the float, since the snapshot stores the bit pattern and not a converted
    // integer.
    std::memcpy(&x, &car.body.position.x, 4);
    EXPECT_EQ(words[1], x);
    EXPECT_EQ(words[9], 0u) << "the basis pointer is a run-time value";
    // Table pointers are written as fixed table addresses plus the set number times the entry
    // size, here 2 * 0x30 = 0x60 bytes, and are turned back into pointers on reading.
    EXPECT_EQ(words[28], kWheelMountTableAddress + 2 * 0x30);
    EXPECT_EQ(words[29], kContactPointTableAddress + 2 * 0x30);
    EXPECT_EQ(words[30], kModelListTableAddress + 2 * 0x38);
    EXPECT_EQ(words[238], 77u) << "the record's last word";
    EXPECT_EQ(words[239], 0xABCDEF01u);

    CarWork back{};
    int32_t driver = -1;
    uint32_t closing = 0;
    ASSERT_EQ(carWorkFromSnapshot(words, kCarSnapshotWords, &back, &driver, &closing), kCarSnapshotOk);
    EXPECT_EQ(driver, 2);
    EXPECT_EQ(closing, 0xABCDEF01u);
    // The basis pointer is rebuilt to the new record's own basis, and the collision slot stays
    // null.
    EXPECT_EQ(back.body.basis, &back.basis);
    EXPECT_EQ(back.body.slot, nullptr);
    EXPECT_EQ(back.wheelMounts, kWheelMountTable[2]);
    EXPECT_EQ(back.modelList, kModelListTable[2]);
    EXPECT_EQ(back.speed, car.speed);
    EXPECT_EQ(back.yaw, car.yaw);
    EXPECT_EQ(back.steeringAngle, car.steeringAngle);
    EXPECT_EQ(back.wheels[3].spinAngle, car.wheels[3].spinAngle);
    EXPECT_EQ(back.wheels[1].contactPoint.z, car.wheels[1].contactPoint.z);
    EXPECT_EQ(back.countingFlag, 1);
    // Every field made the trip: the record written again gives the same words.
    uint32_t again[kCarSnapshotWords];
    carWorkToSnapshot(back, driver, closing, again);
    // Neither array is initialised, so equality also requires the converter to write all the
    // words.
    EXPECT_EQ(std::memcmp(words, again, sizeof words), 0);
}

TEST_F(CarSnapshotTest, BadSnapshotsChangeNothing) {
    FlatRoad();
    StartRace();
    uint32_t words[kCarSnapshotWords];
    carWorkToSnapshot(g_CarWork, 0, 0, words);
    CarWork target{};
    // The speed of 3 and the driver 9 are markers that a rejected snapshot must leave as they are.
    target.speed = 3.0f;
    int32_t driver = 9;
    EXPECT_EQ(carWorkFromSnapshot(words, kCarSnapshotWords - 1, &target, &driver, nullptr), kCarSnapshotTooShort);
    EXPECT_EQ(carWorkFromSnapshot(nullptr, kCarSnapshotWords, &target, &driver, nullptr), kCarSnapshotTooShort);
    // Only the contact-point word is spoiled; the words on either side still name valid tables.
    // The check of the tables therefore has to finish before anything is stored in the target.
    words[29] = 0x0C000000u;
    EXPECT_EQ(carWorkFromSnapshot(words, kCarSnapshotWords, &target, &driver, nullptr), kCarSnapshotUnknownTable);
    EXPECT_EQ(target.speed, 3.0f);
    EXPECT_EQ(driver, 9);
    // No tables at all is a valid (unset) record.
    words[28] = words[29] = words[30] = 0;
    EXPECT_EQ(carWorkFromSnapshot(words, kCarSnapshotWords, &target, &driver, nullptr), kCarSnapshotOk);
    // Zero table words come back as null pointers, so whoever uses such a record must not expect
    // tables in it.
    EXPECT_EQ(target.wheelMounts, nullptr);
}

} // namespace taxitest
