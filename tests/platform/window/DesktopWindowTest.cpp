// The desktop window on a virtual X server: frames shown, and SDL's own events (pushed
// into its queue, or made by a virtual joystick) reaching the platform's touches, game
// controllers and life cycle.
#include <GLES2/gl2.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/app/Application.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/gamecontroller/GameController.h"
#include "platform/gl/EAGLContext.h"
#include "platform/gl/ScreenCapture.h"
#include "platform/gl/ScreenOutput.h"
#include "platform/uikit/Accelerometer.h"
#include "platform/uikit/View.h"
#include "platform/uikit/ViewController.h"
#include "platform/window/DesktopWindow.h"
#include "tests/support/FixedStepHost.h"
#include "tests/support/HeadlessGL.h"

// SDL's X11 video starts D-Bus, whose library keeps one buffer for the life of the
// process; it is the system library's, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

// Keeps the touches that reach the view in order, one entry per touch and phase. In the tests it
// fills the whole 320x180 window, so its points and the window's are the same.
class TouchRecorder : public zvp::View {
public:
    using View::View;
    struct Seen {
        char phase;
        double x, y;
    };
    std::vector<Seen> seen;
    void TouchesBegan(const zvp::TouchSet& t) override { Note('B', t); }
    void TouchesMoved(const zvp::TouchSet& t) override { Note('M', t); }
    void TouchesEnded(const zvp::TouchSet& t) override { Note('E', t); }
    void Note(char phase, const zvp::TouchSet& t) {
        for (const auto& touch : t)
            seen.push_back({phase, touch->LocationInView(nullptr).x, touch->LocationInView(nullptr).y});
    }
};

// A content view that counts the layout passes it is given, with its size at each.
class LayoutRecorder : public zvp::View {
public:
    using View::View;
    std::vector<zvp::Size> layouts;
    // The size is read during the pass itself, so an entry shows what the view measured then, not
    // what it measures when the test looks.
    void LayoutSubviews() override { layouts.push_back(Bounds().size); }
};

// Opens a real SDL window standing for a 640x360 pixel screen. The tests put events into SDL's
// queue, call PumpEvents, and look at what came out on the platform's side; nothing is delivered
// before that call.
class DesktopWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        // A skip here still runs TearDown, as googletest does after a failed assertion in SetUp
        // too, so the steps there must bear a null window_ and a host that was never started.
        if (display == nullptr || display[0] == '\0') GTEST_SKIP() << "no X display (run under xvfb-run)";
        zvtest::StartFixedStepHost();
        zvp::DesktopWindow::Options o;
        o.screenWidth = 640;
        o.screenHeight = 360;
        std::string error;
        window_ = zvp::DesktopWindow::Open(o, &error);
        ASSERT_TRUE(window_) << error;
    }
    // The capture, the current GL context, the controllers and the window list belong to the
    // process, not to the fixture; left as they are, they would show up in the next test.
    void TearDown() override {
        window_.reset();
        zvp::ScreenCapture::Reset();
        zvp::EAGLContext::SetCurrentContext(nullptr);
        zvp::GameController::RemoveAllForTests();
        zvp::Window::RemoveAllWindows();
        zvtest::EndFixedStepHost();
    }
    // SDL copies the event into its queue and returns 1 only if it was added; 0 means an event
    // filter dropped it. The assertion leaves this helper, not the test that called it.
    void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    // Builds a left button or motion event in window pixels. A motion always carries the left
    // button's mask, even when the test has released the button, so a move after a release makes
    // no touch only if the window goes by the presses it has seen. The button's own state field
    // stays zero, which leaves the event's type to tell a press from a release.
    SDL_Event Mouse(uint32_t type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.windowID = window_->WindowId();
            e.motion.x = x;
            e.motion.y = y;
            e.motion.state = SDL_BUTTON_LMASK;
        } else {
            e.button.windowID = window_->WindowId();
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        return e;
    }

    std::unique_ptr<zvp::DesktopWindow> window_;
};

// Left half red, right half blue, and a green top row.
zvp::RgbaImage TwoHalves(int w, int h) {
    zvp::RgbaImage frame;
    frame.width = w;
    frame.height = h;
    frame.pixels.resize(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Four bytes a pixel, rows from the top with no padding: in a 640 wide frame the pixel
            // at x 320, y 1 starts at byte (640 + 320) * 4 = 3840 and is the first blue one of its
            // row.
            uint8_t* p = &frame.pixels[(size_t(y) * size_t(w) + size_t(x)) * 4];
            // The y > 0 tests keep red and blue out of the top row, so it is pure green and shows
            // at once if a picture is upside down.
            p[0] = y > 0 && x < w / 2 ? 255 : 0;
            p[1] = y == 0 ? 255 : 0;
            p[2] = y > 0 && x >= w / 2 ? 255 : 0;
            p[3] = 255;
        }
    return frame;
}

// Pixels read with At hold red in the highest byte and alpha in the lowest, so green is bits 16 to
// 23: 0x00FF00FF gives 0xFF.
uint32_t Green(uint32_t rgba) { return (rgba >> 16) & 0xFFu; }

// Sets the size and also pushes the size event by hand, so the change is handled in this call and
// does not wait for the X server to report it. On return Width, Height and Picture can be checked
// against the new size.
void Resize(zvp::DesktopWindow& window, int w, int h) {
    SDL_SetWindowSize(SDL_GetWindowFromID(window.WindowId()), w, h);
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = window.WindowId();
    e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    e.window.data1 = w;
    e.window.data2 = h;
    SDL_PushEvent(&e);
    window.PumpEvents();
}

TEST_F(DesktopWindowTest, OpensAtTheScreensSizeAndShowsThePresentedFrame) {
    EXPECT_EQ(window_->Width(), 640);
    EXPECT_EQ(window_->Height(), 360);
    window_->Present(TwoHalves(640, 360));
    EXPECT_EQ(window_->PresentedCount(), 1u);
    const zvp::RgbaImage shown = window_->Shown();
    ASSERT_TRUE(shown.Valid());
    // Sampled a quarter and three quarters across at mid-height, well away from the seam between
    // the halves and from the green row.
    EXPECT_EQ(shown.At(shown.width / 4, shown.height / 2), 0xFF0000FFu);
    EXPECT_EQ(shown.At(shown.width * 3 / 4, shown.height / 2), 0x0000FFFFu);
    EXPECT_EQ(shown.At(5, 0), 0x00FF00FFu) << "the top row is the window's top";
}

// The window opens at the screen's size where the desktop has room, else at the largest
// size of the screen's aspect that fits.
TEST(DesktopWindowSize, OpeningSizeAndLetterbox) {
    struct Case {
        const char* name;
        int screenW, screenH, desktopW, desktopH, w, h;
    };
    // When the screen does not fit, the tighter side decides and the other follows, rounded to the
    // nearest pixel: 1280 wide gives 1280 * 750 / 1334 = 719.6, so 720 high; 700 high gives 700 *
    // 1334 / 750 = 1245.07, so 1245 wide. A desktop of 0 by 0 sets no limit.
    const Case opening[] = {
        {"room for the screen", 1334, 750, 1920, 1080, 1334, 750},
        {"exactly the desktop", 1334, 750, 1334, 750, 1334, 750},
        {"too wide", 1334, 750, 1280, 1024, 1280, 720},
        {"too tall", 1334, 750, 1400, 700, 1245, 700},
        {"desktop unknown", 1334, 750, 0, 0, 1334, 750},
    };
    for (const Case& c : opening) {
        int w = 0, h = 0;
        zvp::DesktopWindow::OpeningSize(c.screenW, c.screenH, c.desktopW, c.desktopH, &w, &h);
        EXPECT_EQ(w, c.w) << c.name;
        EXPECT_EQ(h, c.h) << c.name;
    }
    struct Box {
        const char* name;
        int windowW, windowH, x, y, w, h;
    };
    // The picture is centred, so the spare pixels are halved: (1600 - 1334) / 2 = 133 and (1000 -
    // 750) / 2 = 125. At one pixel high the width is 1334 / 750 = 1.78, rounded to 2, and (1334 -
    // 2) / 2 = 666.
    const Box boxes[] = {
        {"the screen's size", 1334, 750, 0, 0, 1334, 750},
        {"wider: bars left and right", 1600, 750, 133, 0, 1334, 750},
        {"taller: bars above and below", 1334, 1000, 0, 125, 1334, 750},
        {"smaller, same aspect", 667, 375, 0, 0, 667, 375},
        {"one pixel high", 1334, 1, 666, 0, 2, 1},
    };
    for (const Box& b : boxes) {
        const zvp::DesktopWindow::Area a = zvp::DesktopWindow::Letterbox(1334, 750, b.windowW, b.windowH);
        EXPECT_EQ(a.x, b.x) << b.name;
        EXPECT_EQ(a.y, b.y) << b.name;
        EXPECT_EQ(a.width, b.w) << b.name;
        EXPECT_EQ(a.height, b.h) << b.name;
    }
}

// A resized window keeps the picture's aspect: black bars beside it, never a squeezed
// picture; the mouse's points follow the picture, and a press on a bar touches nothing.
TEST_F(DesktopWindowTest, AResizedWindowLetterboxesThePictureAndTheMouseFollowsIt) {
    auto key = zvp::Window::Create(zvp::Rect(0, 0, 320, 180));
    auto recorder = std::make_shared<TouchRecorder>(zvp::Rect(0, 0, 320, 180));
    key->AddSubview(recorder);
    key->MakeKeyAndVisible();
    Resize(*window_, 400, 400); // picture 400x225 at y 87
    const zvp::DesktopWindow::Area a = window_->Picture();
    EXPECT_EQ(a.x, 0);
    // 400 - 225 leaves 175 spare rows, and half of that, 87.5, is cut to 87. The picture fills
    // rows 87 to 311, and the bar below is one row taller than the bar above.
    EXPECT_EQ(a.y, 87);
    EXPECT_EQ(a.width, 400);
    EXPECT_EQ(a.height, 225);
    window_->Present(TwoHalves(640, 360));
    const zvp::RgbaImage shown = window_->Shown();
    ASSERT_EQ(shown.width, 400);
    ASSERT_EQ(shown.height, 400);
    EXPECT_EQ(shown.At(200, 40), 0x000000FFu) << "the bar above";
    EXPECT_EQ(shown.At(200, 360), 0x000000FFu) << "the bar below";
    EXPECT_EQ(shown.At(100, 200), 0xFF0000FFu);
    EXPECT_EQ(shown.At(300, 200), 0x0000FFFFu);
    // 360 rows shrink to 225, so a window row covers 1.6 rows of the frame and the green one may
    // be blended with its neighbour. The test therefore asks for a fair share of green, not for
    // full green.
    EXPECT_GT(Green(shown.At(200, 87)), 0x40u) << "the picture's top row is at the bar's edge";
    EXPECT_EQ(Green(shown.At(200, 86)), 0u);

    Push(Mouse(SDL_MOUSEBUTTONDOWN, 200, 20)); // on the bar above
    Push(Mouse(SDL_MOUSEBUTTONUP, 200, 20));
    // In the picture this is x 100 of 400 and y 45 of 225, which in the window's 320x180 points is
    // 80 and 36.
    Push(Mouse(SDL_MOUSEBUTTONDOWN, 100, 87 + 45));
    Push(Mouse(SDL_MOUSEMOTION, 100, 395)); // dragged onto the bar below: held at the edge
    Push(Mouse(SDL_MOUSEBUTTONUP, 100, 395));
    window_->PumpEvents();
    // Three and not five: the press on the bar began no touch, so its release ends none. The touch
    // begun on the picture lives on when dragged off it, with y held at 180, the bottom edge.
    ASSERT_EQ(recorder->seen.size(), 3u);
    EXPECT_EQ(recorder->seen[0].phase, 'B');
    EXPECT_DOUBLE_EQ(recorder->seen[0].x, 80);
    EXPECT_DOUBLE_EQ(recorder->seen[0].y, 36);
    EXPECT_DOUBLE_EQ(recorder->seen[1].y, 180);
    EXPECT_EQ(recorder->seen[2].phase, 'E');
}

// The window as the GL contexts' screen output: a present of the screen's drawable reaches
// the window without a capture, at the picture's size and scaled into a resized window.
TEST_F(DesktopWindowTest, PresentedGLFramesGoStraightToTheWindow) {
    zvt::HeadlessGL gl;
    ASSERT_TRUE(gl.Init(640, 360)) << gl.Error();
    // From here a present goes to the window. The output is given a bare pointer and the fixture
    // keeps the ownership, so it must be cleared while the window still exists.
    zvp::ScreenOutput::Set(window_.get());
    // Paints the same picture as TwoHalves with clears alone, since glClear obeys the scissor. The
    // order matters: blue everywhere, red over the left half, green over the top row last. GL
    // counts rows from the bottom, so row 359 of 360 is the top. The scissor is switched off again
    // so that the next call's blue clear covers the whole frame, and the renderbuffer is bound
    // because the present takes the bound one.
    auto drawAndPresent = [&]() {
        glBindFramebuffer(GL_FRAMEBUFFER, gl.Framebuffer());
        glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 320, 360); // the left half, red
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glScissor(0, 359, 640, 1); // the top row, green
        glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        glBindRenderbuffer(GL_RENDERBUFFER, gl.ColorRenderbuffer());
        return gl.Context()->PresentRenderbuffer(GL_RENDERBUFFER);
    };
    struct Case {
        const char* name;
        int w, h;
    };
    // The first case needs no resize. In the second the picture keeps its 640x360 pixels with 30
    // pixel bars, so nothing is scaled. In the third the height decides: 200 * 640 / 360 makes it
    // about 356 wide, with bars of about 72.
    for (const Case c : {Case{"the picture's size", 640, 360}, Case{"wider: the picture's size, bars beside", 700, 360},
                         Case{"resized, bars beside", 500, 200}}) {
        SCOPED_TRACE(c.name);
        if (c.w != window_->Width() || c.h != window_->Height()) Resize(*window_, c.w, c.h);
        // The count runs on through the cases, so each one checks that its own present added
        // exactly one.
        const uint64_t before = window_->PresentedCount();
        ASSERT_TRUE(drawAndPresent());
        EXPECT_EQ(window_->PresentedCount(), before + 1);
        EXPECT_FALSE(zvp::ScreenCapture::HasFrame()) << "the window needs no capture";
        const zvp::RgbaImage shown = window_->Shown();
        ASSERT_EQ(shown.width, c.w);
        const zvp::DesktopWindow::Area a = window_->Picture();
        EXPECT_EQ(shown.At(a.x + a.width / 4, a.y + a.height / 2), 0xFF0000FFu);
        EXPECT_EQ(shown.At(a.x + a.width * 3 / 4, a.y + a.height / 2), 0x0000FFFFu);
        // Green in the first row and none in the last shows that GL's bottom-up rows were turned
        // over on the way to the window.
        EXPECT_GT(Green(shown.At(a.x + a.width / 2, a.y)), 0x40u) << "upright";
        EXPECT_EQ(Green(shown.At(a.x + a.width / 2, a.y + a.height - 1)), 0u) << "upright";
        if (a.x > 0) { EXPECT_EQ(shown.At(a.x / 2, c.h / 2), 0x000000FFu) << "the bar"; }
    }
    // Taken back before TearDown destroys the window the output points to.
    zvp::ScreenOutput::Set(nullptr);
    EXPECT_GL_OK();
}

// Resizing the desktop window lays the screen's content out again (a GL view rebuilds its
// framebuffer there); the phone's screen keeps its points, the window scales the picture.
TEST_F(DesktopWindowTest, AResizeLaysTheKeyWindowsContentOutAgain) {
    auto key = zvp::Window::Create(zvp::Rect(0, 0, 320, 180));
    auto content = std::make_shared<LayoutRecorder>(zvp::Rect(0, 0, 320, 180));
    auto controller = std::make_shared<zvp::ViewController>();
    controller->SetView(content);
    key->SetRootViewController(controller);
    key->MakeKeyAndVisible();
    // Handles whatever SDL queued while the window opened, so the check below shows that opening
    // alone asks for no layout.
    window_->PumpEvents();
    EXPECT_TRUE(content->layouts.empty()) << "no layout before a resize";
    SDL_SetWindowSize(SDL_GetWindowFromID(window_->WindowId()), 500, 300);
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = window_->WindowId();
    e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    e.window.data1 = 500;
    e.window.data2 = 300;
    Push(e);
    window_->PumpEvents();
    // At least one and not exactly one, because the X server may report the same change besides
    // the event pushed here.
    ASSERT_GE(content->layouts.size(), 1u);
    // Still 320x180 points though the desktop window is now 500x300: the layout pass is asked for,
    // but the content's size does not change.
    EXPECT_EQ(content->layouts.back().width, 320);
    EXPECT_EQ(content->layouts.back().height, 180);
    EXPECT_EQ(key->Bounds().size.width, 320);
}

TEST_F(DesktopWindowTest, MouseButtonsAreTouchesOnTheKeyWindow) {
    auto key = zvp::Window::Create(zvp::Rect(0, 0, 320, 180));
    auto recorder = std::make_shared<TouchRecorder>(zvp::Rect(0, 0, 320, 180));
    key->AddSubview(recorder);
    key->MakeKeyAndVisible();
    // The window shows the 640x360 screen at its size: a window pixel is half a point.
    Push(Mouse(SDL_MOUSEBUTTONDOWN, 200, 100));
    Push(Mouse(SDL_MOUSEMOTION, 240, 120));
    Push(Mouse(SDL_MOUSEBUTTONUP, 240, 120));
    Push(Mouse(SDL_MOUSEMOTION, 10, 10)); // no button held: no touch
    window_->PumpEvents();
    // The press, the held move and the release, and nothing for the last move. The 640 pixels
    // stand for 320 points, so the press at 200,100 lands at 100,50 and the release at x 240 lands
    // at 120.
    ASSERT_EQ(recorder->seen.size(), 3u);
    EXPECT_EQ(recorder->seen[0].phase, 'B');
    EXPECT_DOUBLE_EQ(recorder->seen[0].x, 100);
    EXPECT_DOUBLE_EQ(recorder->seen[0].y, 50);
    EXPECT_EQ(recorder->seen[1].phase, 'M');
    EXPECT_EQ(recorder->seen[2].phase, 'E');
    EXPECT_DOUBLE_EQ(recorder->seen[2].x, 120);
}

TEST_F(DesktopWindowTest, VirtualJoystickDrivesTheControllerStandIn) {
    // Attached with as many axes and buttons as SDL's controller has, so the controller constants
    // can serve as indices below. The call gives a device index, or a negative number on failure.
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                 SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    SDL_Joystick* joy = SDL_JoystickOpen(device);
    ASSERT_NE(joy, nullptr) << SDL_GetError();
    // The pump takes in SDL's news of the device and the drain runs what that left on the main
    // queue; only then is the list of controllers looked at. Detaching at the end goes through the
    // same two steps.
    window_->PumpEvents();
    zvp::MainQueue::Drain();
    auto controllers = zvp::GameController::Controllers();
    ASSERT_EQ(controllers.size(), 1u) << "the virtual joystick is a game controller";
    auto pad = controllers.front()->GetExtendedGamepad();
    ASSERT_TRUE(pad);
    int pauses = 0;
    controllers.front()->SetControllerPausedHandler([&](zvp::GameController&) { ++pauses; });

    SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
    // SDL's vertical axis is negative upwards and the platform's is positive upwards, so full
    // deflection here must read as +1.
    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTY, -32767); // stick up
    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    // The calls above only store the new state; SDL makes events of it when the joysticks are
    // updated, so this must come before the pump.
    SDL_JoystickUpdate();
    window_->PumpEvents();
    EXPECT_TRUE(pad->ButtonA().IsPressed());
    EXPECT_FLOAT_EQ(pad->Dpad().XAxis(), -1.0f);
    EXPECT_FLOAT_EQ(pad->LeftThumbstick().YAxis(), 1.0f);
    EXPECT_TRUE(pad->RightTrigger().IsPressed());

    SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_A, 0);
    SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_START, 1);
    SDL_JoystickUpdate();
    window_->PumpEvents();
    EXPECT_FALSE(pad->ButtonA().IsPressed());
    EXPECT_EQ(pauses, 1);
    SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_START, 0);
    SDL_JoystickUpdate();
    window_->PumpEvents();
    EXPECT_EQ(pauses, 1) << "the pause button has no release";

    // Closed before it is detached, so no open handle is left on a device that is gone.
    SDL_JoystickClose(joy);
    SDL_JoystickDetachVirtual(device);
    window_->PumpEvents();
    zvp::MainQueue::Drain();
    EXPECT_TRUE(zvp::GameController::Controllers().empty());
}

TEST_F(DesktopWindowTest, KeysAreAControllerFocusIsActivityAndClosingQuits) {
    struct Delegate : zvp::ApplicationDelegate {};
    std::vector<zvp::ApplicationState> states;
    zvp::ApplicationRunOptions run;
    // A backstop: if closing the window failed to end the run, it would stop after 100 frames and
    // fail the check on the number of states instead of hanging.
    run.frameLimit = 100;
    auto key = [&](SDL_Keycode sym, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = window_->WindowId();
        e.key.keysym.sym = sym;
        Push(e);
    };
    auto windowEvent = [&](uint8_t what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = window_->WindowId();
        e.window.event = what;
        Push(e);
    };
    bool aSeen = false, shouldersSeen = false;
    // The whole script runs inside the application's loop: each tick pushes its events, pumps them
    // and then notes the state, so an entry shows the effect of that tick's events. With ticks
    // counted from 0, states[3] follows the loss of focus and states[5] comes after its return at
    // tick 4.
    run.beforeTick = [&](zvp::Application& app, uint64_t tick) {
        if (tick == 1) key(SDLK_RETURN, true);
        if (tick == 1) key(SDLK_a, true);
        if (tick == 1) key(SDLK_z, true);
        if (tick == 3) windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
        if (tick == 4) windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
        if (tick == 6) windowEvent(SDL_WINDOWEVENT_CLOSE);
        window_->PumpEvents();
        // Looked at one tick after the keys went down, which gives the new controller a tick to
        // appear. The keys are not released, so they still read as pressed. The results are kept
        // in flags and judged after the run.
        if (tick == 2) {
            auto all = zvp::GameController::Controllers();
            aSeen = !all.empty() && all.front()->VendorName() == "Keyboard" &&
                    all.front()->GetExtendedGamepad()->ButtonA().IsPressed();
            shouldersSeen = !all.empty() && all.front()->GetExtendedGamepad()->RightShoulder().IsPressed() &&
                            all.front()->GetExtendedGamepad()->LeftShoulder().IsPressed();
        }
        states.push_back(app.State());
    };
    EXPECT_EQ(zvp::ApplicationMain(std::make_unique<Delegate>(), run), 0);
    EXPECT_TRUE(aSeen) << "Return is the keyboard controller's A";
    EXPECT_TRUE(shouldersSeen) << "A and Z are the keyboard controller's right and left shoulders (drive, brake)";
    // Ticks 0 to 6 make seven entries, the last being the tick that closes the window; the upper
    // bound leaves a little room for the loop to wind down.
    ASSERT_GE(states.size(), 7u);
    EXPECT_LT(states.size(), 10u) << "closing the window ended the run";
    EXPECT_EQ(states[3], zvp::ApplicationState::Inactive);
    EXPECT_EQ(states[5], zvp::ApplicationState::Active);
}

TEST_F(DesktopWindowTest, LeftAndRightTipThePhoneBeforeTheKeyboardIsAController) {
    std::vector<double> samples;
    zvp::Accelerometer::Shared().SetDelegate([&](const zvp::Acceleration& a) { samples.push_back(a.y); });
    // Pumps after each key, so that every change is handled alone and its sample can be told from
    // the next.
    auto key = [&](SDL_Keycode sym, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = window_->WindowId();
        e.key.keysym.sym = sym;
        Push(e);
        window_->PumpEvents();
    };
    key(SDLK_RIGHT, true);
    key(SDLK_LEFT, true);
    key(SDLK_RIGHT, false);
    key(SDLK_LEFT, false);
    zvp::MainQueue::Drain();
    EXPECT_TRUE(zvp::GameController::Controllers().empty()) << "the arrows alone leave the touch pad the race";
    // One sample per change: right alone tips to 0.3, both keys cancel out, left alone after right
    // is let go gives -0.3, and no key brings the phone level.
    const std::vector<double> tipped = {0.3, 0.0, -0.3, 0.0};
    ASSERT_EQ(samples.size(), tipped.size());
    for (size_t i = 0; i < tipped.size(); ++i) EXPECT_NEAR(samples[i], tipped[i], 1e-9) << i;
    key(SDLK_RETURN, true); // any other key makes the keyboard a controller
    window_->PumpEvents();
    zvp::MainQueue::Drain();
    EXPECT_EQ(zvp::GameController::Controllers().size(), 1u);
    // The delegate holds a reference to samples, a local of this test, while the accelerometer is
    // shared by the process, so it must be unset before the test returns.
    zvp::Accelerometer::Shared().SetDelegate(nullptr);
}

} // namespace
