#pragma once
// The Zorky Box mini-games: sixteen short challenges (0-14 in the arena, 15 in the Arcade
// city), their set-up, per-frame judging, banners, result panel and the hooks the
// customers and people call.
#include <cstdint>

#include "game/emulation/graphics/TlTypes.h"

struct EventNode;

constexpr int kBoxGameCount = 16;

enum BoxOverlayBits : uint32_t {
    kBoxDistanceReadout = 0x4u,
    kBoxSuccessBanner = 0x10u,
    kBoxFailureBanner = 0x20u,
    kBoxResultPanel = 0x40u,
    kBoxGoalFigure = 0x100u,
};

enum BoxFailReason : int32_t {
    kBoxFailShort = 0,
    kBoxFailTimeUp = 1,
    kBoxFailWater = 2,
    kBoxFailLeftCourse = 3,
};

struct BoxStart {
    TlVector position;
    uint16_t heading;
    int32_t seconds;
};
extern const BoxStart kBoxStarts[kBoxGameCount];

struct BoxRunState {
    int32_t finished;
    int32_t success;
    int32_t failure;
    int32_t failReason;
    uint32_t overlay;
    int32_t elapsed;
    int32_t resultValue;
    int32_t goalsLeft;
    int32_t goalIndex;
    int32_t blinkFrames; // 999 while no icon blinks
    int32_t clockHold;
    float startOffsetA, startOffsetB;
    int32_t startFrames;
    // Game 0.
    int32_t jumpState;
    float jumpDistance;
    // Game 3.
    int32_t groupIndex;
    int32_t groupBanner[2];
    // Each list of group voices plays in turn on its own: all broken, none, some.
    int32_t groupVoice[3];
    int32_t groupShown; // the group the icon triangle shows; 0 none
    int32_t groupAllBroken;
    // Game 8.
    uint32_t markerMask[2];
    // Game 14.
    int32_t deliveries;
    int32_t betweenGoalTimer;
    // Game 15.
    int32_t checkpoint;
    int32_t checkpointTimes[8];
    int32_t checkpointBanner; // frames since the last checkpoint; -1 none
    int32_t checkpointRating;
    int32_t ratingVoice;
    // Banners and result panel.
    int32_t failFrames;
    int32_t retryOpened;
    int32_t successFrames;
    int32_t panelFrames;
    float panelSlide;
    int32_t panelRow;
    int32_t rankingRow;
    int32_t pulseAngle;
    float pulseAmplitude;
    int32_t figureFrame;
};
extern BoxRunState g_BoxRun;

// The voice entry table, -1 where an entry has no voice.
int32_t boxVoiceId(int entry);
void playBoxVoice(int entry);

void initBoxGame();
void updateBoxGame();
void updateBoxUnderwaterTint();

// Judging pieces, run by updateBoxGame; tests step them with scripted world state.
void judgeBoxGame();
void boxSucceed();
void boxFail(int reason);
// Elapsed time in frames to the M SS CC record value.
int32_t boxTimeValue(int32_t elapsedFrames);

// Hooks of the customers and the people.
int getBoxGroupIndex();
void setGoalFigure();
void playGoalsLeftVoice();
void blinkNextGoal();
int countBoxDelivery();
int getBoxDeliveries();
// The current goal the customers test zones against (-1 none), mini-game 14's
// between-goal phase, and mini-game 3's current group point.
int getBoxTarget();
int isBoxPhaseReady();
void getBoxTargetPoint(TlVector* out);
void getBoxStartPoint(TlVector* out);
uint32_t getBoxOverlayFlags();
int getBoxClockHold();

// Drawing.
void drawBoxStartBanner(int countdownFrames);
void drawBoxCountdown(int frames);
void drawBoxGoalPanel();
void drawBoxDistance();
// Animated panel frames (slots 1-5; 6 resets all), also drawn by the menus: 1 once the
// frame has grown and held.
void resetPanelFrames(int slot);
int drawPanelFrame(float x, float y, int growFrames, int holdFrames, int slot);
// The same frame centred at (x, y) with its own half size, alpha and depth (the menus' panels).
int drawPanelFrameSized(float x, float y, float halfWidth, float halfHeight, int growFrames, int holdFrames, int slot,
                        float alpha, float depth);
// Banners, result panel and the per-game labels.
void drawBoxOverlays();

// Mini-game 2's targets and mini-game 8's figures.
constexpr int kBoxTargetCount = 20;
extern int32_t g_BoxTargetsLeft;
void spawnBoxTargets();
// A target's and a figure's event: each frame's motion, hit and drawing.
void boxTargetEvent(EventNode* node, void*);
void drawBoxTargetHud();
void spawnBoxMarkers();
void placeBoxMarker(int index, int set, const TlVector* position);
void boxMarkerEvent(EventNode* node, void*);
// Mini-game 10's figures beside its last goal (the third while the goal figure is up).
void drawBoxGoalFigures();
