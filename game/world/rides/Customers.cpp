/*
 * Takes customers from a free spot on the map to delivery, and draws the ring, wall, arrow and
 * beacon that guide the player. initCustomers must run first: it builds the destination zones and
 * the spot table that the rest reads. After that two state machines work together: updateCustomers
 * walks the spots, creates a customer event near the taxi and grants or refuses boarding, while
 * customerEvent steps one customer through waiting, riding, giving up or drop-off, and removal.
 * They talk through the spot's state, and both change the taxi's control state in g_CarWork.
 */
#include "game/world/rides/Customers.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "game/core/GameLinks.h"
#include "game/core/EventList.h"
#include "game/world/citylife/Crowds.h"
#include "game/world/citylife/Roadside.h"
#include "game/world/hud/HudMessages.h"
#include "game/world/hud/RaceHud.h"
#include "game/world/scene/GameCamera.h"
#include "game/world/scene/SceneLight.h"
#include "game/world/minigames/BoxGames.h"
#include "game/world/people/PersonLinks.h"
#include "game/core/GameState.h"
#include "game/emulation/graphics/TevraLineMgr.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/graphics/TlModelData.h"
#include "game/engine/base/Log.h"
#include "game/world/CarWork.h"
#include "game/world/CourseCollision.h"
#include "game/world/RaceWork.h"
#include "game/world/WorldMath.h"
#include "game/world/WorldSound.h"
#include "game/world/people/PersonWork.h"
#include "game/world/people/Reactions.h"
#include "game/world/rides/GameClock.h"
#include "game/world/rides/RideTables.h"
#include "game/world/rides/SeatedPassenger.h"

CustomerEvent* BoxCustomerEvents[kBoxCustomerEvents] = {};
int32_t deliveredCount = 0;
uint8_t g_CustomerAboardFlag = 0;
// The despawn distance must stay above the spawn distance; otherwise a customer at the border
// would be removed and created again from frame to frame. initCustomers sets both for the course.
float g_SpawnDistance = 1100.0f;
float g_DespawnDistance = 1200.0f;
int32_t g_AlternationCounter = 0;
int32_t g_ArrowEnabled = 1;
int32_t g_WrongWayCounter = 0;
CustomerSpot* g_Spots = nullptr;
int32_t g_SpotCount = 0;
DestMarker g_DestMarker = {0.0f, 0, 0.5f, -1, 0};
DestBeacon g_DestBeacon;

namespace {

// g_Spots and the events' spot pointers point into this storage, so it must not grow or be
// replaced while events live.
std::vector<CustomerSpot> g_SpotWork;
// The spots that can still take a customer, in table order. A spot out of use never comes
// back into use (a customer appears only on a free spot, and only this walk frees one), so
// the frame walks these few rather than every row of the table. Taken again whenever the
// spots themselves are not those it was taken from.
struct LiveSpots {
    const CustomerSpot* spots = nullptr;
    int32_t count = -1;
    std::vector<int32_t> indices;
};
LiveSpots g_LiveSpots;

// Spots that go out of use after the list was taken stay in it; updateCustomers passes over them
// by their state.
const std::vector<int32_t>& LiveSpotIndices() {
    LiveSpots& l = g_LiveSpots;
    if (l.spots != g_Spots || l.count != g_SpotCount) {
        l.spots = g_Spots;
        l.count = g_SpotCount;
        l.indices.clear();
        for (int32_t i = 0; i < g_SpotCount; ++i)
            if (g_Spots[i].state != kSpotUnused) l.indices.push_back(i);
    }
    return l.indices;
}
std::vector<uint8_t> g_WallModel;
// Passed whole, by address, to the line strip drawing, so the order of the members matters. n
// counts segments: n + 1 points are stored, the last closing the outline.
struct WallOutline {
    int32_t n;
    TlColor colour;
    TlVector points[TevraLineStrip::kMaxPoints];
    int32_t end;
};
WallOutline g_WallOutline;
uint16_t g_ArrowPulse = 0;
bool g_HeapFullLogged = false;

bool CustomerInBox() { return play_mode == 2; }
bool InMini(int n) { return play_mode == 2 && mini_game_number == n; }
bool CustomerInArena() { return course_kind == COURSE_ARENA; }
bool InArcade() { return course_kind == COURSE_ARCADE; }
bool InOriginal() { return course_kind == COURSE_ORIGINAL; }
bool CustomerRealGame() { return game_mode == GAME_MODE_IN_GAME; }

float CustomerHorizontalDistance(const TlVector& a, const TlVector& b) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}
float Distance3(const TlVector& a, const TlVector& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Out-of-range indices are held to the ends of the path, and an empty path gives the origin, so
// callers may add offsets without checking first.
TlVector GuidePoint(int32_t index) {
    if (guidePath.points == nullptr || guidePath.count <= 0) return {0.0f, 0.0f, 0.0f};
    if (index < 0) index = 0;
    if (index >= guidePath.count) index = guidePath.count - 1;
    const float* p = guidePath.points + 3 * index;
    return {p[0], p[1], p[2]};
}

int32_t NearestGuidePoint(const TlVector& point) {
    int32_t index = 0;
    if (guidePath.points != nullptr && guidePath.count > 0)
        nearestPathPoint(0, guidePath.points, guidePath.count, &index, &point);
    return index;
}

// Gives -1 for a box game that has no spots of its own; initCustomers then works with an empty
// spot list.
int SpotTableOfGame() {
    if (play_mode == 2) {
        if (mini_game_number == 15) return kSpotsBox15;
        if (mini_game_number >= kFirstSpotBoxGame && mini_game_number < kFirstSpotBoxGame + kSpotBoxGames)
            return kSpotsBoxFirst + (mini_game_number - kFirstSpotBoxGame);
        return -1;
    }
    const bool alt = g_PlayerLayoutVariant == 1;
    if (play_mode == 1) return alt ? kSpotsOriginalAlt : kSpotsOriginal;
    return alt ? kSpotsArcadeAlt : kSpotsArcade;
}

// Zone id k is kept in record k + 1. Id -1, or one past the table, gets record 0, which
// initCustomers leaves with id -1 and radius 0, so the result is never null.
const DestZone* ZoneRecord(int id) {
    const int record = id + 1;
    if (record < 0 || record >= kDestZoneRecords) return &g_RaceWork.destZones[0];
    return &g_RaceWork.destZones[record];
}

int DestinationId(const CustomerEvent* c) { return c->destination != nullptr ? c->destination->id : -1; }

TlVector DestCentre(const CustomerEvent* c) {
    if (c->destination == nullptr) return {0.0f, 0.0f, 0.0f};
    return {c->destination->centreX, c->destination->centreY, c->destination->centreZ};
}

void ForgetBoxEvent(const CustomerEvent* c) {
    // The arena's list must not keep an event the heap has taken back.
    for (CustomerEvent*& e : BoxCustomerEvents) {
        if (e == c) e = nullptr;
    }
}

// The two outside references to the event are cleared before its memory goes back to the heap. The
// caller must not touch the event afterwards.
void RemoveEvent(CustomerEvent* c) {
    ForgetBoxEvent(c);
    if (g_CurrentPassenger == &c->person) g_CurrentPassenger = nullptr;
    kill_event(&c->header);
}

void HideHints() {
    hideCustomerHintA();
    hideCustomerHintB();
}

bool IsBoxSpecialKind(int kind) { return kind == 26 || kind == 32 || kind == 33 || kind == 38 || kind == 52; }
bool IsBoxSpotType(int type) { return type == 3 || type == 9 || type == 10 || type == 15 || type == 29; }

bool TaxiStopped() { return std::fabs(g_CarWork.speed) < 0.15f && std::abs(static_cast<int>(g_CarWork.yawRate)) < 16; }

// Extra boarding rules of box games 8 and 10, on top of the distance, speed and height checks in
// StateWaitAndBoard; in the other games it passes.
bool BoardingTest(const CustomerEvent* c) {
    if (InMini(8)) return g_RaceWork.racePhase != kRacePhaseDriving || IsBoxSpotType(c->spot->personType);
    if (InMini(10)) {
        if (g_RaceWork.racePhase != kRacePhaseDriving) return true;
        return TaxiStopped() && isInDestZone(&g_CarWork.position, getBoxTarget()) != 0;
    }
    return true;
}

bool RingTest(const CustomerEvent* c) {
    if (InMini(10) || InMini(14)) return true;
    if (InMini(8)) return IsBoxSpotType(c->spot->personType);
    return g_RaceWork.customerAboard == 0;
}

// Whether the ride's zone counts as reached, with the mini-games' own rules.
bool ZoneTest(const CustomerEvent* c, const TlVector& taxi) {
    const int id = DestinationId(c);
    if (InMini(11)) return getBoxTarget() == id && isInDestZone(&taxi, id);
    if (InMini(14)) return getBoxTarget() == id && isBoxPhaseReady() && isInDestZone(&taxi, id);
    if (InMini(10)) return isInDestZone(&taxi, getBoxTarget()) != 0;
    // In this game height alone decides, and the taxi's place on the map is not looked at.
    if (InMini(13)) return g_CarWork.position.y > 130.0f;
    if (InMini(15)) return id == 7 && getBoxTarget() == 7 && isInDestZone(&taxi, 7);
    return isInDestZone(&taxi, id) != 0;
}

// Largely follows the target rules of ZoneTest, so that the wall does not stand around a zone that
// is not the current target.
bool WallShown(const CustomerEvent* c) {
    const int id = DestinationId(c);
    if (InMini(10) || InMini(11)) return getBoxTarget() == id;
    if (InMini(14)) return getBoxTarget() == id && isBoxPhaseReady();
    if (InMini(15)) return getBoxTarget() == 7;
    return true;
}

void DrawArrowIfEnabled(const CustomerEvent* c, int inZone, float e) {
    if (g_ArrowEnabled) drawDestArrow(c->heading, inZone, e);
}

// Builds the wall from the zone's corners as one strip, plus the outline drawn with it. Everything
// is emptied first, so a zone without a polygon leaves n at 0 and DrawDestWall draws nothing.
void BuildWall(int zone) {
    g_WallModel.clear();
    g_WallOutline.n = 0;
    g_DestMarker.modelBuilt = 0;
    const std::vector<ZonePolygon>& zones = zoneRow(currentZoneRow());
    if (zone < 0 || static_cast<size_t>(zone) >= zones.size()) return;
    const std::vector<TlVector>& corners = zones[static_cast<size_t>(zone)].corners;
    const int n = static_cast<int>(corners.size());
    if (!NoDestMarkOption) {
        using namespace TlModelLayout;
        // Two vertices per corner and two more to close the loop: a zone of 5 corners needs 12.
        const int vertices = 2 * n + 2;
        g_WallModel.assign(kBuiltVertices + kVertexSize * static_cast<size_t>(vertices) + 16, 0);
        void* buffer = g_WallModel.data();
        tlBuildModelSetId(buffer, -1, 0);
        tlBuildModelStrip(buffer, 0, 1, kKindPackedColor, 0, 0, 0, 0, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0,
                          vertices);
        uint32_t white = 0xFFFFFFFFu;
        float packed;
        // The vertex call takes its colour as a float, so the bits are copied. A numeric
        // conversion would change them.
        std::memcpy(&packed, &white, 4);
        for (int k = 0; k <= n; ++k) {
            // At k = n the index wraps to corner 0, which joins the last side of the wall to the
            // first.
            const TlVector& p = corners[static_cast<size_t>(k % n)];
            const float u = 0.5f * static_cast<float>(k);
            tlBuildModelVertex(buffer, 2 * k, p.x, p.y, p.z, 0.0f, packed, 0.0f, u, 0.0f);
            // Bottom and top vertices alternate, the top 10 units up, which is the order a strip
            // needs to form upright quads.
            tlBuildModelVertex(buffer, 2 * k + 1, p.x, p.y + 10.0f, p.z, 0.0f, packed, 0.0f, u, 0.98f);
        }
        g_DestMarker.modelBuilt = 1;
    }
    // The closing point must also fit in the array, so a zone with too many corners is cut to
    // kMaxPoints - 1 segments, and its outline then stays open.
    const int points = n + 1 <= TevraLineStrip::kMaxPoints ? n : TevraLineStrip::kMaxPoints - 1;
    g_WallOutline.n = points;
    for (int k = 0; k <= points; ++k) g_WallOutline.points[k] = corners[static_cast<size_t>(k % n)];
    g_WallOutline.end = 0;
}

void DrawOutlineAt(float rise) {
    tlPushMatrix(nullptr);
    tlTranslate(0.0f, rise, 0.0f);
    tlDrawLineStrips(&g_WallOutline);
    tlPopMatrix(1);
}

void DrawDestWall(const CustomerEvent* c) {
    const int zone = DestinationId(c);
    // The model is rebuilt when the zone changes, not on each frame. The zone is remembered even
    // if nothing could be built, so a missing polygon is not looked up again by every draw.
    if (zone != g_DestMarker.cachedZone) {
        BuildWall(zone);
        g_DestMarker.cachedZone = zone;
    }
    if (g_WallOutline.n <= 0) return;
    const float pulse = g_DestMarker.pulse;
    // The pulse goes into bits 8-15, the green part, under a fixed alpha: a pulse of 0.5 gives
    // 127, so the colour is 0xDF007F00.
    g_WallOutline.colour = 0xDF000000u | (static_cast<uint32_t>(static_cast<int>(pulse * 255.0f) & 0xFF) << 8);
    tlPushMatrix(nullptr);
    if (!g_DestMarker.modelBuilt) {
        DrawOutlineAt(3.0f);
    } else {
        tlBuildModelColor(g_WallModel.data(), 0.0f, pulse, 0.0f);
        tlDrawModel(reinterpret_cast<uintptr_t>(g_WallModel.data()), 0);
        // Five outlines stand 10 units apart and climb with the phase: at 0.5 they are at 15, 25,
        // 35, 45 and 55. When the phase wraps, each lands where its lower neighbour was about to
        // arrive, so the climb looks endless.
        for (int k = 0; k < 5; ++k) DrawOutlineAt(g_DestMarker.phase * 10.0f + 10.0f + 10.0f * static_cast<float>(k));
    }
    tlPopMatrix(1);
}

// Creates the event for a spot that updateCustomers has already marked as present. The destination
// is one of the spot's three, chosen by the frame counter, so it depends on when the taxi comes
// near.
void SpawnCustomer(CustomerSpot* spot, int index) {
    const int slot = (g_RaceWork.customerFrame / kDestSlotFrames) % 3;
    const int id = spot->destination[slot];
    const DestZone* dest = ZoneRecord(id);
    // "Shoe Rack" is never a ride's destination: the neighbouring shop stands in.
    const int replaced = InArcade() && id == 11 ? 10 : InOriginal() && id == 2 ? 3 : -1;
    if (replaced >= 0) {
        for (int r = 1; r < kDestZoneRecords; ++r) {
            if (g_RaceWork.destZones[r].id == replaced) {
                dest = &g_RaceWork.destZones[r];
                break;
            }
        }
    }
    EventNode* node = set_event(sizeof(CustomerEvent), customerEvent);
    if (node == nullptr) {
        // The spot keeps its customer-present state with no customer, as the game always did.
        if (!g_HeapFullLogged) {
            Quelm::Base::Log("ZV", Quelm::Base::LOG_WARNING_1, "customer: event heap full, spot %d left empty", index);
            g_HeapFullLogged = true;
        }
        return;
    }
    auto* c = reinterpret_cast<CustomerEvent*>(node);
    // The clear starts after the EventNode header, which set_event has filled in; wiping that
    // would lose the event's place in its list.
    std::memset(reinterpret_cast<uint8_t*>(c) + sizeof(EventNode), 0, sizeof(CustomerEvent) - sizeof(EventNode));
    c->spot = spot;
    c->taxi = &g_CarWork;
    c->state = 0;
    c->destination = dest;
    c->destinationSlot = slot;
    initPerson(&c->person, spot->personType + 23, dest->id);
    const TlVector at{spot->x, spot->y, spot->z};
    placePerson(&c->person, &at);
    c->markerHeight = 35.0f;
    c->markerVelocity = 0.7f;
    c->markerSpin = 0;
    c->position = at;
    // Uses the distance to the destination listed in the slot, also when a neighbour stands in for
    // it.
    c->tripColour = tripColour(spot->routeDistance[slot]);
    if (InMini(8)) {
        c->tripColour = 1.0f;
        c->person.arenaTag = spot->destination[0];
        // The box list has a fixed size, so a spot past its end still gets its customer but isn't
        // listed.
        if (index < kBoxCustomerEvents) BoxCustomerEvents[index] = c;
    } else if (InMini(10) || InMini(12)) {
        c->tripColour = 0.0f;
        c->person.arenaTag = 0;
    } else if (InMini(11)) {
        c->person.arenaTag = spot->destination[0];
    } else {
        c->person.arenaTag = 0;
    }
}

// Counts consecutive frames of driving away from the route. One frame in another direction, or
// coming within the zone's radius, resets the count and hides both hints.
void WrongWayStep(CustomerEvent* c, float e) {
    const float radius = c->destination->radius;
    if (e <= radius) {
        g_WrongWayCounter = 0;
        HideHints();
        return;
    }
    if (isDrivingAway(g_CarWork.speed, g_CarWork.yaw, c->heading)) {
        ++g_WrongWayCounter;
        const int32_t n = g_WrongWayCounter;
        // The first hint comes at frame 150, later ones whenever (n - 149) divides by 360: at 509,
        // 869 and so on.
        if (!CustomerInBox() && (n == 150 || (n > 150 && (n - 149) % 360 == 0))) {
            const int32_t count = guidePath.count;
            const int32_t d1 = wrappedPathDifference(g_CarWork.roadPathIndex, c->destination->pathPoint, count);
            const int32_t d2 = wrappedPathDifference(c->spot->pathPoint, c->destination->pathPoint, count);
            // Opposite signs mean the taxi and the pick-up spot lie on different sides of the
            // destination, so it has been passed. With the spot at 10, the destination at 50 and
            // the taxi at 60, d1 is -10 and d2 is 40, giving hint B; a taxi at 30 gives hint A.
            if ((d1 < 0 && d2 > 0) || (d1 > 0 && d2 < 0))
                showCustomerHintB();
            else
                showCustomerHintA();
        }
    } else {
        g_WrongWayCounter = 0;
        HideHints();
    }
}

// Handles the customer from standing at the spot until seated. The spot's state says how far the
// boarding is: requested here, granted by updateCustomers, then started here.
void StateWaitAndBoard(CustomerEvent* c, float e) {
    CustomerSpot* spot = c->spot;
    PersonWork* p = &c->person;
    const int id = DestinationId(c);
    const TlVector centre = DestCentre(c);
    if (spot->state == kSpotBoarded) {
        startRide(c);
        // Moving the spot on at once makes startRide run a single time for a boarding.
        spot->state = kSpotRiding;
        // Once boarding is granted, customerEvent measures e to the destination, so this is the
        // way left to the zone's edge.
        setRemainingDistance(e - c->destination->radius);
        if (InOriginal()) locateOnSpecialPaths(&centre, -1);
        if (!(InMini(10) || InMini(11) || InMini(14) || InMini(15))) startDestBeacon(&centre);
    } else if (spot->state != kSpotRiding) {
        if (e > g_DespawnDistance) {
            // The spot is free again, so the customer can reappear when the taxi returns. The
            // return is needed because the event no longer exists.
            spot->state = kSpotFree;
            RemoveEvent(c);
            return;
        }
        // The limit is the ring's radius plus 30: a trip colour of 0 gives 130, and 1 gives 70.
        const float limit = 130.0f - 60.0f * c->tripColour;
        if (e < 500.0f && id != -1 && e < limit && std::fabs(g_CarWork.speed) <= 0.15f &&
            std::fabs(spot->y - g_CarWork.position.y) <= 50.0f && BoardingTest(c))
            spot->state = kSpotBoardingRequested;
        const int cam = getCameraMode();
        const bool camOk = cam == 0 || cam == 1 || cam == 2 || cam == 10 || cam == 11;
        if (camOk && id != -1 && RingTest(c) && e < 450.0f) tlDrawLineStrips(&c->ring);
    }
    if (p->state == kPersonGetIn) {
        if (((p->flags & kPersonDoorStepMask) >> kPersonDoorStepShift) == 1) {
            TlVector ground{centre.x, centre.y, centre.z};
            const GroundInfo* g = getGroundInfo(&ground, 20.0f);
            if (g != nullptr && g->attribute != -1) ground.y = g->height;
            // From here the event's position is the destination, on the ground where there is any,
            // no longer the pick-up spot.
            c->position = ground;
            if (!(InMini(8) || InMini(11))) g_CarWork.controlState = kCarControlReleaseRequested;
            g_CarWork.countingFlag = 1;
            g_WrongWayCounter = 0;
            // Bit 25 records that the door step was reached. The ride starts when this bit and the
            // ready flag are both set.
            p->flags |= 1ull << 25;
            g_GameLinks.set_replay_customer(id);
        }
        if (p->subState > 1) DrawArrowIfEnabled(c, 0, e);
        if ((p->flags & kPersonReady) && (p->flags & (1ull << 25))) {
            c->state = 2;
            // The step bits are cleared so that StateDropOff, which waits for the same value 1,
            // cannot react to the one left from boarding.
            p->flags &= ~kPersonDoorStepMask;
        }
    }
    if (InMini(8) && !IsBoxSpecialKind(p->kind) && (p->flags & kPersonFinished)) c->state = 6;
}

// Each frame of the ride ends in one of three ways: still under way, given up with the ride timer
// run out, or dropped off after a stop in the zone.
void StateRide(CustomerEvent* c, float e) {
    PersonWork* p = &c->person;
    const TlVector taxi{g_CarWork.position.x, 0.0f, g_CarWork.position.z};
    const float radius = c->destination->radius;
    if (!ZoneTest(c, g_CarWork.position)) {
        DrawArrowIfEnabled(c, 0, e);
        p->flags &= ~kPersonInZone;
        // The customer doesn't give up close to the goal: with a radius of 80, the taxi must be
        // more than 200 units away when the timer runs out.
        if (e > radius + 120.0f && g_RaceWork.rideTimer < 1) {
            g_CarWork.countingFlag = 2;
            c->state = 3;
        }
    } else {
        p->flags |= kPersonInZone;
        // The taxi must be inside the polygon and within the radius, nearly still in both speed
        // and turning. Once the time is up, a stop no longer counts as a delivery.
        if (e < radius && std::fabs(g_CarWork.speed) <= 0.15f && std::abs(static_cast<int>(g_CarWork.yawRate)) < 16 &&
            g_RaceWork.clockPhase != kClockPhaseTimeUp) {
            // The car is held from here until StateDropOff releases it at the get-out's door step.
            g_CarWork.controlState = kCarControlHeld;
            g_CarWork.countingFlag = 0;
            g_RaceWork.racePhase = kRacePhaseDropOff;
            int code;
            if (!CustomerInBox())
                code = 2 - finishRide(c);
            else
                code = g_RaceWork.gameClock > 0 ? 0 : 2;
            // The old code is masked out first, since OR alone would mix the two.
            p->flags = (p->flags & ~kPersonDeliveryMask) | (static_cast<uint64_t>(code) << kPersonDeliveryShift);
            requestSE(isBikeDriver(g_PlayerDriverIndex) ? kBikeDropOffSE : kCustomerBoardSE, 0);
            c->state = 4;
            g_WrongWayCounter = 0;
            if (!CustomerInBox()) HideHints();
            const TlVector centre = DestCentre(c);
            g_GameLinks.add_replay_destination(p->kind, p->stopId, code, getPersonSeed(), &centre);
        } else {
            DrawArrowIfEnabled(c, 1, e);
        }
    }
    const int cam = getCameraMode();
    if (cam >= 0 && cam <= 2 && e < 2000.0f && WallShown(c)) DrawDestWall(c);
    if (CustomerRealGame()) {
        WrongWayStep(c, e);
        // Becomes negative within the radius: 50 units from the centre of a radius of 80 gives
        // -30.
        setRemainingDistance(e - radius);
    }
    (void)taxi;
}

void StateGiveUp(CustomerEvent* c, float e) {
    PersonWork* p = &c->person;
    if (g_ArrowEnabled && ZoneTest(c, g_CarWork.position)) drawDestArrow(c->heading, 1, e);
    // The ride is closed once the person's own action has finished; until then the event stays in
    // this state.
    if (p->flags & kPersonFinished) {
        abandonRide(c);
        c->state = 6;
        // updateCustomers must see this state before customerEvent runs state 6, which overwrites
        // it. Otherwise g_CustomerAboardFlag would stay set and block later boardings.
        c->spot->state = kSpotLeft;
        g_CarWork.countingFlag = 0;
        g_RaceWork.racePhase = kRacePhaseDriving;
        g_WrongWayCounter = 0;
        if (!CustomerInBox()) HideHints();
        releaseDestWallModel();
    }
}

void StateDropOff(CustomerEvent* c) {
    PersonWork* p = &c->person;
    // The same door step value as in boarding, but during the get-out: the person is now clear
    // enough for the car to be released.
    if (p->state == kPersonGetOut && ((p->flags & kPersonDoorStepMask) >> kPersonDoorStepShift) == 1) {
        g_CarWork.controlState = kCarControlReleaseRequested;
        c->spot->state = kSpotLeft;
        g_RaceWork.racePhase = kRacePhaseDriving;
        c->state = 5;
        p->flags |= 1ull << 25;
        // The state moves to 5 in this same step, so a delivery is counted once.
        ++deliveredCount;
        releaseDestWallModel();
    }
}

} // namespace

// Rows 0 and 1 belong to the two city modes, and box games follow from row 2, so box game 5 reads
// row 7. Anything outside the table gives -1.
int currentZoneRow() {
    const int row = play_mode == 2 ? 2 + mini_game_number : play_mode;
    return row >= 0 && row < kZoneRows ? row : -1;
}

// The shorter signed way from a to b on a closed path of n points: from 95 to 5 with n = 100, -90
// becomes 10. A single wrap is applied, so both indices should lie within the path. With no path
// the plain difference is returned.
int32_t wrappedPathDifference(int32_t a, int32_t b, int32_t n) {
    int32_t d = b - a;
    if (n <= 0) return d;
    if (d > n / 2) d -= n;
    if (d < -n / 2) d += n;
    return d;
}

// Maps 2000 units or less to 0 and 19000 or more to 1, linear between: 10500 gives 0.5.
float tripColour(float routeDistance) {
    double c = (static_cast<double>(routeDistance) - 2000.0) / 17000.0;
    if (c < 0.0) c = 0.0;
    if (c > 1.0) c = 1.0;
    return static_cast<float>(c);
}

// Headings use 65536 units for a full turn, and the casts wrap the difference. Going forwards, the
// taxi drives away when it points more than about 112.5 degrees off the route. In reverse, it does
// so when its nose is within about 67.5 degrees of the route.
bool isDrivingAway(float speed, uint16_t taxiHeading, uint16_t routeHeading) {
    if (speed >= 0.0f) return static_cast<uint16_t>(taxiHeading - routeHeading - 20481) < 0x5FFF;
    return static_cast<uint16_t>(taxiHeading - routeHeading + 0x2FFF) <= 0x5FFE;
}

// Prepares a game's zones and spots. The zones must come first, because the spots' route distances
// are measured to the zone centres and path points.
void initCustomers() {
    drawPeopleDistances(course_kind);
    loadRideTables();
    // Destination zones of this game.
    RaceWork& r = g_RaceWork;
    // Records that no zone fills keep id -1, so a search for a real id passes them by.
    for (DestZone& z : r.destZones) z = {-1, 0.0f, 0.0f, 0.0f, 0, 0.0f};
    const std::vector<ZonePolygon>& zones = zoneRow(currentZoneRow());
    // The loop stops at the end of the fixed record table, so zones beyond it get no record.
    for (size_t k = 0; k < zones.size() && k + 1 < static_cast<size_t>(kDestZoneRecords); ++k) {
        const std::vector<TlVector>& corners = zones[k].corners;
        TlVector centre{0.0f, 0.0f, 0.0f};
        for (const TlVector& v : corners) {
            centre.x += v.x;
            centre.y += v.y;
            centre.z += v.z;
        }
        const float n = static_cast<float>(corners.size());
        centre.x /= n;
        centre.y /= n;
        centre.z /= n;
        float far = 0.0f;
        for (const TlVector& v : corners) far = std::fmax(far, Distance3(centre, v));
        DestZone& z = r.destZones[k + 1];
        z.id = static_cast<int32_t>(k);
        z.centreX = centre.x;
        z.centreY = centre.y;
        z.centreZ = centre.z;
        // The circle reaches past the farthest corner by a fifth: a farthest corner at 50 gives a
        // radius of 60. Distance checks use it, while the polygon decides whether the taxi is
        // inside.
        z.radius = 1.2f * far;
        z.pathPoint = NearestGuidePoint(centre);
    }
    // The spots: a working copy of the game's table, placed on the guide path.
    g_SpotWork.clear();
    const std::vector<CustomerSpot>* table = spotTable(SpotTableOfGame());
    // A copy is needed because states, path points and distances are written into the rows, and
    // the loaded table must stay as it was for the next game.
    if (table != nullptr) g_SpotWork = *table;
    for (CustomerSpot& s : g_SpotWork) {
        if (s.personType == -1) {
            s.state = kSpotUnused;
            continue;
        }
        s.state = kSpotFree;
        const TlVector at{s.x, s.y, s.z};
        s.pathPoint = NearestGuidePoint(at);
        for (int k = 0; k < 3; ++k) {
            const int id = s.destination[k];
            if (id < 0) {
                s.routeDistance[k] = 0.0f;
                continue;
            }
            const DestZone* z = ZoneRecord(id);
            const TlVector centre{z->centreX, z->centreY, z->centreZ};
            if (InOriginal()) {
                s.routeDistance[k] = routeDistance(&at, &centre, id == 26 ? 1 : -1);
            } else {
                // The road length is estimated at 300 units per path point plus the straight legs
                // at both ends: 20 points apart with legs of 150 and 250 gives 6400, which
                // tripColour turns into about 0.26.
                const int32_t d = wrappedPathDifference(s.pathPoint, z->pathPoint, guidePath.count);
                s.routeDistance[k] = 300.0f * static_cast<float>(std::abs(d)) +
                                     Distance3(GuidePoint(z->pathPoint), centre) +
                                     Distance3(GuidePoint(s.pathPoint), at);
            }
        }
    }
    g_Spots = g_SpotWork.empty() ? nullptr : g_SpotWork.data();
    g_SpotCount = static_cast<int32_t>(g_SpotWork.size());
    // The new table can have the same address and size as the old one, which LiveSpotIndices could
    // not tell apart, so its list is dropped by hand. It is taken again after the states are set,
    // so that unused rows stay out.
    g_LiveSpots = LiveSpots{};
    LiveSpotIndices();
    g_CustomerAboardFlag = 0;
    g_AlternationCounter = 0;
    deliveredCount = 0;
    r.customerFrame = 0;
    g_WrongWayCounter = 0;
    g_HeapFullLogged = false;
    for (CustomerEvent*& e : BoxCustomerEvents) e = nullptr;
    // The same zone number can mean another polygon on this course, so the wall built earlier must
    // not be reused.
    releaseDestWallModel();
    requestDestinationPanel(3);
    g_GetInCutSceneFlags = 0;
    const bool noArrowGame = InMini(4) || InMini(10) || InMini(11) || InMini(12) || InMini(14) || InMini(15);
    g_ArrowEnabled = noArrowGame ? 0 : (NoArrowsOption ? 0 : 1);
    g_SpawnDistance = InOriginal() ? 700.0f : 1100.0f;
    g_DespawnDistance = InOriginal() ? 750.0f : 1200.0f;
}

// The frame's walk over the spots: creates customers near the taxi, decides boarding requests and
// notes when the passenger has left. The frame counters move on after the loop, so all spots see
// the same values.
void updateCustomers() {
    RaceWork& r = g_RaceWork;
    const TlVector taxi = g_CarWork.position;
    for (const int32_t i : LiveSpotIndices()) {
        CustomerSpot* s = &g_Spots[i];
        switch (s->state) {
        case kSpotFree: {
            if (InOriginal()) {
                // Half the spots are tested per frame: with an even counter the even ones are
                // skipped, and they get their turn on the next frame.
                if ((i & 1) == (g_AlternationCounter & 1)) break;
            } else if (wrappedPathDifference(s->pathPoint, g_CarWork.roadPathIndex, guidePath.count) > 7) {
                break;
            }
            const float limit = InMini(8) ? 1500.0f : g_SpawnDistance;
            if (CustomerHorizontalDistance({s->x, s->y, s->z}, taxi) < limit) {
                s->state = kSpotPresent;
                SpawnCustomer(s, i);
            }
            break;
        }
        case kSpotBoardingRequested: {
            const bool clockRuns = r.clockPhase != kClockPhaseTimeUp;
            const bool boxRule = InMini(10) || InMini(11) || InMini(14);
            // The flag is set inside this same walk, so if two spots ask in one frame the first in
            // the table wins. Box games 10, 11 and 14 board whether or not the flag is set.
            const bool board = boxRule ? clockRuns : (g_CustomerAboardFlag == 0 && clockRuns);
            if (board) {
                s->state = kSpotBoarded;
                g_CarWork.controlState = kCarControlHeld;
                requestSE(kCustomerBoardSE, 0);
                g_CustomerAboardFlag = 1;
            } else {
                // Back to present, so the event can ask again while the taxi stays by the spot.
                s->state = kSpotPresent;
            }
            break;
        }
        case kSpotLeft:
            g_CustomerAboardFlag = 0;
            s->state = kSpotCounted;
            break;
        default: break;
        }
    }
    ++r.customerFrame;
    ++g_AlternationCounter;
    drawDestinationPanel(g_AnnouncedDestination);
    ++g_PeopleFrameCounter;
}

// Picks the point the arrow should lead to, which is often a nearer point on the road and not the
// destination itself. The event must have a destination, since the Arcade branch reads its path
// point.
void customerRoutingTarget(const CustomerEvent* c, TlVector* out) {
    const TlVector centre = DestCentre(c);
    const TlVector& taxi = g_CarWork.position;
    const int32_t n = g_CarWork.roadPathIndex;
    if (InOriginal()) {
        guidePoint(out);
        return;
    }
    if (CustomerInArena()) {
        if (mini_game_number == 6) {
            // Aims 60 path points ahead of the taxi and stops at the path's last point.
            const int32_t k = n + 60;
            *out = GuidePoint(k >= guidePath.count ? guidePath.count - 1 : k);
        } else if (mini_game_number == 13) {
            const float y = taxi.y;
            // The target is chosen by the taxi's height, with its position on the map telling
            // apart the places where the climb moves on to the next stretch.
            if (y >= 140.0f)
                *out = GuidePoint(guidePath.count - 1);
            else if (y > 70.0f && taxi.x < -750.0f)
                *out = GuidePoint(200);
            else if (y > 0.0f && y < 70.0f && taxi.z < -500.0f)
                *out = GuidePoint(100);
            else
                *out = GuidePoint(y >= 70.0f ? 172 : 70);
        } else if (mini_game_number == 3) {
            getBoxTargetPoint(out);
        } else {
            *out = centre;
        }
        return;
    }
    // The Arcade city: fixed points lead out of the areas whose roads wind.
    const int id = DestinationId(c);
    const int32_t area = g_CarWork.areaIndex;
    bool set = false;
    if (area == 4 && id > 3) {
        *out = {6849.0f, -1199.0f, 12186.0f};
        set = true;
    } else if (area == 17 && id > 25) {
        *out = {-9372.0f, -650.0f, -11589.0f};
        set = true;
    } else if (area == 17 && id == 25 && !(n >= 130 && n <= 140)) {
        *out = centre;
        set = true;
    }
    // Tested after the area rules, so on this stretch of road its point replaces the one they
    // chose.
    if (n >= 130 && n <= 140 && id >= 15) {
        *out = {12122.0f, -1149.0f, 718.0f};
        set = true;
    }
    if (set) return;
    const int32_t d = wrappedPathDifference(n, c->destination->pathPoint, guidePath.count);
    // Ten or more path points away, the arrow leads three points along the shorter way round.
    // Nearer than that it points straight at the destination.
    if (((id == 1 || id == 2) && area == 1) || std::abs(d) >= 10) {
        int32_t k = d >= 1 ? n + 3 : n - 3;
        // The double modulo wraps both ends: with 100 points, -2 becomes 98.
        if (guidePath.count > 0) k = ((k % guidePath.count) + guidePath.count) % guidePath.count;
        *out = GuidePoint(k);
    } else {
        *out = centre;
    }
}

// One frame of one customer: finds the distance that matters now, updates the person, then runs
// the event's state. The person goes first, so the state functions read flags from this frame.
void customerEvent(EventNode* node, void*) {
    auto* c = reinterpret_cast<CustomerEvent*>(node);
    CustomerSpot* spot = c->spot;
    if (spot == nullptr || c->destination == nullptr) {
        RemoveEvent(c);
        return;
    }
    const TlVector p{g_CarWork.position.x, 0.0f, g_CarWork.position.z};
    TlVector t{c->position.x, 0.0f, c->position.z};
    // Before boarding the distance is measured to the spot, during boarding and the ride to the
    // destination, and afterwards to the event's position. Heights are set to 0 because e is a
    // distance on the map.
    if (c->state < 2 && spot->state != kSpotBoarded) t = {spot->x, 0.0f, spot->z};
    if (spot->state == kSpotBoarded || spot->state == kSpotRiding) {
        TlVector r;
        customerRoutingTarget(c, &r);
        int16_t routeHeading = 0;
        atan2ToAngle(&routeHeading, -(r.x - p.x), r.z - p.z);
        int16_t heading = static_cast<int16_t>(c->heading);
        // The heading is turned gradually towards the route, so the arrow swings round instead of
        // jumping when the target point changes.
        turnAngleTowards(routeHeading, &heading, 0.08f);
        c->heading = static_cast<uint16_t>(heading);
        g_PassengerRecord.heading = c->heading;
        t = {c->destination->centreX, 0.0f, c->destination->centreZ};
    }
    const float e = CustomerHorizontalDistance(t, p);
    if (spot->state != kSpotUnused) {
        if (c->state == 2) ridingStep(c);
        updateCustomerPerson(c, &p, e);
    }
    switch (c->state) {
    case 0: {
        TlVector at{spot->x, spot->y, spot->z};
        const GroundInfo* g = getGroundInfo(&at, 20.0f);
        // Where no ground is found, the height from the table is kept.
        if (g != nullptr && g->attribute != -1) at.y = g->height;
        c->position = at;
        if (InMini(8)) c->tripColour = 1.0f;
        if (InMini(12)) c->tripColour = 0.0f;
        // A longer trip gives a higher colour index and a smaller ring: a trip colour of 0.5 gives
        // index 2 and radius 70. Index 4 is reached at exactly 1.
        buildPickUpRing(&c->ring, &at, static_cast<int>(4.0f * c->tripColour), 100.0f - 60.0f * c->tripColour);
        c->state = 1;
        break;
    }
    case 1: StateWaitAndBoard(c, e); break;
    case 2: StateRide(c, e); break;
    case 3: StateGiveUp(c, e); break;
    case 4: StateDropOff(c); break;
    case 5:
        // A delivered customer walks off and keeps its event until the list is emptied at
        // the end of the game: its get-out ends without the finished bit.
        if (c->person.state == kPersonGetOut && (c->person.flags & kPersonFinished)) c->state = 6;
        break;
    case 6:
        spot->state = kSpotUnused;
        g_DriverWork.flags &= ~kDriverPassengerAboard;
        startDriverReaction(kReactionRest, nullptr, 0);
        // Comes last because it frees the event; the spot and the driver are settled before it.
        RemoveEvent(c);
        break;
    default: break;
    }
}

// The phase runs from 0 to 1 in 20 steps. The pulse swings between 0.25 and 0.75 over 32 steps,
// since 32 times 2048 is a full turn of 65536.
void updateMarkerPulse() {
    DestMarker& m = g_DestMarker;
    m.phase += 0.05f;
    m.phase -= std::floor(m.phase);
    m.pulseAngle = static_cast<uint16_t>(m.pulseAngle + 2048);
    m.pulse = 0.5f + 0.25f * std::sin(static_cast<float>(m.pulseAngle) * (6.2831853f / 65536.0f));
}

void resetDestMarker() {
    // No real zone is -1, so the next draw of a ride's wall builds it again.
    g_DestMarker.cachedZone = -1;
    g_DestMarker.modelBuilt = 0;
}

const void* getDestWallModel() { return g_WallModel.empty() ? nullptr : g_WallModel.data(); }

void releaseDestWallModel() {
    g_WallModel.clear();
    g_WallOutline.n = 0;
    g_DestMarker.cachedZone = -1;
    g_DestMarker.modelBuilt = 0;
}

// Tests the polygon itself, not the circle kept in the zone records. A null position or a zone
// outside the current row counts as not inside.
int isInDestZone(const TlVector* position, int zone) {
    const std::vector<ZonePolygon>& zones = zoneRow(currentZoneRow());
    if (position == nullptr || zone < 0 || static_cast<size_t>(zone) >= zones.size()) return 0;
    const ZonePolygon& z = zones[static_cast<size_t>(zone)];
    return pointInPolygon(position, z.xz.data(), static_cast<int32_t>(z.corners.size())) ? 1 : 0;
}

int isInZoneOf(const TlVector* position, int zone) { return isInDestZone(position, zone); }

void buildPickUpRing(PickUpRing* ring, const TlVector* centre, int colourIndex, float radius) {
    if (colourIndex < 0) colourIndex = 0;
    if (colourIndex > 4) colourIndex = 4;
    ring->pointCount = 12;
    ring->colour = kPickUpRingColours[colourIndex];
    // Raises the height at which the ground is probed outside Arcade; the ring falls back to the
    // centre's height, without this lift.
    const float lift = InArcade() ? 0.0f : 40.0f;
    for (int k = 0; k < 12; ++k) {
        // Twelve steps of 5461 make 65532, just short of a full turn, so the ring is closed below
        // by copying its first point.
        const float a = static_cast<float>(k * 5461) * (6.2831853f / 65536.0f);
        TlVector q{centre->x + radius * std::sin(a), centre->y + lift, centre->z + radius * std::cos(a)};
        const GroundInfo* g = getGroundInfo(&q, 5.0f);
        // Ground more than 50 units below the centre is refused, so a ring beside a drop stays
        // level there instead of hanging down.
        const bool ground = g != nullptr && g->attribute != -1 && g->height >= centre->y - 50.0f;
        q.y = (ground ? g->height : centre->y) + 3.0f;
        ring->points[k] = q;
    }
    ring->points[12] = ring->points[0];
    ring->end = 0;
}

// Sets the beacon up for a new ride but leaves it hidden; drawDestBeacon decides when it rises.
void startDestBeacon(const TlVector* position) {
    DestBeacon& b = g_DestBeacon;
    b.destination = *position;
    b.state = kBeaconHidden;
    b.size = 100.0f;
    b.spin = 0;
    b.bob = 0;
    b.t = 0.0f;
    b.position = *position;
    if (course_kind == COURSE_ARCADE)
        b.destinationArea = findAreaArcade(position, -1);
    else if (course_kind == COURSE_ORIGINAL)
        b.destinationArea = findAreaOriginal(position, -1);
    else
        b.destinationArea = -1;
}

// Steps the beacon and draws it: it flies from the taxi to the destination, hovers there, and
// comes back when the destination goes out of view or the areas rule it out. It moves once per
// call, so it stands still in frames when it isn't called.
void drawDestBeacon(int inZone, float distance) {
    DestBeacon& b = g_DestBeacon;
    const int32_t area = g_CarWork.areaIndex;
    const bool areasAllow =
        !((area == 0 || area == 1) && b.destinationArea > 1) && !(area < 13 && b.destinationArea == 14);
    if (b.state == kBeaconHidden) {
        bool raise = inZone != 0;
        if (!raise) {
            const bool anyDistance =
                CustomerInArena() && (mini_game_number == 1 || mini_game_number == 3 || mini_game_number == 10 ||
                                      mini_game_number == 11 || mini_game_number == 13);
            const float near = CustomerInArena() ? 1000.0f : 1200.0f;
            raise = (anyDistance || distance < near) && inFrustumWorld(&b.destination, -25.0f) && areasAllow;
        }
        if (raise) {
            b.state = kBeaconRising;
            b.t = 0.0f;
            const TlVector start{g_CarWork.position.x, g_CarWork.position.y + 100.0f, g_CarWork.position.z};
            // The curve is fixed at launch: from 100 above the taxi to 150 above the destination,
            // with the inner points pulling it upwards at both ends. Later driving doesn't bend
            // it.
            b.curve[0] = start;
            b.curve[1] = {start.x, start.y + 200.0f, start.z};
            b.curve[2] = {b.destination.x, b.destination.y + 400.0f, b.destination.z};
            b.curve[3] = {b.destination.x, b.destination.y + 150.0f, b.destination.z};
            if (!CustomerInArena() || (mini_game_number >= 5 && mini_game_number <= 9) || mini_game_number == 13)
                requestSE(kBeaconSE, 0);
        }
    } else if (!inZone && b.state != kBeaconReturning && (!areasAllow || !inFrustumWorld(&b.destination, 0.0f))) {
        b.state = kBeaconReturning;
    }
    switch (b.state) {
    case kBeaconRising:
        // The flight takes about 40 steps. Holding t at 1 makes it end exactly on the last curve
        // point, where the hovering starts.
        b.t += 0.025f;
        if (b.t >= 1.0f) {
            b.t = 1.0f;
            b.state = kBeaconHovering;
        }
        bezier3(b.curve, &b.position, b.t);
        break;
    case kBeaconHovering:
        b.bob = static_cast<uint16_t>(b.bob + 512);
        b.spin = static_cast<uint16_t>(b.spin + 512);
        b.position = b.curve[3];
        b.position.y += 10.0f * std::cos(static_cast<float>(b.bob) * (6.2831853f / 65536.0f));
        break;
    case kBeaconReturning: {
        const TlVector home{g_CarWork.position.x, g_CarWork.position.y + 100.0f, g_CarWork.position.z};
        // Closes a tenth of the gap per step towards the taxi's current place: a gap of 1000
        // becomes 900, then 810. It hides at less than 1 unit, so behind a moving taxi it trails
        // along until the taxi has almost stopped.
        b.position.x += (home.x - b.position.x) * 0.1f;
        b.position.y += (home.y - b.position.y) * 0.1f;
        b.position.z += (home.z - b.position.z) * 0.1f;
        b.size = std::fmax(100.0f, b.size - 50.0f);
        if (Distance3(b.position, home) < 1.0f) b.state = kBeaconHidden;
        break;
    }
    default: break;
    }
    // Growing from 100 to 600 takes 20 steps; the way back shrinks it twice as fast.
    if (b.state == kBeaconRising || b.state == kBeaconHovering) b.size = std::fmin(600.0f, b.size + 25.0f);
    if (b.state == kBeaconHidden) return;
    tlPushMatrix(nullptr);
    tlTranslate(b.position.x, b.position.y, b.position.z);
    tlRotateY(static_cast<TlAngle>(b.spin));
    tlScale(b.size, b.size, b.size);
    tlDrawModel(kArrowModel, 1);
    tlPopMatrix(1);
}

void drawDestArrow(uint16_t heading, int inZone, float distance) {
    if (replay_flag != 0) return;
    if (game_mode != GAME_MODE_IN_GAME && getCameraMode() != 0) return;
    static constexpr float kColours[5][3] = {
        {1.0f, 0.0f, 0.0f}, {1.0f, 0.4f, 0.0f}, {1.0f, 1.0f, 0.0f}, {0.7f, 1.0f, 0.1f}, {0.0f, 1.0f, 0.35f}};
    float colour[3];
    float scale = 12.2f;
    if (distance >= 1800.0f) {
        for (int k = 0; k < 3; ++k) colour[k] = kColours[4][k];
    } else {
        // Places the distance on the five-colour scale, from red at 200 or less to green at 1800:
        // 1200 gives 2.5, halfway between the third and fourth colours.
        float m = (distance - 200.0f) / 1600.0f * 4.0f;
        if (m < 0.0f) m = 0.0f;
        // Held to 3 so that the next colour, i + 1, stays inside the table.
        const int i = m >= 4.0f ? 3 : static_cast<int>(m);
        const float f = m - static_cast<float>(i);
        for (int k = 0; k < 3; ++k) colour[k] = kColours[i][k] + (kColours[i + 1][k] - kColours[i][k]) * f;
        // The pulse quickens on approach: at 500 units it adds 1588 per frame, about 41 frames a
        // beat, and at 200 units 1888, about 35. The size then swings between roughly 11.3 and
        // 17.9.
        g_ArrowPulse = static_cast<uint16_t>(g_ArrowPulse + static_cast<int32_t>(1800.0f - distance + 288.0f));
        scale = 12.2f * (1.2f + 0.27f * std::sin(static_cast<float>(g_ArrowPulse) * (6.2831853f / 65536.0f)));
    }
    // Called before the in-zone return, so the beacon keeps moving while the taxi is in the zone
    // and the sign replaces the arrow.
    drawDestBeacon(inZone, distance);
    if (inZone) {
        const int32_t frame = g_RaceWork.customerFrame;
        // The sign blinks, shown for 27 of every 32 frames. Its first argument switches within a
        // cycle of 128 frames: 0 up to frame 62, 1 after it.
        if ((frame & 31) < 27) drawDestinationSign((frame & 127) > 62 ? 1 : 0, non_japanese_flag == 0 ? 1 : 0);
        return;
    }
    // The camera's yaw as it looks: the chase camera sets its angle triple only on a cut and
    // films from its eye toward its target, so the triple can lag far behind the view.
    const TlVector& eye = g_CameraWork.outEye;
    const TlVector& target = g_CameraWork.outTarget;
    int16_t yaw = 0;
    // Uses the same sign convention as the route heading in customerEvent, so the two angles can
    // be subtracted.
    atan2ToAngle(&yaw, -(target.x - eye.x), target.z - eye.z);
    TlVector sceneLight{};
    // The scene's light is saved before the arrow sets its own, so that it can be put back after
    // the draw.
    tlGetLightDirection(&sceneLight);
    tlPushMatrix(nullptr);
    tlLoadIdentity();
    // Without the view the camera looks along -z: ahead of it is negative z. The arrow model
    // points along its own +z, so the half turn brings a heading straight ahead to -z.
    tlTranslate(0.0f, 2.5f, -8.7f);
    tlRotateY(static_cast<TlAngle>(static_cast<uint16_t>(heading - static_cast<uint16_t>(yaw) - 0x8000)));
    tlScale(scale, scale, scale);
    tlSetColor(colour[0], colour[1], colour[2]);
    tlSetLightDirectionXYZ(-0.15f, -0.4f, 0.5f);
    // While the beacon is out, the arrow is drawn half transparent.
    if (g_DestBeacon.state != kBeaconHidden)
        tlDrawModelNoViewAlpha(kArrowModel, 0.5f);
    else
        tlDrawModelNoView(kArrowModel);
    tlPopMatrix(1);
    // The tint and the light are the arrow's own: the course and cars drawn after it in the
    // frame keep the scene's.
    tlSetLightDirection(&sceneLight);
    applySceneColors();
}
