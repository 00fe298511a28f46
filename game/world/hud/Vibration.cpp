/*
 * Turns vibration requests into at most one pad command per call of sendVibration. Requests merely
 * set bits in the shared g_VibrationState; sendVibration picks the highest one, sends its fixed
 * record and counts hold down until a stop goes out. While a game runs with nothing requested, an
 * idle command fills the gaps, and pausing or leaving the active modes stops the pad.
 * initVibration has to run first, because it sets the leading byte of the stop record.
 */
#include "game/world/hud/Vibration.h"

#include <cstring>

#include "game/core/GameState.h"
#include "game/emulation/pad/TlPad.h"
#include "game/menus/MenuEngine.h"

namespace {

// Byte n counted from the lowest, so words enter a record in little-endian order: 4 becomes 04 00
// 00 00.
constexpr uint8_t Byte(uint32_t v, int n) { return uint8_t(v >> (8 * n)); }

#define ZV_VIBRATION_RECORD(a, b, c, word, source)                                                                   \
    {                                                                                                                \
        0x01, a, b, c, Byte(word, 0), Byte(word, 1), Byte(word, 2), Byte(word, 3), Byte(source, 0), Byte(source, 1), \
            Byte(source, 2), Byte(source, 3), 0, 0, 0, 0                                                             \
    }

int SendToPad(uint8_t controllerType, const uint8_t* record) { return tlPadVibrate(controllerType, record, 1); }

VibrationSender g_sender = SendToPad;

bool InActiveMode() {
    return (game_mode == GAME_MODE_IN_GAME || game_mode == GAME_MODE_FRONT_END) && game_sub_state == 1;
}

void Send(uint8_t type, const uint8_t* record) { g_sender(type, record); }

// Zeroing activeLevel and hold lets the next pending level go out on the following call. pending
// is kept; callers that want requests dropped clear it themselves.
void SendStop(uint8_t type) {
    VibrationState& v = g_VibrationState;
    std::memset(v.stopRecord + 1, 0, 3);
    v.stopRecord[4] = 0;
    Send(type, v.stopRecord);
    v.activeLevel = 0;
    v.hold = 0;
}

const uint8_t* RecordOf(uint32_t level) {
    if (level == kVibrationWallScrape) return kVibrationWallRecord;
    if (level == kVibrationDash) return kVibrationDashRecord;
    return kVibrationGetInRecord;
}

} // namespace

const uint8_t kVibrationWallRecord[kVibrationRecordSize] =
    ZV_VIBRATION_RECORD(0x80, 0x0A, 0x3B, 4u, kVibrationWallScrape);
const uint8_t kVibrationDashRecord[kVibrationRecordSize] = ZV_VIBRATION_RECORD(0x80, 0x05, 0x3B, 7u, kVibrationDash);
const uint8_t kVibrationGetInRecord[kVibrationRecordSize] = ZV_VIBRATION_RECORD(0x80, 0x02, 0x07, 1u, kVibrationGetIn);
const uint8_t kVibrationIdleRecord[kVibrationRecordSize] = ZV_VIBRATION_RECORD(0x80, 0xFF, 0x1E, 1u, 6u);
#undef ZV_VIBRATION_RECORD

VibrationState g_VibrationState = {};

void setVibrationSender(VibrationSender sender) { g_sender = sender != nullptr ? sender : SendToPad; }

void initVibration() {
    VibrationState& v = g_VibrationState;
    std::memset(v.stopRecord, 0, sizeof v.stopRecord);
    v.stopRecord[0] = 1;
    v.pending = 0;
    v.activeLevel = 0;
    v.hold = 0;
    v.pausedFrames = 0;
    v.modeLatch = 1;
}

// Requests made while paused or outside the active modes are lost, not queued.
void requestVibration(uint8_t /*port*/, uint32_t level, int /*pattern*/) {
    if (!InActiveMode() || RacePausedFlag != 0) return;
    g_VibrationState.pending |= level;
}

void sendVibration(uint8_t type) {
    VibrationState& v = g_VibrationState;
    if (!InActiveMode()) {
        // The latch limits leaving to a single stop; it stays 2 until an active mode returns.
        if (v.modeLatch == 1) {
            SendStop(type);
            v.pending = 0;
            v.modeLatch = 2;
        }
        return;
    }
    v.modeLatch = 1;
    if (RacePausedFlag != 0) {
        ++v.pausedFrames;
        if (v.pausedFrames <= 9) {
            SendStop(type);
            v.pending = 0;
            return;
        }
        if (v.hold > 0) --v.hold;
        if (v.hold == 0) {
            SendStop(type);
            v.pending = 0;
        }
        return;
    }
    v.pausedFrames = 0;
    static const uint32_t kLevels[3] = {kVibrationWallScrape, kVibrationDash, kVibrationGetIn};
    for (uint32_t level : kLevels) {
        if ((v.pending & level) == 0) continue;
        if (v.activeLevel <= int32_t(level)) {
            if (v.hold > 0) {
                // The running one stops first; this level goes out on a later frame.
                SendStop(type);
                return;
            }
            Send(type, RecordOf(level));
        }
        // A lower level gets here without a send, yet still becomes activeLevel and restarts the
        // hold.
        v.activeLevel = int32_t(level);
        // Drops this level and everything below it: for the dash, 0x100000 | 0xFFFFF also clears a
        // waiting get-in request at 0x1000.
        v.pending &= ~(level | (level - 1));
        v.hold = 39;
        return;
    }
    if (game_mode == GAME_MODE_IN_GAME && game_sub_state == 1 && v.hold == 0) {
        Send(type, kVibrationIdleRecord);
        v.activeLevel = kVibrationIdleLevel;
        // Nine further calls count this down and the ninth sends the stop, so the idle command
        // repeats every ten frames.
        v.hold = 9;
        return;
    }
    if (v.hold > 0) --v.hold;
    if (v.hold == 0) {
        SendStop(type);
        v.pending = 0;
    }
}
