#pragma once
// The models of the 22 traffic kinds: console addresses in the common model image (the
// rail vehicles' also in the course model image), read from "tables/traffic.tbl" together
// with the paints the random body colours index. A row naming an address outside the image
// loaded at that moment refuses the whole file: nothing of it is drawn.
#include <cstdint>
#include <string>
#include <vector>

#include "game/emulation/graphics/TlTypes.h"

constexpr int kTrafficLevels = 2;      // 0 near, 1 far
constexpr int kTrafficLampModels = 3;  // signal, brake, signal and brake
constexpr int kTrafficWheelModels = 3; // axles (rail vehicles: front and back bogie)
constexpr int kTrafficColours = 32;
constexpr int kTrafficAdverts = 4;
constexpr uint32_t kTrafficModelRowBytes = 188;
constexpr uint32_t kTrafficPaintBytes = 12;

struct TrafficWheel {
    uint32_t model;
    TlVector axle; // x, height, z in the body frame
};

struct TrafficKindModels {
    uint32_t body[kTrafficLevels];
    uint32_t shadow[kTrafficLevels];
    uint32_t part[kTrafficLevels];                         // further body parts, 0 none
    uint32_t lamps[2][kTrafficLevels][kTrafficLampModels]; // side 1, side 2
    TrafficWheel wheels[kTrafficWheelModels];              // near level only
    uint32_t flares[2];                                    // rail vehicles' headlight flares
    TlVector flarePoint;                                   // body frame; the second flare mirrors x
    uint8_t colours[kTrafficColours];                      // rows of the paint table
    uint32_t adverts[kTrafficAdverts];                     // the bus's advertisement models
};

struct TrafficPaint {
    float r, g, b;
};

// Parses the model table file against the model images loaded now; false with *errors
// naming the faults (and no models) when the file is malformed or a row names an address
// outside them.
bool set_traffic_models(std::vector<uint8_t> bytes, std::vector<std::string>* errors);
void clear_traffic_models();
// The kind's models, null when no table is loaded or the kind is out of range.
const TrafficKindModels* trafficKindModels(int kind);
// A paint of the table, null when none.
const TrafficPaint* trafficPaint(int colour);
// The model drawn on the turntables of the cable cars (course model image).
constexpr uint32_t kTurntableModel = 0x0C62A1E8u;
