#pragma once
// The customers' records, read by the people on foot: a spot of the course's spot tables
// and the customer event that runs one customer. Declared ahead of the customers module,
// which fills them; the fields are in the console's order.
#include <cstdint>

#include "game/core/EventList.h"
#include "game/world/CarWork.h"
#include "game/world/RaceWork.h"
#include "game/world/people/PersonWork.h"

enum CustomerSpotState : int32_t {
    kSpotUnused = -1,
    kSpotFree = 0,
    kSpotPresent = 1,
    kSpotBoardingRequested = 3,
    kSpotBoarded = 4,
    kSpotRiding = 5,
    kSpotLeft = 6,
    kSpotCounted = 7,
};

struct CustomerSpot {
    int32_t state;
    int32_t personType; // person kind - 23, -1 never used
    float x, y, z;
    int32_t pathPoint;
    int8_t destination[3];
    float routeDistance[3];
};

struct PickUpRing {
    int32_t pointCount;
    uint32_t colour;
    TlVector points[13];
    int32_t end;
};

struct CustomerEvent {
    EventNode header;
    CustomerSpot* spot;
    CarWork* taxi;
    PersonWork person;
    int32_t state; // 0-6
    float markerVelocity;
    float markerHeight;
    uint16_t markerSpin;
    uint16_t heading;
    TlVector position;
    float tripColour;
    const DestZone* destination;
    int32_t destinationSlot;
    PickUpRing ring;
};

// The arrow colours of a trip (red, green, blue), by int(4c).
inline constexpr float kTripArrowColours[5][3] = {
    {1.0f, 0.0f, 0.0f}, {1.0f, 0.4f, 0.0f}, {1.0f, 1.0f, 0.0f}, {0.7f, 1.0f, 0.1f}, {0.0f, 1.0f, 0.35f}};
