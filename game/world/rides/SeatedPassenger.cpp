/*
 * Runs the customer who rides in the taxi, from sitting down to leaving when the ride timer is
 * out. Each frame ridingStep picks what the customer reacts to, startRideReaction sets the motion
 * and voice, and updateSeatedPerson plays it, moves on to the follow-up reaction and draws the
 * body. The person's subState holds the current reaction and count the updates since it began, so
 * a reaction is changed through startRideReaction, which resets both. The ride timer and slow
 * limit in g_RaceWork drive the worried reactions and the timer panel, while the taxi's
 * accelerations drive the sway of the drawn body.
 */
#include "game/world/rides/SeatedPassenger.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/world/hud/HudMessages.h"
#include "game/world/hud/RaceHud.h"
#include "game/world/minigames/BoxGames.h"
#include "game/world/people/PersonLinks.h"
#include "game/world/people/Motion.h"
#include "game/core/GameState.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/world/CarWork.h"
#include "game/world/CustomerWork.h"
#include "game/world/RaceWork.h"
#include "game/world/WorldMath.h"
#include "game/world/WorldSound.h"
#include "game/world/people/PersonWork.h"
#include "game/world/people/Reactions.h"
#include "game/world/rides/GameClock.h"
#include "game/world/rides/RideTables.h"
#include "game/emulation/graphics/TlVectorOps.h"

// Spring memory by arena tag. ridingStep clears an entry when a customer sits down, and
// drawSeatedPerson fills it from the first pose it draws.
SeatSway g_SeatSway[kSwayTags];
// Set by cheerPassenger just before startRideReaction reads it to choose the cheer motion.
int32_t g_StuntCheerLevel = 0;
RideTimerPanel g_RideTimerPanel;

namespace {

// Motion counts in set order. rideMotion adds them up to find where a set begins in the flat
// motion table.
constexpr int kRideSetCounts[] = {
#define ZV_X(name, count) count,
    ZV_RIDE_MOTION_SETS(ZV_X)
#undef ZV_X
};

// The last pointing motion (near set 0-7, chatter 8-15) and the driver's reaction of the
// last frame: the follow-up motion and the look-back edges read them.
int g_PointIndex = 0;
int32_t g_LastDriverReaction = 0;

// The ending replay runs the in-game mode too; it is no real game.
bool SeatRealGame() { return is_real_game(); }
// The arena, not a Zorky Box game: mini-game 15 is played in the Arcade city.
bool SeatInArena() { return course_kind == COURSE_ARENA; }
// While the flag is set, motion and motionFrame belong to the outgoing motion, nextMotion and
// nextFrame to the incoming one. Active and SeatActiveFrame then pick the incoming one.
bool SeatBlending(const PersonWork* p) { return (p->flags & kPersonBlending) != 0; }

// An empty range gives 0 and avoids a remainder by zero.
int SeatRand(int n) { return n > 0 ? personRand() % n : 0; }

int32_t SeatLength(uintptr_t motion) { return motion != 0 ? curveMotionLength(motion) : 0; }
uintptr_t Active(const PersonWork* p) { return SeatBlending(p) ? p->nextMotion : p->motion; }
float& SeatActiveFrame(PersonWork* p) { return SeatBlending(p) ? p->nextFrame : p->motionFrame; }

// Blends only when a length is given and both motions exist; otherwise it cuts over at once and
// ends a running blend. A new blend during a running one replaces the incoming motion and starts
// again from the outgoing one.
void SeatStartMotion(PersonWork* p, uintptr_t motion, float frame, float blend) {
    takePersonSlot(p);
    if (blend > 0.0f && p->motion != 0 && motion != 0) {
        p->nextMotion = motion;
        p->nextFrame = frame;
        p->blendFrame = 0.0f;
        p->blendLength = blend;
        p->flags |= kPersonBlending;
        return;
    }
    p->motion = motion;
    p->motionFrame = frame;
    p->nextMotion = 0;
    p->blendFrame = 0.0f;
    p->blendLength = 0.0f;
    p->flags &= ~(kPersonBlending | kPersonBakedMotion);
}

// Both motions keep playing during the blend. One of length 10 started at frame 0 ends on the
// tenth call, and the new motion carries on from frame 10.
void StepBlend(PersonWork* p) {
    p->blendFrame += 1.0f;
    p->motionFrame += 1.0f;
    p->nextFrame += 1.0f;
    if (p->blendFrame >= p->blendLength) {
        p->motion = p->nextMotion;
        p->motionFrame = p->nextFrame;
        p->nextMotion = 0;
        p->blendFrame = 0.0f;
        p->blendLength = 0.0f;
        p->flags &= ~kPersonBlending;
    }
}

// Plays toward the end frame; true once there.
bool PlayTo(PersonWork* p, float end) {
    float& f = SeatActiveFrame(p);
    if (f < end) f += 1.0f;
    if (f >= end) {
        f = std::max(0.0f, end);
        return true;
    }
    return false;
}

// A missing motion has length 0, so the end is -1: PlayTo sets frame 0 and reports the end at
// once, and the reaction does not get stuck.
bool PlayToEnd(PersonWork* p) { return PlayTo(p, static_cast<float>(SeatLength(Active(p)) - 1)); }

// Without a slot pose the last pose stays in use. During a blend the second motion is evaluated
// into a copy, so that both poses exist when they are mixed; 3 frames into a blend of 10 the
// weight is 0.3.
void EvaluatePose(PersonWork* p) {
    if (p->slotPose == nullptr) return;
    startMotion(p->motion, p->slotPose, p->motionFrame);
    if (SeatBlending(p) && p->blendLength > 0.0f && p->nextMotion != 0) {
        MotionPose next = *p->slotPose;
        startMotion(p->nextMotion, &next, p->nextFrame);
        blendPose(p->slotPose, &next, p->blendFrame / p->blendLength);
    }
    p->pose = *p->slotPose;
}

// Divides the heading relative to the taxi into eight sectors of 8192 units. Adding 4096 centres
// sector 0 on straight ahead: differences from -4096 to 4095 give 0, 4096 gives 1, and -4097 wraps
// to 65535 and gives 7.
int SectorOf(uint16_t heading) {
    const uint16_t rel = static_cast<uint16_t>(heading - g_CarWork.yaw + 4096);
    return rel / 8192;
}

const DestZone* DestOf(const PersonWork* p) { return p->owner != nullptr ? p->owner->destination : nullptr; }

// Distance on the ground, height ignored. Without a destination the huge value makes near tests
// fail and far tests pass.
float TaxiToDest(const PersonWork* p) {
    const DestZone* d = DestOf(p);
    if (d == nullptr) return 1.0e9f;
    const float dx = g_CarWork.position.x - d->centreX;
    const float dz = g_CarWork.position.z - d->centreZ;
    return std::sqrt(dx * dx + dz * dz);
}

// Draws the pose as played, without the springs of drawSeatedPerson. The wanted flag and the
// pushed matrix are both undone afterwards, so neither affects later drawing.
void DrawStraight(PersonWork* p) {
    tlPushIdentity();
    const TlMatrix frame = taxiBodyFrame();
    tlMultMatrix(&frame);
    g_PersonPanelPointsWanted = 1;
    drawPersonFromPose(&p->pose, p->kind);
    g_PersonPanelPointsWanted = 0;
    tlPopMatrix(1);
}

// The reactions a seated person shows to the taxi's collisions and to the driver looking
// back; true when one of them took this frame. The demo passenger shows them silently, and a
// collision only when it is hard (impact below -4).
bool CollisionOrLookBack(PersonWork* p, bool demo) {
    const int32_t driverReaction = g_DriverWork.reaction;
    // Both edges compare with the previous frame, so a caller must store the driver's reaction
    // after this call, as ridingStep and demoRideStep do.
    const bool lookBackStarted = driverReaction == kReactionLookBack && g_LastDriverReaction != kReactionLookBack;
    const bool lookBackEnded = driverReaction != kReactionLookBack && g_LastDriverReaction == kReactionLookBack;
    const uint32_t contacts = g_CarWork.body.contactMask;
    // Contact comes first and ends the function even when it is too weak to show. A look back that
    // starts in the same frame is therefore not shown.
    if ((contacts & (kCrashContactMask | kBumpContactMask)) != 0) {
        // Acceleration along the taxi's forward axis: the harder the stop, the more negative.
        const float impact = tlvec::Dot(g_TaxiHistory.acceleration, g_TaxiHistory.forward);
        if (contacts & kCrashContactMask) {
            if (impact < -2.0f) {
                // An impact of -3 gives level 0, voice only; -5 gives level 1 and -7 level 2,
                // which also start the crash motion.
                const int level = impact < -6.0f ? 2 : impact < -4.0f ? 1 : 0;
                if (level > 0) startRideReaction(p, kRideCrash);
                if (!demo) voiceCrash(p, level);
            }
        } else if (!demo || impact < -4.0f) {
            startRideReaction(p, kRideBump);
            if (!demo) voiceCrash(p, 0);
        }
        return true;
    }
    if (lookBackStarted) {
        startRideReaction(p, kRideLookBack);
        return true;
    }
    if (lookBackEnded) {
        startRideReaction(p, kRideLookForward);
        return true;
    }
    return false;
}

// Works by priority: a timer below the slow limit overrides everything, then a running crash or
// bump, then new collisions and look-backs, and talk comes last.
void MoodStep(PersonWork* p) {
    const RaceWork& r = g_RaceWork;
    const int reaction = p->subState;
    if (r.rideTimer < r.slowLimit) {
        // Inside the range from worried to leave, updateSeatedPerson runs the chain itself;
        // restarting here would hold it at its first frame.
        if (reaction < kRideWorried || reaction > kRideLeave) startRideReaction(p, kRideWorried);
        return;
    }
    // Lets the motion play out, so lasting contact does not restart it every frame.
    if (reaction == kRideCrash || reaction == kRideBump) return;
    if (!CollisionOrLookBack(p, false)) {
        const bool busy = reaction == kRideTalk || reaction == kRideTalkHold || reaction == kRideTalkEnd ||
                          reaction == kRideLookBack || reaction == kRideCheer;
        const bool pressed = g_PadState[0].pressEdges[2] != 0 && !SeatInArena() && SeatRealGame();
        // Talk is due at the start, every 420 frames, or on the button. If the customer is busy
        // when the counter reaches 419, the next chance by counter is 839.
        const bool wantsTalk = (p->flags & kPersonFirstTalk) || p->talkCounter % 420 == 419 || pressed;
        if ((p->flags & kPersonReady) && !busy && !(p->flags & kPersonInZone) && wantsTalk) {
            // Decided before the talk starts, because startRideReaction chooses the pointing set
            // by the near flag.
            if (TaxiToDest(p) < 1500.0f)
                p->flags |= kPersonNearDest;
            else
                p->flags &= ~(kPersonNearDest | kPersonInZone | kPersonTimerOut);
            startRideReaction(p, kRideTalk);
            // The range test keeps the shift within the 32 bits of the mask.
            if (p->arenaTag >= 0 && p->arenaTag < 32) g_GetInCutSceneFlags &= ~(1u << p->arenaTag);
            // Cleared only after startRideReaction, which reads the flag to name the destination
            // instead of chatting.
            p->flags &= ~kPersonFirstTalk;
            p->talkCounter = 0;
        }
    }
}

} // namespace

int rideMotionSetCount(int set) { return set >= 0 && set < kRideMotionSetCount ? kRideSetCounts[set] : 0; }

int rideMotionRows() {
    int n = 0;
    for (int c : kRideSetCounts) n += c;
    return n;
}

// The sets lie end to end in the table, so the row is the counts of all earlier sets plus the
// index. An unknown set or index gives 0, which the players here treat as no motion.
uint32_t rideMotion(int set, int index) {
    if (set < 0 || set >= kRideMotionSetCount || index < 0 || index >= kRideSetCounts[set]) return 0;
    int row = index;
    for (int s = 0; s < set; ++s) row += kRideSetCounts[s];
    return rideMotionRow(row);
}

// Fills the time that does not divide into 90-frame reactions. A limit of 300 leaves 150 % 90 = 60
// and picks FidgetA, which lasts 60 frames; 180 leaves 30 and picks the 30-frame FidgetB; 150
// leaves 0 and goes straight to the look.
int worriedFollowUp(int32_t slowLimit) {
    const int32_t r = (slowLimit - 150) % 90;
    return r == 30 ? kRideFidgetB : r == 60 ? kRideFidgetA : kRideLook;
}

// Needs its last result passed back as scale, since two of the long branches build on it. Above
// 179 a 60-frame cycle flickers, eases towards 0.5 by a hundredth of the gap, then grows as t
// falls: t = 227 gives 47 % 5 = 2 and 0.62. From 179 down it only flickers, so t = 172 gives 0.64.
// A negative t rests at 0.5.
float rideTimerPulse(int32_t t, float scale) {
    static constexpr float kLong[5] = {0.0f, 0.06f, 0.12f, 0.06f, 0.0f};
    static constexpr float kShort[5] = {0.0f, 0.08f, 0.14f, 0.08f, 0.0f};
    if (t > 179) {
        const int32_t r = t % 60;
        if (r <= 29) return scale + 0.01f;
        if (r <= 44) return scale + (0.5f - scale) * 0.01f;
        return 0.5f + kLong[r % 5];
    }
    const int32_t r = t < 0 ? 0 : t % 30;
    return 0.5f + kShort[r % 5];
}

// The first call, still in the get-in state, only sets up the ride; the work per frame starts with
// the next call.
void ridingStep(CustomerEvent* c) {
    PersonWork* p = &c->person;
    if (p->state == kPersonGetIn) {
        // The first frame of the ride: the customer sits down.
        p->talkCounter = 0;
        p->flags |= kPersonFirstTalk;
        g_DriverWork.flags |= kDriverPassengerSat;
        const int tag = std::clamp(p->arenaTag, 0, kSwayTags - 1);
        // Starts the springs afresh, so the sway of an earlier customer with this tag does not
        // carry over.
        g_SeatSway[tag] = SeatSway{};
        setPersonState(p, kPersonRide, p->target, &g_PassengerRecord);
        requestDestinationPanel(1);
        if (SeatInArena() && mini_game_number == 14) playGoalsLeftVoice();
        if (SeatRealGame()) {
            g_RideTimerPanel = {0, 420.0f, 250.0f, 0.0f, 0.0f, 15.0f, 0.5f};
            setRideTimerScale(0.5f, 0.5f);
        }
        return;
    }
    if (p->state != kPersonRide) return;
    if (SeatRealGame()) stepRideTimerPanel(c);
    // Once this flag is set MoodStep is skipped, and the reactions go on through
    // updateSeatedPerson alone.
    if (g_RaceWork.rideTimer < 1) p->flags |= kPersonTimerOut;
    if (p->flags & kPersonTimerOut) {
        const DestZone* d = c->destination;
        const float radius = d != nullptr ? d->radius : 0.0f;
        // Beyond the zone's radius plus 120 the customer gives up: with a radius of 300 that is
        // more than 420 from the centre. Tested every frame, so driving closer takes the decision
        // back.
        if (TaxiToDest(p) > radius + 120.0f && g_RaceWork.clockPhase != kClockPhaseTimeUp) {
            p->flags |= kPersonWalkingOff;
            // Cuts the link cheerPassenger uses, so a customer walking off is no longer asked to
            // cheer.
            if (g_CurrentPassenger == p) g_CurrentPassenger = nullptr;
            requestDestinationPanel(3);
            p->flags &= ~kPersonAnnounced;
        } else {
            p->flags &= ~kPersonWalkingOff;
        }
    } else {
        MoodStep(p);
    }
    // Must follow MoodStep, which compares with the value of the frame before.
    g_LastDriverReaction = g_DriverWork.reaction;
    ++p->talkCounter;
}

// The demo has no timer, talk or worry, only collisions and look-backs. As in MoodStep, a running
// crash or bump is left to finish.
void demoRideStep(PersonWork* p) {
    if (p == nullptr || p->state != kPersonRide) return;
    if (p->subState != kRideCrash && p->subState != kRideBump) CollisionOrLookBack(p, true);
    g_LastDriverReaction = g_DriverWork.reaction;
}

void startRideReaction(PersonWork* p, int reaction) {
    if (p == nullptr) return;
    p->subState = reaction;
    // updateSeatedPerson measures its time limits from this zero.
    p->count = 0;
    switch (reaction) {
    case kRideIdle:
        // Two bits of the flags hold the posture, 0 to 3, which selects the idle motion.
        SeatStartMotion(p, rideMotion(kRideSetSeatedIdle, static_cast<int>((p->flags >> kPersonPostureShift) & 3)),
                        0.0f, 10.0f);
        break;
    case kRideTalk: {
        const int sector = SectorOf(g_PassengerRecord.heading);
        const bool near = (p->flags & kPersonNearDest) != 0;
        // Kept for kRideTalkEnd, whose motion must match the pointing direction: sector 3 is
        // stored as 3 near the destination and as 11 otherwise.
        g_PointIndex = (near ? 0 : 8) + sector;
        SeatStartMotion(p, rideMotion(near ? kRideSetPointNear : kRideSetPointChatter, sector), 0.0f, 10.0f);
        if (p->flags & kPersonFirstTalk)
            voiceDestination(p, p->stopId);
        else
            voiceRideReaction(p, g_PointIndex);
        break;
    }
    // No motion of its own: updateSeatedPerson holds the end of the pointing motion.
    case kRideTalkHold: break;
    case kRideTalkEnd: SeatStartMotion(p, rideMotion(kRideSetPointFollow, g_PointIndex), 0.0f, 5.0f); break;
    case kRideWorried:
        SeatStartMotion(p, kWorriedMotion, 0.0f, 10.0f);
        voiceJumpOut(p);
        break;
    case kRideScaredA:
    case kRideScaredB:
        SeatStartMotion(p, rideMotion(reaction == kRideScaredA ? kRideSetScaredA : kRideSetScaredB, SeatRand(2)), 0.0f,
                        10.0f);
        voiceJumpOut(p);
        break;
    case kRideFidgetA: SeatStartMotion(p, kFidgetMotionA, 0.0f, 10.0f); break;
    case kRideFidgetB: SeatStartMotion(p, kFidgetMotionB, 0.0f, 10.0f); break;
    case kRideLook:
        SeatStartMotion(p, rideMotion(kRideSetLook, SectorOf(g_PassengerRecord.heading)), 0.0f, 10.0f);
        startDriverReaction(kReactionStrong, p, 0);
        voiceJumpOut(p);
        break;
    case kRideLeave:
        SeatStartMotion(p, rideMotion(kRideSetLeave, SeatRand(4)), 0.0f, 10.0f);
        voiceJumpOut(p);
        break;
    case kRideLookBack: SeatStartMotion(p, kLookBackMotion, 0.0f, 15.0f); break;
    // Uses the look-back motion from frame 73, which updateSeatedPerson plays backwards. The zero
    // blend cuts over at once, because the backward step does not run during a blend.
    case kRideLookForward: SeatStartMotion(p, kLookBackMotion, 73.0f, 0.0f); break;
    case kRideCrash: SeatStartMotion(p, rideMotion(kRideSetCrash, g_PeopleFrameCounter % 5), 0.0f, 15.0f); break;
    case kRideBump: SeatStartMotion(p, rideMotion(kRideSetBump, g_PeopleFrameCounter % 11), 0.0f, 5.0f); break;
    case kRideCheer:
        SeatStartMotion(p, rideMotion(kRideSetCheer, std::clamp(g_StuntCheerLevel, 0, 3)), 0.0f, 5.0f);
        if (g_StuntCheerLevel == 3) startDriverReaction(kReactionCheer, p, 0);
        voiceChatter(p);
        break;
    default: break;
    }
}

// The reaction and blend state are read before the step, so a change made in this call affects the
// drawing style only from the next one.
void updateSeatedPerson(PersonWork* p) {
    if (p == nullptr) return;
    const int reaction = p->subState;
    // Counts during a blend too, while the switch below is skipped. A limit of 60 thus includes
    // the 10 frames blended in.
    const int32_t frames = p->count++;
    const bool blending = SeatBlending(p);
    if (blending) {
        StepBlend(p);
    } else {
        switch (reaction) {
        case kRideIdle: p->flags |= kPersonReady; break;
        case kRideTalk:
            if (PlayToEnd(p)) {
                startRideReaction(p, kRideTalkHold);
                startDriverReaction(kReactionTalk, p, 0);
            }
            break;
        case kRideTalkHold:
            // Freezes the pointing arm just before the motion's end until the follow-up starts.
            p->motionFrame = std::max(0.0f, static_cast<float>(SeatLength(p->motion) - 2));
            if (frames >= 5) startRideReaction(p, kRideTalkEnd);
            break;
        case kRideTalkEnd:
        case kRideCrash:
        case kRideBump:
            if (PlayToEnd(p)) startRideReaction(p, kRideIdle);
            break;
        case kRideCheer:
            if (static_cast<int>(p->motionFrame) == 57) requestSE(kCheerSE, 2);
            if (PlayToEnd(p)) startRideReaction(p, kRideIdle);
            break;
        case kRideWorried:
            PlayTo(p, 58.0f);
            if (frames >= 60) startRideReaction(p, worriedFollowUp(g_RaceWork.slowLimit));
            break;
        case kRideScaredA:
        case kRideScaredB:
        case kRideLook: {
            PlayToEnd(p);
            const bool walkingOff = (p->flags & kPersonWalkingOff) != 0;
            // Walking off interrupts at once; otherwise each reaction gets 90 frames. With more
            // than 105 left on the timer, look and ScaredA alternate; at 105 or less ScaredB
            // follows; once the timer is out, ScaredB and look alternate.
            if (walkingOff || frames >= 90) {
                int next;
                if (walkingOff)
                    next = kRideLeave;
                else if (p->flags & kPersonTimerOut)
                    next = reaction == kRideScaredB ? kRideLook : kRideScaredB;
                else if (g_RaceWork.rideTimer <= 105)
                    next = kRideScaredB;
                else
                    next = reaction == kRideLook ? kRideScaredA : kRideLook;
                startRideReaction(p, next);
            }
            break;
        }
        case kRideFidgetA:
            PlayToEnd(p);
            if (frames >= 60) startRideReaction(p, kRideLook);
            break;
        case kRideFidgetB:
            PlayToEnd(p);
            if (frames >= 30) startRideReaction(p, kRideScaredB);
            break;
        case kRideLeave:
            PlayToEnd(p);
            if (frames == 5 && g_RaceWork.clockPhase != kClockPhaseTimeUp) {
                showRideRating(-1);
                setRideTimedOut();
            }
            if (frames == 120) startDriverReaction(kReactionStrong, p, 1);
            if (frames >= 150) p->flags |= kPersonFinished;
            break;
        // Held near the end for as long as the driver looks back; CollisionOrLookBack starts the
        // look forward when that ends.
        case kRideLookBack: PlayTo(p, static_cast<float>(SeatLength(p->motion) - 2)); break;
        case kRideLookForward:
            // From 73 down to 2 in steps of 1.5 takes 48 updates.
            p->motionFrame -= 1.5f;
            if (p->motionFrame <= 2.0f) startRideReaction(p, kRideIdle);
            break;
        default: break;
        }
    }
    // Comes after the switch, so a motion that starts in this call already shows its first frame.
    EvaluatePose(p);
    if (blending) {
        drawSeatedPerson(p, &p->pose, 0.5f);
    } else if (reaction >= kRideWorried && reaction <= kRideLeave) {
        DrawStraight(p);
    } else {
        // Sets how strongly the taxi shakes the body: fully when idle, a tenth from kRideCrash on,
        // where the motion itself shows the jolt, and 0.3 for the talk reactions. This and the
        // range test above depend on the order of the reaction values.
        const float k = reaction == kRideIdle ? 1.0f : reaction >= kRideCrash ? 0.1f : 0.3f;
        drawSeatedPerson(p, &p->pose, k);
    }
}

// Only an idle passenger cheers, so talk, collisions and worry are not broken off.
void cheerPassenger(int level) {
    PersonWork* p = g_CurrentPassenger;
    if (!(g_DriverWork.flags & kDriverPassengerAboard) || p == nullptr) return;
    if (p->state != kPersonRide || p->subState != kRideIdle) return;
    g_StuntCheerLevel = level;
    startRideReaction(p, kRideCheer);
    voiceChatter(p);
}

// State 0 lets one call pass, 1 places the panel at the passenger's hips, 2 flies it to a point
// beside the chest, 3 follows that point, 4 also pulses, and 5 leaves it where it is.
void stepRideTimerPanel(CustomerEvent* c) {
    (void)c;
    RideTimerPanel& t = g_RideTimerPanel;
    float screen[4] = {};
    switch (t.state) {
    case 0: t.state = 1; break;
    case 1:
        tlProjectToScreen(&g_PersonPanelHips, screen);
        t.x = screen[0];
        t.y = screen[1];
        if (course_kind != COURSE_ARENA) bindRideHud(&g_RaceWork.rideTimer);
        t.state = 2;
        break;
    case 2: {
        tlProjectToScreen(&g_PersonPanelChest, screen);
        const float dx = screen[0] + 37.2f - t.x;
        const float dy = screen[1] - 23.4f - t.y;
        const float d = std::sqrt(dx * dx + dy * dy);
        // Arrival within 5 units also keeps the division below away from zero.
        if (d < 5.0f) {
            t.state = 3;
            break;
        }
        const float ux = dx / d, uy = dy / d;
        // Each call moves 0.9 towards the target and swirl units at right angles to it. The swirl
        // starts at 15 and loses 6 percent a call, so the path curls at first and then
        // straightens.
        t.x += ux * 0.9f - uy * t.swirl;
        t.y += uy * 0.9f + ux * t.swirl;
        t.swirl *= 0.94f;
        break;
    }
    case 3:
    case 4: {
        tlProjectToScreen(&g_PersonPanelChest, screen);
        // Closes 18 percent of the gap across and 25 percent down: a gap of 10 moves 1.8 and 2.5.
        t.vx = (screen[0] + 37.2f - t.x) * 0.18f;
        t.x += t.vx;
        t.y += (screen[1] - 23.4f - t.y) * 0.25f;
        // The test for state 4 follows at once, so the pulse begins in the same call.
        if (t.state == 3 && g_RaceWork.rideTimer <= g_RaceWork.slowLimit) t.state = 4;
        if (t.state == 4) {
            t.scale = rideTimerPulse(g_RaceWork.rideTimer, t.scale);
            if (g_RaceWork.rideTimer <= 0) t.state = 5;
        }
        break;
    }
    default: break;
    }
    setRideTimerPos(t.x, t.y);
    setRideTimerScale(t.scale, t.scale);
}

// Steps the springs once and draws the result, so it should run once per person and frame. The
// swayed pose kept in g_SeatSway is the starting point of the next step.
void drawSeatedPerson(PersonWork* p, const MotionPose* pose, float k) {
    const int tag = std::clamp(p->arenaTag, 0, kSwayTags - 1);
    SeatSway& s = g_SeatSway[tag];
    // Starting from the real pose keeps the first frame from swinging in from an empty one.
    if (!s.primed) {
        s.pose = *pose;
        s.primed = 1;
    }
    const float l = 0.25f * k * tlvec::Dot(g_TaxiHistory.acceleration, g_TaxiHistory.side);
    const float v = 0.5f * k * tlvec::Dot(g_TaxiHistory.acceleration, g_TaxiHistory.up);
    const float f = 0.5f * k * tlvec::Dot(g_TaxiHistory.acceleration, g_TaxiHistory.forward);
    // Height: a spring toward the reaction pose, soft when above it and stiff below.
    float& height = s.pose.vectors[kPoseRoot].y;
    const float gap = height - pose->vectors[kPoseRoot].y;
    // Well above the pose the taxi's vertical push is left out, and only the spring pulls the body
    // back down.
    if (gap < 0.5f) s.heightVelocity += 0.5f * v;
    // A gap of 1 pulls down by 0.85 / 65, about 0.013, while a gap of -1 pushes up by 7 / 65,
    // about 0.108; both are then damped by 0.8.
    s.heightVelocity = (s.heightVelocity + gap * (gap >= 0.0f ? 0.85f : 7.0f) / -65.0f) * 0.8f;
    s.heightVelocity = std::clamp(s.heightVelocity, -1.0f, 5.0f);
    height += s.heightVelocity;
    // Five body angles on springs driven by the taxi's accelerations.
    struct AngleSpring {
        // drive is the push from the taxi, low and high limit the resulting angle; limits of 1.0e9
        // leave it free in practice.
        int channel, axis;
        float drive, stiffness, damping, low, high;
    };
    const AngleSpring springs[5] = {
        {kAngleBody, 2, 2730.0f * l, 0.5f / 65.0f, 0.85f, -1.0e9f, 1.0e9f},
        {kAngleChest, 2, 2730.0f * l, 3.0f / 15.0f, 0.8f, -1.0e9f, 1.0e9f},
        {kAngleBody, 0, 2730.0f * (v - f), 0.6f / 15.0f, 0.95f, 8192.0f, 20025.0f},
        {kAngleHead, 2, 2730.0f * l, 1.0f / 7.0f, 0.8f, -5461.0f, 5461.0f},
        {kAngleHead, 0, -8192.0f * f, 0.5f / 7.0f, 0.92f, -8192.0f, 8192.0f},
    };
    // Collected first, because the stored pose they are computed from is overwritten as a whole
    // below.
    int32_t angles[5];
    for (int i = 0; i < 5; ++i) {
        const AngleSpring& a = springs[i];
        const float angle = static_cast<float>(s.pose.angles[a.channel][a.axis]);
        const float target = static_cast<float>(pose->angles[a.channel][a.axis]);
        // A chest angle 100 above its target, at rest and without drive, gets a velocity of -100 *
        // 0.2 * 0.8 = -16.
        s.angleVelocity[i] = (s.angleVelocity[i] - a.drive - (angle - target) * a.stiffness) * a.damping;
        angles[i] = static_cast<int32_t>(std::clamp(angle + s.angleVelocity[i], a.low, a.high));
    }
    // height refers into s.pose, so its value must be saved before the new pose replaces it.
    const float keptHeight = height;
    const MotionPose previous = s.pose;
    s.pose = *pose;
    s.pose.vectors[kPoseRoot].y = keptHeight;
    for (int i = 0; i < 5; ++i) s.pose.angles[springs[i].channel][springs[i].axis] = angles[i];
    (void)previous;
    tlPushIdentity();
    const TlMatrix frame = taxiBodyFrame();
    tlMultMatrix(&frame);
    g_PersonPanelPointsWanted = 1;
    drawPersonFromPose(&s.pose, p->kind);
    g_PersonPanelPointsWanted = 0;
    tlPopMatrix(1);
}
