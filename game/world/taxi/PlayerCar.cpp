/*
 * Holds the player's car record with the tables that distinguish the handling sets, and prepares
 * both for a race. The driver index and layout variant must be chosen before initPlayerCar, which
 * derives the handling set, start pose, mass, wheel state and engine sound from them. After that,
 * the small functions at the end read or change the shared record and a few globals beside it:
 * they start dashes and drifts, report speed and gear, and add load to wheels.
 */
#include "game/world/taxi/PlayerCar.h"
#include <cmath>

#include "game/core/GameLinks.h"
#include "game/world/rides/GameClock.h"
#include "game/world/scene/GameCamera.h"
#include "game/world/minigames/BoxGames.h"
#include "game/menus/Records.h"
#include "game/menus/DriverSelect.h"
#include "game/core/GameState.h"
#include "game/core/SaveData.h"
#include "game/emulation/sound/SoundEffects.h"
#include "game/world/CollisionBodies.h"
#include "game/core/RoadPaths.h"
#include "game/world/WorldSound.h"
#include "game/world/taxi/CarEffects.h"
#include "game/world/taxi/PlayerDrive.h"

// The record needs a fixed address: its collision body is registered by pointer, and that body
// points back at the basis stored in the same record.
CarWork g_CarWork;
int32_t g_PlayerDriverIndex = 0;
int32_t g_PlayerLayoutVariant = 0;
int32_t g_PlayerGroundAttribute = 0;
int32_t g_PlayerLowAreaFlag = 0;
CarSuspension g_CarSuspension;
int32_t g_SpeedometerFlag = 0;
// While this is not zero, zorkyDash refuses to start another dash.
int32_t g_DashCooldown = 0;
int32_t g_UltraDashTimer = 0;
float g_TurnRateScale = 1.0f;
int32_t g_SinkCounter = 0;

uint8_t SpeedometerOptionByte = 0;
// Selects the start place on courses other than the arena and the Original city; placeAtStart
// handles 0, 1 and 2.
int32_t PlayerStartMode = 0;

// clang-format off
const float kWheelMountTable[kHandlingSets][kHandlingPointFloats] = {
    {6.9f, 2.84f, 15.5f,  -6.9f, 2.84f, 15.5f,  6.5f, 2.84f, -15.5f,  -6.5f, 2.84f, -15.5f},
    {6.9f, 2.84f, 15.25f, -6.9f, 2.84f, 15.25f, 6.5f, 2.84f, -15.25f, -6.5f, 2.84f, -15.25f},
    {6.6f, 2.84f, 14.6f,  -6.6f, 2.84f, 14.6f,  6.9f, 2.84f, -14.6f,  -6.9f, 2.84f, -14.6f},
    {6.8f, 2.84f, 14.5f,  -6.8f, 2.84f, 14.5f,  7.1f, 2.84f, -14.5f,  -7.1f, 2.84f, -14.5f},
    {6.5f, 3.6f,  13.5f,  -6.5f, 3.6f,  13.5f,  6.5f, 3.6f,  -15.5f,  -6.5f, 3.6f,  -15.5f},
};

// Each row holds four x, y, z points in wheel order: the front pair, then the rear pair, with
// positive x first in each. Cars must point at these rows and not at copies, since the snapshot
// code recognises a row by its address.
const float kContactPointTable[kHandlingSets][kHandlingPointFloats] = {
    {7.4f, 4.0f, 16.0f,  -7.4f, 4.0f, 16.0f,  7.0f, 4.0f, -20.0f,  -7.0f, 4.0f, -20.0f},
    {7.4f, 4.0f, 16.25f, -7.4f, 4.0f, 16.25f, 7.0f, 4.0f, -19.75f, -7.0f, 4.0f, -19.75f},
    {6.9f, 4.0f, 15.0f,  -6.9f, 4.0f, 15.0f,  6.9f, 4.0f, -17.0f,  -6.9f, 4.0f, -17.0f},
    {7.1f, 4.0f, 15.0f,  -7.1f, 4.0f, 15.0f,  7.1f, 4.0f, -17.5f,  -7.1f, 4.0f, -17.5f},
    {7.3f, 4.0f, 14.0f,  -7.3f, 4.0f, 14.0f,  7.3f, 4.0f, -14.0f,  -7.3f, 4.0f, -14.0f},
};

// The last row lists 7 values where the others list 14; the language fills the rest with 0.
const uint32_t kModelListTable[kHandlingSets][kCarModelEntries] = {
    {0x0C3A15F0, 0x0C3A2540, 0x0C3A34F0, 0x0C3A4440, 0x0C3938E8, 0x0C3B1220, 0x0C3B46C8,
     0x0C3B0F20, 0x0C3B10A0, 0x0C3A53F0, 0x0C3A5A30, 0x0C3B0240, 0x0C3B0880, 0x0C3A60D0},
    {0x0C3A15F0, 0x0C3A2540, 0x0C3A34F0, 0x0C3A4440, 0x0C3C0CE8, 0x0C3DE628, 0x0C3DFDC8,
     0x0C3DE328, 0x0C3DE4A8, 0x0C3A53F0, 0x0C3A5A30, 0x0C3B0240, 0x0C3B0880, 0x0C3D32E0},
    {0x0C40FB50, 0x0C4109C8, 0x0C4118A0, 0x0C412718, 0x0C3FF3C0, 0x0C421D18, 0x0C421ED8,
     0x0C421A18, 0x0C421B98, 0x0C4135F0, 0x0C413B58, 0x0C420EE8, 0x0C421450, 0x0C414120},
    {0x0C3EFA70, 0x0C3F08E8, 0x0C3F17C0, 0x0C3F2638, 0x0C3E1568, 0x0C3FD880, 0x0C3FE620,
     0x0C3FD580, 0x0C3FD700, 0x0C3F3510, 0x0C3F3A78, 0x0C3FCAB0, 0x0C3FD018, 0x0C3F3FE0},
    {0x0C3BD538, 0x0C3BD538, 0x0C3BE3B0, 0x0C3BE3B0, 0x0C3B7C10, 0x0C3C09E8, 0x0C3C0B68},
};
// clang-format on

const CarSuspension kCarSuspensionSet = {23.0f, 24.0f, 0.18f, 0.175f, 4.2f, 3.5f, 0.0f};
// initPlayerCar copies one of these two sets into g_CarSuspension, so changing the live values
// leaves the constants alone.
const CarSuspension kBikeSuspensionSet = {27.0f, 26.0f, 0.1f, 0.095f, 2.8f, 2.3f, 0.0f};

namespace {

// A sound channel, the cue bound to it and its volume factor, which initEngineSound scales by the
// player's volume option.
struct EngineChannel {
    int channel;
    int cue;
    float factor;
};
constexpr EngineChannel kCarEngineChannels[] = {{0, 1024, 55.0f}, {1, 256, 103.0f}, {2, 257, 85.0f}};
// Channels 1 and 2 match the car table; channel 0 takes another cue and channel 3 is added. For a
// car, initEngineSound sends nothing to channel 3.
constexpr EngineChannel kBikeEngineChannels[] = {{0, 768, 120.0f}, {3, 769, 120.0f}, {1, 256, 103.0f}, {2, 257, 85.0f}};

// Start positions of the Original city.
constexpr TlVector kOriginalAltStart = {-1087.71f, 102.08f, -6556.46f};
// Belongs with the yaw, pitch and roll set for it in placeAtStart, so the position and those
// angles have to change together.
constexpr TlVector kOriginalStart = {288.46f, 2304.12f, 4535.49f};

// Reads a point of the first road path, stored as flat x, y, z triples. An index past the end is
// clamped: point 100 of a 60-point path gives point 59, floats 177 to 179. A negative index is not
// clamped, so callers must not pass one. With no usable path, *out keeps its value.
bool roadPathPoint(int32_t point, bool last, TlVector* out) {
    if (g_RoadPaths == nullptr || g_RoadPathCount <= 0) return false;
    const RoadPath& path = g_RoadPaths[0];
    if (path.points == nullptr || path.count == nullptr || *path.count <= 0) return false;
    const int32_t n = *path.count;
    const int32_t i = last ? n - 1 : (point < n ? point : n - 1);
    *out = {path.points[3 * i], path.points[3 * i + 1], path.points[3 * i + 2]};
    return true;
}

void placeAtStart(bool bike) {
    CarWork& car = g_CarWork;
    // The small lift above the stored start height, lower for the bike.
    const float e = bike ? 0.1f : 0.2f;
    car.pitch = car.yaw = car.roll = 0;
    // The origin is also the fallback: if no path or demo position is available, the offsets below
    // are applied to it.
    TlVector p{0.0f, 0.0f, 0.0f};
    switch (course_kind) {
    case COURSE_ARENA:
        getBoxStartPoint(&p);
        p.y += 50.0f;
        car.yaw = 0;
        break;
    case COURSE_ORIGINAL:
        if (g_PlayerLayoutVariant == 1) {
            p = kOriginalAltStart;
            p.y += e;
            car.yaw = 0x0C69;
        } else {
            p = kOriginalStart;
            p.y += e;
            car.yaw = 0x349F;
            // As signed 16-bit values, this pitch is -1946 and the roll below is -372.
            car.pitch = 0xF866;
            car.roll = 0xFE8C;
        }
        break;
    default:
        switch (PlayerStartMode) {
        case 0:
            roadPathPoint(100, false, &p);
            p.y += 20.0f;
            car.yaw = 0x4000;
            break;
        case 1:
            // Layout variant 1 starts near the beginning of the path, except in mini game 15,
            // which uses the last point like the other variants.
            if (g_PlayerLayoutVariant == 1 && mini_game_number != 15) {
                roadPathPoint(2, false, &p);
                p.z -= 140.0f;
                p.y += e;
                car.yaw = 0xD000;
            } else {
                roadPathPoint(0, true, &p);
                p.z += 135.0f;
                p.y += e;
                car.yaw = 0x5000;
            }
            break;
        case 2:
            if (const TlVector* demo = g_GameLinks.get_demo_start_position()) p = *demo;
            p.y += 20.0f;
            car.yaw = 0x4000;
            break;
        default: break;
        }
        break;
    }
    car.position = p;
}

} // namespace

// The bike test comes first, so a bike driver's index is not used as a row number. A negative
// index falls back to set 0; other indices select the row directly and must lie below
// kHandlingSets.
int handlingSetOf(int32_t driverIndex) {
    if (isBikeDriver(driverIndex)) return kBikeHandlingSet;
    return driverIndex < 0 ? 0 : driverIndex;
}

void initEngineSound() {
    const float option = float(g_SaveData.option(OPT_SE_VOLUME));
    auto set = [option](const EngineChannel& c) {
        // Volume is option / 4 x factor, cut to an integer: with factor 55, option 4 gives 55 and
        // option 2 gives 27.5, sent as 27.
        tlsndIcsControl(c.channel, TLSND_ICS_BIND_GROUP, c.cue);
        tlsndIcsControl(c.channel, TLSND_ICS_GROUP_VOLUME, int(option / 4.0f * c.factor));
    };
    if (isBikeDriver(g_PlayerDriverIndex)) {
        for (const EngineChannel& c : kBikeEngineChannels) set(c);
    } else {
        for (const EngineChannel& c : kCarEngineChannels) set(c);
    }
    g_EngineSoundCounter = 0;
    g_LooseSoundState = 0;
    g_LooseSoundLevel = 0.0f;
}

// Rebuilds the record from nothing. The order matters: the old body is unregistered, the record
// cleared, the tables and suspension chosen, the car placed, and the new body registered once its
// position and basis are set.
void initPlayerCar() {
    CarWork& car = g_CarWork;
    const bool bike = isBikeDriver(g_PlayerDriverIndex);
    const int set = handlingSetOf(g_PlayerDriverIndex);

    // A race start leaves nothing of the last race's record behind.
    unregisterCollisionBody(&car.body);
    // Clearing must follow the unregistering, because the collision body and its slot are part of
    // the record and are wiped with it.
    car = CarWork{};

    g_SpeedometerFlag = SpeedometerOptionByte;
    g_SinkCounter = 0;
    g_CollisionRetreatCounter = 0;
    g_LookAheadMode = 1;
    car.controlState = kCarControlHeldAtStart;
    car.countingFlag = 0;
    car.reserved0 = 2;
    car.roadPathIndex = 0;
    car.areaIndex = -1;

    car.wheelMounts = kWheelMountTable[set];
    car.contactPoints = kContactPointTable[set];
    car.modelList = kModelListTable[set];
    g_CarSuspension = bike ? kBikeSuspensionSet : kCarSuspensionSet;

    placeAtStart(bike);

    // Keeps the pose just computed by placeAtStart as the start pose; the travel heading begins
    // equal to the nose's yaw.
    car.startPosition = car.position;
    car.startPitch = car.pitch;
    car.startYaw = car.yaw;
    car.startRoll = car.roll;
    car.travelHeading = car.yaw;
    // Gear 0 is reverse, so 1 is the first forward gear.
    car.gear = 1;
    car.clutchEngaged = 0;

    // Car drivers share these figures; what varies between their sets is the table rows chosen
    // above.
    car.mass = bike ? 214.28572f : 204.08163f;
    car.wheelRadius = bike ? 3.6f : 2.87f;
    car.frontAxle = bike ? 14.5f : 15.5f;
    car.rearAxle = bike ? 13.5f : 17.5f;
    car.bodyLength = bike ? 32.0f : 40.0f;
    car.bodyWidth = 25.0f;
    car.bodyHeight = bike ? 11.0f : 15.0f;
    const float h2 = car.bodyHeight * car.bodyHeight;
    const float l2 = car.bodyLength * car.bodyLength;
    const float w2 = car.bodyWidth * car.bodyWidth;
    // Moment of inertia of a solid box, mass x (a² + b²) / 12 over the two sides across the axis,
    // stored inverted. For a car, pitch uses 15² + 40² = 1825, giving about 31037 and an inverse
    // near 0.0000322. Mass and dimensions must already be set and not zero.
    car.inversePitchInertia = 1.0f / (car.mass * (h2 + l2) / 12.0f);
    car.inverseYawInertia = 1.0f / (car.mass * (l2 + w2) / 12.0f);
    car.inverseRollInertia = 1.0f / (car.mass * (h2 + w2) / 12.0f);
    car.reserved4[0] = 1.0f;
    car.reserved4[1] = 0.0f;
    car.frontGrip = car.rearGrip = car.meanGrip = 1.0f;

    for (int i = 0; i < kCarWheels; ++i) {
        CarWheel& w = car.wheels[i];
        w.surfaceAttribute = 1;
        w.previousAttribute = 1;
        // Reads the suspension set chosen above, so that copy has to come before this loop.
        w.compression = g_CarSuspension.restLength;
        // Each wheel begins with a quarter of the mass, so the four loads add up to the whole car.
        w.gripLoad = car.mass * 0.25f;
        w.suspensionLoad = car.mass * 0.25f;
        const bool front = i < 2;
        // The shares add up to 1 over the four wheels: 2 x 0.115 + 2 x 0.385 for a car, 2 x 0.08 +
        // 2 x 0.42 for the bike. Changing one axle means balancing the other.
        w.torqueShare = front ? (bike ? 0.08f : 0.115f) : (bike ? 0.42f : 0.385f);
    }

    // The body keeps its own copy of the position, and clearing the record removed its basis
    // pointer, so both are restored before registration.
    car.body.position = car.position;
    car.body.basis = &car.basis;
    registerCollisionBody(&car.body, 0);

    initEngineSound();
    init_water_level();
    initSparks();
    initCarEffects();

    // These globals lie outside CarWork, so clearing the record does not reset them.
    g_PlayerGroundAttribute = 0;
    g_PlayerLowAreaFlag = 0;
    g_UltraDashTimer = 0;
    g_TurnRateScale = 1.0f;
    g_DashCooldown = 0;
}

void zorkyDash() {
    CarWork& car = g_CarWork;
    // The speed limit is inclusive, so exactly 10.0 still starts a dash, and so does rolling
    // backwards, where speed is negative.
    if (car.driveState == kDriveDash || g_DashCooldown != 0 || car.speed > 10.0f) return;
    g_DashCooldown = kDashCooldownFrames;
    startDash(3);
}

void superDrift() {
    CarWork& car = g_CarWork;
    // The absolute value lets a reversing car drift too, and the negated comparison also turns
    // away a NaN speed. Past this test the drift replaces whatever drive state was active, a dash
    // included.
    if (!(std::fabs(car.speed) > 0.05f)) return;
    car.driveState = kDriveDrift;
    car.driveStateTimer = kDriftFrames;
    requestSE(kDriftSound, 0);
}

void ultraDash() {
    // Takes effect during a dash, and just while the timer is 0, so repeated calls do not restart
    // the 45 count.
    if (g_CarWork.driveState == kDriveDash && g_UltraDashTimer == 0) g_UltraDashTimer = 45;
}

float getPlayerSpeed() { return g_CarWork.speed; }
int getPlayerGear() { return g_CarWork.gear; }
// Stored as given; callers keep it within the gear table, 0 to 5.
void setPlayerGear(int gear) { g_CarWork.gear = gear; }
int isPlayerDashing() { return g_CarWork.driveState == kDriveDash ? 1 : 0; }
void setTurnRateScale(float scale) { g_TurnRateScale = scale; }
int getPlayerDriverIndex() { return g_PlayerDriverIndex; }

// Stores the choice alone; tables, masses and engine sound follow at the next initPlayerCar.
void setPlayerDriverIndex(int driver) { g_PlayerDriverIndex = driver; }

void setPlayerLayoutVariant(int variant) { g_PlayerLayoutVariant = variant; }

// True for any nonzero variant, whereas placeAtStart tests for exactly 1.
bool AnotherDayFlag() { return g_PlayerLayoutVariant != 0; }

void resetPlayerDriver() {
    g_PlayerDriverIndex = 0;
    g_PlayerLayoutVariant = 0;
}

// initPlayerCar sets this flag back to 0, so a value set before it is lost.
void setPlayerUnderwater(int value) { g_PlayerLowAreaFlag = value; }

// Splits a load over the wheels by two weights from 0 to 1: side moves it from wheels 0 and 2 to 1
// and 3, frontBack from the front pair to the rear. With side 0.25, frontBack 0.5 and load 100,
// wheels 0 and 2 gain 37.5 each, wheels 1 and 3 gain 12.5. The parts sum to the load and add to
// what extraLoad already holds.
void applyWheelLoad(float side, float frontBack, float load) {
    CarWheel* w = g_CarWork.wheels;
    w[0].extraLoad += (1.0f - side) * (1.0f - frontBack) * load;
    w[1].extraLoad += side * (1.0f - frontBack) * load;
    w[2].extraLoad += (1.0f - side) * frontBack * load;
    w[3].extraLoad += side * frontBack * load;
}
