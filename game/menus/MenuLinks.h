#pragma once
// What the widget screens, their callbacks and the controller navigation need of modules
// that are built elsewhere (the game flow and save record, the shell's view controller,
// touch pad and framework bridge, the device profile, the menu drawing and the menus'
// own pages and driver select). The game host installs the entries; a missing entry does
// nothing and answers 0, so the screens work on their own in tests and tools.
#include <cstdint>

namespace Quelm::MGui {
class MWidget;
}

struct MenuLinks {
    // Save record options (set_option_bits, test_option_bits) and the music-on option byte.
    void (*setOptionBits)(int bits, int on) = nullptr;
    int (*testOptionBits)(int bits) = nullptr;
    void (*setMusicOnOption)(int on) = nullptr;
    // game_sub_state of the top-level mode, and the title sequence's title-active byte.
    int32_t* gameSubState = nullptr;
    uint8_t* titleActive = nullptr;
    // The touch pad: input code 7 (start) of its joystick, its resume button on the pause
    // screen, and the frames it ignores the game controller for.
    void (*setStartInput)(float value) = nullptr;
    void (*createResumeButton)(Quelm::MGui::MWidget* panel) = nullptr;
    int32_t* controllerHoldOff = nullptr;
    // The view controller: game controllers, the music picker and the music toggle.
    bool (*gameControllerConnected)() = nullptr;
    bool (*noGameController)() = nullptr;
    void (*showMusicPicker)() = nullptr;
    void (*toggleMusicState)() = nullptr;
    // The framework bridge and the HTML page screen.
    void (*openLegalDocument)(int which) = nullptr;
    void (*openWebPage)(int which) = nullptr;
    void (*editAgeAndConsent)() = nullptr;
    void (*setAdvState)(int state) = nullptr;
    // The device profile's frame rate (60 when absent).
    int (*profileFps)() = nullptr;
    // Records: registered names, the current player's locked mini-games (bit k), the bike.
    int (*getNameCount)() = nullptr;
    uint32_t (*getLockedMiniGames)() = nullptr;
    bool (*isBikeUnlocked)() = nullptr;
    // Driver select.
    void (*chooseDriver)(int driver) = nullptr;
    void (*driverSelectBack)() = nullptr;
    void (*toggleDriverBike)() = nullptr;
    // How-to-play pages (direction -1 back, +1 forward), the letter wheel, the special rows.
    void (*turnHowToPlayPage)(int direction) = nullptr;
    void (*stepNameWheel)(int steps) = nullptr;
    void (*flipSpecialValue)(int row) = nullptr;
    // The main menu's layout screen name ("mainmenu" when absent).
    const char* (*mainMenuLayoutPath)() = nullptr;
    // A menu sprite at a 640 x 480 design position in front of every menu layer (the
    // controller cursor); 1 when it was queued.
    int (*drawSprite)(int sprite, float x, float y) = nullptr;
};

extern MenuLinks g_MenuLinks;
