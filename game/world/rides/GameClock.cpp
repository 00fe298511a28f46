/*
 * Drives a game's clock through countdown, running and time-up phases, one step per
 * updateGameClock call, with times held in frames at 60 to the second. The phase handlers and the
 * ride functions share g_RaceWork, which initGameClock must fill before the first update.
 * startRide sets a timer and limits, clockRunPhase counts the timer down, and finishRide rates
 * what is left, while abandonRide ends the ride unrated. Distance fed in by addDrivenDistance
 * raises a difficulty step that shortens the time of later rides. The last part prepares the water
 * effect for a race.
 */
#include "game/world/rides/GameClock.h"

#include <cstring>

#include "game/menus/MenuEngine.h"
#include "game/world/WorldMath.h"
#include "game/world/hud/HudMessages.h"
#include "game/world/hud/RaceHud.h"
#include "game/world/rides/SeatedPassenger.h"
#include "game/world/scene/GameCamera.h"
#include "game/world/minigames/BoxGames.h"
#include "game/core/GameState.h"
#include "game/core/GameSound.h"
#include "game/core/CourseTables.h"
#include "game/emulation/memory/MainMemory.h"
#include "game/emulation/graphics/TlModelData.h"
#include "game/menus/Records.h"
#include "game/world/CarWork.h"
#include "game/world/CustomerWork.h"
#include "game/world/WorldSound.h"

RaceWork g_RaceWork;
GuidePath guidePath = {nullptr, 0};
WaterEffectState g_WaterEffect;

const float allowanceFactorTable[kAllowanceMinutes] = {1.0f,  1.0f,  1.0f,  0.98f, 0.95f,
                                                       0.95f, 0.93f, 0.93f, 0.90f, 0.90f};
// Frames per difficulty step: 1800 is 30 seconds at step 0, falling to 840, or 14 seconds, at the
// last. getRideBase repeats that last value for higher steps.
const int32_t rideBaseTable[kThresholdSteps] = {1800, 1620, 1380, 1380, 1200, 1200, 1020, 1020, 900, 840};
const int32_t fastLimitTable[kThresholdSteps] = {1500, 1200, 900, 900, 840, 780, 660, 660, 600, 540};
const int32_t startTimeTable[kStartTimes] = {35, 40, 45, 50, 55, 60, 65, 70};
const int32_t minuteRuleClock[3] = {10800, 18000, 36000};
const int32_t boxTimeLimitTable[kBoxGames] = {100, 25, 55, 55, 30, 45, 55, 40, 80, 50, 65, 50, 90, 30, 130, 240};
// Indexed by play mode plus mini-game number, so mode 2 with mini-game 3 reads entry 5 and gets
// row 3.
const int32_t guidePathRowTable[kGuideRowEntries] = {0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0, 1, 1};

namespace {

bool InBoxGame() { return play_mode == 2; }

// The arcade rule takes the fourth start time whatever else the table offers.
constexpr int kArcadeStartTime = 3;

// An entry outside the table falls back to row 0, and a null path gets count 0 so that the pair
// stays consistent.
void SelectGuidePath() {
    const int entry = play_mode + mini_game_number;
    const int row = entry >= 0 && entry < kGuideRowEntries ? guidePathRowTable[entry] : 0;
    guidePath.points = static_cast<const float*>(get_course_path_points(row));
    guidePath.count = guidePath.points != nullptr ? get_course_path_count(row) : 0;
}

using ClockHandler = void (*)();
// Indexed by clockPhase, so the order here must match the phase values.
constexpr ClockHandler kClockHandlers[3] = {clockStartPhase, clockRunPhase, clockTimeUpPhase};

} // namespace

int32_t getGameRule() {
    // Only a real game reads the menu; demos play the arcade clock.
    return game_mode == GAME_MODE_IN_GAME ? GetMenuPathIndex(2) : 0;
}

float getAllowanceFactor(int32_t framesPlayed) {
    const int32_t minute = framesPlayed / 3600;
    if (minute < 0) return allowanceFactorTable[0];
    return minute < kAllowanceMinutes ? allowanceFactorTable[minute] : kLateAllowanceFactor;
}

int32_t getRideBase(int32_t thresholdIndex) {
    if (thresholdIndex < 0) return rideBaseTable[0];
    return thresholdIndex < kThresholdSteps ? rideBaseTable[thresholdIndex] : 840;
}

int32_t getFastLimit(int32_t thresholdIndex) {
    if (thresholdIndex < 0) return fastLimitTable[0];
    return thresholdIndex < kThresholdSteps ? fastLimitTable[thresholdIndex] : 540;
}

// Frames granted for a trip, never below 300. A distance of 1000 gives 110 + 240 = 350 in the
// first minute and 315 once the factor is 0.90; a distance of 0 gives 240, raised to 300.
float rideAllowance(float tripDistance, int32_t framesPlayed) {
    const float distancePart = static_cast<float>(static_cast<double>(tripDistance) * 0.11);
    float a = (distancePart + 240.0f) * getAllowanceFactor(framesPlayed);
    if (a < 300.0f) a = 300.0f;
    return a;
}

int32_t rideFare(float tripDistance) { return static_cast<int32_t>(static_cast<double>(tripDistance) * 2.5); }

// Later assignments to gameClock override earlier ones: first 50 seconds (3000 frames), then a
// menu rule from 1 to 3, then the limit of a box game.
void initGameClock() {
    RaceWork& r = g_RaceWork;
    r.clockPhase = kClockPhaseCountdown;
    r.countdown = InBoxGame() ? kBoxCountdownFrames : kCountdownFrames;
    requestSE(kGameStartSE, 0);
    r.racePhase = kRacePhaseCountdown;
    r.customerAboard = 0;
    r.framesPlayed = 0;
    r.gameClock = 60 * startTimeTable[kArcadeStartTime];
    if (game_mode == GAME_MODE_IN_GAME) {
        const int rule = GetMenuPathIndex(2);
        if (rule >= 1 && rule <= 3) r.gameClock = minuteRuleClock[rule - 1];
    }
    if (InBoxGame() && mini_game_number >= 0 && mini_game_number < kBoxGames)
        r.gameClock = 60 * boxTimeLimitTable[mini_game_number];
    r.pendingBonus = 0;
    r.deliveries = 0;
    r.tripDistance = 0.0f;
    r.money = 0;
    r.rideEarnings = 0;
    r.rideTimeBonus = 0;
    r.fareTotal = 0;
    r.tipTotal = 0;
    r.distanceTotal = 0.0f;
    r.distanceStep = 0.0f;
    r.thresholdIndex = 0;
    r.thresholdRaised = 1;
    r.rideTimer = 0;
    r.slowLimit = kSlowLimit;
    r.pickups = 0;
    r.hintInterval = kFirstHintInterval;
    r.hintCounter = 0;
    bindClockHud(&r.gameClock, &r.pendingBonus, &r.money, &r.rideEarnings, &g_CarWork.gear);
    SelectGuidePath();
}

// The unsigned cast before the modulo keeps the index within 0 to 2 even if the phase were
// negative.
void updateGameClock() { kClockHandlers[static_cast<uint32_t>(g_RaceWork.clockPhase) % 3](); }

void clockStartPhase() {
    RaceWork& r = g_RaceWork;
    const int32_t before = r.countdown--;
    // Driving begins when the countdown reaches 60, so an unheld box game other than number 0
    // already spends 60 frames of its clock before the running phase.
    if (InBoxGame() && mini_game_number != 0 && r.racePhase == kRacePhaseDriving && !getBoxClockHold()) --r.gameClock;
    if (before <= 1) {
        r.clockPhase = kClockPhaseRunning;
        return;
    }
    if (InBoxGame()) {
        drawBoxCountdown(r.countdown);
        setCameraMode(0);
    } else {
        drawStartCountdown(r.countdown);
        updateStartCamera();
    }
    // This equality is met once, a second before the countdown ends, so the starting value must be
    // above 60 or the car is never released here.
    if (r.countdown == 60) {
        g_CarWork.controlState = kCarControlReleaseRequested;
        start_race_bgm();
        r.racePhase = kRacePhaseDriving;
    }
}

void clockRunPhase() {
    RaceWork& r = g_RaceWork;
    // The ride timer stops at 0. In a box game it stays as startRide set it, and a zero slowLimit
    // leaves the slow rating only for a ride begun with no time.
    if (r.customerAboard == 1 && r.rideTimer >= 1) {
        if (InBoxGame())
            r.slowLimit = 0;
        else
            --r.rideTimer;
    }
    // Subtracting the step instead of clearing the sum carries the surplus distance over to the
    // next step.
    if (r.distanceStep > kDifficultyStepDistance) {
        r.distanceStep -= kDifficultyStepDistance;
        ++r.thresholdIndex;
        r.thresholdRaised = 1;
    }
    ++r.framesPlayed;
    if (r.racePhase == kRacePhaseDriving && r.gameClock >= 1) {
        if (InBoxGame() && (mini_game_number == 0 || getBoxClockHold())) return;
        --r.gameClock;
    }
    // Box games leave here, so the time-up switch and the pick-up hints below apply to the other
    // modes only.
    if (InBoxGame()) return;
    if (r.gameClock == 0 && r.clockPhase != kClockPhaseTimeUp) {
        r.clockPhase = kClockPhaseTimeUp;
        r.countdown = kTimeUpFrames;
        showTimeUp();
        r.racePhase = kRacePhaseTimeUp;
        return;
    }
    // Hints stop after the second pick-up. The increment following the reset makes repeats come
    // exactly hintInterval frames apart.
    if (r.customerAboard == 0 && r.pickups <= 1) {
        if (r.hintCounter >= r.hintInterval) {
            showPickUpHint();
            r.hintInterval = kHintInterval;
            r.hintCounter = 0;
        }
        ++r.hintCounter;
    }
}

void clockTimeUpPhase() {
    RaceWork& r = g_RaceWork;
    g_CarWork.controlState = kCarControlHeld;
    requestDestinationPanel(3);
    LastGameScore = r.money;
    const int32_t before = r.countdown--;
    // The countdown keeps falling below zero, so this branch repeats on each update for as long as
    // the phase lasts.
    if (before <= 0) {
        if (!InBoxGame()) game_sub_state = INGAME_RESULTS_START;
        hideTimeUp();
    }
}

int32_t getRaceCountdown() { return g_RaceWork.countdown; }

// Without a valid customer, spot and slot the distance stays 0 and the ride gets the minimum
// allowance. At step 0 in the first minute, distance 1000 gives 1800 + 350 = 2150 frames; with
// only 600 left on the clock it gives 950.
void startRide(CustomerEvent* customer) {
    RaceWork& r = g_RaceWork;
    r.customerAboard = 1;
    r.tripDistance = 0.0f;
    if (customer != nullptr && customer->spot != nullptr && customer->destinationSlot >= 0 &&
        customer->destinationSlot < 3)
        r.tripDistance = customer->spot->routeDistance[customer->destinationSlot];
    const float a = rideAllowance(r.tripDistance, r.framesPlayed);
    int32_t base = getRideBase(r.thresholdIndex);
    r.fastLimit = getFastLimit(r.thresholdIndex);
    r.slowLimit = kSlowLimit;
    // The customer never has more time than the game has left.
    if (r.gameClock + r.pendingBonus < base) base = r.gameClock + r.pendingBonus;
    r.rideTimer = base + static_cast<int32_t>(a);
    // The allowance joins pendingBonus only after the cap above has read the old value; otherwise
    // it would count twice in the ride timer.
    r.pendingBonus = static_cast<int32_t>(a + static_cast<float>(r.pendingBonus));
    if (InBoxGame()) {
        r.rideTimer = r.gameClock;
        // Under these rules a ride never extends the game clock, so the allowance just added is
        // dropped again.
        r.pendingBonus = 0;
    } else if (getGameRule() != 0) {
        r.pendingBonus = 0;
    }
    r.fareTotal += rideFare(r.tripDistance);
    if (!InBoxGame()) hidePickUpHint();
    ++r.pickups;
}

// Returns 0 at or below slowLimit, 2 at or above fastLimit and 1 between them, so a timer equal to
// fastLimit still earns the best rating.
int getRideRating() {
    const RaceWork& r = g_RaceWork;
    if (r.rideTimer <= r.slowLimit) return 0;
    return r.rideTimer < r.fastLimit ? 1 : 2;
}

// The rating is taken first because it depends on the ride timer, which is cleared further down.
// Under rule 0 it earns 2 or 5 extra seconds.
int finishRide(CustomerEvent*) {
    RaceWork& r = g_RaceWork;
    const int rating = getRideRating();
    if (getGameRule() == 0) {
        if (rating == 1) r.pendingBonus += 120;
        if (rating == 2) r.pendingBonus += 300;
    }
    r.customerAboard = 0;
    r.rideTimeBonus = r.rideTimer * 10;
    ++r.deliveries;
    // The tally freezes the seconds left at the drop-off and counts them down on screen, so
    // it takes them before the ride timer is cleared.
    startRideTally();
    r.rideTimer = 0;
    showRideRating(rating);
    r.hintInterval = kFirstHintInterval;
    r.hintCounter = 0;
    return rating;
}

// Eases the difficulty by one step, but only once per raise: thresholdRaised stays 0 until
// clockRunPhase raises the step again. The fare and allowance added by startRide are kept.
void abandonRide(CustomerEvent*) {
    RaceWork& r = g_RaceWork;
    r.rideTimer = 0;
    r.customerAboard = 0;
    if (r.thresholdRaised != 0 && r.thresholdIndex > 0) {
        --r.thresholdIndex;
        r.thresholdRaised = 0;
    }
}

// Both sums grow by a tenth of the distance, but only distanceStep is drawn down again, by
// clockRunPhase.
void addDrivenDistance(float distance) {
    RaceWork& r = g_RaceWork;
    const double step = 0.1 * static_cast<double>(distance);
    r.distanceTotal = static_cast<float>(static_cast<double>(r.distanceTotal) + step);
    r.distanceStep = static_cast<float>(static_cast<double>(r.distanceStep) + step);
}

namespace {

bool g_WaterModelsPrepared = false;

// Emulated memory is always there, loaded or not: a model lies there only when its header
// is not the no-model word and a material record (first word negative) follows it.
bool WaterModelLoaded(const uint8_t* model) {
    using namespace TlModelLayout;
    int32_t header, material;
    std::memcpy(&header, model + kHeaderWord, 4);
    std::memcpy(&material, model + kBuiltMaterial, 4);
    return header != kNoModel && material < 0;
}

// True when all five models were there to mark. Marking is idempotent, so a set-up that
// found the effect image missing simply tries again at the next race.
bool PrepareWaterModels() {
    using namespace TlModelLayout;
    bool all = true;
    for (int i = 0; i < kWaterEffectModels; ++i) {
        const uint32_t address = kWaterEffectModel + kWaterEffectModelStep * static_cast<uint32_t>(i);
        auto* model = static_cast<uint8_t*>(tlToHostAddressChecked(address, kBuiltMaterial + kMaterialSize));
        if (model == nullptr || !WaterModelLoaded(model)) {
            all = false; // no effect image loaded: nothing to mark
            continue;
        }
        uint8_t* depthWord = model + kBuiltMaterial + kMatDepthWord;
        uint8_t* modeWord = model + kBuiltMaterial + kMatModeWord;
        uint32_t w;
        std::memcpy(&w, depthWord, 4);
        w |= kDepthWriteOff;
        std::memcpy(depthWord, &w, 4);
        std::memcpy(&w, modeWord, 4);
        // Keeps the low six bits and replaces the rest, so 0x12345678 becomes 0x941604F8 and a
        // second pass changes nothing.
        w = (w & 0x3Fu) | 0x941604C0u;
        std::memcpy(modeWord, &w, 4);
    }
    return all;
}

} // namespace

// The prepared flag is set only when every model was found, so a partial result is retried at the
// next call.
void init_water_level() {
    if (!g_WaterModelsPrepared) g_WaterModelsPrepared = PrepareWaterModels();
    g_WaterEffect = {};
    g_WaterEffect.timers[0] = g_WaterEffect.timers[1] = 30;
    g_WaterEffect.flags[0] = g_WaterEffect.flags[1] = 1;
    if (course_kind == COURSE_ARCADE)
        g_WaterEffect.level = -1237.0f;
    else if (course_kind == COURSE_ORIGINAL)
        g_WaterEffect.level = -30.0f;
    else if (course_kind == COURSE_ARENA && mini_game_number == 1)
        g_WaterEffect.level = -9.8f;
    else
        g_WaterEffect.level = 0.0f;
}

float getWaterEffectLevel() { return g_WaterEffect.level; }
