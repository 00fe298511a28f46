#pragma once
// People on foot: the person block every customer and the demo timelines' passenger is
// built on, its seven states (wait and wave, walk to the taxi, get in, ride, get out, jump
// out, dodge), the nine character slots that give a person a curve-motion pose, its
// drawing, the dodge test against the taxi, the customer marker and the demo passenger.
#include <cstdint>

#include "game/emulation/graphics/TlTypes.h"
#include "game/world/people/Motion.h"

struct EventNode;
struct CustomerEvent;

enum PersonState : int32_t {
    kPersonWait = 0,
    kPersonWalkUp = 1,
    kPersonGetIn = 2,
    kPersonRide = 3,
    kPersonGetOut = 4,
    kPersonJumpOut = 5,
    kPersonDodge = 6,
};

struct PersonWork {
    int32_t kind;
    TlVector position;
    int16_t heading;
    TlVector groundTilt;
    int32_t state;
    int32_t subState;
    const float* target; // the point the state walks to (x, y, z), or null
    void* argument;      // the passenger record of the reactions, or null
    uintptr_t motion;    // console address of the current motion
    float motionFrame;
    MotionPose pose;
    float blendFrame;
    float blendLength;
    uintptr_t nextMotion;
    float nextFrame;
    MotionPose* slotPose;
    float walkRate;
    int32_t eyeCursor; // entries of the face timing table
    int32_t mouthCursor;
    int32_t dodgeCounter;
    int32_t talkCounter;
    TlVector doorPoint;
    int32_t stopId;
    CustomerEvent* owner;
    uint64_t flags;
    int32_t count;
    int32_t arenaTag;
};

// Flag word bits.
constexpr uint64_t kPersonVoiceTypeMask = 0x7;
constexpr uint64_t kPersonAltIdle = 1ull << 3;
constexpr uint64_t kPersonDoorRight = 1ull << 5;
constexpr uint64_t kPersonCameUp = 1ull << 6;
constexpr uint64_t kPersonFirstTalk = 1ull << 7;
constexpr uint64_t kPersonNearDest = 1ull << 8;
constexpr int kPersonDeliveryShift = 9;
constexpr uint64_t kPersonDeliveryMask = 3ull << kPersonDeliveryShift;
constexpr uint64_t kPersonLeftHalf = 1ull << 11;
constexpr int kPersonPostureShift = 12;
constexpr uint64_t kPersonStepSound = 1ull << 14;
constexpr uint64_t kPersonInZone = 1ull << 15;
constexpr uint64_t kPersonBlending = 1ull << 16;
constexpr uint64_t kPersonReady = 1ull << 17;
constexpr uint64_t kPersonFinished = 1ull << 18;
constexpr uint64_t kPersonWalkingOff = 1ull << 19;
constexpr uint64_t kPersonTimerOut = 1ull << 20;
constexpr uint64_t kPersonBakedMotion = 1ull << 22; // clear: a curve motion in the slot pose
constexpr uint64_t kPersonAnnounced = 1ull << 23;
constexpr int kPersonDoorStepShift = 24;
constexpr uint64_t kPersonDoorStepMask = 3ull << kPersonDoorStepShift;
constexpr uint64_t kPersonDoorStepDone = 1ull << kPersonDoorStepShift; // seated or out

inline int personDeliveryCode(const PersonWork* p) {
    return static_cast<int>((p->flags & kPersonDeliveryMask) >> kPersonDeliveryShift);
}
inline int personVoiceType(const PersonWork* p) { return static_cast<int>(p->flags & kPersonVoiceTypeMask); }
inline int personDoorSide(const PersonWork* p) { return (p->flags & kPersonDoorRight) ? 1 : 0; }

// Named motions and models.
constexpr uint32_t kIdleMotion = 0x0C972E68u;
constexpr uint32_t kAltIdleMotion = 0x0C9726F4u;
constexpr uint32_t kRunMotion = 0x0CADB018u;
constexpr uint32_t kJumpOutMotion = 0x0C945094u;
constexpr uint32_t kPersonGroundModel = 0x0C5AA038u;
constexpr uint64_t kAltIdleKinds = 0x29B565B8500000Eull;

constexpr int kPersonSlots = 9;
struct PersonSlot {
    PersonWork* person;
    MotionPose pose;
};
extern PersonSlot g_PersonSlots[kPersonSlots];

// Door-action flags: bit 0 a customer is getting in (until frame 48 of its motion), bit 1 a
// person is getting out (until it is out of the taxi).
constexpr int32_t kDoorActionGetIn = 1;
constexpr int32_t kDoorActionGetOut = 2;
extern int32_t g_DoorActionFlags;
extern uint32_t g_GetInCutSceneFlags; // one bit per arena tag
extern uint32_t g_BoxCutSceneTags;    // mini-game 8: tags that had their get-in cut-scene this game
extern int32_t g_TaxiDoorIndex;
extern PersonWork* g_CurrentPassenger;
extern int32_t g_GetOutCounter;
extern int32_t g_PeopleFrameCounter;
extern int32_t g_AnnouncedDestination;
extern float g_PersonFullDetailDistance;
extern float g_PersonWaveDistance[3];
// The face texture offsets of the person drawn last (eye u, v, mouth u, v). Kept as the game
// keeps them: the model layer's texture-coordinate overrides are never filled, so no drawing
// step applies them.
extern float g_PersonFaceOffsets[4];

// Door points of the taxi in its body frame (x mirrored by side).
constexpr float kTaxiDoorX = 14.828f;
constexpr float kTaxiDoorY = 7.5f;
constexpr float kTaxiDoorZ = -6.464f;

void initPerson(PersonWork* person, int kind, int stopId);
void setPersonState(PersonWork* person, int state, const float* target, void* argument);
void updateCustomerPerson(CustomerEvent* customer, const TlVector* taxiPosition, float distance);
void updatePerson(PersonWork* person);
void placePerson(PersonWork* person, const TlVector* position);
void groundPerson(PersonWork* person, const TlVector* position);
void drawPeopleDistances(int courseKind);
void takePersonSlot(PersonWork* person);
void releasePersonSlot(PersonWork* person);
void resetPersonSlots();
EventNode* spawnDemoPerson(int kind, int stopId, int32_t a, int32_t b);
void demoPersonEvent(EventNode* node, void* unused);
int isSpecialCustomer(int kind, int numbering);
// The draw step of states 0, 1 and 4-6.
void drawPersonOnFoot(PersonWork* person);

// The demo passenger's event record.
struct DemoPersonEventWork {
    int32_t a;
    int32_t b;
    PersonWork person;
    int32_t frames;
};
DemoPersonEventWork* demoPersonWork(EventNode* node);
