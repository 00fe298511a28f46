#pragma once
// Collision bodies: everything that can bump into something registers its object (whose
// leading fields are a `CollisionObject`) in a pool of 256 slots under one of 21 categories
// (boxes 0..14, circles 15..20; 21 only keeps a distance to the player). Once per race
// frame `checkCollisions` pushes overlapping bodies apart, exchanges impulses, pushes the
// box bodies out of the course's walls and leaves contact and near bits in each object.
#include <cstdint>

#include "game/emulation/graphics/TlTypes.h"
#include "game/world/WorldMath.h"

struct CollisionBody;

// The basis record of a body other than the player: the axes, then what the box handler
// writes about the player.
struct BodyBasis : WorldBasis {
    int32_t nearPlayer;
    float closingSpeed;
    float impactCosine;
};

constexpr uint32_t kWallContactBit = 0x80000000u;
constexpr float kUnregisteredDistance = 3.4e37f;

// The leading fields of every collidable object (the player's `CarWork` included).
struct CollisionObject {
    TlVector position;
    TlVector velocity;
    float playerDistance;
    float impactImpulse;
    uint32_t contactMask; // bit n: touched category n this frame; bit 31: a wall
    uint32_t nearMask;    // bit n: a body of category n came near
    WorldBasis* basis;    // a `BodyBasis` for every body but the player
    CollisionBody* slot;
};

constexpr int kCollisionSlots = 256;
constexpr int kCollisionCategories = 21;
constexpr int kCollisionLists = 22;
constexpr int kBoxCategories = 15;
constexpr int32_t kShapelessCategory = 21;

struct CollisionBody {
    CollisionObject* owner;
    int32_t category; // -1 = free
    CollisionBody* prev;
    CollisionBody* next;
};
struct CollisionCategoryList {
    CollisionBody* head;
    CollisionBody* tail;
    int32_t count;
};
extern CollisionBody CollisionBodyPool[kCollisionSlots];
extern CollisionCategoryList CollisionLists[kCollisionLists];
extern int32_t CollisionBodyTotal;

struct CollisionCategory {
    float nearRadius;
    float boundingRadius;
    float mass;
    float restitution;
    float inverseMass;
    float friction;
    uint32_t mask;
    int32_t noSelf;
};
extern CollisionCategory CollisionCategories[kCollisionCategories];

struct BoxShape {
    float halfWidth, height, frontZ, rearZ;
};
extern const BoxShape kTrafficBoxShapes[kBoxCategories];
constexpr int kPlayerShapes = 5;
extern const BoxShape kPlayerBoxShapes[kPlayerShapes];

struct CollisionBox {
    TlVector offset; // (0, y, centre z)
    TlVector half;   // half width, height, half length
    TlVector corners[8];
};
extern CollisionBox CollisionBoxes[kBoxCategories];

// The wall test's outlines of a box category: the corners at half height, and the axle
// line with the half width as its radius.
struct BodyWallOutline {
    TlVector corners[4];
    TlVector axleFront;
    TlVector axleRear;
    float radius;
};
extern BodyWallOutline BodyWallOutlines[kBoxCategories];
void deriveBodyWallOutlines();

// Empties the pool; from then on, ending every event at once (kill_all_events) also takes
// out the bodies whose owners lived in event blocks.
void initCollisionBodies(int driverIndex);
int registerCollisionBody(CollisionObject* owner, int32_t category);
void unregisterCollisionBody(CollisionObject* owner);
void setCollisionCategory(CollisionObject* owner, int32_t category);
void checkCollisions();

// One wall segment against a circle in XZ (heights from bottom - radius to top): 1 on a
// hit; g = the signed distance of the centre from the wall line.
struct WallSegment;
int testWallSegment(const WallSegment* segment, const TlVector* centre, float radius, float* g);
// Pushes a box body out of the segments and posts of its wall cell; 1 when it moved.
int collideBodyWalls(CollisionObject* body, int32_t category);
void wallBounce(CollisionObject* body, const TlVector* leverArm, const TlVector* normal, int32_t category);
// Where the player's last wall scrape was reported.
extern TlVector LastScrapePoint;

// The course drawing's row walker over a constant table, and its identity partner.
using RowCallback = void (*)(int32_t entry);
void forEachInRow(int32_t row, RowCallback callback);
const void* passThrough(const void* value);
// The walker's rows: row r has RowCounts[r] entries from RowEntries + RowStarts[r]. The
// game's data holds no table of them (neither entries nor a count) and the course drawing
// walks none, so nothing fills them: RowCount stays 0 and the walker calls nothing.
extern const int32_t* RowEntries;
extern const int32_t* RowStarts;
extern const int32_t* RowCounts;
extern int32_t RowCount;
// The program's texture list for its built-in models and the four models it binds.
extern const void* BuiltinModelTextureList;
extern uintptr_t BuiltinModels[4];
void bindBuiltinModelTextures();
