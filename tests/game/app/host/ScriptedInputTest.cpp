// Scripted input: malformed scripts stop the run before it starts, with the line; a
// well-formed one drives the game through the window as fingers would, down to pad port 0.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "framework/core/App.h"
#include "game/app/flow/GameModes.h"
#include "game/app/flow/StagedLoading.h"
#include "game/app/host/Host.h"
#include "game/app/host/HostOptions.h"
#include "game/app/host/ScriptedInput.h"
#include "game/app/shell/GameZV.h"
#include "game/app/shell/ZipvaneAppDelegate.h"
#include "game/app/shell/ZipvaneViewController.h"
#include "game/emulation/graphics/TevraSpriteMgr.h"
#include "game/emulation/pad/TlPad.h"
#include "game/emulation/texpack/tlNewTexture.h"
#include "game/engine/rendercore/RenderDevice.h"
#include "game/menus/GuiCallbacks.h"
#include "game/menus/GuiController.h"
#include "game/menus/MenuEngine.h"
#include "platform/gamecontroller/GameController.h"
#include "platform/uikit/View.h"
#include "tests/support/TempDir.h"

namespace {

TEST(InputScript, MalformedLinesAreRefusedWithTheirLineNumber) {
    struct Case {
        const char* text;
        const char* expected; // in the message, after "NAME:"
    };
    const Case cases[] = {
        {"10 touch down 0 10 10\nten touch up 0 1 1\n", "s:2: 'ten' is not a frame number"},
        {"# comment\n\n5 jump\n", "s:3: unknown command 'jump'"},
        {"5\n", "s:1: a frame number needs a command"},
        {"1 touch press 0 1 1\n", "s:1: expected 'touch down|move|up FINGER X Y'"},
        {"1 touch down -1 1 1\n", "s:1: finger must be a whole number"},
        {"1 touch down 0.5 1 1\n", "s:1: finger must be a whole number"},
        {"1 touch down 0 1e400 1\n", "s:1: X and Y must be pixel positions"},
        {"1 touch down 0 nan 1\n", "s:1: X and Y must be pixel positions"},
        {"1 stick left 2 0\n", "s:1: expected 'stick left|right X Y'"},
        {"1 button z down\n", "s:1: expected 'button"},
        {"1 key f1 down\n", "s:1: expected 'key"},
        {"1 app sleep\n", "s:1: expected 'app"},
        {"1 tilt 0 0\n", "s:1: expected 'tilt X Y Z'"},
        {"1 pause now\n", "s:1: 'pause' takes no arguments"},
        {"1 controller connect wireless\n", "s:1: expected 'controller connect"},
        {"99999999999 pause\n", "s:1: '99999999999' is not a frame number"},
        {"1 pause\r\n2 tilt 0 0 \x01\n", "s:2: control character"},
    };
    for (const Case& c : cases) {
        zv::host::InputScript script;
        std::string error;
        EXPECT_FALSE(script.Parse(c.text, "s", &error)) << c.text;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.text << " -> " << error;
        EXPECT_TRUE(script.Events().empty());
    }
    zv::host::InputScript good;
    std::string error;
    ASSERT_TRUE(
        good.Parse("# a drive\n0 controller connect\n3 touch down 1 10.5 20\r\n\n4 tilt 0 -0.1 -1\n"
                   "7 app resign\n",
                   "s", &error))
        << error;
    ASSERT_EQ(good.Events().size(), 4u);
    EXPECT_EQ(good.Events()[1].frame, 3u);
    EXPECT_EQ(good.Events()[1].line, 3);
    EXPECT_DOUBLE_EQ(good.Events()[1].numbers[1], 10.5);
}

TEST(InputScript, ABadScriptStopsTheRunBeforeItStarts) {
    zvtest::TempDir dir;
    const std::string path = dir.Write("bad.txt", "0 pause\n1 touch down 0 1\n");
    std::vector<std::string> args = {"--fixed-step", "--frames", "5", "--script", path};
    zv::host::HostOptions options = zv::host::DefaultHostOptions();
    std::string error;
    EXPECT_EQ(zv::host::ParseHostOptions(args, &options, &error), zv::host::ParseResult::Error);
    EXPECT_NE(error.find("bad.txt:2:"), std::string::npos) << error;

    bool launched = false;
    options.documentsDir = dir / "docs";
    options.script = path;
    options.frames = 5;
    options.fixedStep = true;
    EXPECT_EQ(zv::host::RunHost(options,
                                [&](const zv::host::HostOptions&) -> std::unique_ptr<zvp::ApplicationDelegate> {
                                    launched = true;
                                    return std::make_unique<zvp::ApplicationDelegate>();
                                }),
              zv::host::kUsageExitStatus);
    EXPECT_FALSE(launched);

    args = {"--script", dir / "missing.txt"};
    EXPECT_EQ(zv::host::ParseHostOptions(args, &options, &error), zv::host::ParseResult::Error);
}

// ---- the whole road

struct PortSample {
    uint32_t held = 0;
    uint16_t triggerA = 0;
};
std::map<uint64_t, PortSample> g_port;
constexpr uint64_t kRunFrames = 90;

void RaceFrame() {
    // A race that runs; the game host dispatches the touches and updates the GUI around it.
    game_mode = GAME_MODE_IN_GAME;
    game_sub_state = 1;
    RacePausedFlag = 0;
    g_PadSelectedJoystick = 0;
    if (zvp::Application::Shared() && zvp::Application::Shared()->Tick() == 65 && g_CurrentViewController)
        g_CurrentViewController->enableTouchEvent();
    const TlPolygon2DVertex quad[4] = {{0, 0, 0.5f, 0xFF202020u},
                                       {640, 0, 0.5f, 0xFF202020u},
                                       {0, 480, 0.5f, 0xFF202020u},
                                       {640, 480, 0.5f, 0xFF202020u}};
    tlDrawPolygon2D(4, quad);
}

void EndOfFrame() {
    sync_system_state();
    TlPadPort* port = tlPadGetPort(0);
    const uint64_t tick = zvp::Application::Shared() ? zvp::Application::Shared()->Tick() : 0;
    if (port != nullptr)
        g_port[tick] = {TlPadReadU32(port, kTlPadHeldOffset),
                        static_cast<uint16_t>(TlPadReadS16(port, kTlPadTriggerAOffset))};
}

// The game as launched, with its boot screens ended before the first tick so that the
// ticks count race frames.
class NoBootDelegate : public ZipvaneAppDelegate {
public:
    bool DidFinishLaunching(zvp::Application& application) override {
        const bool launched = ZipvaneAppDelegate::DidFinishLaunching(application);
        if (g_GameZV.m_bootLoader != nullptr) {
            delete g_GameZV.m_bootLoader;
            g_GameZV.m_bootLoader = nullptr;
            for (int id = 49; id <= 51; ++id) tlFreeNewTexture(id);
            StartFramePacing();
        }
        return launched;
    }
};

// The host's whole road with a script, over the race frames above; the port is sampled
// every frame into g_port.
// With tidy, the controllers and the pad words are cleared before and after, so one test's
// devices cannot reach the next; without, the run takes the process as the last left it.
int RunRaceScript(const zvtest::TempDir& dir, const std::string& path, bool tidy = true) {
    zv::host::HostOptions options = zv::host::DefaultHostOptions();
    options.documentsDir = dir / "docs";
    options.fixedStep = true;
    options.frames = kRunFrames;
    options.script = path;
    const char* source = std::getenv("ZV_SOURCE_DIR");
    options.dataDir = std::string(source ? source : ".") + "/bundle";

    WyxExtension::App::setNeedPlayKavoLogo(false);
    SetControlType(1); // steering buttons, not tilt
    GameZVSteps& steps = GetGameZVSteps();
    steps.initSaveData = [] {};
    steps.bootGame = [] {};
    steps.runGameFrame = RaceFrame;
    steps.syncSystemState = EndOfFrame;
    g_port.clear();
    if (tidy) zvp::GameController::RemoveAllForTests(); // the game binds the first controller it finds
    const int status = zv::host::RunHost(options, [](const zv::host::HostOptions&) {
        return std::unique_ptr<zvp::ApplicationDelegate>(new NoBootDelegate());
    });
    ResetGameZVSteps();
    zvp::Window::RemoveAllWindows();
    if (tidy) zvp::GameController::RemoveAllForTests();
    game_mode = 0;
    game_sub_state = 0;
    g_PadSelectedJoystick = -1;
    return status;
}

TEST(InputScript, ScriptedFingersReachPadPortZero) {
    zvtest::TempDir dir;
    // Buttons on a 1334 x 750 screen (GUI design 1136 x 640): drive and reverse at the
    // right edge, one above the other; left and right steering at the bottom left.
    const std::string path = dir.Write("drive.txt",
                                       "10 touch down 0 1158 473\n" // drive
                                       "20 touch move 0 900 200\n"  // off the button: held
                                       "30 touch up 0 900 200\n"    // released
                                       "40 touch down 0 89 593\n"   // left ...
                                       "40 touch down 1 1158 473\n" // ... and drive together
                                       "50 touch up 0 89 593\n"     // left lifted, drive held
                                       "55 touch up 1 1158 473\n"
                                       "60 touch down 2 1158 473\n" // drive, then the ignore
                                       "70 touch move 2 1158 677\n" // window closes (tick 65):
                                       "80 touch up 2 1158 677\n"); // the finger is forgotten
    ASSERT_EQ(RunRaceScript(dir, path), 0);

    constexpr uint32_t kAccel = kPadBitRightShoulder;
    constexpr uint32_t kLeftBits = kPadBitLeft | kPadBitLeftHeld;
    struct Expect {
        uint64_t tick;
        uint32_t held;
        uint16_t triggerA;
        const char* what;
    };
    const Expect expected[] = {
        {9, 0, 0, "nothing before the first finger"},
        {10, kAccel, 255, "drive pressed"},
        {25, kAccel, 255, "slid off onto the panel: still held"},
        {30, 0, 0, "lifted"},
        {40, kAccel | kLeftBits, 255, "two fingers: left and drive"},
        {50, kAccel, 255, "left lifted, drive still held"},
        {55, 0, 0, "both lifted"},
        {62, kAccel, 255, "drive pressed before the ignore window closed"},
        {72, kAccel, 255, "the forgotten finger's move reaches nothing"},
    };
    for (const Expect& e : expected) {
        ASSERT_TRUE(g_port.count(e.tick)) << e.tick;
        EXPECT_EQ(g_port[e.tick].held, e.held) << e.what;
        EXPECT_EQ(g_port[e.tick].triggerA, e.triggerA) << e.what;
    }
}

// The keyboard is a controller of its own, which takes the race's driving from the touch
// pad: its A and Z are the shoulders, so keys alone can drive and brake.
TEST(InputScript, KeysAAndZDriveAndBrake) {
    zvtest::TempDir dir;
    // The keyboard connects at its first key (X here); A and Z come later.
    const std::string path = dir.Write("keys.txt",
                                       "40 key x down\n"
                                       "41 key x up\n"
                                       "50 key a down\n"
                                       "60 key a up\n"
                                       "70 key z down\n"
                                       "80 key z up\n");
    ASSERT_EQ(RunRaceScript(dir, path), 0);
    const struct {
        uint64_t tick;
        uint32_t held;
    } expected[] = {{49, 0}, {52, kPadBitRightShoulder}, {62, 0}, {72, kPadBitLeftShoulder}, {82, 0}};
    for (const auto& e : expected) {
        ASSERT_TRUE(g_port.count(e.tick)) << e.tick;
        EXPECT_EQ(g_port[e.tick].held & (kPadBitRightShoulder | kPadBitLeftShoulder), e.held) << e.tick;
    }
}

// Two runs in one process, the second taking the process as the first left it: a
// controller and the keyboard connected, the controller's drive shoulder still held when
// the run ended. The second run's first key, the keyboard's drive, reaches the pad port:
// the first run's devices left with it and the held shoulder did not outlive it.
TEST(InputScript, TheFirstKeyOfASecondRunInOneProcessIsHeard) {
    zvtest::TempDir dir;
    const std::string first = dir.Write("first.txt",
                                        "5 controller connect\n"
                                        "20 key x down\n"
                                        "21 key x up\n"
                                        "30 button r1 down\n"); // never released
    ASSERT_EQ(RunRaceScript(dir, first, false), 0);
    ASSERT_TRUE(g_port.count(kRunFrames - 1));
    EXPECT_EQ(g_port[kRunFrames - 1].held & kPadBitRightShoulder, kPadBitRightShoulder) << "held to the end";
    EXPECT_TRUE(zvp::GameController::Controllers().empty()) << "the first run's devices outlived it";
    const std::string second = dir.Write("second.txt",
                                         "40 key a down\n"
                                         "50 key a up\n");
    ASSERT_EQ(RunRaceScript(dir, second, false), 0);
    const struct {
        uint64_t tick;
        uint32_t held;
    } expected[] = {{39, 0}, {43, kPadBitRightShoulder}, {49, kPadBitRightShoulder}, {53, 0}};
    for (const auto& e : expected) {
        ASSERT_TRUE(g_port.count(e.tick)) << e.tick;
        EXPECT_EQ(g_port[e.tick].held & kPadBitRightShoulder, e.held) << e.tick;
    }
    zvp::GameController::RemoveAllForTests();
}

} // namespace
