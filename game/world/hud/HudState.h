#pragma once
// The race HUD's globals: the flag word through which the rules, customers and people
// switch HUD elements and messages, the values the HUD is bound to, and the state of its
// clock panel, money counter, ride panel, rank display, combos and messages.
#include <cstdint>

#include "game/emulation/graphics/TevraSpriteMgr.h"

enum HudFlag : uint32_t {
    HUD_DRIVER_SELECT = 0x1,
    HUD_CLOCK = 0x20,
    HUD_RIDE_PANEL = 0x80,
    HUD_TIME_BONUS = 0x100,
    HUD_RATING = 0x400,
    HUD_RANK = 0x1000,
    HUD_HINT_A = 0x1000000,
    HUD_PICKUP_HINT = 0x2000000,
    HUD_HINT_B = 0x4000000,
    HUD_TIME_UP = 0x10000000,
};

constexpr int kRideMoneyDigits = 7;
constexpr int kMoneyDigits = 8;
constexpr int kRankListSize = 99;
constexpr int32_t kNoRank = 100;
constexpr int32_t kMaxMoney = 99999999;
constexpr int32_t kMaxRideMoney = 9999999;

// One rolling digit: the value shown (10 is the blank state), steps left, settled.
struct HudDigit {
    int32_t shown;
    int32_t steps;
    int32_t settled;
};

struct HudState {
    uint32_t flags;

    int32_t* clock;
    int32_t* pendingBonus;
    int32_t* money;
    int32_t* rideEarnings;
    int32_t* gear;
    int32_t* rideTimer;
    int32_t* rideTimeBonus;
    int32_t* fareTotal;
    int32_t* tipTotal;

    float rideTimerX, rideTimerY;
    float rideTimerScaleX, rideTimerScaleY;

    // Ride panel.
    int32_t rideState; // 0..9
    int32_t rideOffset;
    int32_t rideFrozenTimer;
    int32_t rideTally;
    int32_t rideTimedOut;
    int32_t rideRating; // -1..2
    int32_t rideMoney;
    HudDigit rideDigits[kRideMoneyDigits]; // units of cents first
    int32_t rideHighestDigit;
    int32_t ridePhase;
    int32_t rideSettledCount;
    int32_t rideWait; // frames of the drop-away's wait and its step counter
    int32_t rideSteps;
    int32_t rideFlashFrame;
    int32_t rideFlash;

    // Money counter.
    HudDigit moneyDigits[kMoneyDigits]; // rightmost first
    int32_t moneyHighestDigit;
    int32_t moneyPhase;
    int32_t moneyBounce; // -6..5
    int32_t moneySettledCount;
    int32_t moneyRolling;
    int32_t moneyFlashFrame;
    int32_t moneyFlash;

    // Clock panel.
    int32_t introState;
    int32_t introCounter;
    float introScale;
    int32_t flash;
    int32_t flashCounter;
    int32_t blinkCounter;
    int32_t lastGear;
    int32_t clockVoiceDone;

    // Rank display.
    int32_t rankingOn;
    int32_t rank;          // 1..99, 100 none
    int32_t rankDigits[2]; // stored as 9 - digit
    int32_t rankSteps[2];
    int32_t rankSettled[2];
    int32_t rankState; // 0..6
    int32_t rankCounter;
    float rankFade;
    int32_t rankRollSounded;
    int32_t rankLabelFrames;
    int32_t rankList[kRankListSize];
    int32_t rankListCount;

    int32_t maxCombo;
    int32_t currentCombo;

    // Latches of the pause checks: voice stop, ride panel, money counter, rank display.
    int32_t pausedVoiceLatch;
    int32_t pausedLatch[3];

    // Messages.
    TlSprite timeBonusSprite;
    TlSprite ratingSprite;
    TlSprite hintSprite;
    TlSprite timeUpSprite;
    int32_t timeBonusFrames;
    int32_t ratingFrames;
    uint16_t ratingAngle;
    float ratingAmplitude;
    float ratingScale;
    int32_t hintAFrames;
    int32_t hintBFrames;
    int32_t pickUpFrames;
    int32_t timeUpCounter;
    int32_t timeUpVoiced;
};
extern HudState g_HudState;

// The rank published for the results (1..99, 100 none).
extern int32_t g_PublishedRank;
