/*
 * Fills the roadsides near the car with crowds: points of the course become groups, and groups
 * become members that are drawn, flung or pushed aside. updateCrowds rebuilds the car frame, then
 * turns points ahead of the car into events through spawnCrowdGroup. After that crowdGroupEvent
 * runs by itself for each group: it places the members once the car is near, steps and draws them,
 * and retires the group when it lies far behind. The two halves share CrowdCarFrame, the used bits
 * and CrowdLive, so initCrowds has to come first, and updateCrowds has to run before the group
 * events of a frame for their distances to be current.
 */
#include "game/world/citylife/Crowds.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "game/core/EventList.h"
#include "game/core/GameState.h"
#include "game/core/ProgramTables.h"
#include "game/core/TableBytes.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/graphics/TlVectorOps.h"
#include "game/emulation/memory/ConsoleBytes.h"
#include "game/engine/base/Log.h"
#include "game/hostlink/ResourcePaths.h"
#include "game/world/CarWork.h"
#include "game/world/CourseCollision.h"
#include "game/world/WorldMath.h"
#include "game/world/WorldSound.h"
#include "game/world/citylife/CityLifeTables.h"
#include "game/world/people/Motion.h"
#include "game/world/people/PeopleTables.h"
#include "game/world/scene/CourseScenery.h"
#include "game/world/scene/GameCamera.h"

// The sector index that findGuideSector finds with these starts also picks the entry of
// kArcadeCrowdSectorLast, so both tables must keep the same sector order.
const int32_t kArcadeCrowdSectorStarts[kArcadeCrowdSectors] = {9,   25,  40,  58,  69,  84,  99,  112, 126, 137, 147,
                                                               157, 169, 183, 193, 229, 232, 241, 248, 254, 261, 268,
                                                               275, 280, 288, 301, 313, 324, 335, 346, 357, 372, 385};
// The last point index of each sector; a sector begins one past the previous entry. A repeated
// value means a sector without points: entries 10 and 11 are both 268, so sector 11 has none.
const int32_t kArcadeCrowdSectorLast[kArcadeCrowdSectors] = {17,  51,  112, 150, 182, 191, 204, 226, 239, 264, 268,
                                                             268, 270, 272, 278, 278, 278, 278, 280, 299, 327, 353,
                                                             373, 387, 429, 434, 447, 453, 459, 498, 531, 550, 571};

int32_t CrowdLimit = 0;
// Members placed by groups that still exist. A member that is gone keeps counting until its whole
// group is retired.
int32_t CrowdLive = 0;
// The person type the next placed member takes; PlaceMember advances it only after a successful
// placement.
int32_t CrowdTypeCounter = 0;
int32_t CrowdVariantA = 0;
int32_t CrowdVariantB = 12;
uint32_t CrowdUsedBits[kCrowdUsedBits / 32] = {};
int32_t CrowdSurfaceClass = 0;
// Keeps its value while the car has no usable ground below it, so the surface class does not
// flicker over gaps or in the air.
int32_t CrowdLastAttribute = 0;
TlMatrix CrowdCarFrame = {};

namespace {

constexpr const char* kCrowdWorldTableFile = "tables/world.tbl";
// Also the distance at which a group gets its members. Points are taken up only beyond it, so a
// new group starts empty and fills as the car closes in.
constexpr float kSpawnNear = 1000.0f;
constexpr float kSpawnFar = 1500.0f;
constexpr float kRemoveBehind = 1200.0f;
constexpr float kMemberGround = 16.5f;

CrowdTables g_crowdTables;
CrowdLooks g_looks;
// Set by the setters as well as by the loader, so tables handed in directly are not read over and
// a failed read is not tried again.
bool g_crowdTried = false;

using namespace TableBytes;

std::vector<CrowdPoint> ReadPoints(const ProgramTable& t) {
    std::vector<CrowdPoint> out;
    for (uint32_t r = 0; r < t.rows; ++r) {
        const uint8_t* p = t.Row(r);
        out.push_back({{F32(p), F32(p + 4), F32(p + 8)}, U16(p + 12), U16(p + 14), U16(p + 16), U16(p + 18)});
    }
    return out;
}

// A table the crowds can go without (the other city's points, motions, screams) is read
// on its own, so its absence never costs the tables that are there; its spec marks it
// optional, so its absence is nothing wrong either.
const ProgramTable* Optional(ProgramTableFile* file, const std::vector<uint8_t>& bytes, const ProgramTableSpec& spec) {
    // No error list is passed on, so a table that is refused here leaves no message.
    if (!file->Parse(bytes, &spec, 1)) return nullptr;
    return file->Find(spec.tag);
}

using tlvec::Length, tlvec::Sub;
// Angles are 16-bit with 0x10000 as the full turn: 0 points along +z and 0x4000 along +x. The mask
// lets callers add offsets without wrapping the sum themselves.
TlVector Direction(int32_t angle) {
    float s = 0.0f, c = 0.0f;
    tlSinCos(angle & 0xFFFF, &s, &c);
    return {s, 0.0f, c};
}

const std::vector<CrowdPoint>& Points() {
    return course_kind == COURSE_ORIGINAL ? g_crowdTables.original : g_crowdTables.arcade;
}

// The used bit of point j is bit (j mod 32) - 1 of word j / 32, so every 32nd point has
// none: it counts as used for good instead of shifting by -1.
bool UsedBit(int index, uint32_t** word, uint32_t* mask) {
    if (index < 0 || index >= kCrowdUsedBits) return false;
    // Point 33 gives word 1 with mask 1, and point 31 gives word 0 with mask 1 << 30.
    const int bit = index % 32;
    if (bit == 0) return false;
    *word = &CrowdUsedBits[index / 32];
    *mask = 1u << (bit - 1);
    return true;
}

void SetUsed(int index, bool used) {
    uint32_t* word = nullptr;
    uint32_t mask = 0;
    if (!UsedBit(index, &word, &mask)) return;
    if (used) {
        *word |= mask;
    } else {
        *word &= ~mask;
    }
}

// Uses the heading of travel instead of the car's yaw, so in a slide "ahead" is still where the
// car is going. A car at z = 100 with heading 0 gets m[10] = -1 and m[14] = 100, which puts a
// place at z = 600 at -600 + 100 = -500, 500 ahead.
void BuildCarFrame() {
    const CarWork& car = g_CarWork;
    // The car's direction of travel goes onto (0, 0, -1): ahead is negative z.
    const TlVector f = Direction(car.travelHeading);
    TlMatrix& m = CrowdCarFrame;
    std::memset(&m, 0, sizeof m);
    // Rows: x across (to the right of travel), y up, z backwards.
    m.m[0] = f.z;
    m.m[4] = 0.0f;
    m.m[8] = -f.x;
    m.m[5] = 1.0f;
    m.m[2] = -f.x;
    m.m[6] = 0.0f;
    m.m[10] = -f.z;
    m.m[15] = 1.0f;
    const TlVector p = car.position;
    // The translation is the turned car position negated, so the car itself lands on the origin.
    // It reads the rotation entries and must come after them.
    m.m[12] = -(m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z);
    m.m[13] = -p.y;
    m.m[14] = -(m.m[2] * p.x + m.m[6] * p.y + m.m[10] * p.z);
}

// The x of toCrowdCarFrame alone: how far right of the car's path a place lies.
float AcrossCarFrame(const TlVector& w) {
    const TlMatrix& m = CrowdCarFrame;
    return m.m[0] * w.x + m.m[4] * w.y + m.m[8] * w.z + m.m[12];
}

// The z of toCrowdCarFrame alone: how far behind the car a place lies (ahead is negative).
float BehindCarFrame(const TlVector& w) {
    const TlMatrix& m = CrowdCarFrame;
    return m.m[2] * w.x + m.m[6] * w.y + m.m[10] * w.z + m.m[14];
}

// The view tests read the graphics layer's model-view product, which a draw leaves holding
// the drawn thing's matrix: every draw here hands it back as soon as it pops.
bool InView(const TlVector& p, float radius) { return inFrustumWorld(&p, radius) != 0; }

void UpdateSurfaceClass() {
    const CarWork& car = g_CarWork;
    const GroundInfo* g = getGroundInfo(&car.position, 20.0f);
    // Ground 80 or more above or below the car is ignored, as is ground with a negative attribute;
    // the last good attribute then stays.
    if (g != nullptr && g->attribute >= 0 && std::fabs(g->height - car.position.y) < 80.0f)
        CrowdLastAttribute = g->attribute;
    CrowdSurfaceClass = CrowdLastAttribute == 21 ? 2 : CrowdLastAttribute > 16 ? 1 : 0;
}

bool TrySpawn(const std::vector<CrowdPoint>& points, int index) {
    if (index < 0 || size_t(index) >= points.size()) return false;
    const CrowdPoint& p = points[size_t(index)];
    // The ring first: it turns away nearly every point of the window, and every test here
    // only reads, so their order changes no answer.
    const float d = Length(Sub(p.position, g_CarWork.position));
    // Both limits are exclusive: a point exactly 1000 or 1500 away is turned down.
    if (d <= kSpawnNear || d >= kSpawnFar) return false;
    if (isCrowdPointUsed(index)) return false;
    // Zero is level with the car, so only points truly ahead pass.
    if (BehindCarFrame(p.position) >= 0.0f) return false;
    // The radius widens the view test so that a point just outside the picture still counts while
    // its group could reach into it.
    float radius = float(p.radius);
    if (course_kind != COURSE_ORIGINAL) radius *= ViewConeFactor;
    if (!InView(p.position, radius)) return false;
    return true;
}

uint32_t WalkMotion(const CrowdMember& m) {
    return m.motionVariant >= 0 && m.motionVariant < kCrowdWalkVariants ? g_looks.walkMotions[m.motionVariant] : 0;
}

// The last frame a baked motion plays: frames wrap modulo F - 1 past the unplayed first
// record, so frame F - 1 would show the first pose again.
float LastPlayedFrame(uint32_t motion) { return float(std::max(0, bakedMotionLength(motion) - 2)); }

// Turns a walking member into a flying one: scream, heading, then motion, side and speed. The
// motion is picked only while flingMotion is 0, so a member hit a second time keeps its motion,
// side and speed and takes only the new heading.
void Fling(CrowdMember& m) {
    const CarWork& car = g_CarWork;
    m.state = kCrowdMemberFlying;
    m.frame = 0.0f;
    if (m.personType >= 0 && m.personType < kCrowdPersonTypes && g_looks.screams[m.personType] != 0)
        requestSE(g_looks.screams[m.personType], 1);
    m.flingHeading = car.yaw;
    if (m.flingMotion == 0) {
        // Thrown to the outside of the turn, as the car travels.
        const bool right = (car.steeringAngle >= 0) == (car.speed >= 0.0f);
        // The low bit of the pick is the side and the next bit chooses one of two motions for it:
        // 0 and 2 for the left, 1 and 3 for the right. Reversing swaps the side for the same
        // steering.
        const int pick = (worldRand() & 1) * 2 + (right ? 1 : 0);
        m.flingMotion = g_looks.flingMotions[pick];
        m.flingOffset = right ? 0x4000 : 0xC000;
        const int32_t frames = bakedMotionLength(m.flingMotion);
        TlVector a{}, b{};
        // The speed is the root's travel from first to last played frame, spread over the motion's
        // length: 60 units over 30 frames give 2 per frame. Without root positions the member is
        // flung on the spot.
        if (frames > 0 && bakedRootPosition(m.flingMotion, 0.0f, &a) &&
            bakedRootPosition(m.flingMotion, LastPlayedFrame(m.flingMotion), &b)) {
            m.flingSpeed = Length(Sub(b, a)) / float(frames);
        } else {
            m.flingSpeed = 0.0f;
        }
    }
    // The flight starts where the member stood; walk stays behind until the landing place is
    // copied into it.
    m.flying = m.walk;
}

// Puts the member on the ground at `at`; false when it has no ground there or has to go.
bool FollowGround(CrowdMember& m, const TlVector& at) {
    // Height and normal are written only when the ground is accepted, so a refused probe leaves
    // the member's last values alone. Attribute 2 turns away everyone, attribute 21 only enclosed
    // members.
    const GroundInfo* g = getGroundInfo(&at, kMemberGround);
    if (g == nullptr || g->attribute < 0 || g->attribute == 2) return false;
    if (g->attribute == 21 && m.enclosed) return false;
    m.height = g->height;
    m.groundNormal = g->normal.y;
    return true;
}

void DrawMember(const CrowdGroupEvent& e, const CrowdMember& m) {
    const TlVector at = m.state == kCrowdMemberFlying ? TlVector{m.flying.x, m.height, m.flying.z}
                                                      : TlVector{m.walk.x, m.height, m.walk.z};
    if (!InView(at, 5.0f)) return;
    if (course_kind == COURSE_ORIGINAL) {
        // Enclosed members are skipped while the car's surface class is 0, the others while the
        // car's last attribute is 21.
        if (m.enclosed ? CrowdSurfaceClass == 0 : CrowdLastAttribute == 21) return;
    }
    TlVector eye{};
    getCameraEye(&eye);
    const float detail = (g_NearDistanceScale > 0.0f ? g_NearDistanceScale : 1.0f) * 300.0f;
    // With the roadside camera the level of detail follows the distance to the car, not to the
    // eye.
    const TlVector from = getCameraMode() == CAMERA_ROADSIDE ? g_CarWork.position : eye;
    tlSelectMatrixStack(TL_MATRIX_MODEL);
    if (Length(Sub(at, from)) < detail) {
        const bool flying = m.state == kCrowdMemberFlying;
        int32_t heading = flying ? m.flingHeading + m.flingOffset : m.heading;
        // A direction of -1 walks the other way, half a turn from the stored heading.
        if (!flying && m.direction < 0) heading += 0x8000;
        pushPlacedMatrix(&at, heading & 0xFFFF);
        // Crowd person types start at record 5 of the people tables, here and for the far model
        // below.
        drawPersonPose(flying ? m.flingMotion : WalkMotion(m), m.personType + 5, m.frame, 0);
        tlPopMatrix(1);
        tlUpdateModelView();
        pushPlacedMatrix(&at);
        tlDrawModelAt(kCrowdShadowModel);
        tlPopMatrix(1);
        tlUpdateModelView();
        return;
    }
    const PersonPartRecord* parts = personParts(m.personType + 5);
    if (parts == nullptr || parts->farModel == 0) return;
    // The far model is a single piece turned about the up axis to face the eye, so it needs no
    // pose or heading.
    pushPlacedMatrix(&at, tlAtan2(eye.x - at.x, eye.z - at.z));
    tlDrawModelAt(parts->farModel);
    tlPopMatrix(1);
    tlUpdateModelView();
    (void)e;
}

// Decides first what the car does to the member, then draws it, then advances its frame. The fling
// reach grows with speed: 50 units at rest, 10 * 15 + 50 = 200 at speed 10, within 20 units across
// the car's path. A member flung here already flies its first step in the same call.
void StepMember(CrowdGroupEvent& e, CrowdMember& m) {
    const CarWork& car = g_CarWork;
    const TlVector at = m.state == kCrowdMemberFlying ? m.flying : m.walk;
    const TlVector fromCar = Sub(at, car.position);
    const float d = Length(fromCar);
    // Tells the distance check after drawing that d no longer fits, because the push has moved the
    // member.
    bool pushedAside = false;
    // Where a member stands across the car's path matters only once it is near the car.
    if (m.state == kCrowdMemberWalking && d < std::fabs(car.speed) * 15.0f + 50.0f &&
        std::fabs(AcrossCarFrame(at)) < 20.0f)
        Fling(m);
    if (m.state == kCrowdMemberFlying) {
        const TlVector dir = Direction(m.flingHeading + m.flingOffset);
        // The factor 2 matches the fling's frame, which also advances by 2 a step, so the ground
        // covered keeps pace with the motion.
        m.flying.x += dir.x * 2.0f * m.flingSpeed;
        m.flying.z += dir.z * 2.0f * m.flingSpeed;
        const TlVector probe{m.flying.x, m.height, m.flying.z};
        if (!FollowGround(m, probe)) {
            m.state = kCrowdMemberGone;
            return;
        }
        m.flying.y = m.height;
    } else if (d < 25.0f && std::fabs(AcrossCarFrame(at)) < 35.0f) {
        pushedAside = true;
        // The push is level: a member 20 units to the side is set 25 units to the side. One
        // standing exactly on the car's position has no direction and is moved along -z, which
        // avoids a division by zero.
        const float len = std::sqrt(fromCar.x * fromCar.x + fromCar.z * fromCar.z);
        const TlVector out =
            len > 0.0f ? TlVector{fromCar.x / len, 0.0f, fromCar.z / len} : TlVector{0.0f, 0.0f, -1.0f};
        const TlVector pushed{car.position.x + out.x * 25.0f, m.height, car.position.z + out.z * 25.0f};
        if (!FollowGround(m, pushed)) {
            m.state = kCrowdMemberGone;
            return;
        }
        m.walk = {pushed.x, m.height, pushed.z};
    }
    DrawMember(e, m);
    if (m.state == kCrowdMemberWalking) {
        // Walking advances only the frame. The walk position changes by a push, by going back home
        // or by getting up after a fling.
        m.frame += 1.0f;
        // Still walking, it was walking where it stood at the start unless pushed aside.
        const float far = pushedAside ? Length(Sub(m.walk, car.position)) : d;
        // The larger limit has to be tested first. Between 1200 and 1500 the member starts over
        // from home, beyond 1500 it is dropped.
        if (far > 1500.0f) {
            m.state = kCrowdMemberGone;
        } else if (far > 1200.0f) {
            m.walk = m.home;
            m.heading = m.homeHeading;
            m.frame = 0.0f;
        }
    } else {
        // The last frame is drawn once before the member gets up.
        const float last = LastPlayedFrame(m.flingMotion);
        // Taken before the frame advances. With a last frame of 28, the step that draws 26 moves
        // on to 28, and only the next step, having drawn 28, ends the fling.
        const bool ended = m.frame >= last;
        m.frame = std::min(m.frame + 2.0f, last);
        if (ended) {
            // Stands up where it landed.
            m.state = kCrowdMemberWalking;
            m.frame = 0.0f;
            nextMotionVariant(&m);
            m.walk = {m.flying.x, m.height, m.flying.z};
            // Takes the car's yaw at the moment of getting up, which may differ from the heading
            // it was flung with.
            m.heading = car.yaw;
        }
    }
}

// Tries one random place for one slot. Nothing in the member or the counters changes before the
// ground is accepted, so after a failure the caller can try the same slot again.
bool PlaceMember(CrowdGroupEvent& e, CrowdMember& m) {
    const bool original = course_kind == COURSE_ORIGINAL;
    const float spread = original ? float(e.point.radius) : 100.0f;
    // Maps 0 to -spread and 32767 to +spread. With x and z drawn separately, members fill a square
    // around the point, not a circle.
    const float rx = (float(worldRand()) / 32767.0f * 2.0f - 1.0f) * spread;
    const float rz = (float(worldRand()) / 32767.0f * 2.0f - 1.0f) * spread;
    const TlVector at{e.point.position.x + rx, e.point.position.y, e.point.position.z + rz};
    const GroundInfo* g = getGroundInfo(&at, kMemberGround);
    if (g == nullptr) return false;
    const int32_t a = g->attribute;
    const bool enclosed = original && isEnclosedSpawnPoint(e.pointIndex);
    // Enclosed points need attribute 17 or higher except 21; open ground takes only 3, 5, 9 and
    // 10.
    const bool accepted = enclosed ? (a >= 17 && a != 21) : (a == 3 || a == 5 || a == 9 || a == 10);
    if (!accepted) return false;
    m.enclosed = enclosed ? 1 : 0;
    m.direction = (worldRand() & 1) ? 1 : -1;
    m.personType = CrowdTypeCounter;
    // This sets the type for the next member, so the first one placed at these points still has
    // the earlier type. Afterwards the cycle goes on from the remainder: 14 becomes 15 % 9 = 6.
    if (!original && e.pointIndex >= 161 && e.pointIndex <= 182) {
        CrowdTypeCounter = 12 + (worldRand() & 3);
    } else {
        CrowdTypeCounter = (CrowdTypeCounter + 1) % 9;
    }
    nextMotionVariant(&m);
    m.frame = 0.0f;
    m.state = kCrowdMemberWalking;
    m.height = g->height;
    m.home = {at.x, g->height, at.z};
    m.walk = m.home;
    m.homeHeading = m.heading = e.point.heading;
    // Zero makes the first fling pick a motion and side.
    m.flingMotion = 0;
    m.flingOffset = 0;
    m.flingSpeed = 0.0f;
    // Raised together with the group's own count, which is what retiring the group subtracts
    // again.
    ++CrowdLive;
    ++e.liveCount;
    return true;
}

// The world's file holds the scene's and the traffic's tables too.
const TableClaim kCrowdTableClaim{"CrowdPoints_ARCADE", "CrowdPoints_HX", "CrowdLast_HX", "CrowdSectors_HX"};

} // namespace

// Only the arcade points are required; without them the tables in use are emptied too. The rest is
// gathered in a local set and moved over at the end, so nobody sees it half filled.
bool setCrowdTables(const std::vector<uint8_t>& bytes, std::vector<std::string>* errors) {
    g_crowdTried = true;
    ProgramTableFile file;
    const ProgramTableSpec arcade{"CrowdPoints_ARCADE", kArcadeCrowdPoints, kCrowdPointBytes, 0};
    if (!file.Parse(bytes, &arcade, 1, errors)) {
        g_crowdTables = CrowdTables{};
        return false;
    }
    CrowdTables t;
    t.arcade = ReadPoints(*file.Find(arcade.tag));
    ProgramTableFile other;
    if (const ProgramTable* p =
            Optional(&other, bytes, {"CrowdPoints_HX", kOriginalCrowdPoints, kCrowdPointBytes, 0, true}))
        t.original = ReadPoints(*p);
    if (const ProgramTable* p = Optional(&other, bytes, {"CrowdLast_HX", kOriginalCrowdSectors, 4, 0, true}))
        for (uint32_t r = 0; r < p->rows; ++r) t.originalLast.push_back(int32_t(zv::emu::LoadLE32(p->Row(r))));
    if (const ProgramTable* p = Optional(
            &other, bytes, {"CrowdSectors_HX", kOriginalCrowdSectors, 4 * kOriginalCrowdListLength, 0, true})) {
        for (uint32_t r = 0; r < p->rows; ++r) {
            std::vector<int32_t> list;
            for (int k = 0; k < kOriginalCrowdListLength; ++k) {
                const int32_t s = int32_t(zv::emu::LoadLE32(p->Row(r) + 4 * k));
                // The first value outside the sector range ends the list, so short lists can be
                // padded.
                if (s < 0 || s >= kOriginalCrowdSectors) break;
                list.push_back(s);
            }
            // Added even when empty, to keep the lists in step with the area index that looks them
            // up.
            t.originalSectors.push_back(std::move(list));
        }
    }
    g_crowdTables = std::move(t);
    return true;
}

void setCrowdTables(CrowdTables tables) {
    g_crowdTried = true;
    g_crowdTables = std::move(tables);
}

const CrowdTables& crowdTables() { return g_crowdTables; }

void setCrowdLooks(const CrowdLooks& looks) { g_looks = looks; }

const CrowdLooks& crowdLooks() { return g_looks; }

bool loadCrowdTables() {
    // Later calls only report whether arcade points are there.
    if (g_crowdTried) return !g_crowdTables.arcade.empty();
    g_crowdTried = true;
    std::vector<uint8_t> bytes;
    if (!GameFileReadAll(kCrowdWorldTableFile, &bytes)) {
        Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR, "table file \"%s\" missing: no crowds", kCrowdWorldTableFile);
        return false;
    }
    std::vector<std::string> errors;
    if (!setCrowdTables(bytes, &errors)) {
        Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR, "table file \"%s\": %s", kCrowdWorldTableFile,
                         errors.empty() ? "unreadable" : errors[0].c_str());
        return false;
    }
    return true;
}

TlVector toCrowdCarFrame(const TlVector& w) {
    const TlMatrix& m = CrowdCarFrame;
    return {AcrossCarFrame(w), m.m[1] * w.x + m.m[5] * w.y + m.m[9] * w.z + m.m[13], BehindCarFrame(w)};
}

// Groups of an earlier run must be gone by now: one retired later would subtract its members from
// the zeroed CrowdLive.
void initCrowds(int limit) {
    loadCrowdTables();
    loadCityLifeTables();
    CrowdLimit = limit;
    CrowdLive = 0;
    CrowdTypeCounter = 0;
    CrowdVariantA = 0;
    CrowdVariantB = 12;
    std::memset(CrowdUsedBits, 0, sizeof CrowdUsedBits);
    CrowdSurfaceClass = 0;
}

int courseCrowdLimit() { return course_kind == COURSE_ORIGINAL ? 50 : 70; }

int getCarSurfaceClass() { return CrowdSurfaceClass; }

// Lasts only until the next updateCrowds, which works the class out again from the ground under
// the car.
void setCrowdGroundKind(int kind) { CrowdSurfaceClass = kind; }

int isCrowdPointUsed(int index) {
    uint32_t* word = nullptr;
    uint32_t mask = 0;
    if (!UsedBit(index, &word, &mask)) return 1;
    return (*word & mask) != 0 ? 1 : 0;
}

// Types 7, 8 and 12 to 15 cycle through variants 0-3 and 12-19, the others through 0-13. The
// counters are shared by all groups and move on before use, so the first variants after initCrowds
// are 1 and 13.
int nextMotionVariant(CrowdMember* m) {
    const int t = m->personType;
    if (t == 7 || t == 8 || (t >= 12 && t <= 15)) {
        CrowdVariantA = (CrowdVariantA + 1) % 20;
        if (CrowdVariantA == 4) CrowdVariantA = 12;
        m->motionVariant = CrowdVariantA;
    } else {
        CrowdVariantB = (CrowdVariantB + 1) % 14;
        m->motionVariant = CrowdVariantB;
    }
    return m->motionVariant;
}

int isEnclosedSpawnPoint(int i) {
    return (i >= 486 && i <= 490) || (i >= 502 && i <= 504) || i == 590 || i == 591 || (i >= 630 && i <= 639) ||
                   i == 687 || (i >= 733 && i <= 736) || i == 752 || (i >= 786 && i <= 788)
               ? 1
               : 0;
}

// Makes the event and its empty member slots but places nobody. The return value is the number of
// slots, 0 when memory runs out; the point is marked used only once both allocations have
// succeeded.
int spawnCrowdGroup(const CrowdPoint* point, int index) {
    if (point == nullptr) return 0;
    const int count = std::min<int>(point->memberCount, kCrowdMaxMembers);
    EventNode* node = set_event(sizeof(EventNode) + sizeof(CrowdGroupEvent), crowdGroupEvent);
    if (node == nullptr) return 0;
    void* block = event_heap_alloc(size_t(count) * kCrowdMemberBytes + 8);
    if (block == nullptr) {
        kill_event(node);
        return 0;
    }
    // A child block starts with its next link; the members follow.
    std::memset(block, 0, 8);
    node->children = block;
    // The group record lies directly behind the node, where crowdGroupEvent finds it again with
    // node + 1.
    auto* e = new (node + 1) CrowdGroupEvent{};
    e->node = node;
    e->members = reinterpret_cast<CrowdMember*>(static_cast<uint8_t*>(block) + 8);
    for (int i = 0; i < count; ++i) {
        CrowdMember* m = new (static_cast<uint8_t*>(block) + 8 + size_t(i) * kCrowdMemberBytes) CrowdMember{};
        m->state = kCrowdMemberEmpty;
    }
    e->point = *point;
    e->pointIndex = index;
    e->memberCount = count;
    e->liveCount = 0;
    SetUsed(index, true);
    return count;
}

void crowdGroupEvent(EventNode* node, void*) {
    auto* e = reinterpret_cast<CrowdGroupEvent*>(node + 1);
    auto member = [e](int i) {
        return reinterpret_cast<CrowdMember*>(reinterpret_cast<uint8_t*>(e->members) + size_t(i) * kCrowdMemberBytes);
    };
    // Covers only placed slots, so a new group does nothing here, and members placed below take
    // their first step in the next call.
    for (int i = 0; i < e->placedCount; ++i) {
        CrowdMember& m = *member(i);
        if (m.state == kCrowdMemberWalking || m.state == kCrowdMemberFlying) StepMember(*e, m);
    }
    const float behind = BehindCarFrame(e->point.position);
    const float d = Length(Sub(e->point.position, g_CarWork.position));
    // Only a group none of whose members stands yet is filled: once the first slot is used
    // the filling stops there for good.
    if (e->placedCount == 0 && e->memberCount > 0 && d < kSpawnNear && behind < 0.0f) {
        int slot = 0;
        // The five tries are shared by the whole group and a failure repeats the same slot, so at
        // most five members are ever placed. If all five fail, the next call tries again while the
        // car is near and the point ahead.
        for (int tries = 0; tries < 5 && slot < e->memberCount; ++tries)
            if (PlaceMember(*e, *member(slot))) ++slot;
        e->placedCount = slot;
    }
    // Measures only along the car's direction of travel, so a group far to the side stays. Freeing
    // the used bit lets the point spawn again.
    if (behind > kRemoveBehind) {
        SetUsed(e->pointIndex, false);
        CrowdLive -= e->liveCount;
        kill_event(node);
    }
}

// The surface class is renewed before the early returns because drawing depends on it on every
// course.
void updateCrowds() {
    UpdateSurfaceClass();
    if (g_CarWork.areaIndex < 0 || course_kind == COURSE_ARENA) return;
    // The groups read this frame's car frame even when the budget spawns nothing new.
    BuildCarFrame();
    // With a limit of 70 and 68 live the budget is 2. It is checked before a group is made and not
    // against the group's size, so a group of 4 still spawns, leaves -2 and ends the search.
    int budget = std::min(CrowdLimit - CrowdLive, 3);
    if (budget < 1) return;
    const std::vector<CrowdPoint>& points = Points();
    if (points.empty()) return;
    auto consider = [&](int index) {
        if (budget < 1 || !TrySpawn(points, index)) return;
        budget -= spawnCrowdGroup(&points[size_t(index)], index);
    };
    if (course_kind == COURSE_ORIGINAL) {
        const int s = g_CarWork.areaIndex;
        // An area without a sector list spawns nothing.
        if (size_t(s) >= g_crowdTables.originalSectors.size()) return;
        for (int32_t k : g_crowdTables.originalSectors[size_t(s)]) {
            if (size_t(k) >= g_crowdTables.originalLast.size()) continue;
            // As in the arcade table, a sector's points begin one past the last point of the
            // sector before it.
            const int first = k == 0 ? 0 : g_crowdTables.originalLast[size_t(k) - 1] + 1;
            for (int j = first; j <= g_crowdTables.originalLast[size_t(k)] && budget >= 1; ++j)
                if (j >= 0 && size_t(j) < points.size()) consider(j);
        }
        return;
    }
    const int s = findGuideSector(kArcadeCrowdSectorStarts, kArcadeCrowdSectors, g_CarWork.roadPathIndex);
    if (s < 0) return;
    const int n = kArcadeCrowdSectors;
    // The window runs from the sector before the car's to the one after it, wrapping at both ends.
    // For s = 5 it is points 150 + 1 = 151 to 204, 54 in all; for s = 0 it starts at 551 and ends
    // at 51.
    const int first = kArcadeCrowdSectorLast[((s - 2) % n + n) % n] + 1;
    const int last = kArcadeCrowdSectorLast[(s + 1) % n];
    // The added point count keeps the remainder from going negative when the window passes the end
    // of the table.
    const int count = ((last - first) % kArcadeCrowdPoints + kArcadeCrowdPoints) % kArcadeCrowdPoints + 1;
    for (int k = 0; k < count && budget >= 1; ++k) consider((first + k) % kArcadeCrowdPoints);
}
