#pragma once
// The player taxi's race set-up: the per-driver handling tables (wheel mounts, body contact
// points, model lists), the suspension sets, the engine-sound channels, the three special
// moves the touch controls and controller triggers call, and the small accessors the touch
// pad and the flow use. The record itself and its neighbouring words are in CarWork.h.
#include <cstdint>

#include "game/world/CarWork.h"

// Handling sets: drivers 0..3, then the bike.
constexpr int kHandlingSets = 5;
constexpr int kBikeHandlingSet = 4;
constexpr int kHandlingPointFloats = kCarWheels * 3;

// Table A: wheel mount points, (x, y, z) per wheel in wheel order (front has positive z).
extern const float kWheelMountTable[kHandlingSets][kHandlingPointFloats];
// Table B: body contact points for pitch, roll and the wall sweep (same order and signs).
extern const float kContactPointTable[kHandlingSets][kHandlingPointFloats];
// Table C: console addresses of the models in the common model image. A car set: wheels
// 0..3, body, lights unlit, brake lights lit, driver with a passenger, driver alone, four
// further parts, the body seen from the front. The bike set: front wheel twice, rear wheel
// twice, body, rider with a passenger, rider alone (the rest 0).
extern const uint32_t kModelListTable[kHandlingSets][kCarModelEntries];

enum CarModelSlot : int {
    kModelBody = 4,
    kModelLightsOff = 5,
    kModelLightsOn = 6,
    kModelDriverCarrying = 7,
    kModelDriverAlone = 8,
    kModelFrontBody = 13,
    kBikeModelBody = 4,
    kBikeModelRiderCarrying = 5,
    kBikeModelRiderAlone = 6,
};

extern const CarSuspension kCarSuspensionSet;
extern const CarSuspension kBikeSuspensionSet;

// The handling set of a driver index: 0..3 their own, anything above 3 the bike; a
// negative index (never written by the game, but the word is restored from snapshots)
// takes driver 0's set rather than reading before the tables.
int handlingSetOf(int32_t driverIndex);

// Words the set-up reads, written by the race and demo set-ups from the front end's choices:
// the speedometer option and the Arcade city's start mode.
extern uint8_t SpeedometerOptionByte;
extern int32_t PlayerStartMode;
constexpr int32_t kStartModeStandard = 0;  // road-path point 100
constexpr int32_t kStartModeAlternate = 1; // "Another Day": beside point 2 (else the last point)
constexpr int32_t kStartModeDemo = 2;      // the demo set's start point

// Race set-up of the car (race, demo and replay set-up).
void initPlayerCar();
// Engine-sound channels from the effect-volume option; clears the engine-sound state.
void initEngineSound();

// The special moves.
void zorkyDash();
void superDrift();
void ultraDash();

// What the touch pad and the flow read and set.
float getPlayerSpeed();
int getPlayerGear();
void setPlayerGear(int gear);
int isPlayerDashing();
void setTurnRateScale(float scale);
int getPlayerDriverIndex();
// Driver index and the layout variant after it back to 0 (driver select, race globals).
// The driver select's choice: the driver (above 3 the bike) and the start layout variant.
void setPlayerDriverIndex(int driver);
void setPlayerLayoutVariant(int variant);
void resetPlayerDriver();
// The race frame marks the car as under water (2) through the low-area word.
void setPlayerUnderwater(int value);

// A load at a point of the car (side 0..1 across, frontBack 0..1 from front to rear),
// shared bilinearly into the wheels' extra load.
void applyWheelLoad(float side, float frontBack, float load);
