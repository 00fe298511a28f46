/*
 * Steps and draws the life of the water around the taxi: fish slots refilled near the view as fish
 * drift out of range, swimmers kept near their homes, and a creature that follows the car. For the
 * creature, key curves turn into eased joint angles, the joints pose the rest vertices, and the
 * posed vertices are written into the bytes of the model that is drawn. The rest vertices must be
 * filled before buildSeaCreatureModel runs, and without a model the creature moves unseen. Angles
 * are whole numbers with 65536 to a full turn.
 */
#include "game/world/citylife/UnderwaterLife.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "game/core/GameState.h"
#include "game/core/StageTables.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/graphics/TevraTextureMgr.h"
#include "game/emulation/memory/ConsoleBytes.h"
#include "game/world/CarWork.h"
#include "game/world/CourseCollision.h"
#include "game/world/WorldMath.h"
#include "game/world/citylife/CityLifeTables.h"
#include "game/world/people/Motion.h"
#include "game/world/scene/GameCamera.h"
#include "game/world/scene/SceneLight.h"

SmallFish SmallFishSlots[kFishSlots] = {};
uint32_t FishModels[kFishModels] = {};
Swimmer Swimmers[kSwimmers] = {};
const TlVector kSwimmerHomes[kSwimmers] = {
    {10393.3f, -1240.0f, 13714.4f}, {10242.1f, -1240.0f, 13720.3f}, {10332.6f, -1240.0f, 13613.1f}};
int32_t SwimmerFrameCounter = 0;
SeaCreature g_SeaCreature = {};
TlVector SeaCreatureVertices[kCreatureVertices] = {};
TlVector SeaCreatureRestVertices[kCreatureVertices] = {};
TlVector SeaCreaturePivots[kCreatureSegments] = {};
uintptr_t SeaCreatureModel = 0;
KeyCurve SeaCreatureCurves[kCreatureCurveCount] = {};

namespace {

int32_t g_nextFishModel = 0;

// The creature's model bytes, and for each face corner the vertex it shows and the byte
// offset of its record.
constexpr size_t kModelHeaderBytes = 24, kMaterialBytes = 80, kVertexBytes = 32;
std::vector<uint8_t> g_creatureBytes;
struct CornerSlot {
    uint16_t vertex;
    uint32_t offset;
};
std::vector<CornerSlot> g_creatureCorners;

void PutF32(size_t at, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    zv::emu::StoreLE32(g_creatureBytes.data() + at, bits);
}
void PutU32(size_t at, uint32_t v) { zv::emu::StoreLE32(g_creatureBytes.data() + at, v); }

// Positions and flat normals of every face from the current vertices; the cached copy of
// the graphics layer is dropped so the next draw reads the new shape.
void WriteCreatureVertices() {
    if (g_creatureBytes.empty()) return;
    for (size_t c = 0; c + 2 < g_creatureCorners.size(); c += 3) {
        const TlVector& a = SeaCreatureVertices[g_creatureCorners[c].vertex];
        const TlVector& b = SeaCreatureVertices[g_creatureCorners[c + 1].vertex];
        const TlVector& d = SeaCreatureVertices[g_creatureCorners[c + 2].vertex];
        const TlVector e1{b.x - a.x, b.y - a.y, b.z - a.z}, e2{d.x - a.x, d.y - a.y, d.z - a.z};
        TlVector n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
        const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        // A face squashed to a line or a point has a cross product of length 0; it takes an upward
        // normal in place of a division by zero.
        n = len > 0.0f ? TlVector{n.x / len, n.y / len, n.z / len} : TlVector{0.0f, 1.0f, 0.0f};
        for (size_t k = 0; k < 3; ++k) {
            const CornerSlot& s = g_creatureCorners[c + k];
            const TlVector& v = SeaCreatureVertices[s.vertex];
            const float xyz[6] = {v.x, v.y, v.z, n.x, n.y, n.z};
            for (int i = 0; i < 6; ++i) PutF32(s.offset + 4 * size_t(i), xyz[i]);
        }
    }
    tlReleaseModel(SeaCreatureModel);
}

float Sin(int32_t a) {
    float s = 0.0f, c = 0.0f;
    tlSinCos(a & 0xFFFF, &s, &c);
    return s;
}
float Cos(int32_t a) {
    float s = 0.0f, c = 0.0f;
    tlSinCos(a & 0xFFFF, &s, &c);
    return c;
}
// Unit vector for a yaw and a pitch: yaw 0 points along +z, yaw 16384 along +x, and a positive
// pitch points upward.
TlVector Along(int32_t yaw, int32_t pitch) { return {Sin(yaw) * Cos(pitch), Sin(pitch), Cos(yaw) * Cos(pitch)}; }
void Ease(float* value, float target, float rate) { *value += (target - *value) * rate; }

// Draws the fish where the last step left it, then moves it. A fish swims straight for at least 60
// steps, after which each step has a one in four chance of starting a turn. The caller passes only
// slots with a model.
void StepFish(SmallFish& f) {
    tlSelectMatrixStack(TL_MATRIX_MODEL);
    tlPushIdentity();
    tlTranslateVec(&f.position);
    tlRotateY(f.yaw & 0xFFFF);
    tlDrawModelAt(f.model);
    tlPopMatrix(1);
    tlUpdateModelView();
    if (f.state == 0) {
        const TlVector d = Along(f.yaw, 0);
        f.position.x += d.x * f.speed;
        f.position.z += d.z * f.speed;
        Ease(&f.speed, 0.2f, 0.075f);
        if (f.timer >= 60 && (worldRand() & 3) == 0) {
            f.state = 1;
            // The increment at the end of the step brings this to 0, so the next step sees timer 0
            // and picks the turn's target yaw exactly once.
            f.timer = -1;
        }
    } else {
        if (f.timer == 0) f.targetYaw = (f.yaw + 0x3FFF) & worldRand();
        f.yaw += scaledAngleDiff(f.yaw, f.targetYaw, 0.1f);
        Ease(&f.speed, 0.5f, 0.075f);
        if (f.timer >= 30) {
            f.state = 0;
            f.timer = -1;
        }
    }
    ++f.timer;
    TlVector v = f.position;
    tlTransformToViewSpace(&f.position, &v);
    // Clearing the model frees the slot for a new fish. Height does not count here, only depth and
    // sideways distance in view space.
    if (v.z < -300.0f || v.z > 100.0f || std::fabs(v.x) > 520.0f) f.model = 0;
}

void SpawnFish(SmallFish& f, const GroundInfo* fallback, float waterLevel) {
    const int32_t yawDraw = worldRand();
    const int32_t pitchDraw = worldRand();
    const TlVector eye = g_CameraWork.outEye;
    const TlVector look{g_CameraWork.outTarget.x - eye.x, g_CameraWork.outTarget.y - eye.y,
                        g_CameraWork.outTarget.z - eye.z};
    const int32_t baseYaw = tlAtan2(look.x, look.z);
    const int32_t basePitch = tlAtan2(look.y, std::sqrt(look.x * look.x + look.z * look.z));
    // The draws keep 14 bits, 0 to 16383, so less 8192 each angle strays at most an eighth of a
    // turn from the view direction.
    const TlVector d = Along(baseYaw + (yawDraw & 0x3FFF) - 8192, basePitch + (pitchDraw & 0x3FFF) - 8192);
    const CarWork& car = g_CarWork;
    const bool standing = car.accelerator == 0.0f && std::fabs(car.speed) < 0.1f;
    const TlVector from = standing ? eye : car.position;
    // With the car standing, the negative reach puts the fish about 50 units behind the eye, so it
    // does not pop up in view and still lies inside the 100 units StepFish allows there. Otherwise
    // it starts 200 units from the car along the view.
    const float reach = standing ? -50.0f : 200.0f;
    f.position = {from.x + d.x * reach, from.y + d.y * reach, from.z + d.z * reach};
    if (f.position.y > waterLevel) {
        f.position.y = waterLevel;
    } else {
        const GroundInfo* g = getGroundInfo(&f.position, 0.0f);
        // Ground with a negative attribute counts as no ground; the caller's ground then stands
        // in, and if that is unusable too the height stays as it is.
        if (g == nullptr || g->attribute < 0) g = fallback;
        if (g != nullptr && g->attribute >= 0) f.position.y = std::max(f.position.y, g->height + 2.5f);
    }
    f.yaw = f.targetYaw = yawDraw;
    f.speed = 0.0f;
    f.model = FishModels[g_nextFishModel];
    g_nextFishModel = (g_nextFishModel + 1) % kFishModels;
    f.state = 0;
    f.timer = 0;
}

// Rotates the segment's rest vertices about its pivot by its joint, on top of the matrix
// of the segments before it.
void PoseSegments() {
    SeaCreature& c = g_SeaCreature;
    tlSelectMatrixStack(TL_MATRIX_MODEL);
    tlPushIdentity();
    int first = 0;
    for (int s = 0; s < kCreatureSegments; ++s) {
        float target[3];
        for (int axis = 0; axis < 3; ++axis) {
            const KeyCurve& k = SeaCreatureCurves[kCurveSegmentFirst + 3 * s + axis];
            target[axis] = evalKeyCurve(k.keys, k.count, c.time);
        }
        // The three curve values are a point the segment should face; only its direction matters.
        // The joint eases toward that direction instead of jumping, and the third joint angle
        // stays as the reset set it.
        const int32_t yaw = tlAtan2(target[0], target[2]);
        const int32_t pitch = tlAtan2(-target[1], std::sqrt(target[0] * target[0] + target[2] * target[2]));
        c.joints[s][0] += scaledAngleDiff(c.joints[s][0], pitch, 0.075f);
        c.joints[s][1] += scaledAngleDiff(c.joints[s][1], yaw, 0.075f);
        const TlVector& p = SeaCreaturePivots[s];
        // Moving to the pivot, turning and moving back makes the segment turn about its own pivot.
        // The matrix is not popped between segments, so a bend in one carries the later ones
        // along.
        tlTranslateVec(&p);
        setJointRotation(c.joints[s][0], c.joints[s][1], c.joints[s][2]);
        tlTranslate(-p.x, -p.y, -p.z);
        // The vertices are stored segment by segment: 0-44, 45-60 and 61-85. Reading from the rest
        // pose keeps rotations from piling up over the frames.
        for (int v = first; v < first + kCreatureSegmentVertices[s]; ++v)
            tlTransformPoint(&SeaCreatureRestVertices[v], &SeaCreatureVertices[v]);
        first += kCreatureSegmentVertices[s];
    }
    tlPopMatrix(1);
    tlUpdateModelView();
    WriteCreatureVertices();
}

} // namespace

// Steps the live fish first, so the slots they give up can be refilled in the same call. At most 5
// fish are added per call: filling 30 empty slots takes 6 calls. A new fish is first drawn on the
// next call.
void updateUnderwaterObjects(const void* ground, float waterLevel) {
    const auto* fallback = static_cast<const GroundInfo*>(ground);
    for (SmallFish& f : SmallFishSlots)
        if (f.model != 0) StepFish(f);
    int spawned = 0;
    for (SmallFish& f : SmallFishSlots) {
        if (spawned >= 5) break;
        if (f.model != 0) continue;
        SpawnFish(f, fallback, waterLevel);
        if (f.model == 0) break; // the kit has no fish models
        ++spawned;
    }
}

void resetSwimmers() {
    for (int i = 0; i < kSwimmers; ++i) {
        Swimmers[i] = Swimmer{};
        Swimmers[i].position = kSwimmerHomes[i];
        Swimmers[i].speed = 0.01f;
    }
    SwimmerFrameCounter = 0;
}

void updateSwimmers() {
    ++SwimmerFrameCounter;
    for (int i = 0; i < kSwimmers; ++i) {
        Swimmer& s = Swimmers[i];
        // A swimmer out of view is frozen: it neither moves, draws nor changes state, though the
        // shared frame counter runs on.
        if (!inFrustumWorld(&s.position, 10.0f)) continue;
        switch (s.state) {
        case 0:
            s.speed = std::max(s.speed * 0.9f, 0.01f);
            s.pitch = blendAngle(s.pitch, 16, 0.99f);
            s.timer = 240;
            // The counter is shared, so swimmers at rest choose on the same frames, every 120th; a
            // draw of 0 means another rest.
            if (SwimmerFrameCounter % 120 == 0) s.state = worldRand() % 3;
            break;
        case 1:
            if (SwimmerFrameCounter % 45 == 0) s.targetYaw = s.yaw + (worldRand() % 5 - 1) * 1274;
            s.yaw = blendAngle(s.yaw, s.targetYaw, 0.95f);
            s.pitch = blendAngle(s.pitch, -182, 0.95f);
            s.speed = std::min(s.speed + 0.01f, 0.1f);
            if (--s.timer < -239) s.state = 0;
            break;
        default:
            // The dive lasts 241 frames, timer 240 to 0, with the pitch blending toward 50 degrees
            // down. The timer then stays at -1 while the pitch blends toward 70 degrees up, until
            // the swimmer is within half a unit of the water level.
            if (s.timer >= 0) {
                s.pitch = blendAngle(s.pitch, -9102, 0.99f);
                --s.timer;
                s.speed = std::min(s.speed + 0.01f, 0.2f);
            } else {
                s.pitch = blendAngle(s.pitch, 12743, 0.99f);
                s.speed = std::min(s.speed + 0.01f, 0.4f);
                if (s.position.y >= -1240.5f) s.state = 0;
            }
            break;
        }
        const int16_t pitch = int16_t(s.pitch);
        const TlVector d = Along(s.yaw, pitch);
        s.position.x += d.x * s.speed;
        s.position.y += d.y * s.speed;
        s.position.z += d.z * s.speed;
        const TlVector& home = kSwimmerHomes[i];
        s.position.x = std::clamp(s.position.x, home.x - 50.0f, home.x + 50.0f);
        s.position.z = std::clamp(s.position.z, home.z - 50.0f, home.z + 50.0f);
        const GroundInfo* g = getGroundInfo(&s.position, 0.0f);
        if (g != nullptr && g->attribute >= 0) s.position.y = std::max(s.position.y, g->height - 2.5f);
        s.position.y = std::min(s.position.y, kArcadeWaterLevel);
        tlSelectMatrixStack(TL_MATRIX_MODEL);
        tlPushIdentity();
        tlTranslateVec(&s.position);
        tlRotateY(s.yaw & 0xFFFF);
        tlRotateX(pitch & 0xFFFF);
        drawPersonFromCurves(kSwimmerMotion, kSwimmerPersonType, s.frame);
        tlPopMatrix(1);
        tlUpdateModelView();
        // The stroke follows the swimming speed: at 0.1 it advances one frame per call. The
        // highest speed, 0.4, adds 4, so one subtraction is enough to wrap the 49-frame loop.
        s.frame += s.speed * 10.0f;
        if (s.frame >= 49.0f) s.frame -= 49.0f;
    }
}

void resetSeaCreature() {
    SeaCreature& c = g_SeaCreature;
    c = SeaCreature{};
    c.position = {10430.0f, -1251.0f, 13740.0f};
    c.speed = 0.0f;
    c.rate = 0.4f;
    loadCityLifeTables();
    for (int v = 0; v < kCreatureVertices; ++v) SeaCreatureVertices[v] = SeaCreatureRestVertices[v];
    WriteCreatureVertices();
}

void updateSeaCreature() {
    const CarWork& car = g_CarWork;
    if (car.position.y >= kArcadeUnderwaterLine) return;
    SeaCreature& c = g_SeaCreature;
    if (car.position.y < kArcadeUnderwaterLine - 30.0f) {
        const TlVector goal{car.position.x + 100.0f, 0.0f, car.position.z};
        const int32_t target = tlAtan2(goal.x - c.position.x, goal.z - c.position.z);
        // Folds the difference into the shorter way round: from heading 65280 to target 256 it is
        // +512, not -65024.
        int32_t diff = (target - c.heading) & 0xFFFF;
        if (diff >= 0x8000) diff -= 0x10000;
        c.heading = (c.heading + int32_t(float(diff) * 0.01f)) & 0xFFFF;
        const float goalSpeed = std::abs(diff) > 8192 ? 0.4f : 1.0f;
        c.speed = c.speed < goalSpeed ? std::min(c.speed + 0.02f, goalSpeed) : std::max(c.speed - 0.02f, goalSpeed);
    } else if (c.speed > 0.0f) {
        c.speed = std::max(c.speed - 0.02f, 0.0f);
    } else if (int(c.time) != 10) {
        // Once stopped, the animation creeps on by 0.1 a call until its time lies between 10 and
        // 11, where it holds that pose.
        c.time = std::fmod(c.time + 0.1f, kCreatureAnimationLength);
    }
    c.position.x += Sin(c.heading) * c.speed;
    c.position.z += Cos(c.heading) * c.speed;
    pushOutOfWalls(&c.position, 21.0f);
    // Curves, joints and vertices are worked out on every second call only; movement and drawing
    // go on in between. After a reset the first call poses.
    c.toggle ^= 1;
    if (c.toggle != 0) {
        auto curve = [&c](int which) {
            const KeyCurve& k = SeaCreatureCurves[which];
            return evalKeyCurve(k.keys, k.count, c.time);
        };
        Ease(&c.smoothHeight, curve(kCurveHeight), 0.075f);
        Ease(&c.smoothForward, curve(kCurveForward), 0.075f);
        c.pitch = int32_t(curve(kCurvePitch) * 65536.0f / 360.0f);
        c.roll = int32_t(curve(kCurveRoll) * 65536.0f / 360.0f);
        c.smoothPitch += scaledAngleDiff(c.smoothPitch, c.pitch, 0.075f);
        c.smoothRoll += scaledAngleDiff(c.smoothRoll, c.roll, 0.075f);
        PoseSegments();
        c.time = std::fmod(c.time + c.rate, kCreatureAnimationLength);
        // The next pose step moves on by the swimming speed, so a faster creature also beats
        // faster.
        c.rate = c.speed;
    }
    if (SeaCreatureModel == 0) return;
    tlSelectMatrixStack(TL_MATRIX_MODEL);
    tlPushIdentity();
    tlTranslateVec(&c.position);
    tlRotateY(c.heading & 0xFFFF);
    // These offsets come after the heading, so forward means the way the creature faces, and
    // before pitch and roll, which then turn about the shifted point.
    tlTranslate(0.0f, c.smoothHeight, c.smoothForward);
    tlRotateX(c.smoothPitch & 0xFFFF);
    tlRotateZ(c.smoothRoll & 0xFFFF);
    tlSetColorRGB(1.0f, 1.0f, 1.0f);
    tlSetColorOffset(0.0f, 0.0f, 0.0f);
    tlDrawModel(SeaCreatureModel, 1);
    applySceneColors();
    tlPopMatrix(1);
    tlUpdateModelView();
}

void buildSeaCreatureModel(const SeaCreatureFace* faces, int count) {
    // The old model is dropped from the graphics layer while its address still stands, before the
    // bytes behind it are cleared and reused.
    if (SeaCreatureModel != 0) tlReleaseModel(SeaCreatureModel);
    SeaCreatureModel = 0;
    g_creatureBytes.clear();
    g_creatureCorners.clear();
    if (faces == nullptr || count <= 0) return;
    // Bounding sphere of the rest pose, with room for the joints' swing.
    TlVector lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    for (const TlVector& v : SeaCreatureRestVertices) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    const TlVector centre{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
    float radius = 0.0f;
    for (const TlVector& v : SeaCreatureRestVertices)
        radius = std::max(radius, std::sqrt((v.x - centre.x) * (v.x - centre.x) + (v.y - centre.y) * (v.y - centre.y) +
                                            (v.z - centre.z) * (v.z - centre.z)));
    radius *= 1.5f;
    // One material per colour, each with one triangle-list strip.
    std::vector<uint32_t> colours;
    for (int f = 0; f < count; ++f)
        if (std::find(colours.begin(), colours.end(), faces[f].colour) == colours.end())
            colours.push_back(faces[f].colour);
    // The size is worked out before writing, so the buffer does not move while it is filled. One
    // face of one colour takes 24 + 4 + 80 + 8 + 96 = 212 bytes; the 4 are a closing word that
    // stays zero.
    size_t size = kModelHeaderBytes + 4;
    for (uint32_t colour : colours) {
        size_t n = 0;
        for (int f = 0; f < count; ++f) n += faces[f].colour == colour ? 1 : 0;
        size += kMaterialBytes + 8 + n * 3 * kVertexBytes;
    }
    g_creatureBytes.assign(size, 0);
    const float sphere[4] = {centre.x, centre.y, centre.z, radius};
    for (int i = 0; i < 4; ++i) PutF32(8 + 4 * size_t(i), sphere[i]);
    size_t at = kModelHeaderBytes;
    for (uint32_t colour : colours) {
        uint32_t n = 0;
        for (int f = 0; f < count; ++f) n += faces[f].colour == colour ? 1 : 0;
        PutU32(at, 0x80000000u); // a material record, depth writes on, no blending
        for (int i = 0; i < 4; ++i) PutF32(at + 16 + 4 * size_t(i), sphere[i]);
        PutU32(at + 32, 0xFFFFFFFFu); // untextured
        PutF32(at + 40, 1.0f);
        PutF32(at + 44, 1.0f);
        PutF32(at + 48, float((colour >> 16) & 0xFF) / 255.0f);
        PutF32(at + 52, float((colour >> 8) & 0xFF) / 255.0f);
        PutF32(at + 56, float(colour & 0xFF) / 255.0f);
        PutU32(at + 76, uint32_t(8 + size_t(n) * 3 * kVertexBytes));
        at += kMaterialBytes;
        PutU32(at, 0x48); // a triangle list, culling off
        PutU32(at + 4, n);
        at += 8;
        for (int f = 0; f < count; ++f) {
            if (faces[f].colour != colour) continue;
            for (uint16_t v : faces[f].v) {
                // An index outside the mesh falls back to vertex 0, which keeps
                // WriteCreatureVertices inside its array. That function also relies on the corners
                // being pushed three per face.
                g_creatureCorners.push_back({uint16_t(v < kCreatureVertices ? v : 0), uint32_t(at)});
                at += kVertexBytes;
            }
        }
    }
    // The model is the vector's own storage, so the vector must not grow or shrink while this
    // address is in use.
    SeaCreatureModel = reinterpret_cast<uintptr_t>(g_creatureBytes.data());
    for (int v = 0; v < kCreatureVertices; ++v) SeaCreatureVertices[v] = SeaCreatureRestVertices[v];
    WriteCreatureVertices();
    // The game's first frame binds the scene list before any race has built the creature;
    // a model built later takes the list here, as it is made.
    bindSceneTextures(SceneTextureList);
}

// Cubic Hermite curve between the two keys around time. Both tangents come from the key that opens
// the span and are not scaled by its length. Halfway, the result is half of each value plus an
// eighth of the start tangent less an eighth of the end tangent.
float evalKeyCurve(const KeyCurveKey* keys, int count, float time) {
    if (keys == nullptr || count < 2) return 0.0f;
    for (int i = 0; i + 1 < count; ++i) {
        const KeyCurveKey& a = keys[i];
        const KeyCurveKey& b = keys[i + 1];
        if (time == b.time) return b.value;
        if (time < a.time || time >= b.time) continue;
        const float span = b.time - a.time;
        const float u = span > 0.0f ? std::clamp((time - a.time) / span, 0.0f, 1.0f) : 0.0f;
        const float u2 = u * u, u3 = u2 * u;
        return a.value * (2 * u3 - 3 * u2 + 1) + b.value * (3 * u2 - 2 * u3) + a.startTangent * (u3 - 2 * u2 + u) +
               a.endTangent * (u3 - u2);
    }
    // Times before the first key or after the last give 0, not the nearest key's value.
    return 0.0f;
}

void setJointRotation(int32_t a, int32_t b, int32_t c) {
    const int32_t angles[3] = {a, b, c};
    multEulerMatrix(angles);
}

void bindSceneTextures(const void* textureList) {
    if (SeaCreatureModel == 0 || textureList == nullptr) return;
    tlLoadModelTextures(reinterpret_cast<const void*>(SeaCreatureModel), textureList, 1);
}
