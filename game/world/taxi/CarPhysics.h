#pragma once
// The physical core of the taxi's frame: axle slip and grip, the engine and its automatic
// gearbox, steering of the four wheels, load transfer, tyre forces with a traction limit,
// the integration of wheel speeds and speed, the wheel probes and springs, the sweep of the
// body contact points against walls and the position correction coming out of it.
#include <cstdint>

#include "game/emulation/graphics/TlTypes.h"

constexpr int kGearCount = 6; // reverse, then 1..5
extern const float kGearRatios[kGearCount];
extern const float kSurfaceGrip[22];
extern const float kSurfaceRollingResistance[22];
constexpr float kCarLowTorque = 15.675f;
constexpr float kBikeLowTorque = 14.7714f;

// Surface grip and rolling resistance of an attribute; no ground (or an attribute outside
// the table) gives 0.
float surfaceGrip(int32_t attribute);
float surfaceRollingResistance(int32_t attribute);
float gearRatio(int32_t gear);
float engineTorque(float rpm, bool bike);
float netTorque(float rpm, bool bike);
float slipRatio(float wheel, float ground);
float gripFactor(float slip);
float speedFactor(float x);
int16_t rearSteerAngle(int16_t steering);
float lateralCoefficient(int16_t slipAngle);
float loadCurve(float load);

// A rotation as the matrix stack builds it from calls about y, then x, then z.
TlMatrix rotationYXZ(int32_t yaw, int32_t pitch, int32_t roll);
// v x the 3 x 3 part of m.
TlVector turnVector(const TlVector& v, const TlMatrix& m);

// Steps 1-7 of the tyre model (slip, engine and gearbox, steer angles, load transfer,
// per-wheel forces, integration); returns the yaw torque.
float updateCarTyres(bool driveHeld, bool reverseHeld);
void updateAxleGrip();
void updateGearbox(bool driveHeld, bool reverseHeld);
void updateSteerAngles();
void updateLoadTransfer();
float updateWheelForces();
// Walls, wheel probes, springs, vertical motion and the angular response.
void updateCarSuspension();
// The heading fold: the travel heading stays within a quarter turn of the nose.
void foldTravelHeading();

// Contact offsets of the wheels in their own frames ((+-1, -1.5, 0), + for wheels 0 and 2).
const TlVector* wheelContactOffset(int wheel);
