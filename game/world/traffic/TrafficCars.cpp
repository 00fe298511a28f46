/*
 * Runs road, parked and lot cars from spawn to removal. The spawn functions allocate an event,
 * place the car, let setupTrafficCar fill it in and register its collision body through
 * syncCarBody. Each frame the car's callback reacts to contacts, decides whether the car stays,
 * sets steering and speed if it is driving, then hands over to carPhysics and finishFrame. The
 * collision body is the shared state between frames: carPhysics reads position and velocity back
 * from it and finishFrame writes the results into it. A parked or lot car that finds a gap turns
 * into a driving one by swapping its event callback. Ground samples and axes are kept on the car
 * and reused while their inputs stay the same.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/world/CollisionBodies.h"
#include "game/world/citylife/Crowds.h"
#include "game/world/citylife/Roadside.h"
#include "game/world/rides/Customers.h"
#include "game/menus/Records.h"
#include "game/core/GameState.h"
#include "game/world/CarWork.h"
#include "game/world/CourseCollision.h"
#include "game/core/RoadPaths.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/world/WorldMath.h"
#include "game/world/WorldSound.h"
#include "game/world/hud/Tips.h"
#include "game/world/hud/Vibration.h"
#include "game/world/traffic/Traffic.h"
#include "game/world/traffic/TrafficModels.h"

// The row number is the kind stored in the car, and code here tests it directly: kind 0 is the
// rival's, 10 gets an advert, 11 gets a trailer, and 10 and above look further ahead. Moving a row
// changes those behaviours as well as the models, which are looked up by the same number.
const TrafficKind kTrafficKindTable[kTrafficKinds] = {
    {"E_Taxi", 2000, 28, 2, false, 20},           {"P_Compact", 1600, 26, 1, true, 20},
    {"P_Wagon", 1800, 28, 7, true, 20},           {"P_Sedan_A", 2000, 28, 2, true, 20},
    {"P_Sedan_B", 2000, 28, 3, true, 20},         {"P_JEEP", 2400, 28, 6, true, 20},
    {"P_Picup", 2000, 28, 5, true, 20},           {"P_Box", 2500, 30, 8, true, 20},
    {"P_Sedan_C", 2200, 32, 4, true, 20},         {"P_IceBox", 4000, 32, 9, false, 20},
    {"P_Bus", 8000, 40, 12, false, 36.7f},        {"P_Convoy", 10000, 38, 10, false, 30},
    {"P_Convoy_TLR", 10000, 40, 11, false, 7.7f}, {"P_Convoy_TLR2", 10000, 40, 11, false, 7.7f},
    {"P_Mercury", 1000, 28, 0, false, 20},        {"P_Cable", 10000, 38, 13, false, 28.5f},
    {"P_RailRoad_A", 10000, 45, 14, false, 45},   {"P_RailRoad_B", 10000, 45, 14, false, 45},
    {"P_RailRoad_C", 10000, 45, 14, false, 45},   {"P_Cable", 10000, 45, 14, false, 45},
    {"P_Cable", 10000, 45, 14, false, 45},        {"P_Cable", 10000, 45, 14, false, 45},
};
const float kPathSpeeds[kPathSpeedClasses] = {0.8333f, 1.1574f, 1.8519f, 4.1667f, 4.6296f, 6.4815f, 7.4074f};

namespace {

// Taken from the vertical speed once per frame. isTrafficCarSettled also uses it as the height a
// resting car may stand above its ground.
constexpr float kGravity = 0.0735f;
constexpr int32_t kTrafficBus = 10; // "P_Bus"
// Angles are 16-bit with 65536 units to the turn, so a quarter turn is 16384 and additions wrap by
// themselves.
constexpr float kCarRadToAngle = 65536.0f / 6.2831853f;
// Entries 0 to 5 go with rising impact strength; any strength outside that range takes entry 6.
const int32_t kImpactSounds[7] = {458921, 655529, 589993, 524457, 917673, 196777, 262313};

float len3(const TlVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
float carDistTo(const TlVector& a, const TlVector& b) { return len3(TlVector{a.x - b.x, a.y - b.y, a.z - b.z}); }
float dot3(const TlVector& a, const TlVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
TlVector right3(const WorldBasis& b) {
    // Up cross forward: up (0,1,0) and forward (0,0,1) give (1,0,0).
    return {b.up.y * b.forward.z - b.up.z * b.forward.y, b.up.z * b.forward.x - b.up.x * b.forward.z,
            b.up.x * b.forward.y - b.up.y * b.forward.x};
}
TlVector carPointOf(int32_t path, int32_t node) {
    const float* p = trafficPathPoint(path, node);
    return p ? TlVector{p[0], p[1], p[2]} : TlVector{0, 0, 0};
}
// Measured from +z towards +x, so a direction along +z is 0 and one along +x about 16384.
int16_t carAngleOf(float x, float z) { return int16_t(int32_t(std::atan2(x, z) * kCarRadToAngle)); }

float pathSpeedOf(int32_t path) {
    // 16 speed classes in the field, 7 speeds: higher classes take the fastest.
    return kPathSpeeds[std::min<uint32_t>(trafficPathFlags(path) & 15, kPathSpeedClasses - 1)];
}

// Returns null for a kind outside the table or when no event could be had, and callers must pass
// that on. The event node has to stay the first member of TrafficCar, because the callbacks cast
// the node straight back to the car.
TrafficCar* allocCar(EventCallback cb, int kind) {
    if (kind < 0 || kind >= kTrafficKinds) return nullptr;
    auto* car = reinterpret_cast<TrafficCar*>(set_event(sizeof(TrafficCar), cb));
    if (car == nullptr) return nullptr;
    // The node was filled in by set_event, so it is saved across the clearing of the whole car and
    // put back; clearing it would lose the car's place in the event list.
    EventNode header = car->event;
    *car = TrafficCar{};
    car->event = header;
    car->kind = kind;
    car->id = g_Traffic.nextCarId++;
    g_Traffic.carCount += 1;
    return car;
}

void forwardOf(const TrafficCar* car, WorldBasis* b) {
    basisFromAngles(b, int16_t(car->pitch), int16_t(car->yaw), int16_t(car->roll));
}

// Whether the graphics layer has a current matrix stack: without one no axes are worked out.
bool hasMatrixStack() { return g_tevraMatrixMgr != nullptr && g_tevraMatrixMgr->HasCurrent(); }

// The car's level axes: those of its yaw alone, kept for the yaw they were worked out for
// (zero without a matrix stack, as basisFromAngles leaves them).
WorldBasis levelBasis(TrafficCar* car) {
    if (!hasMatrixStack()) return WorldBasis{};
    if (car->levelKnown && car->levelYaw == car->yaw) return {car->levelForward, car->levelUp, {}};
    WorldBasis b{};
    basisFromAngles(&b, 0, int16_t(car->yaw), 0);
    // Zero axes are returned but not kept, so the next call tries again instead of reusing them.
    if (b.forward.x == 0 && b.forward.y == 0 && b.forward.z == 0 && b.up.x == 0 && b.up.y == 0 && b.up.z == 0) return b;
    car->levelKnown = true;
    car->levelYaw = car->yaw;
    car->levelForward = b.forward;
    car->levelUp = b.up;
    return b;
}

bool sameAttitude(const TrafficCar* car) {
    return car->basisKnown && car->basisPitch == car->pitch && car->basisYaw == car->yaw && car->basisRoll == car->roll;
}

// Compares bits rather than values: 0 and -0 count as different, which costs at most one needless
// recalculation.
bool sameBits(const TlVector& a, const TlVector& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// When no ground is found the car keeps its previous normal and height, so later steps go on using
// the last ground known.
bool groundUnder(TrafficCar* car, float step) {
    const GroundInfo* g = getGroundInfo(&car->position, step);
    if (g == nullptr || g->attribute < 0) return false;
    car->groundNormal = g->normal;
    car->groundHeight = g->height;
    return true;
}

} // namespace

// The bus and the rail vehicles are too long for one ground point: the ground is sampled
// under both axles (the kind's axle distance ahead of and behind the centre, along the
// heading), the height is their mean and the normal is tilted to the line between them, so
// the vehicle lies along a crest or a ramp instead of pivoting on its middle. One axle
// alone on ground gives that axle's ground.
bool sampleAxleGround(TrafficCar* car, float distance) {
    // Level axes keep the two sample points a fixed horizontal distance apart whatever the pitch.
    // Without a matrix stack they are zero and both points fall on the car's centre.
    const WorldBasis b = levelBasis(car);
    const TlVector front = {car->position.x + b.forward.x * distance, car->position.y,
                            car->position.z + b.forward.z * distance};
    const TlVector rear = {car->position.x - b.forward.x * distance, car->position.y,
                           car->position.z - b.forward.z * distance};
    GroundInfo f{}, r{};
    bool hasFront = false, hasRear = false;
    if (car->axleGroundKnown && sameBits(front, car->axleAt[0]) && sameBits(rear, car->axleAt[1])) {
        // The points where both axles found ground before: the same ground. The query's own
        // result is left as the rear axle's query leaves it.
        f = car->axleGround[0];
        r = car->axleGround[1];
        hasFront = hasRear = true;
        g_GroundInfo = r;
    } else {
        const GroundInfo* g = getGroundInfo(&front, 30.0f);
        hasFront = g != nullptr && g->attribute >= 0;
        // Copied at once, since the second query may reuse the storage this pointer refers to.
        if (hasFront) f = *g;
        g = getGroundInfo(&rear, 30.0f);
        hasRear = g != nullptr && g->attribute >= 0;
        if (hasRear) r = *g;
        // Only ground found under both is kept: a query that finds none leaves part of the
        // query's result as it was, which a kept answer could not repeat.
        car->axleGroundKnown = hasFront && hasRear;
        car->axleAt[0] = front;
        car->axleAt[1] = rear;
        car->axleGround[0] = f;
        car->axleGround[1] = r;
    }
    if (!hasFront && !hasRear) return false;
    if (!hasFront || !hasRear) {
        const GroundInfo& one = hasFront ? f : r;
        car->groundNormal = one.normal;
        car->groundHeight = one.height;
        return true;
    }
    car->groundHeight = 0.5f * (f.height + r.height);
    // The line from rear to front axle takes its height from the two grounds, not from the car.
    // With axles 20 units either side of the centre on heights 10 and 4, the mean is 7 and the
    // axis rises 6 over 40.
    const TlVector axis = {front.x - rear.x, f.height - r.height, front.z - rear.z};
    TlVector n = {f.normal.x + r.normal.x, f.normal.y + r.normal.y, f.normal.z + r.normal.z};
    const float aa = dot3(axis, axis);
    // Takes out the part of the summed normals that lies along the axle line, leaving a normal
    // square to it. Two upright normals on that rise of 6 over 40 sum to (0,2,0) and, for a car
    // facing +z, come out near (0,0.989,-0.148) after scaling. The test avoids dividing by zero
    // when both points coincide.
    if (aa > 0.0f) {
        const float k = dot3(n, axis) / aa;
        n = {n.x - k * axis.x, n.y - k * axis.y, n.z - k * axis.z};
    }
    const float ln = len3(n);
    // A sum that vanishes or points downwards cannot serve as ground, so the front axle's normal
    // stands in.
    car->groundNormal = ln > 0.0f && n.y > 0.0f ? TlVector{n.x / ln, n.y / ln, n.z / ln} : f.normal;
    return true;
}

namespace {

// Turns the ground normal into the pitch and roll a car of this yaw would have lying on it. The
// results go into the ground angles only; updateCarAttitude eases the car towards them, while the
// parked and lot spawns copy them directly.
void attitudeFromGround(TrafficCar* car) {
    const TlVector& n = car->groundNormal;
    car->groundYaw = car->yaw;
    // The same normal under the same level axes (those of the yaw, already at hand) gives the
    // same angles.
    const bool levelAtHand = car->levelKnown && car->levelYaw == car->yaw && hasMatrixStack();
    if (levelAtHand && car->slopeKnown && car->slopeYaw == car->yaw && sameBits(car->slopeNormal, n)) {
        car->groundPitch = car->slopePitch;
        car->groundRoll = car->slopeRoll;
        return;
    }
    const WorldBasis b = levelBasis(car);
    const TlVector r = right3(b);
    // The clamp keeps rounding just past 1 from making asin return NaN. A normal leaning back
    // against the heading by 0.148 gives a pitch of about +1550 units.
    car->groundPitch = uint16_t(int32_t(-std::asin(std::clamp(dot3(n, b.forward), -1.0f, 1.0f)) * kCarRadToAngle));
    car->groundRoll = uint16_t(int32_t(std::asin(std::clamp(dot3(n, r), -1.0f, 1.0f)) * kCarRadToAngle));
    // Kept only when worked out from the yaw's real axes, not the zero ones of a missing stack.
    car->slopeKnown = car->levelKnown && car->levelYaw == car->yaw && hasMatrixStack();
    car->slopeYaw = car->yaw;
    car->slopeNormal = n;
    car->slopePitch = car->groundPitch;
    car->slopeRoll = car->groundRoll;
}

} // namespace

TlVector updateCarBasis(TrafficCar* car) {
    if (!hasMatrixStack()) return {0, 0, 0};
    if (sameAttitude(car)) return car->basis.forward;
    WorldBasis b{};
    forwardOf(car, &b);
    // Axes of zero were not worked out (no room on the stack): the car keeps its own.
    if (b.forward.x == 0 && b.forward.y == 0 && b.forward.z == 0 && b.up.x == 0 && b.up.y == 0 && b.up.z == 0)
        return b.forward;
    // Only the two axes are replaced. The same structure also holds the angular velocity, impact
    // and near-player values, which must survive this update.
    car->basis.forward = b.forward;
    car->basis.up = b.up;
    car->basisPitch = car->pitch;
    car->basisYaw = car->yaw;
    car->basisRoll = car->roll;
    car->basisKnown = true;
    return b.forward;
}

// ---- set-up and removal

namespace {

// The visibility test's radius: the near body model's bounding radius plus its centre's z
// (a car without a model draws nothing, and its radius is 0).
float bodyViewRadius(const TrafficKindModels* models) {
    if (models == nullptr || models->body[0] == 0 || g_tevraModelMgr == nullptr) return 0.0f;
    const TevraModel* m = g_tevraModelMgr->ParseModel(models->body[0], 1);
    return m != nullptr ? m->sphere.radius + m->sphere.centre.z : 0.0f;
}

} // namespace

// Expects kind, path and position to be set already. It overwrites flags, yaw and velocity, so the
// spawn functions apply their own values after this call.
void setupTrafficCar(TrafficCar* car) {
    const TrafficKind& k = kTrafficKindTable[car->kind];
    car->position.y += 1.0f;
    car->flags = kTcInRange | kTcMoving | kTcBody;
    car->phase = 0;
    car->velocity = {0, 0, 0};
    car->pitch = car->yaw = car->roll = 0;
    const TrafficKindModels* models = trafficKindModels(car->kind);
    car->viewRadius = bodyViewRadius(models);
    car->colour = -1;
    if (k.colours) {
        // The random number is drawn whether or not the models are loaded, so the sequence of
        // later draws does not depend on them. The advert below is drawn the same way.
        const uint32_t pick = worldRand() & 31;
        if (models != nullptr) car->colour = models->colours[pick];
    }
    car->mass = k.mass;
    car->wheelSpin = 0;
    // 1 is normal driving; trafficCarEvent sets it to -1 while a stuck car backs off.
    car->following = 1;
    car->stuckTimer = car->hitCooldown = car->laneTimer = car->hornCounter = car->nearMissState = 0;
    // At 0 carPhysics neither drives nor grips the car. A car in motion gets its first 5 on
    // touching ground, while parked and lot cars placed on ground are given 10 by their spawn
    // functions.
    car->airCounter = 0;
    car->reserved = 0;
    car->extraModel = 0;
    if (car->kind == 10) {
        const uint32_t pick = worldRand() & 3;
        if (models != nullptr) car->extraModel = models->adverts[pick];
    }
    // The body points into the car's own memory, so a TrafficCar must not be moved or copied once
    // it is set up.
    car->body.basis = &car->basis;
    car->node = 0;
    const int32_t count = trafficPathCount(car->path);
    if (count > 0) nearestPathPoint(0, g_RoadPaths[car->path].points, count, &car->node, &car->position);
    // The first target lies three nodes ahead, the same lead trafficCarEvent uses, and the car is
    // turned to face it. The walk may end on a following path, so the point is read from the path
    // it returns.
    int32_t p = car->path, i = car->node + 3, col = 0;
    advanceOnPath(&p, &i, &col);
    car->target = carPointOf(p, i);
    car->yaw = uint16_t(carAngleOf(car->target.x - car->position.x, car->target.z - car->position.z));
}

// Acts on the changes of kTcBody and kTcInRange against the flags from before. Spawn functions
// pass 0 so that the body counts as newly wanted and gets registered. A car that has just lost
// kTcInRange is removed here, so the rest of its frame must not run.
void syncCarBody(TrafficCar* car, uint32_t oldFlags) {
    const uint32_t changed = (car->flags ^ oldFlags) & (kTcBody | kTcInRange);
    if (changed == 0) return;
    if ((car->flags & kTcBody) && !(oldFlags & kTcBody)) {
        car->body.basis = &car->basis;
        registerCollisionBody(&car->body, kTrafficKindTable[car->kind].shape);
        car->body.position = car->position;
        car->body.velocity = car->velocity;
        car->basis.forward = {0, 0, 0};
        // The forward axis was just zeroed, so the kept attitude is dropped with it; otherwise
        // updateCarBasis would find the angles unchanged and hand back the zero axis.
        car->basisKnown = false;
        car->basis.angularVelocity = {0, 0, 0};
        car->basis.nearPlayer = 0;
        car->basis.closingSpeed = 0;
    } else if (!(car->flags & kTcBody) && (oldFlags & kTcBody)) {
        unregisterCollisionBody(&car->body);
    }
    if (!(car->flags & kTcInRange)) removeTrafficCar(car);
}

// Clears the links in both directions before the event goes, so no vehicle keeps a pointer to it.
// A trailer or wagons left behind are not killed here: they lose kTcInRange and their link to this
// car.
void removeTrafficCar(TrafficCar* car) {
    if (car->trailer != nullptr) {
        car->trailer->flags &= ~kTcInRange;
        car->trailer->ahead = nullptr;
        car->trailer = nullptr;
    }
    if (car->ahead != nullptr && car->ahead->trailer == car) car->ahead->trailer = nullptr;
    if (car->lead != nullptr) {
        // The removed wagon's slot stays null rather than being closed up. The second loop couples
        // its follower to the vehicle in front: when wagon 1 goes, wagon 2 follows wagon 0.
        for (TrafficCar*& w : car->lead->wagons)
            if (w == car) w = nullptr;
        for (TrafficCar* w : car->lead->wagons)
            if (w != nullptr && w->ahead == car) w->ahead = car->ahead;
    }
    for (TrafficCar* w : car->wagons)
        if (w != nullptr) {
            w->lead = nullptr;
            w->ahead = nullptr;
            w->flags &= ~kTcInRange;
        }
    // The body lives inside the event's memory, so it has to leave the collision list before
    // kill_event.
    unregisterCollisionBody(&car->body);
    forgetCableCar(car);
    kill_event(&car->event);
    g_Traffic.carCount -= 1;
}

TrafficCar* spawnTrafficCar(int kind, int32_t path, const TlVector* point) {
    uint32_t extra = 0;
    // One spawn in sixteen becomes a rival of kind 0 whatever kind was asked for, so a caller
    // cannot rely on getting its kind back.
    if ((worldRand() & 15) == 0) {
        kind = 0;
        extra = kTcRival;
    }
    TrafficCar* car = allocCar(trafficCarEvent, kind);
    if (car == nullptr) return nullptr;
    car->path = path;
    car->position = point ? *point : carPointOf(path, trafficPathCount(path) - 10);
    setupTrafficCar(car);
    // Added after setupTrafficCar, which would have wiped it.
    car->flags |= extra;
    // Light cars pull a little harder: mass 2000 gives 0.065, mass 10000 gives 0.061.
    car->baseAcceleration = 1000.0f / car->mass * 0.01f + 0.06f;
    TlVector d = {car->target.x - car->position.x, car->target.y - car->position.y, car->target.z - car->position.z};
    const float l = len3(d);
    // The car enters already rolling at 70% of its path's speed, along the line to its target,
    // slope included. A target on the spot leaves it standing.
    const float v = pathSpeedOf(path) * 0.7f;
    if (l > 0) car->velocity = {d.x / l * v, d.y / l * v, d.z / l * v};
    // Marked at once so that the node shows as taken before the car's first frame.
    markPathNode(path, car->node);
    syncCarBody(car, 0);
    // Done last, once the truck has its final position, heading and registered body.
    if (car->kind == 11) spawnTrailer(car, 1.0f);
    return car;
}

// Places a car beside the path and returns null when the ground there will not do. The point must
// not be null, unlike in spawnTrafficCar.
TrafficCar* spawnParkedCar(int kind, int32_t path, const TlVector* point) {
    TrafficCar* car = allocCar(parkedCarEvent, kind);
    if (car == nullptr) return nullptr;
    car->path = path;
    car->position = *point;
    setupTrafficCar(car);
    car->flags |= kTcParked;
    WorldBasis b{};
    basisFromAngles(&b, 0, int16_t(car->yaw), 0);
    const TlVector r = right3(b);
    // Moves the car 50 units off the path, against the right axis of its heading.
    car->position = {car->position.x - 50 * r.x, car->position.y, car->position.z - 50 * r.z};
    // Three in four cars of kinds 0 to 7 stand at an angle, 8192 units or an eighth of a turn. The
    // rest stand along the road with both lane flags set, a pair tryPullOut reads as not yet
    // signalling.
    if ((worldRand() & 3) != 0 && kind <= 7) {
        car->yaw = uint16_t(car->yaw + 8192);
    } else {
        car->flags |= kTcLane1 | kTcLane2;
    }
    // No speedControl runs for a parked car, so this value stays and applyTyreGrip goes on slowing
    // the car after a knock.
    car->brake = 0.01f;
    const GroundInfo* g = getGroundInfo(&car->position, 30.0f);
    if (g == nullptr || g->attribute < 0 || g->attribute == 12) {
        // syncCarBody has not run yet, so there is no body to unregister and no link to clear; the
        // event is killed directly and the count taken back by hand.
        car->flags &= ~kTcBody; // never registered
        kill_event(&car->event);
        g_Traffic.carCount -= 1;
        return nullptr;
    }
    car->position.y = g->height;
    car->groundNormal = g->normal;
    car->groundHeight = g->height;
    car->airCounter = 10;
    attitudeFromGround(car);
    // Taken over whole so the car starts out lying on its ground instead of easing into the slope
    // in its first frames.
    car->pitch = car->groundPitch;
    car->roll = car->groundRoll;
    // Comes after position and attitude are final, because registration copies the position into
    // the body.
    syncCarBody(car, 0);
    return car;
}

TrafficCar* spawnLotCar(int kind, int slot, int32_t path, int place, int32_t heading) {
    // One draw serves two choices. Bit 0x800 gives the car path 0, which keeps it from ever
    // pulling out, and the same bit can turn it round below.
    const uint32_t r = uint32_t(worldRand());
    TrafficCar* car = allocCar(lotCarEvent, kind);
    if (car == nullptr) return nullptr;
    const std::vector<ParkingLot>& lots = trafficLots();
    car->lotSlot = slot;
    car->path = (r & 0x800) ? 0 : path;
    car->position = (slot >= 0 && size_t(slot) < lots.size() && place >= 0 && place < 20)
                        ? lots[size_t(slot)].places[place].position
                        : TlVector{0, 0, 0};
    setupTrafficCar(car);
    car->flags |= kind == 0 ? 0x12u : 0x10u;
    // The low six bits turn the car by 0 to 1008 units. Unless the heading's top bit is set, bit
    // 0x800 adds half a turn as well: a draw of 0x805 gives 32848 units, and that car also has
    // path 0. So among such places the cars facing the other way are the ones that stay.
    const uint32_t jitter = (uint32_t(heading) & 0x80000000u) ? 16 * (r & 63) : 16 * (r & 0x83F);
    car->yaw = uint16_t(uint32_t(heading) + jitter);
    car->brake = 0.01f;
    // Without ground the car keeps its set-up height and has no grip until it lands.
    if (groundUnder(car, 30.0f)) {
        car->position.y = car->groundHeight;
        car->airCounter = 10;
    }
    attitudeFromGround(car);
    car->pitch = car->groundPitch;
    car->roll = car->groundRoll;
    syncCarBody(car, 0);
    if (car->kind == 11) spawnTrailer(car, 1.0f);
    return car;
}

// ---- per-frame steps

void updateCarContact(TrafficCar* car) {
    // Arenas take no part in tips, impact sounds or near misses, except in mini-games 9 and 12.
    if (course_kind == COURSE_ARENA && mini_game_number != 9 && mini_game_number != 12) return;
    const float cosine = car->basis.impactCosine;
    if (car->body.contactMask & 1u) {
        // The band from -0.1 to 0.05 counts as a scrape, which only shakes the pad. Outside it the
        // contact is a crash: it spoils a near miss, reports to awardTip and lowers the traffic
        // density.
        if (cosine > 0.05f || cosine < -0.1f) {
            car->nearMissState = -1;
            awardTip(-1, 0);
            bumpTrafficDensity(-1);
            if (g_Traffic.impactCooldown <= 0) {
                // The strength picks the sound: an impulse of 3.0 gives 4.5 and so entry 4.
                const int i = int(car->body.impactImpulse * 1.5f);
                requestSE(kImpactSounds[(i >= 0 && i <= 5) ? i : 6], 1);
            }
            // Set again on each crash contact, silent or not, so a contact that lasts does not
            // repeat its sound.
            g_Traffic.impactCooldown = 5;
        } else {
            requestVibration(g_PadState[0].controllerType, kVibrationWallScrape, 0);
        }
    }
    if (car->basis.nearPlayer != 0) {
        // The near-miss state is 0 when idle, 1 during a pass that is fast enough and -1 when
        // spoilt. The speed is tested again each frame the car is near, so one slow frame or a
        // crash spoils the whole pass, and the sound comes only on entering from 0.
        if (car->nearMissState != -1) {
            if (car->nearMissState == 0) {
                // The pass-by comes from the side of the screen the car is on, wherever the
                // taxi points (the camera may look back or from the side).
                TlVector view{};
                tlTransformToViewSpace(&car->position, &view);
                const bool left = view.x < 0.0f;
                static const int32_t kLeft[2] = {68521, 199593}, kRight[2] = {134057, 265129};
                requestSE(left ? kLeft[car->kind & 1] : kRight[car->kind & 1], 2);
            }
            car->nearMissState = car->basis.closingSpeed > 2.5f ? 1 : -1;
        }
    } else if (car->nearMissState == 1) {
        car->nearMissState = 0;
        // Paid when the car is no longer near, from the last closing speed: 12 gives int(2.4) + 1
        // = 3.
        if (g_CarWork.countingFlag == 1) awardTip(0, int(car->basis.closingSpeed * 0.2f) + 1);
    } else if (car->nearMissState == -1) {
        car->nearMissState = 0;
    }
}

int isTrafficCarSettled(const TrafficCar* car) {
    // A car with any throttle is not settled, however slow it is. Settled cars lose kTcMoving, and
    // carPhysics then stops early for them, so the tests also cover body sway and height to avoid
    // freezing a car in mid-motion.
    return car->throttle == 0.0f && std::fabs(car->speed) < 0.002f && std::fabs(car->basis.angularVelocity.y) < 1e-7f &&
           std::abs(car->bodyPitch) <= 15 && std::fabs(car->rollRate) < 1e-7f &&
           car->position.y - car->groundHeight < kGravity;
}

void updateTrafficRange(TrafficCar* car) {
    const uint32_t old = car->flags;
    // The 30 units of margin keep a car a little beyond the view range, so it does not go right at
    // its edge.
    if (carDistTo(car->position, g_Traffic.centre) < g_Traffic.viewRange + 30.0f) {
        car->flags |= kTcInRange | kTcMoving | kTcBody;
    } else {
        car->flags &= ~(kTcInRange | kTcMoving | kTcBody);
    }
    // Overrides the moving flag that the distance test has just set: distance decides whether the
    // car exists, this test whether it is simulated.
    if (isTrafficCarSettled(car)) {
        car->flags &= ~kTcMoving;
        car->velocity = {0, 0, 0};
    } else {
        car->flags |= kTcMoving;
    }
    syncCarBody(car, old);
}

void steerTowardTarget(TrafficCar* car) {
    // The 16-bit wrap gives the shorter way round: a target at 1000 and a yaw of 65000 differ by
    // 1536, not by -64000.
    const int32_t a =
        int16_t(uint16_t(carAngleOf(car->target.x - car->position.x, car->target.z - car->position.z)) - car->yaw);
    const int32_t desired = std::clamp(int32_t(0.6f * float(a)), -5120, 5120);
    // The wheel turns by at most 64 units a frame, so full lock of 5120 takes at least 80 frames.
    // This keeps a jump of the target from snapping the car round.
    car->steering += std::clamp(int32_t(0.4f * float(desired - car->steering)), -64, 64);
}

void driveCar(TrafficCar* car) {
    // Straight wheels are skipped because their tangent is zero and the turning radius below
    // divides by it.
    if (car->steering != 0) {
        const float wheelbase = kTrafficKindTable[car->kind].wheelbase;
        // The radius comes from wheelbase and wheel angle, and the yaw turns by the angle whose
        // tangent is speed over radius. Wheelbase 28 and steering 2048 give a radius of about 141;
        // at speed 4.63 that turns the car about 342 units a frame. A negative speed turns it the
        // other way.
        const float r = wheelbase / std::tan(float(car->steering) / kCarRadToAngle);
        const float h = std::sqrt(r * r + car->speed * car->speed);
        if (h > 0) {
            float turn = std::atan2(car->speed / h, std::fabs(r) / h);
            if (r < 0) turn = -turn;
            car->yaw = uint16_t(car->yaw + int32_t(turn * kCarRadToAngle));
        }
    }
    // The car's own axes are taken to the turned attitude now: nothing reads them before the
    // frame's end brings them to its final attitude, which is most often this one.
    const TlVector forward = updateCarBasis(car);
    car->velocity.x += forward.x * car->throttle;
    car->velocity.y += forward.y * car->throttle;
    car->velocity.z += forward.z * car->throttle;
}

void applyTyreGrip(TrafficCar* car) {
    const WorldBasis b = levelBasis(car);
    const TlVector r = right3(b);
    // Splits the level velocity into a sideways part x and a forward part z, treats them
    // differently, and puts them together again below. The vertical speed passes through
    // untouched.
    float x = dot3(car->velocity, r), z = dot3(car->velocity, b.forward);
    const float planar = std::sqrt(x * x + z * z);
    // A car on its side or roof slides on its body: it loses 5% a frame with neither brake nor
    // tyre grip, and stops below 0.4 once it is no longer rolling.
    if (car->flags & kTcTipped) {
        if (planar < 0.4f && !(car->flags & kTcRolling)) {
            x = z = 0;
        } else {
            x *= 0.95f;
            z *= 0.95f;
        }
    } else if (planar < 0.01f) {
        x = z = 0;
    } else {
        // The brake is a speed taken off per frame. Stopping outright when it reaches the
        // remaining speed keeps braking from pushing the car backwards.
        if (car->brake >= planar) {
            x = z = 0;
        } else {
            x -= x / planar * car->brake;
            z -= z / planar * car->brake;
        }
        // Sideways speed below this limit is gripped and loses 90%, above it the car skids and
        // loses 0.1 a frame. For a light car 0.4 falls to 0.04, while 2.0 falls only to 1.9,
        // before the general 1.5% loss. Masses from 5000 up hold on up to 1.0.
        const float grip = car->mass >= 5000 ? 1.0f : 0.5f;
        if (std::fabs(x) < grip) {
            x -= 0.9f * x;
        } else {
            x -= std::copysign(std::min(0.4f * std::fabs(x), 0.1f), x);
        }
        x *= 0.985f;
        z *= 0.985f;
    }
    const float y = car->velocity.y;
    car->velocity = {r.x * x + b.forward.x * z, y, r.z * x + b.forward.z * z};
}

void bounceOnGround(TrafficCar* car) {
    const float v = dot3(car->velocity, car->groundNormal);
    if (v < 0) {
        // Cancels the speed into the ground and gives 30% of it back: -1.0 along the normal
        // becomes +0.3. A car already moving away is left alone.
        const float k = -1.3f * v;
        car->velocity.x += car->groundNormal.x * k;
        car->velocity.y += car->groundNormal.y * k;
        car->velocity.z += car->groundNormal.z * k;
    }
}

void updateCarAttitude(TrafficCar* car, const TlVector* dv) {
    attitudeFromGround(car);
    auto toward = [](uint16_t from, uint16_t to, float f) {
        // The signed 16-bit difference makes the easing go the short way, across the wrap at 65536
        // too.
        return uint16_t(from + int32_t(float(int16_t(to - from)) * f));
    };
    if (car->airCounter > 0) {
        car->pitch = toward(car->pitch, car->groundPitch, 0.35f);
        if (!(car->flags & kTcRolling)) car->roll = toward(car->roll, car->groundRoll, 0.35f);
    } else {
        // In the air the pitch drifts by 64 units a frame until it is more than 12287 units away
        // from the ground's pitch.
        if (std::abs(int16_t(car->groundPitch - car->pitch)) <= 12287) car->pitch = uint16_t(car->pitch + 64);
        if (!(car->flags & kTcRolling)) car->roll = toward(car->roll, car->groundRoll, 0.2f);
    }
    // Spin about the vertical, as a collision leaves it, is applied eightfold to the yaw and then
    // fades by 5% a frame.
    car->yaw = uint16_t(car->yaw + int32_t(std::lround(8.0f * car->basis.angularVelocity.y * kCarRadToAngle)));
    car->basis.angularVelocity.y *= 0.95f;
    if (!(car->flags & kTcRolling)) {
        const WorldBasis b = levelBasis(car);
        const TlVector r = right3(b);
        // The body leans with the frame's change of velocity, sideways into roll and lengthwise
        // into pitch, and springs back by 15% a frame. A sideways change of 0.5 adds 521 units,
        // 442 after the spring. The limits are about 5.6 and 2.8 degrees.
        int32_t roll = car->bodyRoll + int32_t(0.1f * dot3(*dv, r) * kCarRadToAngle);
        int32_t pitch = car->bodyPitch - int32_t(0.02f * dot3(*dv, b.forward) * kCarRadToAngle);
        roll = int32_t(float(roll) * 0.85f);
        pitch = int32_t(float(pitch) * 0.85f);
        car->bodyRoll = int16_t(std::clamp(roll, -1024, 1024));
        car->bodyPitch = int16_t(std::clamp(pitch, -512, 512));
        // The rolling itself begins next frame, as this frame returns here.
        if (car->rollRate > 0.0015f) car->flags |= kTcRolling;
        return;
    }
    // The resting pose is chosen from the roll: 0x3800 falls onto the side at 0x4000, 0x5000 onto
    // the roof at 0x8000, and 0x2FFF back onto the wheels at 0. Poses other than the wheels count
    // as tipped, which stops a road car from driving.
    const uint16_t roll = car->roll;
    uint16_t target = 0;
    if (roll >= 0x3000 && roll <= 0x47FF)
        target = 0x4000;
    else if (roll >= 0x4800 && roll <= 0xB7FF)
        target = 0x8000;
    else if (roll >= 0xB800 && roll <= 0xCFFF)
        target = 0xC000;
    if (target != 0)
        car->flags |= kTcTipped;
    else
        car->flags &= ~kTcTipped;
    // The rate is applied fiftyfold: 0.01 turns the car half a radian, about 5215 units.
    car->roll = uint16_t(car->roll + int32_t(car->rollRate * 50.0f * kCarRadToAngle));
    // The lowest corner of the box under the new attitude decides contact with the ground.
    WorldBasis b{};
    // Worked out afresh into a local basis, since the car's own axes still belong to the attitude
    // before this roll.
    forwardOf(car, &b);
    const TlVector r = right3(b);
    float lowest = 1e30f;
    for (const TlVector& c : TrafficBoxCorners[kTrafficKindTable[car->kind].shape]) {
        const float y = car->position.y + r.y * c.x + b.up.y * c.y + b.forward.y * c.z;
        lowest = std::min(lowest, y);
    }
    const int32_t toTarget = int16_t(uint16_t(target - car->roll));
    if (lowest < car->groundHeight) {
        // Raises the body by as much as its lowest corner would sink into the ground.
        car->rollLift = car->groundHeight - lowest;
        // With a corner on the ground, a roll already heading for the resting pose is helped
        // along, by 0.00002 a frame at mass 2000. A roll going past it is cut to 30%, with a thump
        // if the player is within 100 units.
        if (toTarget != 0 && (toTarget > 0) == (car->rollRate > 0)) {
            car->rollRate += std::copysign(car->mass * 1e-8f, float(toTarget));
        } else if (std::fabs(car->rollRate) < 1e-4f) {
            car->rollRate = 0;
        } else {
            car->rollRate *= 0.3f;
            if (carDistTo(car->position, g_CarWork.position) < 100.0f) {
                const int i = int(std::fabs(car->rollRate) * 8000.0f);
                requestSE(kImpactSounds[(i >= 0 && i <= 5) ? i : 6], 1);
            }
        }
    } else {
        car->rollRate *= 0.98f;
    }
    // Snaps into the pose once the roll is nearly still and within 1023 units of it. On its wheels
    // the car loses both flags and can drive again; on side or roof the flags stay.
    if (std::fabs(car->rollRate) < 1e-5f && std::abs(toTarget) <= 1023) {
        car->roll = target;
        car->rollRate = 0;
        if (target == 0) {
            car->rollLift = 0;
            car->flags &= ~(kTcTipped | kTcRolling);
        }
    }
}

// Steers the throttle and brake towards the target speed b; the car's speed itself changes later,
// in driveCar and applyTyreGrip. Expects baseAcceleration to be set, as it scales the limits.
void speedControl(TrafficCar* car, float b, float halveBelow, float brakeAbove) {
    const float a = car->baseAcceleration;
    car->brake = 0;
    if (b > 0 && b >= car->speed) {
        if (car->throttle < 2 * a) car->throttle += std::min(0.03f * a, 0.001f);
    } else if (b > 0) {
        // Over the target the response grows with the excess. For trafficCarEvent, speed 4 with
        // target 2.0833 is 1.9167 too fast, so the throttle is cut and, past 1.3889, the brake is
        // half the base acceleration.
        const float diff = car->speed - b;
        if (diff < halveBelow) {
            car->throttle *= 0.5f;
        } else {
            car->throttle = 0;
            if (diff > brakeAbove) car->brake = 0.5f * a;
        }
    } else if (b < 0) {
        if (std::fabs(car->speed - b) < 0.6944f)
            car->throttle -= std::min(0.03f * a, 0.001f);
        else
            car->throttle = 0;
    } else {
        car->throttle = 0;
        // Stopping brakes twice as hard above 1.3889 and eases off for the last of it.
        car->brake = std::fabs(car->speed) > 1.3889f ? 2 * a : a;
    }
    // A step past the limit falls back to the base value: with 0.065 the throttle climbs to just
    // over 0.13, drops to 0.065 and climbs again.
    if (car->throttle > 2 * a) car->throttle = a;
}

void carPhysics(TrafficCar* car, int rail, float liftFactor) {
    if (!(car->flags & kTcBody)) return;
    // Taken before the body's state is read back, so the velocity change used for body sway and
    // suspension includes collisions since the last frame as well as driving.
    const TlVector before = car->velocity;
    car->position = car->body.position;
    car->velocity = car->body.velocity;
    if (rail)
        car->basis.angularVelocity = {car->basis.angularVelocity.x * 0.2f, car->basis.angularVelocity.y * 0.2f,
                                      car->basis.angularVelocity.z * 0.2f};
    // Roll is the part of the angular velocity about the car's length. The axis is still last
    // frame's, which is the attitude the collision body had.
    car->rollRate = dot3(car->basis.angularVelocity, car->basis.forward);
    // A settled car stops here, after taking over the body's state, so a knock from a collision
    // still reaches it.
    if (!(car->flags & kTcMoving)) return;
    car->velocity.y -= kGravity;
    // Counts the frames of grip left. Landing adds 5 up to 10, so grip outlasts a small hop by a
    // few frames and a long flight loses both drive and grip.
    if (car->airCounter > 0) {
        car->airCounter -= 1;
        if (rail || (!(car->flags & kTcTipped) && car->basis.angularVelocity.y < 1e-5f)) driveCar(car);
        applyTyreGrip(car);
    }
    car->velocity.x *= 0.9998f;
    car->velocity.y *= 0.9998f;
    car->velocity.z *= 0.9998f;
    car->position.x += car->velocity.x;
    car->position.y += car->velocity.y;
    car->position.z += car->velocity.z;
    const bool twoAxles = rail != 0 || car->kind == kTrafficBus;
    const bool onGround =
        twoAxles ? sampleAxleGround(car, kTrafficKindTable[car->kind].axleZ) : groundUnder(car, 30.0f);
    if (!onGround) {
        // A road car that has fallen this far is only marked; its callback must test kTcInRange
        // after this call and remove it.
        if (!rail && car->position.y < -35000.0f) { car->flags &= ~kTcInRange; }
    } else if (car->position.y < car->groundHeight) {
        // Put back on the surface before bouncing, so that the next frame does not start below
        // ground.
        car->position.y = car->groundHeight;
        bounceOnGround(car);
        // The Arcade cable cars gain grip on landing as road cars do; only the Original
        // lines hold theirs whole.
        if (rail != 2) car->airCounter = std::min(car->airCounter + 5, 10);
    }
    if (rail == 2) car->airCounter = 10;
    const float dvy = car->velocity.y - before.y;
    // The lift moves against the vertical change and then decays: a change of +1 from rest gives
    // -2, or -1.6 with the parked cars' factor of 0.8.
    car->suspensionLift = (car->suspensionLift - 2 * dvy) * liftFactor;
    const TlVector dv = {car->velocity.x - before.x, car->velocity.y - before.y, car->velocity.z - before.z};
    updateCarAttitude(car, &dv);
}

// Speed along the car, draw queue and body update at the end of a car's frame.
static void finishFrame(TrafficCar* car, float damping, float rollBefore) {
    // The attitude is final by now, so speed, draw queue and body all get this frame's result.
    // Without a matrix stack the axis is zero and so is the speed.
    const TlVector forward = updateCarBasis(car);
    car->speed = dot3(car->velocity, forward);
    queueTrafficDraw(car);
    // Hands the result to the collision body; carPhysics takes it back next frame with whatever
    // collisions have changed.
    car->body.position = car->position;
    car->body.velocity = car->velocity;
    // Puts the frame's change of roll rate into the angular velocity along the forward axis,
    // because carPhysics derives the rate from there again and would otherwise forget it.
    const float dr = car->rollRate - rollBefore;
    car->basis.angularVelocity.x += forward.x * dr;
    car->basis.angularVelocity.y += forward.y * dr;
    car->basis.angularVelocity.z += forward.z * dr;
    car->basis.angularVelocity.x *= damping;
    car->basis.angularVelocity.y *= damping;
    car->basis.angularVelocity.z *= damping;
    // Cleared after updateCarContact has read it, so the pass-by ends unless the flag is set again
    // before the next frame.
    car->basis.nearPlayer = 0;
}

void interpolateJunctionCurve(TrafficCar* car, int32_t nextPath, int32_t nextNode) {
    const int32_t count = trafficPathCount(car->path);
    // The curve runs through the last two points of this path and two of the next. Parameter 0 is
    // the last point here and 1 the first one there; halfway, the weights are -0.0625, 0.5625,
    // 0.5625 and -0.0625.
    TlVector p[4] = {carPointOf(car->path, count - 2), carPointOf(car->path, count - 1), carPointOf(nextPath, nextNode),
                     carPointOf(nextPath, nextNode + 1)};
    auto curve = [&](float t) {
        // Lagrange weights through the parameters -1, 0, 1, 2.
        const float w0 = -t * (t - 1) * (t - 2) / 6.0f, w1 = (t + 1) * (t - 1) * (t - 2) / 2.0f,
                    w2 = -(t + 1) * t * (t - 2) / 2.0f, w3 = (t + 1) * t * (t - 1) / 6.0f;
        return TlVector{w0 * p[0].x + w1 * p[1].x + w2 * p[2].x + w3 * p[3].x,
                        w0 * p[0].y + w1 * p[1].y + w2 * p[2].y + w3 * p[3].y,
                        w0 * p[0].z + w1 * p[1].z + w2 * p[2].z + w3 * p[3].z};
    };
    // Finds the car's place on the curve by trying 20 samples from 0.05 to 1 and aims 0.2 further
    // on: a car nearest 0.4 steers for 0.6. This rounds the corner instead of cutting straight to
    // the next path.
    float best = 1e30f, bestT = 0.05f;
    for (int s = 1; s <= 20; ++s) {
        const float t = 0.05f * float(s);
        const float d = carDistTo(curve(t), car->position);
        if (d < best) best = d, bestT = t;
    }
    car->target = curve(bestT + 0.2f);
}

void tryPullOut(TrafficCar* car) {
    // Path 0 marks a car that stays parked for good.
    if (car->path == 0 || trafficPathCount(car->path) == 0) return;
    const uint32_t lanes = car->flags & (kTcLane1 | kTcLane2);
    // With neither or both lane flags the car is not signalling. Each frame it then has one chance
    // in 1024 to start, on the side bit 0x4000 of its path gives.
    if (lanes == 0 || lanes == (kTcLane1 | kTcLane2)) {
        if ((worldRand() & 1023) != 0) return;
        car->flags &= ~(kTcLane1 | kTcLane2);
        car->flags |= (trafficPathFlags(car->path) & 0x4000) ? kTcLane2 : kTcLane1;
        // Counting from 270 down to 150 lets the signal show for 120 frames before the car looks
        // for a gap.
        car->laneTimer = 270;
        return;
    }
    if (car->laneTimer > 150) {
        car->laneTimer -= 1;
        return;
    }
    int32_t node = 0;
    nearestPathPoint(0, g_RoadPaths[car->path].points, trafficPathCount(car->path), &node, &car->position);
    // The search begins two nodes behind the car, so traffic coming up from there holds it back as
    // well. A taken stretch is simply tried again next frame.
    if (scanPathOccupancy(car->path, std::max(node - 2, 0), 0, 8) != 0) return;
    // The same event goes on as a driving car from the next frame, keeping its body, attitude and
    // lane flag. The timer still at 150 lets trafficCarEvent treat it as moving over.
    car->event.callback = trafficCarEvent;
    car->flags &= ~kTcParked;
    car->node = node;
    // Parked and lot cars have no base acceleration until now, and speedControl would give them no
    // throttle without it.
    car->baseAcceleration = 1000.0f / car->mass * 0.01f + 0.06f;
}

// ---- callbacks

void parkedCarEvent(EventNode* node, void*) {
    TrafficCar* car = reinterpret_cast<TrafficCar*>(node);
    updateCarContact(car);
    updateTrafficRange(car);
    if (!(car->flags & kTcInRange)) return;
    const float rollBefore = car->rollRate;
    carPhysics(car, 0, 0.8f);
    if (!(car->flags & kTcInRange)) {
        removeTrafficCar(car);
        return;
    }
    finishFrame(car, 0.997f, rollBefore);
    tryPullOut(car);
}

void lotCarEvent(EventNode* node, void*) {
    TrafficCar* car = reinterpret_cast<TrafficCar*>(node);
    updateCarContact(car);
    // A lot car lives as long as its lot is active, whatever its distance. While it is still being
    // drawn it stays, so it does not vanish in view.
    if (!isParkingLotActive(car->lotSlot) && !(car->flags & kTcDrawn)) {
        removeTrafficCar(car);
        return;
    }
    if (isTrafficCarSettled(car)) {
        car->flags &= ~kTcMoving;
        car->velocity = {0, 0, 0};
    } else {
        car->flags |= kTcMoving;
    }
    const float rollBefore = car->rollRate;
    carPhysics(car, 0, 0.8f);
    if (!(car->flags & kTcInRange)) {
        removeTrafficCar(car);
        return;
    }
    finishFrame(car, 0.997f, rollBefore);
    if (car->path != 0) tryPullOut(car);
}

namespace {

// The turns of a traffic car's frame that few frames take are kept out of line, so the code
// that every car runs every frame spans fewer lines.

// Picks the way out at the path's end and the signal that shows it.
[[gnu::noinline, gnu::cold]] void decideExit(TrafficCar* car, uint32_t pflags) {
    // Marks the choice as made, so the random draw below happens once per approach and not on each
    // frame near the path's end. Any lane change ends here too.
    car->flags |= kTcDecided;
    car->flags &= ~(kTcLane1 | kTcLane2);
    if (trafficPathLink(car->path, 1) != 0 && (worldRand() & 1)) car->flags |= kTcLeaveBy1;
    const int dir = (car->flags & kTcLeaveBy1) ? 1 : 0;
    // Each way out has two signal bits, 16 and 17 for the first, 18 and 19 for the second. Path
    // flags of 0x80000 give 2 for the second way and so kTcSignal2; 0 and 3 show nothing.
    const uint32_t sig = (pflags >> (16 + 2 * dir)) & 3;
    if (sig == 1) car->flags |= kTcSignal1;
    if (sig == 2) car->flags |= kTcSignal2;
}

// A lane change under way: the car moves onto the neighbour lane once its place there is clear.
[[gnu::noinline, gnu::cold]] void keepChangingLane(TrafficCar* car, int32_t count, int32_t neighbour, bool rival) {
    // Uses the timer from before the countdown. From the start value down to 331 the car only
    // signals, from 330 to 152 it tries to change, and success jumps to 150, leaving 150 frames to
    // move across. A rival starts at 360 and so signals for 30 frames, others at 450 for 120.
    const int32_t t = car->laneTimer;
    if (car->laneTimer > 0) car->laneTimer -= 1;
    if (t <= 330 && t >= 152 && car->node > 23 && car->node < count - 23 && neighbour != 0) {
        int32_t n = 0;
        nearestPathPoint(0, g_RoadPaths[neighbour].points, trafficPathCount(neighbour), &n, &car->position);
        if (scanPathOccupancy(neighbour, std::max(n - 2, 0), 0, 8) == 0) {
            car->path = neighbour;
            car->node = n;
            car->laneTimer = 150;
        }
    } else if (t == 151) {
        // No gap was found in time, so the attempt is dropped and the flags go with it.
        car->laneTimer = 0;
    }
    if (car->laneTimer == 0 || (!rival && std::fabs(car->speed) < 0.46296f)) car->flags &= ~(kTcLane1 | kTcLane2);
}

// A clear place on the neighbour lane starts a lane change; a taken one makes a rival wait.
[[gnu::noinline, gnu::cold]] void lookAtNeighbourLane(TrafficCar* car, uint32_t pflags, int32_t neighbour, bool rival) {
    int32_t n = 0;
    nearestPathPoint(0, g_RoadPaths[neighbour].points, trafficPathCount(neighbour), &n, &car->position);
    if (scanPathOccupancy(neighbour, std::max(n - 2, 0), 0, 8) != 0) {
        // Only a rival waits for the lane; other cars give up until a later random draw.
        if (rival) car->flags |= kTcWaiting, car->laneTimer = 360;
    } else {
        car->flags |= (pflags & 0x4000) ? kTcLane2 : kTcLane1;
        car->laneTimer = rival ? 360 : 450;
    }
}

// A waiting car edges towards its lane side.
[[gnu::noinline]] TlVector besideLane(TrafficCar* car, const TlVector& point, uint32_t pflags) {
    const WorldBasis b = levelBasis(car);
    const TlVector r = right3(b);
    // Shifts the target 30 units to the side the lane change would go to, so the waiting car leans
    // out of its lane.
    const float side = (pflags & 0x4000) ? 30.0f : -30.0f;
    return {point.x + r.x * side, point.y, point.z + r.z * side};
}

} // namespace

void trafficCarEvent(EventNode* node, void*) {
    TrafficCar* car = reinterpret_cast<TrafficCar*>(node);
    // Read here because updateCarContact returns early in most arenas, while the cool-down further
    // down applies there too.
    const bool hit =
        (car->body.contactMask & 1u) && (car->basis.impactCosine > 0.05f || car->basis.impactCosine < -0.1f);
    updateCarContact(car);
    updateTrafficRange(car);
    if (!(car->flags & kTcInRange)) return;
    const int32_t count = trafficPathCount(car->path);
    if (count == 0) {
        removeTrafficCar(car);
        return;
    }
    const uint32_t pflags = trafficPathFlags(car->path);
    // The stretch where the way out is chosen covers node 0 and the last 14 nodes: with 40 nodes
    // it starts at 26. Below 17 nodes only node 1 lies outside it.
    const int32_t limit = count < 17 ? 2 : count - 14;
    const bool deciding = !(car->node > 0 && car->node < limit);
    if (!deciding) {
        // Forgets the last choice once past node 0, so each path gets its own; at node 0 the
        // signals carry over.
        car->flags &= ~(kTcLeaveBy1 | kTcDecided | kTcSignal1 | kTcSignal2);
    } else if (!(car->flags & kTcDecided)) {
        decideExit(car, pflags);
    }
    const bool rival = (car->flags & kTcRival) != 0;
    // Last frame's obstacle flag, not its phase: a sharp bend slows a car to phase 3 with no
    // car ahead, and the player in the way (phase 5) is an obstacle all the same.
    const bool blocked = (car->flags & kTcObstacle) != 0;
    // Lane changes.
    if (!deciding && !(car->flags & kTcWaiting)) {
        const int32_t neighbour = trafficPathLink(car->path, 3);
        if (car->flags & (kTcLane1 | kTcLane2)) {
            keepChangingLane(car, count, neighbour, rival);
        } else if (neighbour != 0 && (rival ? blocked : (worldRand() & 1023) == 0) && car->node > 23 &&
                   car->node < count - 23) {
            // A rival looks as soon as it is blocked, others with one chance in 1024 a frame, and
            // neither within 23 nodes of an end, where there is no room to finish.
            lookAtNeighbourLane(car, pflags, neighbour, rival);
        } else if (neighbour == 0 && rival && blocked) {
            car->flags |= kTcWaiting;
            car->laneTimer = 360;
        }
    }
    // Progress along the road.
    int32_t column = (car->flags & kTcLeaveBy1) ? 1 : 0;
    walkPath(2, &column, &car->path, &car->node, &car->position);
    const int32_t pc = trafficPathCount(car->path);
    // Three nodes of lead, followed onto the next path when this one runs out; a changed path
    // number below means the car is at a junction.
    int32_t tp = car->path, ti = car->node + 3, tc = column;
    // While moving across, the target lies up to 9 nodes further ahead and comes nearer as the
    // timer runs: at 80 it is 5 extra nodes. That makes the car slant into the lane instead of
    // cutting across.
    if ((car->flags & (kTcLane1 | kTcLane2)) && car->laneTimer <= 149) ti += car->laneTimer / 16;
    advanceOnPath(&tp, &ti, &tc);
    TlVector point = carPointOf(tp, ti);
    // A car backing off, or just done with it, follows the plain path point with slower smoothing
    // and skips the waiting offset and the junction curve.
    if (car->following < 1 || car->stuckTimer < 0) {
        car->target = {0.7f * car->target.x + 0.3f * point.x, 0.7f * car->target.y + 0.3f * point.y,
                       0.7f * car->target.z + 0.3f * point.z};
    } else if (tp == car->path && ti > 2) {
        if (car->flags & kTcWaiting) point = besideLane(car, point, pflags);
        car->target = {0.6f * car->target.x + 0.4f * point.x, 0.6f * car->target.y + 0.4f * point.y,
                       0.6f * car->target.z + 0.4f * point.z};
    } else if (tp != car->path) {
        int32_t nn = 0;
        // From path 283 on, the car joins the next path two nodes beyond the point nearest to it;
        // on lower paths the curve leads to the next path's start.
        if (car->path >= 283) {
            nearestPathPoint(0, g_RoadPaths[tp].points, trafficPathCount(tp), &nn, &car->position);
            nn += 2;
        }
        interpolateJunctionCurve(car, tp, nn);
    } else {
        car->target = {0.6f * car->target.x + 0.4f * point.x, 0.6f * car->target.y + 0.4f * point.y,
                       0.6f * car->target.z + 0.4f * point.z};
    }
    (void)pc;
    if (car->flags & kTcWaiting) {
        if (--car->laneTimer <= 0) car->flags &= ~kTcWaiting;
    }
    steerTowardTarget(car);
    // Phase and target speed.
    car->flags &= ~kTcObstacle;
    // The phase picks the speed: 0 free, 1 to 3 slower for bends or, at 3, something further
    // ahead, 4 and 5 stop, 6 reverses. The order of the tests below is their priority.
    car->phase = 0;
    const int32_t angle =
        int16_t(uint16_t(carAngleOf(car->target.x - car->position.x, car->target.z - car->position.z)) - car->yaw);
    const bool waiting = (car->flags & kTcWaiting) != 0;
    // The cool-down, like the near and scan rules, is not a waiting car's: it keeps driving
    // its lane change. While the cool-down runs the car coasts and stays silent.
    bool coast = false;
    if (!waiting) {
        if (hit) car->hitCooldown = 180;
        if (car->hitCooldown > 0) {
            car->hitCooldown -= 1;
            car->throttle = car->brake = 0;
            coast = true;
        }
    }
    const int kindScan = car->kind >= 10 ? 9 : 7;
    // Bit 0 is left out because the scan starts at the car's own node, and the car would otherwise
    // stop for itself.
    const uint32_t ahead = scanPathOccupancy(car->path, car->node, column, kindScan) & ~1u;
    // Bits set here stop the car, further ones only slow it. A mark at bit 4 slows a sedan to
    // phase 3 but stops a bus.
    const uint32_t nearBits = car->kind >= 10 ? 0x1Eu : 0x0Eu;
    if (!waiting && (car->body.nearMask & 0xE001u)) {
        car->phase = 5, car->flags |= kTcObstacle, car->stuckTimer = 0;
    } else if (!waiting && (ahead & nearBits)) {
        car->phase = 4, car->flags |= kTcObstacle, car->stuckTimer = 0;
    } else if (!waiting && ahead) {
        car->phase = 3, car->flags |= kTcObstacle, car->stuckTimer = 0;
    } else if (car->following < 1) {
        car->phase = 6;
        // Counts down from about 121 while the car backs up. At 0 it drives on with the timer at
        // -181, which then has to climb back to 0 before the car can be judged stuck again.
        car->stuckTimer -= 1;
        if (car->stuckTimer <= 0) car->following = 1, car->stuckTimer = -181;
    } else {
        if (car->stuckTimer < 0) {
            car->stuckTimer += 1;
        } else if (std::fabs(car->speed) < 2 * car->throttle) {
            car->stuckTimer += 1;
        } else if (car->stuckTimer > 0) {
            car->stuckTimer -= 1;
        }
        // A car counts as stuck after more than 120 such frames, those in which it moves slower
        // than twice its throttle; better frames take one off again.
        if (car->stuckTimer > 120) car->following = -1;
        // The steps lie at about 22.5, 18 and 14 degrees between heading and target.
        const int32_t aa = std::abs(angle);
        if (aa > 4096)
            car->phase = 3;
        else if (aa > 3328)
            car->phase = 2;
        else if (aa > 2560)
            car->phase = 1;
        else {
            // A car pointing at its target still slows if the road bends beyond it. The direction
            // to the target is compared with the one from there to the node eight ahead: a cosine
            // under 0.9, about 26 degrees, gives phase 2 and under 0.95, about 18 degrees, phase
            // 1.
            int32_t fp = car->path, fi = car->node + 8, fc = column;
            advanceOnPath(&fp, &fi, &fc);
            const TlVector far = carPointOf(fp, fi);
            TlVector u = {car->target.x - car->position.x, 0, car->target.z - car->position.z};
            TlVector v = {far.x - car->target.x, 0, far.z - car->target.z};
            const float lu = len3(u), lv = len3(v);
            const float c = (lu > 0 && lv > 0) ? std::fabs(dot3(u, v) / (lu * lv)) : 1.0f;
            car->phase = c < 0.9f ? 2 : (c < 0.95f ? 1 : 0);
        }
        // Slowing for a bend must not count as being stuck.
        if (car->phase == 2 || car->phase == 3) car->stuckTimer = 0;
    }
    const float ps = pathSpeedOf(car->path);
    static const float kCaps[7] = {0, 2.0833f, 1.3889f, 0.6944f, 0, 0, -0.6944f};
    // Phases 1 and 2 cap the path's speed without raising it: a path of 1.1574 stays at that in
    // phase 1, though the cap is 2.0833. From phase 3 on the table value is used as it is.
    float b = car->phase == 0 ? ps : (car->phase <= 2 ? std::min(ps, kCaps[car->phase]) : kCaps[car->phase]);
    // A rival on a clear road does at least 4.6296, so a slow path does not hold it back, and
    // takes bends at 2.5 times the cap, 1.3889 becoming about 3.47. Unless it is waiting, phases 3
    // to 6 apply to it unchanged, so it still stops for cars.
    if (rival) {
        if (waiting || car->phase == 0)
            b = std::max(b * 1.3f, 4.6296f);
        else if (car->phase <= 2)
            b *= 2.5f;
    }
    if (!coast) speedControl(car, b, 0.6944f, 1.3889f);
    // Horn.
    if (!coast && carDistTo(car->position, g_CarWork.position) < 800.0f) {
        // A target speed other than zero resets the count, and the horn sounds on the 120th
        // counted frame of standing. Beyond 800 units from the player the count rests where it is.
        if (b != 0) {
            car->hornCounter = 0;
        } else if (++car->hornCounter == 120) {
            static const int32_t kHorns[4] = {425, 65961, 197033, 131497};
            requestSE(kHorns[car->kind & 3], 2);
        } else if (car->hornCounter >= 240 + (worldRand() & 15)) {
            car->hornCounter = 120;
        }
    }
    const float rollBefore = car->rollRate;
    carPhysics(car, 0, 0.85f);
    // Tested a second time because carPhysics can drop the car when it has fallen out of the
    // world.
    if (!(car->flags & kTcInRange)) {
        removeTrafficCar(car);
        return;
    }
    finishFrame(car, 0.997f, rollBefore);
}
