/*
 * Produces the view and projection of each frame from the car's state and the chosen camera mode.
 * updateGameCamera takes a view request, lets the mode's step set goals for the eye, target and
 * angle springs, and then formView moves the springs and completes the view according to the
 * style. The finished view is copied to the out fields, which the getters and the cut-scene camera
 * read. The scripted and start cameras use the same setters from their own update calls, in a mode
 * that has no step here. cutFlag, raised by a mode change or reset and cleared at the end of the
 * next update, tells a step to jump rather than glide.
 */
#include "game/world/scene/GameCamera.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/menus/MenuEngine.h"
#include "game/world/WorldMath.h"
#include "game/world/taxi/CarEffects.h"
#include "game/world/taxi/PlayerCar.h"
#include "game/menus/Records.h"
#include "game/menus/DriverSelect.h"
#include "game/core/GameState.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/graphics/TevraRenderImpl.h"
#include "game/world/CarWork.h"
#include "game/world/CourseCollision.h"
#include "game/core/RoadPaths.h"
#include "game/world/scene/CutSceneCamera.h"

CameraWork g_CameraWork;
// Read by applyViewRequest: 1 is the chase view, 2 the roadside view and 3 the in-car view, which
// turns to the back when already in the car.
int32_t CameraViewRequest = 0;
int32_t CameraViewRequestPosted = 0;
int32_t WorldOptionFlag = 0;

const int kCameraPointCounts[kCameraPointSetCount] = {11, 11, 28, 10, 9};

namespace {

// The 4:3 shape for which fields of view are given; wider screens scale the angle up from it.
constexpr float kAspectBase = 1.3333334f;
constexpr float kNear = 3.0f;
constexpr float kCameraFar = 15000.0f;
// The eye is forced to these points while startShotCounter runs in the look-at style.
constexpr TlVector kArcadeHighPoint = {-162.935f, 1505.982f, 1838.117f};
constexpr TlVector kOriginalHighPoint = {312.183f, 2311.377f, 4558.685f};

// Scripted camera.
int32_t scriptType = 0;
// The eye of script type 4. It survives a setScriptedCamera call with a null point.
TlVector scriptPoint = {0.0f, 0.0f, 0.0f};
// Set when a script is chosen or enabled and cleared after one updateScriptedCamera, so a script's
// setup runs exactly once.
int32_t scriptReinit = 0;
int32_t scriptFlags = 0;     // wandering: bit 0 near zoom, bit 1 look ahead of the car
int32_t scriptRollDrift = 0; // wandering: roll change per frame

// Start camera.
int32_t startStage = -1; // -1 idle, 0 first step pending, 1 hold, 2 rise, 3 pan
// Updates left in the present stage.
int32_t startTimer = 0;
// The eye in the car's frame during the hold stage, moved a little on each update.
TlVector startOffset = {0.0f, 0.0f, 0.0f};

// Roadside points.
const float* cameraPoints[kCameraPointSetCount] = {};
// Stays 0 whenever the set has no table, so loops over it never touch a null pointer.
int cameraPointCount[kCameraPointSetCount] = {};

TlVector camAdd(const TlVector& a, const TlVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
TlVector camSub(const TlVector& a, const TlVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float dist(const TlVector& a, const TlVector& b) {
    const TlVector d = camSub(a, b);
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// A step asks for the rotation of the same angles more than once (the target and the eye in
// the car's frame), so the last one is kept.
struct LastRotation {
    bool held = false;
    int32_t pitch = 0, yaw = 0, roll = 0;
    TlMatrix r{};
};
LastRotation lastRotation;

// The frustum's two factors change only with the field of view or the screen's shape, so the
// view angle they were last made from is kept with them, and they are made again only when
// it or they (set from elsewhere) differ.
struct LastFrustum {
    bool held = false;
    float fov = 0.0f;
    float invSin = 0.0f, invTan = 0.0f;
};
LastFrustum lastFrustum;

void updateFrustum(float fov) {
    LastFrustum& last = lastFrustum;
    // Compares bit patterns, so only an exact repeat skips the work and a NaN still matches
    // itself.
    auto sameBits = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    if (last.held && sameBits(last.fov, fov) && sameBits(last.invSin, FrustumInvSin) &&
        sameBits(last.invTan, FrustumInvTan))
        return;
    setFrustumFov(fov);
    // The two factors are read back after setFrustumFov has set them; a later change from
    // elsewhere then no longer matches and forces a new calculation.
    last = {true, fov, FrustumInvSin, FrustumInvTan};
}

// Rotation of a car-frame direction: roll about z, then pitch about x, then yaw about y.
TlVector rotateLocal(int32_t pitch, int32_t yaw, int32_t roll, const TlVector& v) {
    LastRotation& last = lastRotation;
    // The angles are compared as passed: -1 and 65535 are the same turn but count as different,
    // which costs only a new matrix.
    if (!last.held || last.pitch != pitch || last.yaw != yaw || last.roll != roll) {
        TlMatrix r = TlRotationZ(TlAngleToRadians(roll));
        const TlMatrix rx = TlRotationX(TlAngleToRadians(pitch));
        const TlMatrix ry = TlRotationY(TlAngleToRadians(yaw));
        TlMatrixMultiply(&r, &rx);
        TlMatrixMultiply(&r, &ry);
        last = {true, pitch, yaw, roll, r};
    }
    const float* m = last.r.m;
    return {v.x * m[0] + v.y * m[4] + v.z * m[8], v.x * m[1] + v.y * m[5] + v.z * m[9],
            v.x * m[2] + v.y * m[6] + v.z * m[10]};
}

// Needs g_CameraWork.car to be set, which initGameCamera does; the scripted, start and main
// updates fill it in if it is still null.
CarWork& car() { return *g_CameraWork.car; }
// carAngles points at the car's pitch and is indexed on to yaw and roll, so those three fields
// must stay next to each other in this order. The 16-bit cast wraps a full circle: 0x8000 becomes
// -32768, half a turn.
int16_t carPitch() { return int16_t(g_CameraWork.carAngles[0]); }
int16_t carYaw() { return int16_t(g_CameraWork.carAngles[1]); }
int16_t carRoll() { return int16_t(g_CameraWork.carAngles[2]); }

// Leaves the roll out, so a camera placed with it does not swing sideways when the car leans.
// carPointFull keeps the roll for the in-car views.
TlVector carPoint(const TlVector& local) { return carFramePoint(car().position, carPitch(), carYaw(), 0, local); }
TlVector carPointFull(const TlVector& local) {
    return carFramePoint(car().position, carPitch(), carYaw(), carRoll(), local);
}

void setRendererEye(const TlVector& p) {
    if (g_tevraRender != nullptr) g_tevraRender->SetEyePosition(p.x, p.y, p.z);
}

// Passes initSpring a copy of the spring with only the position replaced, so the other values
// handed over are the present ones.
void snapSpring(Spring* s, const TlVector& p) {
    Spring source = *s;
    source.position = p;
    initSpring(s, &source);
}

// Puts eye and target on the same point, which gives no view direction by itself; the mode step
// that follows has to separate them.
void snapSpringsToCar() {
    CameraWork& c = g_CameraWork;
    snapSpring(&c.eye, car().position);
    snapSpring(&c.target, car().position);
    setCameraAngles(carPitch(), carYaw(), carRoll(), 0);
}

// ---- mode 0
void chaseStep() {
    CameraWork& c = g_CameraWork;
    CarWork& k = car();
    // After a cut the smoothed angles and the target jump to the car. The eye is left where it was
    // put, and cutRamp brings it in gently.
    if (c.cutFlag != 0) {
        c.smoothPitch = carPitch();
        c.smoothYaw = carYaw();
        setCameraAngles(carPitch(), carYaw(), carRoll(), 2);
        setAngleFactors(1.0f, 0.0f);
        const TlVector t = carFramePoint(k.position, c.smoothPitch, c.smoothYaw, 0, {0.0f, 5.0f, 17.0f});
        setCameraTarget(&t, 0);
        c.cutRamp = 40;
    }
    turnAngleTowards(carYaw(), &c.smoothYaw, 0.15f);

    if (k.driveState == kDriveDrift) {
        // Recorded only on the first frame of a drift: whether the car went into it moving
        // forwards in gear. The blend then takes about 15 frames to reach 0.15 and as long to
        // fade.
        if (c.driftBlend == 0.0f) c.backwardLook = (k.speed > -0.1f && k.gear != 0) ? 1 : 0;
        c.driftBlend = std::min(c.driftBlend + 0.01f, 0.15f);
    } else {
        c.driftBlend = std::max(c.driftBlend - 0.01f, 0.0f);
    }

    if (std::fabs(k.speed) < 0.1f || c.driftBlend == 0.0f) {
        turnAngleTowards(int16_t(k.travelHeading), &c.lookYaw, 0.15f);
    } else {
        int32_t heading = k.travelHeading;
        // A car that began the drift forwards and now slides backwards has its heading turned by
        // half a circle, so the camera does not swing round to its front.
        if (k.speed < 0.0f && c.backwardLook != 0) heading += 0x8000;
        c.lookYaw = int16_t(heading);
    }
    // The yaw was already pulled towards the car's nose above. This second pull, towards the
    // travel direction, counts only while driftBlend is above 0 and at its full value is as strong
    // as the first.
    turnAngleTowards(c.lookYaw, &c.smoothYaw, c.driftBlend);
    turnAngleTowards(carPitch(), &c.smoothPitch, 0.1f);

    // The two tests leave a gap so that the view does not flicker: a car put in forward gear while
    // still rolling back at -0.5 keeps the reverse view until it has almost stopped. The view
    // cannot change during a drift.
    if (c.driftBlend == 0.0f) {
        if (k.gear == 0 && k.speed < 0.1f) c.reverseView = 1;
        if (k.gear != 0 && k.speed >= -0.1f) c.reverseView = 0;
    }
    if (c.reverseView != 0) {
        // Reversing at -2 makes the lag head for 15, closing a fifth of the gap each frame.
        c.speedLag += (5.0f - 5.0f * std::min(k.speed, 0.0f) - c.speedLag) * 0.2f;
    } else {
        // The lag follows forward speed with some momentum, so the eye drops back a little after
        // the car accelerates and comes closer again a little after it slows.
        c.lagVelocity = c.lagVelocity * 0.3f + (std::max(k.speed, 0.0f) - c.speedLag) * 0.2f;
        c.speedLag += c.lagVelocity;
    }
    // Zero or negative, so only downward motion counts.
    c.fall = std::min(k.velocity.y, 0.0f);

    TlVector targetLocal;
    TlVector eyeLocal;
    if (c.reverseView != 0) {
        targetLocal = {0.0f, 5.0f, 17.0f + 4.0f * k.speed};
        // With speed -2 and a lag of 15 the eye sits 22 up and 81 back.
        eyeLocal = {0.0f, c.speedLag / 3.0f * 1.4f + 15.0f, 3.0f * std::min(k.speed, 0.0f) - (c.speedLag + 60.0f)};
    } else {
        targetLocal = {0.0f, 5.0f + 0.3f * c.fall, 17.0f};
        // Falling at -10 with no lag lifts the eye from 15 to 25, moves it from 60 to 59 back and
        // lowers the target from 5 to 2, so the camera looks down more steeply.
        eyeLocal = {0.0f, c.speedLag / 3.0f + 15.0f - c.fall, -0.1f * c.fall - (c.speedLag + 60.0f)};
    }
    const TlVector targetGoal = carFramePoint(k.position, c.smoothPitch, c.smoothYaw, 0, targetLocal);
    const TlVector eyeWanted = carFramePoint(k.position, c.smoothPitch, c.smoothYaw, 0, eyeLocal);

    // The eye never ends behind a wall: it is swept from the target toward where it wants
    // to be and stops at the first wall.
    TlVector p = targetGoal;
    TlVector move = camSub(eyeWanted, targetGoal);
    sweepWalls(&p, &move, 0.0f, 5.0f);
    c.eye.target = p;
    c.target.target = targetGoal;
    setRendererEye(p);

    if (c.cutRamp > 0) {
        // Lasts 40 frames after a cut: 31 at rate 0.1 while the count is 9 or more, then 9 at rate
        // 0.2, before the firmer normal factors return.
        --c.cutRamp;
        const float rate = c.cutRamp < 9 ? 0.2f : 0.1f;
        setEyeFactors(rate, 0.0f);
        setTargetFactors(rate, 0.0f);
    } else {
        setEyeFactors(0.5f, 0.1f);
        setTargetFactors(0.8f, 0.3f);
    }
    // The view takes a quarter of the car's roll: a lean of 22.5 degrees tilts the picture by
    // about 5.6.
    c.angles.target2 = int16_t(carRoll() / 4);
    setAngleFactors(0.125f, 0.125f);
    c.style = CAMERA_STYLE_LOOK_AT;
    c.fov = 60.0f;
}

// ---- modes 1 and 2
void inCarStep(int mode) {
    CameraWork& c = g_CameraWork;
    static const TlVector kTargets[5] = {
        {0.0f, 8.8f, 10.0f}, {0.0f, 9.0f, 10.0f}, {0.0f, 8.9f, 10.0f}, {0.0f, 9.5f, 10.0f}, {0.0f, 10.9f, 10.0f}};
    static const float kDistances[5] = {11.6f, 11.1f, 11.5f, 9.4f, 6.7f};
    int driver = getPlayerDriverIndex();
    // Keeps the index inside the five-row tables whatever the driver index is.
    driver = driver < 0 ? 0 : driver > 4 ? 4 : driver;
    if (c.cutFlag != 0) {
        setAngleFactors(0.95f, 0.1f);
        setTargetFactors(1.0f, 0.1f);
        // In this style formView places the eye at the given distance from the target along the
        // angles, so the step sets only those three.
        c.style = CAMERA_STYLE_ORBIT;
        c.distance = kDistances[driver];
    }
    c.fov = 40.0f;
    TlVector local = kTargets[driver];
    if (mode == CAMERA_IN_CAR_BACK) local.z = -local.z;
    const TlVector t = carPointFull(local);
    setCameraTarget(&t, 2);
    if (mode == CAMERA_IN_CAR_BACK) {
        // 0xFE00 is -512, a tilt of about 2.8 degrees. The eye lies ahead of a target behind the
        // car, for driver 0 at about 11.6 - 10 = 1.6 ahead of the car's origin.
        setCameraAngles(carPitch() + 0xFE00, carYaw(), carRoll(), 2);
    } else {
        // Looking forwards, the offset points backwards: the yaw is turned by half a circle, and
        // pitch and roll change sign because they are now seen from the opposite direction.
        setCameraAngles(0xFE00 - carPitch(), carYaw() + 0x8000, -carRoll(), 2);
    }
}

// ---- mode 7
int roadsidePointSet() {
    if (course_kind == COURSE_ARCADE) return CAMERA_POINTS_ARCADE;
    if (course_kind != COURSE_ORIGINAL) return -1;
    // The area is tested first, so height matters only for areas below 17.
    if (car().areaIndex >= 17) return CAMERA_POINTS_HX_HIGH_AREAS;
    return car().position.y < -40.0f ? CAMERA_POINTS_HX_UNDERGROUND : CAMERA_POINTS_HX_LOW_AREAS;
}

// The point of a set nearest to `to`, when nearer than `limit`; -1 otherwise.
int nearestCameraPoint(int set, const TlVector& to, float limit, float factor) {
    if (set < 0 || cameraPoints[set] == nullptr) return -1;
    int best = -1;
    float bestDistance = limit;
    for (int i = 0; i < cameraPointCount[set]; ++i) {
        const float* q = cameraPoints[set] + 3 * i;
        // A factor above 1 asks for a clear gain: with 1.2 and the present eye 120 away, a point
        // must be closer than 100 to win. This keeps the view from hopping between two points of
        // similar distance. On a tie the lower index stays.
        const float d = dist({q[0], q[1], q[2]}, to) * factor;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

void nearestOfPath(int32_t path, TlVector* p, float* best) {
    int32_t index = 0;
    const float d = nearestPathPointOfPathIndexed(path, &index, p);
    // Changes nothing in *best unless this path is nearer, so calls can be chained with the same
    // value.
    if (d >= *best || d >= kNoPathDistance) return;
    const float* q = g_RoadPaths[path].points + 3 * index;
    *best = d;
    *p = {q[0], q[1], q[2]};
}

void roadsideStep() {
    CameraWork& c = g_CameraWork;
    CarWork& k = car();
    setCameraTarget(&k.position, c.cutFlag != 0 ? 0 : 2);
    c.angles.target2 = 0;
    c.style = CAMERA_STYLE_LOOK_AT;

    const bool cut = c.cutFlag != 0;
    if (course_kind == COURSE_ARENA && mini_game_number == 3) {
        // On a cut the present eye counts as endlessly far, so the nearest point is taken however
        // distant it is.
        const float current = cut ? kNoPathDistance : dist(c.eye.position, k.position);
        const int i = nearestCameraPoint(CAMERA_POINTS_BOX3, k.position, current, 1.2f);
        if (i >= 0) {
            const float* q = cameraPoints[CAMERA_POINTS_BOX3] + 3 * i;
            const TlVector e = {q[0], q[1], q[2]};
            setCameraEye(&e, 0);
        }
    } else {
        if (cut || dist(c.eye.position, k.position) > 980.0f) {
            // A later placement starts 950 ahead of the car, just inside the 980 limit, so the car
            // drives up to the new eye and past it before another is needed.
            const float ahead = cut ? 300.0f : 950.0f;
            float s = 0.0f, co = 0.0f;
            tlSinCos(k.travelHeading, &s, &co);
            TlVector p = k.position;
            TlVector move = {s * ahead, 0.0f, co * ahead};
            // Stops at the first wall, so the path or road search below starts from a place the
            // car can see towards.
            sweepWalls(&p, &move, 0.0f, 5.0f);
            if (course_kind == COURSE_ORIGINAL) {
                float best = kNoPathDistance;
                const TlVector from = p;
                TlVector q = from;
                if (k.areaIndex < 17) {
                    nearestOfPath(315, &q, &best);
                    TlVector r = from;
                    // Starts from the first path's distance, so it drops below best only if the
                    // second path is nearer.
                    float other = best;
                    nearestOfPath(316, &r, &other);
                    if (other < best) q = r;
                } else {
                    nearestOfPath(317, &q, &best);
                    TlVector r = from;
                    float other = best;
                    nearestOfPath(318, &r, &other);
                    if (other < best) q = r;
                }
                p = q;
            } else {
                snapToRoad(&p);
            }
            p.y += 20.0f;
            setCameraEye(&p, 0);
        }
        const int set = roadsidePointSet();
        // Runs on every step, after any new placement, so a fixed point nearer to the car than the
        // present eye takes over.
        const int i = nearestCameraPoint(set, k.position, dist(c.eye.position, k.position), 1.0f);
        if (i >= 0) {
            const float* q = cameraPoints[set] + 3 * i;
            const TlVector e = {q[0], q[1], q[2]};
            setCameraEye(&e, 0);
        }
    }
    if (cut) {
        c.fov = 60.0f;
    } else {
        // Zooms in with distance: 50 units or less gives 51 degrees, 325 gives 17.25 and 600 or
        // more gives 6. Squaring narrows the angle quickly at first.
        const float d = std::clamp(dist(c.eye.position, k.position) - 50.0f, 0.0f, 550.0f);
        const float f = (550.0f - d) / 550.0f;
        c.fov = 6.0f + 45.0f * f * f;
    }
}

void runModeStep(int carIndex) {
    (void)carIndex;
    switch (g_CameraWork.mode) {
    case CAMERA_CHASE: chaseStep(); break;
    case CAMERA_IN_CAR:
    case CAMERA_IN_CAR_BACK: inCarStep(g_CameraWork.mode); break;
    case CAMERA_ROADSIDE: roadsideStep(); break;
    case CAMERA_CUT_IN: stepCutSceneCamera(0); break;
    case CAMERA_CUT_OUT: stepCutSceneCamera(1); break;
    default: break; // 8 and unknown modes: the scripts move the springs
    }
}

void applyViewRequest(int carIndex) {
    // A posted request turns the latch on, and nothing in this step turns it off again; view
    // requests are obeyed only once it is set.
    if (CameraViewRequestPosted != 0) {
        g_CameraWork.viewLatch = 1;
        CameraViewRequestPosted = 0;
    }
    if (g_CameraWork.viewLatch != 0 && game_mode == GAME_MODE_IN_GAME) {
        int mode = -1;
        switch (CameraViewRequest) {
        case 1: mode = CAMERA_CHASE; break;
        case 2: mode = CAMERA_ROADSIDE; break;
        case 3: mode = g_CameraWork.mode == CAMERA_IN_CAR ? CAMERA_IN_CAR_BACK : CAMERA_IN_CAR; break;
        default: break;
        }
        if (mode >= 0) {
            setCameraMode(mode);
            // Also runs when the mode stays the same, where setCameraMode does nothing, so asking
            // for the present view again still cuts to it.
            resetGameCamera(carIndex);
        }
    }
    // Cleared even when ignored, so a request made outside play does not take effect later.
    CameraViewRequest = 0;
}

float screenAspect() {
    // Before the screen size is known the 4:3 shape is used, which also avoids a division by zero.
    if (FrameBufferWidth > 0 && FrameBufferHeight > 0) return float(FrameBufferWidth) / float(FrameBufferHeight);
    return kAspectBase;
}

void setProjection() {
    const CameraWork& c = g_CameraWork;
    const float aspect = screenAspect();
    // Degrees become 65536ths of a circle: 60 gives 10923. On a 16:9 screen the next line widens
    // that by a third, to about 80 degrees. aspectBase must be non-zero, which initGameCamera sees
    // to.
    const int32_t fovAngle = int32_t(std::lround(c.fov * 65536.0f / 360.0f)) & 0xFFFF;
    const auto angle = TlAngle(aspect / c.aspectBase * float(fovAngle));
    tlSelectMatrixStack(TL_MATRIX_PROJECTION);
    tlSetPerspectiveHFov(angle, aspect, kNear, kCameraFar);
    tlSelectMatrixStack(TL_MATRIX_MODEL);
}

void formView() {
    CameraWork& c = g_CameraWork;
    // In the orbit and angle styles distance is an input and the eye or the target is calculated
    // from it; in the look-at style distance is a result, which the scripts read on the next
    // frame.
    switch (c.style) {
    case CAMERA_STYLE_ORBIT: {
        stepSpring(&c.target);
        stepAngleSpring(&c.angles);
        const TlVector off =
            rotateLocal(c.angles.angle[0], c.angles.angle[1], c.angles.angle2, {0.0f, 0.0f, c.distance});
        c.eye.target = camAdd(c.target.position, off);
        c.eye.position = c.eye.target;
        break;
    }
    case CAMERA_STYLE_ANGLES: {
        stepSpring(&c.eye);
        stepAngleSpring(&c.angles);
        const TlVector off =
            rotateLocal(c.angles.angle[0], c.angles.angle[1], c.angles.angle2, {0.0f, 0.0f, -c.distance});
        c.target.target = camAdd(c.eye.position, off);
        c.target.position = c.target.target;
        break;
    }
    default: {
        stepSpring(&c.eye);
        stepSpring(&c.target);
        stepAngleSpring(&c.angles);
        // Counts only frames in the look-at style. It overwrites the spring's position and not its
        // goal, so when the count ends the eye sets off from the high point towards the goal.
        if (c.startShotCounter > 0) {
            --c.startShotCounter;
            if (course_kind == COURSE_ARCADE) c.eye.position = kArcadeHighPoint;
            if (course_kind == COURSE_ORIGINAL) c.eye.position = kOriginalHighPoint;
        }
        c.distance = dist(c.target.position, c.eye.position);
        break;
    }
    }
    const TlVector d = camSub(c.target.position, c.eye.position);
    if (g_tevraRender != nullptr) g_tevraRender->SetViewDirection(d.x, d.y, d.z);
    // Uses the same widening as setProjection, so the view cone matches what is drawn.
    updateFrustum(screenAspect() / c.aspectBase * c.fov);
}

// ---- scripted camera steps
void scriptCircling() {
    CameraWork& c = g_CameraWork;
    const TlVector t = camAdd(car().position, {0.0f, 5.0f, 0.0f});
    if (scriptReinit != 0) {
        c.distance = 60.0f;
        setCameraTarget(&t, 0);
        setTargetFactors(0.3f, 0.3f);
        int32_t yaw = carYaw();
        if (replay_flag != 0 && course_kind == COURSE_ORIGINAL) yaw -= 0x6000;
        setCameraAngles(0, yaw, 0, 0);
        // The angles first jump to a start and then get a distant goal. Factors and velocity must
        // come after the jump, because setCameraAngles with 0 resets them.
        setCameraAngles(-0x4000, yaw, -0x3000, 2);
        setAngleFactors(0.00001f, 1.0f);
        setAngleVelocity(8, 144, 16);
        c.style = CAMERA_STYLE_ORBIT;
    } else {
        setCameraTarget(&t, 2);
    }
}

void scriptSideChase() {
    CameraWork& c = g_CameraWork;
    const TlVector t = carPoint({0.0f, 5.0f, 10.0f});
    if (scriptReinit != 0) {
        c.distance = 35.0f;
        setTargetFactors(0.8f, 0.3f);
        c.style = CAMERA_STYLE_ORBIT;
    }
    setCameraTarget(&t, 2);
    // The eye orbits on the nose side of the car: 6144 is 33.75 degrees off its heading and 0xFC00
    // is a tilt of about 5.6 degrees.
    setCameraAngles(carPitch() + 0xFC00, carYaw() + 6144, 0, 2);
}

void scriptWander() {
    CameraWork& c = g_CameraWork;
    CarWork& k = car();
    // The distance is that of the last formed view, so an eye left more than 500 behind is placed
    // anew near the car.
    bool place = scriptReinit != 0 || c.distance > 500.0f;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (place) {
            // A spot up to 34 to either side, 8 up or down and 27 to 54 ahead, in the car's frame.
            // The sweep starts at the car, so the eye does not end up beyond a wall.
            const TlVector off = {float(worldRand() % 69 - 34), float(worldRand() % 17 - 8),
                                  float(27 + worldRand() % 28)};
            TlVector p = k.position;
            TlVector move = camSub(carPoint(off), k.position);
            sweepWalls(&p, &move, 0.0f, 5.0f);
            setCameraEye(&p, 0);
            setEyeFactors(0.9f, 0.2f);
            // The eye starts out pacing the car and then loses 2 percent of its speed each frame,
            // about half after 35 frames, so the car gradually draws away.
            setEyeVelocity(&k.velocity);
            scriptRollDrift = worldRand() % 33 - 16;
            scriptFlags = worldRand() & 3;
            c.style = CAMERA_STYLE_LOOK_AT;
        }
        c.eye.velocity = {c.eye.velocity.x * 0.98f, c.eye.velocity.y * 0.98f, c.eye.velocity.z * 0.98f};
        TlVector p = c.eye.position;
        TlVector move = c.eye.velocity;
        sweepWalls(&p, &move, 0.0f, 5.0f);
        pushOutOfWalls(&p, 5.0f);
        const GroundInfo* g = getGroundInfo(&p, 5.0f);
        if (g == nullptr || g->attribute < 0) {
            // No ground under the eye: start over from the car (once per frame).
            if (place) break;
            // The second pass places the eye anew. If a freshly placed eye has no ground either,
            // the loop ends and the goal keeps its value until the next frame.
            place = true;
            continue;
        }
        // Keeps the eye between 5 and 100 units above the ground below it.
        p.y = std::clamp(p.y, g->height + 5.0f, g->height + 100.0f);
        c.eye.target = p;
        setRendererEye(p);
        break;
    }
    const TlVector t = (scriptFlags & 2) != 0 ? carPoint({0.0f, 5.0f, 50.0f}) : camAdd(k.position, {0.0f, 5.0f, 0.0f});
    setCameraTarget(&t, 2);
    c.angles.target2 = int16_t(c.angles.target2 + scriptRollDrift);
    if ((scriptFlags & 1) != 0) {
        // Narrows with distance: 200 units gives 34 degrees, and 400 or more gives 27.
        c.fov = 27.0f + 28.0f * std::max(0.0f, (400.0f - c.distance) / 800.0f);
    } else {
        c.fov = 43.0f;
    }
}

void scriptFixedPoint() {
    CameraWork& c = g_CameraWork;
    if (scriptReinit != 0) {
        // The eye is set only at the start and then stays, while the target follows the car on
        // each update.
        setCameraEye(&scriptPoint, 0);
        setTargetFactors(0.3f, 0.3f);
        c.style = CAMERA_STYLE_LOOK_AT;
    }
    const TlVector t = camAdd(car().position, {0.0f, 5.0f, 0.0f});
    setCameraTarget(&t, 2);
    // 45 degrees close up, 37.5 at 200 units and 30 from 400 on.
    c.fov = 30.0f + 30.0f * std::max(0.0f, (400.0f - c.distance) / 800.0f);
}

} // namespace

TlVector carFramePoint(const TlVector& position, int32_t pitch, int32_t yaw, int32_t roll, const TlVector& local) {
    // With all angles 0 this is a plain sum: position (100, 0, 50) and local (0, 5, 17) give (100,
    // 5, 67).
    return camAdd(position, rotateLocal(pitch, yaw, roll, local));
}

void setCameraPoints(int set, const float* points, int count) {
    if (set < 0 || set >= kCameraPointSetCount) return;
    // Keeps the pointer and makes no copy, so the table of x, y, z triples must stay alive while
    // the set is in use. A null table or a count of 0 clears the set.
    cameraPoints[set] = count > 0 ? points : nullptr;
    cameraPointCount[set] = points != nullptr && count > 0 ? count : 0;
}

void resetGameCamera(int /*carIndex*/) {
    snapSpringsToCar();
    skipSparkTrails();
    // The springs now all sit on the car; the flag makes the next mode step lay out the view from
    // there without gliding.
    g_CameraWork.cutFlag = 1;
}

void initGameCamera(int carIndex) {
    CameraWork& c = g_CameraWork;
    // Carried over the wipe below, so a count set before this call still takes effect.
    const int32_t startShots = c.startShotCounter;
    c = CameraWork{};
    c.startShotCounter = startShots;
    c.fov = 60.0f;
    c.mode = CAMERA_CHASE;
    c.cutFlag = 1;
    // Both pointers must be set before the lines below, which read the car through them.
    c.car = &g_CarWork;
    c.carAngles = &g_CarWork.pitch;
    c.eye.position = g_CarWork.position;
    c.angles.angle[0] = carPitch();
    c.angles.angle[1] = carYaw();
    c.angles.angle2 = carRoll();
    c.distance = 60.0f;
    c.aspectBase = kAspectBase;
    c.style = CAMERA_STYLE_LOOK_AT;
    c.lookYaw = carYaw();
    startStage = -1;
    scriptType = 0;
    scriptReinit = 0;
    resetGameCamera(carIndex);
    // The view is set once so that anything drawn before the first update has a camera.
    c.outEye = c.eye.position;
    c.outTarget = c.target.position;
    setProjection();
    tlSelectMatrixStack(TL_MATRIX_VIEW);
    TlVector eye = c.eye.position;
    // Both springs were just put on the car, so the target is moved 1 along z to give the view a
    // direction.
    TlVector target = camAdd(c.target.position, {0.0f, 0.0f, 1.0f});
    tlLookAt(&eye, &target, 0);
    tlSelectMatrixStack(TL_MATRIX_MODEL);
    tlUpdateModelView();
}

void setCameraMode(int mode) {
    // Repeated calls with the same mode are harmless: no cut is raised, so a view in motion is not
    // disturbed.
    if (mode == g_CameraWork.mode) return;
    g_CameraWork.mode = mode;
    skipSparkTrails();
    g_CameraWork.cutFlag = 1;
}

void setCameraStartCounter(int count) { g_CameraWork.startShotCounter = count; }

// Reads the last finished view; the springs may already hold values for the next one.
float getCameraHeight() { return g_CameraWork.outEye.y; }

int getCameraMode() { return g_CameraWork.mode; }

void getCameraAngles(int16_t* pitch, int16_t* yaw, int16_t* roll) {
    if (pitch != nullptr) *pitch = g_CameraWork.outAngles[0];
    if (yaw != nullptr) *yaw = g_CameraWork.outAngles[1];
    if (roll != nullptr) *roll = g_CameraWork.outAngles[2];
}

void updateGameCamera(int carIndex) {
    CameraWork& c = g_CameraWork;
    if (c.car == nullptr) {
        c.car = &g_CarWork;
        c.carAngles = &g_CarWork.pitch;
    }
    // Comes before the mode step, so a newly requested view is laid out and shown in this same
    // update.
    applyViewRequest(carIndex);
    runModeStep(carIndex);
    setProjection();
    formView();
    c.outEye = c.eye.position;
    c.outTarget = c.target.position;
    c.outAngles[0] = c.angles.angle[0];
    c.outAngles[1] = c.angles.angle[1];
    c.outAngles[2] = c.angles.angle2;
    // Cleared only after the mode step has seen it. A cut raised between two updates therefore
    // waits for the next one.
    c.cutFlag = 0;
    tlSelectMatrixStack(TL_MATRIX_VIEW);
    TlVector eye = c.outEye;
    tlLookAt(&eye, &c.outTarget, c.angles.angle2);
    tlSelectMatrixStack(TL_MATRIX_MODEL);
    tlUpdateModelView();
}

// ---- script setters

void setCameraAngles(int32_t x, int32_t y, int32_t z, int how) {
    AngleSpring& a = g_CameraWork.angles;
    // The cast to 16 bits wraps sums of angles, so callers may add offsets such as 0xFE00 to mean
    // -512.
    a.target[0] = int16_t(x);
    a.target[1] = int16_t(y);
    a.target2 = int16_t(z);
    // 0 jumps to the angles and resets velocity, rate and damping, so own factors have to be set
    // afterwards; 1 sets the goal and stops the motion; other values set the goal only.
    if (how == 0) {
        a.angle[0] = a.target[0];
        a.angle[1] = a.target[1];
        a.angle2 = a.target2;
        a.velocity[0] = a.velocity[1] = a.velocity2 = 0;
        a.rate = 1.0f;
        a.damping = 0.0f;
    } else if (how == 1) {
        a.velocity[0] = a.velocity[1] = a.velocity2 = 0;
    }
}

void setCameraTarget(const TlVector* point, int how) {
    if (point == nullptr) return;
    Spring& s = g_CameraWork.target;
    if (how == 0) {
        snapSpring(&s, *point);
        return;
    }
    // As for the angles: 0 has jumped above, 1 starts towards the new goal from rest and other
    // values keep the velocity.
    if (how == 1) s.velocity = {0.0f, 0.0f, 0.0f};
    s.target = *point;
}

void setCameraEye(const TlVector* point, int how) {
    if (point == nullptr) return;
    Spring& s = g_CameraWork.eye;
    if (how == 0) {
        snapSpring(&s, *point);
    } else {
        if (how == 1) s.velocity = {0.0f, 0.0f, 0.0f};
        s.target = *point;
    }
    // The renderer is given the requested point, not the position the spring has reached.
    setRendererEye(*point);
}

void setCameraStyle(int style) { g_CameraWork.style = style; }
void setEyeFactors(float rate, float damping) {
    g_CameraWork.eye.rate = rate;
    g_CameraWork.eye.damping = damping;
}
void setTargetFactors(float rate, float damping) {
    g_CameraWork.target.rate = rate;
    g_CameraWork.target.damping = damping;
}
void setAngleFactors(float rate, float damping) {
    g_CameraWork.angles.rate = rate;
    g_CameraWork.angles.damping = damping;
}
// Lasts only in the orbit and angle styles; in the look-at style formView replaces it with the
// measured distance.
void setCameraDistance(float distance) { g_CameraWork.distance = distance; }
float getCameraDistance() { return g_CameraWork.distance; }
void setEyeVelocity(const TlVector* velocity) {
    if (velocity != nullptr) g_CameraWork.eye.velocity = *velocity;
}
void setAngleVelocity(int32_t x, int32_t y, int32_t z) {
    g_CameraWork.angles.velocity[0] = x;
    g_CameraWork.angles.velocity[1] = y;
    g_CameraWork.angles.velocity2 = z;
}
void setCameraFov(float fov) { g_CameraWork.fov = fov; }

// ---- scripted camera

void enableScriptedCamera() {
    // Starts the last chosen script again, with its type and point unchanged.
    setCameraMode(CAMERA_SCRIPTED);
    scriptReinit = 1;
}

void setScriptedCamera(const TlVector* point, int type) {
    // Types above 4 become the wandering camera; 0 and below match no script, so the springs get
    // no new goals.
    scriptType = type > 4 ? 3 : type;
    if (point != nullptr) scriptPoint = *point;
    setCameraAngles(0, 0, 0, 0);
    setCameraMode(CAMERA_SCRIPTED);
    scriptReinit = 1;
}

void updateScriptedCamera() {
    if (g_CameraWork.car == nullptr) {
        g_CameraWork.car = &g_CarWork;
        g_CameraWork.carAngles = &g_CarWork.pitch;
    }
    switch (scriptType) {
    case 1: scriptCircling(); break;
    case 2: scriptSideChase(); break;
    case 3: scriptWander(); break;
    case 4: scriptFixedPoint(); break;
    default: break;
    }
    // Cleared after the script has run its setup, so the next update only continues it.
    scriptReinit = 0;
}

// ---- start camera

void initStartCamera() {
    CameraWork& c = g_CameraWork;
    if (c.car == nullptr) {
        c.car = &g_CarWork;
        c.carAngles = &g_CarWork.pitch;
    }
    startOffset = {-16.0f, 1.0f, 30.0f};
    const TlVector e = carPoint(startOffset);
    setCameraEye(&e, 0);
    setEyeFactors(0.0f, 1.0f);
    // A velocity is a direction, so it is turned into world space without adding the car's
    // position.
    const TlVector v = rotateLocal(carPitch(), carYaw(), 0, {0.2f, -0.01f, 0.0f});
    setEyeVelocity(&v);
    const TlVector t = carPoint({0.0f, 5.0f, 0.0f});
    setCameraTarget(&t, 0);
    c.style = CAMERA_STYLE_LOOK_AT;
    setCameraMode(CAMERA_SCRIPTED);
    c.fov = 60.0f;
    startStage = 0;
    startTimer = 0;
}

void updateStartCamera() {
    CameraWork& c = g_CameraWork;
    if (startStage < 0 || c.car == nullptr) return;
    const TlVector t = carPoint({0.0f, 5.0f, 0.0f});
    setCameraTarget(&t, 0);
    // Places the eye once beside the car and lets it drift by its own velocity, so in these stages
    // it no longer follows the car as it does in the hold.
    auto coast = [&](const TlVector& at, const TlVector& velocity) {
        const TlVector e = carPoint(at);
        setCameraEye(&e, 0);
        setEyeFactors(0.0f, 1.0f);
        const TlVector v = rotateLocal(carPitch(), carYaw(), 0, velocity);
        setEyeVelocity(&v);
    };
    switch (startStage) {
    case 0:
        // Stage 0 goes straight on into the first hold update. The whole run takes 120 + 40 + 70 =
        // 230 updates.
        startStage = 1;
        startTimer = 120;
        [[fallthrough]];
    case 1: {
        // Over 120 updates the offset slides 24 units across the car, from x -16 to 8, and sinks
        // by 1.2.
        startOffset = camAdd(startOffset, {0.2f, -0.01f, 0.0f});
        const TlVector e = carPoint(startOffset);
        setCameraEye(&e, 0);
        if (--startTimer <= 0) {
            startStage = 2;
            startTimer = 40;
            coast({0.0f, 15.0f, 10.0f}, {0.5f, 0.3f, 0.3f});
        }
        break;
    }
    case 2:
        if (--startTimer <= 0) {
            startStage = 3;
            startTimer = 70;
            coast({-20.0f, 10.0f, 10.0f}, {0.0f, 0.0f, -0.4f});
            // Looks a quarter turn from the car's heading and tilted by 11.25 degrees. The jump
            // resets velocity and factors, so the two calls below have to follow it.
            setCameraAngles(0xF800, carYaw() + 0xC000, 0, 0);
            setAngleVelocity(0, -21, 0);
            setAngleFactors(0.0f, 1.05f);
            c.style = CAMERA_STYLE_ANGLES;
            c.fov = 70.0f;
        }
        break;
    case 3:
        if (--startTimer <= 0) {
            startStage = -1;
            // Raises the cut flag, and the chase view jumps its target but not its eye. The eye
            // placed behind the car below is therefore where the chase camera starts from.
            setCameraMode(CAMERA_CHASE);
            const TlVector e = carPoint({0.0f, 2.0f, -20.0f});
            setCameraEye(&e, 0);
            c.style = CAMERA_STYLE_LOOK_AT;
            c.fov = 60.0f;
        }
        break;
    default: break;
    }
}

// Gives the eye of the last finished view; out must not be null.
void getCameraEye(TlVector* out) { *out = g_CameraWork.outEye; }
