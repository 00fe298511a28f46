// The taxi's numbers: the transcribed handling tables read back, the set-up of each driver
// set, the special moves' guards, the input curves, and the tyre model's curves and
// gearbox as tables of cases.
#include <gtest/gtest.h>

#include <cmath>

#include "game/world/taxi/CarPhysics.h"
#include "game/world/taxi/PlayerCar.h"
#include "game/world/taxi/PlayerDrive.h"
#include "tests/game/world/taxi/TaxiFixture.h"

namespace {

// Spot checks of single wheels in the five driver sets, compared exactly because the tables hold
// the same float literals. The a values are the wheel mounts and the b values the contact points.
TEST(CarTablesTest, HandlingTablesReadBack) {
    struct Row {
        int set, wheel;
        float ax, ay, az, bx, bz;
    } rows[] = {
        {0, 0, 6.9f, 2.84f, 15.5f, 7.4f, 16.0f},     {0, 3, -6.5f, 2.84f, -15.5f, -7.0f, -20.0f},
        {1, 1, -6.9f, 2.84f, 15.25f, -7.4f, 16.25f}, {1, 2, 6.5f, 2.84f, -15.25f, 7.0f, -19.75f},
        {2, 2, 6.9f, 2.84f, -14.6f, 6.9f, -17.0f},   {3, 3, -7.1f, 2.84f, -14.5f, -7.1f, -17.5f},
        {4, 0, 6.5f, 3.6f, 13.5f, 7.3f, 14.0f},      {4, 3, -6.5f, 3.6f, -15.5f, -7.3f, -14.0f},
    };
    for (const Row& r : rows) {
        // A set is a flat run of x, y, z triples in wheel order, so wheel 3 starts at the tenth
        // float.
        const float* a = kWheelMountTable[r.set] + 3 * r.wheel;
        const float* b = kContactPointTable[r.set] + 3 * r.wheel;
        EXPECT_EQ(a[0], r.ax) << r.set << "/" << r.wheel;
        EXPECT_EQ(a[1], r.ay) << r.set << "/" << r.wheel;
        EXPECT_EQ(a[2], r.az) << r.set << "/" << r.wheel;
        EXPECT_EQ(b[0], r.bx) << r.set << "/" << r.wheel;
        EXPECT_EQ(b[1], 4.0f) << r.set << "/" << r.wheel;
        EXPECT_EQ(b[2], r.bz) << r.set << "/" << r.wheel;
    }
    // Model lists: driver 1 shares driver 0's wheels and further parts; the bike has 7.
    EXPECT_EQ(kModelListTable[0][0], 0x0C3A15F0u);
    EXPECT_EQ(kModelListTable[0][13], 0x0C3A60D0u);
    // The indices left out are parts the loop doesn't claim as shared; the body and front body,
    // checked next, have values of their own.
    for (int i : {0, 1, 2, 3, 9, 10, 11, 12}) EXPECT_EQ(kModelListTable[1][i], kModelListTable[0][i]) << i;
    EXPECT_EQ(kModelListTable[1][kModelBody], 0x0C3C0CE8u);
    EXPECT_EQ(kModelListTable[1][kModelFrontBody], 0x0C3D32E0u);
    EXPECT_EQ(kModelListTable[2][6], 0x0C421ED8u);
    EXPECT_EQ(kModelListTable[3][12], 0x0C3FD018u);
    EXPECT_EQ(kModelListTable[4][1], 0x0C3BD538u);
    EXPECT_EQ(kModelListTable[4][6], 0x0C3C0B68u);
    // Index 6 holds the bike's seventh model, and the entry after it is 0.
    EXPECT_EQ(kModelListTable[4][7], 0u);
}

TEST(CarTablesTest, SurfaceGripAndResistance) {
    // Attributes 0 and 21 are the ends of the range that has values. Anything outside gives 0 for
    // both, including the -1 a wheel without ground carries, so such a wheel gets no grip and no
    // rolling resistance.
    struct Case {
        int32_t attribute;
        float grip, resistance;
    } cases[] = {
        {0, 1.1f, 0.01f}, {3, 0.94f, 0.025f}, {15, 0.28f, 0.0005f}, {21, 1.1f, 0.01f},
        {-1, 0.0f, 0.0f}, {22, 0.0f, 0.0f},   {1000, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(surfaceGrip(c.attribute), c.grip) << c.attribute;
        EXPECT_EQ(surfaceRollingResistance(c.attribute), c.resistance) << c.attribute;
    }
}

TEST(CarTablesTest, TorqueCurves) {
    struct Case {
        float rpm;
        bool bike;
        float torque;
    } cases[] = {
        {1000, false, 6.0f}, {2000, false, 12.0f}, {6000, false, 15.0f}, {7000, false, 9.0f},
        {1000, true, 5.5f},  {5500, true, 14.0f},  {6500, true, 8.4f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(engineTorque(c.rpm, c.bike), c.torque, 1e-4f) << c.rpm << " " << c.bike;
        // The drag grows with the revs while the curve drops off at the top, so the net torque can
        // go negative: at 7000 the car has 9 - 9.625 = -0.625.
        EXPECT_NEAR(netTorque(c.rpm, c.bike), c.torque - 0.001375f * c.rpm, 1e-4f);
    }
}

TEST(CarTablesTest, SlipGripAndSpeedFactors) {
    // The ratio is the difference of the two speeds over the larger one, scaled down while the
    // larger is below 75. For 60 and 40 that is 20 / 60 * 60 / 75 = 0.267, and 200 against 100
    // gives a plain 0.5. Swapping the speeds changes nothing, and two zeros give 0 instead of a
    // division by zero.
    struct Slip {
        float wheel, ground, want;
    } slips[] = {
        {0, 0, 0},
        {0, 30, 0.4f},
        {0, -30, 0.4f},
        {30, 0, 0.4f},
        {60, 40, 60.0f / 75 * (20.0f / 60)},
        {200, 100, 0.5f},
        {100, 200, 0.5f},
        {1000, 0, 1.0f},
        {40, 60, 60.0f / 75 * (20.0f / 60)},
    };
    for (const Slip& s : slips) EXPECT_NEAR(slipRatio(s.wheel, s.ground), s.want, 1e-6f) << s.wheel << " " << s.ground;

    // Grip isn't monotonic: it dips from 1.07 to 0.86 at a slip of 0.01, climbs to 1.06 at 0.11,
    // then falls away to 0.72 at full slip. 0.005 and 0.06 lie halfway along the first two
    // stretches and check that they are straight.
    struct Grip {
        float slip, want;
    } grips[] = {{0, 1.07f},     {0.005f, 0.965f}, {0.01f, 0.86f},   {0.06f, 0.96f},
                 {0.11f, 1.06f}, {0.21f, 0.91f},   {0.5f, 0.78675f}, {1.0f, 0.72f}};
    for (const Grip& g : grips) EXPECT_NEAR(gripFactor(g.slip), g.want, 1e-5f) << g.slip;

    EXPECT_NEAR(speedFactor(50), 1.1f, 1e-6f);
    EXPECT_NEAR(speedFactor(170), 1.7f, 1e-4f);
    EXPECT_NEAR(speedFactor(240), 1.8f, 1e-4f);
}

TEST(CarTablesTest, RearSteerAngles) {
    // Small angles give 0.37 of the front angle, cut toward zero: 1535 gives 567.95 and so 567,
    // and -1535 gives -567. At the full lock of 4352 the rear angle is down to 117, far below the
    // 1610 that factor would give.
    struct Case {
        int16_t steer, rear;
    } cases[] = {{0, 0},        {1000, 370},   {1535, 567}, {1536, 568},
                 {-1535, -567}, {-1536, -568}, {4352, 117}, {-4352, -117}};
    for (const Case& c : cases) EXPECT_EQ(rearSteerAngle(c.steer), c.rear) << c.steer;
}

TEST(CarTablesTest, LateralCoefficientAndLoadCurve) {
    // Below the plateau the coefficient is linear in the angle and keeps its sign. At 1280 the
    // same line reaches 0.287932, so the two pieces meet without a step.
    EXPECT_NEAR(lateralCoefficient(1000), 1000 * 0.001071174f * 0.21f, 1e-6f);
    EXPECT_NEAR(lateralCoefficient(-1000), -1000 * 0.001071174f * 0.21f, 1e-6f);
    // At S = 0 the atan term vanishes: the plateau value on either side.
    EXPECT_NEAR(lateralCoefficient(1280), 0.287932f, 1e-6f);
    EXPECT_NEAR(lateralCoefficient(-1280), -0.287932f, 1e-6f);
    EXPECT_NEAR(loadCurve(10), 2.0f, 1e-6f);
    EXPECT_NEAR(loadCurve(30.6122f), 6.12245f, 1e-5f);
    // The first two points lie on 0.2 per unit of load. Here that would give 12.2, but the curve
    // has bent over and is back down at 6.16.
    EXPECT_NEAR(loadCurve(61.0204f), 8.16327f - 2.0f, 1e-4f);
}

TEST(CarInputTest, SteeringAndPedalCurves) {
    // Steering right gives a negative angle. Inputs of 0.04 fall in the dead zone, full input
    // gives 4319, and input beyond 1 is held at 4352.
    struct Steer {
        float input;
        int16_t angle;
    } steers[] = {{0.0f, 0}, {0.04f, 0}, {-0.04f, 0}, {0.07f, -67}, {1.0f, -4319}, {-1.0f, 4319}, {2.0f, -4352}};
    for (const Steer& s : steers) EXPECT_EQ(steeringAngleFromInput(s.input), s.angle) << s.input;

    EXPECT_EQ(acceleratorPedal(1.0f / 6.0f), 0.0f);
    EXPECT_EQ(acceleratorPedal(1.0f), 1.0f);
    // The brake is 1.3 times the input less 0.3, so 0.3 gives 0.09. It reaches zero at 0.3 / 1.3,
    // and below that it stays at 0 and doesn't go negative.
    EXPECT_NEAR(brakePedal(0.3f), 0.09f, 1e-6f);
    EXPECT_EQ(brakePedal(0.3f / 1.3f), 0.0f);
    EXPECT_EQ(brakePedal(0.0f), 0.0f);
}

} // namespace
