#pragma once
// The player's taxi: one global record read by nearly every part of the world (camera,
// customers, traffic, HUD, effects). Its leading fields are a collision object, so the
// collision pass and the cameras read it like any other body. Demos and replays keep it as
// 240-word console snapshots; the converter walks these fields one by one, so the list
// here is the whole record in the console's order.
#include <cstdint>

#include "game/emulation/graphics/TlTypes.h"
#include "game/world/CollisionBodies.h"
#include "game/world/WorldMath.h"

struct CarWheel {
    int32_t surfaceAttribute; // -1 when the wheel has no ground
    int32_t previousAttribute;
    float gripLoad;
    float extraLoad; // added to the grip load, cleared each frame
    float suspensionLoad;
    float tractionLimit;
    float longitudinalForce;
    float driveForce;
    float lateralForce;
    float torqueShare;
    float gripCoefficient;
    float rollingDrag;
    float compression;
    float suspensionSpeed;
    float groundOffset;
    float suspensionForce;
    float tractionExcess;
    TlVector forceA; // the two force vectors of the last integration
    TlVector forceB;
    TlVector contactPoint; // world contact point (surface effects read it)
    TlVector wallPoint;    // wall-test contact point
    TlVector pushOut;      // y also collects the suspension's penetration
    uint16_t steerAngle;
    uint16_t spinAngle;
};

enum CarControlState : int32_t {
    kCarControlHeld = 0,
    kCarControlReleaseRequested = 1,
    kCarControlDriving = 2,
    kCarControlHeldAtStart = 3,
};

enum CarDriveState : int32_t {
    kDriveNormal = 0,
    kDriveJustSelected = 1,
    kDriveDash = 2,
    kDriveReverseJustSelected = 3,
    kDriveDrift = 4,
};

constexpr int kCarWheels = 4;
constexpr int kCarModelEntries = 14; // a car set; the bike set uses the first 7
constexpr int kBikeModelEntries = 7;

struct CarWork {
    CollisionObject body; // position = last frame's position, velocity = last frame's displacement
    WorldBasis basis;     // forward, up, angular velocity (radians per frame; y is the yaw rate)
    int32_t controlState; // CarControlState
    int32_t countingFlag; // 0 no passenger, 1 a seated customer's ride counts, 2 giving up
    int32_t reserved0;    // 2 after set-up
    int32_t roadPathIndex;
    int32_t areaIndex; // -1 after set-up
    int32_t reserved1;
    const float* wheelMounts;   // handling table A: 4 x (x, y, z)
    const float* contactPoints; // handling table B: 4 x (x, y, z)
    const uint32_t* modelList;  // handling table C: console addresses
    TlVector position;
    uint16_t pitch, yaw, roll; // drawn yaw, then pitch, then roll
    TlVector startPosition;
    uint16_t startPitch, startYaw, startRoll;
    TlVector lastSafePosition; // zero after the taxi's set-up; a mini-game's set-up puts its start here
    uint16_t bodyPitch, bodyRoll;
    TlMatrix bodyMatrix;
    uint16_t travelHeading;
    int16_t pitchImpulse, yawImpulse, rollImpulse;
    TlVector velocity;
    TlVector previousVelocity;
    int16_t steeringAngle; // -4352..4352
    float accelerator;     // 0..1 after the pedal curve
    float brake;
    int32_t gear;          // 0 reverse, 1..5 forward
    int32_t clutchEngaged; // 0 lets the engine rev freely
    float mass;
    float wheelRadius;
    float frontAxle;
    float rearAxle;
    float loadShift;
    float bodyLength;
    float bodyWidth;
    float bodyHeight;
    float inversePitchInertia;
    float inverseYawInertia;
    float inverseRollInertia;
    float driveTorque;
    float engineSpeed; // rpm
    float speed;       // signed forward speed, units per frame
    float wheelSpeedFromSpeed;
    float reserved3;
    float frontWheelSpeed, rearWheelSpeed;
    float slipSum;
    float reserved4[2]; // 1.0 and 0 after set-up
    float frontSlip, frontGrip;
    float reserved5;
    float rearSlip, rearGrip, meanGrip;
    int16_t yawRate, rollRate, pitchRate;
    CarWheel wheels[kCarWheels]; // 0 front +x, 1 front -x, 2 rear +x, 3 rear -x
    int32_t driveState;          // CarDriveState
    int32_t driveStateTimer;
    float acceleratorAtSelection;
    int32_t reserved6;
};

// The suspension constants of the driver set chosen at set-up.
struct CarSuspension {
    float frontSpringRate;
    float rearSpringRate;
    float frontDamping;
    float rearDamping;
    float maxCompression;
    float restLength;
    float minCompression;
};

extern CarWork g_CarWork;
extern int32_t g_PlayerDriverIndex; // 0..3 drivers (ORVY, R.K.VAN, LUMA, NED), above 3 the bike
extern int32_t g_PlayerLayoutVariant;
// The ANOTHER DAY special as driver select copies it into the car record (the alternate
// city layout): the results of such a game are not recorded.
bool AnotherDayFlag();
extern int32_t g_PlayerGroundAttribute; // first wheel with ground, -1 when none
extern int32_t g_PlayerLowAreaFlag;
extern CarSuspension g_CarSuspension;
extern int32_t g_SpeedometerFlag;
extern int32_t g_DashCooldown;
extern int32_t g_UltraDashTimer;
extern float g_TurnRateScale;
extern int32_t g_SinkCounter;

inline bool isBikeDriver(int32_t driverIndex) { return driverIndex > 3; }

// The taxi's body frame: its rotation rows with the taxi's position as translation.
inline TlMatrix taxiBodyFrame() {
    TlMatrix m = g_CarWork.bodyMatrix;
    m.m[3] = m.m[7] = m.m[11] = 0.0f;
    m.m[12] = g_CarWork.position.x;
    m.m[13] = g_CarWork.position.y;
    m.m[14] = g_CarWork.position.z;
    m.m[15] = 1.0f;
    return m;
}
