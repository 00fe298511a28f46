#pragma once
// The customer seated in the taxi: its mood through the ride (talking and pointing the way,
// looking back, crashes, cheers, worry and the jump-out), the sixteen ride reactions, the
// sway of a seated body with the taxi's accelerations, and the ride-timer digits that fly
// from the passenger to the HUD.
#include <cstdint>

#include "game/world/people/Motion.h"

struct PersonWork;
struct CustomerEvent;

enum RideReaction : int32_t {
    kRideIdle = 0,
    kRideTalk = 1,
    kRideTalkHold = 2,
    kRideTalkEnd = 3,
    kRideWorried = 4,
    kRideScaredA = 5,
    kRideScaredB = 6,
    kRideFidgetA = 7,
    kRideFidgetB = 8,
    kRideLook = 9,
    kRideLeave = 10,
    kRideLookBack = 11,
    kRideLookForward = 12,
    kRideCrash = 13,
    kRideBump = 14,
    kRideCheer = 15,
    kRideReactions = 16,
};

// Motions the game names by address.
constexpr uint32_t kWorriedMotion = 0x0C945094u;
constexpr uint32_t kFidgetMotionA = 0x0C91D170u;
constexpr uint32_t kFidgetMotionB = 0x0C91C4BCu;
constexpr uint32_t kLookBackMotion = 0x0C979F64u;
constexpr int32_t kCheerSE = 2473;
constexpr uint32_t kCrashContactMask = 0x80007FFEu;
constexpr uint32_t kBumpContactMask = 0x1F0000u;

// The ride motion sets of the kit's table: name, count.
#define ZV_RIDE_MOTION_SETS(X)                         \
    X(SeatedIdle, 4)   /* by the posture bits 12-13 */ \
    X(PointNear, 8)    /* by sector */                 \
    X(PointChatter, 8) /* by sector */                 \
    X(PointFollow, 16) /* near, then chatter */        \
    X(ScaredA, 2)                                      \
    X(ScaredB, 2)                                      \
    X(Look, 8) /* by sector */                         \
    X(Leave, 4)                                        \
    X(Crash, 5)                                        \
    X(Bump, 11)                                        \
    X(Cheer, 4) /* stunt level 0-3 */
enum RideMotionSet : int {
#define ZV_X(name, count) kRideSet##name,
    ZV_RIDE_MOTION_SETS(ZV_X)
#undef ZV_X
        kRideMotionSetCount
};
int rideMotionSetCount(int set);
int rideMotionRows();
uint32_t rideMotion(int set, int index);

constexpr int kSwayTags = 7;
struct SeatSway {
    MotionPose pose;
    float heightVelocity;
    float angleVelocity[5];
    int32_t primed; // the pose holds a drawn frame
};
extern SeatSway g_SeatSway[kSwayTags];
extern int32_t g_StuntCheerLevel;

struct RideTimerPanel {
    int32_t state; // 0-5
    float x, y;
    float vx, vy;
    float swirl;
    float scale;
};
extern RideTimerPanel g_RideTimerPanel;

// The riding step of a customer whose event is in its ride state.
void ridingStep(CustomerEvent* customer);
void startRideReaction(PersonWork* person, int reaction);
// The demo timelines' passenger while it rides: the collision and look-back reactions.
void demoRideStep(PersonWork* person);
void updateSeatedPerson(PersonWork* person);
void cheerPassenger(int level);
void stepRideTimerPanel(CustomerEvent* customer);
void drawSeatedPerson(PersonWork* person, const MotionPose* pose, float lean);
// The next reaction after the worried one, by the slow limit.
int worriedFollowUp(int32_t slowLimit);
// The ride-timer panel's pulsing scale in its last state, for the time left.
float rideTimerPulse(int32_t rideTimer, float scale);
