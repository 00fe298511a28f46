#pragma once
// Road traffic: the manager that paces, spawns and draws the cars around the player, the
// per-path occupancy bits through which cars, lights and the spawner see each other, the
// traffic cars themselves, and the vehicles on fixed tracks or behind a truck. Everything
// lives in the event heap and vanishes with it at race start. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "game/core/EventList.h"
#include "game/emulation/graphics/TlTypes.h"
#include "game/world/CollisionBodies.h"
#include "game/world/CourseCollision.h"

// ---- kinds
struct TrafficKind {
    const char* name;
    float mass;
    float wheelbase;
    int32_t shape; // box category of the collision bodies
    bool colours;  // a random body colour of 32
    float axleZ;   // front/rear axle sampling distance used on the ground
};
constexpr int kTrafficKinds = 22;
extern const TrafficKind kTrafficKindTable[kTrafficKinds];
constexpr int kPathSpeedClasses = 7;
extern const float kPathSpeeds[kPathSpeedClasses];

// ---- car flags
enum : uint32_t {
    kTcInRange = 0x1,
    kTcRival = 0x2,
    kTcMoving = 0x4,
    kTcBody = 0x8,
    kTcParked = 0x10,
    kTcTipped = 0x20,
    kTcRolling = 0x40,
    kTcObstacle = 0x100,
    kTcLeaveBy1 = 0x200,
    kTcLane1 = 0x400,
    kTcLane2 = 0x800,
    kTcDecided = 0x1000,
    kTcSignal1 = 0x2000,
    kTcSignal2 = 0x4000,
    kTcWaiting = 0x8000,
    kTcDrawn = 0x10000,
};

constexpr int kRailWagons = 5;

struct TrafficCar {
    EventNode event;
    CollisionObject body;
    BodyBasis basis;
    int32_t id;
    int32_t kind;
    int32_t colour;
    int32_t path;
    int32_t node; // on path; beside it and the flags, which the frame's marking reads
    uint32_t flags;
    int32_t phase;
    TlVector position;
    TlVector velocity;
    uint16_t pitch, yaw, roll;
    int16_t bodyPitch;
    uint16_t rearSteer;
    int16_t bodyRoll;
    float viewRadius;
    float mass;
    float wheelSpin;
    int32_t following;
    int32_t steering;
    float throttle;
    float brake;
    float speed;
    float baseAcceleration;
    int32_t lotSlot;
    int32_t reserved;
    TlVector target;
    TlVector groundNormal;
    float suspensionLift;
    float rollLift;
    float rollRate;
    float groundHeight;
    uint16_t groundPitch, groundYaw, groundRoll;
    int32_t airCounter;
    int32_t stuckTimer;
    int32_t hitCooldown;
    int32_t laneTimer;
    int32_t hornCounter;
    int32_t nearMissState;
    uint32_t extraModel;
    // The attitude whose axes `basis` holds, so that an unchanged attitude (a parked car's,
    // a stopped one's) is not worked out again every frame.
    uint16_t basisPitch, basisYaw, basisRoll;
    bool basisKnown;
    // The axes of its yaw alone (level ground), kept the same way.
    bool levelKnown;
    uint16_t levelYaw;
    TlVector levelForward, levelUp;
    // Where both axles of a long vehicle last found ground, and that ground: a vehicle standing
    // still samples the same points frame after frame, and the course's ground does not move.
    bool axleGroundKnown;
    TlVector axleAt[2]; // front, rear
    GroundInfo axleGround[2];
    // The ground pitch and roll last worked out, with the ground normal and yaw they came
    // from: on ground of one slope a car keeping its heading is not worked out again.
    bool slopeKnown;
    uint16_t slopeYaw, slopePitch, slopeRoll;
    TlVector slopeNormal;
    // Who follows whom is kept as pointers, so a vehicle only ever writes into the nodes
    // that really are its own wagons or trailer, whatever else the event list holds.
    TrafficCar* wagons[kRailWagons]; // a rail lead's wagons, nearest first; null when missing
    TrafficCar* ahead;               // a wagon's vehicle ahead, a trailer's truck
    TrafficCar* lead;                // a wagon's lead
    TrafficCar* trailer;             // a truck's trailer
};

// ---- manager state
constexpr int kMaxTrafficCars = 100;
struct TrafficManager {
    float viewRange;
    TlVector centre;
    int32_t playerNode;
    int32_t carCount;
    int32_t nextCarId;
    int32_t densityLevel;
    int32_t minimumDensity;
    int32_t bonusDensity;
    int32_t slowTimer;
    int32_t bonusTimer;
    uint8_t slowStepOn;
    uint8_t bonusStepOn;
    int32_t impactCooldown;
    int32_t bufferIndex;
    TrafficCar* drawList[kMaxTrafficCars];
    int32_t drawCount;
};
extern TrafficManager g_Traffic;
// Set when the replay recorder is reset at a race or demo start (and never cleared); traffic
// spawns only while it is on.
extern int32_t TrafficSwitch;
// The dwell credits of the Original city's four rail paths (stations).
extern int32_t RailDwellCredits[4];

// The stage's traffic paths (first, last); {0, -1} when it has none.
void trafficPathRange(int32_t* first, int32_t* last);

void updateTraffic(int flag);
void drawTrafficCars(int flag);
// The special-object check near a point that the player taxi calls every frame.
void checkSpecialObjects(int flag, const TlVector* position);
void queueTrafficDraw(TrafficCar* car);
void clearPathOccupancy(int flag);
void markPathNode(int32_t path, int32_t node);
uint32_t scanPathOccupancy(int32_t path, int32_t node, int32_t direction, int32_t count);
int isParkingLotActive(int slot);
void bumpTrafficDensity(int delta);
int trySpawnOnPath(int mode, int32_t path, int32_t node, int32_t classSpacing, int32_t* spacing, int parity,
                   int32_t* platoon);
void spawnAlongPaths(int flag, const TlVector* centre, float range);
void updateParkingLots(int flag);
void setJunctionLights(int course, int junction);
// The lights of junctions set one after another, one event for the run (set up by
// setJunctionLights, which adds a junction to the group at the list's end or starts one).
void junctionLightsEvent(EventNode* node, void*);
// The junctions whose lights an event of junctionLightsEvent runs; 0 for any other event.
int junctionLightCount(const EventNode* node);
int pathSpacing(int32_t path);

// ---- tables of the world file ("tables/world.tbl"); the kinds' models come from
// "tables/traffic.tbl" (TrafficModels.h)
struct ParkingPlace {
    TlVector position;
    int32_t heading;
};
// A lot as its table row gives it; whether a race has filled it (and, in mini-game 13, its
// radius of the moment) is kept apart by the manager.
struct ParkingLot {
    int32_t rule;
    int32_t placeCount;
    TlVector centre;
    float radius;
    int32_t path;
    ParkingPlace places[20];
};
struct JunctionRow {
    TlVector centre;
    int32_t entries[12];
};
// Parses the world file's traffic tables; false (and no tables) when they do not match.
// The Arcade city's lots and junctions are required; the Original city's lots and
// junctions and mini-games 13 and 14's lots are read when present (missing: none).
bool set_traffic_tables(std::vector<uint8_t> bytes, std::vector<std::string>* errors);
bool set_traffic_tables(std::vector<uint8_t> bytes);
// Reads the world file's tables and the kinds' models (each on its own: a missing or
// refused model table leaves the traffic running undrawn).
bool load_traffic_tables();
void clear_traffic_tables();
std::vector<ParkingLot>& trafficLots();

// ---- path helpers
int32_t trafficPathCount(int32_t path); // 0 for a path that does not exist
const float* trafficPathPoint(int32_t path, int32_t node);
uint32_t trafficPathFlags(int32_t path);
int32_t trafficPathLink(int32_t path, int word); // word 0/1 successors, 2 predecessor, 3 neighbour

// ---- cars
TrafficCar* spawnTrafficCar(int kind, int32_t path, const TlVector* point);
// The ground under both axles of a long vehicle (distance ahead and behind along its
// heading) into its ground height and normal; false when neither axle has ground.
bool sampleAxleGround(TrafficCar* car, float distance);
TrafficCar* spawnParkedCar(int kind, int32_t path, const TlVector* point);
TrafficCar* spawnLotCar(int kind, int slot, int32_t path, int place, int32_t heading);
void setupTrafficCar(TrafficCar* car);
void removeTrafficCar(TrafficCar* car);
void trafficCarEvent(EventNode* node, void*);
void parkedCarEvent(EventNode* node, void*);
void lotCarEvent(EventNode* node, void*);
void updateCarContact(TrafficCar* car);
void updateTrafficRange(TrafficCar* car);
void syncCarBody(TrafficCar* car, uint32_t oldFlags);
// Brings the car's body axes to its attitude, working them out only when the attitude has
// changed since they last were; returns the forward axis. Without a matrix stack nothing is
// worked out: the axes stay as they were and the forward axis returned is zero.
TlVector updateCarBasis(TrafficCar* car);
int isTrafficCarSettled(const TrafficCar* car);
void steerTowardTarget(TrafficCar* car);
void driveCar(TrafficCar* car);
void applyTyreGrip(TrafficCar* car);
void bounceOnGround(TrafficCar* car);
void updateCarAttitude(TrafficCar* car, const TlVector* velocityChange);
void tryPullOut(TrafficCar* car);
void interpolateJunctionCurve(TrafficCar* car, int32_t nextPath, int32_t nextNode);
// Pushes the vehicle's placed matrix: its position, turned by its yaw, pitch and roll.
void pushVehicleMatrix(const TrafficCar* car);
void drawTrafficCar(TrafficCar* car, int level);
void speedControl(TrafficCar* car, float target, float halveBelow, float brakeAbove);
// rail: 0 road car, 1 cable car, 2 rail vehicle; liftFactor: the suspension lift decay.
void carPhysics(TrafficCar* car, int rail, float liftFactor);
extern TlVector TrafficBoxCorners[kBoxCategories][8];

// ---- rail vehicles, cable cars, trailers
void createTurntables();
// Takes a cable car out of the turntables' view before its event is killed.
void forgetCableCar(TrafficCar* car);
void createOriginalRailLines();
TrafficCar* spawnRailVehicle(int kind, int32_t path, const TlVector* point);
TrafficCar* spawnWagon(TrafficCar* lead, int n);
TrafficCar* spawnTrailer(TrafficCar* truck, float factor);
void findPointAlongPath(int direction, const TlVector* point, int32_t path, int32_t node, float distance,
                        TlVector* out);
void cableCarEvent(EventNode* node, void*);
void turntableEvent(EventNode* node, void*);
void railVehicleEvent(EventNode* node, void*);
void wagonEvent(EventNode* node, void*);
void trailerEvent(EventNode* node, void*);
void crossingSoundEvent(EventNode* node, void*);
void drawRailVehicle(TrafficCar* car, int level);
// The cable-car turntable's model at its centre, turned by its angle.
void drawTurntable(const TlVector& centre, uint16_t angle);
void resetRailDwellCredits();
// The turntable state of cable-car path 288 (index 0) and 289 (index 1).
extern int32_t TurntableStates[2];
extern uint32_t RailSoundFlags;
