#pragma once
// The whole program run on the kit inside the test process, on the fixed-step clock: a fresh
// game registration, the kit as the bundle, a Documents folder of the test's own, a small
// screen (drawing costs time, not coverage) and no maker's logo video.
#include <gtest/gtest.h>

#include <vector>

#include "framework/core/App.h"
#include "game/app/flow/GameModes.h"
#include "game/emulation/pad/TlPad.h"
#include "game/menus/MenuEngine.h"
#include "game/menus/OverlayMenus.h"
#include "platform/device/Device.h"
#include "game/hostlink/ResourcePaths.h"
#include "platform/foundation/Paths.h"
#include "platform/gl/ScreenCapture.h"
#include "platform/uikit/Screen.h"
#include "tests/game/app/shell/ShellFixture.h"
#include "tests/support/FixedStepHost.h"
#include "tests/support/TempDir.h"
#include "tests/tools/kit/SharedKit.h"

namespace kittest {

// One press for the logic steps of this frame: the pad emulation writes port 0 again from
// the touch pad at the end of each frame.
inline void PressPad(uint32_t bits) {
    TlPadPort* port = tlPadGetPort(0);
    if (port == nullptr) return;
    for (size_t offset : {kTlPadHeldOffset, kTlPadPressedOffset}) {
        const uint32_t v = TlPadReadU32(port, offset) | bits;
        for (size_t i = 0; i < 4; ++i) port->bytes[offset + i] = uint8_t(v >> (8 * i));
    }
}

// The open overlay's type (0 none, -1 a root of no type).
inline int OverlayType() {
    if (OverlayRoot == nullptr) return 0;
    for (int t = 1; t <= 16; ++t)
        if (OverlayRoot == OverlayTreeRoot(t)) return t;
    return -1;
}

inline bool OverlayReady() { return (MenuPaths[kOverlayPath].flags & MENU_READY) != 0; }

// A front-end menu as the player reaches it: the path set and the menu sliding in.
inline void GoFrontEnd(std::vector<int> path) {
    MenuPath& p = MenuPaths[kFrontEndPath];
    p.depth = int(path.size()) - 1;
    for (int l = 0; l < kMenuPathLevels; ++l) p.index[l] = l < int(path.size()) ? path[size_t(l)] : 0;
    p.flags = MENU_SLIDE_IN;
    SlideCounter[kFrontEndPath] = 0;
    MenuBranch = -1;
}

class KitRunTest : public ::testing::Test {
protected:
    explicit KitRunTest(int screenWidth = 160, int screenHeight = 90)
        : screenWidth_(screenWidth), screenHeight_(screenHeight) {}
    void SetUp() override {
        zvtest::StartFixedStepHost();
        zvtest::ForgetGameRegistration();
        zvp::Paths::SetBundleResourceDir(SharedKit());
        ResetResourcePathCache();
        zvp::Paths::SetDocumentsDir(documents_.Path());
        zvp::Device::Reset();
        zvp::DeviceSettings device = zvp::Device::Settings();
        device.screenWidth = screenWidth_;
        device.screenHeight = screenHeight_;
        zvp::Device::Set(device);
        zvp::Screen::SetMain({device.screenWidth, device.screenHeight}, device.scale);
        WyxExtension::App::setNeedPlayKavoLogo(false);
        zvp::ScreenCapture::Reset();
    }
    void TearDown() override {
        zvp::ScreenCapture::Reset();
        zvp::Device::Reset();
        zvtest::EndFixedStepHost();
    }
    // What the front end's launch does for an Arcade game: the Arcade city, no mini-game,
    // no replay, and the staged load.
    static void LaunchArcadeGame() {
        course_kind = COURSE_ARCADE;
        play_mode = 0;
        mini_game_number = 0;
        replay_flag = 0;
        SetGameMode(GAME_MODE_START_LOADING, 0);
    }

    zvtest::TempDir documents_;

private:
    int screenWidth_;
    int screenHeight_;
};

} // namespace kittest
