#pragma once
// The race HUD: the game clock at the top left, the money counter at the top right, the
// ride panel of the customer aboard with its rolling earnings and tally, and the live rank
// among the stored results. Drawn once per race frame on top of the world.
#include <cstdint>

#include "game/core/EventList.h"
#include "game/world/hud/HudState.h"

// The world's two expert options chosen in driver select: no arrows, no destination mark.
extern int32_t NoArrowsOption;
extern int32_t NoDestMarkOption;
// Driver select sets both: no arrows first, no destination mark second.
void setExpertFlags(int noArrows, int noDestMark);

void initHud();
void resetHudState();
void resetHudPanels();
// A null binding reads the dummy zero.
void bindClockHud(int32_t* clock, int32_t* pendingBonus, int32_t* money, int32_t* rideEarnings, int32_t* gear);
void bindRideHud(int32_t* rideTimer);
void setRideTimerPos(float x, float y);
void setRideTimerScale(float x, float y);
void startRideTally();
void setRideTimedOut();
void updateLiveRank();
void setHudFlag0(int argument);
void clearHudFlag0(int argument);
void drawHud();

struct TallySparkle {
    EventNode node;
    float x, y;
    float vx, vy;
    uint16_t angle;
    uint16_t spin;
};
void tallySparkleEvent(EventNode* node, void* unused);
constexpr int kSparkleModel = 3;

// The 48-frame flash sequence: its lamp value at frame n.
int flashValue(int frame);

// Ranking: the short row the live rank's list leaves out (20..99), and the 99 totals of a
// table in that order.
int rankListExcludedRow(const uint8_t* table);
int buildRankList(const uint8_t* table, int32_t* out);
