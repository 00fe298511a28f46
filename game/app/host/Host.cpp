#include "game/app/host/Host.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "framework/core/Exports.h"
#include "game/app/host/Folders.h"
#include "game/app/host/LogFacts.h"
#include "game/app/host/Screenshot.h"
#include "game/app/host/SoundFile.h"
#include "game/app/shell/HtmlPageScreen.h"
#include "game/engine/base/Log.h"
#include "game/hostlink/AssetMisses.h"
#include "game/hostlink/ResourcePaths.h"
#include "game/app/host/ScriptedInput.h"
#include "platform/device/Device.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/SystemLog.h"
#include "platform/gl/EAGLContext.h"
#include "platform/gl/GLErrors.h"
#include "platform/gl/ScreenCapture.h"
#include "platform/gl/ScreenOutput.h"
#include "platform/runloop/RunLoop.h"
#include "platform/time/HostClock.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Screen.h"
#include "platform/audio/AudioMiddleware.h"
#include "platform/window/DesktopSpeaker.h"
#include "platform/window/DesktopWindow.h"

namespace zv::host {
namespace {

// Phones of this kind draw at two pixels per point.
constexpr double kScreenScale = 2.0;

constexpr const char* kTryHelp = "Try 'Zipvane --help' for the options.\n";

void Complain(const std::string& message) { std::fprintf(stderr, "Zipvane: %s\n", message.c_str()); }

// The first SIGINT or SIGTERM ends the run cleanly at the next frame. A program that never
// gets there (held in a system call, which the signal only restarts) is ended by the second
// one at once, the way the signal ends a program that does not catch it.
volatile std::sig_atomic_t gSignalsSeen = 0;
bool EndAtOnceOnASecondSignal(int sig) {
    const int seen = gSignalsSeen;
    gSignalsSeen = seen + 1;
    if (seen == 0) return false;
    std::signal(sig, SIG_DFL);
    std::raise(sig);
    return true;
}

void OnSignal(int sig) {
    if (!EndAtOnceOnASecondSignal(sig)) zvp::Application::QuitFromSignal();
}

// A run that reads back only its last frame learns of an interruption one tick late: that
// tick is read back and ends the run, so Ctrl-C still leaves a screenshot.
volatile std::sig_atomic_t gInterrupted = 0;
void OnSignalBeforeLastFrame(int sig) {
    if (!EndAtOnceOnASecondSignal(sig)) gInterrupted = 1;
}

class PlaceholderDelegate : public zvp::ApplicationDelegate {
public:
    explicit PlaceholderDelegate(const HostOptions& o) : options_(o) {}

    bool DidFinishLaunching(zvp::Application& app) override {
        // The framework's start-up comes first, as in the game's own launch handler.
        __wyx_c_ios_init(nullptr, nullptr);
        context_ = zvp::EAGLContext::Create(zvp::EAGLRenderingAPI::OpenGLES2);
        if (!context_) {
            Complain("cannot create the OpenGL ES 2 context: " + zvp::EAGLContext::CreationError());
            app.Quit(1);
            return false;
        }
        if (!zvp::EAGLContext::SetCurrentContext(context_)) {
            Complain("cannot make the OpenGL ES 2 context current");
            app.Quit(1);
            return false;
        }
        layer_ = std::make_shared<zvp::EAGLLayer>(zvp::Device::ScreenWidth(), zvp::Device::ScreenHeight(),
                                                  zvp::Device::Scale());
        layer_->SetOpaque(true);
        // The framebuffer is made by the first frame, as the GL view makes it.
        timer_ = zvp::Timer::Scheduled(0.001, true, [this, &app](zvp::Timer&) { DrawFrame(app); });
        return true;
    }

    void WillTerminate(zvp::Application&) override {
        if (timer_) timer_->Invalidate();
        if (context_ && zvp::EAGLContext::SetCurrentContext(context_)) {
            if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
            if (color_) glDeleteRenderbuffers(1, &color_);
            if (depthStencil_) glDeleteRenderbuffers(1, &depthStencil_);
            framebuffer_ = color_ = depthStencil_ = 0;
        }
        zvp::EAGLContext::SetCurrentContext(nullptr);
    }

private:
    // The GL view's framebuffer creation: a colour renderbuffer whose storage comes from
    // the layer, its size read back as the framebuffer size, one depth24/stencil8
    // renderbuffer attached as depth and as stencil, and the colour renderbuffer made known
    // to the framework (its paused-game snapshot reads it).
    bool CreateFramebuffer() {
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glGenRenderbuffers(1, &color_);
        glBindRenderbuffer(GL_RENDERBUFFER, color_);
        if (!context_->RenderbufferStorage(GL_RENDERBUFFER, layer_)) {
            Complain("the screen's drawable has no storage (" + std::to_string(layer_->PixelWidth()) + "x" +
                     std::to_string(layer_->PixelHeight()) + " pixels)");
            return false;
        }
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width_);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
        glGenRenderbuffers(1, &depthStencil_);
        glBindRenderbuffer(GL_RENDERBUFFER, depthStencil_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, width_, height_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthStencil_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil_);
        const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            std::fprintf(stderr, "Failed to make complete framebuffer object %x\n", static_cast<unsigned>(status));
            return false;
        }
        const std::string errors = zvp::TakeGLErrors();
        if (!errors.empty()) {
            Complain("GL errors while building the screen: " + errors);
            return false;
        }
        __c_wyx_ios_set_render_buffer_id(color_);
        return true;
    }

    // Start of every frame: the context is made current, and the first frame builds the
    // framebuffer and sets the viewport on it.
    bool SetFramebuffer() {
        if (!context_ || !zvp::EAGLContext::SetCurrentContext(context_)) return false;
        if (framebuffer_) return true;
        if (!CreateFramebuffer()) return false;
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glViewport(0, 0, width_, height_);
        return true;
    }

    // After every frame: the colour renderbuffer goes to the screen through the context.
    bool PresentFramebuffer() {
        GLint bound = 0;
        glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
        if (static_cast<GLuint>(bound) != color_) glBindRenderbuffer(GL_RENDERBUFFER, color_);
        return context_->PresentRenderbuffer(GL_RENDERBUFFER);
    }

    void DrawFrame(zvp::Application& app) {
        if (failed_) return;
        if (!SetFramebuffer()) {
            failed_ = true;
            app.Quit(1);
            return;
        }
        // Until the game draws, this is the device: it binds its own target every frame.
        const std::array<uint8_t, 4> c = PlaceholderFrameColor(frame_++);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glClearColor(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        PresentFramebuffer();
    }

    HostOptions options_;
    std::shared_ptr<zvp::EAGLContext> context_;
    std::shared_ptr<zvp::EAGLLayer> layer_;
    std::shared_ptr<zvp::Timer> timer_;
    GLuint framebuffer_ = 0, color_ = 0, depthStencil_ = 0;
    GLint width_ = 0, height_ = 0;
    uint64_t frame_ = 0;
    bool failed_ = false;
};

} // namespace

std::array<uint8_t, 4> PlaceholderFrameColor(uint64_t frame) {
    // Three channels at different rates, so consecutive frames always differ.
    return {static_cast<uint8_t>(frame * 5u), static_cast<uint8_t>(64u + frame * 3u),
            static_cast<uint8_t>(192u + frame * 7u), 255};
}

std::unique_ptr<zvp::ApplicationDelegate> MakePlaceholderDelegate(const HostOptions& options) {
    return std::make_unique<PlaceholderDelegate>(options);
}

int RunHost(const HostOptions& options, const DelegateFactory& factory, const RunHooks& hooks) {
    if (options.documentsDir.empty()) {
        Complain("no Documents folder: set HOME or XDG_DATA_HOME, or pass --documents DIR");
        return kUsageExitStatus;
    }
    std::string why;
    if (!options.neededDataFiles.empty()) {
        if (!CheckDataKit(options.dataDir, options.neededDataFiles, options.dataDir == DefaultDataDir(), &why)) {
            Complain(why);
            return kUsageExitStatus;
        }
        // A --size the kit cannot lay out is an option refused, as a malformed one is.
        if (!CheckScreenLayouts(options.dataDir, options.width, options.height, &why)) {
            Complain(why);
            std::fputs(kTryHelp, stderr);
            return kUsageExitStatus;
        }
    } else {
        struct stat st;
        // The host's own placeholder needs no data.
        if (::stat(options.dataDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            Complain("warning: no data folder at " + options.dataDir);
    }
    if (!MakeFolders(options.documentsDir, &why)) {
        Complain("cannot create the Documents folder " + why);
        return kUsageExitStatus;
    }
    // A folder that takes no file would let the game run on and fail at its first save.
    if (!CheckDocumentsWritable(options.documentsDir, &why)) {
        Complain(why);
        return kUsageExitStatus;
    }
    DocumentsLock lock;
    if (!lock.Take(options.documentsDir, &why)) {
        Complain(why);
        return kUsageExitStatus;
    }
    zvp::Paths::SetBundleResourceDir(options.dataDir);
    // Each run is a launch of the application: its bundle folder is asked afresh.
    ResetResourcePathCache();
    zvp::Paths::SetDocumentsDir(options.documentsDir);

    zvp::DeviceSettings device = zvp::Device::Settings();
    device.model = options.model;
    // The game always sees landscape: the longer side is the width.
    const int longSide = options.width >= options.height ? options.width : options.height;
    const int shortSide = options.width >= options.height ? options.height : options.width;
    device.screenWidth = longSide / kScreenScale;
    device.screenHeight = shortSide / kScreenScale;
    device.scale = kScreenScale;
    zvp::Device::Set(device);
    zvp::Screen::SetMain(zvp::Size{device.screenWidth, device.screenHeight}, device.scale);

    zvp::LocaleSettings locale = zvp::Locale::Settings();
    locale.preferredLanguages = {options.language};
    // A language tag with a region ("en-GB") is how the phone reports its region setting.
    const size_t lastDash = options.language.rfind('-');
    if (lastDash != std::string::npos && options.language.size() - lastDash == 3) {
        std::string region = options.language.substr(lastDash + 1);
        for (char& ch : region) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (std::isalpha(static_cast<unsigned char>(region[0])) && std::isalpha(static_cast<unsigned char>(region[1])))
            locale.regionCode = region;
    }
    zvp::Locale::Set(locale);
    zvp::Locale::ApplyTimeZone();

    zvp::HostClock::SetFixedStep(options.fixedStep);
    zvp::UIApplicationShared::SetDesktopURLOpeningEnabled(options.openURLs);
    // A link the player pressed that does not open is said in the game and logged with why,
    // in every run, so that a press never silently does nothing.
    zvp::UIApplicationShared::SetURLNotOpenedHandler(
        [](const std::string& url, zvp::UIApplicationShared::URLRefusal why, int status) {
            std::string reason = zvp::UIApplicationShared::DescribeURLRefusal(why);
            if (why == zvp::UIApplicationShared::URLRefusal::KeptClosed)
                reason += " (--open-urls opens them in the desktop's browser)";
            else if (why == zvp::UIApplicationShared::URLRefusal::OpenerFailed && status != 0)
                reason += " (exit status " + std::to_string(status) + ")";
            ShowLinkNotOpened(url, reason);
        });

    std::shared_ptr<InputScript> script;
    if (!options.script.empty()) {
        script = std::make_shared<InputScript>();
        if (!script->Load(options.script, &why)) {
            Complain(why);
            return kUsageExitStatus;
        }
    } else if (hooks.beforeTick) {
        script = std::make_shared<InputScript>();
    }

    zvp::ApplicationRunOptions run;
    run.frameLimit = options.frames;
    void (*onSignal)(int) = OnSignal;
    if (!options.screenshot.empty()) {
        // Reading pixels back costs more than drawing them here, so only the frame that is
        // saved is read: the last tick's. A run without a frame limit cannot know its last
        // frame beforehand and reads back every one.
        zvp::ScreenCapture::Reset();
        if (options.frames == 0) {
            zvp::ScreenCapture::SetMode(zvp::ScreenCapture::Mode::EveryPresent);
        } else {
            gInterrupted = 0;
            onSignal = OnSignalBeforeLastFrame;
            run.beforeTick = [last = options.frames - 1](zvp::Application& app, uint64_t tick) {
                if (tick == last || gInterrupted) zvp::ScreenCapture::SetMode(zvp::ScreenCapture::Mode::EveryPresent);
                if (gInterrupted) app.Quit(0);
            };
        }
    }
    // The speaker's stream starts at the clock's origin, so what hears it is there first.
    std::unique_ptr<SoundFile> soundFile;
    if (!options.wav.empty()) {
        soundFile = SoundFile::Open(options.wav, &why);
        if (!soundFile) {
            Complain("--wav: " + why);
            return kUsageExitStatus;
        }
    }
    std::unique_ptr<zvp::DesktopSpeaker> speaker;
    std::shared_ptr<zvp::DesktopWindow> window;
    if (options.window) {
        zvp::DesktopWindow::Options wo;
        wo.screenWidth = longSide;
        wo.screenHeight = shortSide;
        std::unique_ptr<zvp::DesktopWindow> opened = zvp::DesktopWindow::Open(wo, &why);
        if (!opened) {
            Complain("--window: " + why);
            return 1;
        }
        window = std::move(opened);
        // The fixed-step clock's time is the game's: the device plays it as it comes.
        speaker = zvp::DesktopSpeaker::Open(options.fixedStep, &why);
        if (speaker) {
            zvp::audio::AttachOutputSink(speaker.get());
        } else {
            Complain("--window: no sound device (" + why + "); the game plays on silent");
        }
        // Every frame presented goes straight to the window; a screenshot reads its own.
        zvp::ScreenOutput::Set(window.get());
        auto before = run.beforeTick;
        run.beforeTick = [before, window](zvp::Application& app, uint64_t tick) {
            if (before) before(app, tick);
            window->PumpEvents();
        };
    }
    if (script) {
        auto before = run.beforeTick;
        run.beforeTick = [before, script, driver = hooks.beforeTick, shot = !options.screenshot.empty()](
                             zvp::Application& app, uint64_t tick) {
            if (before) before(app, tick);
            if (driver) driver(app, tick, *script);
            script->RunFrame(tick);
            // A script that quits before the frame limit ends the run after this frame:
            // that frame is the run's last, so it is the one the screenshot keeps.
            if (shot && app.IsQuitting()) zvp::ScreenCapture::SetMode(zvp::ScreenCapture::Mode::EveryPresent);
        };
    }
    if (speaker || soundFile) {
        // What listens hears each tick as it ends, whatever the game's own sound steps did.
        auto after = run.afterTick;
        run.afterTick = [after](zvp::Application& app, uint64_t tick) {
            if (after) after(app, tick);
            zvp::audio::FlushOutput();
        };
    }
    if (hooks.afterTick) {
        auto after = run.afterTick;
        run.afterTick = [after, driver = hooks.afterTick](zvp::Application& app, uint64_t tick) {
            if (after) after(app, tick);
            driver(app, tick);
        };
    }
    gSignalsSeen = 0;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    int status = zvp::ApplicationMain(factory ? factory(options) : MakePlaceholderDelegate(options), run);

    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    // The game that would show the notice has ended.
    zvp::UIApplicationShared::SetURLNotOpenedHandler(nullptr);
    // The kit's misses of the run, each logged once as it happened: their sum, for --verbose.
    if (const long long misses = zv::assets::AssetMissCount()) {
        Quelm::Base::Log("ZV", Quelm::Base::LOG_TRACE, "kit: %lld lookups of %zu ids found nothing", misses,
                         zv::assets::AssetMisses().size());
    }
    if (window) zvp::ScreenOutput::Set(nullptr);
    // The run's scripted devices go with it; nobody observes their leaving any more.
    if (script) {
        script->DisconnectDevices();
        zvp::MainQueue::Drain();
    }

    // The stream runs to the clock's end of the run.
    zvp::audio::FlushOutput();
    if (speaker) {
        zvp::audio::DetachOutputSink(speaker.get());
        speaker->Close();
    }

    if (status == 0 && !options.screenshot.empty()) {
        zvp::ScreenCapture::SetMode(zvp::ScreenCapture::Mode::Off);
        if (!zvp::ScreenCapture::HasFrame()) {
            Complain(options.frames == 0 ? "no frame was presented; no screenshot written"
                                         : "the last frame presented nothing; no screenshot written");
            return 1;
        }
        if (!WriteScreenshot(options.screenshot, zvp::ScreenCapture::LastFrame(), &why)) {
            Complain(why);
            return 1;
        }
    }
    // Last, so a run that failed leaves the old sound file (the destructor discards it).
    if (soundFile && status == 0 && !soundFile->Finish(&why)) {
        Complain("--wav: " + why);
        return 1;
    }
    return status;
}

int RunHost(int argc, char** argv, const DelegateFactory& factory, const std::vector<std::string>& neededDataFiles) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    HostOptions options = DefaultHostOptions();
    options.neededDataFiles = neededDataFiles;
    std::string error;
    switch (ParseHostOptions(args, &options, &error)) {
    case ParseResult::Help: std::fputs(HostUsage().c_str(), stdout); return 0;
    case ParseResult::Error:
        Complain(error);
        std::fputs(kTryHelp, stderr);
        return kUsageExitStatus;
    case ParseResult::Run: break;
    }
    // What a user sees by default is what needs acting on; the game's own lines keep their
    // texts and levels, and --verbose shows all of them.
    ChooseLogLines(options.verbose);
    zvp::SetSystemLogShown(options.verbose);
    return RunHost(options, factory);
}

} // namespace zv::host
