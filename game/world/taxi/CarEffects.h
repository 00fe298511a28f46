#pragma once
// What the taxi's driving throws off: wheel puffs (smoke, dust, splashes) and bubbles as
// event nodes, the jump and drift stunt timers that hand out tips, water and impact sounds,
// the ring of 90 sparks drawn as short trails, and the Arcade city's flying visitor.
#include <cstdint>

#include "game/emulation/graphics/TlTypes.h"
#include "game/world/CarWork.h"

enum PuffKind : int32_t {
    kPuffSmoke = 0,
    kPuffGreySmoke = 1,
    kPuffDust = 2,
    kPuffSplash = 3,
};

constexpr int kSparkCount = 90;
constexpr int32_t kSparkLife = 30;
struct Spark {
    TlVector position;
    TlVector velocity;
    int32_t life;
};
struct SparkLine {
    uint32_t colour; // 1 until the first update colours it
    TlVector ends[2];
};
extern Spark g_Sparks[kSparkCount];
extern SparkLine g_SparkLines[kSparkCount];
extern int32_t g_SparkOldest;
extern int32_t g_SparkCount;
extern int32_t g_SparkNext;
extern int32_t g_SparkToggle;
extern int32_t g_SparkTrailsSuppressed;
extern const uint32_t kSparkColours[kSparkLife];

// Stunt and sound words.
struct StuntState {
    int32_t jumpTimer;
    uint8_t jumpBlocked;
    int32_t jumpLevel;
    int32_t driftTimer;
    int32_t driftLevel;
    int32_t waterWheels;
    uint8_t splashPlaying;
    int32_t hardCooldown, hardPending;
    int32_t softCooldown, softPending;
};
extern StuntState g_Stunts;
extern int32_t g_WheelEffectCounter[kCarWheels];
extern int32_t g_WheelLastAttribute[kCarWheels];

// The model addresses of the effects.
constexpr uint32_t kSplashModel = 0x0C462A78u;
extern const uint32_t kPuffModels[4];
constexpr uint32_t kBubbleModel = 0x0C463460u;
constexpr uint32_t kFlyerBodyModel = 0x0C627F40u;
constexpr uint32_t kFlyerRotorModel = 0x0C629978u;
constexpr uint32_t kFlyerShadowModel = 0x0C55F218u;
// A bubble fades over this many frames (its alpha is life / 10).
constexpr int32_t kBubbleLife = 10;

void initCarEffects(); // stunt, water and impact words back to their start
void updateCarSurfaceEffects(CarWheel* wheels, const TlVector* velocity);
void spawnWheelPuff(const TlVector* point, const TlVector* velocity, int32_t kind);
void spawnBubble(const TlVector* point, const TlVector* velocity);
void drawBillboard(uint32_t model, float width, float height, float nearDistance, float alpha);
void wallScrape(const TlVector* point, const TlVector* velocity, int soft);

void initSparks();
void updateSparks();
void spawnSparks(const TlVector* point, const TlVector* velocity, int count);
void skipSparkTrails();

// The flyer.
struct FlyerNode;
extern FlyerNode* g_Flyer;
extern int32_t g_FlyerDepartures;
extern TlVector g_FlyerTarget;
extern TlVector g_FlyerPlayerPoint;
constexpr int32_t kFlyerArea = 8;
void resetFlyerEvent();
void updateFlyerEvent();
