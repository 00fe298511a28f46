#pragma once
// The results of a city game: the total rolls up digit by digit, the customers served count
// up, the licence grade is revealed with its voice, and in the Arcade rule the total's rank
// is shown and written into the save record's ranking table. Ends to the game over or,
// after a top grade in the Arcade rule, to the ending.
#include <cstdint>
#include <vector>

#include "game/emulation/graphics/TevraSpriteMgr.h"

struct ResultsDigit {
    int32_t target;
    int32_t shown;
    int32_t steps;
    int32_t stopped;
};

struct ResultsState {
    int32_t frame;
    int32_t driver;
    int32_t ranked;
    ResultsDigit digits[8]; // most significant first
    int32_t rollCounter;
    int32_t total;
    int32_t customers;
    int32_t shownCustomers;
    int32_t customerFrames;
    int32_t grade;
    int32_t revealFrame;
    int32_t rank;
    int32_t rankDigits[3];
    int32_t skipped;
    int32_t framesSinceSkip;
    int32_t skipHeld;
    int32_t voiceStarted;
    int32_t gradeReached; // frame the grade was reached, -1 before
    float wobbleAmplitude;
    uint16_t wobblePhase;
    float wobble;
    int32_t wobbleActive;
};
extern ResultsState g_ResultsState;

int getLicenseGrade(int32_t total);
// The reveal frame and the digit roll base of a grade code.
int licenseRevealFrame(int grade);
int licenseRollBase(int grade);

// Enters a total at its rank (1..99) into a ranking table, keeping the table sorted: the
// row the live rank's list left out makes the room. Returns false (table unchanged) for a
// rank outside 1..99.
bool insertRankingRow(uint8_t* table, int rank, int32_t total, int customers, int driver);

// Reads the results screen's table file from bytes already read (tests, the fuzz harness),
// as the results screen does from "tables/results.tbl"; false names the fault in the log.
bool setResultsTables(std::vector<uint8_t> bytes);

void initResults(int driverIndex);
void updateResults();
