// Controller navigation end to end: a virtual SDL joystick becomes the desktop window's
// game controller, the shell turns its elements into the pad emulation's menu buttons,
// and the navigator moves over, then clicks, real widgets of a main menu laid out for a
// 1136 x 640 and for a 2436 x 1125 screen.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "game/app/shell/ZipvaneViewController.h"
#include "game/emulation/pad/TlPadMenu.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/gamecontroller/GameController.h"
#include "platform/window/DesktopWindow.h"
#include "tests/game/menus/ScreenKit.h"

// SDL's X11 video starts D-Bus, whose library keeps one buffer for the life of the
// process; it is the system library's, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

const char* const kJoyData =
    "<AllJoyData><Vector>"
    "<mainmenu><Vector>"
    "<J name=\"Play Game\" id=\"1\" up=\"3\" down=\"2\" left=\"0\" right=\"0\"/>"
    "<J name=\"Help And Options\" id=\"2\" up=\"1\" down=\"3\" left=\"0\" right=\"0\"/>"
    "<J name=\"Exit\" id=\"3\" up=\"2\" down=\"1\" left=\"0\" right=\"0\"/>"
    "</Vector></mainmenu>"
    "</Vector></AllJoyData>";

// The shell's controller without the game host its view load would start.
class InputOnlyController : public ZipvaneViewController {
public:
    void ViewDidLoad() override {}
};

class MenusWindowTest : public menutest::ScreenFixture {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || display[0] == '\0') GTEST_SKIP() << "no X display (run under xvfb-run)";
        ScreenFixture::SetUp();
        g_MenuLinks.gameControllerConnected = [] { return !zvp::GameController::Controllers().empty(); };
        dir_.Write("data/xml_ui/joydata.xml", kJoyData);
        g_JoyNavigator.map.screens.Clear();
        JoyNavLoadData(&g_JoyNavigator);
        JoyNavInstallPadLinks(&backRequest_);

        zvp::DesktopWindow::Options o;
        o.screenWidth = 640;
        o.screenHeight = 360;
        std::string error;
        window_ = zvp::DesktopWindow::Open(o, &error);
        ASSERT_TRUE(window_) << error;
        device_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                            SDL_CONTROLLER_BUTTON_MAX, 0);
        ASSERT_GE(device_, 0) << SDL_GetError();
        joy_ = SDL_JoystickOpen(device_);
        ASSERT_NE(joy_, nullptr) << SDL_GetError();
        window_->PumpEvents();
        zvp::MainQueue::Drain();
        ASSERT_EQ(zvp::GameController::Controllers().size(), 1u) << "the virtual joystick is a game controller";
        vc_ = std::make_shared<InputOnlyController>();
        vc_->joystickConnected();
    }
    void TearDown() override {
        vc_.reset();
        if (joy_ != nullptr) SDL_JoystickClose(joy_);
        if (device_ >= 0) SDL_JoystickDetachVirtual(device_);
        window_.reset();
        zvp::GameController::RemoveAllForTests();
        zvp::Window::RemoveAllWindows();
        g_JoyNavigator.map.screens.Clear();
        g_PadMenuButtonMask = 0;
        if (std::getenv("DISPLAY") != nullptr) ScreenFixture::TearDown();
    }

    // One host frame: SDL's events first (the controller's changes reach the menu buttons
    // from there), then the game's menu step and the GUI.
    void NavFrame() {
        window_->PumpEvents();
        zvp::MainQueue::Drain();
        GuiProcessInput();
        JoyNavSetScreen(&g_JoyNavigator, "mainmenu");
        std::vector<ScreenButtonInfo> buttons;
        GetScreenButtons(GetGuiScreenManager(), &buttons);
        JoyNavSetButtons(&g_JoyNavigator, buttons, g_MenuType);
        JoyNavUpdate(&g_JoyNavigator);
        GuiUpdate(0.017f);
        GuiDraw();
    }
    void SetButton(SDL_GameControllerButton b, bool down) {
        ASSERT_EQ(SDL_JoystickSetVirtualButton(joy_, b, down ? 1 : 0), 0) << SDL_GetError();
        SDL_JoystickUpdate();
    }
    // Pressed in one frame, released in the next, then the rest of the move's frames.
    void Tap(SDL_GameControllerButton b) {
        SetButton(b, true);
        NavFrame();
        SetButton(b, false);
        for (int i = 0; i < 5; ++i) NavFrame();
    }

    std::unique_ptr<zvp::DesktopWindow> window_;
    int device_ = -1;
    SDL_Joystick* joy_ = nullptr;
    std::shared_ptr<InputOnlyController> vc_;
    uint8_t backRequest_ = 0;
};

TEST_F(MenusWindowTest, VirtualJoystickMovesTheFocusAndClicksTheWidgetOnNarrowAndWideScreens) {
    for (const auto& [w, h] : {std::pair{1136, 640}, std::pair{2436, 1125}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        listed_.clear();
        // "Exit" near the right edge, where a press scaled by the class's width alone would
        // miss it on the wide phone.
        StartKit(w, h, 1136,
                 {{"mainmenu.xml",
                   {{"PlayGame", menutest::One(100, 100), {}},
                    {"HelpOption", menutest::One(100, 200), {}},
                    {"MenuExit", menutest::One(900, 500), {}}}}});
        BackToTitleRequested = 0;
        // The main menu opens on PLAY GAME, not on the Exit the last size pressed.
        MenuPaths[kFrontEndPath].index[0] = 0;
        Show(1);
        NavFrame();
        ASSERT_TRUE(JoyNavIsCursorShown(&g_JoyNavigator));
        EXPECT_EQ(JoyNavGetFocusName(&g_JoyNavigator), "Play Game");

        Tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
        EXPECT_EQ(JoyNavGetFocusName(&g_JoyNavigator), "Help And Options");
        Tap(SDL_CONTROLLER_BUTTON_DPAD_UP);
        EXPECT_EQ(JoyNavGetFocusName(&g_JoyNavigator), "Play Game");
        Tap(SDL_CONTROLLER_BUTTON_DPAD_UP);
        EXPECT_EQ(JoyNavGetFocusName(&g_JoyNavigator), "Exit") << "up from the top wraps to the bottom";
        EXPECT_EQ(BackToTitleRequested, 0) << "moves alone click nothing";

        ScreenButtonInfo found;
        ASSERT_TRUE(JoyNavFindButton(&g_JoyNavigator, &found, "Exit"));
        const int wide = 480 * w / h;
        EXPECT_FLOAT_EQ(found.x, g_JoyNavigator.focusX + static_cast<float>((wide - 640) / 2));

        SetButton(SDL_CONTROLLER_BUTTON_A, true);
        NavFrame();
        auto* exit = dynamic_cast<Quelm::MGui::MPushButton*>(FindScreenButton(GetGuiScreenManager(), "Exit"));
        ASSERT_NE(exit, nullptr);
        EXPECT_EQ(exit->GetState(), Quelm::MGui::MBUTTON_PRESSED) << "the emulated press landed on Exit";
        SetButton(SDL_CONTROLLER_BUTTON_A, false);
        NavFrame();
        NavFrame();
        EXPECT_EQ(BackToTitleRequested, 1) << "Exit's callback ran";
        EXPECT_FALSE(JoyNavIsCursorShown(&g_JoyNavigator)) << "the screen is left after the press";
        DestroyGuiController();
    }
}

} // namespace
