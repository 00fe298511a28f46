#pragma once
// The rules of one game: the start countdown, the game clock of the chosen rule, the ride
// timer of the customer aboard with its allowance and rating, fares, the difficulty index
// that shortens rides as the player drives on, the beginners' pick-up hints, time up, and
// the water level of the splash and bubble effects. The state is g_RaceWork (RaceWork.h).
#include <cstdint>

#include "game/world/RaceWork.h"

struct CustomerEvent;

// The road-path row that routes the customers and the direction arrow: x, y, z per point.
struct GuidePath {
    const float* points;
    int32_t count;
};
extern GuidePath guidePath;

// Constant tables of the rules.
constexpr int kAllowanceMinutes = 10;
extern const float allowanceFactorTable[kAllowanceMinutes];
constexpr float kLateAllowanceFactor = 0.86f; // from minute 10 on
constexpr int kThresholdSteps = 10;
extern const int32_t rideBaseTable[kThresholdSteps];
extern const int32_t fastLimitTable[kThresholdSteps];
constexpr int kStartTimes = 8;
extern const int32_t startTimeTable[kStartTimes]; // seconds; the arcade rule takes entry 3
extern const int32_t minuteRuleClock[3];          // rules 1, 2, 3
constexpr int kBoxGames = 16;
extern const int32_t boxTimeLimitTable[kBoxGames]; // seconds
constexpr int kGuideRowEntries = 20;
extern const int32_t guidePathRowTable[kGuideRowEntries]; // by play mode + mini-game number

constexpr int32_t kGameStartSE = 0x605A9;
constexpr int32_t kCountdownFrames = 383;
constexpr int32_t kBoxCountdownFrames = 190;
constexpr int32_t kTimeUpFrames = 150;
constexpr int32_t kSlowLimit = 300;
constexpr int32_t kFirstHintInterval = 900;
constexpr int32_t kHintInterval = 600;
constexpr float kDifficultyStepDistance = 1200.0f;

// Rules in force for the current game (0 arcade, 1-3 the 3-, 5- and 10-minute rules).
int32_t getGameRule();
float getAllowanceFactor(int32_t framesPlayed);
int32_t getRideBase(int32_t thresholdIndex);
int32_t getFastLimit(int32_t thresholdIndex);
// The allowance a pick-up grants for a route distance after the given frames of play.
float rideAllowance(float tripDistance, int32_t framesPlayed);
int32_t rideFare(float tripDistance);

void initGameClock();
void updateGameClock();
void clockStartPhase();
void clockRunPhase();
void clockTimeUpPhase();
// The start countdown until the clock runs, later the time-up pause.
int32_t getRaceCountdown();

void startRide(CustomerEvent* customer);
int getRideRating();
int finishRide(CustomerEvent* customer);
void abandonRide(CustomerEvent* customer);

void addDrivenDistance(float distance);

// The water level and effect state of a race.
struct WaterEffectState {
    int32_t state;
    int32_t timers[2];
    int32_t flags[2];
    float level;
};
extern WaterEffectState g_WaterEffect;
constexpr uint32_t kWaterEffectModel = 0x0C462698u; // the first of five, 0xF8 apart
constexpr int kWaterEffectModels = 5;
constexpr uint32_t kWaterEffectModelStep = 0xF8u;
void init_water_level();
float getWaterEffectLevel();
