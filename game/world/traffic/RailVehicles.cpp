/*
 * Runs the track-bound vehicles and towed trailers as event callbacks, once per event pass. Lead
 * vehicles and cable cars find their track node, aim two nodes ahead, choose a speed or a stop,
 * and then go through carPhysics and railFinish. Wagons and trailers are not driven: they are
 * placed from the pose of the vehicle ahead, and their velocity is worked out from the move.
 * Turntables publish their state in TurntableStates, which a cable car waiting at the end of its
 * path reads before changing path. Vehicles near the player raise bits in RailSoundFlags, and the
 * crossing sound event turns these into start and stop sounds and clears them.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "game/core/GameState.h"
#include "game/world/CarWork.h"
#include "game/world/CourseCollision.h"
#include "game/core/RoadPaths.h"
#include "game/world/WorldMath.h"
#include "game/world/WorldSound.h"
#include "game/world/scene/SceneLight.h"
#include "game/world/traffic/Traffic.h"

// Indexed by path minus 315. It holds the frames a vehicle will still stand at its next station,
// and drains only while it stands at the station's end.
int32_t RailDwellCredits[4] = {};
// Slot 0 belongs to path 288 and slot 1 to path 289. The value 6 is the one that lets a waiting
// cable car leave.
int32_t TurntableStates[2] = {};
// Bits 1 and 2 are for a kind 16 lead and its wagons, bits 4 and 8 for the other leads and theirs.
uint32_t RailSoundFlags = 0;

namespace {

// Angles are 16-bit with 65536 units to a full turn, so a quarter turn is 16384 and wraparound
// comes free from the integer type.
constexpr float kRadToAngle = 65536.0f / 6.2831853f;

float distTo(const TlVector& a, const TlVector& b) {
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return std::sqrt(x * x + y * y + z * z);
}
// A null lookup becomes the origin, so a caller cannot tell a missing node from a real point at 0,
// 0, 0.
TlVector pointOf(int32_t path, int32_t node) {
    const float* p = trafficPathPoint(path, node);
    return p ? TlVector{p[0], p[1], p[2]} : TlVector{0, 0, 0};
}
// Zero points along +z and a quarter turn along +x. The step through int32_t matters at half a
// turn, where 32768 does not fit int16_t and has to wrap to -32768.
int16_t angleOf(float x, float z) { return int16_t(int32_t(std::atan2(x, z) * kRadToAngle)); }

// A stretch of track nodes with both ends excluded: {109, 146} covers nodes 110 to 145.
struct Station {
    int32_t from, to;
};
const Station kStations315[] = {{109, 146}, {322, 360}, {560, 589}, {789, 828}};
const Station kStations316[] = {{14, 40}, {244, 277}, {479, 517}, {692, 734}};
const Station kStations317[] = {{347, 387}};
const Station kStations318[] = {{174, 194}, {275, 297}, {553, 612}};

// The event node must stay the first member, because the callback receives an EventNode pointer
// and casts it back to this type.
struct Turntable {
    EventNode event;
    int32_t path;
    // 0 waits for a car, 1 turns to meet it, 2 picks it up, 3 pauses, 4 turns with it, 5 pauses
    // again and 6 releases it.
    int32_t state;
    int32_t timer;
    TlVector centre;
    uint16_t angle;
    uint16_t target;
    // Not owned. forgetCableCar clears it when the car goes away.
    TrafficCar* carried;
    int32_t turning; // 1 while the turning sound was the last one asked for
};

// The live cable cars in event-list order, so that a waiting turntable need not walk the
// whole list every frame. A cable car joins at the list's tail when spawned and leaves
// through removeTrafficCar; createTurntables takes the list afresh (a wiped event list
// takes its turntables with it, so no turntable reads a stale entry).
std::vector<TrafficCar*> g_cableCars;

// Cars are recognised by their callback alone, so the cast holds only while cableCarEvent is used
// for TrafficCar records.
void collectCableCars() {
    g_cableCars.clear();
    for (EventNode* e = event_head; e != nullptr; e = e->next)
        if (e->callback == cableCarEvent) g_cableCars.push_back(reinterpret_cast<TrafficCar*>(e));
}

// Moves a wrapping node search around a closed track.
int32_t trackNode(const TrafficCar* car) {
    const int32_t n = trafficPathCount(car->path);
    // The stored node is only a starting guess and is pulled into range first; on an empty path
    // the result is 0.
    int32_t node = std::clamp(car->node, 0, std::max(n - 1, 0));
    if (n > 0) nearestPathPoint(2, g_RoadPaths[car->path].points, n, &node, &car->position);
    return node;
}

// The target closes a fifth of the gap to the point two nodes ahead on each call, so a gap of 10
// shrinks to 8 and then 6.4, and the yaw swings smoothly instead of jumping at each node. With
// wrap, node 799 of an 800-node loop aims at node 1.
void aimAhead(TrafficCar* car, int wrap) {
    const int32_t n = trafficPathCount(car->path);
    int32_t i = car->node + 2;
    if (wrap && n > 0) i %= n;
    const TlVector p = pointOf(car->path, i);
    car->target = {car->target.x + 0.2f * (p.x - car->target.x), car->target.y + 0.2f * (p.y - car->target.y),
                   car->target.z + 0.2f * (p.z - car->target.z)};
    car->yaw = uint16_t(angleOf(car->target.x - car->position.x, car->target.z - car->position.z));
}

// Shared last step of the vehicles here. Speed is the velocity projected on the forward axis, so
// it is negative when rolling backwards. The body copy is written after the move, and nearPlayer
// is cleared at the end so that it has to be set afresh for the next frame.
void railFinish(TrafficCar* car) {
    const TlVector f = updateCarBasis(car);
    car->speed = car->velocity.x * f.x + car->velocity.y * f.y + car->velocity.z * f.z;
    queueTrafficDraw(car);
    car->body.position = car->position;
    car->body.velocity = car->velocity;
    car->basis.angularVelocity = {car->basis.angularVelocity.x * 0.9f, car->basis.angularVelocity.y * 0.9f,
                                  car->basis.angularVelocity.z * 0.9f};
    car->basis.nearPlayer = 0;
}

// The roll that lays a body of this pitch and yaw on ground of this normal.
uint16_t rollOnGround(const TlVector& n, uint16_t pitch, uint16_t yaw) {
    WorldBasis b{};
    basisFromAngles(&b, int16_t(pitch), int16_t(yaw), 0);
    // Up cross forward gives the level sideways axis, as the basis was built with zero roll. Its
    // dot product with the ground normal is the sine of the sideways tilt: 0 on flat ground, and
    // 0.5 gives 30 degrees, or 5461 units.
    const TlVector r = {b.up.y * b.forward.z - b.up.z * b.forward.y, b.up.z * b.forward.x - b.up.x * b.forward.z,
                        b.up.x * b.forward.y - b.up.y * b.forward.x};
    // Rounding can push the product just past 1, where asin would return NaN.
    const float d = std::clamp(n.x * r.x + n.y * r.y + n.z * r.z, -1.0f, 1.0f);
    return uint16_t(int32_t(std::asin(d) * kRadToAngle));
}

// Vehicles on tracks and trailers draw their shadow under their own attitude.
void ownGroundAttitude(TrafficCar* car) {
    car->groundPitch = car->pitch;
    car->groundYaw = car->yaw;
    car->groundRoll = car->roll;
}

} // namespace

// With no credit a vehicle runs through a station without slowing for it.
void resetRailDwellCredits() {
    for (int32_t& c : RailDwellCredits) c = 0;
}

// Returns null when the path has no points or no event could be made. Kind 15 gets the cable car
// callback and joins the live list; other kinds run as rail vehicles. Without a point, the vehicle
// starts ten nodes before the end of its path.
TrafficCar* spawnRailVehicle(int kind, int32_t path, const TlVector* point) {
    if (trafficPathCount(path) == 0) return nullptr;
    auto* car =
        reinterpret_cast<TrafficCar*>(set_event(sizeof(TrafficCar), kind == 15 ? cableCarEvent : railVehicleEvent));
    if (car == nullptr) return nullptr;
    if (kind == 15) g_cableCars.push_back(car);
    // The assignment below resets the whole record, including the links that hold it in the event
    // list, so the header is saved and put back.
    const EventNode header = car->event;
    *car = TrafficCar{};
    car->event = header;
    car->kind = kind;
    car->path = path;
    car->id = g_Traffic.nextCarId++;
    g_Traffic.carCount += 1;
    car->position = point ? *point : pointOf(path, trafficPathCount(path) - 10);
    setupTrafficCar(car);
    // Heavier vehicles pull away more slowly: a mass of 1000 gives 0.07, a mass of 2000 gives
    // 0.065. The same value is used as the brake when a vehicle stops, and it relies on the mass
    // being ready after setupTrafficCar.
    car->baseAcceleration = 1000.0f / car->mass * 0.01f + 0.06f;
    markPathNode(path, car->node);
    syncCarBody(car, 0);
    return car;
}

void turntableEvent(EventNode* node, void*) {
    Turntable* t = reinterpret_cast<Turntable*>(node);
    const int32_t n = trafficPathCount(t->path);
    const int idx = t->path == 288 ? 0 : 1;
    // Moves the angle towards the target and returns true on the frame it arrives. The step is
    // half the remainder, at most 24 units, and the last 24 are snapped: from 100 left it goes 76,
    // 52, 28, 14, then done. A half turn takes well over a thousand frames.
    auto turn = [&]() {
        // The 16-bit difference picks the shorter way round: from 0xF000 to 0x1000 it is +0x2000.
        const int32_t d = int16_t(uint16_t(t->target - t->angle));
        if (std::abs(d) <= 24) {
            t->angle = t->target;
            return true;
        }
        t->angle = uint16_t(t->angle + std::clamp(int32_t(0.5f * float(d)), -24, 24));
        return false;
    };
    switch (t->state) {
    case 0:
        if (scanPathOccupancy(t->path, n - 1, 0, -16) != 0) {
            t->angle = uint16_t(t->angle + 0x8000);
            const TlVector a = pointOf(t->path, n - 3), b = pointOf(t->path, n - 1);
            // Lines the table up with the last nodes of the track, the direction in which the car
            // arrives.
            t->target = uint16_t(angleOf(b.x - a.x, b.z - a.z));
            t->state = 1;
        }
        break;
    case 1:
        if (turn()) t->state = 2;
        break;
    case 2: {
        // This state repeats every frame until a car on this path is past node 290 and practically
        // at rest.
        t->carried = nullptr;
        // The table runs before the cars of this frame; the last car in list order that
        // stands at its end is the one it takes.
        for (TrafficCar* c : g_cableCars)
            if (c->path == t->path && c->node > 290 && std::fabs(c->speed) < 0.002f) t->carried = c;
        if (t->carried != nullptr) {
            const TlVector a = pointOf(t->path, 0), b = pointOf(t->path, 1);
            // The direction from node 0 to node 1 of the same path, so the loaded table swings
            // from the end of the track to the heading of its start.
            t->target = uint16_t(angleOf(b.x - a.x, b.z - a.z));
            t->state = 3;
            t->timer = 180;
        }
        break;
    }
    case 3:
        if (--t->timer <= 0) t->state = 4;
        break;
    case 4: {
        // The car must turn by exactly what the table turned this frame, including the final snap,
        // so the step is measured and not assumed.
        const uint16_t before = t->angle;
        const bool done = turn();
        if (t->carried != nullptr) {
            const float da = float(int16_t(uint16_t(t->angle - before))) / kRadToAngle;
            const float dx = t->carried->position.x - t->centre.x, dz = t->carried->position.z - t->centre.z;
            const float c = std::cos(da), s = std::sin(da);
            // Rotates the car's offset about the centre in the same sense as the yaw: after a
            // quarter turn, an offset of 10 along z becomes 10 along x.
            t->carried->position.x = t->centre.x + dx * c + dz * s;
            t->carried->position.z = t->centre.z - dx * s + dz * c;
            t->carried->yaw = uint16_t(t->carried->yaw + int16_t(uint16_t(t->angle - before)));
        }
        if (done) t->state = 5, t->timer = 180;
        break;
    }
    case 5:
        if (--t->timer <= 0) t->state = 6;
        break;
    // State 6 lasts a single frame, and the next one starts the cycle again. A car that is not
    // waiting at the end on that frame has to wait for another round.
    default: t->state = 0; break;
    }
    TurntableStates[idx] = t->state;
    drawTurntable(t->centre, t->angle);
    // While the end of the track is occupied, a node further back is marked too, which a following
    // car can meet in its own scan ahead.
    if (scanPathOccupancy(t->path, std::max(n - 17, 0), 0, 23) != 0) markPathNode(t->path, n - 18);
    if (t->path == 289 && scanPathOccupancy(289, 7, 0, 14) != 0) markPathNode(14, trafficPathCount(14) - 2);
    // Each request restarts its sample: the turning sound is asked for once when the table starts
    // to turn and the stop once when it halts, as the cable cars' start/stop pair is.
    const int32_t turning = (t->state == 1 || t->state == 4) ? 1 : 0;
    if (distTo(t->centre, g_CarWork.position) < 800.0f && turning != t->turning) requestSE(turning ? 4521 : 70057, 0);
    // Updated even when the player is out of range, so coming near a table that is already turning
    // does not start the sound late.
    t->turning = turning;
}

// Does nothing for a vehicle that is not in the list, since the pointer is only compared. Erasing
// keeps the order of the rest, on which the choice of the last standing car depends.
void forgetCableCar(TrafficCar* car) {
    const auto at = std::find(g_cableCars.begin(), g_cableCars.end(), car);
    if (at == g_cableCars.end()) return;
    g_cableCars.erase(at);
    // A table carrying the car would otherwise turn freed memory on its next frames.
    for (EventNode* e = event_head; e != nullptr; e = e->next) {
        if (e->callback != turntableEvent) continue;
        Turntable* t = reinterpret_cast<Turntable*>(e);
        if (t->carried == car) t->carried = nullptr;
    }
}

void createTurntables() {
    // The list is rebuilt before the spawns below, which append to it themselves.
    collectCableCars();
    // This order is the reverse of the TurntableStates slots: the first table made here, on path
    // 289, reports to slot 1.
    static const int32_t kPaths[2] = {289, 288};
    static const TlVector kCentres[2] = {{5300.0f, 1370.2f, 3100.0f}, {5150.0f, -1049.8f, 11530.0f}};
    static const uint16_t kAngles[2] = {0, 0x6000};
    for (int k = 0; k < 2; ++k) {
        const int32_t path = kPaths[k];
        if (trafficPathCount(path) == 0) continue;
        auto* t = reinterpret_cast<Turntable*>(set_event(sizeof(Turntable), turntableEvent));
        if (t == nullptr) return;
        t->path = path;
        t->state = 0;
        t->timer = 0;
        t->centre = kCentres[k];
        t->angle = kAngles[k];
        t->target = kAngles[k];
        t->carried = nullptr;
        t->turning = 0;
        const int32_t n = trafficPathCount(path);
        // Two cars share each path and start 150 nodes apart.
        const TlVector a = pointOf(path, n - 10), b = pointOf(path, n - 160);
        spawnRailVehicle(15, path, &a);
        spawnRailVehicle(15, path, &b);
    }
}

void cableCarEvent(EventNode* node, void*) {
    TrafficCar* car = reinterpret_cast<TrafficCar*>(node);
    // Outside areas 0 to 5 the car is frozen where it is: it neither moves nor is queued for
    // drawing.
    if (g_CarWork.areaIndex < 0 || g_CarWork.areaIndex > 5) return;
    car->flags |= kTcInRange | kTcMoving | kTcBody;
    const int32_t n = trafficPathCount(car->path);
    car->node = trackNode(car);
    aimAhead(car, 0);
    const int idx = car->path == 288 ? 0 : 1;
    // The low four bits of the path flags choose the speed class, capped at the last entry of the
    // table.
    float b = kPathSpeeds[std::min<uint32_t>(trafficPathFlags(car->path) & 15, kPathSpeedClasses - 1)];
    bool stop = false;
    // On the last three nodes the car stands until its table reports 6. It still brakes on the
    // frame it changes path, and drives off from the next one.
    if (car->node >= n - 3) {
        stop = true, car->phase = 4;
        if (TurntableStates[idx] == 6) {
            const int32_t next = trafficPathLink(car->path, 0);
            if (trafficPathCount(next) > 0) {
                int32_t i = 0;
                nearestPathPoint(0, g_RoadPaths[next].points, trafficPathCount(next), &i, &car->position);
                car->path = next;
                car->node = i;
                // Set directly, because easing from the old target would leave the car facing the
                // track it has just left.
                car->target = pointOf(next, i + 2);
            }
        }
    } else if (car->node >= n - 8) {
        // Slower approach over the five nodes before the stopping point.
        b = 0.32407f;
    } else if (car->body.nearMask & 0x5FFFu) {
        stop = true, car->phase = 5;
    } else {
        const uint32_t ahead = scanPathOccupancy(car->path, car->node, 0, 10);
        // Any of bits 1 to 5 stops the car, while a higher bit only slows it: 0x08 stops, 0x40
        // slows, 0x48 stops. Bit 0 alone does neither.
        if (ahead & 0x3Eu)
            stop = true, car->phase = 4;
        else if (ahead & ~1u)
            b = 0.13889f, car->phase = 3;
    }
    if (stop) {
        car->throttle = 0;
        car->brake = car->baseAcceleration;
    } else {
        speedControl(car, b, 0.23148f, 0.46296f);
    }
    // The start/stop pair sounds on each change between running and standing; the reserved
    // word keeps which one played last.
    const int32_t running = stop ? 0 : 1;
    if (distTo(car->position, g_CarWork.position) < 800.0f && running != car->reserved) {
        requestSE(running ? 200873 : 266409, 1);
    }
    // Kept up to date at any distance, so entering earshot does not replay an old start or stop.
    car->reserved = running;
    // Rings every 128 frames, stepping through the table by frame count: frame 256 plays entry 2.
    // Cars in earshot ring on the same frame because they share the counter.
    if (distTo(car->position, g_CarWork.position) < 800.0f && (frame_count & 127) == 0) {
        static const int32_t kBells[4] = {4265, 69801, 135337, 4265};
        requestSE(kBells[(frame_count >> 7) & 3], 2);
    }
    carPhysics(car, 1, 0.85f);
    railFinish(car);
}

void createOriginalRailLines() {
    // The extra bytes after the node hold the sound bits of the event's previous run.
    auto* s = set_event(sizeof(EventNode) + 8, crossingSoundEvent);
    (void)s;
    static const int32_t kPaths[4] = {315, 316, 317, 318};
    static const int kKinds[4] = {16, 16, 19, 19};
    // Clearing the in-range flag makes the first frame near the player count as an arrival, and
    // that is when the wagons are made.
    for (int k = 0; k < 4; ++k)
        if (TrafficCar* c = spawnRailVehicle(kKinds[k], kPaths[k], nullptr)) c->flags &= ~kTcInRange;
}

// Wagons count from 1 behind the lead. The last one has its own kind: a lead of kind 16 pulls 17s
// and ends with an 18, a lead of 19 pulls 20s and ends with a 21. The ahead pointer is filled in
// by railVehicleEvent and must be set before wagonEvent runs, or the wagon removes itself.
TrafficCar* spawnWagon(TrafficCar* lead, int n) {
    if (lead == nullptr || n < 1 || n > kRailWagons) return nullptr;
    auto* w = reinterpret_cast<TrafficCar*>(set_event_next(sizeof(TrafficCar), wagonEvent, &lead->event));
    if (w == nullptr) return nullptr;
    const EventNode header = w->event;
    *w = TrafficCar{};
    w->event = header;
    w->kind = lead->kind + (n == kRailWagons ? 2 : 1);
    w->path = lead->path;
    w->id = g_Traffic.nextCarId++;
    g_Traffic.carCount += 1;
    int32_t p = lead->path, i = lead->node - 6 * n, c = 0;
    const int32_t count = trafficPathCount(p);
    // The remainder of a negative number is negative in C++, hence the second step: with 800 nodes
    // and the lead at node 4, wagon 1 gets -2, which becomes 798.
    if (count > 0) i = ((i % count) + count) % count;
    w->position = pointOf(p, i);
    setupTrafficCar(w);
    w->lead = lead;
    lead->wagons[n - 1] = w;
    (void)c;
    syncCarBody(w, 0);
    return w;
}

void railVehicleEvent(EventNode* node, void*) {
    TrafficCar* car = reinterpret_cast<TrafficCar*>(node);
    const bool train = car->kind == 16;
    const bool active = train ? TrainSwitch != 0 : CameraSurfaceClass != 0;
    const float dPlayer = distTo(car->position, g_CarWork.position);
    if (dPlayer < 3000.0f && active) {
        // The flag doubles as the record that wagons have been made, so they are created once per
        // arrival and not every frame.
        if (!(car->flags & kTcInRange)) {
            car->flags |= kTcInRange;
            for (int n = kRailWagons; n >= 1; --n) spawnWagon(car, n);
            // Each wagon follows the nearest wagon ahead of it that exists, else the lead.
            TrafficCar* ahead = car;
            for (TrafficCar* w : car->wagons)
                if (w != nullptr) w->ahead = ahead, ahead = w;
        }
    } else if (car->flags & kTcInRange) {
        // Only the wagons go, each removing itself in its own event when it finds the flag
        // cleared. The lead keeps circling the track unseen.
        car->flags &= ~kTcInRange;
        for (TrafficCar* w : car->wagons)
            if (w != nullptr) w->flags &= ~kTcInRange;
    }
    const int line = car->path - 315;
    if (dPlayer < 800.0f && car->speed > 0.6944f) RailSoundFlags |= train ? 0x1u : 0x4u;
    car->flags |= kTcMoving | kTcBody;
    const int32_t n = trafficPathCount(car->path);
    car->node = trackNode(car);
    aimAhead(car, 1);
    const int oldPhase = car->phase;
    float b = kPathSpeeds[std::min<uint32_t>(trafficPathFlags(car->path) & 15, kPathSpeedClasses - 1)];
    bool stop = false;
    int phase = 0;
    const Station* st = nullptr;
    size_t sc = 0;
    switch (line) {
    case 0: st = kStations315, sc = 4; break;
    case 1: st = kStations316, sc = 4; break;
    case 2: st = kStations317, sc = 1; break;
    case 3: st = kStations318, sc = 3; break;
    default: break;
    }
    int32_t* credit = (line >= 0 && line < 4) ? &RailDwellCredits[line] : nullptr;
    const Station* in = nullptr;
    for (size_t k = 0; k < sc; ++k)
        if (car->node > st[k].from && car->node < st[k].to) in = &st[k];
    // Contact comes first, then occupied track, then the station, so a vehicle held up by
    // something else does not use up its station time.
    if (car->body.nearMask & 0x3FFFu) {
        stop = true, phase = 5;
    } else if (uint32_t ahead = scanPathOccupancy(car->path, car->node, 0, 10) & ~1u; ahead != 0) {
        if (ahead & 0x3Eu)
            stop = true, phase = 4;
        else
            b = 0.9259f, phase = 3;
    } else if (in != nullptr && credit != nullptr && *credit > 0) {
        // For station {109, 146} the vehicle runs at 2.7778 up to node 135, at 0.9259 from 136 to
        // 143, and stands at 144 and 145. Credit drains only while standing, and at 0 the vehicle
        // goes back to the path speed and leaves.
        if (car->node < in->to - 10)
            b = 2.7778f, phase = 1;
        else if (car->node < in->to - 2)
            b = 0.9259f, phase = 3;
        else
            stop = true, phase = 4, *credit -= 1;
    }
    // Drawn again on every frame between stations, so the last draw before entering decides
    // between a 300-frame stop and none.
    if (in == nullptr && credit != nullptr) *credit = (worldRand() & 1) ? 300 : 0;
    car->phase = phase;
    if (stop) {
        car->throttle = 0;
        car->brake = car->baseAcceleration;
    } else {
        speedControl(car, b, 0.23148f, 0.46296f);
    }
    // Sounds follow the size of the phase change: entering 5 has its own, 0 to 3 or 1 to 4 plays
    // the large-rise one, 1 to 3 the smaller one, and any drop the last. A rise of one, such as 3
    // to 4, is silent.
    if (dPlayer < 800.0f && phase != oldPhase) {
        if (phase == 5)
            requestSE(592553, 1);
        else if (phase > oldPhase + 2)
            requestSE(395945, 1);
        else if (phase == oldPhase + 2)
            requestSE(330409, 1);
        else if (phase < oldPhase)
            requestSE(264873, 1);
    }
    car->airCounter = 10;
    carPhysics(car, 2, 0.85f);
    // The physics step has moved the vehicle, so the node is looked up again before the marks
    // below use it.
    car->node = trackNode(car);
    ownGroundAttitude(car);
    if (train && n > 0) {
        const int32_t k = car->node;
        int range = -1;
        // While the train is on one of these stretches, the last nodes of four roads are kept
        // marked as occupied. On path 315, node 820 gives range 1 and marks roads 124, 145, 214
        // and 193.
        if (car->path == 315) range = k <= 40 ? 0 : (k >= 801 && k <= 834 ? 1 : (k >= 561 && k <= 635 ? 2 : -1));
        if (car->path == 316) range = (k >= 804 && k <= 844) ? 0 : (k <= 34 ? 1 : (k >= 200 && k <= 274 ? 2 : -1));
        static const int32_t kRoads[3][4] = {{124, 145, 214, 193}, {124, 145, 214, 193}, {132, 153, 222, 201}};
        if (range >= 0)
            for (int32_t r : kRoads[range]) markPathNode(r, trafficPathCount(r) - 1);
    }
    railFinish(car);
}

void wagonEvent(EventNode* node, void*) {
    TrafficCar* w = reinterpret_cast<TrafficCar*>(node);
    // Removal happens here, in the wagon's own event. Nothing may touch the record after
    // removeTrafficCar, hence the return.
    if (!(w->flags & kTcInRange) || w->lead == nullptr || w->ahead == nullptr) {
        removeTrafficCar(w);
        return;
    }
    const TrafficCar* a = w->ahead;
    WorldBasis b{};
    basisFromAngles(&b, int16_t(a->pitch), int16_t(a->yaw), int16_t(a->roll));
    const float lift = a->suspensionLift + a->rollLift;
    // The coupling lies 85 units behind the centre of the vehicle ahead, raised along its up axis
    // by the suspension and roll lift.
    const TlVector coupling = {a->position.x + b.up.x * lift - b.forward.x * 85.0f,
                               a->position.y + b.up.y * lift - b.forward.y * 85.0f,
                               a->position.z + b.up.z * lift - b.forward.z * 85.0f};
    // Flags, including the in-range one, come from the vehicle ahead; only the drawn flag stays
    // the wagon's own.
    w->flags = a->flags | (w->flags & kTcDrawn);
    w->phase = a->phase;
    w->brake = a->brake;
    TlVector front{}, back{}, ahead{}, behind{};
    // The bogies are found on the track itself, so the wagon bends with the curve. On straight,
    // level track with no lift, the front one is 125 units behind the centre ahead, the back one
    // 215, and the wagon's centre 170.
    findPointAlongPath(-1, &coupling, w->path, w->node, 40.0f, &front);
    findPointAlongPath(-1, &front, w->path, w->node, 90.0f, &back);
    // Points of the track ahead of the front bogie and behind the back one: the way the
    // track runs under each bogie.
    findPointAlongPath(1, &front, w->path, w->node, 40.0f, &ahead);
    findPointAlongPath(-1, &back, w->path, w->node, 40.0f, &behind);
    const TlVector before = w->position;
    w->position = {(front.x + back.x) * 0.5f, (front.y + back.y) * 0.5f, (front.z + back.z) * 0.5f};
    const float dx = front.x - back.x, dy = front.y - back.y, dz = front.z - back.z;
    w->yaw = uint16_t(angleOf(dx, dz));
    // Nose up is negative: a rise of 9 over 90 gives about -1039 units. The cast goes through
    // int16_t because converting a negative float straight to an unsigned type is undefined.
    w->pitch = uint16_t(int16_t(-std::atan2(dy, std::sqrt(dx * dx + dz * dz)) * kRadToAngle));
    // Ground at both bogies, averaged; the roll lays the wagon on it.
    TlVector normal{0, 0, 0};
    float height = 0;
    int hits = 0;
    for (const TlVector* bogie : {&front, &back}) {
        const GroundInfo* g = getGroundInfo(bogie, 10.0f);
        if (g == nullptr || g->attribute < 0) continue;
        normal = {normal.x + g->normal.x, normal.y + g->normal.y, normal.z + g->normal.z};
        height += g->height;
        ++hits;
    }
    const float nl = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
    // If neither bogie found usable ground, the previous normal, height and roll stay in force.
    if (hits > 0 && nl > 0) {
        w->groundNormal = {normal.x / nl, normal.y / nl, normal.z / nl};
        w->groundHeight = height / float(hits);
        w->roll = rollOnGround(w->groundNormal, w->pitch, w->yaw);
    }
    // The bogies turn with the track under them.
    w->steering = int16_t(uint16_t(angleOf(ahead.x - front.x, ahead.z - front.z) - w->yaw));
    w->rearSteer = uint16_t(angleOf(back.x - behind.x, back.z - behind.z) - w->yaw);
    ownGroundAttitude(w);
    // The wagon is placed and not driven, so its velocity is the distance moved this frame;
    // railFinish derives the speed from it.
    w->velocity = {w->position.x - before.x, w->position.y - before.y, w->position.z - before.z};
    int32_t column = 0;
    walkPath(2, &column, &w->path, &w->node, &w->position);
    if (distTo(w->position, g_CarWork.position) < 800.0f && std::fabs(a->speed) > 0.6944f)
        RailSoundFlags |= w->kind <= 18 ? 0x2u : 0x8u;
    railFinish(w);
}

void crossingSoundEvent(EventNode* node, void*) {
    uint32_t* last = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(node) + sizeof(EventNode));
    uint32_t now = RailSoundFlags;
    // With the class at 0, bits 4 and 8 are dropped, so a wagon sound that was playing for those
    // lines gets its stop request below.
    if (CameraSurfaceClass == 0) now &= 0x3u;
    // Only changes make a sound. Going from 0x8 to 0x2 requests the start for bit 2 and the stop
    // for bit 8; bits 1 and 4 have a start sound only.
    const uint32_t on = now & ~*last, off = *last & ~now;
    if (on & 1) requestSE(461481, 1);
    if (on & 2) requestSE(133801, 0);
    if (off & 2) requestSE(199337, 0);
    if (on & 4) requestSE(527017, 1);
    if (on & 8) requestSE(2729, 0);
    if (off & 8) requestSE(68265, 0);
    *last = now;
    // Vehicles must raise their bits again before the next run, otherwise their sound counts as
    // ended.
    RailSoundFlags = 0;
}

// Finds the place on the track at the given straight-line distance from the point, not the
// distance along the rails. It works on copies of path and node, so the caller's stay unchanged.
// If the path is empty, leads to an empty one, or never gets far enough away, the result is the
// point itself.
void findPointAlongPath(int direction, const TlVector* point, int32_t path, int32_t node, float distance,
                        TlVector* out) {
    *out = *point;
    if (trafficPathCount(path) == 0) return;
    int32_t column = 0, p = path, i = node;
    walkPath(2, &column, &p, &i, point);
    TlVector prev = pointOf(p, i);
    // The limit ends the walk on a closed track that lies wholly within the distance.
    for (int steps = 0; steps < 4096; ++steps) {
        int32_t np = p, ni = i + (direction < 0 ? -1 : 1), nc = 0;
        advanceOnPath(&np, &ni, &nc);
        if (trafficPathCount(np) == 0) return;
        const TlVector cur = pointOf(np, ni);
        if (distTo(cur, *point) > distance) {
            TlVector a = prev, b = cur, mid = cur;
            float lastErr = 1e30f;
            // Halves the segment between the last two nodes until the error barely changes. With
            // nodes 30 and 50 away and 40 wanted, the tries are 40, 35, 37.5, 38.75 and so on
            // towards 40.
            for (int h = 0; h < 64; ++h) {
                mid = {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
                const float dm = distTo(mid, *point);
                const float err = std::fabs(dm - distance);
                if (std::fabs(lastErr - err) < 0.001f) break;
                lastErr = err;
                if (dm < distance)
                    a = mid;
                else
                    b = mid;
            }
            *out = mid;
            return;
        }
        prev = cur;
        p = np;
        i = ni;
    }
}

// Returns null without a truck or a free event. Unlike the other spawns here it does not call
// setupTrafficCar, so mass, view radius, colour and the body's basis pointer are filled in by
// hand.
TrafficCar* spawnTrailer(TrafficCar* truck, float factor) {
    if (truck == nullptr) return nullptr;
    auto* t = reinterpret_cast<TrafficCar*>(set_event_next(sizeof(TrafficCar), trailerEvent, &truck->event));
    if (t == nullptr) return nullptr;
    const EventNode header = t->event;
    *t = TrafficCar{};
    t->event = header;
    t->kind = (worldRand() & 1) ? 13 : 12;
    t->id = g_Traffic.nextCarId++;
    g_Traffic.carCount += 1;
    t->path = truck->path;
    t->node = truck->node;
    t->flags = kTcInRange | kTcMoving | kTcBody;
    t->mass = kTrafficKindTable[t->kind].mass;
    WorldBasis b{};
    // Only the yaw is used, so the trailer is set back horizontally, 100 units times the factor,
    // even when the truck is pitched.
    basisFromAngles(&b, 0, int16_t(truck->yaw), 0);
    t->position = {truck->position.x - b.forward.x * 100 * factor, truck->position.y,
                   truck->position.z - b.forward.z * 100 * factor};
    // It is set down on the road, not on the truck's height: a truck still bouncing on its
    // springs would otherwise drop its trailer from wherever it stood. A truck off the roads
    // (path 0) has no road point, so the ground under the trailer stands in for it.
    const float* roadPoint = t->path != 0 ? trafficPathPoint(t->path, t->node) : nullptr;
    const GroundInfo* g = t->path == 0 ? getGroundInfo(&t->position, 30.0f) : nullptr;
    if (roadPoint != nullptr) {
        t->position.y = roadPoint[1] + 1.0f;
    } else if (g != nullptr) {
        t->position.y = g->height + 1.0f;
    } else {
        t->position.y += 1.0f;
    }
    t->velocity = truck->velocity;
    t->pitch = truck->pitch, t->yaw = truck->yaw, t->roll = truck->roll;
    t->viewRadius = 60.0f;
    t->colour = -1;
    t->following = 1;
    t->ahead = truck;
    t->body.basis = &t->basis;
    truck->trailer = t;
    markPathNode(t->path, t->node);
    markPathNode(t->path, t->node + 1);
    syncCarBody(t, 0);
    return t;
}

void trailerEvent(EventNode* node, void*) {
    TrafficCar* t = reinterpret_cast<TrafficCar*>(node);
    if (!(t->flags & kTcInRange) || t->ahead == nullptr) {
        removeTrafficCar(t);
        return;
    }
    const TrafficCar* k = t->ahead;
    WorldBasis b{};
    basisFromAngles(&b, int16_t(k->pitch), int16_t(k->yaw), int16_t(k->roll));
    const float lift = k->suspensionLift + k->rollLift;
    const TlVector c = {k->position.x + b.up.x * lift - b.forward.x * 32.0f,
                        k->position.y + b.up.y * lift - b.forward.y * 32.0f,
                        k->position.z + b.up.z * lift - b.forward.z * 32.0f};
    // The truck's flags are taken over without the drawn and parked ones, and the three below are
    // then set whatever the truck has.
    t->flags = k->flags & ~(kTcDrawn | kTcParked);
    t->flags |= kTcInRange | kTcBody | kTcMoving;
    t->brake = k->brake;
    const TlVector before = t->position;
    // Starts from the body copy that railFinish wrote last frame, so a change made to the body
    // since then carries over into the trailer's motion.
    t->position = t->body.position;
    t->velocity = t->body.velocity;
    t->velocity.y -= 0.0735f;
    t->position = {t->position.x + t->velocity.x, t->position.y + t->velocity.y, t->position.z + t->velocity.z};
    if (const GroundInfo* g = getGroundInfo(&t->position, 30.0f); g != nullptr && g->attribute >= 0) {
        t->groundNormal = g->normal;
        t->groundHeight = g->height;
        if (t->position.y < g->height) {
            t->position.y = g->height;
            bounceOnGround(t);
        }
    }
    float dx = c.x - t->position.x, dy = c.y - t->position.y, dz = c.z - t->position.z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // After its free move the trailer is pulled back to exactly 100 units from the coupling, along
    // the line between them. This comes after the ground step, so the coupling has the last word
    // on height. At distance zero there is no direction, and the position is left alone.
    if (d > 0) { t->position = {c.x - dx / d * 100.0f, c.y - dy / d * 100.0f, c.z - dz / d * 100.0f}; }
    t->yaw = uint16_t(angleOf(dx, dz));
    t->pitch = uint16_t(int16_t(-std::atan2(dy, std::sqrt(dx * dx + dz * dz)) * kRadToAngle));
    const int32_t excess = int16_t(uint16_t(t->yaw - k->yaw));
    // The fold against the truck is limited to 0x3000, or 67.5 degrees. An excess of 0x3400 gives
    // a turn of 0x400 and leaves the yaw exactly at the limit.
    if (std::abs(excess) > 0x3000) {
        const int32_t turn = excess > 0 ? excess - 0x3000 : excess + 0x3000;
        const float a = float(turn) / kRadToAngle;
        const float rx = t->position.x - c.x, rz = t->position.z - c.z;
        // The yaw is atan2(x, z) of the coupling point seen from the trailer: taking `turn` off the
        // yaw turns the trailer's offset the same way, or the fold would grow every frame.
        t->position.x = c.x + rx * std::cos(a) - rz * std::sin(a);
        t->position.z = c.z + rx * std::sin(a) + rz * std::cos(a);
        t->yaw = uint16_t(t->yaw - turn);
    }
    t->roll = rollOnGround(t->groundNormal, t->pitch, t->yaw);
    ownGroundAttitude(t);
    // Measured from the start of the frame, so the pull of the coupling and the fold limit are
    // part of the velocity that applyTyreGrip works on.
    t->velocity = {t->position.x - before.x, t->position.y - before.y, t->position.z - before.z};
    applyTyreGrip(t);
    t->velocity = {t->velocity.x * 0.9998f, t->velocity.y * 0.9998f, t->velocity.z * 0.9998f};
    int32_t column = 0;
    if (trafficPathCount(t->path) > 0) walkPath(2, &column, &t->path, &t->node, &t->position);
    railFinish(t);
    // The attitude is rebuilt from the coupling each frame, so no spin may carry over; railFinish
    // alone would only have damped it.
    t->basis.angularVelocity = {0, 0, 0};
}
