#pragma once
// Hardware game-controller buttons on the menu screens: a held-button mask that the touch
// pad's joystick mirrors while the menus run, moves of the focus cursor, and emulated taps
// on the focused widget. The application shell's game-controller handlers call these.
#include <cstdint>
#include <string>

namespace Quelm::MGui {
class MManager;
}

// Bit n is set while menu button code n is held (codes 0-5, 7, 10, 32-37). On the device
// "SO-01D" codes 0 and 1 exchange their bits.
extern uint64_t g_PadMenuButtonMask;

// The name-entry screen's arrow touches: set when a controller up (or down) started a
// touch-down on a letter column's arrow; the screen ends the touch and clears the flag.
extern int32_t g_PadNameArrowUpSent;
extern int32_t g_PadNameArrowDownSent;

// The device whose controller reports its first two face buttons the other way round.
inline constexpr const char* kPadSwappedButtonsModel = "SO-01D";

// What the pad needs of the menus, installed by the game. Every entry may be missing.
struct TlPadMenuLinks {
    Quelm::MGui::MManager* (*getGuiManager)() = nullptr;
    int32_t* menuType = nullptr;       // g_MenuType: the current widget screen id
    uint8_t* backButtonFlag = nullptr; // g_BackButtonFlag
    void (*showCursor)() = nullptr;
    bool (*isCursorShown)() = nullptr;
    void (*reset)() = nullptr;
    void (*moveUp)() = nullptr;
    void (*moveDown)() = nullptr;
    void (*moveLeft)() = nullptr;
    void (*moveRight)() = nullptr;
    void (*press)(int pressed) = nullptr;
    std::string (*getFocusName)() = nullptr;
    // The named button's position in the 480-high layout space (wide-screen offset
    // included); false when the screen has no such button.
    bool (*findButton)(const std::string& name, float* x, float* y) = nullptr;
    // The screen's buttons are in: false while a menu slides between screens.
    bool (*hasButtons)() = nullptr;
    // Start (code 7) on a menu that reads it as the pad's Start: true when the menu took it
    // (its press given), false when Start presses the focused button there as A does.
    bool (*takeStart)() = nullptr;
};
void tlPadSetMenuLinks(const TlPadMenuLinks& links);

void tlPadMenuButton(int code, bool pressed);
// A key pressed while the screen had no buttons yet (its menu sliding in) is held: once the
// screen's focus is placed, the menus call this and the key acts (a direction moves the
// cursor, or shows it when hidden; a press only shows the cursor, which the player had not
// yet seen). A key held longer than 1.5 s is dropped.
void tlPadMenuPlayHeldKey();
// Crossings of +-0.25 on an axis become presses and releases of the direction codes.
void tlPadMenuStick(int ignored, int ignored2, float x, float y);
// Crossings of 0.5 become presses and releases of code 4 (left) or 5 (right).
void tlPadMenuLeftShoulder(float value);
void tlPadMenuRightShoulder(float value);
// Nothing held: the buttons, the stick and the shoulders as before any input (a new start
// of the game, whose controller's first press must be an edge).
void tlPadMenuReset();
