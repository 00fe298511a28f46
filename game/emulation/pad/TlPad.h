#pragma once
// The console's controller ports, filled once per frame from the engine's input facade.
// The game reads each port as a 72-byte record by offset, and shares the pad button table
// (direction repeat times, button markers, trigger values, repeat pulses) with its menu
// code. Main thread only.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Quelm::Base {
class Timer;
}

// ---- Port records

constexpr int kTlPadPortCount = 4;
constexpr size_t kTlPadPortSize = 72;

// Byte offsets inside a port record.
constexpr size_t kTlPadStatusOffset = 0;       // u32: 1 after every update of port 0
constexpr size_t kTlPadHeldOffset = 8;         // u32: held-button mask
constexpr size_t kTlPadPressedOffset = 16;     // u32: pressed-button mask
constexpr size_t kTlPadTriggerAOffset = 24;    // u16: 0 or 255
constexpr size_t kTlPadTriggerBOffset = 26;    // u16: 0 or 255
constexpr size_t kTlPadStickXOffset = 28;      // s16: -127 .. 127
constexpr size_t kTlPadProductNameOffset = 40; // const char*
constexpr size_t kTlPadDeviceTypeOffset = 64;  // const int32_t*

struct alignas(8) TlPadPort {
    uint8_t bytes[kTlPadPortSize];
};

inline uint32_t TlPadReadU32(const TlPadPort* port, size_t offset) {
    const uint8_t* p = port->bytes + offset;
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
inline int16_t TlPadReadS16(const TlPadPort* port, size_t offset) {
    const uint8_t* p = port->bytes + offset;
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8));
}
inline const void* TlPadReadPointer(const TlPadPort* port, size_t offset) {
    const void* value;
    std::memcpy(&value, port->bytes + offset, sizeof value);
    return value;
}

// The product name every port reports: 29 question marks.
extern const char kTlPadProductName[30];

// Bits of the held and pressed masks.
constexpr uint32_t kPadBitB = 0x2;
constexpr uint32_t kPadBitA = 0x4;
constexpr uint32_t kPadBitStart = 0x8;
constexpr uint32_t kPadBitUp = 0x10;
constexpr uint32_t kPadBitDown = 0x20;
constexpr uint32_t kPadBitLeft = 0x40;
constexpr uint32_t kPadBitRight = 0x80;
constexpr uint32_t kPadBitY = 0x200;
constexpr uint32_t kPadBitX = 0x400;
// A held direction also shows in these bits of the held mask.
constexpr uint32_t kPadBitUpHeld = 0x1000;
constexpr uint32_t kPadBitDownHeld = 0x2000;
constexpr uint32_t kPadBitLeftHeld = 0x4000;
constexpr uint32_t kPadBitRightHeld = 0x8000;
constexpr uint32_t kPadBitRightShoulder = 0x10000; // joystick code 5
constexpr uint32_t kPadBitLeftShoulder = 0x20000;  // joystick code 4
constexpr uint32_t kPadBitRightTrigger = 0x40000;  // joystick code 37
constexpr uint32_t kPadBitLeftTrigger = 0x80000;   // joystick code 36

// Device-type word that tlPadGetPort publishes: 64 for port id 18, 1 for every other id.
constexpr int kTlPadExpansionPortId = 18;
constexpr int32_t kTlPadDeviceTypeExpansion = 64;
constexpr int32_t kTlPadDeviceTypeStandard = 1;

// ---- Pad button table, shared with the game's menu code

constexpr int kPadButtonTableWords = 264;
constexpr int kPadTableCodeWords = 256;       // words 0-255: one per button-code word
constexpr int kPadTableTriggerAReserve = 256; // never set
constexpr int kPadTableTriggerBReserve = 257; // never set
constexpr int kPadTableTriggerA = 258;        // 0 or 255
constexpr int kPadTableTriggerB = 259;        // 0 or 255
constexpr int kPadTablePulseUp = 260;         // 1 on the frame a repeat pulse fires
constexpr int kPadTablePulseDown = 261;
constexpr int kPadTablePulseLeft = 262;
constexpr int kPadTablePulseRight = 263;

extern int32_t g_PadButtonTable[kPadButtonTableWords];

// The eleven button-code words the game host fills at start-up; they index the table.
enum PadKeyIndex : int {
    kPadKeyUp = 0,
    kPadKeyDown = 1,
    kPadKeyLeft = 2,
    kPadKeyRight = 3,
    kPadKeyStart = 4,
    kPadKeyCancel = 5, // pad bit 0x2
    kPadKeyDecide = 6, // pad bit 0x4
    kPadKeyX = 7,      // pad bit 0x400
    kPadKeyY = 8,      // pad bit 0x200
    kPadKeyTriggerA = 9,
    kPadKeyTriggerB = 10,
    kPadKeyCount = 11,
};
extern int32_t g_PadKeyCodes[kPadKeyCount];
// The values the game host stores (up, down, left, right, start, cancel, decide, X, Y,
// trigger A, trigger B); the words start with them too.
extern const int32_t kPadDefaultKeyCodes[kPadKeyCount];

// Milliseconds between two repeat pulses of a held direction, and between two camera
// view changes.
constexpr int64_t kPadRepeatMs = 250;
constexpr int64_t kPadCameraRepeatMs = 250;

// ---- Joystick input codes of the facade (the game's joystick defines them)

enum PadJoyCode : int {
    kJoyA = 0,
    kJoyB = 1,
    kJoyX = 2,
    kJoyY = 3,
    kJoyLeftShoulder = 4,
    kJoyRightShoulder = 5,
    kJoyPause = 7,
    kJoyExtra = 10,
    kJoyUp = 32,
    kJoyDown = 33,
    kJoyLeft = 34,
    kJoyRight = 35,
    kJoyLeftTrigger = 36,
    kJoyRightTrigger = 37,
    kJoyStickX = 38,
    kJoyStickY = 39,
    kJoyStick2X = 40,
    kJoyStick2Y = 41,
};

// -1 (none) until the title screen's start press selects joystick 0.
extern int32_t g_PadSelectedJoystick;

// ---- What the pad needs of the game world, installed by the game

struct TlPadWorldLinks {
    // The special moves of the controller triggers.
    void (*zorkyDash)() = nullptr;
    void (*superDrift)() = nullptr;
    void (*ultraDash)() = nullptr;
    // The game camera's view request (1, 2, 3) and its change flag, and the world option
    // flag the camera rule toggles.
    int32_t* cameraViewRequest = nullptr;
    int32_t* cameraViewChanged = nullptr;
    int32_t* worldOptionFlag = nullptr;
};
void tlPadSetWorldLinks(const TlPadWorldLinks& links);

// ---- Entry points

// Clears the button table and creates the four ports (zeroed, product name set); a second
// call replaces the ports.
void tlPadInit();
void tlPadFree();
// The record of port id / 6 (ids 0-23); publishes the device-type word. Null for other
// ids and while the ports do not exist.
TlPadPort* tlPadGetPort(int portId);
// Once per frame, after the game steps: copies the selected joystick into port 0.
void tlPadUpdate();

void tlPadSetVibrationEnabled(int flag);
// Request record: signed strength byte at offset 2, 32-bit source code at offset 8.
constexpr size_t kTlVibrationStrengthOffset = 2;
constexpr size_t kTlVibrationSourceOffset = 8;
constexpr int kTlVibrationStrengthScale = 4680;
// Always 0.
int tlPadVibrate(int ignored, const void* request, int ignored2);

// The timer "now" is read from: started at program start, elapsed milliseconds. The
// game's menu code stamps the button table with it too.
Quelm::Base::Timer& tlPadGetClock();
// The clock's elapsed milliseconds, truncated.
int32_t tlPadNowMs();

// ---- Calendar

// 9 bytes: u16 year, then u8 month (1-12), day, hour, minute, second, weekday
// (1 Sunday .. 7 Saturday), and a zero byte.
constexpr size_t kTlCalendarTimeSize = 9;
struct TlCalendarTime {
    uint8_t bytes[kTlCalendarTimeSize];
};
// Fills the record from the device's calendar in its time zone; 1 (0 for a null record).
int tlGetCalendarTime(TlCalendarTime* out);
