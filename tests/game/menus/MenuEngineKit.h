#pragma once
// The ported menus on the fixed-step clock: pad ports, a fresh save record and every menu
// word back to its start. A frame reads the pad ports into the game's pad copy as the
// logic step does; presses go through the pad bridge as the touch callbacks send them.
#include <gtest/gtest.h>

#include <cstring>

#include "game/app/flow/GameModes.h"
#include "game/core/SaveData.h"
#include "game/emulation/pad/TlPad.h"
#include "game/menus/BackupScreens.h"
#include "game/menus/DriverSelect.h"
#include "game/menus/FrontEnd.h"
#include "game/menus/GuiCallbacks.h"
#include "game/menus/GuiScreenManager.h"
#include "game/menus/JoyNavigator.h"
#include "game/menus/MenuDraw.h"
#include "game/menus/MenuEngine.h"
#include "game/menus/MenuLinks.h"
#include "game/menus/OverlayMenus.h"
#include "game/menus/Records.h"
#include "game/world/WorldSound.h"
#include "platform/time/HostClock.h"
#include "tests/support/FixedStepHost.h"

namespace menutest {

// The pad update between frames: no key held, every stamp clear.
inline void ClearMenuPad() {
    for (int i = 0; i < kPadTableCodeWords; ++i) g_PadButtonTable[i] = 0;
    TlPadPort* port = tlPadGetPort(0);
    std::memset(port->bytes + kTlPadHeldOffset, 0, 4);
    std::memset(port->bytes + kTlPadPressedOffset, 0, 4);
}

// A fresh save record and every menu word back to its start (the pad ports must exist).
inline void ResetMenuEngineWords() {
    init_save_data();
    for (MenuPath& p : MenuPaths) p = MenuPath();
    SlideCounter[0] = SlideCounter[1] = 0;
    PanelOffset = ItemOffset = 0;
    MenuBranch = -1;
    RacePausedFlag = 0;
    ExitRequestFlag = 0;
    DefaultToNoFlag = 0;
    CurrentPlayer = 0;
    BoxBikeOn = 0;
    g_MenuType = -1;
    g_MenuInput = MenuInput();
    SetOverlayMenu(0);
    OverlayShown = 0;
    FollowUpOverlay = 0;
    ReturnToBoxMenu = ReturnToPlayGame = 0;
    FrontEndStarted = 0;
    CarSelectState = 0;
    DriverSelectVoiceFlag = 0;
    ShutdownNoticePending = 0;
    FadeCurrent = FadeTarget = 0.0f;
    UnlockPending = GroupPending = 0;
    for (int& s : UnlockPageState) s = 0;
    game_mode = 0;
    game_sub_state = 0;
    play_mode = mini_game_number = course_kind = 0;
    replay_flag = 0;
    voices_enabled = 1;
    initVoiceChannels();
    ClearMenuPad();
    // A card with the backup file on it: the front end's first load reads it quietly.
    g_BackupDevice = {[](int, const char*) { return 0; }, [](int) { return 0; }, [](int) { return 0; }};
}

class MenuEngineFixture : public ::testing::Test {
protected:
    void SetUp() override {
        zvtest::StartFixedStepHost();
        tlPadInit();
        ResetMenuEngineWords();
    }

    void TearDown() override {
        g_BackupDevice = DefaultBackupDevice();
        g_MenuLinks = MenuLinks();
        tlPadFree();
        ProfileScreenWidth = ProfileScreenHeight = 0;
        zvtest::EndFixedStepHost();
    }

    static void ClearPad() { ClearMenuPad(); }

    // Writes the port's masks directly, as a held controller button leaves them.
    static void HoldPadBits(uint32_t pressed, uint32_t held) {
        TlPadPort* port = tlPadGetPort(0);
        for (int i = 0; i < 4; ++i) {
            port->bytes[kTlPadHeldOffset + size_t(i)] = uint8_t(held >> (8 * i));
            port->bytes[kTlPadPressedOffset + size_t(i)] = uint8_t(pressed >> (8 * i));
        }
    }

    // One logic step's pad read, then the step itself; the pad is cleared afterwards.
    template <typename Step>
    static void Frame(Step step) {
        zvp::HostClock::BeginFrame();
        read_pads();
        step();
        ClearPad();
    }

    // The front end's frames until the backup load that its first visit opens has closed.
    static void RunBackupLoad() {
        for (int i = 0; i < 200 && OverlayRoot != nullptr; ++i) Frame([] { FrontEndFrame(); });
    }
    static int VoiceOnChannel0() {
        const VoiceScriptEntry* s = g_VoiceChannels[0].script;
        return s != nullptr ? s->voice : 0;
    }
};

// The front end at its menus, its backup file read already, on a card that takes every write
// and counts it.
class FrontEndMenusFixture : public MenuEngineFixture {
protected:
    void SetUp() override {
        MenuEngineFixture::SetUp();
        BackupWrites() = 0;
        g_BackupDevice = {[](int, const char*) { return 0; }, [](int) { return 0; },
                          [](int) {
                              ++BackupWrites();
                              return 0;
                          }};
        game_mode = GAME_MODE_FRONT_END;
        game_sub_state = 1;
        BackupState = 3;
    }
    // The backup file writes since the set-up.
    static int& BackupWrites() {
        static int writes = 0;
        return writes;
    }
};

} // namespace menutest
