// The gearbox and engine as a table of one-step cases, the load transfer, and the
// suspension's limits on a wheel without ground.
#include <gtest/gtest.h>

#include <cmath>

#include "game/world/taxi/CarPhysics.h"
#include "tests/game/world/taxi/TaxiFixture.h"

namespace taxitest {

// Each row is one updateGearbox call on a freshly set-up car, so no gear or timer carries over
// from the row before. Only the resulting gear is checked, and the text in the row names the case
// when it fails.
TEST_F(TaxiTest, GearboxSteps) {
    struct Case {
        const char* what;
        int32_t driver, gear, clutch, state;
        float rear, engine, accel;
        bool drive, reverse;
        int32_t wantGear;
    } cases[] = {
        {"5th does not shift up", 0, 5, 1, kDriveNormal, 2000, 7000, 1, false, false, 5},
        {"a dash drops 5th to 4th", 0, 5, 1, kDriveDash, 2000, 7000, 1, false, false, 4},
        {"the bike in a dash drops to 3rd", 4, 4, 1, kDriveDash, 2000, 7000, 1, false, false, 3},
        {"reverse held selects reverse", 0, 3, 1, kDriveNormal, 500, 3000, 0, false, true, 0},
        {"drive held leaves reverse", 0, 0, 1, kDriveNormal, 0, 0, 0, true, false, 1},
        {"clutch off falls back to 1st", 0, 3, 0, kDriveNormal, 900, 3000, 1, false, false, 1},
        {"rolling back in a forward gear", 0, 4, 1, kDriveNormal, -10, 3000, 1, false, false, 1},
        {"1st shifts up at speed", 0, 1, 1, kDriveNormal, 700, 6000, 1, false, false, 2},
        {"a gear word above 5 shifts as 5th", 0, 9, 1, kDriveNormal, 2000, 7000, 1, false, false, 5},
    };
    FlatRoad();
    ASSERT_EQ(Load(), 1);
    for (const Case& c : cases) {
        g_PlayerDriverIndex = c.driver;
        // The set-up runs after the driver is chosen and before the row's values go in. Run later,
        // it could overwrite the gear, clutch and speeds the row depends on.
        initPlayerCar();
        CarWork& car = g_CarWork;
        car.gear = c.gear;
        car.clutchEngaged = c.clutch;
        car.driveState = c.state;
        car.rearWheelSpeed = c.rear;
        car.engineSpeed = c.engine;
        car.accelerator = c.accel;
        updateGearbox(c.drive, c.reverse);
        EXPECT_EQ(car.gear, c.wantGear) << c.what;
    }
}

TEST_F(TaxiTest, EngineTorqueAndRevs) {
    FlatRoad();
    StartRace();
    CarWork& car = g_CarWork;
    // The wanted torque is the engine's curve less a drag of 0.001375 per rev. At 3500 the curve
    // gives 12 + 1.125 + 3 = 16.125 and the drag takes 4.8125, which leaves 11.3125. A running
    // ultra dash multiplies that by 1.2 to 13.575, but not in title mode.
    struct Case {
        float rpm;
        int32_t ultra;
        int32_t mode;
        float want;
    } cases[] = {
        {2899, 0, GAME_MODE_IN_GAME, 15.675f - 0.001375f * 2899},
        {3500, 0, GAME_MODE_IN_GAME, 12.0f + 1500 * 0.00075f + 3.0f - 0.001375f * 3500},
        {3500, 5, GAME_MODE_IN_GAME, (12.0f + 1500 * 0.00075f + 3.0f - 0.001375f * 3500) * 1.2f},
        {3500, 5, GAME_MODE_TITLE, 12.0f + 1500 * 0.00075f + 3.0f - 0.001375f * 3500},
    };
    for (const Case& c : cases) {
        game_mode = c.mode;
        // updateGearbox writes the engine speed and can change the gear, so every input is put
        // back before the next row.
        car.gear = 3;
        car.clutchEngaged = 1;
        car.rearWheelSpeed = 0.0f;
        car.engineSpeed = c.rpm;
        car.accelerator = 1.0f;
        car.speed = 0.0f;
        g_UltraDashTimer = c.ultra;
        updateGearbox(false, false);
        EXPECT_NEAR(car.driveTorque, c.want, 1e-4f) << c.rpm << " " << c.ultra << " " << c.mode;
        // The ultra dash timer loses one per step and stops at 0. Title mode leaves it alone, so
        // the 5 stays 5 there.
        EXPECT_EQ(g_UltraDashTimer, c.mode == GAME_MODE_TITLE ? c.ultra : (c.ultra > 0 ? c.ultra - 1 : 0));
        // With the clutch on the engine follows the rear wheels through the ratio.
        EXPECT_NEAR(car.engineSpeed, c.rpm + (0.0f - c.rpm) * 0.0343f, 1e-2f);
    }
    // The last row left the game in title mode, where the ultra dash has no effect; the check
    // below needs its factor of 1.2.
    game_mode = GAME_MODE_IN_GAME;
    // An engine pulling against no load while the clutch is off: revs rise, no torque out,
    // and a negative torque is made positive by the ultra dash.
    car.clutchEngaged = 0;
    car.engineSpeed = 7000.0f;
    car.accelerator = 0.0f;
    g_UltraDashTimer = 3;
    updateGearbox(false, false);
    EXPECT_EQ(car.driveTorque, 0.0f);
    // With the pedal up only the drag is left: -0.001375 * 7000 = -9.625, times 1.2 is -11.55. Its
    // size, 11.55, times 9.3583 raises the revs by about 108.1, to 7108.1.
    EXPECT_NEAR(car.engineSpeed, 7000.0f + std::fabs(-0.001375f * 7000 * 1.2f) * 9.35831855843697f, 1e-2f);
}

TEST_F(TaxiTest, LoadTransferLimits) {
    FlatRoad();
    StartRace();
    CarWork& car = g_CarWork;
    const float q = car.mass / 4.0f;
    // dz and dx are the change of velocity in one step, lz and lx the transfer wanted along and
    // across the car. A dz of 0.1 gives 204.08163 * 0.1 * 15 / 33 = 9.276, and a wall contact cuts
    // that to 1.809. A dz of 5 would give 463.8, so the cap of 120 holds; braking has the wider
    // cap of 180.
    struct Case {
        const char* what;
        int32_t state;
        float dz, dx;
        uint32_t contact;
        float lz, lx;
    } cases[] = {
        {"held: no transfer", kCarControlHeldAtStart, 5.0f, 5.0f, 0, 0.0f, 0.0f},
        {"hard braking caps at -180", kCarControlDriving, -5.0f, 0.0f, 0, -180.0f, 0.0f},
        {"hard pull caps at 120", kCarControlDriving, 5.0f, 0.0f, 0, 120.0f, 0.0f},
        {"small pull", kCarControlDriving, 0.1f, 0.0f, 0, 204.08163f * 0.1f * 15.0f / 33.0f, 0.0f},
        {"a wall contact softens", kCarControlDriving, 0.1f, 0.0f, kWallContactBit,
         204.08163f * 0.1f * 0.195f * 15.0f / 33.0f, 0.0f},
        {"sideways caps at 180", kCarControlDriving, 0.0f, 9.0f, 0, 0.0f, 180.0f},
    };
    for (const Case& c : cases) {
        car.controlState = c.state;
        car.yaw = 0; // forward is +z
        // With the previous velocity at zero, the velocity set next is itself the change the
        // transfer is worked out from.
        car.previousVelocity = {0.0f, 0.0f, 0.0f};
        car.velocity = {c.dx, 0.0f, c.dz};
        car.body.contactMask = c.contact;
        updateLoadTransfer();
        // Pulling away takes load off front wheel 0 and puts the same amount on rear wheel 3. At
        // the cap of 120 that is 180 either way from a quarter of the mass.
        EXPECT_NEAR(car.wheels[0].gripLoad, q - 1.5f * c.lz - 0.4f * c.lx, 1e-3f) << c.what;
        EXPECT_NEAR(car.wheels[3].gripLoad, q + 1.5f * c.lz + 0.4f * c.lx, 1e-3f) << c.what;
        EXPECT_NEAR(car.wheels[1].suspensionLoad, q - 0.89f * c.lz + 0.1f * c.lx, 1e-3f) << c.what;
        // The velocity is stored even while the car is held, so the first step after the release
        // doesn't see a jump.
        EXPECT_EQ(car.previousVelocity.z, car.velocity.z) << c.what;
        // Braking and pulling shift the load with different arms, 15.5 and 17.5, each limited to
        // 0.55 of its arm. Rows without a lengthwise transfer leave the shift unchecked.
        if (c.lz < 0.0f) { EXPECT_NEAR(car.loadShift, std::fmax(15.5f * c.lz / car.mass, -0.55f * 15.5f), 1e-4f); }
        if (c.lz > 0.0f) { EXPECT_NEAR(car.loadShift, std::fmin(17.5f * c.lz / car.mass, 0.55f * 17.5f), 1e-4f); }
    }
}

TEST_F(TaxiTest, SpringLimitsOfAWheelInTheAir) {
    // No ground anywhere: every wheel hangs; the spring steps follow the limits.
    ASSERT_EQ(Load(), 1);
    g_PlayerDriverIndex = 0;
    initCollisionBodies(0);
    initPlayerCar();
    CarWork& car = g_CarWork;
    const CarSuspension& s = g_CarSuspension;
    struct Case {
        const char* what;
        float compression, speed;
        float wantCompression;
    } cases[] = {
        {"past the maximum", 4.0f, 0.5f, 4.2f},
        {"below the minimum", 0.2f, -0.5f, 0.0f},
        {"within the travel", 3.0f, 0.1f, 3.1f},
    };
    for (const Case& c : cases) {
        // Every step adds a fall of 0.11, so the velocity is cleared to let each row see just one.
        car.velocity = {0.0f, 0.0f, 0.0f};
        for (CarWheel& w : car.wheels) {
            w.compression = c.compression;
            w.suspensionSpeed = c.speed;
        }
        updateCarSuspension();
        const CarWheel& w = car.wheels[2];
        EXPECT_EQ(w.surfaceAttribute, -1) << c.what;
        EXPECT_NEAR(w.compression, c.wantCompression, 1e-5f) << c.what;
        // The speed after the limit, the spring and the fall of a hanging wheel.
        float speed = c.speed;
        // The limits are tested on compression plus speed before clamping. 4.0 + 0.5 passes the
        // maximum, so the speed turns to -0.025; 0.2 - 0.5 passes the minimum, so -0.5 turns to
        // 0.05.
        if (c.compression + c.speed > s.maxCompression) speed = -0.05f * speed;
        if (c.compression + c.speed < s.minCompression) speed = -0.1f * speed;
        // The spring works from the clamped compression. The rate cancels out, so the speed
        // changes by the distance from the rest length.
        speed -= s.rearSpringRate * (c.wantCompression - s.restLength) / s.rearSpringRate;
        speed *= speed >= 0.0f ? 0.8f * s.rearDamping : s.rearDamping;
        // The fall is added after the damping and so isn't damped itself; it comes to 0.099 a
        // step.
        speed += 0.9f * 0.11f;
        EXPECT_NEAR(w.suspensionSpeed, speed, 1e-5f) << c.what;
        EXPECT_NEAR(car.velocity.y, -0.11f, 1e-6f) << c.what;
    }
}

} // namespace taxitest
