// The end of a game on the kit, the whole program on the fixed-step clock: the front end
// starts as the title leaves it, an Arcade game is launched directly, its clock runs out,
// the time-up pause, the results and the licence grade follow, the total goes into the
// Arcade ranking of the save record, and the game over text hands over to the front end's
// records entry. There a name is registered and the result saved into the backup file, or,
// when the player declined saving at the first start, nothing is written and the game goes
// on to the main menu all the same.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/App.h"
#include "game/app/flow/GameModes.h"
#include "game/app/flow/RaceMode.h"
#include "game/app/flow/SaveData.h"
#include "game/app/shell/GameZV.h"
#include "game/app/shell/ZipvaneAppDelegate.h"
#include "game/emulation/pad/TlPad.h"
#include "game/menus/BackupScreens.h"
#include "game/menus/FrontEnd.h"
#include "game/menus/GuiScreenManager.h"
#include "game/menus/MenuEngine.h"
#include "game/menus/OverlayMenus.h"
#include "game/world/RaceWork.h"
#include "game/world/hud/Results.h"
#include "game/world/hud/RaceHud.h"
#include "platform/app/Application.h"
#include "platform/device/Device.h"
#include "platform/foundation/Paths.h"
#include "platform/uikit/Screen.h"
#include "platform/gl/ScreenCapture.h"
#include "platform/image/PngWriter.h"
#include <cstdlib>
#include "tests/game/app/shell/ShellFixture.h"
#include "tests/support/FixedStepHost.h"
#include "tests/support/TempDir.h"
#include "tests/tools/kit/SharedKit.h"

namespace {

class RaceEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        zvtest::StartFixedStepHost();
        zvtest::ForgetGameRegistration();
        zvp::Paths::SetBundleResourceDir(kittest::SharedKit());
        zvp::Paths::SetDocumentsDir(documents_.Path());
        zvp::Device::Reset();
        zvp::DeviceSettings device = zvp::Device::Settings();
        device.screenWidth = std::getenv("ZV_SHOTS") ? 1136 : 160;
        device.screenHeight = std::getenv("ZV_SHOTS") ? 640 : 90;
        zvp::Device::Set(device);
        zvp::Screen::SetMain({device.screenWidth, device.screenHeight}, device.scale);
        WyxExtension::App::setNeedPlayKavoLogo(false);
    }
    void TearDown() override {
        zvp::Device::Reset();
        zvtest::EndFixedStepHost();
    }
    zvtest::TempDir documents_;
};

// One press of the emulated controller port 0, for the logic steps of this frame (the pad
// emulation writes the port again at the end of the frame).
void PressPad(uint32_t bits) {
    if (TlPadPort* port = tlPadGetPort(0)) {
        for (size_t offset : {kTlPadHeldOffset, kTlPadPressedOffset}) {
            const uint32_t v = TlPadReadU32(port, offset) | bits;
            for (int i = 0; i < 4; ++i) port->bytes[offset + size_t(i)] = uint8_t(v >> (8 * i));
        }
    }
}

int OverlayType() {
    for (int t = 1; t <= 16; ++t)
        if (OverlayRoot != nullptr && OverlayRoot == OverlayTreeRoot(t)) return t;
    return OverlayRoot == nullptr ? 0 : -1;
}

// Work in progress: the road's observations, printed.
TEST_F(RaceEndTest, Explore) {
    int last = -999;
    int startedAt = -1;
    bool frontEnd = false;
    bool sawRecordsEntry = false;
    int grade = -1;

    zvp::ApplicationRunOptions options;
    options.frameLimit = 3400;
    options.beforeTick = [&](zvp::Application&, uint64_t tick) {
        const int t = int(tick);
        if (!frontEnd && g_GameZV.m_bootLoader == nullptr && t > 0 && game_mode == GAME_MODE_TITLE && t % 20 == 0)
            PressPad(kPadBitStart);
        if (game_mode == GAME_MODE_FRONT_END) frontEnd = true;
        if (frontEnd && OverlayType() == 5 && SaveConfirm == 1 && (MenuPaths[kOverlayPath].flags & MENU_READY) &&
            t % 10 == 0)
            PressPad(kPadBitA);
        if (frontEnd && startedAt < 0 && game_mode == GAME_MODE_FRONT_END && OverlayRoot == nullptr &&
            g_MenuType == 1) {
            course_kind = 0;
            play_mode = 0;
            mini_game_number = 0;
            replay_flag = 0;
            SetGameMode(GAME_MODE_START_LOADING, 0);
            game_sub_state = INGAME_INIT_RACE;
            startedAt = t;
        }
        if (game_mode == GAME_MODE_IN_GAME && game_sub_state == 1 && g_RaceWork.clockPhase == 1 &&
            g_RaceWork.gameClock > 120) {
            g_RaceWork.gameClock = 120;
            g_RaceWork.money = 123456;
            updateLiveRank();
        }
        if (game_mode == GAME_MODE_FRONT_END && ShutdownNoticePending && OverlayType() == 0 && t % 30 == 0)
            PressPad(kPadBitA);
        if (game_mode == GAME_MODE_FRONT_END && OverlayType() != 0 && (MenuPaths[kOverlayPath].flags & MENU_READY) &&
            t % 30 == 0)
            PressPad(kPadBitA);
        static std::vector<int> shots = {};
        static int resultsAt = -1, shotAt = -1;
        if (const char* env = std::getenv("ZV_SHOTS");
            env && zvp::ScreenCapture::HasFrame() && shotAt >= 0 && t == shotAt + 1) {
            char name[256];
            std::snprintf(name, sizeof name, "%s/shot_%05d.png", env, shotAt);
            zvp::WritePng(name, zvp::ScreenCapture::LastFrame());
        }
        if (game_mode == GAME_MODE_IN_GAME && game_sub_state == INGAME_RESULTS && resultsAt < 0) resultsAt = t;
        if (std::getenv("ZV_SHOTS") && ((resultsAt >= 0 && (t - resultsAt) % 40 == 0 && t - resultsAt < 800) ||
                                        (game_mode == 3 && t > 2300 && t % 10 == 0))) {
            zvp::ScreenCapture::SetMode(zvp::ScreenCapture::Mode::NextPresent);
            shotAt = t;
        }
        static uint32_t lastFrames = 0;
        if (game_mode == GAME_MODE_IN_GAME && (t < 600 || (t > 720 && t < 760)))
            std::printf("  t=%d sub=%d steps=%u countdown=%d phase=%d clock=%d racePhase=%d\n", t, game_sub_state,
                        unsigned(frame_count - lastFrames), g_RaceWork.countdown, g_RaceWork.clockPhase,
                        g_RaceWork.gameClock, g_RaceWork.racePhase);
        lastFrames = frame_count;
        if (OverlayType() == 10) sawRecordsEntry = true;
        if (game_mode == GAME_MODE_IN_GAME && game_sub_state == INGAME_RESULTS) grade = g_ResultsState.grade;
        const int key = game_mode * 10000 + game_sub_state * 100 + OverlayType();
        if (key != last) {
            std::printf("t=%d mode=%d sub=%d overlay=%d menuType=%d backup=%d clock=%d phase=%d\n", t, game_mode,
                        game_sub_state, OverlayType(), g_MenuType, BackupState, g_RaceWork.gameClock,
                        g_RaceWork.clockPhase);
            last = key;
        }
    };
    ASSERT_EQ(zvp::ApplicationMain(std::make_unique<ZipvaneAppDelegate>(), options), 0);
    std::printf("end: menuType=%d flags=%d running=%d depth=%d idx0=%d branch=%d fade=%f\n", g_MenuType,
                MenuPaths[0].flags, OverlayRunning, MenuPaths[0].depth, MenuPaths[0].index[0], MenuBranch, FadeCurrent);
    EXPECT_GE(startedAt, 0);
    EXPECT_EQ(grade, 4);
    EXPECT_TRUE(sawRecordsEntry);
    EXPECT_TRUE(std::filesystem::exists(documents_.Path() + "/zipvane_sys"));
}

} // namespace
