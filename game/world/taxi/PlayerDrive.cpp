/*
 * Runs one frame of the player's car, with updatePlayerCar as the driver and g_CarWork as the
 * state that nearly every step reads and changes. Ground correction, speed caps and drawing come
 * first, so the picture shows the result of the previous frame's driving. Input, the drive-state
 * machine, collision reaction, tyres, angles and suspension follow. At the end the frame's
 * displacement goes into the collision body, which the next frame's collision reaction reads. The
 * order matters because startPosition holds the previous frame's position until that last step
 * replaces it.
 */
#include "game/world/taxi/PlayerDrive.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "game/core/GameLinks.h"
#include "game/core/CourseTables.h"
#include "game/world/CollisionBodies.h"
#include "game/world/hud/Printer.h"
#include "game/world/rides/GameClock.h"
#include "game/world/scene/CourseScenery.h"
#include "game/world/scene/GameCamera.h"
#include "game/world/scene/SceneLight.h"
#include "game/world/traffic/Traffic.h"
#include "game/world/hud/Vibration.h"
#include "game/core/GameState.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/graphics/tlSystem.h"
#include "game/emulation/sound/SoundEffects.h"
#include "game/menus/MenuEngine.h"
#include "game/world/CarWork.h"
#include "game/world/CourseCollision.h"
#include "game/core/RoadPaths.h"
#include "game/world/WorldMath.h"
#include "game/world/WorldSound.h"
#include "game/world/taxi/CarEffects.h"
#include "game/world/taxi/CarPhysics.h"
#include "game/world/taxi/PlayerCar.h"

// Counts the contact frames in which the car was only slowed. It returns to 0 on a frame without a
// reacting contact.
int32_t g_CollisionRetreatCounter = 0;
// Only the lowest bit matters: it alternates the sound channels between calls, and the wrap from
// 255 to 0 keeps the alternation intact.
uint8_t g_EngineSoundCounter = 0;
// Stage of the loose-surface sound: 0 idle, 1 rising, 2 falling, 3 holding its level.
uint8_t g_LooseSoundState = 0;
float g_LooseSoundLevel = 0.0f;
// Read only in the attract demo and in replay playback. Values other than 1 to 3 request no areas.
int32_t g_LookAheadMode = 0;

namespace {

// Bits 1 to 14, 17, 18 and 31 cause a reaction. kDriveEndingContacts is the same set without bit
// 17, so a contact with that bit alone moves the car but leaves a dash or drift running.
constexpr uint32_t kReactionContacts = 0x80067FFEu;
constexpr uint32_t kTrafficContacts = 0x7FFEu;
constexpr uint32_t kDriveEndingContacts = 0x80047FFEu;
constexpr float kRetreatDistance = 17.5f;
constexpr int32_t kRetreatFrames = 4;
constexpr int32_t kSinkFrames = 31;
constexpr float kWaterLine = -35.0f;
constexpr float kRpmPerSpeed = 3600.0f / (2.0f * 3.1415f);

// The analogue triggers of the previous frame (device kind 2).
uint8_t s_previousRightTrigger = 0;
uint8_t s_previousLeftTrigger = 0;

bool inAttractDemo() { return game_mode == GAME_MODE_TITLE; }
bool driveIsBike() { return isBikeDriver(g_PlayerDriverIndex); }

// One frame's view of pad 0. The press fields are true only on a press edge, while the held fields
// last as long as the button is down.
struct DriveInput {
    bool driveHeld, reverseHeld, drivePress, reversePress;
    uint8_t rawSteering, rightTrigger, leftTrigger;
    bool analogue;
};

DriveInput readInput() {
    const PadState& pad = g_PadState[0];
    DriveInput in{};
    in.driveHeld = pad.buttons[kDriveButton] != 0;
    in.reverseHeld = pad.buttons[kReverseButton] != 0;
    in.drivePress = pad.pressEdges[kDriveButton] != 0;
    in.reversePress = pad.pressEdges[kReverseButton] != 0;
    in.rawSteering = pad.steering;
    in.rightTrigger = pad.accelerator;
    in.leftTrigger = pad.brake;
    // False in the attract demo even with a kind 2 controller, so the demo always takes the button
    // rules.
    in.analogue = pad.controllerKind == 2 && !inAttractDemo();
    return in;
}

// Turns distance per frame into wheel revolutions per minute at 60 frames a second: distance over
// circumference, times 3600. A speed of 10 with a radius of 2 gives about 2865.
float wheelSpeedOf(float speed, float radius) { return speed * 3600.0f / (2.0f * 3.1415f * radius); }

// Horizontal velocity is derived from speed and travelHeading, so a change to either needs this
// call before velocity is used. The vertical part is left alone because it is kept separately.
void rebuildVelocity() {
    CarWork& car = g_CarWork;
    float s = 0.0f, c = 0.0f;
    tlSinCos(car.travelHeading, &s, &c);
    car.velocity.x = car.speed * s;
    car.velocity.z = car.speed * c;
}

// Car-to-world matrix, with the position in elements 12 to 14. It leaves out the body lean, which
// must not move the wheels.
TlMatrix carFrame() {
    const CarWork& car = g_CarWork;
    TlMatrix m = rotationYXZ(car.yaw, car.pitch, car.roll);
    m.m[12] = car.position.x;
    m.m[13] = car.position.y;
    m.m[14] = car.position.z;
    return m;
}

// ---- 1. sink test
void sinkTest(int* wheelsWithoutGround) {
    CarWork& car = g_CarWork;
    // Starting from -1 lets the first wheel that finds ground supply the attribute; later wheels
    // do not replace it.
    g_PlayerGroundAttribute = -1;
    const TlMatrix frame = carFrame();
    float lift = 0.0f;
    bool below = false;
    int none = 0;
    for (int i = 0; i < kCarWheels; ++i) {
        const CarWheel& w = car.wheels[i];
        // The mount height uses the same radius, compression and 0.7 offset as drawCar, so the
        // tested point is where the wheel is drawn.
        const TlVector mount = {car.wheelMounts[3 * i], car.wheelRadius - w.compression - 0.7f,
                                car.wheelMounts[3 * i + 2]};
        const TlVector p = TlTransformCoord(mount, frame);
        const GroundInfo* g = getGroundInfo(&p, 20.0f);
        if (g->attribute < 0) [[unlikely]] {
            ++none;
            continue;
        }
        if (g_PlayerGroundAttribute == -1) g_PlayerGroundAttribute = g->attribute;
        // A wheel below the ground is the rare case: the per-frame path is the test alone.
        if (!(g->height > p.y)) [[likely]]
            continue;
        below = true;
        const float d = g->height - p.y;
        // The raw depth is compared with a lift that already includes the extra 1. After a depth
        // of 2 the lift is 3, so a wheel 2.8 deep is skipped and one 3.5 deep raises it to 4.5.
        // Each raise damps the speeds again.
        if (!(d > lift)) continue;
        // A depth of 24 or more is put off until the counter reaches 31. It counts wheels, not
        // frames: with all four that deep, it stands at 28 after seven frames and the fourth wheel
        // of the eighth frame lifts the car.
        if (d + 1.0f >= 25.0f && g_SinkCounter < kSinkFrames) {
            ++g_SinkCounter;
            continue;
        }
        lift = d + 1.0f;
        car.yawRate = car.rollRate = car.pitchRate = 0;
        car.velocity.y *= 0.1f;
        car.speed *= 0.1f;
        g_SinkCounter = 0;
    }
    if (!below) g_SinkCounter = 0;
    if (lift > 0.0f) [[unlikely]] {
        g_SinkCounter = 0;
        car.position.y += lift;
        // The old height moves with the new one, so the lift does not appear as motion in the
        // displacement taken at the end of the frame.
        car.startPosition.y = car.position.y;
    }
    *wheelsWithoutGround = none;
}

// ---- 2. off-course recovery
void recoverOffCourse() {
    // Called when none of the four wheels found ground. The car is dropped from 30 above the
    // chosen road point with its motion cleared; its angles are kept except in arena mini game 3.
    CarWork& car = g_CarWork;
    switch (course_kind) {
    case COURSE_ARENA:
        snapToRoad(&car.position);
        car.position.y += 30.0f;
        if (mini_game_number == 3) car.pitch = car.yaw = car.roll = 0;
        break;
    case COURSE_ORIGINAL: {
        TlVector snapped = car.position;
        snapToRoad(&snapped);
        const float dSnap = tlVecDistance(&snapped, &car.position);
        TlVector best = snapped;
        // The snapped road point competes with the nearest point of two recovery paths, and the
        // one closest to the car wins. A tie keeps the earlier candidate.
        float bestDistance = dSnap;
        for (int32_t path = kFirstRecoveryPath; path <= kFirstRecoveryPath + 1; ++path) {
            int32_t index = 0;
            const float d = nearestPathPointOfPath(0, path, &index, &car.position);
            if (d < bestDistance) {
                bestDistance = d;
                const float* pt = g_RoadPaths[path].points + 3 * index;
                best = {pt[0], pt[1], pt[2]};
            }
        }
        car.position = best;
        car.position.y += 30.0f;
        break;
    }
    default:
        snapToRoad(&car.position);
        car.position.y += 30.0f;
        break;
    }
    // Both positions must agree here, otherwise the jump to the road would count as a huge
    // displacement and as driven distance.
    car.startPosition = car.position;
    car.speed = 0.0f;
    car.wheelSpeedFromSpeed = 0.0f;
    car.velocity = {0.0f, 0.0f, 0.0f};
    car.previousVelocity = {0.0f, 0.0f, 0.0f};
}

// Beyond 18 the value is cut to 18, otherwise it loses 15 percent. A speed of 20 becomes 18, then
// 15.3 on the next call and about 13 on the one after, which is back under the 14.5 limit. The cap
// therefore takes several calls, and an extra call in a frame brakes harder.
float capValue(float v) {
    if (std::fabs(v) > 18.0f) return v > 0.0f ? 18.0f : -18.0f;
    return v * 0.85f;
}

// ---- 3. speed caps
void capSpeeds() {
    CarWork& car = g_CarWork;
    if (std::fabs(car.velocity.y) > 16.5f) [[unlikely]] {
        car.velocity.y = capValue(car.velocity.y);
        // The previous value is cut too, so a difference between the two velocities shows no jump
        // caused by the cap.
        car.previousVelocity.y = car.velocity.y;
    }
    if (std::fabs(car.speed) > 14.5f) [[unlikely]] {
        car.speed = capValue(car.speed);
        rebuildVelocity();
        car.previousVelocity = car.velocity;
        car.wheelSpeedFromSpeed = wheelSpeedOf(car.speed, car.wheelRadius);
    }
}

// ---- 4. drawing
bool chaseCameraSeesFront() {
    const CarWork& car = g_CarWork;
    // Other camera modes keep the ordinary body model.
    if (getCameraMode() != 0) return false;
    int16_t pitch = 0, yaw = 0, roll = 0;
    getCameraAngles(&pitch, &yaw, &roll);
    // The unsigned 16-bit differences wrap, so each window needs one comparison. Yaw must lie
    // within 0x17FF (about 34 degrees) of directly opposite the car's, pitch from 0x2FFF below to
    // 0x37F above it, and roll within 0x17FF either way.
    return uint16_t(yaw - car.yaw - 0x6801) <= 0x2FFE && uint16_t(pitch - car.pitch + 0x2FFF) <= 0x337E &&
           uint16_t(roll - car.roll + 0x17FF) < 0x2FFF;
}

// A missing list gives address 0, which drawWheel skips, so a car without models still runs the
// rest of drawCar.
uint32_t model(int slot) { return g_CarWork.modelList != nullptr ? g_CarWork.modelList[slot] : 0u; }

void drawWheel(uint32_t address) {
    if (address == 0) return;
    tlSetModelFrame(address, 0);
    tlDrawModel(address, 1);
}

void drawCar() {
    // This does more than draw: it also advances the wheel spin and refreshes bodyMatrix, the
    // basis and the wheel contact points, which later steps use. It cannot be skipped just because
    // the car is out of sight.
    CarWork& car = g_CarWork;
    const float* mounts = car.wheelMounts;
    tlPushIdentity();
    tlTranslate(car.position.x, car.position.y, car.position.z);
    tlRotateY(car.yaw);
    tlRotateX(car.pitch);
    tlRotateZ(car.roll);
    // Saves the frame before the body lean is added, so the pop after the body lets the wheels be
    // placed without it.
    tlPushMatrix(nullptr);
    tlRotateX(car.bodyPitch);
    tlRotateZ(car.bodyRoll);
    const bool carrying = car.countingFlag != 0;
    if (driveIsBike()) {
        tlTranslate(0.0f, -1.2f, 0.0f);
        tlGetMatrix(&car.bodyMatrix);
        drawWheel(model(kBikeModelBody));
        drawWheel(model(carrying ? kBikeModelRiderCarrying : kBikeModelRiderAlone));
        drawPlayerShadow(g_PlayerDriverIndex);
        storeBasis(&car.basis);
        tlPopMatrix(1);

        // The factor turns revolutions per minute into angle units per frame, with 65536 units to
        // a turn: 600 gives 10922, about a sixth of a turn. Both bike wheels follow the front
        // wheel speed, and the 16-bit cast wraps full turns.
        const uint16_t spin = uint16_t(car.wheels[0].spinAngle + int(car.frontWheelSpeed * 18.2041666f));
        car.wheels[0].spinAngle = car.wheels[2].spinAngle = spin;
        // Front wheel.
        tlPushMatrix(nullptr);
        // One drawn wheel stands for two simulated ones, so it sits on the centre line at their
        // mean compression and, below, takes their mean steering angle.
        tlTranslate(0.0f, car.wheelRadius - 0.7f - (car.wheels[0].compression + car.wheels[1].compression) / 2.0f,
                    mounts[2]);
        tlRotateY((int32_t(int16_t(car.wheels[0].steerAngle)) + int16_t(car.wheels[1].steerAngle)) / 2);
        // Contact points are taken after steering but before the spin; otherwise they would circle
        // with the rolling wheel.
        for (int i = 0; i < 2; ++i) tlTransformPoint(wheelContactOffset(i), &car.wheels[i].contactPoint);
        tlRotateX(spin);
        drawWheel(model(0));
        tlPopMatrix(1);
        // Rear wheel.
        for (int i = 2; i < 4; ++i) {
            tlPushMatrix(nullptr);
            // The two simulated rear wheels keep separate contact points at their own mounts,
            // although a single wheel is drawn for them afterwards.
            tlTranslate(mounts[3 * i], car.wheelRadius - 0.7f - car.wheels[i].compression, mounts[3 * i + 2]);
            tlTransformPoint(wheelContactOffset(i), &car.wheels[i].contactPoint);
            tlPopMatrix(1);
        }
        tlPushMatrix(nullptr);
        tlTranslate(0.0f, car.wheelRadius - 0.7f - (car.wheels[2].compression + car.wheels[3].compression) / 2.0f,
                    mounts[3 * 3 + 2]);
        int16_t tilt = 0;
        // The rear wheel leans by the angle that the difference in compression makes across the
        // distance between the two mounts.
        atan2ToAngle(&tilt, car.wheels[2].compression - car.wheels[3].compression, mounts[3 * 2] - mounts[3 * 3]);
        tlRotateZ(tilt);
        tlRotateX(spin);
        drawWheel(model(3));
        tlPopMatrix(1);
    } else {
        tlTranslate(0.0f, -2.3f, 0.0f);
        tlGetMatrix(&car.bodyMatrix);
        // The brake value is still last frame's, since the pedals are read after drawing, so the
        // brake lights follow the pedal one frame late.
        const int bodyModels[] = {chaseCameraSeesFront() ? kModelFrontBody : kModelBody,
                                  car.brake > 0.0f ? kModelLightsOn : kModelLightsOff,
                                  carrying ? kModelDriverCarrying : kModelDriverAlone};
        for (int slot : bodyModels) drawWheel(model(slot));
        drawPlayerShadow(g_PlayerDriverIndex);
        storeBasis(&car.basis);
        tlPopMatrix(1);
        for (int i = 0; i < kCarWheels; ++i) {
            CarWheel& w = car.wheels[i];
            const float axle = i < 2 ? car.frontWheelSpeed : car.rearWheelSpeed;
            w.spinAngle = uint16_t(w.spinAngle + int(axle * 18.2041666f));
            tlPushMatrix(nullptr);
            tlTranslate(mounts[3 * i], car.wheelRadius - w.compression - 0.7f, mounts[3 * i + 2]);
            tlRotateY(int16_t(w.steerAngle));
            tlTransformPoint(wheelContactOffset(i), &w.contactPoint);
            tlRotateX(w.spinAngle);
            drawWheel(model(i));
            tlPopMatrix(1);
        }
    }
    tlPopMatrix(1);
}

// ---- 10. drive-state machine
void runDriveState(const DriveInput& in) {
    CarWork& car = g_CarWork;
    const float remembered = car.acceleratorAtSelection;
    switch (car.driveState) {
    case kDriveNormal: {
        if (in.analogue) {
            // The change is measured over one frame and in either direction: 10 to 80 is 70 and
            // starts a dash. The right trigger is tested first, so it wins when both jump
            // together.
            if (std::abs(int(in.rightTrigger) - int(s_previousRightTrigger)) >= 65) {
                startDash(0);
                break;
            }
            if (std::abs(int(in.leftTrigger) - int(s_previousLeftTrigger)) >= 65) {
                car.driveState = kDriveDrift;
                break;
            }
        }
        if (in.drivePress) {
            car.driveState = kDriveJustSelected;
            car.driveStateTimer = 8;
            // Keeps the pedal value at the moment of the press, so the dash test measures the rise
            // since then and not the absolute position.
            car.acceleratorAtSelection = car.accelerator;
        } else if (in.reversePress) {
            car.driveState = kDriveReverseJustSelected;
            car.driveStateTimer = 10;
        }
        break;
    }
    case kDriveJustSelected:
        if (car.driveStateTimer < 1) {
            car.driveState = kDriveNormal;
            break;
        }
        // The timer starts at 8, so the rise counts only in the five frames where it reads 8 to 4.
        // With buttons, a pedal going from 0.1 to 0.95 rises 0.85 and dashes. This test comes
        // before the drift test and wins over it.
        if (car.driveStateTimer >= 4 && car.accelerator - remembered > (in.analogue ? 0.2f : 0.8f)) {
            startDash(3);
            break;
        }
        if (in.reverseHeld) {
            car.driveState = kDriveDrift;
            requestSE(kDriftSound, 0);
        }
        car.driveStateTimer -= 1;
        break;
    case kDriveDash:
        // The test uses the value before the decrement, so a timer of n gives n dash frames and
        // ends at 0.
        if (car.driveStateTimer-- <= 1) car.driveState = kDriveNormal;
        break;
    case kDriveReverseJustSelected:
        if (car.driveStateTimer < 1) {
            car.driveState = kDriveNormal;
            break;
        }
        // This needs a new press of the drive button, whereas the opposite order above accepts a
        // reverse button that is merely held. The timer of 10 gives ten frames for it.
        if (in.drivePress) {
            car.driveState = kDriveDrift;
            requestSE(kDriftSound, 0);
        }
        car.driveStateTimer -= 1;
        break;
    case kDriveDrift:
        // A timer left over from the selection state limits the drift: entered with 7, it ends on
        // its seventh frame even with both buttons held. At 0, or in the attract demo, only the
        // release test below ends it.
        if (!inAttractDemo() && car.driveStateTimer > 0) {
            if (car.driveStateTimer > 1) {
                car.driveStateTimer -= 1;
                break;
            }
            car.driveStateTimer = 0;
            car.driveState = kDriveNormal;
        }
        // With analogue controls, steering back within 2 of the centre value 128 ends the drift;
        // otherwise both buttons must be up.
        if (in.analogue ? (in.rawSteering >= 126 && in.rawSteering <= 130) : (!in.driveHeld && !in.reverseHeld))
            car.driveState = kDriveNormal;
        break;
    default:
        // A state word from outside the machine (a snapshot) falls back to normal driving.
        car.driveState = kDriveNormal;
        break;
    }
}

// ---- 12. where the car is
void locateCar() {
    CarWork& car = g_CarWork;
    nearestPathPointOfPath(2, 0, &car.roadPathIndex, &car.position);
    if (course_kind == COURSE_ORIGINAL) {
        int32_t area = findAreaOriginal(&car.position, car.areaIndex);
        // A failed search becomes area 0, because the index is passed to the path search below and
        // to the next frame's area search.
        if (area < 0) area = 0;
        car.areaIndex = area;
        g_PlayerLowAreaFlag = (area == 73 || area == 74 || area == 81 || area == 82) && car.position.y < 280.0f;
        findNearestSpecialPath(&car.position, area);
    } else {
        car.areaIndex = findAreaArcade(&car.position, car.areaIndex);
    }
    updateTunnelEnvironment(1, &car.position);
}

// ---- 14. collision reaction
void reactToCollision() {
    // The body's position and velocity were filled at the end of the previous update. What has
    // happened to them since then is taken over into the car here.
    CarWork& car = g_CarWork;
    const uint32_t contact = car.body.contactMask;
    if (!(contact & kReactionContacts)) {
        g_CollisionRetreatCounter = 0;
        return;
    }
    const TlVector& bp = car.body.position;
    // When the body is far from the car, the move is put off and the car only slows, by 0.85 a
    // frame. After five such frames the body's position is accepted however far it is, and the
    // counter stays at 5 until the contact ends.
    if (tlVecDistance(&bp, &car.position) > kRetreatDistance && g_CollisionRetreatCounter <= kRetreatFrames) {
        car.speed *= 0.85f;
        car.velocity.y *= 0.85f;
        rebuildVelocity();
        ++g_CollisionRetreatCounter;
        return;
    }
    // The old x and z move along, so the push does not count as driven displacement. Height is
    // taken only when it differs by less than 18.
    car.position.x = car.startPosition.x = bp.x;
    car.position.z = car.startPosition.z = bp.z;
    if (std::fabs(car.position.y - bp.y) < 18.0f) car.position.y = bp.y;
    const TlVector& d = car.body.velocity;
    // Without horizontal motion there is no direction to take a heading from, so the car just
    // stops.
    if (d.x == 0.0f && d.z == 0.0f) {
        car.speed = 0.0f;
    } else {
        int16_t heading = 0;
        atan2ToAngle(&heading, -d.x, d.z);
        float speed = 0.975f * std::sqrt(d.x * d.x + d.z * d.z);
        // Staying at 14 keeps the result below the 14.5 at which capSpeeds would cut it again.
        if (speed > 14.0f) speed = 14.0f;
        // Traffic contact turns the car's travel to the body's heading. Other contacts keep
        // travelHeading and change only the size and sign of the speed.
        if (contact & kTrafficContacts) {
            car.travelHeading = uint16_t(heading);
            car.speed = speed;
        } else {
            if (contact & kWallContactBit) {
                // Outside the demo a fast wall hit costs more: a displacement of 10 gives 9.75 and
                // then about 6.8, while a speed of 6 becomes 5.1.
                speed *= (!inAttractDemo() && speed > 6.0f) ? 0.7f : 0.85f;
                car.velocity.y *= 0.95f;
            }
            // True when the two headings are more than a quarter turn apart, which is a wrapped
            // difference of 0x4001 to 0xBFFF.
            const bool across = uint16_t(car.travelHeading - heading - 0x4001) < 0x7FFF;
            if (car.speed < 0.0f)
                car.speed = across ? speed : -speed;
            else
                car.speed = across ? -speed : speed;
        }
        // Turns radians per frame into angle units and drops a quarter of the spin: 0.02 becomes
        // 156.
        car.yawRate = int16_t(int(car.basis.angularVelocity.y * 0.75f * 10430.228f));
    }
    car.wheelSpeedFromSpeed = wheelSpeedOf(car.speed, car.wheelRadius);
    if (contact & kDriveEndingContacts) car.driveState = kDriveNormal;
    rebuildVelocity();
}

// ---- 17. yaw
void integrateYaw(float yawTorque) {
    CarWork& car = g_CarWork;
    const bool drift = car.driveState == kDriveDrift;
    // Dividing by two pi gives turns, which the factor 65535 below makes into angle units.
    float acceleration = yawTorque / 6.28318f;
    if (NoGameControllerFlag && !inAttractDemo()) acceleration *= g_TurnRateScale;
    // Less grip means less damping. At full grip and without torque a rate of 1000 falls to about
    // 730, or 830 in a drift; the cap limits the kept share to 0.81 and 0.88.
    float d = 0.1f * (1.0f - car.meanGrip);
    const float cap = drift ? 0.05f : 0.08f;
    if (d > cap) d = cap;
    if (d < 0.0f) d = 0.0f;
    car.yawRate =
        int16_t(int(((drift ? 0.83f : 0.73f) + d) * float(int(acceleration * 65535.0f + float(car.yawRate)))));
    car.basis.angularVelocity.y = float(car.yawRate) * 2.0f * std::numbers::pi_v<float> / 65536.0f;
    if (game_mode == GAME_MODE_IN_GAME &&
        (car.controlState == kCarControlHeld || car.controlState == kCarControlHeldAtStart)) {
        // A held car must not turn, so the rate and the pending impulse are cleared before
        // integrateAngles can add them.
        car.yawRate = 0;
        car.yawImpulse = 0;
    }
}

// ---- 18. angles
void integrateAngles() {
    CarWork& car = g_CarWork;
    car.yaw = uint16_t(car.yaw + car.yawRate + car.yawImpulse);
    int16_t pitch = int16_t(car.pitch + car.pitchRate + car.pitchImpulse);
    int16_t roll = int16_t(car.roll + car.rollRate + car.rollImpulse);
    // Impulses act for one frame. They are cleared after use, and the limits below may set new
    // ones for the next frame.
    car.pitchImpulse = car.yawImpulse = car.rollImpulse = 0;
    bool rollHigh = false, rollLow = false;
    if (pitch > 8448) [[unlikely]] {
        pitch = 8448;
        // Taking the absolute value makes the new rate point inward whatever its old sign: 100 at
        // the upper limit becomes -78. The limits are about 46 degrees for pitch and 55 for roll.
        car.pitchRate = int16_t(-8 + int(-0.7f * float(std::abs(car.pitchRate))));
        car.pitchImpulse = -8;
    } else if (pitch < -8448) [[unlikely]] {
        pitch = -8448;
        car.pitchRate = int16_t(8 + int(0.7f * float(std::abs(car.pitchRate))));
        car.pitchImpulse = 8;
    }
    if (roll > 9984) [[unlikely]] {
        roll = 9984;
        car.rollRate = int16_t(-8 + int(-0.65f * float(std::abs(car.rollRate))));
        car.rollImpulse = -8;
        rollHigh = true;
    } else if (roll < -9984) [[unlikely]] {
        roll = -9984;
        car.rollRate = int16_t(8 + int(0.65f * float(std::abs(car.rollRate))));
        car.rollImpulse = 8;
        rollLow = true;
    }
    // Outside the demo the push back starts before the hard limit, at about 45 degrees of roll and
    // 39 of pitch. At the limit it adds to the impulse already set, making 16 in total.
    if (!inAttractDemo()) {
        if (rollHigh || roll > 8192)
            car.rollImpulse = int16_t(car.rollImpulse - 8);
        else if (rollLow || roll <= -8193)
            car.rollImpulse = int16_t(car.rollImpulse + 8);
        if (pitch >= 7169)
            car.pitchImpulse = int16_t(car.pitchImpulse - 8);
        else if (pitch <= -7169)
            car.pitchImpulse = int16_t(car.pitchImpulse + 8);
    }
    car.pitch = uint16_t(pitch);
    car.roll = uint16_t(roll);
}

// ---- 19. travel heading
void turnTravelHeading() {
    CarWork& car = g_CarWork;
    const float scale = car.driveState == kDriveDrift ? 0.78f : 1.0f;
    const float f = (car.wheels[0].lateralForce + car.wheels[1].lateralForce) * scale;
    const float r = (car.wheels[2].lateralForce + car.wheels[3].lateralForce) * scale;
    // No net side force means a straight path, and the test also keeps the division below valid.
    if (f + r != 0.0f) {
        // The radius comes from speed squared times mass over side force, so the weaker force in a
        // drift widens the turn. Its size is at least 75 in either direction, which also keeps
        // turn from being 0 when the car stands still. At radius 75 a speed of 10 turns the
        // heading by 1390 units, about 7.6 degrees.
        float radius = car.speed * car.speed * 2.15f * car.mass / (f + r);
        if (radius >= 0.0f && radius < 75.0f) radius = 75.0f;
        const float turn = (radius > -75.0f && radius < 0.0f) ? -471.2385f : 6.28318f * radius;
        car.travelHeading = uint16_t(car.travelHeading + int(65535.0f * car.speed / turn));
    }
    // Almost at rest the old direction of travel means nothing, so the car sets off the way it
    // points.
    if (std::fabs(car.speed) <= 0.05f) car.travelHeading = car.yaw;
    if (car.controlState == kCarControlReleaseRequested || car.controlState == kCarControlDriving) {
        rebuildVelocity();
    } else {
        car.velocity = {0.0f, 0.0f, 0.0f};
        car.speed = 0.0f;
        car.wheelSpeedFromSpeed = 0.0f;
        car.frontWheelSpeed = car.rearWheelSpeed = 0.0f;
    }
}

// ---- 21. speedometer
void drawSpeedometer() {
    const CarWork& car = g_CarWork;
    setFont(0);
    setFontScale(1.2f, 1.2f);
    clearPrintBuffer();
    char text[32] = "";
    if (!inAttractDemo()) {
        // A wheel speed of 1000 with a radius of 2 shows 60. The sign is dropped, so reversing
        // shows a positive speed.
        const int kmh = int(0.8f * std::fabs(car.wheelSpeedFromSpeed * car.wheelRadius * 0.037698f));
        std::snprintf(text, sizeof text, "%dkm/h", kmh);
    }
    setFontColors(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
    // Subtracting the text width keeps the right edge at 490 as the number of digits changes.
    printTextAt(540.0f - 50.0f - getTextWidth(text), 425.0f, text);
}

// ---- 22. water entry
void checkWaterEntry() {
    const CarWork& car = g_CarWork;
    if (course_kind != COURSE_ORIGINAL || car.areaIndex >= 52) return;
    // startPosition still holds the previous frame's height, so this is true only on the frame
    // that crosses the water line downwards. It must run before updatePlayerCar overwrites
    // startPosition.
    if (!(car.position.y <= kWaterLine && car.startPosition.y > kWaterLine)) return;
    for (int i = 0; i < kCarWheels; ++i) {
        TlVector at = car.wheels[i].contactPoint;
        at.y = kWaterLine;
        for (float up : {0.5f, 1.0f}) {
            const TlVector v = {car.velocity.x, up, car.velocity.z};
            spawnWheelPuff(&at, &v, kPuffSplash);
        }
    }
}

// ---- 24. engine and tyre sounds
void sendEngineSounds() {
    const CarWork& car = g_CarWork;
    const bool paused = RacePausedFlag == 1;
    const bool odd = (g_EngineSoundCounter & 1) != 0;
    if (driveIsBike()) {
        if (car.controlState == kCarControlReleaseRequested || car.controlState == kCarControlDriving) {
            // The sine adds a slight wobble over eight frames: an engine speed of 3000 gives 46 or
            // 47.
            int value = int(std::fabs(car.engineSpeed * 0.015f) + 1.8f -
                            0.8f * std::sin(2.0f * std::numbers::pi_v<float> * float(frame_count & 7) / 8.0f));
            if (value < 1) value = 1;
            if (value > 127) value = 127;
            if (paused) {
                tlsndIcsControl(0, TLSND_ICS_CONTROL, 0);
                tlsndIcsControl(3, TLSND_ICS_CONTROL, 0);
            } else {
                // Each call updates one of the two bike channels, so both are refreshed every
                // second call.
                tlsndIcsControl(odd ? 0 : 3, TLSND_ICS_CONTROL, value);
            }
        } else {
            tlsndIcsControl(0, TLSND_ICS_CONTROL, 0);
            tlsndIcsControl(3, TLSND_ICS_CONTROL, 0);
        }
    } else {
        const float r = std::fabs(car.engineSpeed);
        // Two slopes meet at 4500, where both give 18. Above that the value climbs faster: 6000
        // gives 51, and the ceiling of 98 comes near 8056.
        int value = r < 4500.0f ? int(r * 0.004f) : int((r - 4500.0f) * 0.0225f) + 18;
        if (value < 1) value = 2;
        if (value > 98) value = 98;
        // Truncation leaves only the peaks of the sine, so the value moves by at most 1. It is
        // added after the ceiling and can therefore reach 99.
        value += int(std::sin(2.0f * std::numbers::pi_v<float> * float(frame_count & 15) / 16.0f));
        if (paused)
            tlsndIcsControl(0, TLSND_ICS_CONTROL, 0);
        else if (odd)
            tlsndIcsControl(0, TLSND_ICS_CONTROL, value);
    }

    bool loose = false;
    for (const CarWheel& w : car.wheels) {
        const int32_t a = w.surfaceAttribute;
        // One wheel on such a surface is enough to replace the skid sound with the loose-surface
        // sound.
        if (a == 3 || a == 8 || a == 9) loose = true;
    }
    int skid = 0;
    if (loose) {
        if (car.frontSlip > 0.3f || car.rearSlip > 0.2f) {
            // While the slip lasts, the level climbs by 0.25 a call and reaches 35 after 140
            // calls, falls to 5 over 30 more, then holds there in state 3.
            switch (g_LooseSoundState) {
            case 0:
                g_LooseSoundLevel = 0.0f;
                g_LooseSoundState = 1;
                [[fallthrough]];
            case 1:
                g_LooseSoundLevel += 0.25f;
                if (g_LooseSoundLevel >= 35.0f) g_LooseSoundState = 2;
                break;
            case 2:
                g_LooseSoundLevel -= 1.0f;
                if (g_LooseSoundLevel <= 5.0f) g_LooseSoundState = 3;
                break;
            default: break;
            }
        } else {
            // The level fades by 1 a call and the state is kept until it reaches 0, so slipping
            // again before then resumes the same stage.
            g_LooseSoundLevel -= 1.0f;
            if (g_LooseSoundLevel <= 0.0f) {
                g_LooseSoundLevel = 0.0f;
                g_LooseSoundState = 0;
            }
        }
    } else {
        g_LooseSoundState = 0;
        g_LooseSoundLevel = 0.0f;
        if (car.frontSlip > 0.5f || car.rearSlip > 0.35f) {
            // Each slip is scaled so that its threshold gives 0 and a slip of 1 gives 1; the
            // larger one counts. A front slip of 0.8 with little at the rear gives 54.
            const float a = (car.frontSlip - 0.5f) * 2.0f, b = (car.rearSlip - 0.35f) / 0.65f;
            skid = int((a > b ? a : b) * 90.0f);
            if (skid > 127) skid = 127;
        }
    }
    if (paused) {
        tlsndIcsControl(1, TLSND_ICS_CONTROL, 0);
        tlsndIcsControl(2, TLSND_ICS_CONTROL, 0);
    } else if (odd) {
        tlsndIcsControl(1, TLSND_ICS_CONTROL, loose ? 0 : skid);
    } else {
        tlsndIcsControl(2, TLSND_ICS_CONTROL, int(g_LooseSoundLevel));
    }
    ++g_EngineSoundCounter;
}

// ---- 26. streaming look-ahead
void requestAreasAhead() {
    const CarWork& car = g_CarWork;
    auto ahead = [&car](float distance, int32_t heading, float margin) {
        float s = 0.0f, c = 0.0f;
        tlSinCos(heading, &s, &c);
        request_areas_in_view(car.position.x + s * distance, car.position.y, car.position.z + c * distance, margin);
    };
    // In ordinary play the request follows the direction of travel, not the nose, so a drifting
    // car loads what it is moving towards. The arena requests nothing.
    if (!inAttractDemo() && !g_GameLinks.isReplayPlayback()) {
        if (course_kind != COURSE_ARENA) ahead(600.0f, car.travelHeading, 1800.0f);
        return;
    }
    switch (g_LookAheadMode) {
    case 1: ahead(200.0f, car.travelHeading, 520.0f); break;
    case 2: ahead(220.0f, int32_t(car.travelHeading) - 3072, 560.0f); break;
    case 3: ahead(30.0f, car.travelHeading, 50.0f); break;
    default: break;
    }
}

} // namespace

int16_t steeringAngleFromInput(float s) {
    // The first 0.04 of input is dead. The next 0.06 follows a square curve that meets the
    // straight line at 0.06, so there is no step: an input of 0.07 leaves 0.03, which becomes
    // 0.015 and steers 67.
    float e = float(std::fabs(s) - 0.04f);
    if (e < 0.0f) e = 0.0f;
    if (e < 0.06f) e = e * e / 0.06f;
    // The product is taken in double: 0.96 in single precision lies just below 0.96, so a
    // full input steers 4319, not 4320.
    int angle = int(double(e) * 9000.0 * 0.5);
    // Positive input gives a negative angle. The limits below matter only for inputs slightly
    // beyond 1.
    if (s > 0.0f) angle = -angle;
    if (angle > 4352) angle = 4352;
    if (angle < -4352) angle = -4352;
    return int16_t(angle);
}

float acceleratorPedal(float value) {
    // The scaled input is rounded to single precision before the offset, so an input of
    // 1/6 comes to exactly 0.
    const float p = float(double(value) * 1.2) - 0.2f;
    return p < 0.0f ? 0.0f : (p > 1.0f ? 1.0f : p);
}

float brakePedal(float value) {
    // Inputs up to about 0.23 give no braking and 1 gives full braking; 0.5 gives 0.35.
    const float p = float(double(value) * 1.3) - 0.3f;
    return p < 0.0f ? 0.0f : (p > 1.0f ? 1.0f : p);
}

void capCarSpeeds() { capSpeeds(); }

// The pattern affects only the vibration. A call during a dash restarts its full time.
void startDash(int pattern) {
    CarWork& car = g_CarWork;
    car.driveState = kDriveDash;
    car.driveStateTimer = kDashFrames;
    requestSE(kDashSound, 0);
    requestVibration(g_PadState[0].controllerType, kDashVibrationLevel, pattern);
}

void updatePlayerCar() {
    CarWork& car = g_CarWork;
    // A record without its tables (never set up) has nothing to drive.
    if (car.wheelMounts == nullptr || car.contactPoints == nullptr) return;

    int wheelsWithoutGround = 0;
    // Ground correction and recovery come before drawing, so a sunken car is not shown below the
    // road.
    sinkTest(&wheelsWithoutGround);
    if (wheelsWithoutGround == kCarWheels) [[unlikely]]
        recoverOffCourse();
    capSpeeds();
    drawCar();
    g_GameLinks.replay_control(5);

    const DriveInput in = readInput();
    car.steeringAngle = steeringAngleFromInput(g_PadSteer);
    car.accelerator = acceleratorPedal(g_PadAccel);
    car.brake = brakePedal(g_PadBrake);
    if (car.controlState == kCarControlHeld || car.controlState == kCarControlHeldAtStart) {
        car.clutchEngaged = 0;
    } else if (car.controlState == kCarControlReleaseRequested) {
        car.clutchEngaged = 1;
        // The release request lasts one update: from here on the frame already counts as driving.
        car.controlState = kCarControlDriving;
    }
    if (g_DashCooldown > 0) --g_DashCooldown;
    runDriveState(in);
    // Stored in every drive state, so the next comparison spans exactly one frame even after a
    // dash or drift.
    s_previousRightTrigger = in.rightTrigger;
    s_previousLeftTrigger = in.leftTrigger;
    // The cut comes after the drive-state machine, which therefore still sees the full pedal and
    // can start a dash while the car is held.
    if (car.controlState == kCarControlHeld) car.accelerator *= 0.01f;

    locateCar();
    checkSpecialObjects(1, &car.position);
    // The reaction may replace speed, heading and yaw rate, so it comes before the tyre and angle
    // steps that build on them.
    reactToCollision();
    foldTravelHeading();
    const float yawTorque = updateCarTyres(in.driveHeld, in.reverseHeld);
    integrateYaw(yawTorque);
    integrateAngles();
    turnTravelHeading();
    updateCarSuspension();
    if (g_SpeedometerFlag) [[unlikely]]
        drawSpeedometer();
    checkWaterEntry();

    car.body.position = car.position;
    // The body's velocity is the real displacement of this frame, including changes that the
    // velocity field does not show. It must be taken before startPosition is overwritten below.
    car.body.velocity = {car.position.x - car.startPosition.x, car.position.y - car.startPosition.y,
                         car.position.z - car.startPosition.z};
    // Only the yaw part, set by integrateYaw, is carried into the next frame.
    car.basis.angularVelocity.x = car.basis.angularVelocity.z = 0.0f;
    car.startPosition = car.position;
    car.startPitch = car.pitch;
    car.startYaw = car.yaw;
    car.startRoll = car.roll;
    addDrivenDistance(tlVecLength(&car.body.velocity));

    if (game_mode == GAME_MODE_IN_GAME && !g_GameLinks.isReplayPlayback()) sendEngineSounds();
    updateCarSurfaceEffects(car.wheels, &car.velocity);
    updateSparks();
    requestAreasAhead();
}
