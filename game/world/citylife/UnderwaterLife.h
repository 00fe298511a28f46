#pragma once
// Under-water life: a swarm of small fish around the car or the camera while the taxi is
// under water (both cities), and in the Arcade city three swimmers near a fixed home and a
// large jointed sea creature that swims after the car.
#include <cstdint>

#include "game/emulation/graphics/TlTypes.h"

constexpr int kFishSlots = 30;
constexpr int kFishModels = 7;
constexpr int kSwimmers = 3;
constexpr float kArcadeWaterLevel = -1240.0f;
constexpr float kArcadeUnderwaterLine = -1237.0f;
constexpr uint32_t kSwimmerMotion = 0x0C9F0978u;
constexpr int kSwimmerPersonType = 21;
constexpr int kCreatureSegments = 3;
constexpr int kCreatureSegmentVertices[kCreatureSegments] = {45, 16, 25};
constexpr int kCreatureVertices = 45 + 16 + 25;
constexpr float kCreatureAnimationLength = 38.0f;

struct SmallFish {
    TlVector position;
    int32_t yaw;
    int32_t targetYaw;
    float speed;
    uint32_t model; // 0 = free slot
    int32_t state;  // 0 swim, 1 turn
    int32_t timer;
};
extern SmallFish SmallFishSlots[kFishSlots];
// The seven fish models in turn (console addresses); a kit without them has no fish.
extern uint32_t FishModels[kFishModels];

struct Swimmer {
    TlVector position;
    int32_t pitch;
    int32_t yaw;
    int32_t targetYaw;
    float speed;
    float frame; // 0-49
    int32_t timer;
    int32_t state; // 0 rest, 1 wander, 2 dive and rise
};
extern Swimmer Swimmers[kSwimmers];
extern const TlVector kSwimmerHomes[kSwimmers];
extern int32_t SwimmerFrameCounter;

struct KeyCurveKey {
    float time;
    float value;
    float endTangent;
    float startTangent;
};
// The creature's key curves: the pose (height offset 2 keys, forward offset 4, pitch 4,
// roll 2), then per segment three curves of its target point.
struct KeyCurve {
    const KeyCurveKey* keys;
    int32_t count;
};
enum CreatureCurve : int {
    kCurveHeight = 0,
    kCurveForward,
    kCurvePitch,
    kCurveRoll,
    kCurveSegmentFirst, // + 3 x segment + axis
    kCreatureCurveCount = kCurveSegmentFirst + 3 * kCreatureSegments,
};

struct SeaCreature {
    TlVector position;
    int32_t heading;
    float speed;
    float time; // 0 to 38
    float rate;
    int32_t toggle;
    int32_t bodyOffset, forwardOffset, pitch, roll; // targets
    float smoothHeight, smoothForward;
    int32_t smoothPitch, smoothRoll;
    int32_t joints[kCreatureSegments][3];
};
extern SeaCreature g_SeaCreature;
// The built-in model: its vertices (transformed in place by the joints), its rest pose and
// the model drawn from them; the key curves.
extern TlVector SeaCreatureVertices[kCreatureVertices];
extern TlVector SeaCreatureRestVertices[kCreatureVertices];
extern TlVector SeaCreaturePivots[kCreatureSegments];
extern uintptr_t SeaCreatureModel;
extern KeyCurve SeaCreatureCurves[kCreatureCurveCount];

// One face of the creature's mesh: three vertex indices and a colour (0xRRGGBB).
struct SeaCreatureFace {
    uint16_t v[3];
    uint32_t colour;
};
// Builds the creature's model (a console-format model in program memory) from the rest
// vertices and the faces; the posed vertices are written into it whenever the joints move.
// No faces: no model, nothing drawn.
void buildSeaCreatureModel(const SeaCreatureFace* faces, int count);

void updateUnderwaterObjects(const void* ground, float waterLevel);
void resetSwimmers();
void updateSwimmers();
void resetSeaCreature();
void updateSeaCreature();
float evalKeyCurve(const KeyCurveKey* keys, int count, float time);
void setJointRotation(int32_t a, int32_t b, int32_t c);
void bindSceneTextures(const void* textureList);
