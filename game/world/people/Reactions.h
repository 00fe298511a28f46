#pragma once
// The taxi's driver (or the bike's rider) and its reaction state machine, the voices that
// go with the people's actions, the taxi outline the people dodge, and the race world's
// start and per-frame hooks of the people.
#include <cstdint>

#include "game/emulation/graphics/TlTypes.h"
#include "game/world/people/Motion.h"

struct PersonWork;

constexpr int kDriverReactions = 10;
constexpr int kRiderReactions = 9;

enum DriverReaction : int32_t {
    kReactionRest = 0,
    kReactionLookBack = 1,
    kReactionGetIn = 2,
    kReactionTalk = 3,
    kReactionDelivery = 4,
    kReactionHurry = 5,
    kReactionRaceStart = 6,
    kReactionStrong = 7,
    kReactionCheer = 8,
    kReactionHorn = 9,
};

struct DriverWork {
    int32_t driverKind; // 1-4
    int32_t reaction;
    int32_t subState;
    PersonWork* passenger; // or &g_MarkerPassenger for the hurry call
    int32_t argument;
    uintptr_t motion;
    float frame;
    MotionPose pose;
    MotionPose targetPose;
    uintptr_t targetMotion;
    float targetFrame;
    float blendFrame;
    float blendLength;
    int32_t eyeCursor;
    int32_t mouthCursor;
    uint32_t flags;
};

// Flag word bits.
constexpr uint32_t kDriverBlending = 1u << 0;
constexpr uint32_t kDriverRested = 1u << 1;
constexpr uint32_t kDriverDoorRight = 1u << 2;
constexpr int kDriverApproachShift = 3;
constexpr uint32_t kDriverApproachMask = 3u << kDriverApproachShift;
constexpr uint32_t kDriverPassengerSat = 1u << 5;
constexpr uint32_t kDriverPassengerAboard = 1u << 6;
constexpr uint32_t kDriverRider = 1u << 7;
constexpr int kDriverWaitShift = 8;

extern DriverWork g_DriverWork;
// Stands for "a passenger" in the hurry call without being one.
extern PersonWork g_MarkerPassenger;

struct PassengerRecord {
    uint16_t heading; // toward the routing target, published by the customer event
    uintptr_t lookMotion;
    int32_t motionFlag; // cleared at race start
};
extern PassengerRecord g_PassengerRecord;

constexpr int kTaxiOutlinePoints = 34;
// The taxi's outline in world space at the last driver step, and how far each point moved
// since the step before (zero before the first step after a reset).
struct TaxiOutline {
    TlVector points[kTaxiOutlinePoints];
    TlVector moves[kTaxiOutlinePoints];
};
// Only people standing near the taxi read the outline, so a step keeps the taxi's body
// frame and the points are worked out the first time they are asked for after it.
const TaxiOutline& taxiOutline();
// False when no point of the outline that moved at the last step can lie within `reach` of
// `p` (a bound from the taxi's position, its frame and the outline's extent, so it needs no
// outline point).
bool mayReachTaxiOutline(const TlVector& p, float reach);

// The taxi's recent motion (positions, velocities, acceleration) and its body axes.
struct TaxiHistory {
    TlVector positions[3];
    TlVector velocity;
    float speed; // length of velocity
    TlVector previousVelocity[2];
    TlVector acceleration;
    TlVector side, up, forward;
    bool primed;
};
extern TaxiHistory g_TaxiHistory;

// Named driver motions.
constexpr uint32_t kDriverSteerMotion = 0x0C8E4D64u;
constexpr uint32_t kDriverResetMotion = 0x0C8E2204u;
constexpr uint32_t kDriverLookBackMotion = 0x0C8AC34Cu;
constexpr uint32_t kDriverTalkMotionA = 0x0C8EAF88u;
constexpr uint32_t kDriverTalkMotionB = 0x0C8D2EECu;
constexpr uint32_t kDriverHurryMarkerMotion = 0x0C8E3D50u;
constexpr uint32_t kDriverHurryMotion = 0x0C8D62BCu;
constexpr uint32_t kDriverStrongMotion = 0x0C8E5AF8u;
constexpr uint32_t kDriverCheerMotion = 0x0C8A6B30u;
constexpr uint32_t kDriverHornMotion = 0x0C8D5798u;
constexpr uint32_t kDriverSeatedMotion = 0x0C8E8E0Cu;
constexpr uint32_t kDriverShortDeliveryA = 0x0C8D1824u;
constexpr uint32_t kDriverShortDeliveryB = 0x0C8D2488u;
inline constexpr uint32_t kDriverStartMotions[4] = {0x0C880000u, 0x0C881D84u, 0x0C8A3428u, 0x0C8A55ACu};
constexpr uint32_t kCrankModel = 0x0C3BFFE0u;
constexpr uint32_t kPedalModelA = 0x0C3C05A8u;
constexpr uint32_t kPedalModelB = 0x0C3C07C8u;

void initRaceWorld();
void updateDriverAndLandmarks();
void hurryFromHud();
void updateArcadeUnderwater();
void startDriverReaction(int reaction, PersonWork* passenger, int32_t argument);
void stepDriver();
void resetDriver();
// The steering frame of the rest reaction for a steering angle.
float steeringFrame(int32_t steeringAngle);
float lookBackFrame(int32_t steeringAngle);

// The crowds' seven further poses and look records, reset at race start.
constexpr int kCrowdPoses = 7;
struct CrowdLook {
    int32_t target;
    int32_t angle;
    int32_t counter;
};
extern MotionPose g_CrowdPoses[kCrowdPoses];
extern CrowdLook g_CrowdLooks[kCrowdPoses];
// The driver kind's face texture offsets (eye u, v, mouth u, v); like the people's, read by no
// drawing step (the model layer's texture-coordinate overrides are never filled).
extern float g_DriverFaceOffsets[4];

// The two random draws of the frame, the voices' random bits and draws.
extern int32_t g_PeopleRandom[2];

// Voice selection.
void voiceGetIn(PersonWork* person);
void voiceGetOut(PersonWork* person, int specialDoorMotion);
void voiceDestination(PersonWork* person, int destinationId);
// `pointingMotion`: the talk's pointing motion as the follow-up set numbers it, 0-7 the
// near-destination pointings and 8-15 the others, each by its 45-degree sector.
void voiceRideReaction(PersonWork* person, int pointingMotion);
void voiceCrash(PersonWork* person, int level);
void voiceChatter(PersonWork* person);
void voiceJumpOut(PersonWork* person);
void voiceHurry();
void sePersonCall(PersonWork* person);
void voiceWave(PersonWork* person);
void voiceWalk(PersonWork* person);
