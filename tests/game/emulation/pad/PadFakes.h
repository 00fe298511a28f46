#pragma once
// A scripted controller behind the input facade, and a fixture that owns the pad's
// process-wide state for one test: fixed-step time, fresh ports, joystick 0 selected.
#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <utility>
#include <vector>

#include "game/hostlink/GameHostWords.h"
#include "game/emulation/pad/TlPad.h"
#include "game/emulation/pad/TlPadMenu.h"
#include "game/engine/base/Timer.h"
#include "game/engine/input/Input.h"
#include "platform/time/HostClock.h"

namespace zvtest {

// Values by input code, with the previous frame's copy, as the touch pad's joystick keeps
// them: a code is down while non-zero and pressed on its first non-zero frame.
class ScriptedJoystick : public Quelm::INPUT::Joystick {
public:
    static constexpr int kCodes = 80;

    ScriptedJoystick() : Joystick(0) {}
    int IsMouse() override { return 0; }
    int IsKeyboard() override { return 0; }
    int IsJoystick() override { return 1; }
    int IsConnected() override { return connected ? 1 : 0; }
    void Hook1() override {}
    void Hook2() override {}
    void NewFrame() override {
        for (int i = 0; i < kCodes; ++i) {
            previous[i] = current[i];
            current[i] = 0.0f;
        }
    }
    int IsPressed(int i) override { return Valid(i) && current[i] != 0.0f && previous[i] == 0.0f; }
    int IsReleased(int i) override { return Valid(i) && current[i] == 0.0f && previous[i] != 0.0f; }
    int IsDown(int i) override { return Valid(i) && current[i] != 0.0f; }
    int IsUp(int i) override { return !IsDown(i); }
    int IsHeld(int i) override { return IsDown(i); }
    float GetAxis(int i) override { return Valid(i) ? current[i] : 0.0f; }
    Quelm::INPUT::Vector2 GetVector() override { return {}; }
    int Vibrate(int a, int b) override {
        vibrations.emplace_back(a, b);
        return 1;
    }
    int Capability1() override { return 1; }
    int Capability2() override { return 0; }
    int Capability3() override { return 0; }
    int Capability4() override { return 1; }

    static bool Valid(int i) { return i >= 0 && i < kCodes; }

    float current[kCodes] = {};
    float previous[kCodes] = {};
    bool connected = true;
    std::vector<std::pair<int, int>> vibrations;
};

// Each Update starts a new joystick frame and applies the values scripted for it.
class ScriptedInput : public Quelm::INPUT::InputImpl {
public:
    void Init(int, int) override {}
    void Shutdown() override {}
    void Update() override {
        ++updates;
        joystick.NewFrame();
        for (const auto& [code, value] : next) joystick.current[code] = value;
        next.clear();
    }
    Quelm::INPUT::Mouse* GetMouse(int) override { return nullptr; }
    Quelm::INPUT::Keyboard* GetKeyboard(int) override { return nullptr; }
    Quelm::INPUT::Joystick* GetJoystick(int index) override { return index == 0 ? &joystick : nullptr; }
    Quelm::INPUT::Controller* GetController(int index) override { return index == 0 ? &joystick : nullptr; }
    void Command(int, int, int, int) override {}
    int Query1() override { return 0; }
    int Query2() override { return 0; }
    int Query3() override { return 1; }

    ScriptedJoystick joystick;
    std::map<int, float> next;
    int updates = 0;
};

class PadFixture : public ::testing::Test {
protected:
    void SetUp() override {
        zvp::HostClock::Reset();
        zvp::HostClock::SetFixedStep(true);
        tlPadGetClock().Restart();
        // The program has been up a while before anyone touches a controller.
        for (int i = 0; i < 60; ++i) zvp::HostClock::BeginFrame();
        std::copy(std::begin(kPadDefaultKeyCodes), std::end(kPadDefaultKeyCodes), std::begin(g_PadKeyCodes));
        tlPadInit();
        impl = new ScriptedInput();
        GameInput = new Quelm::INPUT::Input(impl);
        GameInput->Init(0, 0);
        g_PadSelectedJoystick = 0;
        GameMode = 0;
        InGameState = 0;
        g_PadMenuButtonMask = 0;
        tlPadSetVibrationEnabled(0);
    }

    void TearDown() override {
        tlPadFree();
        delete GameInput;
        GameInput = nullptr;
        g_PadSelectedJoystick = -1;
        GameMode = 0;
        InGameState = 0;
        g_PadMenuButtonMask = 0;
        tlPadSetWorldLinks(TlPadWorldLinks{});
        tlPadSetMenuLinks(TlPadMenuLinks{});
        zvp::HostClock::Reset();
    }

    // One game frame: the scripted values become the joystick's, the pad reads them, and
    // the clock moves on by 1/60 s.
    void Frame(std::initializer_list<std::pair<const int, float>> values = {}) {
        impl->next = values;
        tlPadUpdate();
        zvp::HostClock::BeginFrame();
    }

    TlPadPort* Port0() { return tlPadGetPort(0); }
    uint32_t Held() { return TlPadReadU32(Port0(), kTlPadHeldOffset); }
    uint32_t Pressed() { return TlPadReadU32(Port0(), kTlPadPressedOffset); }
    int16_t StickX() { return TlPadReadS16(Port0(), kTlPadStickXOffset); }

    ScriptedInput* impl = nullptr; // owned by the facade
};

} // namespace zvtest
