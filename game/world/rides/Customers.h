#pragma once
// Customers: the spots of the course and the destination zones, the per-game placement, the
// spot walk that spawns a customer when the taxi comes near, the customer event with its
// seven states (place, wait and board, ride, give up, drop off, walk off, remove), and the
// markers of a ride: the pick-up ring, the destination wall, the beacon and the arrow.
#include <cstdint>

#include "game/emulation/graphics/TlTypes.h"
#include "game/world/CustomerWork.h"

struct EventNode;

constexpr int kBoxCustomerEvents = 5;
extern CustomerEvent* BoxCustomerEvents[kBoxCustomerEvents];
extern int32_t deliveredCount; // customers that got out at their destination this game
extern uint8_t g_CustomerAboardFlag;
extern float g_SpawnDistance;
extern float g_DespawnDistance;
extern int32_t g_AlternationCounter;
extern int32_t g_ArrowEnabled;
extern int32_t g_WrongWayCounter;

// The spots of the current game (a working copy of the game's spot table).
extern CustomerSpot* g_Spots;
extern int32_t g_SpotCount;

// The pulse of the destination marks and the wall built for the current zone.
struct DestMarker {
    float phase;
    uint16_t pulseAngle;
    float pulse;
    int32_t cachedZone; // -1: the wall is rebuilt at its next draw
    int32_t modelBuilt; // the wall model holds the cached zone (the mark option is on)
};
extern DestMarker g_DestMarker;

enum DestBeaconState : int32_t {
    kBeaconHidden = 0,
    kBeaconRising = 1,
    kBeaconHovering = 2,
    kBeaconReturning = 3,
};
struct DestBeacon {
    int32_t state;
    TlVector destination;
    int32_t destinationArea;
    TlVector position;
    TlVector curve[4]; // the rise from above the taxi to the destination
    float t;
    float size;
    uint16_t spin;
    uint16_t bob;
};
extern DestBeacon g_DestBeacon;

constexpr int32_t kCustomerBoardSE = 681;
constexpr int32_t kBikeDropOffSE = 0x308A9;
constexpr int32_t kBeaconSE = 0x805A9;
constexpr uint32_t kArrowModel = 0x0C46BAB8u;
constexpr int32_t kDestSlotFrames = 600;
inline constexpr uint32_t kPickUpRingColours[5] = {0x7FBF0000u, 0x7F9F3F00u, 0xDF7F7F00u, 0xDF5F7F08u, 0xDF007F1Fu};

// The zone row of the current game (play mode + mini-game number).
int currentZoneRow();
// Index difference b - a on a path of n points, brought into -n/2..n/2.
int32_t wrappedPathDifference(int32_t a, int32_t b, int32_t n);
float tripColour(float routeDistance);

void initCustomers();
void updateCustomers();
void customerEvent(EventNode* node, void* unused);
void updateMarkerPulse();
void resetDestMarker();
int isInDestZone(const TlVector* position, int zone);
int isInZoneOf(const TlVector* position, int zone);
void buildPickUpRing(PickUpRing* ring, const TlVector* centre, int colourIndex, float radius);
void startDestBeacon(const TlVector* position);
void drawDestBeacon(int inZone, float distance);
void drawDestArrow(uint16_t heading, int inZone, float distance);
// The wall model (null while none is built); race starts and the mini-games release it.
const void* getDestWallModel();
void releaseDestWallModel();
// The routing target of a ride for the taxi's position (arcade rules, arena points or the
// Original city's route finder).
void customerRoutingTarget(const CustomerEvent* customer, TlVector* out);
// The wrong-way rule: whether the taxi drives away from the routing heading.
bool isDrivingAway(float speed, uint16_t taxiHeading, uint16_t routeHeading);
