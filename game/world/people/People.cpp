/*
 * Runs the people around the taxi as state machines: each one waits, walks up, boards, rides, gets
 * out, jumps out or dodges, with numbered sub-states inside. setPersonState and SetSubState change
 * these and StartState picks the motion that fits; updatePerson then carries the state forward
 * once a frame. updateCustomerPerson turns the state of a customer and its spot into person
 * states, and demoPersonEvent does the like for a scripted passenger. Curve motions need a pose
 * slot from a small shared pool, taken before and released afterwards. The door flags, current
 * passenger and get-out counter are globals shared by everyone, so they describe one boarding or
 * drop-off at a time.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "game/core/EventList.h"
#include "game/world/citylife/Crowds.h"
#include "game/world/citylife/Roadside.h"
#include "game/world/taxi/PlayerCar.h"
#include "game/world/hud/HudMessages.h"
#include "game/world/rides/Customers.h"
#include "game/world/rides/GameClock.h"
#include "game/world/rides/RideTables.h"
#include "game/world/rides/SeatedPassenger.h"
#include "game/world/scene/GameCamera.h"
#include "game/world/scene/SceneLight.h"
#include "game/world/minigames/BoxGames.h"
#include "game/world/people/PersonLinks.h"
#include "game/world/people/Motion.h"
#include "game/menus/DriverSelect.h"
#include "game/core/GameState.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/memory/MainMemory.h"
#include "game/world/CarWork.h"
#include "game/world/CollisionBodies.h"
#include "game/world/CourseCollision.h"
#include "game/world/CustomerWork.h"
#include "game/world/RaceWork.h"
#include "game/world/WorldMath.h"
#include "game/world/WorldSound.h"
#include "game/world/hud/Vibration.h"
#include "game/world/people/PeopleTables.h"
#include "game/world/people/PersonWork.h"
#include "game/world/people/Reactions.h"
#include "game/world/scene/CutSceneCamera.h"

// A slot belongs to the person its pointer names, and null means free. The owner's slotPose points
// into this array.
PersonSlot g_PersonSlots[kPersonSlots];
// updateCustomerPerson raises a bit when a boarding or drop-off begins; the step code clears it
// once the motion reaches its door moment, which comes before the motion ends.
int32_t g_DoorActionFlags = 0;
// One bit per arenaTag from 0 to 31, set when that person's get-in cut scene starts. While any bit
// is set no other get-in cut scene starts; initPerson clears the bit of its own tag.
uint32_t g_GetInCutSceneFlags = 0;
// Tags whose get-in cut scene has been shown in mini-game 8. initPerson leaves these bits alone,
// so a second boarding under the same tag gets no cut scene.
uint32_t g_BoxCutSceneTags = 0;
// Chooses the pair of get-in motions, 0 to 3, and goes back to 0 when a boarding motion ends.
int32_t g_TaxiDoorIndex = 0;
PersonWork* g_CurrentPassenger = nullptr;
// Frames of the present get-out, counted only until its door step is marked done.
int32_t g_GetOutCounter = 0;
int32_t g_PeopleFrameCounter = 0;
int32_t g_AnnouncedDestination = -1;
float g_PersonFullDetailDistance = 500.0f;
// Ordered from farthest to nearest. WaitingDistanceRules tests the last entry first, so the values
// must keep falling.
float g_PersonWaveDistance[3] = {1000.0f, 750.0f, 500.0f};
// Eye U, eye V, mouth U, mouth V. One set serves everybody, so it holds good only for the person
// StepFace last ran for.
float g_PersonFaceOffsets[4] = {};

namespace {

// One person gets out at a time: the step-away motion chosen with its climbing-out motion,
// and whether that was one of the special door motions.
uintptr_t g_StepAwayMotion = 0;
bool g_SpecialDoorMotion = false;

// Used in both directions: a waiting person nearer than this starts to walk up, and a person in
// the first walk-up step goes back to its target once the taxi is farther than this.
constexpr float kApproachRange = 150.0f;
constexpr float kArrivedRange = 3.0f;
constexpr float kWalkSpeed = 0.8f; // units per frame while walking to a point
constexpr float kRunSpeed = 2.0f;
constexpr float kRunFrom = 100.0f; // a walk farther than this is run
// Frames allowed for the walk to the door. After that the get-in motion starts from wherever the
// person is, so a walk that never arrives cannot hold up the boarding.
constexpr int32_t kDoorWalkLimit = 600;
// Frame of the get-in motion from which the door step counts as done, though the motion plays on.
constexpr int32_t kDoorStepFrame = 48;

// Frames of the get-in and step-away motions at which the taxi rocks on the door side.
constexpr int32_t kGetInRockFrames[3] = {20, 34, 48};
// Paired by index with kGetInRockFrames: frame 20 puts on 30, frame 34 puts on 60, frame 48 puts
// on 90.
constexpr float kGetInRockLoads[3] = {30.0f, 60.0f, 90.0f};
constexpr int32_t kStepAwayRockFrame = 12;
constexpr float kStepAwayRockLoad = 30.0f;
constexpr int32_t kStepAwaySoundFrame = 8;
// Step-away rows (by driver kind) whose motion rocks the taxi and plays a door sound.
constexpr int kRockingStepAwayRows = 2;

bool InMiniGame(int n) { return play_mode == 2 && mini_game_number == n; }
bool RealGame() { return game_mode == GAME_MODE_IN_GAME; }
bool PassengerSits() { return (g_DriverWork.flags & kDriverPassengerAboard) != 0; }
// Turns kinds 1 to 4 into table indices 0 to 3. Anything outside is clamped, so 0 gives 0 and 7
// gives 3.
int DriverKindIndex() { return std::clamp(g_DriverWork.driverKind, 1, 4) - 1; }

// A count of zero or less gives 0 without drawing a number, which also keeps the remainder from
// dividing by zero.
int Rand(int n) { return n > 0 ? personRand() % n : 0; }

float HorizontalDistance(const TlVector& a, const TlVector& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

TlVector TaxiPosition() { return g_CarWork.position; }

TlVector TaxiPoint(float x, float y, float z) { return TlTransformCoord({x, y, z}, taxiBodyFrame()); }
// The first row of the body matrix is the taxi's own x axis in world space, the direction that
// runs from door to door.
TlVector TaxiSideAxis() {
    const TlMatrix& m = g_CarWork.bodyMatrix;
    return {m.m[0], m.m[1], m.m[2]};
}
// Side 1 lies along the taxi's positive side axis and side 0 along the negative one, the same
// numbering SideOfTaxi returns.
float SideSign(int side) { return side ? 1.0f : -1.0f; }

uint32_t IdleOf(const PersonWork* p) { return (p->flags & kPersonAltIdle) ? kAltIdleMotion : kIdleMotion; }
bool IsCurve(const PersonWork* p) { return (p->flags & kPersonBakedMotion) == 0; }
bool Blending(const PersonWork* p) { return (p->flags & kPersonBlending) != 0; }
int32_t LengthOf(uintptr_t motion, bool curve) { return curve ? curveMotionLength(motion) : bakedMotionLength(motion); }
// During a blend the incoming motion is the one that counts for frame, length, end and root step;
// the outgoing one only contributes to the drawn pose.
uintptr_t ActiveMotion(const PersonWork* p) { return Blending(p) ? p->nextMotion : p->motion; }
float ActiveFrame(const PersonWork* p) { return Blending(p) ? p->nextFrame : p->motionFrame; }
void SetActiveFrame(PersonWork* p, float f) { (Blending(p) ? p->nextFrame : p->motionFrame) = f; }
int32_t ActiveLength(const PersonWork* p) { return LengthOf(ActiveMotion(p), IsCurve(p)); }

// Starts a motion, blended in over `blend` frames when it is of the current motion's
// format. A curve motion needs a character slot; a person that gets none (all nine taken)
// stays on its baked idle motion rather than evaluate into a pose it does not have. A
// motion the tables do not give (address 0) is the idle motion too.
void StartMotion(PersonWork* p, uintptr_t motion, float frame, float blend, bool curve) {
    if (motion == 0) {
        motion = IdleOf(p);
        curve = false;
    }
    // The format flag still describes the old motion here. The slot has to be secured before
    // anything is changed, because failing to get one turns the request into the baked idle
    // motion.
    if (curve) {
        takePersonSlot(p);
        if (p->slotPose == nullptr) {
            motion = IdleOf(p);
            curve = false;
            frame = 0.0f;
        }
    }
    // Two motions can be mixed only within one format, so a change of format cuts over at once. If
    // a blend is already running, its incoming motion is replaced and the mix starts again from
    // the outgoing one.
    if (blend > 0.0f && curve == IsCurve(p) && p->motion != 0) {
        p->nextMotion = motion;
        p->nextFrame = frame;
        p->blendFrame = 0.0f;
        p->blendLength = blend;
        p->flags |= kPersonBlending;
        return;
    }
    // A straight cut drops any blend in progress, and only here does the format flag change.
    // IsCurve therefore always matches the motion held in p->motion.
    p->motion = motion;
    p->motionFrame = frame;
    p->nextMotion = 0;
    p->blendFrame = 0.0f;
    p->blendLength = 0.0f;
    p->flags &= ~kPersonBlending;
    if (curve) {
        p->flags &= ~kPersonBakedMotion;
    } else {
        p->flags |= kPersonBakedMotion;
    }
}

void StartPeopleMotion(PersonWork* p, int set, int index, float blend) {
    StartMotion(p, peopleMotion(set, index), 0.0f, blend, peopleMotionSetIsCurve(set) != 0);
}

// Both motions run on during a blend, so the outgoing one does not freeze. The blend itself counts
// calls and ignores the rate: with a blend of 15 and a rate of 0.5, the incoming motion has moved
// 7.5 frames when it takes over, and it keeps that frame so there is no jump.
void Advance(PersonWork* p, float rate) {
    p->motionFrame += rate;
    if (!Blending(p)) return;
    p->nextFrame += rate;
    p->blendFrame += 1.0f;
    if (p->blendFrame >= p->blendLength) {
        p->motion = p->nextMotion;
        p->motionFrame = p->nextFrame;
        p->nextMotion = 0;
        p->blendFrame = 0.0f;
        p->blendLength = 0.0f;
        p->flags &= ~kPersonBlending;
    }
}

// The last frame is length - 1, so a motion of 60 ends at frame 59. A length of 0 or 1 counts as
// ended at once, so a state that waits for the end cannot hang on it.
bool AtEnd(const PersonWork* p) {
    const int32_t length = ActiveLength(p);
    return length <= 1 || ActiveFrame(p) >= static_cast<float>(length - 1);
}

// Looping motions keep their frame inside the motion.
void Loop(PersonWork* p) {
    // Subtracting keeps the fraction: with a length of 31, frame 30.25 becomes 0.25. Only one lap
    // is taken off for each call, and during a blend only the incoming frame is wrapped.
    const int32_t length = ActiveLength(p);
    if (length > 1 && ActiveFrame(p) >= static_cast<float>(length - 1)) {
        SetActiveFrame(p, ActiveFrame(p) - static_cast<float>(length - 1));
    }
}

void SetSubState(PersonWork* p, int sub);

void SetDoorStep(PersonWork* p) { p->flags = (p->flags & ~kPersonDoorStepMask) | kPersonDoorStepDone; }

// The target must point at an x with y and z in the two floats after it. It is read afresh on each
// call, so the record behind it has to outlive the state. With no target the person's own place is
// used, and WalkTo then reports arrival at once.
TlVector TargetPoint(const PersonWork* p) {
    if (p->target == nullptr) return p->position;
    return {p->target[0], p->target[1], p->target[2]};
}

// Walks toward a point; true once within 3 of it.
bool WalkTo(PersonWork* p, const TlVector& point, float speed) {
    // Height is ignored. The arrival test comes before the division, so dist is at least 3 there.
    // From 10 away at 0.8 a frame, nine calls bring the person to 2.8 and the tenth returns true
    // without moving it.
    TlVector d{point.x - p->position.x, 0.0f, point.z - p->position.z};
    const float dist = std::sqrt(d.x * d.x + d.z * d.z);
    if (dist < kArrivedRange) return true;
    p->heading = static_cast<int16_t>(tlAtan2(d.x, d.z));
    const float step = std::min(speed, dist);
    TlVector to{p->position.x + d.x / dist * step, p->position.y, p->position.z + d.z / dist * step};
    groundPerson(p, &to);
    return false;
}

// The baked motion's root step of this frame turned to the person's heading.
TlVector RootStep(const PersonWork* p, float rate) {
    // Takes the difference between the root at this frame and at the frame `rate` later, so it
    // must be called before Advance. If either position cannot be read the person gets no step.
    TlVector a{}, b{};
    const uintptr_t m = ActiveMotion(p);
    const float f = ActiveFrame(p);
    if (!bakedRootPosition(m, f, &a) || !bakedRootPosition(m, f + rate, &b)) return {0, 0, 0};
    // Across the loop the root jumps back to the start: no step.
    if (bakedRecordIndex(bakedMotionLength(m), f + rate) < bakedRecordIndex(bakedMotionLength(m), f)) return {0, 0, 0};
    const TlVector local{b.x - a.x, 0.0f, b.z - a.z};
    return TlTransformCoord(local, TlRotationY(TlAngleToRadians(p->heading)));
}

// Unit vector on the ground from the taxi to the person. If the two practically coincide, the tiny
// difference is returned unscaled instead of being divided by almost zero.
TlVector AwayFromTaxi(const PersonWork* p) {
    const TlVector t = TaxiPosition();
    TlVector d{p->position.x - t.x, 0.0f, p->position.z - t.z};
    const float len = std::sqrt(d.x * d.x + d.z * d.z);
    if (len > kTlEpsilon) d = {d.x / len, 0.0f, d.z / len};
    return d;
}

// Projects the offset from the taxi onto its side axis. A person exactly on the centre line counts
// as side 1.
int SideOfTaxi(const PersonWork* p) {
    const TlVector s = TaxiSideAxis();
    const TlVector t = TaxiPosition();
    const float along = (p->position.x - t.x) * s.x + (p->position.y - t.y) * s.y + (p->position.z - t.z) * s.z;
    return along >= 0.0f ? 1 : 0;
}

// A record with attribute -1 counts as no ground. On failure the height is left untouched, so
// callers that read it must set it first.
bool HasGround(const TlVector& at, float* height) {
    const GroundInfo* g = getGroundInfo(&at, 5.0f);
    if (g == nullptr || g->attribute == -1) return false;
    if (height) *height = g->height;
    return true;
}

// ---- face textures

void StepFace(PersonWork* p) {
    // Each timing entry gives a texture row and the motion frame at which it ends, and a negative
    // row closes the table. The cursors live in the person so that the search carries on from the
    // last frame.
    const PersonKindRecord* k = personKind(p->kind);
    if (k == nullptr) return;
    const int32_t length = ActiveLength(p);
    float frame = ActiveFrame(p);
    // The frame may run past the end in motions that are not looped, so it is folded back: with a
    // length of 31, frame 45 reads the table at 15.
    if (length > 1) frame = std::fmod(frame, static_cast<float>(length - 1));
    auto advance = [&](int32_t start, int32_t* cursor) -> int32_t {
        int32_t row = 0, end = 0;
        // A cursor that lies before this table, cannot be read or sits on the closing entry starts
        // over from the first entry.
        if (*cursor < start || !faceTiming(*cursor, &row, &end) || row < 0 || frame < 0.0f) *cursor = start;
        // Back to the start of the table once the motion wraps before the cursor's entry.
        int32_t prevRow = 0, prevEnd = 0;
        // With entries ending at 10, 20 and 30 and the cursor on the third, frame 3 is below the
        // previous end of 20, so the motion has wrapped and the search starts again from the
        // first.
        if (*cursor > start && faceTiming(*cursor - 1, &prevRow, &prevEnd) && frame < static_cast<float>(prevEnd)) {
            *cursor = start;
        }
        // Moves on while the frame is past the entry's end; with ends at 10 and 20, frame 12 moves
        // from the first entry to the second. It stops before the closing entry, so the last row
        // is held until the motion wraps.
        while (faceTiming(*cursor, &row, &end) && row >= 0 && frame >= static_cast<float>(end)) {
            int32_t nextRow = 0, nextEnd = 0;
            if (!faceTiming(*cursor + 1, &nextRow, &nextEnd) || nextRow < 0) break;
            ++*cursor;
        }
        return faceTiming(*cursor, &row, &end) && row >= 0 ? row : 0;
    };
    // A negative start index means the kind has no eye table, and the eye offsets are then left
    // alone. The mouth works the same way.
    if (k->eyeTiming >= 0) {
        const int32_t row = advance(k->eyeTiming, &p->eyeCursor);
        g_PersonFaceOffsets[0] = k->eyeU;
        // Rows are stacked along V: row 2 with a rowStep of 0.25 would add 0.5 to the kind's base
        // offset.
        g_PersonFaceOffsets[1] = k->eyeV + static_cast<float>(row) * k->rowStep;
    }
    if (k->mouthTiming >= 0) {
        const int32_t row = advance(k->mouthTiming, &p->mouthCursor);
        g_PersonFaceOffsets[2] = k->mouthU;
        g_PersonFaceOffsets[3] = k->mouthV + static_cast<float>(row) * k->rowStep;
    }
}

// ---- drawing

bool InTaxiFrame(const PersonWork* p) {
    // In these two steps the motion is placed relative to the taxi's door, so the person moves
    // with the body as it rocks. p->position and p->heading have no say in the drawing then.
    return (p->state == kPersonGetIn && p->subState == 2) || (p->state == kPersonGetOut && p->subState == 0);
}

void DrawCurvePerson(PersonWork* p) {
    // Without a slot there is no pose to evaluate into, so nothing is drawn.
    if (p->slotPose == nullptr) return;
    MotionPose* pose = p->slotPose;
    startMotion(p->motion, pose, p->motionFrame);
    if (Blending(p) && p->blendLength > 0.0f) {
        // One scratch pose shared by all calls; it is filled and used up within this block, so
        // nothing may rely on it between people.
        static MotionPose next;
        next = *pose;
        startMotion(p->nextMotion, &next, p->nextFrame);
        blendPose(pose, &next, p->blendFrame / p->blendLength);
    }
    // Keeps a copy in the person itself, which stays valid after the slot has gone to somebody
    // else.
    p->pose = *pose;
    tlPushIdentity();
    if (InTaxiFrame(p)) {
        const TlMatrix frame = taxiBodyFrame();
        tlMultMatrix(&frame);
        tlTranslate(SideSign(personDoorSide(p)) * kTaxiDoorX, 0.0f, kTaxiDoorZ);
        // 0x8000 is half a turn in 16-bit angles, so the person faces opposite to the taxi.
        // StepGetOut uses the same half turn when it hands the person over to walking, which keeps
        // the facing unbroken.
        tlRotateY(0x8000);
    } else {
        tlTranslateVec(&p->position);
        tlRotateY(p->heading);
    }
    drawPersonFromPose(pose, p->kind);
    tlPopMatrix(1);
}

// Toward the taxi; in arena mini-game 8 a customer that is not special faces its partner,
// the special customer of its tag.
void FaceTaxi(PersonWork* p) {
    TlVector t = TaxiPosition();
    if (InMiniGame(8) && !isSpecialCustomer(p->kind, 0) && p->arenaTag >= 0) {
        const CustomerEvent* partner = BoxCustomerEvents[p->arenaTag % 5];
        if (partner != nullptr && &partner->person != p) t = partner->person.position;
    }
    const int32_t toTaxi = tlAtan2(t.x - p->position.x, t.z - p->position.z);
    // This is where a person on a baked motion comes to look at the taxi: the heading its state
    // set is blended toward the taxi's direction.
    p->heading = static_cast<int16_t>(blendAngle(p->heading, toTaxi, 0.95f));
}

void DrawBakedPerson(PersonWork* p) {
    TlVector eye{};
    getCameraEye(&eye);
    const TlVector d{p->position.x - eye.x, p->position.y - eye.y, p->position.z - eye.z};
    const float dist = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Far away a single model turned toward the camera stands in for the animated body. A kind
    // without one is not drawn at that range.
    if (dist > g_PersonFullDetailDistance) {
        const PersonPartRecord* parts = personParts(p->kind);
        if (parts == nullptr || parts->farModel == 0) return;
        tlPushIdentity();
        tlTranslateVec(&p->position);
        tlRotateY(tlAtan2(eye.x - p->position.x, eye.z - p->position.z));
        tlDrawModelAt(parts->farModel);
        tlPopMatrix(1);
        return;
    }
    if (!inFrustumWorld(&p->position, 5.0f)) return;
    // Drawing changes the heading. A person beyond the full-detail distance or out of view skips
    // this and keeps the heading its state gave it.
    FaceTaxi(p);

    tlPushIdentity();
    tlTranslateVec(&p->position);
    // The ground model is first tilted from straight up to the ground normal and then turned, so
    // it lies flat on a slope.
    const TlVector up{0.0f, 1.0f, 0.0f};
    tlRotateVecToVec(&up, &p->groundTilt);
    tlRotateY(p->heading + 0x8000);
    tlDrawModelAt(kPersonGroundModel);
    tlPopMatrix(1);

    StepFace(p);
    tlPushIdentity();
    tlTranslateVec(&p->position);
    tlRotateY(p->heading);
    if (Blending(p) && p->blendLength > 0.0f) {
        drawPersonPoseBlend(p->motion, p->motionFrame, p->nextMotion, p->nextFrame, p->kind, 1,
                            p->blendFrame / p->blendLength);
    } else {
        drawPersonPose(p->motion, p->kind, p->motionFrame, 1);
    }
    tlPopMatrix(1);
}

// ---- states

void StartWait(PersonWork* p) {
    // In the waiting state the sub-state is the wave level that WaitingDistanceRules chose: 0
    // idles, 1 waves low, 2 waves high and calls out. In mini-game 8 ordinary customers with a
    // stop have motions of their own.
    if (InMiniGame(8) && !isSpecialCustomer(p->kind, 0) && p->stopId >= 0) {
        StartPeopleMotion(p, kMotionSetBoxWait, Rand(3), 0.0f);
        return;
    }
    // Nobody waves while the taxi already has a passenger, and a person without a stop never does.
    const bool plain = PassengerSits() || p->stopId < 0 || p->subState <= 0;
    if (plain) {
        if (p->flags & kPersonAltIdle) {
            StartPeopleMotion(p, kMotionSetIdleAlt, Rand(10), 0.0f);
        } else {
            StartPeopleMotion(p, kMotionSetIdlePlain, Rand(6), 0.0f);
        }
    } else if (p->subState == 1) {
        StartPeopleMotion(p, kMotionSetWaveLow, Rand(7), 0.0f);
    } else {
        StartPeopleMotion(p, kMotionSetWaveHigh, Rand(5), 0.0f);
        if (g_DriverWork.reaction != kReactionRaceStart) sePersonCall(p);
    }
}

// Sub-state 0 stays on the spot near the taxi, 1 walks back to the target, 2 plays the motion
// beside the taxi and 3 runs to the target.
void StartWalkUp(PersonWork* p) {
    switch (p->subState) {
    case 0:
        if (PassengerSits() || p->stopId < 0) {
            StartPeopleMotion(p, (p->flags & kPersonAltIdle) ? kMotionSetStrollAlt : kMotionSetStroll, Rand(5), 15.0f);
        } else {
            StartPeopleMotion(p, kMotionSetApproach, Rand(3), 15.0f);
            voiceWalk(p);
        }
        break;
    case 1: {
        const PersonKindRecord* k = personKind(p->kind);
        StartMotion(p, k ? k->walkMotion : 0, 0.0f, 15.0f, false);
        break;
    }
    case 2: {
        const int side = SideOfTaxi(p);
        // The side is stored in the flags so that later steps work from this choice even if the
        // taxi turns meanwhile.
        p->flags = (p->flags & ~kPersonDoorRight) | (side ? kPersonDoorRight : 0);
        p->flags |= kPersonCameUp;
        if (HorizontalDistance(p->position, TaxiPosition()) < 50.0f) {
            StartPeopleMotion(p, kMotionSetDoorNear, side, 10.0f);
        } else {
            // Four motions for each side: side 0 draws from rows 0 to 3, side 1 from rows 4 to 7.
            StartPeopleMotion(p, kMotionSetDoorFar, side * 4 + Rand(4), 10.0f);
        }
        break;
    }
    default: StartMotion(p, kRunMotion, 0.0f, 5.0f, false); break;
    }
}

void StartGetIn(PersonWork* p) {
    switch (p->subState) {
    case 0: voiceGetIn(p); break;
    case 1: {
        // Probe the ground 20 units out from the door point on each side (7.5 up).
        const TlVector s = TaxiSideAxis();
        bool ground[2];
        float height[2] = {0.0f, 0.0f};
        TlVector door[2];
        for (int side = 0; side < 2; ++side) {
            door[side] = TaxiPoint(SideSign(side) * kTaxiDoorX, kTaxiDoorY, kTaxiDoorZ);
            const TlVector probe{door[side].x + s.x * 20.0f * SideSign(side), door[side].y,
                                 door[side].z + s.z * 20.0f * SideSign(side)};
            ground[side] = HasGround(probe, &height[side]);
        }
        int side;
        // If only one side has ground, that side is taken. If both have it, the higher ground
        // wins: heights of 2.0 and 3.5 give side 1, and equal heights give side 0. With none, the
        // person uses the side it is already on.
        if (ground[0] != ground[1]) {
            side = ground[1] ? 1 : 0;
        } else if (ground[0]) {
            side = height[1] > height[0] ? 1 : 0;
        } else {
            side = SideOfTaxi(p);
        }
        p->flags = (p->flags & ~kPersonDoorRight) | (side ? kPersonDoorRight : 0);
        p->doorPoint = {door[side].x, door[side].y - kTaxiDoorY, door[side].z};
        // The count restarts so that kDoorWalkLimit measures the walk alone and not the frames
        // spent in sub-state 0.
        p->count = 0;
        const PersonKindRecord* k = personKind(p->kind);
        StartMotion(p, k ? k->walkMotion : 0, 0.0f, 10.0f, false);
        break;
    }
    case 2: {
        const int side = personDoorSide(p);
        p->count = 0;
        if (p->kind == 35) {
            StartPeopleMotion(p, kMotionSetGetInKind35, side, 5.0f);
        } else {
            // Two rows for each door index, one per side: index 2 with side 1 is row 5. Kind 35
            // has a set that depends on the side only.
            StartPeopleMotion(p, kMotionSetGetIn, std::clamp(g_TaxiDoorIndex, 0, 3) * 2 + side, 5.0f);
        }
        break;
    }
    default: break;
    }
}

// Sub-state 0 climbs out in the taxi's frame, 1 steps away, 2 walks to the target and 3 has
// arrived. Special door motions go from 0 straight to 2.
void StartGetOut(PersonWork* p) {
    switch (p->subState) {
    case 0: {
        g_GetOutCounter = 0;
        int chosen;
        if (InMiniGame(14)) {
            const int tag = p->arenaTag;
            // The side is fixed by the tag here, which setPersonState took from the delivery count
            // when this person boarded.
            chosen = (tag == 0 || tag == 1 || tag == 3 || tag == 5) ? 1 : 0;
        } else {
            const TlVector walk = TargetPoint(p);
            const TlVector t = TaxiPosition();
            const TlVector s = TaxiSideAxis();
            // Prefers the door that faces the point the person will walk to.
            const int facing = ((walk.x - t.x) * s.x + (walk.z - t.z) * s.z) >= 0.0f ? 1 : 0;
            // A side will do if there is ground at the door and nothing solid is hit within 20
            // units straight out from it.
            auto usable = [&](int sd) {
                const TlVector door = TaxiPoint(SideSign(sd) * kTaxiDoorX, kTaxiDoorY, kTaxiDoorZ);
                if (!HasGround(door, nullptr)) return false;
                const TlVector out{s.x * 20.0f * SideSign(sd), s.y * 20.0f * SideSign(sd), s.z * 20.0f * SideSign(sd)};
                const SegmentHit* hit = intersectGround(&door, &out, 0.0f);
                return hit == nullptr || hit->attribute == -1;
            };
            // The other side is taken untested, so a door is chosen even when neither side passes.
            chosen = usable(facing) ? facing : 1 - facing;
        }
        p->flags = (p->flags & ~kPersonDoorRight) | (chosen ? kPersonDoorRight : 0);
        const int code = personDeliveryCode(p);
        g_SpecialDoorMotion = false;
        if (InMiniGame(11)) {
            StartPeopleMotion(p, kMotionSetClimbBox11, chosen, 0.0f);
        } else if (InMiniGame(14)) {
            StartPeopleMotion(p, kMotionSetClimbBox14, chosen, 0.0f);
        } else if (InMiniGame(10)) {
            StartPeopleMotion(p, kMotionSetClimbBox10, chosen, 0.0f);
        } else if (code == 0) {
            g_SpecialDoorMotion = true;
            const int count = (p->flags & kPersonAltIdle) ? 7 : 8;
            // Eight rows for each side. People with the alternative idle draw from seven, so on
            // side 1 they get rows 8 to 14 and never row 15.
            StartPeopleMotion(p, kMotionSetClimbSpecial, chosen * 8 + Rand(count), 0.0f);
        } else {
            StartPeopleMotion(p, kMotionSetClimbOrdinary, chosen * 3 + Rand(3), 0.0f);
        }
        const PersonKindRecord* k = personKind(p->kind);
        const int variant = (k && k->stepVariant) ? 1 : 0;
        // The step-away motion is settled now, while side and delivery code are at hand, and
        // played in sub-state 1. For example variant 1, code 2, side 1 and driver index 3 give 32
        // + 16 + 4 + 3 = row 55.
        g_StepAwayMotion = peopleMotion(kMotionSetStepAway,
                                        variant * 32 + std::clamp(code, 0, 3) * 8 + chosen * 4 + DriverKindIndex());
        voiceGetOut(p, g_SpecialDoorMotion ? 1 : 0);
        break;
    }
    case 1:
        StartMotion(p, g_StepAwayMotion, 0.0f, 0.0f, peopleMotionSetIsCurve(kMotionSetStepAway) != 0);
        // Cleared so that the door sound can play once in this step.
        p->flags &= ~kPersonStepSound;
        break;
    case 2: {
        // From here on the person walks with a baked motion, so the slot is freed for somebody
        // else.
        releasePersonSlot(p);
        const PersonKindRecord* k = personKind(p->kind);
        StartMotion(p, k ? k->walkMotion : 0, 0.0f, 0.0f, false);
        break;
    }
    default: break;
    }
}

void StartJumpOut(PersonWork* p) {
    switch (p->subState) {
    case 0:
        StartMotion(p, kJumpOutMotion, 0.0f, 0.0f, false);
        voiceJumpOut(p);
        break;
    case 1: StartPeopleMotion(p, kMotionSetJumpOutA, Rand(3), 0.0f); break;
    default:
        StartPeopleMotion(p, kMotionSetJumpOutB, Rand(3), 0.0f);
        // The rating, the driver's reaction and the finish in StepJumpOut are timed from this
        // zero.
        p->count = 0;
        break;
    }
}

// Works like the door step of StartWalkUp with its own motions and a near limit of 75. The side
// picks a motion that suits where the taxi is.
void StartDodge(PersonWork* p) {
    const int side = SideOfTaxi(p);
    p->flags = (p->flags & ~kPersonDoorRight) | (side ? kPersonDoorRight : 0);
    p->flags |= kPersonCameUp;
    if (HorizontalDistance(p->position, TaxiPosition()) < 75.0f) {
        StartPeopleMotion(p, kMotionSetDodgeNear, side, 10.0f);
    } else {
        StartPeopleMotion(p, kMotionSetDodgeFar, side * 4 + Rand(4), 10.0f);
    }
    voiceWave(p);
}

// Reads state, sub-state, target and flags, so all of them must be set before this is called.
void StartState(PersonWork* p) {
    switch (p->state) {
    case kPersonWait: StartWait(p); break;
    case kPersonWalkUp: StartWalkUp(p); break;
    case kPersonGetIn: StartGetIn(p); break;
    case kPersonRide: startRideReaction(p, p->subState); break;
    case kPersonGetOut: StartGetOut(p); break;
    case kPersonJumpOut: StartJumpOut(p); break;
    case kPersonDodge: StartDodge(p); break;
    default: break;
    }
}

void SetSubState(PersonWork* p, int sub) {
    p->subState = sub;
    StartState(p);
}

void StepWait(PersonWork* p) {
    // Drawn before advancing, so the first frame of a new motion is seen. Most of the steps below
    // keep this order.
    drawPersonOnFoot(p);
    Advance(p, 1.0f);
    Loop(p);
}

void StepWalkUp(PersonWork* p) {
    const float toTaxi = HorizontalDistance(p->position, TaxiPosition());
    switch (p->subState) {
    case 0:
        if (toTaxi > kApproachRange) {
            SetSubState(p, 1);
            break;
        }
        // The taxi has stopped by the person: it comes up to the door.
        if (std::fabs(g_CarWork.speed) <= 0.15f && p->stopId >= 0 && !PassengerSits()) {
            SetSubState(p, 2);
            break;
        }
        Advance(p, 1.0f);
        Loop(p);
        break;
    case 1:
    case 3: {
        const TlVector point = TargetPoint(p);
        // Only the walk checks for running. Once running, the person runs all the way instead of
        // changing back at 100.
        if (p->subState == 1 && HorizontalDistance(p->position, point) > kRunFrom) {
            SetSubState(p, 3);
            break;
        }
        if (WalkTo(p, point, p->subState == 1 ? kWalkSpeed : kRunSpeed)) {
            // The target is handed on so that the person still has a place to return to. Waiting
            // begins at wave level 0, and nothing is drawn for the frame of the change.
            setPersonState(p, kPersonWait, p->target, p->argument);
            return;
        }
        Advance(p, p->subState == 1 ? p->walkRate : 1.0f);
        Loop(p);
        break;
    }
    case 2: {
        // Must be read before Advance moves the frame on. A root step of 1.0 straight at the taxi
        // ends up as 1.4 - 0.5 = 0.9 units.
        const TlVector step = RootStep(p, 1.0f);
        const TlVector t = TaxiPosition();
        TlVector d{t.x - p->position.x, 0.0f, t.z - p->position.z};
        const float len = std::sqrt(d.x * d.x + d.z * d.z);
        if (len > kTlEpsilon) d = {d.x / len, 0.0f, d.z / len};
        // The motion's own step, scaled up, held back by half a unit from the taxi.
        TlVector to{p->position.x + 1.4f * step.x - 0.5f * d.x, p->position.y,
                    p->position.z + 1.4f * step.z - 0.5f * d.z};
        groundPerson(p, &to);
        Advance(p, 1.0f);
        if (AtEnd(p)) {
            setPersonState(p, kPersonWait, p->target, p->argument);
            return;
        }
        break;
    }
    default: break;
    }
    drawPersonOnFoot(p);
}

void StepGetIn(PersonWork* p) {
    ++p->count;
    switch (p->subState) {
    case 0:
        drawPersonOnFoot(p);
        // The person stands for ten frames after the voice starts; only then is the side chosen,
        // from where the taxi is at that moment.
        if (p->count >= 10) SetSubState(p, 1);
        break;
    case 1:
        if (WalkTo(p, p->doorPoint, kWalkSpeed) || p->count >= kDoorWalkLimit) {
            SetSubState(p, 2);
            break;
        }
        Advance(p, p->walkRate);
        Loop(p);
        drawPersonOnFoot(p);
        break;
    case 2: {
        drawPersonOnFoot(p);
        Advance(p, 1.0f);
        const float frame = ActiveFrame(p);
        const int side = personDoorSide(p);
        if (p->kind == 32) {
            for (int i = 0; i < 3; ++i) {
                // Exact comparison works because the motion starts at frame 0 and moves by exactly
                // 1.0, so the frame is a whole number and each load is applied once.
                if (frame == static_cast<float>(kGetInRockFrames[i])) {
                    applyWheelLoad(static_cast<float>(side), 0.75f, kGetInRockLoads[i]);
                }
            }
        }
        // Holds from frame 48 to the end, so these lines run again on each later frame; repeating
        // them changes nothing more.
        if (frame >= static_cast<float>(kDoorStepFrame)) {
            SetDoorStep(p);
            g_DoorActionFlags &= ~kDoorActionGetIn;
            // Mini-games 8 and 11 keep the taxi held through boarding (the customer's seat step
            // does not release it there); without this release a seated customer of 11 would
            // hold it for good and no goal could be reached.
            if (InMiniGame(8) || InMiniGame(11)) g_CarWork.controlState = kCarControlReleaseRequested;
        }
        // At the end the person holds its last frame in the seat until the ride takes over.
        if (AtEnd(p)) {
            const int32_t length = ActiveLength(p);
            if (length > 1) SetActiveFrame(p, static_cast<float>(length - 1));
            // kPersonReady lets this part run once, although the person stays on the last frame
            // for as long as the sub-state lasts. The door step is set again for motions too short
            // to reach frame 48.
            if (!(p->flags & kPersonReady)) {
                SetDoorStep(p);
                p->flags |= kPersonReady;
                g_TaxiDoorIndex = 0;
                g_DoorActionFlags &= ~kDoorActionGetIn;
                if (p->kind == 32) requestVibration(g_PadState[0].controllerType, kVibrationGetIn, 0);
            }
        }
        break;
    }
    default:
        // In the taxi: the ride state takes over once the customer's step is made.
        break;
    }
}

// Marks the door step and hides the destination panel once per get-out; further calls return at
// once, which lets StepGetOut call it from several places. The door step bits must be clear when
// the get-out begins or none of it happens.
void ExitSteps(PersonWork* p) {
    if ((p->flags & kPersonDoorStepMask) == kPersonDoorStepDone) return;
    SetDoorStep(p);
    g_DoorActionFlags &= ~kDoorActionGetOut;
    requestDestinationPanel(3);
}

// Frames from the start of the get-out until the door step counts as done. Code 3 gives 0, so it
// is done on the first step-away frame.
int32_t ExitCount(int code) {
    switch (code) {
    case 0: return 170;
    case 3: return 0;
    default: return 115;
    }
}

void StepGetOut(PersonWork* p) {
    // Counts across sub-states, so ExitCount covers climbing out and stepping away together. It
    // stops as soon as the door step is marked.
    if ((p->flags & kPersonDoorStepMask) == 0) ++g_GetOutCounter;
    const int side = personDoorSide(p);
    switch (p->subState) {
    case 0:
        drawPersonOnFoot(p);
        Advance(p, 1.0f);
        if (g_SpecialDoorMotion && g_GetOutCounter >= 170) ExitSteps(p);
        if (AtEnd(p)) {
            // The special motion leaves the person standing outside, so the step-away is skipped.
            // Until now the person was drawn from the taxi's frame, so position and heading have
            // to be worked out from it before walking starts.
            if (g_SpecialDoorMotion) {
                ExitSteps(p);
                const TlVector at = TaxiPoint(SideSign(side) * kTaxiDoorX, kTaxiDoorY, kTaxiDoorZ);
                p->position = at;
                int16_t pitch = 0, yaw = 0, roll = 0;
                tlPushIdentity();
                const TlMatrix frame = taxiBodyFrame();
                tlMultMatrix(&frame);
                anglesFromMatrix(&pitch, &yaw, &roll);
                tlPopMatrix(1);
                p->heading = static_cast<int16_t>(yaw + 0x8000);
                SetSubState(p, 2);
            } else {
                const TlVector at = TaxiPoint(SideSign(side) * kTaxiDoorX, 0.0f, kTaxiDoorZ);
                // In the get-out state groundPerson only copies the point, so the person starts at
                // the taxi's own height there.
                groundPerson(p, &at);
                SetSubState(p, 1);
            }
        }
        break;
    case 1: {
        drawPersonOnFoot(p);
        Advance(p, 1.0f);
        const float frame = ActiveFrame(p);
        const bool rocking = DriverKindIndex() < kRockingStepAwayRows;
        if (rocking && frame == static_cast<float>(kStepAwayRockFrame)) {
            applyWheelLoad(static_cast<float>(side), 0.75f, kStepAwayRockLoad);
        }
        // The flag makes the sound play once even though the test holds from frame 8 to the end.
        if (rocking && frame >= static_cast<float>(kStepAwaySoundFrame) && !(p->flags & kPersonStepSound)) {
            p->flags |= kPersonStepSound;
            requestSE(side ? 2473 : 937, 2);
        }
        if (g_GetOutCounter >= ExitCount(personDeliveryCode(p))) ExitSteps(p);
        if (AtEnd(p)) {
            // Makes sure the door step is marked even if the motion ends before ExitCount is
            // reached.
            ExitSteps(p);
            SetSubState(p, 2);
        }
        break;
    }
    case 2:
        if (WalkTo(p, TargetPoint(p), kWalkSpeed)) {
            if (InMiniGame(10) && p->kind == 33) setGoalFigure();
            if (InMiniGame(8) && isSpecialCustomer(p->kind, 0)) placeBoxMarker(p->arenaTag % 5, 0, &p->position);
            // Set directly because sub-state 3 has no motion to start. drawPersonOnFoot draws
            // nothing from here on, and the next frame marks the person ready.
            p->subState = 3;
            break;
        }
        Advance(p, p->walkRate);
        Loop(p);
        drawPersonOnFoot(p);
        break;
    default: p->flags |= kPersonReady; break;
    }
}

void StepJumpOut(PersonWork* p) {
    switch (p->subState) {
    case 0:
        drawPersonOnFoot(p);
        Advance(p, 1.0f);
        // The door moment: held at frame 58, which ends this part of the motion.
        if (ActiveFrame(p) >= 58.0f || AtEnd(p)) {
            SetActiveFrame(p, 58.0f);
            SetSubState(p, 1);
        }
        break;
    case 1:
        drawPersonOnFoot(p);
        Advance(p, 1.0f);
        // While kPersonWalkingOff is set, which updateCustomerPerson does when the taxi is well
        // away from the destination, the person stays in this step even though the motion has
        // ended.
        if (AtEnd(p) && !(p->flags & kPersonWalkingOff)) SetSubState(p, 2);
        break;
    default:
        drawPersonOnFoot(p);
        Advance(p, 1.0f);
        Loop(p);
        ++p->count;
        // Three events on one count: the rating after 5 frames, the driver's reaction after 120
        // and the finish after 150. The count must pass through 5 and 120 exactly, so it may only
        // rise by one.
        if (p->count == 5 && g_RaceWork.clockPhase == kClockPhaseRunning) showRideRating(-1);
        if (p->count == 120) startDriverReaction(kReactionStrong, p, 1);
        if (p->count >= 150) p->flags |= kPersonFinished;
        break;
    }
}

void StepDodge(PersonWork* p) {
    // The heading is turned away first because RootStep turns the motion's step to it.
    const TlVector away = AwayFromTaxi(p);
    const int32_t awayAngle = tlAtan2(away.x, away.z);
    p->heading = static_cast<int16_t>(blendAngle(p->heading, awayAngle, 0.85f));
    const TlVector step = RootStep(p, 1.0f);
    TlVector move{1.35f * step.x + 0.75f * away.x, 0.0f, 1.35f * step.z + 0.75f * away.z};
    const float len = std::sqrt(move.x * move.x + move.z * move.z);
    // Caps the speed: a root step of 2 straight away from the taxi makes 2.7 + 0.75 = 3.45, cut
    // back to 2.75 in the same direction.
    if (len > 2.75f) move = {move.x * 2.75f / len, 0.0f, move.z * 2.75f / len};
    TlVector to{p->position.x + move.x, p->position.y, p->position.z + move.z};
    groundPerson(p, &to);
    drawPersonOnFoot(p);
    Advance(p, 1.0f);
    if (AtEnd(p)) setPersonState(p, kPersonWait, p->target, p->argument);
}

// Segments swept by the taxi's outline points; a person they cover builds up the counter.
void DodgeTest(PersonWork* p) {
    // The counter drains by 2 a frame, so a light touch fades while repeated ones add up.
    if (p->dodgeCounter > 0) p->dodgeCounter -= 2;
    // Only an outline point within 15 of the person counts.
    constexpr float kReach = 15.0f;
    if (mayReachTaxiOutline(p->position, kReach)) {
        const TaxiOutline& outline = taxiOutline();
        for (int i = 0; i < kTaxiOutlinePoints; ++i) {
            const TlVector& o = outline.points[i];
            const TlVector& m = outline.moves[i];
            const float segLenSq = m.x * m.x + m.y * m.y + m.z * m.z;
            // An outline point that did not move is skipped, so a standing taxi makes nobody dodge
            // and the division below is never by zero.
            if (!(segLenSq > kTlEpsilon)) continue;
            const TlVector d{p->position.x - o.x, p->position.y - o.y, p->position.z - o.z};
            const float segLen = std::sqrt(segLenSq);
            const float proj = (d.x * m.x + d.y * m.y + d.z * m.z) / segLen;
            // The person must be level with the stretch the point covered this frame, not behind
            // its start or beyond its end.
            if (proj < 0.0f || proj > segLen) continue;
            // Low-numbered points weigh more: point 0 adds 35, enough alone to pass the limit of
            // 15.
            if (d.x * d.x + d.y * d.y + d.z * d.z < kReach * kReach) p->dodgeCounter += 35 - i;
        }
    }
    if (p->dodgeCounter > 15) {
        p->dodgeCounter = 0;
        setPersonState(p, kPersonDodge, p->target, p->argument);
    }
}

// ---- customer marker

void DrawCustomerMarker(CustomerEvent* c) {
    PersonWork* p = &c->person;
    const int mode = getCameraMode();
    if (!(mode == 0 || mode == 1 || mode == 2 || mode == 10 || mode == 11)) return;
    if (p->stopId == -1) return;
    if (InMiniGame(8) && !isSpecialCustomer(p->kind, 0)) return;
    TlVector eye{};
    getCameraEye(&eye);
    const float dx = p->position.x - eye.x, dy = p->position.y - eye.y, dz = p->position.z - eye.z;
    const bool nearCamera = dx * dx + dy * dy + dz * dz <= 1000.0f * 1000.0f;
    // The second model is used only for someone waiting more than 1000 from the camera.
    const uintptr_t model = (p->state == kPersonWait && !nearCamera) ? BuiltinModels[1] : BuiltinModels[0];
    const bool riding = g_CarWork.countingFlag != 0;
    // Cuts the value down to one of five colours: 0.6 gives 2.4 and so colour 2, and anything from
    // 1.0 up gives colour 4.
    const int colour = std::clamp(static_cast<int>(4.0f * c->tripColour), 0, 4);

    tlPushIdentity();
    tlTranslateVec(&p->position);
    tlTranslate(0.0f, c->markerHeight, 0.0f);
    tlRotateY(c->markerSpin);
    tintSceneColor(kTripArrowColours[colour][0], kTripArrowColours[colour][1], kTripArrowColours[colour][2]);
    if (riding) {
        tlScale(0.5f, 0.5f, 0.5f);
        tlSetScaleHint(0.5f);
    }
    if (model != 0) tlDrawModel(model, 1);
    // The glow faces the screen: drawn at the marker's point in view space, unrotated.
    const TlVector at{p->position.x, p->position.y + c->markerHeight, p->position.z};
    TlVector view{};
    tlTransformToViewSpace(&at, &view);
    tlLoadIdentity();
    tlTranslateVec(&view);
    // The scale is needed again because tlLoadIdentity threw away the one set for the arrow.
    if (riding) tlScale(0.5f, 0.5f, 0.5f);
    if (BuiltinModels[2] != 0) tlDrawModelNoView(BuiltinModels[2]);
    if (riding) tlSetScaleHint(1.0f);
    applySceneColors();
    tlPopMatrix(1);

    const float s = c->markerHeight + c->markerVelocity;
    // Bounces on a floor of 35. After a bounce the marker rises by 0.675, 0.65 and so on, about
    // 9.45 in 27 frames, so it peaks near 44.45 before it falls back.
    if (s < 35.0f) {
        c->markerHeight = 35.0f;
        c->markerVelocity = 0.7f;
    } else {
        c->markerHeight = s;
    }
    c->markerVelocity = static_cast<float>(static_cast<double>(c->markerVelocity) - 0.025);
    // 256 steps of 256 make one full turn, and the 16-bit value wraps by itself.
    c->markerSpin = static_cast<uint16_t>(c->markerSpin + 256);
}

bool OnLeftHalf(const TlVector& position) {
    // Starts at the middle of the screen, so a projection that writes nothing counts as the right
    // half.
    float screen[3] = {320.0f, 240.0f, 0.0f};
    tlPushIdentity();
    tlMultViewProjection();
    tlProjectToScreen(&position, screen);
    tlPopMatrix(1);
    return screen[0] < 320.0f;
}

// Picks the wave level of a waiting person, or sends it to walk up. With the default distances,
// 400 gives level 2, 600 gives 1 and 900 gives 0; beyond 1000 the level stays as it was.
void WaitingDistanceRules(PersonWork* p, float distance, const CustomerSpot* spot) {
    if (distance < kApproachRange) {
        setPersonState(p, kPersonWalkUp, spot ? &spot->x : nullptr, p->argument);
        return;
    }
    int level = p->subState;
    if (distance < g_PersonWaveDistance[2]) {
        level = 2;
    } else if (distance < g_PersonWaveDistance[1]) {
        level = 1;
    } else if (distance < g_PersonWaveDistance[0]) {
        level = 0;
    }
    // Only a change restarts the motion; otherwise it would begin again on each frame.
    // setPersonState is avoided because it would put the level back to 0.
    if (level != p->subState) {
        const float* target = p->target;
        void* argument = p->argument;
        p->state = kPersonWait;
        p->subState = level;
        p->target = target;
        p->argument = argument;
        p->blendFrame = 0.0f;
        StartWait(p);
    }
}

} // namespace

int isSpecialCustomer(int kind, int numbering) {
    // Person kinds lie 23 above spot types, and numbering 0 means a person kind is given: kind 32
    // becomes type 9 and kind 33 becomes type 10.
    const int spotType = numbering == 0 ? kind - 23 : kind;
    return spotType == 3 || spotType == 9 || spotType == 10 || spotType == 15 || spotType == 29;
}

// Sets distances and draws nothing. Course kind 1 uses shorter ones throughout, and the wave
// distances keep their falling order in both cases.
void drawPeopleDistances(int courseKind) {
    if (courseKind == 1) {
        g_PersonFullDetailDistance = 300.0f;
        g_PersonWaveDistance[0] = 450.0f;
        g_PersonWaveDistance[1] = 350.0f;
        g_PersonWaveDistance[2] = 250.0f;
    } else {
        g_PersonFullDetailDistance = 500.0f;
        g_PersonWaveDistance[0] = 1000.0f;
        g_PersonWaveDistance[1] = 750.0f;
        g_PersonWaveDistance[2] = 500.0f;
    }
}

// The people's own slotPose pointers are not cleared, so call this only when nobody from before is
// still being updated.
void resetPersonSlots() {
    for (PersonSlot& s : g_PersonSlots) {
        s.person = nullptr;
        s.pose = MotionPose{};
        startMotion(kAltIdleMotion, &s.pose, 0.0f);
    }
}

// Looks for a slot the person already holds before taking a free one, so repeated calls never use
// up two. slotPose is null when the pool is full, and StartMotion then falls back to the baked
// idle motion.
void takePersonSlot(PersonWork* person) {
    for (PersonSlot& s : g_PersonSlots) {
        if (s.person == person) {
            person->slotPose = &s.pose;
            return;
        }
    }
    for (PersonSlot& s : g_PersonSlots) {
        if (s.person == nullptr) {
            s.person = person;
            person->slotPose = &s.pose;
            return;
        }
    }
    person->slotPose = nullptr;
}

// Can be called again without harm. It must run before the person's memory goes away, since the
// slot would keep pointing there.
void releasePersonSlot(PersonWork* person) {
    for (PersonSlot& s : g_PersonSlots) {
        if (s.person == person) s.person = nullptr;
    }
    person->slotPose = nullptr;
}

void initPerson(PersonWork* person, int kind, int stopId) {
    // This clears slotPose but not the entry in g_PersonSlots; takePersonSlot finds that entry
    // again by the person's address.
    std::memset(static_cast<void*>(person), 0, sizeof(PersonWork));
    person->kind = kind;
    person->stopId = stopId;
    person->groundTilt = {1.0f, 0.0f, 0.0f};
    person->walkRate = 0.5f;
    // Kinds 0-57 have their own start flags; any other kind takes the defaults and the
    // ordinary idle motion.
    const bool listed = kind >= 0 && kind <= 57;
    // Tests the bit numbered like the kind. `listed` also keeps the shift below 64, where it would
    // be undefined.
    const bool alt = listed && ((kAltIdleKinds >> kind) & 1ull) != 0;
    const PersonKindRecord* k = listed ? personKind(kind) : nullptr;
    // The mask drops bit 3 and everything above bit 25 from the table's flags.
    const uint64_t start = k ? (k->initialFlags & 0x3FFFFF7u) : kPersonDefaultFlags;
    person->flags = start | (alt ? kPersonAltIdle : 0);
    person->eyeCursor = k ? k->eyeTiming : -1;
    person->mouthCursor = k ? k->mouthTiming : -1;
    person->motion = alt ? kAltIdleMotion : kIdleMotion;
    person->motionFrame = 0.0f;
    person->state = kPersonWait;
    person->arenaTag = (InMiniGame(8) || InMiniGame(11)) ? stopId : 0;
    // The range test keeps the shift valid. Clearing the bit lets this tag have its get-in cut
    // scene again.
    if (person->arenaTag >= 0 && person->arenaTag < 32) g_GetInCutSceneFlags &= ~(1u << person->arenaTag);
}

// The one way into a new state. Target, argument, sub-state and count are set before StartState
// because the start code reads them, and the sub-state always begins at 0.
void setPersonState(PersonWork* person, int state, const float* target, void* argument) {
    person->state = state;
    person->target = target;
    person->argument = argument;
    person->subState = 0;
    // Get-in starts no motion in its sub-state 0, so a blend still running there begins again from
    // nothing.
    person->blendFrame = 0.0f;
    person->count = 0;
    if (state == kPersonGetIn && InMiniGame(14)) person->arenaTag = countBoxDelivery() - 1;
    StartState(person);
    if (person->blendLength > 0.0f) person->flags |= kPersonBlending;
}

void placePerson(PersonWork* person, const TlVector* position) { groundPerson(person, position); }

void groundPerson(PersonWork* person, const TlVector* position) {
    // People boarding or leaving follow the taxi, so their height is taken as given and not pulled
    // to the ground.
    if (person->state == kPersonGetIn || person->state == kPersonGetOut) {
        person->position = *position;
        return;
    }
    const GroundInfo* g = getGroundInfo(position, 5.0f);
    // The position is taken even where no ground is found; then the given height stands and the
    // old tilt stays.
    person->position = *position;
    if (g != nullptr && g->attribute != -1) {
        person->position.y = g->height;
        person->groundTilt = g->normal;
    }
}

void drawPersonOnFoot(PersonWork* person) {
    if (person->state == kPersonGetOut && person->subState >= 3) return;
    if (IsCurve(person)) {
        DrawCurvePerson(person);
    } else {
        DrawBakedPerson(person);
    }
}

void updatePerson(PersonWork* person) {
    // Tested before the switch, so a person who has to dodge starts doing so in this same frame.
    // Nobody dodges while boarding, riding or leaving.
    if (person->state == kPersonWait || person->state == kPersonWalkUp) DodgeTest(person);
    switch (person->state) {
    case kPersonWait: StepWait(person); break;
    case kPersonWalkUp: StepWalkUp(person); break;
    case kPersonGetIn: StepGetIn(person); break;
    case kPersonRide: updateSeatedPerson(person); break;
    case kPersonGetOut: StepGetOut(person); break;
    case kPersonJumpOut: StepJumpOut(person); break;
    case kPersonDodge: StepDodge(person); break;
    default: break;
    }
}

void updateCustomerPerson(CustomerEvent* customer, const TlVector* taxiPosition, float distance) {
    (void)taxiPosition;
    PersonWork* p = &customer->person;
    CustomerSpot* spot = customer->spot;
    const int spotState = spot ? spot->state : kSpotFree;
    switch (customer->state) {
    case 0:
        p->owner = customer;
        setPersonState(p, kPersonWait, spot ? &spot->x : nullptr, nullptr);
        if (spot) {
            const TlVector at{spot->x, spot->y, spot->z};
            placePerson(p, &at);
        }
        break;
    case 1: {
        if (OnLeftHalf(p->position)) {
            p->flags |= kPersonLeftHalf;
        } else {
            p->flags &= ~kPersonLeftHalf;
        }
        const bool aboard = spotState == kSpotBoarded || spotState == kSpotRiding;
        const bool boxFollower = InMiniGame(8) && !isSpecialCustomer(p->kind, 0);
        // Distance rules stop once the spot's customer is aboard, except for ordinary customers in
        // mini-game 8, who go on reacting.
        if (p->state == kPersonWait && (!aboard || boxFollower)) WaitingDistanceRules(p, distance, spot);
        if (boxFollower && p->arenaTag >= 0) {
            CustomerEvent* partner = BoxCustomerEvents[p->arenaTag % 5];
            if (partner != nullptr && partner != customer) {
                const PersonWork& q = partner->person;
                // The partner is getting out, and either this person has left its waiting state or
                // the partner is already on its walk.
                const bool leaving = q.state == kPersonGetOut && (p->state != kPersonWait || q.subState >= 2);
                if (leaving && !(p->flags & kPersonFinished)) {
                    p->flags |= kPersonFinished;
                    placeBoxMarker(p->arenaTag % 5, 1, &p->position);
                }
            }
        }
        if (spotState == kSpotRiding) {
            if (RealGame() && replay_flag == 0 && getCameraMode() != 10 && g_DriverWork.reaction != kReactionGetIn) {
                if (getCameraMode() == 11) restoreCamera();
                const uint32_t tagBit = (p->arenaTag >= 0 && p->arenaTag < 32) ? (1u << p->arenaTag) : 0;
                const bool boxDone = InMiniGame(8) && (g_BoxCutSceneTags & tagBit) != 0;
                // The flags must all be clear, so one get-in cut scene at most is started until
                // initPerson releases the tag's bit.
                if (g_GetInCutSceneFlags == 0 && !InMiniGame(10) && !InMiniGame(11) && !boxDone) {
                    startCutSceneCamera(p, 0);
                    g_GetInCutSceneFlags |= tagBit;
                    if (InMiniGame(8)) g_BoxCutSceneTags |= tagBit;
                }
            }
            if (p->state != kPersonGetIn) {
                g_DoorActionFlags |= kDoorActionGetIn;
                // A person in the motion beside the taxi finishes it first. It then falls back to
                // waiting, and the next frame starts the boarding.
                if (!(p->state == kPersonWalkUp && p->subState == 2)) {
                    setPersonState(p, kPersonGetIn, p->target, p->argument);
                    startDriverReaction(kReactionGetIn, p, 0);
                    g_CurrentPassenger = p;
                    if (RealGame()) {
                        p->flags |= kPersonAnnounced;
                        g_AnnouncedDestination = p->stopId;
                    }
                }
            }
        }
        break;
    }
    case 2: break;
    case 3:
        // Time has run out: the person jumps out. One still in the ride state is left to that
        // state's own step, and the test for jumping out keeps this from starting over each frame.
        if (g_RaceWork.rideTimer <= g_RaceWork.slowLimit && p->state != kPersonRide && p->state != kPersonJumpOut) {
            if (RealGame()) stepRideTimerPanel(customer);
            setPersonState(p, kPersonJumpOut, p->target, &g_PassengerRecord);
        }
        if (customer->destination != nullptr) {
            const TlVector centre{customer->destination->centreX, 0.0f, customer->destination->centreZ};
            const TlVector taxi = TaxiPosition();
            // Well away means more than 120 beyond the zone's edge: a radius of 80 gives a limit
            // of 200 from its centre.
            if (HorizontalDistance(taxi, centre) > customer->destination->radius + 120.0f) {
                p->flags |= kPersonWalkingOff;
                if (g_CurrentPassenger == p) g_CurrentPassenger = nullptr;
                if (g_RaceWork.rideTimer < 2) {
                    requestDestinationPanel(3);
                    p->flags &= ~kPersonAnnounced;
                }
            } else {
                p->flags &= ~kPersonWalkingOff;
            }
        }
        break;
    case 4:
        // Runs once, on the first frame of the drop-off, because setPersonState makes the test
        // fail afterwards.
        if (p->state != kPersonGetOut) {
            g_DoorActionFlags |= kDoorActionGetOut;
            setPersonState(p, kPersonGetOut, customer->destination ? &customer->destination->centreX : nullptr,
                           &g_PassengerRecord);
            startDriverReaction(kReactionDelivery, p, 0);
            if (RealGame()) {
                blinkNextGoal();
                if (!InMiniGame(10)) startCutSceneCamera(p, 1);
            }
            p->flags &= ~kPersonAnnounced;
            requestDestinationPanel(2);
            if (g_CurrentPassenger == p) g_CurrentPassenger = nullptr;
        }
        break;
    case 5: break;
    case 6:
        releasePersonSlot(p);
        p->flags &= ~kPersonAnnounced;
        break;
    default: break;
    }
    // States 2 and 4 run inside the ride (the seated person and the drop-off): the person
    // steps on in every customer state.
    updatePerson(p);
    // Drawn after updatePerson so that the marker stands over this frame's position, and only for
    // people on foot outside the boarding and leaving steps.
    if (p->state == kPersonWait || p->state == kPersonWalkUp || p->state == kPersonDodge) DrawCustomerMarker(customer);
}

// ---- the demo timelines' passenger

DemoPersonEventWork* demoPersonWork(EventNode* node) {
    if (node == nullptr) return nullptr;
    // The work area sits directly behind the node's header in the same allocation, so it lives
    // exactly as long as the node.
    return reinterpret_cast<DemoPersonEventWork*>(reinterpret_cast<uint8_t*>(node) + sizeof(EventNode));
}

EventNode* spawnDemoPerson(int kind, int stopId, int32_t a, int32_t b) {
    // Room for both the header and the work area, as demoPersonWork expects. If no node is to be
    // had, the caller gets null and nothing has been changed.
    EventNode* node = set_event(sizeof(EventNode) + sizeof(DemoPersonEventWork), demoPersonEvent);
    if (node == nullptr) return nullptr;
    DemoPersonEventWork* w = new (demoPersonWork(node)) DemoPersonEventWork{};
    w->a = a;
    w->b = b;
    w->frames = 0;
    initPerson(&w->person, kind, stopId);
    // Must follow initPerson, which wipes slotPose.
    takePersonSlot(&w->person);
    w->person.state = kPersonRide;
    w->person.flags |= kPersonDoorStepDone;
    setPersonState(&w->person, kPersonRide, nullptr, &g_PassengerRecord);
    g_CurrentPassenger = &w->person;
    return node;
}

void demoPersonEvent(EventNode* node, void*) {
    DemoPersonEventWork* w = demoPersonWork(node);
    PersonWork* p = &w->person;
    ++w->frames;
    demoRideStep(p);
    if (game_mode != GAME_MODE_TITLE && p->state == kPersonRide) {
        const float yawRate = std::fabs(static_cast<float>(g_CarWork.yawRate));
        const TlVector taxi = TaxiPosition();
        // The drop-off waits until the taxi is in the zone, nearly still and hardly turning.
        if (isInDestZone(&taxi, p->stopId) && std::fabs(g_CarWork.speed) < 0.15f && yawRate < 16.0f) {
            g_CarWork.controlState = kCarControlHeld;
            // Done ahead of setPersonState, whose start code picks its motions through Rand.
            setPersonSeed(static_cast<uint32_t>(w->b));
            // The double remainder brings negative values into 0 to 3 as well: -1 becomes 3. The
            // code must be in the flags before the get-out starts, because the motions depend on
            // it.
            p->flags = (p->flags & ~kPersonDeliveryMask) |
                       (static_cast<uint64_t>(((w->a % 4) + 4) % 4) << kPersonDeliveryShift);
            // The spawn marked the door step as done. It has to be cleared here, or the get-out
            // counter would not run and ExitSteps would do nothing.
            p->flags &= ~kPersonDoorStepMask;
            // Zone records are numbered one above the stop: stop 3 uses record 4 and stop -1 uses
            // record 0. A number outside the table gives no target, and the person's walk then
            // ends at once.
            const int zone = p->stopId + 1;
            const float* walk = (zone >= 0 && zone < kDestZoneRecords) ? &g_RaceWork.destZones[zone].centreX : nullptr;
            setPersonState(p, kPersonGetOut, walk, &g_PassengerRecord);
            startDriverReaction(kReactionDelivery, p, 0);
        }
    }
    updatePerson(p);
    if (p->state == kPersonGetOut && (p->flags & kPersonDoorStepMask) == kPersonDoorStepDone) {
        g_CarWork.controlState = kCarControlReleaseRequested;
    }
    const bool done = p->state == kPersonGetOut && p->subState >= 3;
    // Outside the title mode the event ends after 600 frames even if the taxi never reached the
    // zone; the count starts at the spawn.
    const bool expired = game_mode != GAME_MODE_TITLE && w->frames >= 600;
    if (done || expired) {
        // The person lives inside the node, so the slot and the passenger pointer have to let go
        // of it before the node is killed.
        releasePersonSlot(p);
        if (g_CurrentPassenger == p) g_CurrentPassenger = nullptr;
        kill_event(node);
    }
}
