#pragma once
// Crowds: groups of pedestrians that walk about fixed spawn points of the two cities. A
// group appears at a free point 1000 to 1500 ahead of the taxi while the pedestrian budget
// allows, fills its members near the point, is knocked flying or pushed aside by the taxi,
// and goes when its point falls far behind. The crowd step also keeps the player car's
// surface class, which traffic, the fog and the course drawing read.
#include <cstdint>
#include <string>
#include <vector>

#include "game/emulation/graphics/TlTypes.h"

struct EventNode;

constexpr int kArcadeCrowdPoints = 572;
constexpr int kOriginalCrowdPoints = 846;
constexpr int kCrowdPointBytes = 20;
constexpr int kCrowdUsedBits = 3200;
constexpr int kArcadeCrowdSectors = 33;
constexpr int kOriginalCrowdSectors = 96;
constexpr int kOriginalCrowdListLength = 50;
constexpr int kCrowdMemberBytes = 100;
constexpr int kCrowdMaxMembers = 35;
constexpr int kCrowdWalkVariants = 20;
constexpr int kCrowdFlingMotions = 4;
constexpr int kCrowdPersonTypes = 16;
constexpr uint32_t kCrowdShadowModel = 0x0C5AA038u;

extern const int32_t kArcadeCrowdSectorStarts[kArcadeCrowdSectors];
extern const int32_t kArcadeCrowdSectorLast[kArcadeCrowdSectors];

struct CrowdPoint {
    TlVector position;
    uint16_t heading;
    uint16_t radius;
    uint16_t memberCount;
    uint16_t spare;
};

enum CrowdMemberState : int32_t {
    kCrowdMemberEmpty = -1,
    kCrowdMemberGone = 0,
    kCrowdMemberWalking = 1,
    kCrowdMemberFlying = 2,
};

// The fields a group's step reads for every standing member (state, where it walks, its
// height, frame and look) come first, so a member far from the car costs one cache line
// where it can.
struct CrowdMember {
    int32_t state; // CrowdMemberState
    TlVector walk;
    float height;
    float frame;
    int32_t personType; // 0-8 or 12-15
    int32_t heading;
    int32_t direction; // +1 forwards, -1 backwards
    int32_t motionVariant;
    TlVector flying;
    int32_t flingHeading;
    int32_t flingOffset;
    uint32_t flingMotion;
    float flingSpeed;
    TlVector home;
    int32_t homeHeading;
    float groundNormal;
    int32_t enclosed;
    uint8_t spare[8];
};
static_assert(sizeof(CrowdMember) == kCrowdMemberBytes, "members are laid out at their record size");

// What the step reads every frame sits next to the node's own fields.
struct CrowdGroupEvent {
    CrowdMember* members;
    int32_t memberCount;
    // Members are placed from the first slot up and never empty again, so the ones placed
    // are the first placedCount and the rest stay empty for good.
    int32_t placedCount;
    CrowdPoint point;
    int32_t pointIndex;
    int32_t liveCount;
    EventNode* node;
};

// Crowd state.
extern int32_t CrowdLimit;
extern int32_t CrowdLive;
extern int32_t CrowdTypeCounter;
extern int32_t CrowdVariantA; // person types 7, 8, 12-15
extern int32_t CrowdVariantB;
extern uint32_t CrowdUsedBits[kCrowdUsedBits / 32];
extern int32_t CrowdSurfaceClass;
extern int32_t CrowdLastAttribute;
extern TlMatrix CrowdCarFrame;

// The crowds' places of the kit ("tables/world.tbl"): the spawn points of each city and the
// Original city's sector tables. Tests hand them in directly.
struct CrowdTables {
    std::vector<CrowdPoint> arcade;
    std::vector<CrowdPoint> original;
    std::vector<int32_t> originalLast;                 // per course sector
    std::vector<std::vector<int32_t>> originalSectors; // per car sector, the candidate sectors
};
// What the members look and sound like ("tables/citylife.tbl"): the walking motions by
// motion variant, the four fling motions and the scream (an effect id, 0 none) by person
// type. Without them members are placed and hit but not drawn or heard.
struct CrowdLooks {
    uint32_t walkMotions[kCrowdWalkVariants] = {};
    uint32_t flingMotions[kCrowdFlingMotions] = {};
    int32_t screams[kCrowdPersonTypes] = {};
};
bool loadCrowdTables();
bool setCrowdTables(const std::vector<uint8_t>& bytes, std::vector<std::string>* errors = nullptr);
void setCrowdTables(CrowdTables tables);
const CrowdTables& crowdTables();
void setCrowdLooks(const CrowdLooks& looks);
const CrowdLooks& crowdLooks();

void initCrowds(int limit);
// The pedestrian limit of the course being started: 50 in the Original city, 70 elsewhere.
int courseCrowdLimit();
void updateCrowds();
int getCarSurfaceClass();
void setCrowdGroundKind(int kind);
int spawnCrowdGroup(const CrowdPoint* point, int index);
void crowdGroupEvent(EventNode* node, void* unused);
int nextMotionVariant(CrowdMember* member);
int isEnclosedSpawnPoint(int index);
int isCrowdPointUsed(int index);
// The world position in the car frame of this frame (ahead is negative z).
TlVector toCrowdCarFrame(const TlVector& world);
