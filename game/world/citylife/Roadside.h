#pragma once
// Roadside breakables: groups of objects of the course's objects image that become live as
// the taxi comes near. Live objects are collision bodies with rigid-body motion that fly,
// tumble and settle, and some kinds break into pieces or a damaged form; two kinds serve
// the mini-games (numbered targets and a knocked flag).
#include <cstdint>

#include "game/emulation/graphics/TlTypes.h"
#include "game/world/CollisionBodies.h"

struct EventNode;

constexpr uint32_t kRoadsideImageAddress = 0x0CE90000u;
constexpr uint32_t kRoadsideImageBytes = 0x8000u;
constexpr int kRoadsideGroups = 63;
constexpr int kRoadsideGroupFileBytes = 32;
constexpr int kRoadsideObjectFileBytes = 24;
constexpr int kRoadsideKinds = 28;
constexpr int kRoadsideKindPoints = 8;
constexpr int kRoadsideTargets = 70;
constexpr uint32_t kRoadsideQuietModel = 0x0C5E0600u;

struct RoadsideKindPoint {
    TlVector local;
    int32_t weight;
    float rounding; // >= 0 lowered straight down; < 0 the edge of a disc about the up axis
};

enum RoadsideBreak : int32_t {
    kBreakNone = 0,
    kBreakSplitInTwo,
    kBreakShatterByVariant,
    kBreakTop,
    kBreakSide,
    kBreakShatterByTable,
    kBreakSplitOffPart,
    kBreakBurst,
    kBreakTarget,
    kBreakKnockedFlag,
};

struct RoadsideKind {
    RoadsideKindPoint points[kRoadsideKindPoints];
    int32_t pointCount;
    int32_t pitch;
    int32_t breakBehaviour; // RoadsideBreak
    int32_t sound;
    float mass;
    float radius;        // computed at race start
    float inverseRadius; // 2.5 / radius^2
};
extern RoadsideKind RoadsideKinds[kRoadsideKinds];

struct RoadsideGroup {
    TlVector position;
    int32_t count;
    uint32_t firstObject; // console address of the first object record, 0 none
    struct RoadsideObject* live;
    EventNode* event;
};
extern RoadsideGroup RoadsideGroups[kRoadsideGroups];

enum RoadsideState : int32_t {
    kRoadsideBroken = -2,
    kRoadsideFree = -1,
    kRoadsideResting = 0,
    kRoadsideMoving = 1,
    kRoadsideSettling = 5,
};

// What the group's step reads of every live object each frame (state, model, kind, then
// the body's place and the basis it is drawn with) comes first and together.
struct RoadsideObject {
    int32_t state; // RoadsideState; 2-4 bouncing
    uint32_t model;
    const RoadsideKind* kind;
    CollisionObject body;
    BodyBasis basis;
    // The kind's break behaviour, copied whenever the object takes a kind: the step reads it
    // for every object it moves, and the kinds' long records would cost a line each.
    int32_t breakBehaviour; // RoadsideBreak
    TlVector previousVelocity;
    int32_t variant;
    int32_t kindIndex;
};
// The groups take their objects' blocks from the event heap at this size: a new field must
// fit where the record had padding, or the heap's layout would change.
static_assert(sizeof(RoadsideObject) == 144, "a roadside object keeps its record size");

struct RoadsidePiece {
    EventNode* node;
    RoadsideObject object;
};

extern float RoadsideActivation;
extern float RoadsideDeactivation;
extern int32_t RoadsideFirstGroup;
extern int32_t RoadsideEndGroup;
extern int32_t RoadsideTargetFlags[kRoadsideTargets];
extern int32_t RoadsideTargetsLeft;
extern int32_t RoadsideKnockedFlag;
// Set by the mini-games while a hit target must not count.
extern int32_t RoadsideTargetFreeze;

void initRoadsideObjects();
// Every load of a new objects image asks for the groups to be copied again.
void requestRoadsideRebuild();
void activateRoadsideObjects();
void roadsideGroupEvent(EventNode* node, void* unused);
void updateRoadsideObject(RoadsideObject* object);
int roadsideCategory(int kind);

void splitInTwo(RoadsideObject* object);
void shatterByVariant(RoadsideObject* object);
void breakTop(RoadsideObject* object);
void breakSide(RoadsideObject* object);
void shatterByTable(RoadsideObject* object);
void splitOffPart(RoadsideObject* object);
void burstIntoPieces(RoadsideObject* object);
void hitTarget(RoadsideObject* object);
void raiseKnockedFlag(RoadsideObject* object);
void restingPieceEvent(EventNode* node, void* unused);
void pieceEvent(EventNode* node, void* unused);

void resetTargets();
int getRemainingTargets();
int isTargetBroken(int target);
void clearKnockedFlag();
int getKnockedFlag();
