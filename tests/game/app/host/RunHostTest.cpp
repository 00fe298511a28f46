#include <GLES2/gl2.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/core/GLBackground.h"
#include "game/app/host/Host.h"
#include "platform/device/Device.h"
#include "platform/foundation/Paths.h"
#include "platform/gl/ScreenCapture.h"
#include "platform/runloop/RunLoop.h"
#include "platform/time/HostClock.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Screen.h"
#include "tests/support/PngFile.h"
#include "tests/support/TempDir.h"

namespace {

using zv::host::HostOptions;

// What the device looked like when the application launched.
struct HostSeen {
    std::string model, bundle, documents, identifier, region;
    std::vector<std::string> languages;
    double width = 0, height = 0, scale = 0;
    zvp::Rect screen;
    double screenScale = 0;
    bool fixed = false;
    bool desktopURLs = false;
};

class RecordingDelegate : public zvp::ApplicationDelegate {
public:
    explicit RecordingDelegate(HostSeen* seen) : seen_(seen) {}
    bool DidFinishLaunching(zvp::Application& app) override {
        seen_->model = zvp::Device::Model();
        seen_->bundle = zvp::Paths::BundleResourceDir();
        seen_->documents = zvp::Paths::DocumentsDir();
        seen_->identifier = zvp::Locale::CurrentIdentifier();
        seen_->region = zvp::Locale::RegionCode();
        seen_->languages = zvp::Locale::PreferredLanguages();
        seen_->width = zvp::Device::ScreenWidth();
        seen_->height = zvp::Device::ScreenHeight();
        seen_->scale = zvp::Device::Scale();
        seen_->screen = zvp::Screen::MainBounds();
        seen_->screenScale = zvp::Screen::MainScale();
        seen_->fixed = zvp::HostClock::IsFixedStep();
        seen_->desktopURLs = zvp::UIApplicationShared::IsDesktopURLOpeningEnabled();
        app.Quit(0);
        return true;
    }

private:
    HostSeen* seen_;
};

// A headless, fixed-step run of the given frames on an 8x8 screen, its data and
// documents in the temporary folder.
HostOptions TempRun(const zvtest::TempDir& temp, uint64_t frames) {
    HostOptions o;
    o.dataDir = temp.Path();
    o.documentsDir = temp / "Documents";
    o.width = 8;
    o.height = 8;
    o.fixedStep = true;
    o.frames = frames;
    return o;
}

// The placeholder's colour for a frame, as the screenshot's RGBA pixel reads.
uint32_t PlaceholderPixel(uint64_t frame) {
    const auto color = zv::host::PlaceholderFrameColor(frame);
    return (uint32_t(color[0]) << 24) | (uint32_t(color[1]) << 16) | (uint32_t(color[2]) << 8) | color[3];
}

class RunHostTest : public ::testing::Test {
protected:
    void TearDown() override {
        zvp::HostClock::Reset();
        zvp::Device::Reset();
        zvp::Locale::Reset();
        zvp::Locale::ApplyTimeZone();
        zvp::ScreenCapture::Reset();
        zvp::UIApplicationShared::SetDesktopURLOpeningEnabled(false);
    }
};

TEST_F(RunHostTest, TheOptionsBecomeTheSimulatedDevice) {
    char pattern[] = "/tmp/zv_runhost_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string dir = pattern;

    struct Case {
        const char* name;
        std::string language;
        int w, h;
        const char* identifier;
        const char* region;
        double pointsW, pointsH;
        bool openURLs = false;
    };
    const Case cases[] = {
        {"language with a region", "en-GB", 1334, 750, "en_GB", "GB", 667, 375},
        {"language alone keeps the region", "ja", 1334, 750, "ja_US", "US", 667, 375, true},
        {"script subtag is no region", "zh-Hans", 2048, 1536, "zh_Hans_US", "US", 1024, 768},
        {"portrait size turns to landscape", "de-DE", 750, 1334, "de_DE", "DE", 667, 375},
    };
    for (const Case& c : cases) {
        zvp::Locale::Reset();
        HostOptions o;
        o.dataDir = dir;
        o.documentsDir = dir + "/docs/Documents";
        o.model = "iPad7,5";
        o.language = c.language;
        o.width = c.w;
        o.height = c.h;
        o.fixedStep = true;
        o.openURLs = c.openURLs;
        HostSeen seen;
        const int status =
            zv::host::RunHost(o, [&](const HostOptions&) { return std::make_unique<RecordingDelegate>(&seen); });
        EXPECT_EQ(status, 0) << c.name;
        EXPECT_EQ(seen.model, "iPad7,5") << c.name;
        EXPECT_EQ(seen.bundle, dir) << c.name;
        EXPECT_EQ(seen.documents, dir + "/docs/Documents") << c.name;
        EXPECT_EQ(seen.languages, std::vector<std::string>{c.language}) << c.name;
        EXPECT_EQ(seen.identifier, c.identifier) << c.name;
        EXPECT_EQ(seen.region, c.region) << c.name;
        EXPECT_EQ(seen.width, c.pointsW) << c.name;
        EXPECT_EQ(seen.height, c.pointsH) << c.name;
        EXPECT_EQ(seen.scale, 2.0) << c.name;
        EXPECT_EQ(seen.screen.size.width, c.pointsW) << c.name;
        EXPECT_EQ(seen.screen.size.height, c.pointsH) << c.name;
        EXPECT_EQ(seen.screenScale, 2.0) << c.name;
        EXPECT_TRUE(seen.fixed) << c.name;
        EXPECT_EQ(seen.desktopURLs, c.openURLs) << c.name; // links reach the desktop only when asked
        struct stat st;
        EXPECT_EQ(::stat((dir + "/docs/Documents").c_str(), &st), 0) << c.name;
    }
    const std::string cmd = "rm -rf '" + dir + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

TEST_F(RunHostTest, ADocumentsFolderThatCannotBeCreatedIsAUsageError) {
    HostOptions o;
    o.dataDir = ::testing::TempDir();
    o.documentsDir = "/proc/zv_no_documents";
    o.fixedStep = true;
    o.frames = 1;
    bool launched = false;
    struct Flag : zvp::ApplicationDelegate {
        bool* f;
        explicit Flag(bool* flag) : f(flag) {}
        bool DidFinishLaunching(zvp::Application&) override { return *f = true; }
    };
    EXPECT_EQ(zv::host::RunHost(o, [&](const HostOptions&) { return std::make_unique<Flag>(&launched); }), 2);
    EXPECT_FALSE(launched);
}

// Wraps the placeholder and looks at what it made known to the framework: nothing at
// launch, and after the frames the screen's colour renderbuffer (read while it still exists).
struct ScreenSeen {
    uint32_t registeredAtLaunch = 0xFFFFFFFFu;
    uint32_t registered = 0;
    GLint width = 0, height = 0;
};

class ScreenProbe : public zvp::ApplicationDelegate {
public:
    ScreenProbe(std::unique_ptr<zvp::ApplicationDelegate> inner, ScreenSeen* seen)
        : inner_(std::move(inner)), seen_(seen) {}
    bool DidFinishLaunching(zvp::Application& app) override {
        const bool ok = inner_->DidFinishLaunching(app);
        seen_->registeredAtLaunch = WyxExtension::__wyx_ios_render_buffer_id;
        return ok;
    }
    void WillTerminate(zvp::Application& app) override {
        const GLuint id = WyxExtension::__wyx_ios_render_buffer_id;
        seen_->registered = id;
        if (id != 0 && glIsRenderbuffer(id)) {
            glBindRenderbuffer(GL_RENDERBUFFER, id);
            glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &seen_->width);
            glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &seen_->height);
        }
        inner_->WillTerminate(app);
    }

private:
    std::unique_ptr<zvp::ApplicationDelegate> inner_;
    ScreenSeen* seen_;
};

TEST_F(RunHostTest, TheFirstFrameBuildsTheScreenAndMakesItsColourRenderbufferKnown) {
    char pattern[] = "/tmp/zv_runhost_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    WyxExtension::__wyx_ios_render_buffer_id = 0;
    HostOptions o;
    o.dataDir = dir;
    o.documentsDir = dir + "/Documents";
    o.width = 200;
    o.height = 120;
    o.fixedStep = true;
    o.frames = 2;
    ScreenSeen seen;
    const int status = zv::host::RunHost(o, [&](const HostOptions& options) {
        return std::make_unique<ScreenProbe>(zv::host::MakePlaceholderDelegate(options), &seen);
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(seen.registeredAtLaunch, 0u);
    EXPECT_NE(seen.registered, 0u);
    EXPECT_EQ(seen.width, 200);
    EXPECT_EQ(seen.height, 120);
    const std::string cmd = "rm -rf '" + dir + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

TEST_F(RunHostTest, AFrameLimitPresentsThatManyFramesAndReadsBackOnlyTheLast) {
    zvtest::TempDir temp;
    ASSERT_FALSE(temp.Path().empty());
    struct Case {
        const char* name;
        uint64_t frames;
    };
    const Case cases[] = {{"one frame", 1}, {"five frames", 5}};
    for (const Case& c : cases) {
        HostOptions o = TempRun(temp, c.frames);
        o.width = 16;
        o.screenshot = temp / "shot.png";
        ASSERT_EQ(zv::host::RunHost(o), 0) << c.name;
        EXPECT_EQ(zvp::ScreenCapture::CapturedCount(), 1u) << c.name << ": only the saved frame is read back";
        zvp::RgbaImage img;
        std::string err;
        ASSERT_TRUE(zvt::ReadPng(o.screenshot, &img, &err)) << c.name << ": " << err;
        // One frame per tick from the first on, so the last tick shows frame N - 1.
        EXPECT_EQ(img.At(0, 0), PlaceholderPixel(c.frames - 1)) << c.name;
    }
}

// A script's `app quit` ends the run after its frame, before the frame limit: that frame
// is the last presented and the screenshot keeps it (status 0); a quit in the first frame,
// which the placeholder draws too, ends at once.
TEST_F(RunHostTest, AScriptThatQuitsBeforeTheFrameLimitSavesItsLastFrame) {
    zvtest::TempDir temp;
    ASSERT_FALSE(temp.Path().empty());
    const struct {
        const char* script;
        uint64_t lastFrame;
    } cases[] = {{"7 app quit\n", 7}, {"0 app quit\n", 0}, {"3 app resign\n5 app quit\n9 app quit\n", 5}};
    for (const auto& c : cases) {
        HostOptions o = TempRun(temp, 100);
        o.script = temp.Write("quit.txt", c.script);
        o.screenshot = temp / "shot.png";
        ASSERT_EQ(zv::host::RunHost(o), 0) << c.script;
        EXPECT_EQ(zvp::ScreenCapture::CapturedCount(), 1u) << c.script << ": only the last frame is read back";
        zvp::RgbaImage img;
        ASSERT_TRUE(zvt::ReadPng(o.screenshot, &img)) << c.script;
        EXPECT_EQ(img.At(0, 0), PlaceholderPixel(c.lastFrame)) << c.script;
        zvp::ScreenCapture::Reset();
    }
}

// Raises SIGINT from its own frame timer in the given tick, as Ctrl-C would.
class Interrupter : public zvp::ApplicationDelegate {
public:
    Interrupter(std::unique_ptr<zvp::ApplicationDelegate> inner, int tick) : inner_(std::move(inner)), tick_(tick) {}
    bool DidFinishLaunching(zvp::Application& app) override {
        timer_ = zvp::Timer::Scheduled(0.001, true, [this](zvp::Timer&) {
            if (fired_++ == tick_) std::raise(SIGINT);
        });
        return inner_->DidFinishLaunching(app);
    }
    void WillTerminate(zvp::Application& app) override {
        timer_->Invalidate();
        inner_->WillTerminate(app);
    }

private:
    std::unique_ptr<zvp::ApplicationDelegate> inner_;
    std::shared_ptr<zvp::Timer> timer_;
    int tick_, fired_ = 0;
};

TEST_F(RunHostTest, AnInterruptedRunSavesTheFrameAfterTheSignal) {
    zvtest::TempDir temp;
    ASSERT_FALSE(temp.Path().empty());
    HostOptions o = TempRun(temp, 1000);
    o.screenshot = temp / "shot.png";
    const int status = zv::host::RunHost(o, [](const HostOptions& options) {
        return std::make_unique<Interrupter>(zv::host::MakePlaceholderDelegate(options), 2);
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(zvp::ScreenCapture::CapturedCount(), 1u);
    zvp::RgbaImage img;
    ASSERT_TRUE(zvt::ReadPng(o.screenshot, &img));
    // The signal arrives in tick 2; tick 3 is read back and is the last.
    EXPECT_EQ(img.At(0, 0), PlaceholderPixel(3));
}

// Held in a system call that a caught signal only restarts (a blocking read here), the run
// never reaches its next frame: the first SIGTERM leaves it running, the second ends it at
// once, as the signal ends a program that does not catch it.
class HeldAtLaunch : public zvp::ApplicationDelegate {
public:
    bool DidFinishLaunching(zvp::Application&) override {
        int ends[2];
        if (::pipe(ends) != 0) return false;
        std::thread([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ::kill(::getpid(), SIGTERM);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            std::fprintf(stderr, "still running after the first signal\n");
            ::kill(::getpid(), SIGTERM);
            std::this_thread::sleep_for(std::chrono::seconds(3));
            std::fprintf(stderr, "still running after the second signal\n");
            std::_Exit(3);
        }).detach();
        char byte;
        while (::read(ends[0], &byte, 1) != 0) {}
        return true;
    }
};

TEST_F(RunHostTest, ASecondSignalEndsARunHeldInASystemCall) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    zvtest::TempDir temp;
    ASSERT_FALSE(temp.Path().empty());
    const HostOptions o = TempRun(temp, 1000);
    EXPECT_EXIT(zv::host::RunHost(o, [](const HostOptions&) { return std::make_unique<HeldAtLaunch>(); }),
                ::testing::KilledBySignal(SIGTERM), "still running after the first signal");
}

TEST_F(RunHostTest, AScreenshotThatCannotBeSavedAtTheEndFailsTheRun) {
    zvtest::TempDir temp;
    ASSERT_FALSE(temp.Path().empty());
    // A delegate that never presents, and a target that turned unusable during the run
    // (here one the command line would have refused): both end with status 1.
    struct Case {
        const char* name;
        bool draws;
        std::string screenshot;
    };
    const Case cases[] = {
        {"the last frame presented nothing", false, temp / "shot.png"},
        {"the folder takes no file", true, "/proc/zv_shot.png"},
    };
    for (const Case& c : cases) {
        HostOptions o = TempRun(temp, 2);
        o.screenshot = c.screenshot;
        const int status = zv::host::RunHost(o, [&](const HostOptions& options) {
            return c.draws ? zv::host::MakePlaceholderDelegate(options) : std::make_unique<zvp::ApplicationDelegate>();
        });
        EXPECT_EQ(status, 1) << c.name;
        struct stat st;
        EXPECT_NE(::stat(c.screenshot.c_str(), &st), 0) << c.name;
    }
}

} // namespace

namespace {

// The sample frames a run's sound file holds (0 when it is no 16-bit stereo WAV file).
uint64_t WavFrames(const std::string& bytes) {
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return 0;
    auto le = [&](size_t at, int n) {
        uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = v << 8 | uint8_t(bytes[at + size_t(i)]);
        return v;
    };
    if (le(22, 2) != 2 || le(24, 4) != 44100 || le(34, 2) != 16 || le(40, 4) != bytes.size() - 44) return 0;
    return (bytes.size() - 44) / 4;
}

} // namespace

TEST_F(RunHostTest, AHeadlessRunWritesItsSoundInStepWithTheClockAndReplacesTheOldFileWhole) {
    zvtest::TempDir temp;
    ASSERT_FALSE(temp.Path().empty());
    const std::string wav = temp / "run.wav";
    zvtest::WriteFile(wav, "an older take");
    HostOptions o = TempRun(temp, 30);
    o.wav = wav;
    ASSERT_EQ(zv::host::RunHost(o), 0);
    // Nothing sounds in the placeholder: the file is the run's silence, from the clock's
    // origin to the run's end, and nothing else was left beside it.
    const std::string bytes = zvtest::ReadFile(wav);
    EXPECT_EQ(WavFrames(bytes), uint64_t(std::floor(zvp::HostClock::Now() * 44100 + 1e-6)));
    EXPECT_GE(WavFrames(bytes), 29u * 735u);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(temp.Path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Documents", "run.wav"}));

    // A run that fails leaves the old file as it was.
    zvtest::WriteFile(wav, "an older take");
    o.screenshot = "/proc/zv_shot.png";
    EXPECT_EQ(zv::host::RunHost(o), 1);
    EXPECT_EQ(zvtest::ReadFile(wav), "an older take");
}
