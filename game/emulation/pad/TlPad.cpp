/*
 * Turns the selected joystick's state into the byte layout of a console pad port. Each tlPadUpdate
 * refreshes the input, clears parts of port 0, lets ReadJoystick gather the held and pressed bits,
 * then stores them with the trigger values. g_PadButtonTable carries state from one update to the
 * next: repeat times, first-press markers, direction pulses and trigger levels. tlPadInit must run
 * first, since without ports the update stops after refreshing the input and tlPadGetPort returns
 * null. Vibration and the calendar time are separate services that do not touch the ports.
 */
#include "game/emulation/pad/TlPad.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <iterator>

#include "game/hostlink/GameHostWords.h"
#include "game/engine/base/Timer.h"
#include "game/engine/input/Input.h"
#include "platform/time/HostTime.h"

const char kTlPadProductName[30] = "?????????????????????????????";

int32_t g_PadButtonTable[kPadButtonTableWords] = {};
// Codes 120 and 125 each occur twice, at indices 0 and 9 and at 1 and 10, so CodeWord gives the
// same word for both keys of such a pair.
const int32_t kPadDefaultKeyCodes[kPadKeyCount] = {120, 125, 122, 123, 27, 30, 29, 44, 20, 120, 125};
int32_t g_PadKeyCodes[kPadKeyCount] = {120, 125, 122, 123, 27, 30, 29, 44, 20, 120, 125};
// -1 means no joystick is selected; updates then report nothing held and vibration requests are
// dropped.
int32_t g_PadSelectedJoystick = -1;

namespace {

// Owned here: tlPadInit allocates the ports and tlPadFree deletes them.
TlPadPort* s_ports[kTlPadPortCount] = {};
int32_t s_deviceType = kTlPadDeviceTypeStandard;
int s_vibrationEnabled = 0;
TlPadWorldLinks s_world;

// The camera rule's own clock: unset until the rule is first examined.
bool s_cameraClockSet = false;
int64_t s_cameraClock = 0;

// Started with the program, as the console's system timer was.
Quelm::Base::Timer s_padClock;

// Stores the low byte first whatever the host's byte order, and at any alignment.
void WriteU16(TlPadPort* port, size_t offset, uint16_t v) {
    port->bytes[offset] = static_cast<uint8_t>(v);
    port->bytes[offset + 1] = static_cast<uint8_t>(v >> 8);
}
void WriteU32(TlPadPort* port, size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i) port->bytes[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}
// Writes a host pointer, so it takes sizeof(void*) bytes of the port, 8 on a 64-bit host.
void WritePointer(TlPadPort* port, size_t offset, const void* p) { std::memcpy(port->bytes + offset, &p, sizeof p); }
void Zero(TlPadPort* port, size_t from, size_t to) { std::memset(port->bytes + from, 0, to - from); }

// The table word of a button-code word; codes outside the table have none.
int32_t* CodeWord(int keyIndex) {
    const int32_t code = g_PadKeyCodes[keyIndex];
    if (code < 0 || code >= kPadTableCodeWords) return nullptr;
    return &g_PadButtonTable[code];
}

// Sets the pulse word to 1 for one update at a time while a direction stays active, at least
// kPadRepeatMs apart. The key's table word holds the time of the last pulse. With an interval of
// 200, say, a press at 5000 pulses and stores 5000, an update at 5016 gives 0, and one at 5200
// pulses again. Release resets the time to 0, so a new press need not wait out the rest of the
// interval. A key without a table word never pulses.
void RepeatPulse(int keyIndex, int pulseWord, bool active, int64_t now) {
    int32_t* time = CodeWord(keyIndex);
    if (!active) {
        if (time != nullptr) *time = 0;
        g_PadButtonTable[pulseWord] = 0;
        return;
    }
    if (time == nullptr || now - *time < kPadRepeatMs) {
        g_PadButtonTable[pulseWord] = 0;
        return;
    }
    *time = static_cast<int32_t>(now);
    g_PadButtonTable[pulseWord] = 1;
}

// The axis as the port's signed stick value; a reading beyond full deflection counts as
// full, so the conversion stays in range.
uint16_t StickValue(float axis) {
    const float clamped = std::clamp(axis, -1.0f, 1.0f);
    // The fraction is cut off towards zero: 0.5 gives 63, and -1 gives -127, stored as 0xFF81.
    return static_cast<uint16_t>(static_cast<int16_t>(static_cast<int>(clamped * 127.0f)));
}

// The line is printed even when no move is linked.
void SpecialMove(const char* line, void (*move)()) {
    std::puts(line);
    if (move != nullptr) move();
}

// Fills the two bit words for the caller to store, but writes the stick value straight into the
// port and the pulses, markers and trigger levels into g_PadButtonTable.
void ReadJoystick(Quelm::INPUT::Joystick* joy, TlPadPort* port, uint32_t* heldOut, uint32_t* pressedOut) {
    const int64_t now = tlPadNowMs();
    uint32_t h = 0;
    uint32_t p = 0;

    const bool leftTriggerDown = joy->IsHeld(kJoyLeftTrigger) != 0;
    const bool rightTriggerDown = joy->IsHeld(kJoyRightTrigger) != 0;
    if (joy->IsPressed(kJoyRightTrigger) && !joy->IsPressed(kJoyLeftTrigger)) {
        SpecialMove("zorkyDash() called.", s_world.zorkyDash);
    }
    // These two go by the held state, so they run on every update while the triggers stay down.
    // They exclude each other, as the first needs the right trigger up.
    if (leftTriggerDown && !rightTriggerDown) SpecialMove("superDrift() called.", s_world.superDrift);
    if (leftTriggerDown && rightTriggerDown) SpecialMove("ultraDash() called.", s_world.ultraDash);

    const float stickX = joy->GetAxis(kJoyStickX);
    const float stickY = joy->GetAxis(kJoyStickY);

    const bool up = stickY > 0.5f || joy->IsHeld(kJoyUp);
    // Stick and button count alike here: either sets the bits, and the pressed bit is set on every
    // update while the direction lasts. Code that wants spaced repeats has the pulse word.
    if (up) {
        h |= kPadBitUp | kPadBitUpHeld;
        p |= kPadBitUp;
    }
    RepeatPulse(kPadKeyUp, kPadTablePulseUp, up, now);

    const bool down = stickY < -0.5f || joy->IsHeld(kJoyDown);
    if (down) {
        h |= kPadBitDown | kPadBitDownHeld;
        p |= kPadBitDown;
    }
    RepeatPulse(kPadKeyDown, kPadTablePulseDown, down, now);

    bool left = false;
    // The button wins over a stick pushed the same way, whose value is then not written. The stick
    // alone sets no direction bits: at -0.3 it only stores -38, and at -0.6 it stores -76 and also
    // drives the repeat pulse.
    if (joy->IsHeld(kJoyLeft)) {
        h |= kPadBitLeft | kPadBitLeftHeld;
        p |= kPadBitLeft;
        left = true;
    } else if (stickX < 0.0f) {
        WriteU16(port, kTlPadStickXOffset, StickValue(stickX));
        left = stickX < -0.5f;
    }
    RepeatPulse(kPadKeyLeft, kPadTablePulseLeft, left, now);

    bool right = false;
    if (joy->IsHeld(kJoyRight)) {
        h |= kPadBitRight | kPadBitRightHeld;
        p |= kPadBitRight;
        right = true;
    } else if (stickX > 0.0f) {
        WriteU16(port, kTlPadStickXOffset, StickValue(stickX));
        right = stickX > 0.5f;
    }
    RepeatPulse(kPadKeyRight, kPadTablePulseRight, right, now);
    if (stickX == 0.0f) WriteU16(port, kTlPadStickXOffset, 0);

    struct MarkedButton {
        int code;
        uint32_t bit;
        int keyIndex;
    };
    static constexpr MarkedButton kMarked[] = {
        {kJoyPause, kPadBitStart, kPadKeyStart},
        {kJoyB, kPadBitB, kPadKeyCancel},
        {kJoyA, kPadBitA, kPadKeyDecide},
        {kJoyX, kPadBitX, kPadKeyX},
        {kJoyY, kPadBitY, kPadKeyY},
    };
    for (const MarkedButton& b : kMarked) {
        // The key's table word remembers that the press was reported: 0 while the button is up, 1
        // from the first held update on. The pressed bit therefore appears once per press while
        // the held bit stays.
        int32_t* marker = CodeWord(b.keyIndex);
        if (joy->IsHeld(b.code)) {
            h |= b.bit;
            // Without a table word the button still reports its first frame only once.
            if (marker != nullptr && *marker == 0) {
                *marker = 1;
                p |= b.bit;
            }
        } else if (marker != nullptr) {
            *marker = 0;
        }
    }

    if (joy->IsPressed(kJoyRightShoulder)) p |= kPadBitRightShoulder;
    if (joy->IsPressed(kJoyLeftShoulder)) p |= kPadBitLeftShoulder;
    const bool rightShoulderDown = joy->IsHeld(kJoyRightShoulder) != 0;
    const bool leftShoulderDown = joy->IsHeld(kJoyLeftShoulder) != 0;
    if (rightShoulderDown) h |= kPadBitRightShoulder;
    if (leftShoulderDown) h |= kPadBitLeftShoulder;
    if (joy->IsPressed(kJoyRightTrigger)) {
        h |= kPadBitRightTrigger;
        p |= kPadBitRightTrigger;
    }
    if (joy->IsPressed(kJoyLeftTrigger)) {
        h |= kPadBitLeftTrigger;
        p |= kPadBitLeftTrigger;
    }
    // The shoulder buttons, not the triggers, feed these levels. Being digital they give either 0
    // or 255, which tlPadUpdate then carries into the port.
    g_PadButtonTable[kPadTableTriggerA] = rightShoulderDown ? 255 : 0;
    g_PadButtonTable[kPadTableTriggerB] = leftShoulderDown ? 255 : 0;

    if (GameMode == 1) {
        if (!s_cameraClockSet) {
            // The interval starts when the rule is first examined, so no camera change can happen
            // before kPadCameraRepeatMs has passed.
            s_cameraClockSet = true;
            s_cameraClock = now;
        }
        if (now - s_cameraClock > kPadCameraRepeatMs && leftTriggerDown && rightTriggerDown && InGameState != 5) {
            // Both outputs are cleared before the second stick is read, so holding the triggers
            // with the stick at rest leaves no request standing.
            if (s_world.cameraViewRequest != nullptr) *s_world.cameraViewRequest = 0;
            if (s_world.cameraViewChanged != nullptr) *s_world.cameraViewChanged = 0;
            const float x2 = joy->GetAxis(kJoyStick2X);
            const float y2 = joy->GetAxis(kJoyStick2Y);
            int view = 0;
            // The horizontal axis is tested first: x2 = -0.7 with y2 = 0.9 gives view 1, not 3.
            if (x2 < -0.5f) {
                view = 1;
            } else if (x2 > 0.5f) {
                view = 2;
            } else if (y2 > 0.5f) {
                view = 3;
            }
            if (view != 0) {
                if (s_world.cameraViewRequest != nullptr) *s_world.cameraViewRequest = view;
                if (s_world.cameraViewChanged != nullptr) *s_world.cameraViewChanged = 1;
                // Only a view change or the option toggle restarts the clock, so a stick kept over
                // acts once per interval rather than on every update.
                s_cameraClock = now;
            } else if (y2 < -0.5f) {
                if (s_world.worldOptionFlag != nullptr)
                    *s_world.worldOptionFlag = *s_world.worldOptionFlag == 0 ? 1 : 0;
                s_cameraClock = now;
            }
        }
    }

    *heldOut = h;
    *pressedOut = p;
}

} // namespace

void tlPadSetWorldLinks(const TlPadWorldLinks& links) { s_world = links; }

Quelm::Base::Timer& tlPadGetClock() { return s_padClock; }

// 32 bits wide, like the table words in which RepeatPulse keeps its times.
int32_t tlPadNowMs() { return static_cast<int32_t>(s_padClock.GetElapsedMs()); }

void tlPadInit() {
    std::fill(std::begin(g_PadButtonTable), std::end(g_PadButtonTable), 0);
    // Frees the ports of an earlier call before allocating new ones. Pointers obtained from
    // tlPadGetPort before this are no longer valid.
    tlPadFree();
    for (TlPadPort*& port : s_ports) {
        port = new TlPadPort{};
        WritePointer(port, kTlPadProductNameOffset, kTlPadProductName);
    }
    s_cameraClockSet = false;
}

void tlPadFree() {
    for (TlPadPort*& port : s_ports) {
        delete port;
        port = nullptr;
    }
}

// Six consecutive ids share one port: 0 to 5 give the first and 7 gives the second. An id out of
// range, or a port not allocated, gives null.
TlPadPort* tlPadGetPort(int portId) {
    if (portId < 0 || portId >= kTlPadPortCount * 6) return nullptr;
    TlPadPort* port = s_ports[portId / 6];
    if (port == nullptr) return nullptr;
    s_deviceType = portId == kTlPadExpansionPortId ? kTlPadDeviceTypeExpansion : kTlPadDeviceTypeStandard;
    // The port stores the address of the one shared variable, not the type itself, so the type
    // read through any port is that of the latest successful call.
    WritePointer(port, kTlPadDeviceTypeOffset, &s_deviceType);
    return port;
}

void tlPadUpdate() {
    Quelm::INPUT::Input* input = GameInput;
    if (input == nullptr) return;
    input->Update();
    TlPadPort* port = s_ports[0];
    if (port == nullptr) return;

    WriteU32(port, kTlPadStatusOffset, 1);
    // The end offsets are exclusive: bytes 4 to 23, 30 to 35 and 48 to 59. Clearing must come
    // before ReadJoystick, which writes into the port directly.
    Zero(port, 4, 24);
    Zero(port, 30, 36);
    Zero(port, 48, 60);

    uint32_t held = 0;
    uint32_t pressed = 0;
    bool read = false;
    if (g_PadSelectedJoystick != -1) {
        Quelm::INPUT::Joystick* joy = input->GetJoystick(g_PadSelectedJoystick);
        if (joy != nullptr && joy->IsConnected()) {
            ReadJoystick(joy, port, &held, &pressed);
            read = true;
        }
    }
    if (!read) {
        // A controller that goes away with a pedal down would otherwise leave its trigger
        // value standing in the port.
        g_PadButtonTable[kPadTableTriggerA] = 0;
        g_PadButtonTable[kPadTableTriggerB] = 0;
    }

    WriteU32(port, kTlPadHeldOffset, held);
    WriteU32(port, kTlPadPressedOffset, pressed);
    // The larger of the two words counts, so a reserve of 128 shows through while the shoulder
    // button is up.
    WriteU16(port, kTlPadTriggerAOffset,
             static_cast<uint16_t>(
                 std::max(g_PadButtonTable[kPadTableTriggerA], g_PadButtonTable[kPadTableTriggerAReserve])));
    WriteU16(port, kTlPadTriggerBOffset,
             static_cast<uint16_t>(
                 std::max(g_PadButtonTable[kPadTableTriggerB], g_PadButtonTable[kPadTableTriggerBReserve])));
}

void tlPadSetVibrationEnabled(int flag) { s_vibrationEnabled = flag; }

// The result is 0 whether or not the request reached the joystick.
int tlPadVibrate(int /*ignored*/, const void* request, int /*ignored2*/) {
    if (!s_vibrationEnabled || request == nullptr) return 0;
    Quelm::INPUT::Input* input = GameInput;
    if (input == nullptr || g_PadSelectedJoystick == -1) return 0;
    Quelm::INPUT::Joystick* joy = input->GetJoystick(g_PadSelectedJoystick);
    if (joy == nullptr) return 0;

    const uint8_t* bytes = static_cast<const uint8_t*>(request);
    // The strength is a signed byte, and negative values count as none: 0xC0 is -64 and becomes 0.
    const int strength = std::max(0, static_cast<int>(static_cast<int8_t>(bytes[kTlVibrationStrengthOffset])));
    const int s = strength * kTlVibrationStrengthScale;
    const uint32_t source = static_cast<uint32_t>(bytes[kTlVibrationSourceOffset]) |
                            static_cast<uint32_t>(bytes[kTlVibrationSourceOffset + 1]) << 8 |
                            static_cast<uint32_t>(bytes[kTlVibrationSourceOffset + 2]) << 16 |
                            static_cast<uint32_t>(bytes[kTlVibrationSourceOffset + 3]) << 24;
    int a = s;
    int b = s;
    // Six source values replace one of the two strengths with -1, the first four a and the last
    // two b. Any other source passes the same strength in both.
    switch (source) {
    case 16:
    case 4096:
    case 0x10000:
    case 0x100000: a = -1; break;
    case 0x1000000:
    case 0x10000000: b = -1; break;
    default: break;
    }
    joy->Vibrate(a, b);
    return 0;
}

// Fills nine bytes with local time: year low byte first, month, day, hour, minute, second, weekday
// and a zero. On failure it returns 0 and leaves the output untouched.
int tlGetCalendarTime(TlCalendarTime* out) {
    if (out == nullptr) return 0;
    const time_t now = static_cast<time_t>(std::floor(zvp::CurrentDate()));
    struct tm local {};
    if (localtime_r(&now, &local) == nullptr) return 0;
    const uint16_t year = static_cast<uint16_t>(local.tm_year + 1900);
    out->bytes[0] = static_cast<uint8_t>(year);
    out->bytes[1] = static_cast<uint8_t>(year >> 8);
    // The C library counts months and weekdays from 0, the record from 1, so January is 1 here and
    // Sunday is 1 below.
    out->bytes[2] = static_cast<uint8_t>(local.tm_mon + 1);
    out->bytes[3] = static_cast<uint8_t>(local.tm_mday);
    out->bytes[4] = static_cast<uint8_t>(local.tm_hour);
    out->bytes[5] = static_cast<uint8_t>(local.tm_min);
    out->bytes[6] = static_cast<uint8_t>(local.tm_sec);
    out->bytes[7] = static_cast<uint8_t>(local.tm_wday + 1);
    out->bytes[8] = 0;
    return 1;
}
