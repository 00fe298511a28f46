#pragma once
// Small shared routines of the world: the world's and the people's random generators,
// 16-bit binary angles, orientation bases, frustum tests, springs, and the searches along
// the course's road paths (nearest point, walking on, routes over the Original city's
// special paths). Main thread only; matrix work goes through the current matrix stack.
#include <cstdint>

#include "game/emulation/graphics/TlTypes.h"

// ---- random generators (1103515245, 12345)
void setWorldSeed(uint32_t seed);
int32_t worldRand(); // 0..0x7FFF
void setPersonSeed(uint32_t seed);
uint32_t getPersonSeed();
int32_t personRand(); // 0..65535

// 1 when bit 1 of flags is set and the replay recorder has been reset (the traffic switch).
int replayFlagSet(int flags);

// ---- angles
int32_t scaledAngleDiff(int32_t from, int32_t to, float factor);
int32_t clampedAngleStep(int32_t from, int32_t to, float factor, int32_t limit);
void turnAngleTowards(int32_t target, int16_t* angle, float fraction);
void turnIntTowards(int32_t target, int32_t* value, float fraction);
void atan2ToAngle(int16_t* out, float a, float b);
int32_t angleBetweenXZ(const TlVector* a, const TlVector* b);
void approachValue(float* value, float rate, float target);

// ---- bases and matrices
// Forward (z) and up (y) axes, then the angular velocity bodies keep beside them.
struct WorldBasis {
    TlVector forward;
    TlVector up;
    TlVector angularVelocity;
};
void anglesFromMatrix(int16_t* pitch, int16_t* yaw, int16_t* roll);
// out[0] pitch, out[1] yaw, out[2] roll.
void cameraAnglesFromMatrix(int16_t* out);
// Rows right = up x forward, up, forward; the translation row is position (origin when null).
TlMatrix basisMatrix(const WorldBasis* basis, const TlVector* position);
// Loads basisMatrix into the selected stack's top.
void loadBasisMatrix(const WorldBasis* basis, const TlVector* position);
// Push what a pushed identity holds after a move to `at` (and then a turn about y by `yaw`),
// without multiplying the identity in.
void pushPlacedMatrix(const TlVector* at);
void pushPlacedMatrix(const TlVector* at, TlAngle yaw);
void storeBasis(WorldBasis* out);
void basisFromAngles(WorldBasis* out, int32_t pitch, int32_t yaw, int32_t roll);
void downhillFromNormal(TlVector* out, const TlVector* normal);
float setSideAxis(const TlVector* v);

// ---- springs
struct Spring {
    TlVector position;
    TlVector velocity;
    TlVector target;
    float rate;
    float damping;
};
struct AngleSpring {
    int16_t angle[2];
    int32_t velocity[2];
    int16_t target[2];
    float rate;
    float damping;
    // The single-angle channel (same rate and damping).
    int16_t angle2;
    int32_t velocity2;
    int16_t target2;
};
void stepSpring(Spring* spring);
void stepAngleSpring(AngleSpring* spring);
void initSpring(Spring* spring, const Spring* source);

// ---- frustum
extern float FrustumInvSin; // 1 / sin(h)
extern float FrustumInvTan; // 1 / tan(h)
void setFrustumFov(float fovDegrees);
int inFrustumWorld(const TlVector* point, float radius);
int inFrustumView(const TlVector* point, float radius);

void bezier3(const TlVector* points, TlVector* out, float t);

// ---- road paths
constexpr float kNoPathDistance = 1000000.0f;
float nearestPathPoint(int mode, const float* points, int32_t count, int32_t* index, const TlVector* point);
float nearestPathPointOfPath(int mode, int32_t path, int32_t* index, const TlVector* point);
// Mode 0 (the nearest of all the points; among equals the first in path order) through a
// grid over the points, built at the first call and again when the points change: the
// same index and the same distance as the scan, to the bit.
float nearestPathPointIndexed(const float* points, int32_t count, int32_t* index, const TlVector* point);
float nearestPathPointOfPathIndexed(int32_t path, int32_t* index, const TlVector* point);
float walkPath(int mode, int32_t* laneColumn, int32_t* path, int32_t* index, const TlVector* point);
void advanceOnPath(int32_t* path, int32_t* index, int32_t* laneColumn);
void snapToRoad(TlVector* point);

// ---- the Original city's special paths (road paths 319..327) and their routes
constexpr int32_t kFirstRecoveryPath = 315;
constexpr int32_t kFirstSpecialPath = 319;
constexpr int kSpecialPathCount = 9;
constexpr int32_t kSpecialPathPointCounts[kSpecialPathCount] = {42, 10, 9, 20, 9, 22, 32, 26, 10};
constexpr int kRouteMaxPaths = 5;
constexpr int kRoutesPerPair = 3;
struct SpecialRoute {
    int8_t count;                // 0 = no route
    int8_t path[kRouteMaxPaths]; // special path 0..8
    int8_t dir[kRouteMaxPaths];  // +1 towards higher point indices, -1 towards lower
};
// Routes of the pair (a, b), a < b; unused entries have count 0.
const SpecialRoute* specialRoutes(int a, int b);

struct SpecialPathLocation {
    int32_t path; // road path number
    int32_t index;
    TlVector point;
};
extern SpecialPathLocation CarSpecialLocation;
extern SpecialPathLocation TargetSpecialLocation;
void findNearestSpecialPath(const TlVector* point, int32_t area);
void locateOnSpecialPaths(const TlVector* point, int32_t path);
void guidePoint(TlVector* out);
// pathOfB: the special path (0-8) b is measured on, or -1 for b's nearest one.
float routeDistance(const TlVector* a, const TlVector* b, int32_t pathOfB);
