/*
 * Animates whoever drives the taxi, either a car driver or a pedalling rider, through numbered
 * reactions. startDriverReaction fills the shared g_DriverWork and calls a start handler that
 * picks a motion; stepDriver then calls the matching step handler, which moves the frame and may
 * start the next reaction. After the handler come the blend, the taxi's movement history, the
 * drawing and the face. The history drives the springs that sway the drawn body and keeps the body
 * frames behind the outline queries. initRaceWorld has to run before the stepping, as it loads the
 * tables and resets the driver.
 */
#include "game/world/people/Reactions.h"

#include <algorithm>
#include <cmath>

#include "game/world/citylife/UnderwaterLife.h"
#include "game/world/taxi/PlayerCar.h"
#include "game/world/rides/SeatedPassenger.h"
#include "game/world/scene/CourseScenery.h"
#include "game/world/people/PersonLinks.h"
#include "game/world/people/Motion.h"
#include "game/core/GameState.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/graphics/TlVectorOps.h"
#include "game/emulation/memory/MainMemory.h"
#include "game/world/CarWork.h"
#include "game/world/CourseCollision.h"
#include "game/world/RaceWork.h"
#include "game/world/WorldMath.h"
#include "game/world/WorldSound.h"
#include "game/world/people/PeopleTables.h"
#include "game/world/people/PersonWork.h"

DriverWork g_DriverWork{};
PersonWork g_MarkerPassenger{};
PassengerRecord g_PassengerRecord{};
TaxiHistory g_TaxiHistory{};
int32_t g_PeopleRandom[2] = {};
MotionPose g_CrowdPoses[kCrowdPoses] = {};
CrowdLook g_CrowdLooks[kCrowdPoses] = {};
float g_DriverFaceOffsets[4] = {};

namespace {

// The body frames of the last two driver steps, from which the outline is worked out on demand.
struct OutlineFrames {
    TlMatrix frame[2];     // this step's, the step before's
    int steps = 0;         // since the reset, counted up to 2
    bool worked = false;   // `outline` holds this step's points
    bool heldLast = false; // `outline.points` held the step before's when this step began
    TaxiOutline outline{};
};
OutlineFrames g_outlineFrames;

// Spring state carried from step to step: the height of the pose root and three angles, in the
// order of the springs table in StepSway. While primed is false, the next StepSway adopts the
// motion's own values instead of springing up from zero.
struct SwaySpring {
    bool primed = false;
    float height = 0.0f;
    float heightVelocity = 0.0f;
    float angle[3] = {};
    float angleVelocity[3] = {};
};
SwaySpring g_sway;
MotionPose g_swayPose;
// Frame at which StepGetIn leaves the approach motion; StartGetIn copies it from the chosen motion
// record.
int32_t g_getInWaitFrame = 0;

constexpr int kRiderStartFaceSet = kDriverSetRiderFace;
// The driver's get-in turn covers this angle (16-bit) toward each side.
constexpr float kGetInTurnAngle[2] = {16384.0f, 16384.0f};

bool InArena() { return course_kind == COURSE_ARENA; }
bool ReactionRealGame() { return game_mode == GAME_MODE_IN_GAME; }
bool Rider() { return (g_DriverWork.flags & kDriverRider) != 0; }
bool Blending() { return (g_DriverWork.flags & kDriverBlending) != 0; }
// Clamps the kind before using it as an index, so kind 0 reads entry 0 and kind 7 reads entry 3.
int KindIndex() { return std::clamp(g_DriverWork.driverKind, 1, 4) - 1; }
bool YPressed() { return g_PadState[0].pressEdges[PAD_BUTTON_Y] != 0; }
bool InReverse() { return g_CarWork.gear == 0; }

int32_t Length(uintptr_t motion) { return curveMotionLength(motion); }

// Overwrites the shown pose. The step handlers skip it while a blend runs, because StepBlend is
// then mixing the target into that same pose.
void Evaluate() { startMotion(g_DriverWork.motion, &g_DriverWork.pose, g_DriverWork.frame); }

// Starts a motion: blended in from the current pose over `blend` frames, or at once.
void PlayMotion(uintptr_t motion, float frame, float blend) {
    DriverWork& d = g_DriverWork;
    // The old motion and frame stay in place until StepBlend finishes and copies the target over
    // them. A blend begun during another one starts from the half-mixed pose, so there is no jump.
    if (blend > 0.0f) {
        d.targetMotion = motion;
        d.targetFrame = frame;
        d.blendFrame = 0.0f;
        d.blendLength = blend;
        d.flags |= kDriverBlending;
        startMotion(motion, &d.targetPose, frame);
        return;
    }
    d.motion = motion;
    d.frame = frame;
    // The zero outlives this call: startDriverReaction sets the blending flag again from the
    // length once the start handler returns.
    d.blendLength = 0.0f;
    d.flags &= ~kDriverBlending;
    Evaluate();
}

// The frame the handlers move: the target's while a blend runs.
float& ReactionFrame() { return Blending() ? g_DriverWork.targetFrame : g_DriverWork.frame; }
uintptr_t Motion() { return Blending() ? g_DriverWork.targetMotion : g_DriverWork.motion; }

void SetFace(int32_t eye, int32_t mouth) {
    g_DriverWork.eyeCursor = eye;
    g_DriverWork.mouthCursor = mouth;
}

// One frame per step; at length - 1 the rest reaction starts. During a blend the blend is
// stepped instead. True when the motion ended.
bool OneShot() {
    if (Blending()) return false;
    g_DriverWork.frame += 1.0f;
    const int32_t length = Length(g_DriverWork.motion);
    // A 40-frame motion is last evaluated at frame 38 and gives way to rest on reaching 39. A
    // length of 0 or 1 ends at the first step, so the reaction cannot stick.
    if (length <= 1 || g_DriverWork.frame >= static_cast<float>(length - 1)) {
        startDriverReaction(kReactionRest, nullptr, 0);
        return true;
    }
    Evaluate();
    return false;
}

// ---- the driver's start handlers

void StartRest() { PlayMotion(kDriverSteerMotion, steeringFrame(g_CarWork.steeringAngle), 15.0f); }

void StartLookBack() { PlayMotion(kDriverLookBackMotion, lookBackFrame(g_CarWork.steeringAngle), 15.0f); }

// Projects the person's offset from the taxi onto the side axis, ignoring height. A person exactly
// in line with the taxi counts as side 1.
int SideOf(const PersonWork* p, const TlVector& side) {
    const float along =
        (p->position.x - g_CarWork.position.x) * side.x + (p->position.z - g_CarWork.position.z) * side.z;
    return along >= 0.0f ? 1 : 0;
}

void StartGetIn() {
    DriverWork& d = g_DriverWork;
    PersonWork* p = d.passenger;
    if (p == nullptr) return;
    const TlMatrix frame = taxiBodyFrame();
    const TlVector side{frame.m[0], frame.m[1], frame.m[2]};
    const TlVector forward{frame.m[8], frame.m[9], frame.m[10]};
    // The side the passenger stands on, when its door point has ground and room outward.
    auto usable = [&](int sd) {
        const float sign = sd ? 1.0f : -1.0f;
        // Tests a point beside the door and then a 20-unit line outward from it. An attribute of
        // -1 counts as no ground in the first test and as no obstacle in the second.
        const TlVector door = TlTransformCoord({15.0f * sign, 7.5f, -7.5f}, frame);
        const GroundInfo* g = getGroundInfo(&door, 5.0f);
        if (g == nullptr || g->attribute == -1) return false;
        const TlVector out{side.x * 20.0f * sign, side.y * 20.0f * sign, side.z * 20.0f * sign};
        const SegmentHit* hit = intersectGround(&door, &out, 0.0f);
        return hit == nullptr || hit->attribute == -1;
    };
    const int facing = SideOf(p, side);
    // If the facing side fails, the other one is taken without being tested, so a side is chosen
    // even when neither is usable.
    const int doorSide = usable(facing) ? facing : 1 - facing;
    d.flags = (d.flags & ~kDriverDoorRight) | (doorSide ? kDriverDoorRight : 0);

    const float dx = p->position.x - g_CarWork.position.x, dz = p->position.z - g_CarWork.position.z;
    const float dist = std::sqrt(dx * dx + dz * dz);
    // Picks the row of the motion table. Having come up to the taxi outranks distance; otherwise
    // 100 units gives 2, 60 gives 1 and exactly 40 gives 0.
    uint32_t approach;
    if (p->flags & kPersonCameUp) {
        approach = 3;
    } else if (dist > 80.0f) {
        approach = 2;
    } else if (dist > 40.0f) {
        approach = 1;
    } else {
        approach = 0;
    }
    d.flags = (d.flags & ~kDriverApproachMask) | (approach << kDriverApproachShift);

    // Eight 45-degree sectors around the taxi: the side component picks the column, the
    // sign of the forward component front or back.
    float s = 0.0f, f = 0.0f;
    // A passenger on top of the taxi's position would divide by zero; leaving both components at 0
    // selects sector 2.
    if (dist > kTlEpsilon) {
        s = (dx * side.x + dz * side.z) / dist;
        f = (dx * forward.x + dz * forward.z) / dist;
    }
    // The limits are the cosines of 22.5 and 67.5 degrees, so sector 0 is centred on the side
    // axis, 2 ahead, 4 on the opposite side and 6 behind. With s = 0.7 and f = -0.7 the result is
    // 7.
    int sector;
    if (s > 0.92387953f) {
        sector = 0;
    } else if (s > 0.38268343f) {
        sector = f >= 0.0f ? 1 : 7;
    } else if (s >= -0.38268343f) {
        sector = f >= 0.0f ? 2 : 6;
    } else if (s >= -0.92387953f) {
        sector = f >= 0.0f ? 3 : 5;
    } else {
        sector = 4;
    }
    // Eight sectors per approach row: approach 1 with sector 6 reads record 14.
    const DriverMotionRecord r = driverMotion(d.driverKind == 3 ? kDriverSetGetInDriver3 : kDriverSetGetInDriver,
                                              static_cast<int>(approach) * 8 + sector);
    g_getInWaitFrame = r.waitFrame;
    PlayMotion(r.motion, 0.0f, 15.0f);
    SetFace(r.eyeTiming, r.mouthTiming);
    // Set when the get-in begins, not when the passenger is seated, so the clock's hurry reaction
    // is already held back during boarding. StartDelivery clears it.
    d.flags |= kDriverPassengerAboard;
}

void StartTalk() {
    const PersonWork* p = g_DriverWork.passenger;
    const bool near = p != nullptr && (p->flags & kPersonNearDest);
    // OneShot does not advance during a blend, so the target waits at frame 20 and the talk runs
    // on from there once the blend has landed.
    PlayMotion(near ? kDriverTalkMotionA : kDriverTalkMotionB, 20.0f, 20.0f);
}

void StartDelivery() {
    DriverWork& d = g_DriverWork;
    d.flags &= ~kDriverPassengerAboard;
    const PersonWork* p = d.passenger;
    const int side = p ? personDoorSide(p) : 0;
    const int code = p ? std::clamp(personDeliveryCode(p), 0, 3) : 0;
    // Four records per door side, one for each delivery code: side 1 with code 2 reads record 6.
    // Without a passenger record 0 is used.
    const DriverMotionRecord r = driverMotion(kDriverSetDeliveryFirst, side * 4 + code);
    PlayMotion(r.motion, 0.0f, 15.0f);
    // A negative eye entry means the record has no face of its own, and both cursors stay where
    // they are.
    if (r.eyeTiming >= 0) SetFace(r.eyeTiming, r.mouthTiming);
}

// The passenger pointer works as a selector here: the marker comes from the clock check in
// updateDriverAndLandmarks, null from hurryFromHud. With a real passenger nothing new is played
// and the current motion runs on.
void StartHurry() {
    DriverWork& d = g_DriverWork;
    if (d.passenger == &g_MarkerPassenger) {
        PlayMotion(kDriverHurryMarkerMotion, 0.0f, 10.0f);
    } else if (d.passenger == nullptr) {
        PlayMotion(kDriverHurryMotion, 0.0f, 10.0f);
    }
}

// Plays nothing yet. It stores the countdown value at which StepRaceStart should begin, in the
// flag bits above the low eight: an 80-frame motion gives 200. Flags kept above those eight bits
// are lost.
void StartRaceStart() {
    const uint32_t motion = kDriverStartMotions[KindIndex()];
    const uint32_t wait = static_cast<uint32_t>(std::max(Length(motion), 0) + 120);
    g_DriverWork.flags = (g_DriverWork.flags & 0xFFu) | (wait << kDriverWaitShift);
}

void StartStrong() {
    // Any argument other than 1 picks one of the two talk motions by the low bit of the random
    // number drawn at the previous update.
    if (g_DriverWork.argument == 1) {
        PlayMotion(kDriverStrongMotion, 0.0f, 15.0f);
    } else {
        PlayMotion((g_PeopleRandom[0] & 1) ? kDriverTalkMotionA : kDriverTalkMotionB, 0.0f, 15.0f);
    }
}

void StartCheer() { PlayMotion(kDriverCheerMotion, 0.0f, 15.0f); }

void StartHorn() { PlayMotion(kDriverHornMotion, 14.0f, 2.0f); }

// ---- the driver's per-frame handlers

void StepRest() {
    g_DriverWork.flags |= kDriverRested;
    // A running blend keeps the target pose chosen when the rest began; the hands follow the
    // wheel again once it has landed.
    if (!Blending()) {
        g_DriverWork.frame = steeringFrame(g_CarWork.steeringAngle);
        Evaluate();
    }
    // Needs reverse gear as well as low speed, so a taxi still rolling forward keeps the rest
    // pose. StepLookBack returns only out of reverse gear, so the two conditions cannot both hold
    // and flicker.
    if (InReverse() && g_CarWork.speed < 0.1f) {
        startDriverReaction(kReactionLookBack, nullptr, 0);
    } else if (YPressed()) {
        startDriverReaction(kReactionHorn, nullptr, 0);
    }
}

void StepLookBack() {
    // During a blend this moves the target frame, which StepBlend evaluates afresh, so the head
    // follows the steering even while the look back is being blended in.
    ReactionFrame() = lookBackFrame(g_CarWork.steeringAngle);
    if (!Blending()) Evaluate();
    if (!InReverse() && g_CarWork.speed > -0.1f) startDriverReaction(kReactionRest, nullptr, 0);
}

// Runs in four stages kept in subState: 0 plays the approach motion up to its wait frame, 1 turns
// with the walking passenger, 2 waits until the passenger rides, 3 plays the seated motion out to
// rest. A null passenger passes through stages 1 and 2 without waiting.
void StepGetIn() {
    DriverWork& d = g_DriverWork;
    PersonWork* p = d.passenger;
    const int side = (d.flags & kDriverDoorRight) ? 1 : 0;
    switch (d.subState) {
    case 0:
        if (Blending()) return;
        if (d.frame < static_cast<float>(g_getInWaitFrame)) {
            d.frame += 1.0f;
            Evaluate();
            return;
        }
        d.subState = 1;
        PlayMotion(driverMotion(kDriverSetGetInTurn, side).motion, 0.0f, 0.0f);
        return;
    case 1: {
        const int32_t length = Length(d.motion);
        if (p != nullptr && length > 1) {
            const TlMatrix frame = taxiBodyFrame();
            const TlVector forward{frame.m[8], frame.m[9], frame.m[10]};
            const TlVector to{p->position.x - g_CarWork.position.x, 0.0f, p->position.z - g_CarWork.position.z};
            // The cast wraps the difference to the shorter way round: 60000 becomes -5536. Without
            // it, headings on either side of the wrap would look almost a full turn apart.
            const auto angle = static_cast<int16_t>(tlAtan2(to.x, to.z) - tlAtan2(forward.x, forward.z));
            // The angle picks the frame directly, so the driver turns as far as the passenger has
            // walked. With 31 frames, an angle of 8192 gives 8192 * 30 / 16384 = frame 15, and
            // anything past the full range stops at 29.
            const float f =
                std::fabs(static_cast<float>(angle)) * static_cast<float>(length - 1) / kGetInTurnAngle[side];
            d.frame = std::clamp(f, 0.0f, static_cast<float>(length - 2));
            Evaluate();
        }
        if (p == nullptr || p->subState >= 2 || p->state != kPersonGetIn) {
            d.subState = 2;
            PlayMotion(driverMotion(kDriverSetGetInWait, side).motion, 0.0f, 0.0f);
        }
        return;
    }
    case 2: {
        const int32_t length = Length(d.motion);
        // Runs at one and a half speed, then holds on the second-last frame for as long as the
        // passenger takes to sit down.
        d.frame = std::min(d.frame + 1.5f, static_cast<float>(std::max(length - 2, 0)));
        Evaluate();
        if (p == nullptr || p->state == kPersonRide) {
            d.subState = 3;
            PlayMotion(kDriverSeatedMotion, 0.0f, 0.0f);
        }
        return;
    }
    default: OneShot(); return;
    }
}

bool IsSpecialDoorMotion(const PersonWork* p) {
    if (p == nullptr) return false;
    for (int i = 0; i < peopleMotionSetCount(kMotionSetClimbSpecial); ++i) {
        // Both the current and the next motion are compared, so a climb that is still being
        // blended in counts too. Zero entries are skipped because they would match a person with
        // no next motion.
        const uint32_t m = peopleMotion(kMotionSetClimbSpecial, i);
        if (m != 0 && (p->motion == m || p->nextMotion == m)) return true;
    }
    return false;
}

void StepDelivery() {
    DriverWork& d = g_DriverWork;
    PersonWork* p = d.passenger;
    if (Blending()) return;
    const int32_t length = Length(d.motion);
    if (d.subState == 0) {
        const bool shortMotion = d.motion == kDriverShortDeliveryA || d.motion == kDriverShortDeliveryB;
        // The two short motions are cut at frame 60 instead of running to their full length.
        const float end = shortMotion ? 60.0f : static_cast<float>(length - 1);
        if (d.frame + 1.0f < end && length > 1) {
            d.frame += 1.0f;
            Evaluate();
            return;
        }
        // These door motions have no second half for the driver, who goes straight back to rest.
        if (IsSpecialDoorMotion(p)) {
            startDriverReaction(kReactionRest, nullptr, 0);
            return;
        }
        // The hold must keep the test above failing on later steps: with 50 frames, 48 + 1 is not
        // below 49, so the code comes back here until the passenger moves on.
        d.frame = static_cast<float>(std::max(length - 2, 0));
        Evaluate();
        // The second half waits until the passenger is past the first stage of getting out, or is
        // no longer getting out at all.
        if (p == nullptr || p->state != kPersonGetOut || p->subState >= 1) {
            const int side = p ? personDoorSide(p) : 0;
            const int code = p ? std::clamp(personDeliveryCode(p), 0, 3) : 0;
            d.subState = 1;
            PlayMotion(driverMotion(kDriverSetDeliverySecond, side * 4 + code).motion, 0.0f, 0.0f);
        }
        return;
    }
    OneShot();
}

void StepRaceStart() {
    DriverWork& d = g_DriverWork;
    --d.argument;
    const int32_t wait = static_cast<int32_t>(d.flags >> kDriverWaitShift);
    if (d.subState == 0) {
        // With a countdown of 300 and a stored wait of 200, the motion begins on the hundredth
        // step.
        if (d.argument > wait) return;
        d.subState = 1;
        PlayMotion(kDriverStartMotions[KindIndex()], 0.0f, 15.0f);
        return;
    }
    OneShot();
}

void StepHorn() {
    DriverWork& d = g_DriverWork;
    if (YPressed()) {
        startDriverReaction(kReactionHorn, nullptr, 0);
        return;
    }
    if (Blending()) return;
    d.frame += 1.0f;
    // The exact comparison works because the motion starts at 14 and grows by whole frames,
    // reaching 22 on the eighth step after the blend. Pressing again before then restarts the
    // reaction and puts the sound off.
    if (d.frame == 22.0f) {
        const int kind = d.driverKind;
        requestSE((kind == 1 || kind == 3) ? 328105 : 262569, 0);
    }
    const int32_t length = Length(d.motion);
    if (length <= 1 || d.frame >= static_cast<float>(length - 1)) {
        // Going straight to the look back while in reverse avoids a detour through the rest pose.
        startDriverReaction(InReverse() ? kReactionLookBack : kReactionRest, nullptr, 0);
        return;
    }
    Evaluate();
}

// ---- the rider

void StartRiding() {
    g_DriverWork.subState = 0;
    PlayMotion(riderMotion(kRiderRide0), 0.0f, 15.0f);
}

void StartRiderLookBack() { PlayMotion(riderMotion(kRiderLookBack), 0.0f, 15.0f); }
void StartRiderDoor() { PlayMotion(riderMotion(kRiderDoor), 0.0f, 15.0f); }
void StartRiderStart() {
    const DriverMotionRecord face = driverMotion(kRiderStartFaceSet, 0);
    SetFace(face.eyeTiming, face.mouthTiming);
    PlayMotion(riderMotion(kRiderStart), 0.0f, 15.0f);
}

// Speeds from 0 to 10 map to 0 to 2.5 frames per step, so a speed of 4 plays the motion at one
// frame per step and a standing taxi freezes it.
float RiderAdvance() { return std::min(std::max(g_TaxiHistory.speed, 0.0f), 10.0f) * 2.5f / 10.0f; }

// Loops a motion over length - 1 frames: with 61 frames, 59.5 + 2 wraps to 1.5. A single
// subtraction is enough because callers step by at most 2.5. During a blend the target frame
// moves, so the pedalling does not stall.
void AdvanceWrapped(float step) {
    float& f = ReactionFrame();
    const int32_t length = Length(Motion());
    f += step;
    if (length > 1 && f >= static_cast<float>(length - 1)) f -= static_cast<float>(length - 1);
    if (!Blending()) Evaluate();
}

void StepRiding() {
    DriverWork& d = g_DriverWork;
    // This is the speed of the step before, since stepDriver runs StepHistory after the handlers.
    const float s = g_TaxiHistory.speed;
    AdvanceWrapped(RiderAdvance());
    int next = d.subState;
    if (d.subState == 0) {
        // SubState 1 is entered below 1.5 and left above 2.0, so a speed wavering between the two
        // does not keep swapping these motions.
        if (s > 0.1f && s < 1.5f) next = 1;
        if (s > 6.0f) next = 2;
    } else if (d.subState == 1) {
        if (s > 2.0f) next = 0;
    } else if (d.subState == 2) {
        if (s < 7.0f) next = 0;
    }
    if (next != d.subState) {
        d.subState = next;
        // The new ride motion takes over at the current frame, which keeps the legs in the same
        // phase of the pedal stroke.
        PlayMotion(riderMotion(kRiderRide0 + next), ReactionFrame(), 15.0f);
    }
    if (InReverse() && g_CarWork.speed < 0.1f) {
        startDriverReaction(kReactionLookBack, nullptr, 0);
        return;
    }
    if (YPressed()) requestSE(198825, 0);
}

void StepRiderLookBack() {
    AdvanceWrapped(RiderAdvance());
    if (!InReverse() && g_CarWork.speed > -0.1f) startDriverReaction(kReactionRest, nullptr, 0);
}

void StepRiderDoor() {
    // Holds the target on its first frame until the blend has landed, then loops for as long as
    // the door flag stays set.
    AdvanceWrapped(Blending() ? 0.0f : 1.0f);
    // Each of the two door reactions waits on its own bit, so a passenger getting out does not
    // prolong a get-in.
    const int32_t bit = g_DriverWork.reaction == kReactionGetIn ? kDoorActionGetIn : kDoorActionGetOut;
    if ((g_DoorActionFlags & bit) == 0) startDriverReaction(kReactionRest, nullptr, 0);
}

void StepRiderStart() {
    // The start plays at once: its frame runs on while it is still being blended in.
    if (Blending()) {
        g_DriverWork.targetFrame += 1.0f;
        return;
    }
    OneShot();
}

using Handler = void (*)();
constexpr Handler kDriverStarts[kDriverReactions] = {StartRest,  StartLookBack,  StartGetIn,  StartTalk,  StartDelivery,
                                                     StartHurry, StartRaceStart, StartStrong, StartCheer, StartHorn};
constexpr Handler kDriverSteps[kDriverReactions] = {
    StepRest,          StepLookBack,  StepGetIn,         [] { OneShot(); }, StepDelivery,
    [] { OneShot(); }, StepRaceStart, [] { OneShot(); }, [] { OneShot(); }, StepHorn};
// Indexed by reaction number like the driver's tables, so the order is fixed and must agree with
// kRiderSteps. Reactions without a motion of their own fall back to riding; a number past the end
// is neither started nor stepped.
constexpr Handler kRiderStarts[kRiderReactions] = {StartRiding,     StartRiderLookBack, StartRiderDoor,
                                                   StartRiding,     StartRiderDoor,     StartRiding,
                                                   StartRiderStart, StartRiding,        StartRiding};
constexpr Handler kRiderSteps[kRiderReactions] = {StepRiding,     StepRiderLookBack, StepRiderDoor,
                                                  StepRiding,     StepRiderDoor,     StepRiding,
                                                  StepRiderStart, StepRiding,        StepRiding};

void StepBlend() {
    DriverWork& d = g_DriverWork;
    if (!Blending()) return;
    if (d.blendLength <= 0.0f) {
        d.flags &= ~kDriverBlending;
        return;
    }
    // Evaluated anew at every step, because the handlers may have moved the target frame since the
    // last one.
    startMotion(d.targetMotion, &d.targetPose, d.targetFrame);
    // With a length of 15 the weights run from 0/15 to 14/15. After the fifteenth step the target
    // becomes the current motion, and the next handler evaluates it in full.
    blendPose(&d.pose, &d.targetPose, d.blendFrame / d.blendLength);
    d.blendFrame += 1.0f;
    if (d.blendFrame >= d.blendLength) {
        d.motion = d.targetMotion;
        d.frame = d.targetFrame;
        d.blendLength = 0.0f;
        d.flags &= ~kDriverBlending;
    }
}

void StepHistory() {
    TaxiHistory& h = g_TaxiHistory;
    const TlVector pos = g_CarWork.position;
    // Filling all positions with the present one makes the first velocity zero; otherwise the taxi
    // would seem to leap from the origin and the sway would kick.
    if (!h.primed) {
        h = TaxiHistory{};
        for (TlVector& p : h.positions) p = pos;
        h.primed = true;
    }
    // Moves the oldest entry first; the other order would copy the newest position into every
    // slot.
    h.positions[2] = h.positions[1];
    h.positions[1] = h.positions[0];
    h.positions[0] = pos;
    h.previousVelocity[1] = h.previousVelocity[0];
    h.previousVelocity[0] = h.velocity;
    // Velocity is the distance covered in one step, so speed and acceleration are per step as
    // well.
    h.velocity = {pos.x - h.positions[1].x, pos.y - h.positions[1].y, pos.z - h.positions[1].z};
    h.speed = std::sqrt(h.velocity.x * h.velocity.x + h.velocity.y * h.velocity.y + h.velocity.z * h.velocity.z);
    h.acceleration = {h.velocity.x - h.previousVelocity[0].x, h.velocity.y - h.previousVelocity[0].y,
                      h.velocity.z - h.previousVelocity[0].z};
    const TlMatrix frame = taxiBodyFrame();
    h.side = {frame.m[0], frame.m[1], frame.m[2]};
    h.up = {frame.m[4], frame.m[5], frame.m[6]};
    h.forward = {frame.m[8], frame.m[9], frame.m[10]};
    OutlineFrames& o = g_outlineFrames;
    // Has to be read before worked is cleared: it tells taxiOutline whether the stored points
    // belong to the step just ended and can be reused.
    o.heldLast = o.worked;
    o.worked = false;
    o.frame[1] = o.frame[0];
    o.frame[0] = frame;
    o.steps = std::min(o.steps + 1, 2);
}

// The driver's body follows its motion as springs driven by the taxi's acceleration.
void StepSway() {
    // The springs work on a copy, so the sway never leaks into the pose that the next blend starts
    // from.
    g_swayPose = g_DriverWork.pose;
    startMotion(g_DriverWork.motion, &g_swayPose, g_DriverWork.frame);
    const TaxiHistory& h = g_TaxiHistory;
    const float l = 0.25f * tlvec::Dot(h.acceleration, h.side);
    const float v = 0.5f * tlvec::Dot(h.acceleration, h.up);
    const float f = 0.5f * tlvec::Dot(h.acceleration, h.forward);
    // The same three angles as the seated passenger's first three: the body and the chest
    // roll with the side push, and the body's pitch, which a seated pose holds near a quarter
    // turn, rocks with the push along the taxi between its bounds.
    struct AngleSpring {
        int channel, axis;
        float drive, stiffness, damping, low, high;
    };
    // The drive is added to the velocity, which the damping factor then scales down. In 16-bit
    // angle units the pitch bounds of the third spring, 8192 and 20025, are 45 and about 110
    // degrees.
    const AngleSpring springs[3] = {
        {kAngleBody, 2, -2730.0f * l, 0.5f / 65.0f, 0.85f, -3641.0f, 3641.0f},
        {kAngleChest, 2, -2730.0f * l, 3.0f / 15.0f, 0.8f, -3641.0f, 3641.0f},
        {kAngleBody, 0, 2730.0f * f, 0.6f / 15.0f, 0.95f, 8192.0f, 20025.0f},
    };
    SwaySpring& s = g_sway;
    const float targetHeight = g_swayPose.vectors[kPoseRoot].y;
    if (!s.primed) {
        s.primed = true;
        s.height = targetHeight;
        for (int i = 0; i < 3; ++i)
            s.angle[i] = static_cast<float>(g_swayPose.angles[springs[i].channel][springs[i].axis]);
    }
    const float gap = s.height - targetHeight;
    // Stops the vertical push once the body is half a unit or more above its pose, so bumps cannot
    // lift it ever further.
    if (gap < 0.5f) s.heightVelocity += 0.5f * v;
    // The pull is about eight times stronger below the pose than above it: the body sinks little
    // and settles slowly. One unit too low adds 7 / 65, about 0.108, before the 0.8 damping.
    s.heightVelocity = std::clamp((s.heightVelocity + gap * (gap >= 0.0f ? 0.85f : 7.0f) / -65.0f) * 0.8f, -1.0f, 5.0f);
    s.height += s.heightVelocity;
    // The first two clamp their velocity, the third its angle.
    for (int i = 0; i < 3; ++i) {
        const AngleSpring& a = springs[i];
        const float target = static_cast<float>(g_swayPose.angles[a.channel][a.axis]);
        // With no drive and no velocity, an angle 650 above its target on the first spring gives
        // -650 * 0.5 / 65 = -5, damped to -4.25.
        float velocity = (s.angleVelocity[i] + a.drive - (s.angle[i] - target) * a.stiffness) * a.damping;
        if (i < 2) velocity = std::clamp(velocity, a.low, a.high);
        s.angleVelocity[i] = velocity;
        s.angle[i] += velocity;
    }
    s.angle[2] = std::clamp(s.angle[2], springs[2].low, springs[2].high);
    g_swayPose.vectors[kPoseRoot].y = s.height;
    for (int i = 0; i < 3; ++i)
        g_swayPose.angles[springs[i].channel][springs[i].axis] = static_cast<int32_t>(s.angle[i]);
}

void StepDriverFace() {
    DriverWork& d = g_DriverWork;
    const PersonKindRecord* k = personKind(d.driverKind);
    const int32_t length = Length(d.motion);
    float frame = d.frame;
    if (length > 1) frame = std::fmod(std::max(frame, 0.0f), static_cast<float>(length));
    // Moves the cursor past the rows whose end frame has gone by and returns the row to show. It
    // stops before a negative row, so the last valid row stays up. The cursor only moves forward
    // here; SetFace puts it at a new start.
    auto row = [&](int32_t* cursor) -> int32_t {
        int32_t r = 0, end = 0;
        if (!faceTiming(*cursor, &r, &end)) return 0;
        while (faceTiming(*cursor, &r, &end) && r >= 0 && frame >= static_cast<float>(end)) {
            int32_t nr = 0, ne = 0;
            if (!faceTiming(*cursor + 1, &nr, &ne) || nr < 0) break;
            ++*cursor;
        }
        return faceTiming(*cursor, &r, &end) && r >= 0 ? r : 0;
    };
    if (k == nullptr) return;
    g_DriverFaceOffsets[0] = k->eyeU;
    g_DriverFaceOffsets[1] = k->eyeV + static_cast<float>(row(&d.eyeCursor)) * k->rowStep;
    g_DriverFaceOffsets[2] = k->mouthU;
    g_DriverFaceOffsets[3] = k->mouthV + static_cast<float>(row(&d.mouthCursor)) * k->rowStep;
}

void DrawDriver() {
    DriverWork& d = g_DriverWork;
    // StepSway evaluates the current motion from scratch, so using it during a blend would throw
    // the mixed pose away. While it is skipped the springs keep their last values and carry on
    // from them.
    const bool plain = d.reaction == kReactionGetIn || d.reaction == kReactionDelivery || Blending();
    const MotionPose* pose = &d.pose;
    if (!plain) {
        StepSway();
        pose = &g_swayPose;
    }
    tlPushIdentity();
    const TlMatrix frame = taxiBodyFrame();
    tlMultMatrix(&frame);
    drawPersonFromPose(pose, d.driverKind);
    if (Rider()) {
        const uintptr_t m = d.motion;
        // Sixty frames make one full turn of the crank: while riding, frame 0 gives 32768, frame
        // 30 about 0 and frame 60 gives -32767. The look back turns it the other way, and other
        // motions leave it at half a turn.
        float c = 0x8000;
        if (m != 0 &&
            (m == riderMotion(kRiderRide0) || m == riderMotion(kRiderRide1) || m == riderMotion(kRiderRide2))) {
            c = 32768.0f - d.frame * 65535.0f / 60.0f;
        } else if (m != 0 && m == riderMotion(kRiderLookBack)) {
            c = d.frame * 65535.0f / 60.0f - 32768.0f;
        }
        const auto crank = static_cast<int32_t>(c);
        const bool starting = m != 0 && m == riderMotion(kRiderStart);
        tlPushMatrix(nullptr);
        tlTranslate(0.0f, 3.5f, -3.26f);
        tlRotateX(crank);
        tlDrawModelAt(kCrankModel);
        const uint32_t pedals[2] = {kPedalModelA, kPedalModelB};
        const float offset[2] = {-2.3f, 2.3f};
        for (int i = 0; i < 2; ++i) {
            tlPushMatrix(nullptr);
            // The same offset is used across and up, which puts the two pedals on opposite sides
            // and at opposite ends of the crank.
            tlTranslate(offset[i], offset[i], 0.0f);
            // Taking the crank's turn back out leaves each pedal at the angle of its foot. In the
            // start motion the pedals stay fixed to the crank.
            if (!starting) tlRotateX(pose->angles[kAngleFootA + i][0] - crank);
            tlDrawModelAt(pedals[i]);
            tlPopMatrix(1);
        }
        tlPopMatrix(1);
    }
    tlPopMatrix(1);
}

} // namespace

// Straight ahead is frame 20. An angle of -1717 gives 30, while 3434 would give 0 and -3434 would
// give 40, so both are pulled inside the motion by the clamp.
float steeringFrame(int32_t steeringAngle) {
    const float f = static_cast<float>(steeringAngle) * 20.0f / -3434.0f + 20.0f;
    return std::clamp(f, 0.1f, 38.9f);
}

// One direction uses frames 0 to 20 and the other counts back from 60: -1717 gives 10, and 1717
// gives -10, which becomes 50.
float lookBackFrame(int32_t steeringAngle) {
    float f = std::clamp(static_cast<float>(steeringAngle) * -20.0f / 3434.0f, -20.0f, 20.0f);
    if (f < 0.0f) f += 60.0f;
    return f;
}

void startDriverReaction(int reaction, PersonWork* passenger, int32_t argument) {
    DriverWork& d = g_DriverWork;
    if (reaction < 0 || reaction >= kDriverReactions) return;
    // The fields are stored before the start handler runs because the handlers read passenger and
    // argument from g_DriverWork. An out-of-range number has already returned, leaving the running
    // reaction untouched.
    d.reaction = reaction;
    d.passenger = passenger;
    d.argument = argument;
    d.subState = 0;
    d.blendFrame = 0.0f;
    // The blend length is left as it is: a reaction whose start plays nothing yet (the race
    // start waits out its count) keeps the blend the one before it began.
    if (Rider()) {
        if (reaction < kRiderReactions) kRiderStarts[reaction]();
    } else {
        kDriverStarts[reaction]();
    }
    if (d.blendLength > 0.0f) {
        d.flags |= kDriverBlending;
    } else {
        d.flags &= ~kDriverBlending;
    }
}

void resetDriver() {
    DriverWork& d = g_DriverWork;
    const int index = getPlayerDriverIndex();
    d = DriverWork{};
    // Wraps the index into kinds 1 to 4: index 5 gives kind 2.
    d.driverKind = (index & 3) + 1;
    d.motion = kDriverResetMotion;
    d.frame = 0.0f;
    startMotion(kDriverResetMotion, &d.pose, 0.0f);
    startMotion(kDriverResetMotion, &d.targetPose, 0.0f);
    d.targetMotion = kDriverResetMotion;
    const DriverMotionRecord face = driverMotion(kDriverSetFaceDefault, 0);
    SetFace(face.eyeTiming, face.mouthTiming);
    d.passenger = nullptr;
    // Must be set before the rest reaction starts, since startDriverReaction reads the rider flag
    // to choose its table.
    d.flags = isBikeDriver(index) ? 130u : 2u;
    g_sway = SwaySpring{};
    startDriverReaction(kReactionRest, nullptr, 0);
    g_TaxiHistory = TaxiHistory{};
    g_outlineFrames = OutlineFrames{};
}

// Works the outline out at most once per step and keeps it until StepHistory marks it stale, so
// later calls in the same step are cheap. Before the first step it returns the zeroed outline. The
// reference is to shared storage that a later step overwrites.
const TaxiOutline& taxiOutline() {
    OutlineFrames& o = g_outlineFrames;
    if (o.worked || o.steps == 0) return o.outline;
    // The points of the step before: zero for the first step after a reset, as the reset
    // leaves them.
    TlVector before[kTaxiOutlinePoints] = {};
    if (o.steps == 2) {
        for (int i = 0; i < kTaxiOutlinePoints; ++i)
            before[i] = o.heldLast ? o.outline.points[i] : TlTransformCoord(taxiOutlinePoint(i), o.frame[1]);
    }
    for (int i = 0; i < kTaxiOutlinePoints; ++i) {
        const TlVector now = TlTransformCoord(taxiOutlinePoint(i), o.frame[0]);
        o.outline.moves[i] = {now.x - before[i].x, now.y - before[i].y, now.z - before[i].z};
        o.outline.points[i] = now;
    }
    o.worked = true;
    return o.outline;
}

// A cheap box test that does not work the outline out. True only means that a point may be within
// reach; false rules it out for this step.
bool mayReachTaxiOutline(const TlVector& p, float reach) {
    const OutlineFrames& o = g_outlineFrames;
    if (o.steps == 0) return false; // no point moves before the first step
    // A point l of the outline lands at l.x * m[0] + l.y * m[4] + l.z * m[8] + m[12] in x (and
    // likewise in y and z), so no farther from the taxi's position than the extent times the
    // column's sizes. The margin covers the rounding of the transform and of the differences
    // by a wide berth; a point with a non-finite coordinate never reaches anything.
    const TlVector e = taxiOutlineExtent();
    const float* m = o.frame[0].m;
    // Tests one axis. For an unrotated taxi with an x extent of 10, centred at 1000, a reach of 3
    // gives a limit of 10 + 3 + 1.0101.
    auto near = [&](float at, float centre, float a, float b, float c) {
        const float spread = e.x * std::fabs(a) + e.y * std::fabs(b) + e.z * std::fabs(c);
        const float margin = 1.0f + 1e-5f * (std::fabs(centre) + spread);
        return std::fabs(at - centre) < spread + reach + margin;
    };
    return near(p.x, m[12], m[0], m[4], m[8]) && near(p.y, m[13], m[1], m[5], m[9]) &&
           near(p.z, m[14], m[2], m[6], m[10]);
}

// The order matters: the blend follows the handler so that a reaction begun in this step is mixed
// in at once, and the history precedes the drawing so that the sway uses this step's acceleration.
void stepDriver() {
    DriverWork& d = g_DriverWork;
    if (Rider()) {
        if (d.reaction >= 0 && d.reaction < kRiderReactions) kRiderSteps[d.reaction]();
    } else if (d.reaction >= 0 && d.reaction < kDriverReactions) {
        kDriverSteps[d.reaction]();
    }
    StepBlend();
    StepHistory();
    DrawDriver();
    StepDriverFace();
}

void initRaceWorld() {
    // Comes first because resetDriver already looks up a face record and starts a reaction.
    loadPeopleTables();
    // Outside a real game the seed is fixed, so the people's random choices repeat from run to
    // run. Adding 1 turns a draw of 0 into a seed of 1.
    setPersonSeed(ReactionRealGame() ? static_cast<uint32_t>(worldRand() + 1) : 12345u);
    resetDriver();
    if (ReactionRealGame()) {
        if (InArena()) {
            startDriverReaction(kReactionRest, nullptr, 0);
        } else {
            // The countdown becomes the reaction's argument, which StepRaceStart counts down by
            // itself from here on.
            startDriverReaction(kReactionRaceStart, nullptr, g_RaceWork.countdown);
        }
    }
    g_PassengerRecord.motionFlag = 0;
    resetPersonSlots();
    for (MotionPose& pose : g_CrowdPoses) {
        pose = MotionPose{};
        startMotion(kAltIdleMotion, &pose, 0.0f);
    }
    for (CrowdLook& look : g_CrowdLooks) look = CrowdLook{};
    g_DoorActionFlags = 0;
    g_BoxCutSceneTags = 0;
    g_CurrentPassenger = nullptr;
    initSERequests();
    resetSwimmers();
    resetSeaCreature();
    g_PeopleFrameCounter = 0;
}

void updateDriverAndLandmarks() {
    const int32_t clock = g_RaceWork.gameClock;
    // The clock is compared for equality, so the call happens at these two moments and not
    // throughout the time below them.
    if (!InArena() && (clock == 600 || clock == 300) && !(g_DriverWork.flags & kDriverPassengerAboard)) {
        startDriverReaction(kReactionHurry, &g_MarkerPassenger, 0);
        voiceHurry();
    }
    stepDriver();
    // Drawn after stepDriver, so a reaction started inside that step still sees the previous pair.
    // Both draws happen on every update, whether or not anything uses them.
    g_PeopleRandom[0] = worldRand();
    g_PeopleRandom[1] = worldRand();
    drawLandmarkFigures();
    updateBalconyFigure();
}

void hurryFromHud() {
    // Ignored once the clock is at 600 or below, so this cannot overlap the clock's own hurry
    // calls at 600 and 300.
    if (g_RaceWork.gameClock < 601) return;
    startDriverReaction(kReactionHurry, nullptr, 0);
    voiceHurry();
}

void updateArcadeUnderwater() {
    updateSwimmers();
    updateUnderwaterObjects(race_ground, -1240.0f);
    updateSeaCreature();
}
