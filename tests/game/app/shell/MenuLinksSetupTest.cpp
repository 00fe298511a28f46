// The menus reach the flow, the framework bridge, the page screen, the view controller's
// words and the device profile through the link table the game host fills; these cases go
// through the menus' own entry points, so a link that is missing or wired to the wrong
// module shows as a wrong result in the module that owns it.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>

#include "game/app/flow/GameModes.h"
#include "game/core/SaveData.h"
#include "game/app/flow/TitleSequence.h"
#include "game/core/DeviceProfile.h"
#include "game/app/shell/HtmlPageScreen.h"
#include "platform/foundation/SystemLog.h"
#include "game/app/shell/MenuLinksSetup.h"
#include "game/core/WyxBridge.h"
#include "game/emulation/pad/TlPad.h"
#include "game/hostlink/GameGlobals.h"
#include "game/hostlink/GameHostWords.h"
#include "game/menus/GuiCallbacks.h"
#include "game/menus/GuiScreenManager.h"
#include "game/menus/JoyNavigator.h"
#include "game/menus/MenuLinks.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/gamecontroller/GameController.h"
#include "platform/uikit/Application.h"
#include "tests/game/app/shell/ShellFixture.h"

namespace {

class ShellMenuLinks : public ::testing::Test {
protected:
    void SetUp() override {
        zvtest::ForgetGameRegistration();
        saved_ = g_MenuLinks;
        g_MenuLinks = MenuLinks{};
        InstallMenuLinks();
        init_save_data();
    }
    void TearDown() override {
        g_MenuLinks = saved_;
        zvp::GameController::RemoveAllForTests();
        NoGameControllerFlag = 1;
        game_sub_state = 0;
        g_MenuType = -1;
        g_BackButtonFlag = 0;
        PauseRequestCountdown = -1;
        zvtest::ForgetGameRegistration();
        zvtest::EndFixedStepHost();
    }
    MenuLinks saved_;
};

TEST_F(ShellMenuLinks, SettingsWriteTheSaveRecordsOptions) {
    struct Case {
        const char* what;
        void (*apply)();
        int optionByte;
        uint8_t mask;
        uint8_t expected;
    };
    const Case cases[] = {
        {"vibration off sets bit 0x2", [] { SetVibration(1); }, OPT_FLAGS, OPTF_DEVICE_VIBRATION_OFF,
         OPTF_DEVICE_VIBRATION_OFF},
        {"vibration on clears it", [] { SetVibration(0); }, OPT_FLAGS, OPTF_DEVICE_VIBRATION_OFF, 0},
        {"tilt steering sets bit 0x4", [] { SetControlType(0); }, OPT_FLAGS, OPTF_TOUCH_TYPE_0, OPTF_TOUCH_TYPE_0},
        {"touch buttons clear it", [] { SetControlType(1); }, OPT_FLAGS, OPTF_TOUCH_TYPE_0, 0},
        {"device music turns music on", [] { SetMusicState(2); }, OPT_MUSIC, 0xff, 1},
        {"no music turns it off", [] { SetMusicState(0); }, OPT_MUSIC, 0xff, 0},
        {"restoring the last state turns it on again", [] { RestoreMusicState(); }, OPT_MUSIC, 0xff, 1},
    };
    for (const Case& c : cases) {
        c.apply();
        EXPECT_EQ(g_SaveData.option(c.optionByte) & c.mask, c.expected) << c.what;
    }
    // The special rows read the same option byte.
    set_option_bits(0x10, 1);
    ASSERT_NE(g_MenuLinks.testOptionBits, nullptr);
    EXPECT_EQ(g_MenuLinks.testOptionBits(0x10), 1);
    EXPECT_EQ(g_MenuLinks.testOptionBits(0x40), 0);
}

TEST_F(ShellMenuLinks, BackButtonReadsTheRaceSubState) {
    // In the race's sub-state 12 the back button is refused from then on; elsewhere it
    // stays accepted.
    for (const int subState : {12, 3}) {
        game_sub_state = subState;
        g_MenuType = 22;
        g_BackButtonFlag = 1;
        g_LastBackPressMs = -1.0e9;
        PauseRequestCountdown = -1;
        HandleBackButton();
        EXPECT_EQ(g_BackButtonFlag, subState == 12 ? 0 : 1) << subState;
        EXPECT_EQ(PauseRequestCountdown, 0) << subState;
    }
}

// A controller's back button on the title starts the game, as the title's touch does: the
// title sequence's title-active byte reaches the back button's handler.
TEST_F(ShellMenuLinks, BackButtonOnTheTitleStartsTheGame) {
    tlPadInit();
    for (uint8_t active : {uint8_t(1), uint8_t(0)}) {
        title_active = active;
        g_MenuType = 0;
        g_BackButtonFlag = 1;
        g_LastBackPressMs = -1.0e9;
        // The start key released and port 0 empty before each press.
        std::fill(std::begin(g_PadButtonTable), std::end(g_PadButtonTable), 0);
        std::fill_n(tlPadGetPort(0)->bytes + kTlPadHeldOffset, 4, uint8_t(0));
        HandleBackButton();
        EXPECT_EQ((TlPadReadU32(tlPadGetPort(0), kTlPadHeldOffset) & kPadBitStart) != 0, active == 1) << int(active);
    }
    title_active = 0;
    tlPadFree();
}

TEST_F(ShellMenuLinks, ControllerWordsOfTheViewController) {
    JoyNavigator nav;
    NoGameControllerFlag = 1;
    JoyNavShowCursor(&nav);
    EXPECT_FALSE(JoyNavIsCursorShown(&nav));
    NoGameControllerFlag = 0;
    JoyNavShowCursor(&nav);
    EXPECT_TRUE(JoyNavIsCursorShown(&nav));

    ASSERT_NE(g_MenuLinks.gameControllerConnected, nullptr);
    EXPECT_FALSE(g_MenuLinks.gameControllerConnected());
    auto pad = zvp::GameController::Connect(zvp::GameController::Profile::ExtendedGamepad, "Pad");
    zvp::MainQueue::Drain();
    EXPECT_TRUE(g_MenuLinks.gameControllerConnected());
}

TEST_F(ShellMenuLinks, PagesAdsStateAndFrameRate) {
    GameLanguageIndex = GAME_LANGUAGE_ENG;
    ASSERT_NE(g_MenuLinks.openLegalDocument, nullptr);
    g_MenuLinks.openLegalDocument(1);
    ASSERT_TRUE(GetCurrentWebViewController());
    EXPECT_EQ(GetCurrentWebViewController()->htmlFileName, "Privacy-Policy-EN");
    g_MenuLinks.openLegalDocument(0);
    EXPECT_EQ(GetCurrentWebViewController()->htmlFileName, "LICENSE-AGREEMENT-EN");

    ASSERT_NE(g_MenuLinks.openWebPage, nullptr);
    // The notice's MORE INFO: the maker's page goes to the platform's opener; with the
    // host's desktop hand-off closed nothing opens it, and the opener's failure is logged.
    const bool shown = zvp::IsSystemLogShown();
    zvp::SetSystemLogShown(true);
    ::testing::internal::CaptureStderr();
    g_MenuLinks.openWebPage(11);
    zvp::MainQueue::Drain();
    const std::string logged = ::testing::internal::GetCapturedStderr();
    zvp::SetSystemLogShown(shown);
    EXPECT_EQ(zvp::UIApplicationShared::OpenedURLs().size(), 1u);
    EXPECT_NE(logged.find("Failed to open URL: https://"), std::string::npos) << logged;

    ASSERT_NE(g_MenuLinks.setAdvState, nullptr);
    g_MenuLinks.setAdvState(5);
    EXPECT_EQ(GetAdvState(), 5);

    ASSERT_NE(g_MenuLinks.profileFps, nullptr);
    EXPECT_EQ(g_MenuLinks.profileFps(), GetDeviceProfile().frameRateType);
}

} // namespace
