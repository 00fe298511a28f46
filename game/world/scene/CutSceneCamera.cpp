/*
 * Films a customer entering or leaving the taxi by moving the game camera's eye and target
 * springs. startCutSceneCamera stores the current view and changes the camera mode. After that,
 * stepCutSceneCamera runs once per camera update, picks a shot while the shot number is 0 and
 * drives it by the frame count and, for the scripted shots, a stage. Positions are snapped to cut
 * or eased through setCameraEye and setCameraTarget, and mostly come from taxi-frame points turned
 * into world space. When the people code's door bit is clear after a step, restoreCamera puts the
 * stored view back.
 */
#include "game/world/scene/CutSceneCamera.h"

#include <cmath>

#include "game/world/rides/SeatedPassenger.h"
#include "game/world/people/PersonLinks.h"
#include "game/world/people/Reactions.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/world/CarWork.h"
#include "game/world/WorldMath.h"
#include "game/world/scene/GameCamera.h"
#include "game/emulation/graphics/TlVectorOps.h"

CutSceneCamera g_CutSceneCamera;

namespace {

// Tells which side of the taxi the shot is for; sided() mirrors its points when the bit is clear.
constexpr uint32_t kFlagSide = 1u << 5;
// While this bit is set, getting-in shot 4 stands still instead of easing back to the saved view.
constexpr uint32_t kFlagHold = 1u << 16;
constexpr uint32_t kDoorGettingIn = 0x1;
constexpr uint32_t kDoorGettingOut = 0x2;

// The eight special door motions, then the two that get shot 2.
constexpr uint32_t kShotOneMotions[] = {0x0C956FCC, 0x0C95A230, 0x0C95D7C4, 0x0C960308,
                                        0x0C962F0C, 0x0C9659C0, 0x0C9684A4, 0x0C96B138};
constexpr uint32_t kShotTwoMotions[] = {0x0C96DE8C, 0x0C9702C0};

struct Waypoint {
    TlVector eye;
    TlVector target;
};
// All zero until setCutSceneWaypoints fills it; haveWaypoints keeps the scripted shots from
// running on those zeros.
Waypoint waypoints[kCutSceneWaypointPairs] = {};
bool haveWaypoints = false;

// Kept apart from the links in use so that a null argument to setCutScenePeopleLinks can copy the
// defaults back.
const CutScenePeopleLinks kPeopleModule = {getPersonPosition,     getPersonState,     getPersonSubState,
                                           getPersonFlags,        getPersonMotion,    getDoorActionFlags,
                                           getCustomerSideVector, getCustomerUpVector};
CutScenePeopleLinks people = kPeopleModule;

TlVector cutAdd(const TlVector& a, const TlVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
TlVector cutSub(const TlVector& a, const TlVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
TlVector cutScale(const TlVector& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float cutLength(const TlVector& a) { return std::sqrt(tlvec::Dot(a, a)); }

const CutSceneCamera& cs() { return g_CutSceneCamera; }
PersonWork* person() { return g_CutSceneCamera.person; }
// Without a person all flags read as 0, so the side bit and the hold bit both count as clear.
uint32_t personFlags() { return person() != nullptr ? people.flags(person()) : 0; }
bool sideSet() { return (personFlags() & kFlagSide) != 0; }
// Falls back to the taxi's position. With no person the distance in stepGettingIn is therefore 0
// and shot 1 is chosen.
TlVector personPosition() {
    const TlVector* p = person() != nullptr ? people.position(person()) : nullptr;
    return p != nullptr ? *p : g_CarWork.position;
}
TlVector sideVector() {
    const TlVector* v = people.sideVector();
    return v != nullptr ? *v : TlVector{1.0f, 0.0f, 0.0f};
}
TlVector upVector() {
    const TlVector* v = people.upVector();
    return v != nullptr ? *v : TlVector{0.0f, 1.0f, 0.0f};
}

// The taxi's last drawn body matrix: a point of its frame, and a turned offset.
TlVector taxiPoint(const TlVector& local) { return TlTransformCoord(local, g_CarWork.bodyMatrix); }
// Uses only the rotation rows of the matrix, because an offset must turn with the taxi without
// picking up its position.
TlVector taxiTurn(const TlVector& v) {
    const float* m = g_CarWork.bodyMatrix.m;
    return {v.x * m[0] + v.y * m[4] + v.z * m[8], v.x * m[1] + v.y * m[5] + v.z * m[9],
            v.x * m[2] + v.y * m[6] + v.z * m[10]};
}
// Points are written for the case with the side bit set. With it clear, {17, 2, 32} becomes {-17,
// 2, 32}, the same place across the taxi's centre line.
TlVector sided(TlVector v) {
    if (!sideSet()) v.x = -v.x;
    return v;
}

// The spring's position as the last camera update left it, or as a snap earlier in this step set
// it, not the goal it is heading for.
const TlVector& eyeNow() { return g_CameraWork.eye.position; }
const TlVector& targetNow() { return g_CameraWork.target.position; }

// Sets the spring's goal a fraction r of the way from the present eye to q and stops its velocity.
// Since the start is the present eye, repeated calls slow down as they near q.
void easeEye(const TlVector& q, float r) {
    const TlVector p = cutAdd(eyeNow(), cutScale(cutSub(q, eyeNow()), r));
    setCameraEye(&p, 1);
}
void easeTarget(const TlVector& q, float r) {
    const TlVector p = cutAdd(targetNow(), cutScale(cutSub(q, targetNow()), r));
    setCameraTarget(&p, 1);
}
void easeBack(float r) {
    easeEye(cs().savedEye, r);
    easeTarget(cs().savedTarget, r);
}

// Mirrors in the taxi's frame before the change to world space; the other order would mirror about
// the world's x axis. The snap makes this a hard cut.
void snapTo(int pair, bool bySide) {
    TlVector e = waypoints[pair].eye;
    TlVector t = waypoints[pair].target;
    if (bySide) {
        e = sided(e);
        t = sided(t);
    }
    e = taxiPoint(e);
    t = taxiPoint(t);
    setCameraEye(&e, 0);
    setCameraTarget(&t, 0);
}
TlVector waypointEye(int pair) { return taxiPoint(waypoints[pair].eye); }
TlVector waypointTarget(int pair) { return taxiPoint(waypoints[pair].target); }

// The eye turned about the up vector around the target, its offset scaled by `grow` and
// lowered by `sink`.
void circleEye(int32_t turn, float grow, float sink) {
    // Turn is in 65536ths of a circle, so values just under 65536 turn backwards: 64720 is -816,
    // about -4.5 degrees a frame.
    TlVector offset = cutSub(eyeNow(), targetNow());
    const TlMatrix r = TlRotationAxis(upVector(), TlAngleToRadians(turn));
    offset = {offset.x * r.m[0] + offset.y * r.m[4] + offset.z * r.m[8],
              offset.x * r.m[1] + offset.y * r.m[5] + offset.z * r.m[9],
              offset.x * r.m[2] + offset.y * r.m[6] + offset.z * r.m[10]};
    const float len = cutLength(offset);
    // Changes the distance by exactly grow units, whatever it was: 40 with a grow of 0.05 becomes
    // 40.05. A zero offset has no direction to scale and is left alone.
    if (len > 0.0f && grow != 0.0f) offset = cutScale(offset, (len + grow) / len);
    TlVector e = cutAdd(targetNow(), offset);
    e.y -= sink;
    setCameraEye(&e, 0);
}

// Looks the waypoints up through the taxi's matrix on each call, so the goal moves along with the
// taxi.
void glide(int pair, float r) {
    easeEye(waypointEye(pair), r);
    easeTarget(waypointTarget(pair), r);
}

// ---- getting in
void stepGettingIn() {
    CutSceneCamera& c = g_CutSceneCamera;
    const TlVector taxi = g_CarWork.position;
    const TlVector customer = personPosition();
    // Chosen once, from the distance at the first step: 30 units gives shot 1, 55 gives shot 2 and
    // 80 or more gives shot 3. Shots 2 and 3 then run the same code.
    if (c.shot == 0) {
        const float d = cutLength(cutSub(customer, taxi));
        c.shot = d < 40.0f ? 1 : d < 80.0f ? 2 : 3;
    }
    const TlVector up = upVector();
    switch (c.shot) {
    case 1:
        easeEye(cutAdd(cutAdd(c.savedEye, cutScale(sideVector(), 20.0f)), cutScale(up, 10.0f)), 0.1f);
        easeTarget(cutAdd(customer, cutScale(up, 10.0f)), 0.3f);
        break;
    case 2:
    case 3: {
        TlVector u = cutSub(customer, taxi);
        const float len = cutLength(u);
        // Customer and taxi at the same point give no direction, so +z stands in and the division
        // by zero is avoided.
        u = len > 0.0f ? cutScale(u, 1.0f / len) : TlVector{0.0f, 0.0f, 1.0f};
        // The eye sits 20 units behind the taxi as seen from the customer. It is lifted by 15,
        // rising to 25 when the customer is straight against the side vector (dot -1).
        const float lift = 15.0f - 10.0f * std::fmin(tlvec::Dot(sideVector(), u), 0.0f);
        easeEye(cutAdd(cutSub(taxi, cutScale(u, 20.0f)), cutScale(up, lift)), 0.3f);
        easeTarget(cutAdd(cutScale(cutAdd(taxi, customer), 0.5f), cutScale(up, 10.0f)), 0.3f);
        break;
    }
    case 4:
        if ((personFlags() & kFlagHold) == 0) easeBack(0.05f);
        break;
    default: break;
    }
    // Tested after the shot has moved the camera, so shot 4 takes over on the next frame. Without
    // a person this never happens.
    if (c.shot >= 1 && c.shot <= 3 && person() != nullptr && people.state(person()) == 2 &&
        people.subState(person()) == 2) {
        c.shot = 4;
    }
}

// ---- getting out
int chooseOutShot() {
    // Bits 9 and 10 form a code: 1 or 2 gives shot 4, 3 gives no shot yet, and 0 leaves the choice
    // to the person's motion. Flags of 0x400, for example, give code 2.
    const uint32_t code = (personFlags() >> 9) & 3;
    if (code == 1 || code == 2) return 4;
    if (code == 3) return 0;
    const uint32_t motion = person() != nullptr ? people.motion(person()) : 0;
    for (uint32_t m : kShotOneMotions)
        if (m == motion) return 1;
    for (uint32_t m : kShotTwoMotions)
        if (m == motion) return 2;
    return 3;
}

// Stage scripts of the get-out shots 1 to 3: waypoint pairs 4 x (shot - 1) onwards.
void stepOutScript() {
    CutSceneCamera& c = g_CutSceneCamera;
    // Shot 1 uses waypoint pairs 0 to 3, shot 2 pairs 4 to 7 and shot 3 pairs 8 to 11.
    const int base = 4 * (c.shot - 1);
    const int f = c.frame;
    const bool side = sideSet();
    // A "continue" enters the next stage within the same frame, so a cut and the first move after
    // it are shown together. The bound only limits the loop; each pass either advances the stage
    // or returns.
    for (int guard = 0; guard < 8; ++guard) {
        const int stage = c.stage;
        // Shot and stage share one number, so a shot may have at most 16 stages before it runs
        // into the next shot's cases. A stage past a shot's last case lands in the default and
        // eases back to the saved view.
        switch (c.shot * 16 + stage) {
        // shot 1
        case 16 + 0: snapTo(base, false), ++c.stage; continue;
        case 16 + 1:
            // Frames 0 to 79 make 80 turns of -816, or 65280 of 65536: almost one full circle,
            // while the eye sinks by 16 units.
            if (f < 80) return circleEye(64720, 0.0f, 0.2f);
            ++c.stage;
            continue;
        case 16 + 2: snapTo(base + 1, false), ++c.stage; continue;
        case 16 + 3:
            if (f < 140) return glide(base + 2, 1.0f / 60.0f);
            ++c.stage;
            continue;
        case 16 + 4: snapTo(base + 3, true), ++c.stage; return;
        // shot 2
        case 32 + 0: snapTo(base, false), ++c.stage; continue;
        case 32 + 1:
            // The rate grows with the frame, from 0 at frame 0 to 0.075 at frame 50, so the move
            // starts softly.
            if (f < 100) return glide(base + 1, float(f) * 0.15f / 100.0f);
            ++c.stage;
            continue;
        case 32 + 2: snapTo(base + 2, true), ++c.stage; continue;
        case 32 + 3:
            if (f < 145) {
                easeTarget(taxiPoint(sided(waypoints[base + 3].target)), 0.035f);
                // 376 and 65160 (-376) are the same 2-degree step in opposite directions, so the
                // circling mirrors with the side.
                return circleEye(side ? 376 : 65160, 0.05f, 0.222f);
            }
            ++c.stage;
            continue;
        case 32 + 4:
            if (f < 150) return;
            ++c.stage;
            continue;
        case 32 + 5: snapTo(base + 3, true), ++c.stage; return;
        case 32 + 6:
            ++c.stage;
            return; // hold one frame
        // shot 3
        case 48 + 0: snapTo(base, false), ++c.stage; continue;
        case 48 + 1:
            if (f < 60) return glide(base + 1, 1.0f / 60.0f);
            ++c.stage;
            continue;
        case 48 + 2: snapTo(base + 2, false), ++c.stage; continue;
        case 48 + 3:
            if (f < 120) {
                easeTarget(taxiPoint(waypoints[base + 3].target), 0.01f);
                return circleEye(side ? 512 : 0xFE00, -0.05f, 0.2f);
            }
            ++c.stage;
            continue;
        case 48 + 4:
            if (f < 123) return;
            ++c.stage;
            continue;
        case 48 + 5: snapTo(base + 3, true), ++c.stage; return;
        default: return easeBack(0.08f);
        }
    }
}

void stepGettingOut() {
    CutSceneCamera& c = g_CutSceneCamera;
    // Shot 0 means the person's code is not settled yet, so the choice is tried again next frame.
    // The frame count runs on meanwhile, and a late choice passes at once over stages whose end
    // frame has gone by.
    if (c.shot == 0) {
        c.shot = chooseOutShot();
        c.stage = 0;
        if (c.shot == 0) return;
    }
    if (c.shot == 4) {
        const int f = c.frame;
        // The curve parameter runs from 1/72 at frame 8 to exactly 1 at frame 79. From 80 to 110
        // no new goal is set, and from 111 the view eases back.
        if (f >= 8 && f <= 79) {
            TlVector pts[4];
            pts[0] = c.savedEye;
            pts[3] = taxiPoint(sided({17.0f, 2.0f, 32.0f}));
            // The inner curve points are offsets from the end points, so they are turned by
            // taxiTurn rather than placed by taxiPoint.
            pts[1] = cutAdd(pts[0], taxiTurn(sided({0.0f, 50.0f, 5.0f})));
            pts[2] = cutAdd(pts[3], taxiTurn(sided({50.0f, 50.0f, -5.0f})));
            TlVector q;
            bezier3(pts, &q, float(f - 7) / 72.0f);
            easeEye(q, 0.3f);
            easeTarget(taxiPoint(sided({10.0f, 5.0f, -15.0f})), 0.05f);
        } else if (f >= 111) {
            easeBack(0.05f);
        }
        return;
    }
    // Only shots 1 to 3 need the table; without it the camera eases back to the saved view instead
    // of flying to the taxi's origin.
    if (!haveWaypoints) return easeBack(0.08f);
    stepOutScript();
}

} // namespace

void setCutScenePeopleLinks(const CutScenePeopleLinks* links) { people = links != nullptr ? *links : kPeopleModule; }

void setCutSceneWaypoints(const float* rows, int count) {
    // All or nothing: a null table or fewer than twelve rows clears every pair. The rows are
    // copied, so the caller need not keep them. Pair 5, for example, comes from floats 30 to 35.
    haveWaypoints = rows != nullptr && count >= kCutSceneWaypointPairs;
    for (int i = 0; i < kCutSceneWaypointPairs; ++i) {
        const float* r = haveWaypoints ? rows + 6 * i : nullptr;
        waypoints[i] = r != nullptr ? Waypoint{{r[0], r[1], r[2]}, {r[3], r[4], r[5]}} : Waypoint{};
    }
}

void startCutSceneCamera(PersonWork* person, int gettingOut) {
    CutSceneCamera& c = g_CutSceneCamera;
    const CameraWork& w = g_CameraWork;
    // Must come before the mode changes below. The out values are the view last finished by
    // updateGameCamera, so the camera returns to what was on screen.
    c.savedMode = w.mode;
    c.savedEye = w.outEye;
    c.savedTarget = w.outTarget;
    for (int i = 0; i < 3; ++i) c.savedAngles[i] = w.outAngles[i];
    // Straight into the cut-scene mode: no camera cut, the springs move on from where
    // they are.
    g_CameraWork.mode = gettingOut != 0 ? CAMERA_CUT_OUT : CAMERA_CUT_IN;
    // Only the pointer is kept and it is read on each step, so the person must outlive the
    // cut-scene.
    c.person = person;
    c.frame = 0;
    c.shot = 0;
    c.stage = 0;
}

void stepCutSceneCamera(int gettingOut) {
    CutSceneCamera& c = g_CutSceneCamera;
    // Both springs have to drive the view here; in the other two styles formView would work out
    // the eye or the target itself.
    setCameraStyle(CAMERA_STYLE_LOOK_AT);
    if (gettingOut != 0) {
        stepGettingOut();
    } else {
        stepGettingIn();
    }
    ++c.frame;
    const uint32_t bit = gettingOut != 0 ? kDoorGettingOut : kDoorGettingIn;
    // Tested after the step, so the frame on which the bit is found clear already ends on the
    // saved view. The bit must be set by the first step, or the cut-scene ends there.
    if ((people.doorFlags() & bit) == 0) restoreCamera();
}

void restoreCamera() {
    const CutSceneCamera& c = g_CutSceneCamera;
    // Everything is put back with a snap, so there is no glide from the last shot.
    setCameraMode(c.savedMode);
    setCameraEye(&c.savedEye, 0);
    setCameraTarget(&c.savedTarget, 0);
    setCameraAngles(c.savedAngles[0], c.savedAngles[1], c.savedAngles[2], 0);
}
