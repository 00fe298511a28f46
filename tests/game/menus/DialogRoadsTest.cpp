// Roads through the overlay dialogs answered on their widget screens as a player answers
// them, by a touch on a button or by a controller's A on the focused one: after a game a
// new name is registered at the records entry, confirmed, and the save question that
// follows is answered. The dialogs run on the real overlay menus over the real widget
// screens, frame by frame as the game runs them (touches, the logic step, the widgets'
// update and drawing).
#include <gtest/gtest.h>

#include <string>

#include "game/emulation/pad/TlPadMenu.h"
#include "game/menus/BackupScreens.h"
#include "game/menus/NameEntry.h"
#include "game/menus/NameRegister.h"
#include "tests/game/menus/MenuEngineKit.h"
#include "tests/game/menus/ScreenKit.h"
#include "tools/kit/KitGenerator.h"

using menutest::ScreenFixture;

namespace {

int g_Writes = 0;
constexpr int kDialogA = 0, kDialogRight = 35;

class DialogRoadsTest : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        menutest::ResetMenuEngineWords();
        g_Writes = 0;
        g_BackupDevice = {[](int, const char*) { return 0; }, [](int) { return 0; },
                          [](int) {
                              ++g_Writes;
                              return 0;
                          }};
        dir_.Write("data/xml_ui/joydata.xml", zvkit::BuildFocusMap());
        g_JoyNavigator.map.screens.Clear();
        JoyNavLoadData(&g_JoyNavigator);
        JoyNavInstallPadLinks(&backRequest_);
        StartKit();
    }
    // An Arcade game just ended, the backup file in use and no name registered yet.
    static void GameEnded() {
        BackupState = 3;
        game_mode = GAME_MODE_IN_GAME;
        MenuPaths[kFrontEndPath].index[1] = 0;
        MenuPaths[kFrontEndPath].index[2] = 0;
        LastGameScore = 123456;
    }
    void TearDown() override {
        g_JoyNavigator.map.screens.Clear();
        g_PadMenuButtonMask = 0;
        g_BackupDevice = DefaultBackupDevice();
        ScreenFixture::TearDown();
    }

    // One frame as the game runs it: the touches, the logic step with its pad read, then the
    // widgets' update (which builds a requested screen) and drawing.
    static void GameFrame() {
        GuiProcessInput();
        zvp::HostClock::BeginFrame();
        read_pads();
        UpdateMenuInput(1);
        RunOverlayMenu();
        menutest::ClearMenuPad();
        GuiUpdate(0.017f);
        GuiDraw();
    }
    static bool At(MenuNodeCallback node) {
        const MenuPath& p = MenuPaths[kOverlayPath];
        return OverlayRoot != nullptr && p.current != nullptr && p.current->callback == node &&
               (p.flags & MENU_READY) != 0;
    }
    // Frames until the node takes input on its widget screen with the button laid out.
    static bool RunUntilShown(MenuNodeCallback node, int screen, const char* button) {
        for (int i = 0; i < 300; ++i) {
            if (At(node) && g_MenuType == screen && FindScreenButton(GetGuiScreenManager(), button) != nullptr)
                return true;
            GameFrame();
        }
        std::string names;
        for (const std::string& n : ButtonNames()) names += n + ",";
        ADD_FAILURE() << "after 300 frames: the node " << (At(node) ? "ready" : "not current or not ready")
                      << ", widget screen " << g_MenuType << ", buttons " << names;
        return false;
    }
    // A tap on the button's centre.
    static void Tap(const char* button) {
        float x = 0, y = 0;
        ASSERT_TRUE(CentrePixels(button, &x, &y)) << button;
        Touch(0, x, y);
        Touch(2, x, y);
        for (int i = 0; i < 2; ++i) GameFrame();
    }
    static void ControllerButton(int code) {
        tlPadMenuButton(code, true);
        tlPadMenuButton(code, false);
    }
    // The controller's A on the focused button, which must be this one; a screen without
    // the cursor shows it on the first press.
    static void PressA(const char* button) {
        GameFrame(); // the focus step has taken the screen's buttons
        if (!JoyNavIsCursorShown(&g_JoyNavigator)) {
            ControllerButton(kDialogA);
            GameFrame();
        }
        ASSERT_EQ(JoyNavGetFocusName(&g_JoyNavigator), button);
        ControllerButton(kDialogA);
        for (int i = 0; i < 4; ++i) GameFrame();
    }
    static bool RunUntilClosed() {
        for (int i = 0; i < 400 && OverlayRoot != nullptr; ++i) GameFrame();
        return OverlayRoot == nullptr;
    }

    uint8_t backRequest_ = 0;
};

struct Answer {
    const char* what;
    bool controller;
};

TEST_F(DialogRoadsTest, ANewNameIsRegisteredAndTheSaveQuestionAfterItTakesATouchOrAController) {
    for (const Answer& a : {Answer{"touches", false}, Answer{"a controller's A", true}}) {
        SCOPED_TRACE(a.what);
        if (a.controller) {
            TearDown();
            SetUp();
            g_MenuLinks.gameControllerConnected = [] { return true; };
        }
        const auto answer = [&](const char* button) { a.controller ? PressA(button) : Tap(button); };
        GameEnded();
        OpenRecordsEntryMenu(0);
        ASSERT_TRUE(RunUntilShown(RecordsEntryMenu, 16, "EnterNewName"));
        answer("EnterNewName");
        ASSERT_TRUE(RunUntilShown(NameEntryMenu, 8, "Enter"));
        if (a.controller) {
            // The cursor starts on a letter's column; ENTER is in the same row.
            GameFrame();
            for (int i = 0; i < 5 && JoyNavGetFocusName(&g_JoyNavigator) != "Enter"; ++i) {
                ControllerButton(kDialogRight);
                for (int f = 0; f < 6; ++f) GameFrame();
            }
        }
        answer("Enter");
        ASSERT_TRUE(RunUntilShown(ConfirmNameDialog, 9, "Yes")) << "Register data to AAA?";
        answer("Yes");
        // The result goes to the new name and the save question follows: a yes/no screen
        // right after another.
        ASSERT_TRUE(RunUntilShown(BackupSaveScreen, 9, "Yes")) << "the save question has no buttons";
        EXPECT_EQ(g_Writes, 0);
        answer("Yes");
        ASSERT_TRUE(RunUntilClosed());
        EXPECT_EQ(g_Writes, 1) << "the backup file was not written";
        EXPECT_EQ(g_SaveData.option(OPT_NAME_COUNT), 1);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_SaveData.playerBlock(0)), 3), "AAA");
        EXPECT_EQ(ReadRecordRow(RuleRows(g_SaveData.playerBlock(0), 0, 0)).value, 123456);
        EXPECT_EQ(BackupState, 3);
    }
}

} // namespace
