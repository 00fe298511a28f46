#include "game/app/shell/ZipvaneViewController.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdio>
#include <limits>

#include "framework/core/Exports.h"
#include "game/app/flow/GameModes.h"
#include "game/app/shell/EAGLView.h"
#include "game/app/shell/GameHost.h"
#include "game/app/shell/GuiInput.h"
#include "game/core/WyxBridge.h"
#include "game/emulation/pad/TlPad.h"
#include "game/emulation/pad/TlPadMenu.h"
#include "game/hostlink/GameGlobals.h"
#include "game/menus/GuiCallbacks.h"
#include "platform/app/Application.h"
#include "platform/avfoundation/Player.h"
#include "platform/foundation/SystemLog.h"
#include "platform/device/Device.h"
#include "platform/gamecontroller/GameController.h"
#include "platform/time/HostClock.h"
#include "platform/uikit/Accelerometer.h"
#include "platform/uikit/AudioSession.h"
#include "platform/uikit/Screen.h"

std::shared_ptr<ZipvaneViewController> g_CurrentViewController;
uint8_t MusicPausedFlag = 0;

namespace {

// The frame clock of the driver: the time base and the host time of the last tick.
struct FrameClock {
    bool started = false;
    zvp::TimebaseInfo timebase = {1, 1};
    uint64_t lastTick = 0;
};
FrameClock s_frameClock;

struct LanguageRow {
    const char* language;
    const char* prefix;
    const char* code;
    LanguageChoice choice;
};
constexpr LanguageRow kLanguageRows[] = {
    {"en", "en", "eng", {1, 0}}, {"ja", "ja", "jpn", {0, 1}},   {"de", "de", "deu", {2, 2}},
    {"fr", "fr", "fra", {3, 3}}, {"es", "es", "spa", {4, 4}},   {"it", "it", "ita", {5, 5}},
    {"pt", "pt", "por", {6, 6}}, {"ru", "ru", "rus", {11, 11}}, {"ko", "ko", "kor", {10, 10}},
};

void ShellLog(const char* text) { zvp::SystemLog(text); }

} // namespace

LanguageChoice ChooseLanguage(const std::string& preferred) {
    const std::string prefix = preferred.substr(0, 2);
    for (const LanguageRow& row : kLanguageRows) {
        if (preferred == row.language || prefix == row.prefix || preferred == row.code) return row.choice;
    }
    if (preferred == "zh-Hans") return {8, 8};
    if (preferred == "zh-Hant") return {9, 9};
    return {1, 0};
}

float HostTicksToSeconds(uint64_t ticks, zvp::TimebaseInfo timebase) {
    const uint32_t denom = timebase.denom != 0 ? timebase.denom : 1;
    const unsigned __int128 nanos = static_cast<unsigned __int128>(ticks) * timebase.numer / denom;
    const unsigned __int128 micros = nanos / 1000u;
    const uint32_t held = micros > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                                        : static_cast<uint32_t>(micros);
    return static_cast<float>(held) / 1000000.0f;
}

ZipvaneViewController::~ZipvaneViewController() { dealloc(); }

void ZipvaneViewController::LoadView() {
    // What the application's interface file makes: the GL view filling the screen.
    SetView(std::make_shared<EAGLView>(zvp::Screen::MainBounds()));
}

std::shared_ptr<EAGLView> ZipvaneViewController::glView() {
    return IsViewLoaded() ? std::dynamic_pointer_cast<EAGLView>(GetView()) : nullptr;
}

void ZipvaneViewController::ViewDidLoad() {
    Wyx_iOS_Main_VC::ViewDidLoad();

    atomExIsPlaying = true;
    g_CurrentViewController = SharedAs<ZipvaneViewController>();

    m_gl_context = zvp::EAGLContext::Create(zvp::EAGLRenderingAPI::OpenGLES2);
    if (!m_gl_context)
        ShellLog("Failed to create ES context");
    else if (!zvp::EAGLContext::SetCurrentContext(m_gl_context))
        ShellLog("Failed to set ES context current");

    std::shared_ptr<EAGLView> view = glView();
    if (view) {
        view->setContext(m_gl_context);
        view->setFramebuffer();
    }

    const std::vector<std::string> languages = zvp::Locale::PreferredLanguages();
    const LanguageChoice language = ChooseLanguage(languages.empty() ? std::string() : languages.front());
    GameLanguageIndex = static_cast<GameLanguage>(language.gameLanguage);
    SetTextLanguage(language.textLanguage);

    // The game always sees landscape dimensions.
    const zvp::Rect frame = GetView()->Frame();
    const double scale = GetView()->ContentScaleFactor();
    const double longSide = std::max(frame.size.width, frame.size.height);
    const double shortSide = std::min(frame.size.width, frame.size.height);
    const int width = static_cast<int>(longSide * scale);
    const int height = static_cast<int>(shortSide * scale);

    std::weak_ptr<ZipvaneViewController> accelerometerDelegate = SharedAs<ZipvaneViewController>();
    zvp::Accelerometer::Shared().SetDelegate([accelerometerDelegate](const zvp::Acceleration& a) {
        if (auto self = accelerometerDelegate.lock())
            self->accelerometerDidAccelerate(static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(a.z));
    });

    GameHostInit(nullptr, width, height);
    SetMusicPauseResumeBridge([](bool resume, int kind) { MusicPauseResumeBridge(resume ? 1 : 0, kind); });
    SetResetTouchBridge([] { ResetTouchBridge(); });

    disableTouchEvent();
    GetView()->SetBackgroundColor(zvp::Color{0, 0, 0, 1});

    observeControllers();
}

void ZipvaneViewController::observeControllers() {
    // The input words start as a first start has them: no button held, no hold-off, and the
    // controller flag saying whether one is connected. A host that runs the game again in the
    // same process would otherwise hand the new run the last one's held buttons (whose
    // first press then changes nothing and is lost) and its flag.
    tlPadMenuReset();
    GuiControllerHoldOff = 0;
    ControllerPausePress = 0;
    NoGameControllerFlag = zvp::GameController::Controllers().empty() ? 1 : 0;
    std::weak_ptr<ZipvaneViewController> weak = SharedAs<ZipvaneViewController>();
    zvp::GameController::ObserveFirstAndLast(
        [weak] {
            if (auto self = weak.lock()) self->joystickConnected();
        },
        [weak] {
            if (auto self = weak.lock()) self->joystickDisconnected();
        },
        &connectObserver, &disconnectObserver);
    // The game listens to the first connected controller only. When that one goes while
    // another stays connected, the flag still says a controller is there, so the touch pad
    // stays off; without a new binding the player would be left with no input at all. The
    // first of those still connected takes its place, as it would at a new start.
    replaceObserver = zvp::NotificationCenter::Default().AddObserver(
        zvp::kControllerDidDisconnectNotification, nullptr, zvp::DeliveryQueue::Main, [weak](const zvp::Notification&) {
            auto self = weak.lock();
            if (!self || zvp::GameController::Controllers().empty()) return;
            if (self->controller && self->controller->IsAttached()) return;
            ShellLog("toggleHardwareController");
            self->toggleHardwareController(1);
        });
    if (!zvp::GameController::Controllers().empty()) {
        ShellLog("toggleHardwareController");
        toggleHardwareController(1);
    }
}

void ZipvaneViewController::ViewWillAppear(bool animated) {
    Wyx_iOS_Main_VC::ViewWillAppear(animated);
    m_isFocused = true;
    startTimer();
}

void ZipvaneViewController::ViewWillDisappear(bool animated) {
    Wyx_iOS_Main_VC::ViewWillDisappear(animated);
    resetTouch();
    stopTimer();
    m_isFocused = false;
}

void ZipvaneViewController::viewDidUnload() {
    if (m_gl_context && zvp::EAGLContext::CurrentContext() == m_gl_context)
        zvp::EAGLContext::SetCurrentContext(nullptr);
    m_gl_context.reset();
}

void ZipvaneViewController::startTimer() {
    if (!m_pTimer) {
        std::weak_ptr<ZipvaneViewController> weak = SharedAs<ZipvaneViewController>();
        m_pTimer = zvp::Timer::Scheduled(0.001, true, [weak](zvp::Timer&) {
            if (auto self = weak.lock()) self->drawFrame();
        });
    }
    m_PauseFlag = false;
}

void ZipvaneViewController::stopTimer() { m_PauseFlag = true; }

void ZipvaneViewController::drawFrame() {
    if (m_PauseFlag) {
        // The splash's controller covers the game's view while the game stands still; the
        // screen shows its movie layer, which this view's framebuffer stands in for.
        if (std::shared_ptr<EAGLView> view = glView();
            view && !zvp::PlayerLayer::OnScreen().empty() &&
            !(zvp::Application::Shared() && zvp::Application::Shared()->State() == zvp::ApplicationState::Background)) {
            view->setFramebuffer();
            PresentPlayerLayers();
        }
        return;
    }

    if (!s_frameClock.started) {
        s_frameClock.started = true;
        s_frameClock.timebase = zvp::AbsoluteTimebase();
        s_frameClock.lastTick = zvp::AbsoluteTime();
    }
    const uint64_t now = zvp::AbsoluteTime();
    const float dt = HostTicksToSeconds(now - s_frameClock.lastTick, s_frameClock.timebase);
    s_frameClock.lastTick = now;
    const uint64_t frameStart = zvp::AbsoluteTime();

    // A controller's pause button has no release: the press lasts one frame.
    if (ControllerPausePress == 2) {
        tlPadMenuButton(kJoyPause, true);
        ControllerPausePress = 1;
    } else if (ControllerPausePress == 1) {
        tlPadMenuButton(kJoyPause, false);
        ControllerPausePress = 0;
    }

    if (std::shared_ptr<EAGLView> view = glView()) view->setFramebuffer();
    GameHostFrame();
    __c_wyx_ios_sync_gl_thread(dt);

    if (BackButtonRequest == 1) {
        HandleBackButton();
        BackButtonRequest = 0;
    }
    pollDeviceMusic();

    // The host's late wake-ups are the platform tick's to absorb; the driver only sleeps
    // out the rest of its 1/60 s.
    const float work = HostTicksToSeconds(zvp::AbsoluteTime() - frameStart, s_frameClock.timebase);
    if (work < kFrameSeconds) {
        const auto micros = static_cast<uint32_t>((kFrameSeconds - work) * 1000000.0f);
        zvp::HostClock::Sleep(micros / 1000000.0);
    }
}

void ZipvaneViewController::present() {
    if (std::shared_ptr<EAGLView> view = glView()) view->presentFramebuffer();
}

void ZipvaneViewController::dealloc() {
    if (deallocated_) return;
    deallocated_ = true;
    audioSessionSetActive(false);
    // The timer would otherwise keep firing into a controller that has gone.
    if (m_pTimer) m_pTimer->Invalidate();
    zvp::NotificationCenter& centre = zvp::NotificationCenter::Default();
    zvp::Accelerometer::Shared().SetDelegate(nullptr);
    if (connectObserver != 0) centre.RemoveObserver(connectObserver);
    if (disconnectObserver != 0) centre.RemoveObserver(disconnectObserver);
    if (replaceObserver != 0) centre.RemoveObserver(replaceObserver);
    connectObserver = disconnectObserver = replaceObserver = 0;

    if (m_gl_context) zvp::EAGLContext::SetCurrentContext(m_gl_context);
    GameHostShutdown();
    if (std::shared_ptr<EAGLView> view = glView()) view->setContext(nullptr);
    if (m_gl_context && zvp::EAGLContext::CurrentContext() == m_gl_context)
        zvp::EAGLContext::SetCurrentContext(nullptr);
    m_gl_context.reset();
    s_frameClock = FrameClock{};
}
