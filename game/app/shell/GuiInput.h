#pragma once
// The touch pad: the input implementation behind the engine's input facade, whose one
// joystick the pad emulation copies into pad port 0 at the end of every frame. Its state
// comes from the on-screen buttons, the tilt of the device and a connected game controller.
// Main thread only.
#include <cstdint>

#include "game/engine/input/Input.h"

class ZVButton;
class ZVGamePanel;

namespace Quelm::MGui {
class MWidget;
}

// The virtual joystick: one value per input code (0-79), this frame's and the previous
// frame's; a code is down while its value is not 0.
class GuiJoystick : public Quelm::INPUT::Joystick {
public:
    static constexpr int kCodeCount = 80;

    GuiJoystick() : Joystick(0) {}

    int IsMouse() override { return 0; }
    int IsKeyboard() override { return 0; }
    int IsJoystick() override { return 1; }
    int IsConnected() override { return 1; }
    void Hook1() override {}
    void Hook2() override {}
    void NewFrame() override;
    int IsPressed(int code) override;
    int IsReleased(int code) override;
    int IsDown(int code) override;
    int IsUp(int code) override { return IsDown(code) ? 0 : 1; }
    int IsHeld(int code) override { return IsDown(code); }
    float GetAxis(int code) override { return Valid(code) ? m_values[code] : 0.0f; }
    Quelm::INPUT::Vector2 GetVector() override { return Quelm::INPUT::Vector2{0.0f, 0.0f}; }
    int Vibrate(int a, int b) override;
    int Capability1() override { return 1; }
    int Capability2() override { return 0; }
    int Capability3() override { return 0; }
    int Capability4() override { return 1; }

    // Codes outside 0-79 are never written.
    void SetValue(int code, float value);

    float m_values[kCodeCount] = {};
    float m_previous[kCodeCount] = {};

private:
    static bool Valid(int code) { return code >= 0 && code < kCodeCount; }
};

class GuiInput : public Quelm::INPUT::InputImpl {
public:
    enum ButtonIndex { kLeft = 0, kRight, kDrive, kReverse, kPause, kTiltBrake, kButtonCount };
    enum TapIndex { kTapLeft = 0, kTapRight, kTapDrive, kTapReverse };

    // The one instance, made on first use. The input facade owns it once it wraps it:
    // deleting the facade deletes it and clears this pointer.
    static GuiInput* Instance();
    static bool Exists();

    ~GuiInput() override;

    void Init(int a, int b) override;
    void Shutdown() override;
    void Update() override;
    Quelm::INPUT::Mouse* GetMouse(int) override { return nullptr; }
    Quelm::INPUT::Keyboard* GetKeyboard(int) override { return nullptr; }
    Quelm::INPUT::Joystick* GetJoystick(int index) override;
    Quelm::INPUT::Controller* GetController(int index) override { return GetJoystick(index); }
    void Command(int, int, int, int) override {}
    int Query1() override { return 0; }
    int Query2() override { return 0; }
    int Query3() override { return 1; }

    // The button sprites, after the drawn logic step of the frame.
    void DrawControls();
    // The pause screen's resume button on its panel, where the pause button was.
    static void CreateResumeButton(GuiInput* input, Quelm::MGui::MWidget* panel);
    // A button going away: the resume button is forgotten.
    static void ButtonDestroyed(ZVButton* button);

    GuiJoystick* m_joystick = nullptr;
    ZVGamePanel* m_panel = nullptr;
    // Made under the GUI manager (which deletes it when it goes first), or without a GUI.
    bool m_panelInGui = false;
    ZVButton* m_buttons[kButtonCount] = {};
    ZVButton* m_resumeButton = nullptr;
    int32_t m_tiltFlag = 0;
    int32_t m_tapWindow[4] = {};
    int32_t m_holdCount[2] = {};
    int32_t m_driveReleased = 0;
    int32_t m_backDash = 0;
    uint8_t m_controllerAbsent = 1;

private:
    GuiInput() = default;
    void ClearGestures();
    void SetVisibility(bool controlsActive);
    bool Pressed(int button) const;
};

// The rectangle (x, y, w, h in GUI design units, from the button's corner) of a touch-pad
// button, for a screen of the given class (the device profile's), w x h pixels and the GUI
// design size of its class. The class, not the exact ratio, picks the 4:3 layout: a tablet
// of 2732 x 2048 is a 4:3 screen though its ratio is not exactly 4 / 3.
void GuiInputButtonRect(int button, int screenClass, int screenW, int screenH, int designW, int designH, float out[4]);

// Frames the touch pad ignores a game controller for (the menus set it when a screen
// closes, so the press that closed it does not reach the race).
extern int32_t GuiControllerHoldOff;
// 1 while the pause screen's resume button exists.
extern int32_t GuiResumeButtonExists;

// Fills the touch pad's and the view controller's entries of the menus' link table (start
// input, resume button, controller hold-off, controller presence, music picker and music
// switch); the other entries are left as they are.
void InstallTouchPadMenuLinks();
