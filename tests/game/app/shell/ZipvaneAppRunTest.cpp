// The shell as the program runs it: the application stand-in launches the delegate, the
// view controller builds its GL view on Mesa and starts the game host, and the 1 ms timer
// drives the frames on the fixed-step clock. The game's own steps (the flow's boot, logic
// step and end-of-frame step) are recorders here, so that the order of a frame and the
// pacing can be watched; the emulation layer below is the real one.
//
// A launch registers the game with the framework, which a program does once per process:
// every run here starts from a bridge and a framework put back to load time, so the tests
// hold in any order (the bridge's own registration tests included).
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/App.h"
#include "game/app/flow/GameModes.h"
#include "game/app/flow/StagedLoading.h"
#include "game/app/flow/TitleSequence.h"
#include "game/core/DeviceProfile.h"
#include "game/app/shell/EAGLView.h"
#include "game/app/shell/GameHost.h"
#include "game/app/shell/GameZV.h"
#include "game/app/shell/GuiInput.h"
#include "game/menus/MenuLinks.h"
#include "game/app/shell/ZipvaneAppDelegate.h"
#include "game/app/shell/ZipvaneViewController.h"
#include "game/emulation/graphics/TevraManager.h"
#include "game/emulation/graphics/TevraShadowMgr.h"
#include "game/emulation/graphics/TevraSpriteMgr.h"
#include "game/emulation/graphics/tlSystem.h"
#include "game/emulation/memory/MainMemory.h"
#include "game/emulation/pad/TlPad.h"
#include "game/emulation/pad/TlPadMenu.h"
#include "game/emulation/sound/Sound.h"
#include "game/emulation/texpack/tlLogo.h"
#include "game/emulation/texpack/tlNewTexture.h"
#include "game/engine/mgui/MMsgHandler.h"
#include "game/engine/mgui/MWidget.h"
#include "game/engine/rendercore/GLApi.h"
#include "game/engine/rendercore/RenderDevice.h"
#include "game/engine/rendercore/RenderDevice_OpenGL.h"
#include "game/hostlink/GameGlobals.h"
#include "game/hostlink/GameHostWords.h"
#include "game/menus/GuiCallbacks.h"
#include "game/menus/GuiController.h"
#include "game/menus/GuiScreenManager.h"
#include "game/menus/JoyNavigator.h"
#include "game/menus/UiData.h"
#include "platform/device/Device.h"
#include "game/hostlink/ResourcePaths.h"
#include "platform/foundation/Paths.h"
#include "platform/gamecontroller/GameController.h"
#include "platform/gl/EAGLContext.h"
#include "platform/gl/ScreenCapture.h"
#include "platform/image/PngWriter.h"
#include "platform/runloop/RunLoop.h"
#include "platform/time/HostClock.h"
#include "platform/uikit/Screen.h"
#include "platform/uikit/View.h"
#include "tests/game/app/shell/ShellFixture.h"
#include "tests/support/FixedStepHost.h"
#include "tests/support/TempDir.h"

namespace {

// One call of the game's steps, as the recorders saw it.
struct Step {
    char kind;          // 'L' logic step, 'S' end-of-frame step, 'I' save data, 'B' boot,
                        // 'U' and 'R' the GUI's update and drawing (seen by a probe widget)
    uint64_t tick;      // the application's tick
    bool suspended;     // drawing suspended during the step
    uint64_t presented; // frames presented before the step
    size_t queuedTouches = 0;
};

std::vector<Step> g_steps;

// What of the game stack existed when the save record was made: everything the game host
// builds before it (render device with its programs, screen matrix, fonts, pads, audio).
struct BeforeSaveData {
    bool seen = false;
    int programs = 0;
    bool screenMatrix = false;
    bool fonts = false;
    bool pads = false;
    bool audio = false;
    bool gui = false;
    int guiWidth = 0, guiHeight = 0;
    std::string uiLanguage, uiAspect, uiBase;
};
BeforeSaveData g_beforeSave;

void NoteStackBeforeSaveData() {
    TevraRenderImpl* render = g_tevraManager ? g_tevraManager->GetRender() : nullptr;
    g_beforeSave.seen = true;
    g_beforeSave.programs = render ? render->GetProgramCount() : 0;
    if (render != nullptr) {
        const TlMatrix expected = MakeScreenMatrix(GetDeviceProfile().screenWidth, GetDeviceProfile().screenHeight);
        g_beforeSave.screenMatrix = std::memcmp(&expected, &render->GetScreenMatrix(), sizeof expected) == 0;
    }
    g_beforeSave.fonts = g_FontHelper != nullptr;
    g_beforeSave.pads = tlPadGetPort(0) != nullptr;
    g_beforeSave.audio = g_tlsndAudioSystem != nullptr;
    g_beforeSave.gui = g_GuiController != nullptr && GetGuiManager() != nullptr;
    g_beforeSave.guiWidth = GuiDesignWidth;
    g_beforeSave.guiHeight = GuiDesignHeight;
    g_beforeSave.uiLanguage = g_UiData.languageFolder;
    g_beforeSave.uiAspect = g_UiData.aspectFolder;
    g_beforeSave.uiBase = g_UiData.baseFolder;
}
// Logic steps queue something to draw unless the test says otherwise.
int g_emptySteps = 0;
bool g_drawRed = false;

uint64_t Presented() {
    if (!g_CurrentViewController) return 0;
    std::shared_ptr<EAGLView> view = g_CurrentViewController->glView();
    return view ? view->layer()->PresentedFrames() : 0;
}

uint64_t Tick() { return zvp::Application::Shared() ? zvp::Application::Shared()->Tick() : 0; }

size_t QueuedTouches() {
    Quelm::MGui::MManager* manager = GetGuiManager();
    auto* handler = manager ? dynamic_cast<Quelm::MGui::MMsgHandler_IOS*>(manager->GetMsgHandler()) : nullptr;
    return handler ? handler->GetQueuedCount() : 0;
}

void Record(char kind) { g_steps.push_back({kind, Tick(), tlIsSuspended() != 0, Presented(), QueuedTouches()}); }

// What the teardown had left standing when the GUI controller went.
struct AtGuiTeardown {
    bool seen = false;
    bool lensFlare = false;
    bool fonts = false;
    bool renderManager = false;
};
AtGuiTeardown g_atGuiTeardown;

// A widget under the GUI manager that notes the GUI's update and drawing among the game's
// steps, reads the centre pixel of the framebuffer while the GUI draws, and notes what
// still stands when the GUI controller deletes it.
class GuiProbe : public Quelm::MGui::MWidget {
public:
    explicit GuiProbe(Quelm::MGui::MObject* parent) : MWidget(parent) {}
    ~GuiProbe() override {
        g_atGuiTeardown.seen = true;
        g_atGuiTeardown.lensFlare = g_LensFlareManager != nullptr;
        g_atGuiTeardown.fonts = g_FontHelper != nullptr;
        g_atGuiTeardown.renderManager = g_tevraManager != nullptr;
    }
    void OnUpdate(float dt) override {
        Record('U');
        dts.push_back(dt);
    }
    void OnRender(void* /*context*/) override {
        Record('R');
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        uint8_t pixel[4] = {};
        glReadPixels(viewport[0] + viewport[2] / 2, viewport[1] + viewport[3] / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                     pixel);
        centres.push_back({pixel[0], pixel[1], pixel[2]});
    }
    static inline std::vector<float> dts;
    static inline std::vector<std::array<uint8_t, 3>> centres;
};

// A full-screen polygon in the 640 x 480 design space: something queued for drawing.
void QueueQuad(TlColor colour) {
    const TlPolygon2DVertex quad[4] = {
        {0, 0, 0.5f, colour}, {640, 0, 0.5f, colour}, {0, 480, 0.5f, colour}, {640, 480, 0.5f, colour}};
    tlDrawPolygon2D(4, quad);
}

void RecordLogicStep() {
    Record('L');
    if (g_emptySteps > 0) {
        --g_emptySteps;
        return;
    }
    QueueQuad(g_drawRed ? 0xFFFF0000u : 0xFF202020u);
}

class ShellRun : public ::testing::Test {
protected:
    void SetUp() override {
        zvtest::StartFixedStepHost();
        zvtest::ForgetGameRegistration();
        ASSERT_FALSE(documents_.Path().empty());
        const char* source = std::getenv("ZV_SOURCE_DIR");
        bundle_ = std::string(source ? source : ".") + "/bundle";
        zvp::Paths::SetBundleResourceDir(bundle_);
        ResetResourcePathCache();
        zvp::Paths::SetDocumentsDir(documents_.Path());
        zvp::Device::Reset();
        zvp::Locale::Reset();
        zvp::Screen::SetMain({zvp::Device::ScreenWidth(), zvp::Device::ScreenHeight()}, zvp::Device::Scale());
        zvp::ScreenCapture::Reset();
        // The splash video has its own test; everywhere else it has played already.
        WyxExtension::App::setNeedPlayKavoLogo(false);
        g_steps.clear();
        g_atGuiTeardown = AtGuiTeardown{};
        GuiProbe::dts.clear();
        GuiProbe::centres.clear();
        // The menus' words as the program starts: no widget screen, no back press yet.
        g_MenuType = -1;
        g_BackButtonFlag = 0;
        g_LastBackPressMs = -1000.0;
        g_PadMenuButtonMask = 0;
        GuiDesignWidth = 0;
        GuiDesignHeight = 0;
        g_emptySteps = 0;
        g_drawRed = false;
        ControllerPausePress = 0;
        BackButtonRequest = 0;
        PauseRequestFlag = 0;
        PauseRequestCountdown = -1;
        GameZVSteps& steps = GetGameZVSteps();
        g_beforeSave = BeforeSaveData{};
        steps.initSaveData = [] {
            NoteStackBeforeSaveData();
            Record('I');
        };
        steps.bootGame = [] { Record('B'); };
        steps.runGameFrame = RecordLogicStep;
        steps.syncSystemState = [] { Record('S'); };
    }

    void TearDown() override {
        zvtest::ForgetLaunch();
        zvtest::EndFixedStepHost();
    }

    // Runs the program for the ticks; the hook runs at the start of every tick. Unless a
    // test watches the boot screens, the boot is ended before the first tick, so that the
    // ticks count the game's own frames.
    int Run(uint64_t ticks, std::function<void(zvp::Application&, uint64_t)> hook = nullptr) {
        zvp::ApplicationRunOptions options;
        options.frameLimit = ticks;
        options.beforeTick = [this, hook = std::move(hook)](zvp::Application& app, uint64_t tick) {
            if (tick == 0 && skipBoot_ && g_GameZV.m_bootLoader != nullptr) {
                delete g_GameZV.m_bootLoader;
                g_GameZV.m_bootLoader = nullptr;
                // The loading screen's pictures go with the boot screens.
                for (int id = 49; id <= 51; ++id) tlFreeNewTexture(id);
                StartFramePacing();
            }
            if (hook) hook(app, tick);
        };
        return zvp::ApplicationMain(std::make_unique<ZipvaneAppDelegate>(), options);
    }

    // Long runs draw on a small screen: they are about steps and time, not pixels.
    static void UseSmallScreen() {
        zvp::DeviceSettings device = zvp::Device::Settings();
        device.screenWidth = 160;
        device.screenHeight = 90;
        zvp::Device::Set(device);
        zvp::Screen::SetMain({device.screenWidth, device.screenHeight}, device.scale);
    }

    static std::vector<Step> Only(char kind) {
        std::vector<Step> out;
        for (const Step& s : g_steps)
            if (s.kind == kind) out.push_back(s);
        return out;
    }

    zvtest::TempDir documents_;
    std::string bundle_;
    bool skipBoot_ = true;
};

TEST_F(ShellRun, BootScreensRunNoLogicStepUntilTheBarIsFull) {
    UseSmallScreen();
    skipBoot_ = false;
    bool bootAtStart = false;
    ASSERT_EQ(Run(240,
                  [&](zvp::Application&, uint64_t tick) {
                      if (tick == 0) bootAtStart = g_GameZV.m_bootLoader != nullptr;
                  }),
              0);
    EXPECT_TRUE(bootAtStart);
    const std::vector<Step> logic = Only('L');
    ASSERT_FALSE(logic.empty());
    // The bar needs 3500 ms (210 frames at 60 per second) whatever the data did.
    EXPECT_GE(logic.front().tick, 210u);
    EXPECT_LT(logic.front().tick, 240u);
    EXPECT_EQ(Only('S').size(), size_t(240 - logic.front().tick));
    EXPECT_EQ(g_GameZV.m_bootLoader, nullptr);
}

TEST_F(ShellRun, LaunchBuildsTheGameStackInOrder) {
    struct Seen {
        bool manager = false, device = false, pads = false, audio = false, shadowsOff = false;
        int programs = 0;
        int width = 0, height = 0, framebufferWidth = 0;
        bool contextCurrent = false;
    } seen;
    ASSERT_EQ(Run(2,
                  [&](zvp::Application&, uint64_t tick) {
                      if (tick != 0) return;
                      new GuiProbe(GetGuiManager());
                      TevraRenderImpl* render = g_tevraManager ? g_tevraManager->GetRender() : nullptr;
                      seen.manager = g_tevraManager != nullptr;
                      seen.device =
                          render && render->GetDevice() && Quelm::RenderCore::GetRenderDevice() == render->GetDevice();
                      seen.programs = render ? render->GetProgramCount() : 0;
                      seen.pads = tlPadGetPort(0) != nullptr;
                      seen.audio = g_tlsndAudioSystem != nullptr;
                      seen.width = GetDeviceProfile().screenWidth;
                      seen.height = GetDeviceProfile().screenHeight;
                      seen.framebufferWidth = g_CurrentViewController->glView()->framebufferWidth();
                      seen.contextCurrent = zvp::EAGLContext::CurrentContext() == g_CurrentViewController->m_gl_context;
                  }),
              0);
    EXPECT_TRUE(seen.manager);
    EXPECT_TRUE(seen.device);
    EXPECT_EQ(seen.programs, kShaderPassCount);
    EXPECT_TRUE(seen.pads);
    EXPECT_TRUE(seen.audio);
    // The default phone: 667 x 375 points at scale 2, seen in landscape pixels.
    EXPECT_EQ(seen.width, 1334);
    EXPECT_EQ(seen.height, 750);
    EXPECT_EQ(seen.framebufferWidth, 1334);
    EXPECT_TRUE(seen.contextCurrent);
    ASSERT_TRUE(g_beforeSave.seen);
    EXPECT_EQ(g_beforeSave.programs, kShaderPassCount);
    EXPECT_TRUE(g_beforeSave.screenMatrix);
    EXPECT_TRUE(g_beforeSave.fonts);
    EXPECT_TRUE(g_beforeSave.pads);
    EXPECT_TRUE(g_beforeSave.audio);
    // The GUI controller at the design size of the 16:9 class, the UI folders of the
    // device's language, class and kind, all before the save record.
    EXPECT_TRUE(g_beforeSave.gui);
    EXPECT_EQ(g_beforeSave.guiWidth, 1136);
    EXPECT_EQ(g_beforeSave.guiHeight, 640);
    EXPECT_EQ(g_beforeSave.uiLanguage, "eng");
    EXPECT_EQ(g_beforeSave.uiAspect, "scr16to9");
    EXPECT_EQ(g_beforeSave.uiBase, "iphone");
    // The save record is made before the boot, both during the launch.
    ASSERT_GE(g_steps.size(), 2u);
    EXPECT_EQ(g_steps[0].kind, 'I');
    EXPECT_EQ(g_steps[1].kind, 'B');
    EXPECT_EQ(g_steps[1].tick, 0u);
    // Teardown at the end of the run freed the game stack.
    EXPECT_EQ(g_tevraManager, nullptr);
    EXPECT_EQ(tlGetMainMemory(), nullptr);
    EXPECT_EQ(tlPadGetPort(0), nullptr);
    EXPECT_EQ(g_tlsndAudioSystem, nullptr);
    EXPECT_EQ(g_FontHelper, nullptr);
    EXPECT_EQ(g_LensFlareManager, nullptr);
    EXPECT_EQ(GetGuiManager(), nullptr);
    // The GUI went before the lens-flare object, and before the rest of the host's
    // teardown (fonts, graphics library).
    ASSERT_TRUE(g_atGuiTeardown.seen);
    EXPECT_TRUE(g_atGuiTeardown.lensFlare);
    EXPECT_TRUE(g_atGuiTeardown.fonts);
    EXPECT_TRUE(g_atGuiTeardown.renderManager);
    EXPECT_FALSE(g_CurrentViewController);
    // A second teardown finds nothing left to free.
    GameHostShutdown();
    EXPECT_EQ(g_tevraManager, nullptr);
}

// The touch pad takes its layout from the screen class the launch gives the device, so a
// tablet whose pixels are not exactly 4:3 (2732 x 2048) still gets the 4:3 buttons.
TEST_F(ShellRun, TouchPadLayoutFollowsTheScreenClassOfTheLaunch) {
    struct Case {
        const char* name;
        int pointsW, pointsH;
        int screenClass;
        float left[4], drive[4];
    };
    const Case cases[] = {
        {"2732 x 2048 tablet", 1366, 1024, SCREEN_CLASS_4TO3, {0, 0, 135, 268}, {0, -139, 316, 239}},
        {"2048 x 1536 tablet", 1024, 768, SCREEN_CLASS_4TO3, {0, 0, 135, 268}, {0, -139, 316, 239}},
        // 16:9 at design 1136 x 640: sx = (750 / 640) x 1136 / 1334, sy = 1.
        {"1334 x 750 phone",
         667,
         375,
         SCREEN_CLASS_16TO9,
         {0, 0, 152 * (750.0f / 640.0f) * 1136.0f / 1334.0f, 268},
         {0, -124, 300 * (750.0f / 640.0f) * 1136.0f / 1334.0f, 224}},
    };
    for (const Case& c : cases) {
        zvp::DeviceSettings device = zvp::Device::Settings();
        device.screenWidth = c.pointsW;
        device.screenHeight = c.pointsH;
        device.scale = 2;
        zvp::Device::Set(device);
        zvp::Screen::SetMain({device.screenWidth, device.screenHeight}, device.scale);
        int seenClass = -1;
        float left[4] = {}, drive[4] = {};
        ASSERT_EQ(Run(1,
                      [&](zvp::Application&, uint64_t tick) {
                          if (tick != 0 || !GuiInput::Exists()) return;
                          seenClass = GetDeviceProfile().screenClass;
                          const GuiInput* pad = GuiInput::Instance();
                          for (int i = 0; i < 4; ++i) {
                              left[i] = pad->m_buttons[GuiInput::kLeft]->m_rect[i];
                              drive[i] = pad->m_buttons[GuiInput::kDrive]->m_rect[i];
                          }
                      }),
                  0)
            << c.name;
        EXPECT_EQ(seenClass, c.screenClass) << c.name;
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(left[i], c.left[i]) << c.name << " left [" << i << "]";
            EXPECT_FLOAT_EQ(drive[i], c.drive[i]) << c.name << " drive [" << i << "]";
        }
    }
}

// The platform's layout pass reaches the GL view: a resized window lays its content out
// again, and the view rebuilds its framebuffer from its layer at the new size; the game's
// next frame is drawn into the rebuilt framebuffer and presented at that size.
TEST_F(ShellRun, AResizedWindowRebuildsTheFramebufferAndTheGameDrawsIntoIt) {
    g_drawRed = true;
    zvp::ScreenCapture::SetMode(zvp::ScreenCapture::Mode::EveryPresent);
    struct Seen {
        int widthBefore = 0, widthAfter = 0, heightAfter = 0;
        bool deviceOnView = false;
        unsigned deviceFb = 0, viewFb = 0;
    } seen;
    ASSERT_EQ(Run(4,
                  [&](zvp::Application&, uint64_t tick) {
                      std::shared_ptr<EAGLView> view = g_CurrentViewController->glView();
                      if (tick == 1) {
                          seen.widthBefore = view->framebufferWidth();
                          // A smaller screen, so that the game's viewport covers it whole.
                          zvp::Window::KeyWindow()->Resize({200, 100});
                          seen.widthAfter = view->framebufferWidth();
                          seen.heightAfter = view->framebufferHeight();
                      }
                      if (tick == 3) {
                          TevraRenderImpl* render = g_tevraManager ? g_tevraManager->GetRender() : nullptr;
                          auto* device =
                              render ? dynamic_cast<Quelm::RenderCore::RenderDevice_OpenGL*>(render->GetDevice())
                                     : nullptr;
                          seen.deviceOnView = device && device->GetDefaultFramebuffer() == view->defaultFramebuffer();
                          seen.deviceFb = device ? device->GetDefaultFramebuffer() : 9999;
                          seen.viewFb = view->defaultFramebuffer();
                      }
                  }),
              0);
    EXPECT_EQ(seen.widthBefore, 1334);
    EXPECT_EQ(seen.widthAfter, 400) << "200 points at scale 2";
    EXPECT_EQ(seen.heightAfter, 200);
    EXPECT_TRUE(seen.deviceOnView) << "the render device draws into the view's framebuffer (" << seen.deviceFb << ", "
                                   << seen.viewFb << ")";
    ASSERT_TRUE(zvp::ScreenCapture::HasFrame());
    const zvp::RgbaImage frame = zvp::ScreenCapture::LastFrame();
    ASSERT_EQ(frame.width, 400);
    ASSERT_EQ(frame.height, 200);
    const uint32_t centre = frame.At(200, 100);
    EXPECT_EQ(centre >> 8, 0xFF0000u) << std::hex << centre << ": the game's red quad";
}

TEST_F(ShellRun, RenderConfigFollowsTheProfile) {
    ASSERT_EQ(Run(1), 0);
    // The default phone is a 60 frames-per-second profile with shadows.
    EXPECT_TRUE(HasShadows());
    EXPECT_FLOAT_EQ(g_ViewDistanceScale, 1.0f);
    EXPECT_FLOAT_EQ(g_NearDistanceScale, 1.0f);
    // The block the game hands in: {3, 32-bit textures, 0, 1, offset 0.0, 1, 0}.
    const TlSystemParams& params = tlGetSystemParams();
    const int32_t words[4] = {3, IsLowMemory() ? 0 : 1, 0, 1};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(params.words[i], words[i]) << i;
    EXPECT_FLOAT_EQ(params.offset, 0.0f);
    EXPECT_EQ(params.lastWords[0], 1);
    EXPECT_EQ(params.lastWords[1], 0);
    const int32_t keys[kPadKeyCount] = {120, 125, 122, 123, 27, 30, 29, 44, 20, 120, 125};
    for (int i = 0; i < kPadKeyCount; ++i) EXPECT_EQ(g_PadKeyCodes[i], keys[i]) << i;
}

TEST_F(ShellRun, SixtyProfileRunsOneLogicStepPerDrawnFrameAndSyncsAfterPresenting) {
    ASSERT_EQ(Run(10), 0);
    const std::vector<Step> logic = Only('L');
    const std::vector<Step> syncs = Only('S');
    // Every tick drew one frame, the first included.
    ASSERT_EQ(logic.size(), 10u);
    ASSERT_EQ(syncs.size(), 10u);
    for (size_t i = 0; i < logic.size(); ++i) {
        EXPECT_FALSE(logic[i].suspended) << i;
        EXPECT_EQ(logic[i].presented, i) << i;
        // The end-of-frame step comes after the frame was presented.
        EXPECT_EQ(syncs[i].presented, i + 1) << i;
        EXPECT_EQ(logic[i].tick, syncs[i].tick);
    }
}

TEST_F(ShellRun, NothingQueuedRunsElevenExtraStepsThenDraws) {
    g_emptySteps = 100;
    ASSERT_EQ(Run(1), 0);
    const std::vector<Step> logic = Only('L');
    // One displayed frame: the first step and eleven more, then the drawing.
    ASSERT_EQ(logic.size(), 12u);
    for (const Step& s : logic) EXPECT_EQ(s.presented, 0u);
    ASSERT_EQ(Only('S').size(), 1u);
    EXPECT_EQ(Only('S')[0].presented, 1u);
    // The eleven 1 ms sleeps are part of the frame's work; the tick still ends on time.
    EXPECT_NEAR(zvp::HostClock::Now(), 2.0 / 60.0, 1e-3);
}

TEST_F(ShellRun, ExtraStepsStopAsSoonAsSomethingIsQueued) {
    g_emptySteps = 3;
    ASSERT_EQ(Run(2), 0);
    std::vector<uint64_t> perTick(2, 0);
    for (const Step& s : Only('L')) ++perTick[s.tick];
    EXPECT_EQ(perTick[0], 4u);
    EXPECT_EQ(perTick[1], 1u);
}

TEST_F(ShellRun, GuiTakesTouchesFirstAndDrawsOverTheFlushedPicture) {
    g_drawRed = true;
    size_t queuedByHook = 0;
    ASSERT_EQ(Run(3,
                  [&](zvp::Application&, uint64_t tick) {
                      if (tick == 0) new GuiProbe(GetGuiManager());
                      if (tick == 1) {
                          auto* handler = dynamic_cast<Quelm::MGui::MMsgHandler_IOS*>(GetGuiManager()->GetMsgHandler());
                          ASSERT_NE(handler, nullptr);
                          const float position[2] = {100.0f, 100.0f};
                          const int id = 0;
                          handler->PostTouchMsg(0, 1, position, &id);
                          queuedByHook = QueuedTouches();
                      }
                  }),
              0);
    std::string kinds;
    for (const Step& step : g_steps) kinds += step.kind;
    // Per frame: the logic step, the GUI's update and drawing, then the end-of-frame step.
    EXPECT_EQ(kinds, "IBLURSLURSLURS");
    for (size_t frame = 0; frame < 3; ++frame) {
        const Step* step = &g_steps[2 + frame * 4];
        for (int k = 0; k < 3; ++k) EXPECT_EQ(step[k].presented, frame) << frame << " " << step[k].kind;
        EXPECT_EQ(step[3].presented, frame + 1) << frame;
    }
    // The touch posted between frames was dispatched before the logic step of the next.
    EXPECT_EQ(queuedByHook, 1u);
    EXPECT_EQ(g_steps[6].kind, 'L');
    EXPECT_EQ(g_steps[6].queuedTouches, 0u);
    EXPECT_EQ(GuiProbe::dts, (std::vector<float>{0.017f, 0.017f, 0.017f}));
    // While the GUI draws, the game's picture is already in the framebuffer.
    ASSERT_EQ(GuiProbe::centres.size(), 3u);
    for (const auto& centre : GuiProbe::centres) EXPECT_EQ(centre, (std::array<uint8_t, 3>{255, 0, 0}));
}

TEST_F(ShellRun, BackButtonRequestIsHandledOnceByTheFrameDriver) {
    struct Seen {
        int request = -1;
        int countdown = 99;
        double lastPress = 0;
        int flag = -1;
    };
    std::vector<Seen> seen;
    ASSERT_EQ(Run(8,
                  [&](zvp::Application&, uint64_t tick) {
                      seen.push_back({BackButtonRequest, PauseRequestCountdown, g_LastBackPressMs, PauseRequestFlag});
                      if (tick == 2) {
                          // No widget screen on: the back button asks the race to pause.
                          g_MenuType = -1;
                          g_BackButtonFlag = 1;
                          BackButtonRequest = 1;
                      }
                  }),
              0);
    ASSERT_EQ(seen.size(), 8u);
    EXPECT_DOUBLE_EQ(seen[2].lastPress, -1000.0);
    // Tick 2's frame handled it and cleared the request ...
    EXPECT_EQ(seen[3].request, 0);
    EXPECT_EQ(seen[3].countdown, 0);
    EXPECT_GT(seen[3].lastPress, -1000.0);
    // ... the next game frame raised the pause request, and no later tick handled it again.
    EXPECT_EQ(seen[4].flag, 1);
    EXPECT_EQ(seen[4].countdown, -1);
    for (size_t i = 4; i < seen.size(); ++i) {
        EXPECT_DOUBLE_EQ(seen[i].lastPress, seen[3].lastPress) << i;
        EXPECT_EQ(seen[i].countdown, -1) << i;
    }
}

TEST_F(ShellRun, ControllerBackPressOnTheTitleReachesTheFrameDriver) {
    int requestAfterRelease = -1;
    double handledAt = 0;
    int requestAfterFrame = -1;
    ASSERT_EQ(Run(5,
                  [&](zvp::Application&, uint64_t tick) {
                      if (tick == 1) {
                          g_MenuType = 0;
                          g_BackButtonFlag = 1;
                          tlPadMenuButton(1, true);
                      }
                      if (tick == 2) {
                          tlPadMenuButton(1, false);
                          requestAfterRelease = BackButtonRequest;
                      }
                      if (tick == 3) {
                          requestAfterFrame = BackButtonRequest;
                          handledAt = g_LastBackPressMs;
                      }
                  }),
              0);
    // The release of the cancel button raised the frame driver's request, which the frame
    // of the same tick handed to the menus' back-button handling.
    EXPECT_EQ(requestAfterRelease, 1);
    EXPECT_EQ(requestAfterFrame, 0);
    EXPECT_GT(handledAt, -1000.0);
}

TEST_F(ShellRun, SixHundredFramesAreTenSecondsOfHostTime) {
    UseSmallScreen();
    double start = 0;
    ASSERT_EQ(Run(600,
                  [&](zvp::Application&, uint64_t tick) {
                      if (tick == 0) start = zvp::HostClock::Now();
                  }),
              0);
    EXPECT_EQ(Only('L').size(), 600u);
    EXPECT_EQ(Only('S').size(), 600u);
    // The sleep to 1/60 s (in whole microseconds) ends each tick just before the next one
    // begins.
    EXPECT_NEAR(zvp::HostClock::Now() - start, 10.0, 1e-4);
}

TEST_F(ShellRun, LaunchesOnTheFramebufferAndPresentsTheGamesPicture) {
    g_drawRed = true;
    zvp::ScreenCapture::SetMode(zvp::ScreenCapture::Mode::EveryPresent);
    ASSERT_EQ(Run(3), 0);
    ASSERT_TRUE(zvp::ScreenCapture::HasFrame());
    const zvp::RgbaImage frame = zvp::ScreenCapture::LastFrame();
    ASSERT_EQ(frame.width, 1334);
    ASSERT_EQ(frame.height, 750);
    const size_t centre = (size_t(frame.height / 2) * size_t(frame.width) + size_t(frame.width / 2)) * 4;
    EXPECT_EQ(frame.pixels[centre + 0], 255);
    EXPECT_EQ(frame.pixels[centre + 1], 0);
    EXPECT_EQ(frame.pixels[centre + 2], 0);
}

TEST_F(ShellRun, ResignActiveStopsTheGameAndBecomeActiveResumesIt) {
    std::vector<std::pair<uint64_t, bool>> pausedAt;
    ASSERT_EQ(Run(12,
                  [&](zvp::Application& app, uint64_t tick) {
                      if (tick == 4) {
                          EXPECT_TRUE(app.ResignActive());
                          pausedAt.push_back({tick, g_CurrentViewController->m_PauseFlag});
                          EXPECT_EQ(PauseRequestFlag, 1);
                          EXPECT_EQ(MusicPausedFlag, 1);
                      }
                      if (tick == 6) { EXPECT_TRUE(app.EnterBackground()); }
                      if (tick == 8) {
                          EXPECT_TRUE(app.BecomeActive());
                          pausedAt.push_back({tick, g_CurrentViewController->m_PauseFlag});
                          EXPECT_EQ(MusicPausedFlag, 0);
                      }
                  }),
              0);
    ASSERT_EQ(pausedAt.size(), 2u);
    EXPECT_TRUE(pausedAt[0].second);
    EXPECT_FALSE(pausedAt[1].second);
    std::vector<uint64_t> ticks;
    for (const Step& s : Only('L')) ticks.push_back(s.tick);
    // Ticks 4..7 run no frame at all; the frames before and after do.
    EXPECT_EQ(ticks, (std::vector<uint64_t>{0, 1, 2, 3, 8, 9, 10, 11}));
}

TEST_F(ShellRun, FrameTimeCoversTheWholePause) {
    // The framework's GL-side queue counts down by the frame time: an event delayed by
    // 0.1 s and queued as the application resigns runs on the first frame after a pause of
    // 0.15 s, because that frame measures dt from the last frame before the pause.
    std::vector<uint64_t> ran;
    ASSERT_EQ(Run(14,
                  [&](zvp::Application& app, uint64_t tick) {
                      if (tick == 2) {
                          WyxExtension::App::addEventGLNative([&](void*, void*) { ran.push_back(Tick()); }, nullptr,
                                                              nullptr, 0.1f);
                          app.ResignActive();
                      }
                      if (tick == 10) app.BecomeActive();
                  }),
              0);
    EXPECT_EQ(ran, (std::vector<uint64_t>{10}));
}

TEST_F(ShellRun, ControllerPausePressLastsOneFrame) {
    std::vector<std::pair<uint64_t, bool>> held;
    ASSERT_EQ(Run(7,
                  [&](zvp::Application&, uint64_t tick) {
                      const bool down = (g_PadMenuButtonMask >> kJoyPause) & 1u;
                      held.push_back({tick, down});
                      if (tick == 2) ControllerPausePress = 2;
                      // A press while the release is pending presses again.
                      if (tick == 4) ControllerPausePress = 2;
                  }),
              0);
    // Seen at the start of each tick: pressed by tick 2's frame, released by tick 3's.
    const std::vector<std::pair<uint64_t, bool>> expected = {{0, false}, {1, false}, {2, false}, {3, true},
                                                             {4, false}, {5, true},  {6, false}};
    EXPECT_EQ(held, expected);
    EXPECT_EQ(ControllerPausePress, 0);
}

TEST_F(ShellRun, ControllerPauseButtonReachesThePadThroughTheController) {
    std::shared_ptr<zvp::GameController> pad;
    std::vector<bool> held;
    ASSERT_EQ(Run(6,
                  [&](zvp::Application&, uint64_t tick) {
                      held.push_back((g_PadMenuButtonMask >> kJoyPause) & 1u);
                      if (tick == 1)
                          pad = zvp::GameController::Connect(zvp::GameController::Profile::ExtendedGamepad, "Pad");
                      if (tick == 3) pad->PressPause();
                  }),
              0);
    EXPECT_EQ(NoGameControllerFlag, 0);
    EXPECT_EQ(held, (std::vector<bool>{false, false, false, false, true, false}));
}

TEST_F(ShellRun, PauseRequestCountdownRaisesTheFlagOnce) {
    std::vector<int> flags;
    ASSERT_EQ(Run(6,
                  [&](zvp::Application&, uint64_t tick) {
                      flags.push_back(PauseRequestFlag);
                      if (tick == 1) PauseRequestCountdown = 2;
                      if (tick == 4) PauseRequestFlag = 0;
                  }),
              0);
    // Counted down by the frames of ticks 1 and 2, raised by the frame of tick 3.
    EXPECT_EQ(flags, (std::vector<int>{0, 0, 0, 0, 1, 0}));
    EXPECT_EQ(PauseRequestCountdown, -1);
}

TEST_F(ShellRun, FrameworkPauseSkipsGameFramesButNotTheFrameworkSync) {
    std::vector<uint64_t> ran;
    int backSeen = -1;
    ASSERT_EQ(Run(8,
                  [&](zvp::Application&, uint64_t tick) {
                      if (tick == 2) WyxExtension::App::activeGame(false, WyxExtension::App::PAUSE_INTERSTITIAL);
                      if (tick == 2)
                          WyxExtension::App::addEventGLNative([&](void*, void*) { ran.push_back(Tick()); }, nullptr,
                                                              nullptr, 0.0f);
                      // The back-button request is consumed while the game is held.
                      if (tick == 3) BackButtonRequest = 1;
                      if (tick == 4) backSeen = BackButtonRequest;
                      if (tick == 5) WyxExtension::App::activeGame(true, WyxExtension::App::PAUSE_INTERSTITIAL);
                  }),
              0);
    std::vector<uint64_t> ticks;
    for (const Step& s : Only('L')) ticks.push_back(s.tick);
    EXPECT_EQ(ticks, (std::vector<uint64_t>{0, 1, 5, 6, 7}));
    // The framework's queue still ran while the game was held.
    EXPECT_EQ(ran, (std::vector<uint64_t>{2}));
    EXPECT_EQ(backSeen, 0);
}

TEST_F(ShellRun, SplashVideoHoldsTheFirstGameFrame) {
    WyxExtension::App::setNeedPlayKavoLogo(true);
    ASSERT_EQ(Run(6), 0);
    EXPECT_FALSE(WyxExtension::App::playKavoLogo());
    const std::vector<Step> logic = Only('L');
    ASSERT_FALSE(logic.empty());
    // The first frame started the splash, which ended with no video in the bundle.
    EXPECT_GE(logic.front().tick, 1u);
    EXPECT_LT(logic.front().tick, 5u);
}

// The game's own steps from the boot's end: the maker logo's timeline (its picture is not in
// this bundle) advances one frame per displayed frame, and not at all while the framework
// holds the game.
TEST_F(ShellRun, LogoTimelineWaitsForTheFrameworkAndKeepsThePaceOfTheScreen) {
    UseSmallScreen();
    ResetGameZVSteps();
    std::vector<int> makerFrames; // state_frames at the start of each tick of the maker logo
    std::vector<bool> held;
    ASSERT_EQ(Run(60,
                  [&](zvp::Application&, uint64_t tick) {
                      if (tick == 20) WyxExtension::App::activeGame(false, WyxExtension::App::PAUSE_INTERSTITIAL);
                      if (tick == 35) WyxExtension::App::activeGame(true, WyxExtension::App::PAUSE_INTERSTITIAL);
                      if (game_mode == GAME_MODE_TITLE && title_logo_step == 2) {
                          makerFrames.push_back(state_frames);
                          held.push_back(tick > 20 && tick <= 35);
                      }
                  }),
              0);
    ASSERT_GT(makerFrames.size(), 40u);
    for (size_t i = 1; i < makerFrames.size(); ++i) {
        EXPECT_EQ(makerFrames[i] - makerFrames[i - 1], held[i] ? 0 : 1) << "tick " << i;
    }
    EXPECT_EQ(tlGetMakerLogoSprite().alpha, 0.0f) << "no picture, nothing shown";
}

TEST_F(ShellRun, LanguageOfTheDeviceSelectsTheGameLanguage) {
    struct Case {
        const char* preferred;
        GameLanguage game;
        const char* uiFolder;
    };
    for (const Case c : {Case{"de-DE", GAME_LANGUAGE_GER, "ger"}, Case{"ru-RU", GAME_LANGUAGE_RUS, "rus"},
                         Case{"ja-JP", GAME_LANGUAGE_ENG, "eng"}, Case{"zh-Hans-CN", GAME_LANGUAGE_ENG, "eng"}}) {
        zvp::LocaleSettings locale = zvp::Locale::Settings();
        locale.preferredLanguages = {c.preferred};
        zvp::Locale::Set(locale);
        ASSERT_EQ(Run(1), 0);
        EXPECT_EQ(GameLanguageIndex, c.game) << c.preferred;
        EXPECT_EQ(g_UiData.languageFolder, c.uiFolder) << c.preferred;
        zvp::Window::RemoveAllWindows();
    }
    GameLanguageIndex = GAME_LANGUAGE_ENG;
}

// The menus' how-to-play button holds the controller off through the link the host fills:
// it must be the touch pad's own counter, the one its update counts down.
TEST_F(ShellRun, TheMenusHoldOffTheTouchPadsOwnControllerCounter) {
    ASSERT_EQ(Run(1), 0);
    EXPECT_EQ(g_MenuLinks.controllerHoldOff, &GuiControllerHoldOff);
}

TEST_F(ShellRun, RunsWithoutABundle) {
    zvp::Paths::SetBundleResourceDir(documents_ / "no-such-bundle");
    ResetResourcePathCache();
    ASSERT_EQ(Run(5), 0);
    EXPECT_EQ(Only('L').size(), 5u);
}

// The slow profiles come from the device table of a bundle of the test's own (the repo's
// shaders linked in).
class ShellProfileRun : public ShellRun {
protected:
    void SetUp() override {
        ShellRun::SetUp();
        const std::string data = bundle_dir_.Path() + "/data";
        zvtest::WriteFile(data + "/xml_ui/devicedata.xml", R"(<?xml version="1.0"?>
<DeviceAll>
  <Vector>
    <DeviceDatas><name>iPhone20,1</name><fps>20</fps><shadow>0</shadow><vibrate>1</vibrate></DeviceDatas>
    <DeviceDatas><name>iPhone30,1</name><fps>30</fps><shadow>1</shadow><vibrate>1</vibrate></DeviceDatas>
  </Vector>
</DeviceAll>
)");
        std::error_code ec;
        std::filesystem::create_directory_symlink(std::filesystem::absolute(bundle_ + "/data/shader"), data + "/shader",
                                                  ec);
        ASSERT_FALSE(ec) << ec.message();
        UseSmallScreen();
        zvp::Paths::SetBundleResourceDir(bundle_dir_.Path());
        ResetResourcePathCache();
    }

    void UseModel(const char* model) {
        zvp::DeviceSettings device = zvp::Device::Settings();
        device.model = model;
        zvp::Device::Set(device);
    }

    zvtest::TempDir bundle_dir_;
};

TEST_F(ShellProfileRun, ThirtyProfileRunsASuspendedStepBeforeEachDrawnStep) {
    UseModel("iPhone30,1");
    double start = 0;
    ASSERT_EQ(Run(300,
                  [&](zvp::Application&, uint64_t tick) {
                      if (tick == 0) start = zvp::HostClock::Now();
                  }),
              0);
    EXPECT_TRUE(IsFrameRate30());
    EXPECT_FLOAT_EQ(g_ViewDistanceScale, 1.0f);
    // Per tick: suspended step, its end-of-frame step, the drawn step, the end-of-frame
    // step after the present.
    ASSERT_EQ(g_steps.size(), 2 + 300u * 4);
    for (size_t i = 2; i < g_steps.size(); i += 4) {
        const size_t frame = (i - 2) / 4;
        ASSERT_EQ(g_steps[i].kind, 'L');
        EXPECT_TRUE(g_steps[i].suspended) << frame;
        EXPECT_EQ(g_steps[i + 1].kind, 'S');
        EXPECT_EQ(g_steps[i + 2].kind, 'L');
        EXPECT_FALSE(g_steps[i + 2].suspended) << frame;
        EXPECT_EQ(g_steps[i + 2].presented, frame);
        EXPECT_EQ(g_steps[i + 3].kind, 'S');
        EXPECT_EQ(g_steps[i + 3].presented, frame + 1);
    }
    // 600 logic steps, 300 pictures, 10 s: the pacer holds each picture for 1/30 s.
    EXPECT_EQ(Only('L').size(), 600u);
    EXPECT_NEAR(zvp::HostClock::Now() - start, 10.0, 0.05);
}

TEST_F(ShellProfileRun, TwentyProfileRunsThreeStepsPerPictureWithoutShadows) {
    UseModel("iPhone20,1");
    double start = 0;
    ASSERT_EQ(Run(200,
                  [&](zvp::Application&, uint64_t tick) {
                      if (tick == 0) start = zvp::HostClock::Now();
                  }),
              0);
    EXPECT_TRUE(IsFrameRate20());
    EXPECT_FALSE(HasShadows());
    EXPECT_FLOAT_EQ(g_ViewDistanceScale, 0.95f);
    EXPECT_FLOAT_EQ(g_NearDistanceScale, 0.85f);
    ASSERT_EQ(g_steps.size(), 2 + 200u * 6);
    const std::string pattern = "LSLSLS";
    for (size_t i = 2; i < g_steps.size(); i += 6) {
        const size_t frame = (i - 2) / 6;
        for (size_t k = 0; k < 6; ++k) ASSERT_EQ(g_steps[i + k].kind, pattern[k]) << frame << " " << k;
        EXPECT_TRUE(g_steps[i].suspended);
        EXPECT_FALSE(g_steps[i + 2].suspended);
        EXPECT_TRUE(g_steps[i + 4].suspended);
        EXPECT_EQ(g_steps[i + 2].presented, frame);
        EXPECT_EQ(g_steps[i + 3].presented, frame + 1);
    }
    EXPECT_EQ(Only('L').size(), 600u);
    EXPECT_NEAR(zvp::HostClock::Now() - start, 10.0, 0.05);
}

TEST_F(ShellProfileRun, ShadowsFollowTheProfile) {
    struct Case {
        const char* model;
        int shadows;
    };
    for (const Case c : {Case{"iPhone20,1", 0}, Case{"iPhone30,1", 1}}) {
        UseModel(c.model);
        int seen = -1;
        ASSERT_EQ(Run(1, [&](zvp::Application&,
                             uint64_t) { seen = g_tevraShadowMgr != nullptr ? g_tevraShadowMgr->IsEnabled() : -1; }),
                  0);
        EXPECT_EQ(seen, c.shadows) << c.model;
        zvp::Window::RemoveAllWindows();
    }
}

TEST_F(ShellProfileRun, LaunchLoadsTheLayoutsAtTheGuiDesignSizeAndTheFocusMap) {
    const std::string data = bundle_dir_.Path() + "/data";
    zvtest::WriteFile(data + "/xml_ui/filename.xml",
                      "<L><Vector><F>xml_ui\\scr16to9\\0com\\0com\\mainmenu.xml</F></Vector></L>");
    zvtest::WriteFile(data + "/xml_ui/scr16to9/0com/0com/mainmenu.xml",
                      "<I ScrWidth=\"960\" ScrHeight=\"640\"><Vector><MenuList><Button>"
                      "<B x=\"96\" y=\"64\" w=\"192\" h=\"32\" m_name=\"Play Game\"/>"
                      "</Button></MenuList></Vector></I>");
    zvtest::WriteFile(data + "/xml_ui/joydata.xml",
                      "<AllJoyData><Vector><mainmenu><Vector>"
                      "<J name=\"Play Game\" id=\"1\" up=\"1\" down=\"1\" left=\"0\" right=\"0\"/>"
                      "</Vector></mainmenu></Vector></AllJoyData>");
    ButtonRow rows[LangFileDirData::kDefaultRowCapacity] = {};
    int count = -1;
    size_t focusEntries = 0;
    ASSERT_EQ(Run(1,
                  [&](zvp::Application&, uint64_t) {
                      count = LangFileDirData::GetButtonList(&g_UiData, "mainmenu|MenuList", rows);
                      JoyNavSetScreen(&g_JoyNavigator, "mainmenu");
                      focusEntries = g_JoyNavigator.focusList.size();
                  }),
              0);
    // A layout authored at 960 x 640, scaled to the 16:9 class's 1136 x 640: the GUI
    // controller had its design size before the layouts were loaded.
    ASSERT_EQ(count, 1);
    EXPECT_FLOAT_EQ(rows[0].x, 96.0f / (960.0f / 1136.0f));
    EXPECT_FLOAT_EQ(rows[0].w, 192.0f / (960.0f / 1136.0f));
    EXPECT_FLOAT_EQ(rows[0].y, 64.0f);
    EXPECT_EQ(rows[0].name, "Play Game");
    EXPECT_EQ(focusEntries, 1u);
    JoyNavSetScreen(&g_JoyNavigator, "");
}

TEST(ShellUiFolders, FoldersByScreenClassAndDevice) {
    struct Case {
        const char* model;
        int screenClass;
        const char* base;
    };
    const Case cases[] = {
        {"iPad7,5", 0, "ipad"},     {"iPhone10,4", 0, "0com"},   {"iPod9,1", 1, "itouch"},
        {"iPhone8,1", 1, "iphone"}, {"iPad7,5", 1, "0com"},      {"iPhone8,1", 2, "0com"},
        {"iPod9,1", 3, "itouch"},   {"iPhone10,4", 3, "iphone"}, {"iPad7,5", 3, "0com"},
    };
    for (const Case& c : cases) {
        InitDeviceProfile(c.model);
        const UiFolderChoice choice = ChooseUiFolders(c.screenClass);
        EXPECT_EQ(choice.aspect, c.screenClass) << c.model;
        EXPECT_STREQ(choice.baseFolder, c.base) << c.model << " class " << c.screenClass;
    }
    InitDeviceProfile(zvp::Device::Model());
}

} // namespace
