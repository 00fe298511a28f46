/*
 * Moves a four-wheeled car through one frame, with nearly all of its state in the shared
 * g_CarWork. The tyre half turns pedals, steering and the last change of velocity into slip, gear,
 * wheel loads and forces, then integrates axle and road speed and returns a yaw response. The
 * suspension half sweeps the body against walls, probes the ground under each wheel, moves the car
 * and adds to its pitch, roll and yaw terms. The halves are coupled: the probes store the surface
 * attributes that the tyre code reads for grip, and the tyre code stores the loads that the
 * springs push against.
 */
#include "game/world/taxi/CarPhysics.h"

#include <cmath>

#include "game/core/GameState.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/world/CarWork.h"
#include "game/world/CourseCollision.h"
#include "game/world/WorldMath.h"
#include "game/world/taxi/CarEffects.h"

// Index 0 is reverse, and its negative ratio turns backward wheel speed into positive engine
// speed. Forward gears 1 to 5 fall in ratio, so a rear wheel speed of 300 asks for about 4057 in
// gear 1 but 1062 in gear 5.
const float kGearRatios[kGearCount] = {-11.505f, 13.5228f, 8.3544f, 6.3012f, 4.6374f, 3.54f};

// Indexed by surface attribute, in step with the rolling resistance table below. The lookups check
// against kSurfaceAttributeCount, so that count must not exceed the 22 entries of either table.
const float kSurfaceGrip[22] = {1.1f,  1.05f, 1.0f,  0.94f, 1.1f,  0.94f, 1.1f,  0.92f, 0.96f, 0.94f, 1.02f,
                                0.98f, 1.1f,  1.02f, 0.97f, 0.28f, 1.1f,  1.02f, 1.02f, 1.02f, 1.02f, 1.1f};
const float kSurfaceRollingResistance[22] = {0.01f,  0.023f, 0.04f,  0.025f, 0.1f,   0.031f, 0.1f,  0.03f,
                                             0.028f, 0.028f, 0.022f, 0.024f, 0.01f,  0.023f, 0.04f, 0.0005f,
                                             0.01f,  0.023f, 0.023f, 0.022f, 0.022f, 0.01f};

namespace {

constexpr float kTwoPi = 6.28318f;
constexpr float kRpmToSpeed = 2.0f * 3.1415f; // speed = rpm / 3600 x radius x 2 x 3.1415
constexpr float kEngineRevRate = 9.35831855843697f;
constexpr float kEngineDrag = 0.001375f;
constexpr uint32_t kLoadTransferContacts = 0x801F7FFEu;

// Attributes that end a wall sweep's second try, and the two contact kinds.
constexpr int32_t kSolidWallAttributes = 0x54;
// The hard and soft masks share no bit, and the hard one contains all of kSolidWallAttributes.
// Hard is tested first, so a contact that carries both kinds counts as hard.
constexpr int32_t kHardContactAttributes = 0x3C57;
constexpr int32_t kSoftContactAttributes = 0x3A8;

// Wheel contact offsets in the wheel frame.
constexpr TlVector kWheelContactOffset[kCarWheels] = {{1, -1.5f, 0}, {-1, -1.5f, 0}, {1, -1.5f, 0}, {-1, -1.5f, 0}};

float sign(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }

// The table is flat, three floats per wheel. A null table puts every mount at the car's origin,
// which also makes the distances between wheels zero.
TlVector mountOf(const float* table, int wheel) {
    if (table == nullptr) return {0.0f, 0.0f, 0.0f};
    return {table[3 * wheel], table[3 * wheel + 1], table[3 * wheel + 2]};
}

// Elements 12 to 14 hold the translation, matching the row-vector layout that turnVector uses.
TlMatrix carMatrix(const TlVector& position, int32_t yaw, int32_t pitch, int32_t roll) {
    TlMatrix m = rotationYXZ(yaw, pitch, roll);
    m.m[12] = position.x;
    m.m[13] = position.y;
    m.m[14] = position.z;
    return m;
}

bool isDash() { return g_CarWork.driveState == kDriveDash; }
bool isDrift() { return g_CarWork.driveState == kDriveDrift; }
bool isBike() { return isBikeDriver(g_PlayerDriverIndex); }

// Per-frame sums of the wheel passes.
float s_frontSpeedChange = 0.0f;
float s_rearSpeedChange = 0.0f;
float s_speedChange = 0.0f;

} // namespace

// A wheel without ground has a negative attribute and gets grip 0. That makes its traction limit
// 0, a case updateWheelForces handles apart because it divides by the limit.
float surfaceGrip(int32_t attribute) {
    return attribute >= 0 && attribute < kSurfaceAttributeCount ? kSurfaceGrip[attribute] : 0.0f;
}

float surfaceRollingResistance(int32_t attribute) {
    return attribute >= 0 && attribute < kSurfaceAttributeCount ? kSurfaceRollingResistance[attribute] : 0.0f;
}

// A gear word outside 0..5 (touch pad, snapshots) uses the nearest gear's ratio.
float gearRatio(int32_t gear) {
    if (gear < 0) gear = 0;
    if (gear >= kGearCount) gear = kGearCount - 1;
    return kGearRatios[gear];
}

// Three straight pieces that meet at their ends. The car climbs to 12 at 2000 and 15 at 6000, then
// drops to 0 at 8500; the bike reaches 11 at 2000 and about 14 at 5500, then 0 at 8000. Beyond
// that the result is negative and brakes the engine.
float engineTorque(float r, bool bike) {
    if (bike) {
        if (r <= 2000.0f) return 0.0055f * r;
        if (r <= 5500.0f) return 11.0f + (r - 2000.0f) * 0.000857142857f;
        return 14.0f - (r - 5500.0f) * 0.0056f;
    }
    if (r <= 2000.0f) return 0.006f * r;
    if (r <= 6000.0f) return 12.0f + (r - 2000.0f) * 0.00075f;
    return 15.0f - (r - 6000.0f) * 0.006f;
}

// What is left after drag that grows with engine speed: for the car at 6000, 15 - 8.25 = 6.75. The
// gearbox compares gears by this value.
float netTorque(float r, bool bike) { return engineTorque(r, bike) - kEngineDrag * r; }

// Slip is the gap between the two speeds relative to the larger one, capped at 1. When that speed
// is under 80 in size, the division by it cancels out and the result is the gap over 75, so small
// speeds don't give huge slips: 40 against 25 gives 15 / 75 = 0.2, not 0.375. The zero cases give
// the same value without dividing by zero.
float slipRatio(float a, float b) {
    float r;
    if (a >= b) {
        if (a == 0.0f) {
            r = b == 0.0f ? 0.0f : std::fabs(b / 75.0f);
        } else {
            const float q = (a - b) / a;
            r = std::fabs(a) < 80.0f ? std::fabs(a / 75.0f * q) : std::fabs(q);
        }
    } else {
        if (b == 0.0f) {
            r = a == 0.0f ? 0.0f : std::fabs(a / 75.0f);
        } else {
            const float q = (b - a) / b;
            r = std::fabs(b) < 80.0f ? std::fabs(b / 75.0f * q) : std::fabs(q);
        }
    }
    return r < 1.0f ? r : 1.0f;
}

// Grip against slip, continuous at each joint: 1.07 at no slip, a dip to 0.86 at 0.01, a peak of
// 1.06 at 0.11, then 0.91 at 0.21 and a slow fall to the floor of 0.72 near 0.66. Changing one
// piece means changing its neighbour's start value too.
float gripFactor(float s) {
    float g;
    if (s < 0.01f)
        g = 1.07f - 21.0f * s;
    else if (s < 0.06f)
        g = 0.86f + 2.0f * (s - 0.01f);
    else if (s < 0.11f)
        g = 0.96f + 2.0f * (s - 0.06f);
    else if (s < 0.21f)
        g = 1.06f - 1.5f * (s - 0.11f);
    else
        g = 0.91f - 0.425f * (s - 0.21f);
    return g < 0.72f ? 0.72f : g;
}

// Drag multiplier that starts at 1, reaches 1.2 at 100 and 1.7 at 170, then grows more slowly.
// Callers pass an absolute value, so it doesn't drop below 1.
float speedFactor(float x) {
    if (x <= 100.0f) return 1.0f + 0.002f * x;
    if (x <= 170.0f) return 1.2f + (x - 100.0f) * 0.007142857f;
    return 1.7f + (x - 170.0f) * 0.0014285714f;
}

// The rear wheels follow the front at 0.37 up to 1536, where the angle is 568.32, and then come
// back by 0.16 per unit. An input of 3000 gives 334, and past 5088 the rear wheels turn against
// the front ones. The negative side mirrors this.
int16_t rearSteerAngle(int16_t a) {
    if (a > -1536 && a < 1536) return int16_t(int(0.37f * float(a)));
    if (a > 0) return int16_t(int(568.32f - 0.16f * float(a - 1536)));
    return int16_t(int(-568.32f - 0.16f * float(a + 1536)));
}

// Sideways force per slip angle, linear for small angles. From 1280 on it starts at 0.287932, the
// value the linear slope would have there, and the arctangent flattens the further rise. The last
// branch is the mirror image, with the sign reversed.
float lateralCoefficient(int16_t q) {
    if (q >= -1151 && q < 1152) return float(q) * 0.001071174f * 0.21f;
    if (q >= 1152) {
        const float s = float(q - 1280);
        const float a = float(tlAtan2(s / 5888.0f, 1.0f) & 0xFFFF);
        return 0.085f * 0.001071174f * s * (1.0f - a / 16384.0f) + 0.287932f;
    }
    const float s = float(q + 1280);
    const float a = float(tlAtan2(s / -5888.0f, 1.0f) & 0xFFFF);
    return 0.085f * 0.001071174f * s * (1.0f - a / 16384.0f) - 0.287932f;
}

// Cornering force against wheel load: 0.2 per unit at first, then bending over to 8.16327 at
// 51.0204, where the arctangent is an eighth of a turn and halves the slope term. More load then
// costs force, and above about 91.8 the result is negative, so the caller puts a floor under it.
float loadCurve(float w) {
    if (w < 30.6122f) return 0.2f * w;
    if (w < 51.0204f) {
        const float a = float(tlAtan2((w - 30.6122f) / 20.4082f, 1.0f) & 0xFFFF);
        return 6.12245f + 0.2f * (w - 30.6122f) * (1.0f - a / 16384.0f);
    }
    return 8.16327f - 0.2f * (w - 51.0204f);
}

TlMatrix rotationYXZ(int32_t yaw, int32_t pitch, int32_t roll) {
    // The taxi's passes ask for the same few attitudes many times a frame: the recent ones
    // are kept by their angles (the matrix depends on nothing else).
    struct Kept {
        bool valid = false;
        int32_t yaw = 0, pitch = 0, roll = 0;
        TlMatrix m{};
    };
    static Kept kept[16];
    // Each attitude has one possible slot among 16, and a newcomer simply replaces what is there.
    // All three angles are compared before reuse, so a shared slot, such as yaw 0 and yaw 16 when
    // level, costs a rebuild but can't return the wrong matrix. The table is static and has no
    // lock, so calls must stay on one thread.
    Kept& k = kept[uint32_t(yaw ^ (pitch * 7) ^ (roll * 13)) % 16];
    if (!k.valid || k.yaw != yaw || k.pitch != pitch || k.roll != roll) {
        TlMatrix m = TlRotationY(TlAngleToRadians(yaw));
        m = TlMatrixProduct(TlRotationX(TlAngleToRadians(pitch)), m);
        k = {true, yaw, pitch, roll, TlMatrixProduct(TlRotationZ(TlAngleToRadians(roll)), m)};
    }
    return k.m;
}

// Applies only the rotation part and ignores elements 12 to 14, so it suits velocities and
// offsets. Points that need the car's position go through TlTransformCoord.
TlVector turnVector(const TlVector& v, const TlMatrix& m) {
    return {v.x * m.m[0] + v.y * m.m[4] + v.z * m.m[8], v.x * m.m[1] + v.y * m.m[5] + v.z * m.m[9],
            v.x * m.m[2] + v.y * m.m[6] + v.z * m.m[10]};
}

void foldTravelHeading() {
    CarWork& car = g_CarWork;
    // True when the heading lies more than a quarter turn from the yaw, a difference of 0x4001 to
    // 0xBFFF. Turning the heading half round and negating both speeds describes the same motion,
    // and leaves backward travel as negative speed: yaw 0, heading 0x8000 and speed 5 become
    // heading 0 and speed -5.
    if (uint16_t(car.travelHeading - car.yaw - 0x4001) < 0x7FFF) {
        car.travelHeading = uint16_t(car.travelHeading + 0x8000);
        car.speed = -car.speed;
        car.wheelSpeedFromSpeed = -car.wheelSpeedFromSpeed;
    }
}

// Compares each axle's speed with the part of the road speed that lies along the car. An axle with
// both wheels off the ground gets slip 0, which gripFactor maps to 1.07; its wheels still have no
// grip because their surface grip is 0.
void updateAxleGrip() {
    CarWork& car = g_CarWork;
    const TlMatrix m = rotationYXZ(int16_t(car.yaw - car.travelHeading), car.pitch, car.roll);
    const TlVector g = turnVector({0.0f, 0.0f, car.wheelSpeedFromSpeed}, m);
    const float u = g.z;
    const CarWheel* w = car.wheels;
    car.frontSlip =
        (w[0].surfaceAttribute >= 0 || w[1].surfaceAttribute >= 0) ? slipRatio(car.frontWheelSpeed, u) : 0.0f;
    car.rearSlip = (w[2].surfaceAttribute >= 0 || w[3].surfaceAttribute >= 0) ? slipRatio(car.rearWheelSpeed, u) : 0.0f;
    car.frontGrip = gripFactor(car.frontSlip);
    car.rearGrip = gripFactor(car.rearSlip);
    foldTravelHeading();
}

void updateGearbox(bool driveHeld, bool reverseHeld) {
    CarWork& car = g_CarWork;
    const bool bike = isBike();
    // Read before any shift below, so on the frame of a gear change the engine speed still follows
    // the old gear.
    const float k = gearRatio(car.gear);
    const float r = car.engineSpeed;
    const float e = r < 2900.0f ? (bike ? kBikeLowTorque : kCarLowTorque) : engineTorque(r, bike) + 3.0f;
    float accelerated = car.accelerator * e;
    if (accelerated < 0.0f) accelerated = 0.0f;
    car.driveTorque = accelerated - kEngineDrag * r;
    // Each call outside the title uses up one frame of the timer, whether or not the accelerator
    // is down. The absolute value turns even engine braking into forward torque.
    if (game_mode != GAME_MODE_TITLE && g_UltraDashTimer > 0) {
        --g_UltraDashTimer;
        car.driveTorque = std::fabs(car.driveTorque * 1.2f);
    }

    if (car.gear >= 1 && reverseHeld)
        car.gear = 0;
    else if (car.gear == 0 && driveHeld)
        car.gear = 1;

    // With the clutch open the engine revs freely on its own torque. That torque is then zeroed so
    // that updateWheelForces drives no wheel with it, and a forward gear falls back to 1.
    if (!car.clutchEngaged) {
        car.engineSpeed += car.driveTorque * kEngineRevRate;
        car.driveTorque = 0.0f;
        if (car.gear >= 1) car.gear = 1;
    } else if (car.gear >= 1) {
        if (car.rearWheelSpeed < 0.0f) {
            car.gear = 1;
        } else {
            // Gear words above 5 (set from outside) shift as 5th.
            if (car.gear >= kGearCount) car.gear = kGearCount - 1;
            const float l = std::fabs(car.rearWheelSpeed);
            // Gears are judged by the net torque each would give at the present rear wheel speed.
            // The factors 1.6 and 0.4 keep a gap between shifting up and down. For a car in gear 1
            // at 500, p is about 1.13 while gear 2 offers 7.89; 0.4 x 7.89 = 3.16 is more, so it
            // shifts up, and next time 1.6 x 1.13 = 1.81 is too little to shift back.
            const float p = netTorque(gearRatio(car.gear) * l, bike);
            if (car.gear >= 2 && 1.6f * netTorque(gearRatio(car.gear - 1) * l, bike) > p) car.gear -= 1;
            const int32_t top = bike ? 3 : 4; // highest gear an upshift starts from
            // During a dash the car is held to gear 4 at most and the bike to gear 3, one below
            // what their upshifts can reach otherwise.
            if (isDash() && car.gear > top - 1) {
                car.gear = top;
            } else if (car.gear >= 1 && car.gear <= top && 0.4f * netTorque(gearRatio(car.gear + 1) * l, bike) > p) {
                car.gear += 1;
            }
        }
    }
    if (car.clutchEngaged) {
        // The engine closes only about 3 percent of the gap to the wheel-driven speed per call, so
        // revs glide after a shift instead of jumping.
        car.engineSpeed +=
            (car.rearWheelSpeed * k - car.engineSpeed) * (std::fabs(car.speed) < 14.0f ? 0.0343f : 0.0315f);
    }
}

void updateSteerAngles() {
    CarWork& car = g_CarWork;
    car.wheels[0].steerAngle = car.wheels[1].steerAngle = uint16_t(car.steeringAngle);
    // The angles are stored unsigned and read back as int16_t in updateWheelForces, so -100 is
    // held as 65436 and comes back as -100.
    car.wheels[2].steerAngle = car.wheels[3].steerAngle = uint16_t(rearSteerAngle(car.steeringAngle));
}

// Derives acceleration from the velocity change since the last call, turned into the car's
// heading, and moves load between the wheels by it. Speeding up makes lz positive and shifts load
// to the rear. Both sets of four loads still add up to the mass, because whatever one wheel gains
// another loses.
void updateLoadTransfer() {
    CarWork& car = g_CarWork;
    const TlVector dv = {car.velocity.x - car.previousVelocity.x, car.velocity.y - car.previousVelocity.y,
                         car.velocity.z - car.previousVelocity.z};
    TlVector a = turnVector(dv, rotationYXZ(-int32_t(car.yaw), 0, 0));
    if (car.body.contactMask & kLoadTransferContacts) a = {a.x * 0.195f, a.y * 0.195f, a.z * 0.195f};
    float lz = car.mass * a.z * car.bodyHeight / (car.frontAxle + car.rearAxle);
    if (lz > 120.0f) lz = 120.0f;
    if (lz < -180.0f) lz = -180.0f;
    float lx = car.mass * a.x * car.bodyHeight / car.bodyWidth;
    if (lx > 180.0f) lx = 180.0f;
    if (lx < -180.0f) lx = -180.0f;
    // A held car stands evenly loaded. previousVelocity is still updated at the end, so the
    // release doesn't see the whole held period as one jolt.
    if (car.controlState == kCarControlHeld || car.controlState == kCarControlHeldAtStart) lz = lx = 0.0f;
    if (lz >= 0.0f) {
        car.loadShift = car.rearAxle * lz / car.mass;
        // The two caps keep at least 0.45 of each axle distance in the lever arms that
        // updateWheelForces builds from loadShift, so neither arm can reach zero or change sign.
        if (car.loadShift > 0.55f * car.rearAxle) car.loadShift = 0.55f * car.rearAxle;
    } else {
        car.loadShift = car.frontAxle * lz / car.mass;
        if (car.loadShift < -0.55f * car.frontAxle) car.loadShift = -0.55f * car.frontAxle;
    }
    const float quarter = car.mass / 4.0f;
    CarWheel* w = car.wheels;
    w[0].gripLoad = quarter - 1.5f * lz - 0.4f * lx;
    w[1].gripLoad = quarter - 1.5f * lz + 0.4f * lx;
    w[2].gripLoad = quarter + 1.5f * lz - 0.4f * lx;
    w[3].gripLoad = quarter + 1.5f * lz + 0.4f * lx;
    w[0].suspensionLoad = quarter - 0.89f * lz - 0.1f * lx;
    w[1].suspensionLoad = quarter - 0.89f * lz + 0.1f * lx;
    w[2].suspensionLoad = quarter + 0.89f * lz - 0.1f * lx;
    w[3].suspensionLoad = quarter + 0.89f * lz + 0.1f * lx;
    car.previousVelocity = car.velocity;
}

// Works out each wheel's forces, then integrates both axle speeds and the road speed. forceA is in
// the car's frame and its sideways part gives the returned yaw response, front moment less rear
// moment; forceB is relative to the direction of travel and its z part changes the speed. Grip,
// torque, steering and loads must already be up to date.
float updateWheelForces() {
    CarWork& car = g_CarWork;
    const float radius = car.wheelRadius;
    const float absSpeed = std::fabs(car.speed);
    const bool dash = isDash();
    const bool drift = isDrift();

    // First pass: grip and traction limits.
    float gripSum = 0.0f;
    for (int i = 0; i < kCarWheels; ++i) {
        CarWheel& w = car.wheels[i];
        const bool front = i < 2;
        // extraLoad counts for one frame: it is added to the grip load and cleared at once.
        w.gripLoad += w.extraLoad;
        w.extraLoad = 0.0f;
        w.gripCoefficient = surfaceGrip(w.surfaceAttribute) * (front ? car.frontGrip : car.rearGrip);
        w.rollingDrag = radius * surfaceRollingResistance(w.surfaceAttribute) * w.suspensionLoad;
        w.tractionLimit = w.gripCoefficient * w.suspensionLoad * 0.1775f * radius;
        if (!front) w.tractionLimit *= 1.12f;
        // The ratio is 1 at a speed of 11, so nothing jumps there. At 22 the drag is 8 times as
        // large and the traction limit an eighth.
        if (absSpeed > 11.0f) {
            const float up = absSpeed / 11.0f, down = 11.0f / absSpeed;
            w.rollingDrag *= up * up * up;
            w.tractionLimit *= down * down * down;
        }
        gripSum += w.gripCoefficient;
    }
    car.meanGrip = gripSum / 4.0f;

    // Second pass: forces.
    s_frontSpeedChange = s_rearSpeedChange = s_speedChange = 0.0f;
    car.slipSum = 0.0f;
    const float k = gearRatio(car.gear);
    for (int i = 0; i < kCarWheels; ++i) {
        CarWheel& w = car.wheels[i];
        const bool front = i < 2;
        const int16_t steer = int16_t(w.steerAngle);
        w.driveForce = w.torqueShare * car.driveTorque * k;
        const float b = car.brake * (front ? -26.5f : -39.75f);

        // The slip angle between where the wheel points and where the car travels. It is negated
        // for backward travel, so the sideways force keeps the right sense.
        const int16_t q = car.speed >= 0.0f ? int16_t(steer + car.yaw - car.travelHeading)
                                            : int16_t(car.travelHeading - steer - car.yaw);
        // The floor of 0.2 keeps some cornering force on a heavily loaded wheel, where loadCurve
        // falls to zero and below.
        float lateral = lateralCoefficient(q) * std::fmax(0.995f * loadCurve(w.suspensionLoad), 0.2f);
        if (!front) lateral *= 1.02f;
        // Fades the sideways force out near standstill, where the travel heading says little: at
        // speed 0.07 a fifth of it remains.
        if (absSpeed < 0.35f) lateral *= absSpeed / 0.35f;
        lateral *= radius;
        if (dash) {
            lateral *= 0.8f;
            if (!front) w.driveForce *= 3.0f;
        }

        const TlMatrix wheelFrame = rotationYXZ(int32_t(car.travelHeading) - car.yaw - steer, car.pitch, car.roll);
        const TlVector ground = turnVector({0.0f, 0.0f, car.wheelSpeedFromSpeed}, wheelFrame);
        const float u = ground.z, v = ground.x;

        const float axle = front ? car.frontWheelSpeed : car.rearWheelSpeed;
        // An airborne wheel feels only the brake, against its spin. On the ground the terms below
        // also pull the axle toward the road speed u: a faster axle gives positive d and so a
        // negative change.
        float fb = axle == 0.0f ? 0.0f : -sign(axle) * std::fabs(2.0f * b);
        const float d = axle - u;
        if (w.surfaceAttribute >= 0 && d != 0.0f) {
            const float x = std::fabs(d * radius * 2.0f * 3.1415f) * 0.006f;
            fb = 2.5f * radius * (w.suspensionLoad * w.gripCoefficient) * (d / -3600.0f) +
                 w.rollingDrag * speedFactor(x) * (d > 0.0f ? -2.0f : 2.0f) + fb;
            if (drift) fb *= 0.8f;
        }
        (front ? s_frontSpeedChange : s_rearSpeedChange) += (fb + w.driveForce) / kTwoPi;

        float longitudinal =
            (dash ? 13.0f : (drift ? 2.5f : 5.5f)) * (w.suspensionLoad * w.gripCoefficient) * (d / 3600.0f) * radius;
        // The tyre may not push against the chosen gear, so an axle slower than the road doesn't
        // hold the car back here. Slowing comes from the brake and drag terms.
        if ((car.gear == 0 && longitudinal > 0.0f) || (car.gear >= 1 && longitudinal < 0.0f)) longitudinal = 0.0f;

        float brakePart = 0.0f, fr = 0.0f;
        if (u != 0.0f) {
            const float x = std::fabs(u * radius * 2.0f * 3.1415f) * 0.006f;
            brakePart = u > 0.0f ? b : -b;
            fr = -sign(u) * speedFactor(x) * w.rollingDrag * 1.5f;
        }
        float fs = 0.0f;
        if (v != 0.0f) {
            const float x = std::fabs(v * radius * 2.0f * 3.1415f) * 0.006f;
            fs = -sign(v) * w.rollingDrag * speedFactor(x) * (drift ? 1.0f : (dash ? 32.0f : 7.0f));
        }

        const float pull = w.driveForce + brakePart;
        // Drive, brake and sideways force share one traction limit. With a limit of 10, a pull of
        // 12 and a lateral force of 16, the total is 20, the excess 1 and the scale 0.5. A dash
        // keeps 0.97 of the forward and brake parts then, but only 0.03 of the sideways part.
        const float total = (pull != 0.0f || lateral != 0.0f) ? std::sqrt(pull * pull + lateral * lateral) : 0.0f;
        float excess;
        // No grip or no load: the tyre forces vanish and the wheel counts as fully slipping,
        // without dividing by the zero limit.
        if (w.tractionLimit == 0.0f) {
            lateral = longitudinal = 0.0f;
            excess = 1.0f;
            brakePart = 0.0f;
        } else {
            excess = (total - w.tractionLimit) / w.tractionLimit;
            if (total > w.tractionLimit) {
                const float scale = w.tractionLimit / total;
                if (dash) {
                    longitudinal *= 1.94f * scale;
                    brakePart *= 1.94f * scale;
                    lateral *= 0.06f * scale;
                } else {
                    longitudinal *= scale;
                    lateral *= scale;
                    brakePart *= scale;
                }
            }
        }
        // Applied after the traction limit, so braking outside the title can exceed it.
        if (game_mode != GAME_MODE_TITLE && car.brake > 0.1f) brakePart *= 2.0f;
        car.slipSum += excess;

        w.longitudinalForce = longitudinal;
        w.lateralForce = lateral;
        w.tractionExcess = excess;
        w.forceA = turnVector({lateral, 0.0f, longitudinal}, rotationYXZ(dash ? 0 : steer, car.pitch, car.roll));
        w.forceB = turnVector({fs + lateral, 0.0f, brakePart + fr + longitudinal},
                              rotationYXZ(int32_t(car.yaw) + steer - car.travelHeading, 0, 0));
        s_speedChange += w.forceB.z / kTwoPi;
    }

    // Integration.
    car.frontWheelSpeed += s_frontSpeedChange;
    car.rearWheelSpeed += s_rearSpeedChange;
    car.slipSum = car.slipSum / 4.0f;
    if (car.slipSum > 1.0f) car.slipSum = 1.0f;
    const float before = car.wheelSpeedFromSpeed;
    car.wheelSpeedFromSpeed += s_speedChange;
    // A frame may stop the car but not carry it through zero, otherwise brakes and drag would set
    // it rolling the other way: 3 with a change of -5 ends at 0.
    if ((before > 0.0f && car.wheelSpeedFromSpeed < 0.0f) || (before < 0.0f && car.wheelSpeedFromSpeed > 0.0f))
        car.wheelSpeedFromSpeed = 0.0f;
    car.speed = car.wheelSpeedFromSpeed / 3600.0f * radius * kRpmToSpeed;
    const CarWheel* w = car.wheels;
    return ((w[1].forceA.x + w[0].forceA.x) * (car.frontAxle + car.loadShift) -
            (w[3].forceA.x + w[2].forceA.x) * (car.rearAxle - car.loadShift)) *
           car.inverseYawInertia;
}

// The order matters: the grip step also settles the sign of the speed, the gearbox sets the
// torque, and steering and loads follow, all of which the last step consumes. Surface attributes
// come from the latest updateCarSuspension.
float updateCarTyres(bool driveHeld, bool reverseHeld) {
    updateAxleGrip();
    updateGearbox(driveHeld, reverseHeld);
    updateSteerAngles();
    updateLoadTransfer();
    return updateWheelForces();
}

namespace {

// The sweep of the four body contact points: the frame's position correction, with the
// wall bump the vertical push starts from.
struct WallSweep {
    TlVector correction;
    float bump;
    bool moved;
};

// Sweeps each contact point from its place at the start of the frame to where velocity and the
// current angles would take it, so turning into a wall is caught as well as driving into it. The
// point pushed back furthest, if by less than 20, decides the movement of the whole car.
WallSweep sweepContactPoints() {
    CarWork& car = g_CarWork;
    WallSweep out{{0.0f, 0.0f, 0.0f}, 0.0f, false};
    const TlMatrix oldFrame = carMatrix(car.startPosition, car.startYaw, car.startPitch, car.startRoll);
    const TlVector ahead = {car.position.x + car.velocity.x, car.position.y + car.velocity.y,
                            car.position.z + car.velocity.z};
    const TlMatrix newFrame = carMatrix(ahead, car.yaw, car.pitch, car.roll);
    // The car's frame has no shear, so its transpose takes a world vector back into it.
    TlMatrix inverse = rotationYXZ(car.yaw, car.pitch, car.roll);
    for (int r = 0; r < 3; ++r)
        for (int c = r + 1; c < 3; ++c) std::swap(inverse.m[r * 4 + c], inverse.m[c * 4 + r]);
    // Starting below zero lets a push of exactly 0 win, so without any obstruction the car still
    // receives a contact point's full move.
    float best = -1.0f;
    for (int i = 0; i < kCarWheels; ++i) {
        CarWheel& w = car.wheels[i];
        const TlVector cp = mountOf(car.contactPoints, i);
        const TlVector from = TlTransformCoord(cp, oldFrame);
        const TlVector to = TlTransformCoord(cp, newFrame);
        const TlVector move = {to.x - from.x, to.y - from.y, to.z - from.z};
        TlVector point = from, swept = move;
        const SweepResult* sweep = sweepWalls(&point, &swept, 1.0f, 4.0f);
        int32_t mask = sweep->attributeMask;
        if (sweep->firstAttribute >= 0 && sweep->firstFraction < 0.0f && !(mask & kSolidWallAttributes)) [[unlikely]] {
            // The second sweep runs on copies: only its attribute bits are added, while the end
            // point of the first sweep stands.
            TlVector again = from, againMove = move;
            mask |= sweepWalls(&again, &againMove, 1.0f, 0.0f)->attributeMask;
        }
        const int kind = (mask & kHardContactAttributes) ? 0 : ((mask & kSoftContactAttributes) ? 1 : -1);
        if (kind >= 0) [[unlikely]] {
            // A contact within 1 unit on each axis of this wheel's last one starts no new scrape.
            // The stored point moves along with every contact, so a car resting or creeping
            // against a wall stays quiet.
            const bool same = std::fabs(point.x - w.wallPoint.x) <= 1.0f &&
                              std::fabs(point.y - w.wallPoint.y) <= 1.0f && std::fabs(point.z - w.wallPoint.z) <= 1.0f;
            if (!same) wallScrape(&point, &car.velocity, kind);
            w.wallPoint = point;
        }
        // A falling point whose descent was stopped returns 5 percent of the fall speed as upward
        // push. At -2 that is 0.1 per point, or 0.4 when all four land together.
        if (move.y < 0.0f && !(swept.y < 0.0f)) out.bump += 0.05f * std::fabs(car.velocity.y);
        w.pushOut = turnVector({to.x - point.x, to.y - point.y, to.z - point.z}, inverse);
        const float push = std::sqrt(w.pushOut.x * w.pushOut.x + w.pushOut.y * w.pushOut.y + w.pushOut.z * w.pushOut.z);
        if (push < 20.0f && push > best) {
            best = push;
            out.correction = {point.x - from.x, point.y - from.y, point.z - from.z};
            out.moved = true;
        }
    }
    return out;
}

} // namespace

// Runs the wall sweep first, since its bump seeds the vertical push and its push-outs feed the
// angular response at the end. All wheels are probed from the position before this frame's move,
// and the position changes only after every spring has been worked out.
void updateCarSuspension() {
    CarWork& car = g_CarWork;
    const CarSuspension& s = g_CarSuspension;
    const WallSweep walls = sweepContactPoints();

    const TlMatrix turn = rotationYXZ(car.yaw, car.pitch, car.roll);
    const TlMatrix frame = carMatrix(car.position, car.yaw, car.pitch, car.roll);
    const TlVector g = turnVector({0.0f, -0.11f, 0.0f}, turn);
    const TlVector down = turnVector({0.0f, -1.0f, 0.0f}, turn);
    const float radius = car.wheelRadius;

    // Probes.
    for (int i = 0; i < kCarWheels; ++i) {
        CarWheel& w = car.wheels[i];
        const float rate = i < 2 ? s.frontSpringRate : s.rearSpringRate;
        w.compression += w.suspensionSpeed;
        w.suspensionForce = 0.0f;
        // A larger compression value means a wheel further below the body, as the probe length
        // grows with it; the minimum is the spring fully pushed in. Both ends send back a small
        // part of the speed, and the lower one also adds force for the overshoot.
        if (w.compression > s.maxCompression) [[unlikely]] {
            w.compression = s.maxCompression;
            w.suspensionSpeed = -0.05f * w.suspensionSpeed;
        } else if (w.compression < s.minCompression) [[unlikely]] {
            w.suspensionForce = 0.1f * (s.minCompression - w.compression) * rate;
            w.compression = s.minCompression;
            w.suspensionSpeed = -0.1f * w.suspensionSpeed;
        }
        const TlVector mount = mountOf(car.wheelMounts, i);
        const TlVector start = TlTransformCoord({mount.x, radius + 4.0f - 0.7f, mount.z}, frame);
        const float reach = 5.0f + w.compression + radius;
        const TlVector delta = {down.x * reach, down.y * reach, down.z * reach};
        const SegmentHit* hit = intersectGround(&start, &delta, 0.0f);
        w.previousAttribute = w.surfaceAttribute;
        w.surfaceAttribute = hit->attribute;
        // The probe reaches 1 unit past the wheel's bottom, so ground up to 1 below it still
        // counts. With radius 2 and compression 1 the reach is 8; a hit at 0.75 gives 6 - 7 = -1,
        // and the spring is pushed in by 1. No ground gives 0.
        w.groundOffset = hit->attribute >= 0 ? reach * hit->fraction - (4.0f + w.compression + radius) : 0.0f;
    }

    // Springs.
    float push = walls.bump, lift = 0.0f;
    for (int i = 0; i < kCarWheels; ++i) {
        CarWheel& w = car.wheels[i];
        const bool front = i < 2;
        const float rate = front ? s.frontSpringRate : s.rearSpringRate;
        const float damping = front ? s.frontDamping : s.rearDamping;
        const bool grounded = w.surfaceAttribute >= 0;
        w.compression += w.groundOffset;
        // The spring can't take up the rest, so the body is raised instead. The shortfall d goes
        // into the wheel's push-out, which later tilts the car, a quarter into the upward speed
        // and all of it into the lift.
        if (w.compression < s.minCompression) {
            const float d = s.minCompression - w.compression;
            w.suspensionForce += -0.5f * w.groundOffset * rate;
            w.pushOut.y += d;
            push += 0.25f * d;
            lift += d;
            w.compression = s.minCompression;
            w.suspensionSpeed = 0.1f * std::fabs(w.suspensionSpeed);
        }
        const float e = rate * (w.compression - s.restLength) + (grounded ? w.gripLoad : 0.0f);
        w.suspensionSpeed -= e / rate;
        // Extending is damped harder than pushing in, which keeps the body from bouncing back at
        // full strength.
        w.suspensionSpeed *= w.suspensionSpeed >= 0.0f ? 0.8f * damping : damping;
        if (!grounded) {
            w.suspensionSpeed += 0.9f * -g.y;
            // Each airborne wheel adds a quarter of the fall of 0.11 per frame, so a car with two
            // wheels down falls at half rate and one with four down gets none here.
            car.velocity.y -= 0.0275f;
            w.suspensionForce += 0.25f * g.y * car.mass * (front ? 1.25f : 1.0f);
        } else {
            w.suspensionForce += rate * w.suspensionSpeed;
            push += 0.25f * w.suspensionSpeed;
        }
    }

    // Vertical motion and the position update.
    car.velocity.y += turnVector({0.0f, push, 0.0f}, turn).y;
    const TlVector rise = turnVector({0.0f, lift, 0.0f}, turn);
    if (walls.moved) {
        car.position.x += walls.correction.x;
        car.position.y += walls.correction.y;
        car.position.z += walls.correction.z;
    }
    car.position.x += rise.x;
    car.position.y += rise.y;
    car.position.z += rise.z;

    // Angular response.
    const CarWheel* w = car.wheels;
    const TlVector m0 = mountOf(car.wheelMounts, 0), m1 = mountOf(car.wheelMounts, 1), m3 = mountOf(car.wheelMounts, 3);
    const TlVector c0 = mountOf(car.contactPoints, 0), c1 = mountOf(car.contactPoints, 1),
                   c3 = mountOf(car.contactPoints, 3);
    const float f0 = w[0].suspensionForce, f1 = w[1].suspensionForce, f2 = w[2].suspensionForce,
                f3 = w[3].suspensionForce;
    // The front and rear force difference times the distance between the axles gives a turn in
    // radians, converted to 16-bit angle units. The factor 0.73 then damps the sum and the casts
    // drop fractions, so under balanced forces a rate of 50 goes to 36 and then 26.
    car.pitchRate =
        int16_t(int(float(int(-((f1 + f0) - (f3 + f2)) * (m1.z - m3.z) * car.inversePitchInertia / kTwoPi * 65535.0f +
                              float(car.pitchRate))) *
                    0.73f));
    car.rollRate =
        int16_t(int(float(int(-((f1 + f3) - (f0 + f2)) * (m0.x - m1.x) * car.inverseRollInertia / kTwoPi * 65535.0f +
                              float(car.rollRate))) *
                    0.76f));
    const TlVector p0 = w[0].pushOut, p1 = w[1].pushOut, p2 = w[2].pushOut, p3 = w[3].pushOut;
    int16_t a = 0;
    // The difference between the mean front and rear push-outs, over the distance between the
    // contact points, becomes an angle. Equal pushes at both ends shift the car without turning
    // it. Pitch and roll below do the same with the vertical parts, which include the spring
    // shortfall.
    atan2ToAngle(&a, 0.5f * (p0.x + p1.x) - 0.5f * (p2.x + p3.x), c1.z - c3.z);
    car.yawImpulse = int16_t(car.yawImpulse + a);
    atan2ToAngle(&a, 0.5f * (p0.y + p1.y) - 0.5f * (p2.y + p3.y), c1.z - c3.z);
    car.pitchImpulse = int16_t(car.pitchImpulse - a);
    atan2ToAngle(&a, 0.5f * (p1.y + p3.y) - 0.5f * (p0.y + p2.y), c0.x - c1.x);
    car.rollImpulse = int16_t(car.rollImpulse - a);
}

// The index wraps, so 4 means wheel 0 again. The pointer refers to a constant table and stays
// valid.
const TlVector* wheelContactOffset(int wheel) { return &kWheelContactOffset[wheel & 3]; }
