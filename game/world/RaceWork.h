#pragma once
// The rules of one game in one record: the start countdown, the game clock, the ride timer of
// the customer aboard, ratings, fares and the difficulty index. Customers, people, the HUD,
// tips, mini-games and the results all read it. Time is in frames at 60 per second.
#include <cstdint>

// A destination zone as the customers route to it. Record 0 is the empty destination (id -1);
// record k + 1 describes zone k, so a spot's destination id d selects record d + 1.
struct DestZone {
    int32_t id;
    float centreX, centreY, centreZ;
    int32_t pathPoint; // nearest point of the guide path
    float radius;
};

constexpr int kMaxDestZones = 33; // the Arcade city has the most
constexpr int kDestZoneRecords = kMaxDestZones + 1;

enum RacePhase : int32_t {
    kRacePhaseCountdown = 0,
    kRacePhaseDriving = 1,
    kRacePhaseDropOff = 2,
    kRacePhaseTimeUp = 3,
};

enum ClockPhase : int32_t {
    kClockPhaseCountdown = 0,
    kClockPhaseRunning = 1,
    kClockPhaseTimeUp = 2,
};

struct RaceWork {
    int32_t racePhase; // RacePhase
    int32_t customerAboard;
    int32_t framesPlayed;
    int32_t gameClock;    // remaining game time
    int32_t pendingBonus; // bonus frames not yet moved onto the clock
    int32_t deliveries;
    float tripDistance; // route distance of the current ride
    int32_t money;
    int32_t rideEarnings;
    int32_t rideTimeBonus; // ride time left x 10 at the drop-off
    int32_t fareTotal;
    int32_t tipTotal;
    float distanceTotal; // 0.1 x distance moved this game
    float distanceStep;  // 0.1 x distance moved since the last difficulty step
    int32_t thresholdIndex;
    int32_t thresholdRaised;
    int32_t rideTimer;
    int32_t slowLimit;
    int32_t fastLimit;
    int32_t pickups;
    int32_t hintInterval;
    int32_t clockPhase; // ClockPhase
    int32_t countdown;
    int32_t hintCounter;
    int32_t customerFrame;
    DestZone destZones[kDestZoneRecords];
};

extern RaceWork g_RaceWork;
