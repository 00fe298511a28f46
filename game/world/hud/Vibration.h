#pragma once
// Controller vibration: the world requests a level, and once per game frame the highest
// pending level is sent to the pad emulation as one command record; a command holds for 40
// frames, a lower request is absorbed by a running one, an equal or higher one first stops it.
#include <cstdint>

// Request levels, compared as plain integers.
constexpr uint32_t kVibrationWallScrape = 0x1000000; // hard wall scrape, soft traffic contact
constexpr uint32_t kVibrationDash = 0x100000;
constexpr uint32_t kVibrationGetIn = 0x1000; // end of the get-in of a person of kind 32
constexpr int32_t kVibrationIdleLevel = 16;

constexpr int kVibrationRecordSize = 16;

struct VibrationState {
    uint32_t pending;
    int32_t activeLevel; // 0 none, 16 the idle command
    int32_t hold;
    int32_t pausedFrames;
    int32_t modeLatch; // 1 in an active mode, 2 after the stop on leaving
    uint8_t stopRecord[kVibrationRecordSize];
};
extern VibrationState g_VibrationState;

// The command records: unit byte, three command bytes (the second the strength), a word,
// the source-code word, a zero word.
extern const uint8_t kVibrationWallRecord[kVibrationRecordSize];
extern const uint8_t kVibrationDashRecord[kVibrationRecordSize];
extern const uint8_t kVibrationGetInRecord[kVibrationRecordSize];
extern const uint8_t kVibrationIdleRecord[kVibrationRecordSize];

void initVibration();
void requestVibration(uint8_t port, uint32_t level, int pattern);
void sendVibration(uint8_t controllerType);

// Where commands go: the pad emulation, unless a test watches them.
using VibrationSender = int (*)(uint8_t controllerType, const uint8_t* record);
void setVibrationSender(VibrationSender sender);
