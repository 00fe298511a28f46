// The whole game's figures on this machine, headless on Mesa, on the fixed-step host clock:
//   boot   wall time from the program's start to the first title frame, with the minimum
//          display times of the loading screens skipped (the host clock is moved past them;
//          the frames themselves all run);
//   race   an Arcade race started straight after the boot (as the front end's launch does),
//          the taxi driven round the city by pad input from a small autopilot while traffic,
//          customers and crowds run: frames per second at the screen size, the logic step
//          and the drawing timed apart, the median logic step, and the peak resident memory.
//   window the same race shown in a desktop window (--window) on a virtual X server the bench
//          starts (Xvfb, its screen larger than the game's, so the window opens at the game's
//          size): the frame's CPU with the X server's, the frames presented to the window per
//          second, and the ratio of the window frame's CPU to the headless race frame's (two
//          alternating pairs of runs).
// Each scenario runs in a process of its own (forked before any thread or GL context
// exists), so that the boot starts cold and the peak memory is the race's alone.
// Timing is taken with steady_clock around the game's own steps; nothing here is a test.
#include <GLES2/gl2.h>
#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "game/core/EventList.h"
#include "game/app/flow/GameModes.h"
#include "game/app/flow/StagedLoading.h"
#include "game/app/flow/TitleSequence.h"
#include "game/app/shell/GameZV.h"
#include "game/app/shell/GuiInput.h"
#include "game/emulation/pad/TlPad.h"
#include "game/emulation/pad/TlPadMenu.h"
#include "game/core/WyxBridge.h"
#include "game/app/shell/ZipvaneAppDelegate.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/graphics/TevraTextureMgr.h"
#include "game/emulation/graphics/tlSystem.h"
#include "game/engine/rendercore/GLApi.h"
#include "game/world/CarWork.h"
#include "game/world/RaceWork.h"
#include "game/core/RoadPaths.h"
#include "game/world/citylife/Crowds.h"
#include "game/world/traffic/Traffic.h"
#include "platform/app/Application.h"
#include "platform/device/Device.h"
#include "platform/foundation/Paths.h"
#include "platform/gamecontroller/GameController.h"
#include "platform/gl/ScreenCapture.h"
#include "platform/gl/ScreenOutput.h"
#include "platform/image/PngWriter.h"
#include "platform/time/HostClock.h"
#include "platform/uikit/Screen.h"
#include "platform/window/DesktopWindow.h"

#ifndef ZV_BENCH_KIT_DIR
#define ZV_BENCH_KIT_DIR ""
#endif

namespace {

using Clock = std::chrono::steady_clock;

// The figures; the game's own log goes to stdout, so a quiet run moves that to /dev/null and
// keeps the figures on a copy of the original.
FILE* g_out = stdout;

double MicrosSince(Clock::time_point t0, Clock::time_point t1) {
    return std::chrono::duration<double, std::micro>(t1 - t0).count();
}

struct Options {
    std::string kit = ZV_BENCH_KIT_DIR;
    int width = 1136, height = 640;
    int warmup = 420;        // race frames before timing: the countdown and the first customers
    int frames = 1200;       // timed race frames
    std::string only;        // "boot" or "race"; both when empty
    bool trace = false;      // the pad and the taxi every 60 frames of the race
    std::string screenshot;  // the race's last frame, read back after the timed ones
    std::string perfControl; // perf record's control FIFO: sampling only over the timed frames
    std::string smaps;       // a copy of /proc/self/smaps at the end of the timed race frames
    std::string memoryLog;   // the race run's resident memory, one line per frame
    int coldCacheMiB = 0;    // written over before every logic step, outside its timing
    bool quiet = true;       // the game's own log goes to /dev/null
    bool window = false;     // the race again in a window, on an X server of the bench's own
    bool inWindow = false;   // (this run is that one)
};

// The virtual X server of the window scenario, and what the race runs leave for the parent.
pid_t g_xserver = -1;
struct Shared {
    double frameCpuMicros[2] = {0, 0}; // headless, window (X server included): means of the pairs
};
Shared* g_shared = nullptr;

// CPU time of another process (the X server), in microseconds.
double OtherProcessCpuMicros(pid_t pid) {
    if (pid <= 0) return 0;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    double ticks = 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int i = 3; i <= 15 && (fields >> field); ++i)
        if (i == 14 || i == 15) ticks += std::atof(field.c_str());
    return ticks * 1e6 / double(::sysconf(_SC_CLK_TCK));
}

// ---- the simulated device, as the host sets it up for a command line of this size

void SetUpDevice(const Options& o, const std::string& documents) {
    zvp::HostClock::Reset();
    zvp::HostClock::SetFixedStep(true);
    zvp::Paths::SetBundleResourceDir(o.kit);
    zvp::Paths::SetDocumentsDir(documents);
    zvp::DeviceSettings device = zvp::Device::Settings();
    device.model = "iPhone10,4";
    device.scale = 2.0;
    device.screenWidth = std::max(o.width, o.height) / 2.0;
    device.screenHeight = std::min(o.width, o.height) / 2.0;
    zvp::Device::Set(device);
    zvp::Screen::SetMain(zvp::Size{device.screenWidth, device.screenHeight}, device.scale);
    zvp::LocaleSettings locale = zvp::Locale::Settings();
    locale.preferredLanguages = {"en-US"};
    locale.regionCode = "US";
    zvp::Locale::Set(locale);
}

// A Documents folder of the run's own, removed at the end.
struct TempDocuments {
    TempDocuments() {
        char pattern[] = "/tmp/zv-bench-XXXXXX";
        if (::mkdtemp(pattern) != nullptr) path = pattern;
    }
    ~TempDocuments() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

struct Memory {
    long hwmKiB = -1, rssKiB = -1, anonKiB = -1, fileKiB = -1;
    // The allocator's view: bytes handed out, and bytes it holds free (main heap and arenas).
    double mallocUsedMiB = 0, mallocFreeMiB = 0, mallocMappedMiB = 0;
};
Memory ReadMemory() {
    Memory m;
    const struct mallinfo2 info = ::mallinfo2();
    m.mallocUsedMiB = double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
    m.mallocFreeMiB = double(info.fordblks) / (1024.0 * 1024.0);
    m.mallocMappedMiB = double(info.hblkhd) / (1024.0 * 1024.0);
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("VmHWM:", 0) == 0) m.hwmKiB = std::atol(line.c_str() + 6);
        if (line.rfind("VmRSS:", 0) == 0) m.rssKiB = std::atol(line.c_str() + 6);
        if (line.rfind("RssAnon:", 0) == 0) m.anonKiB = std::atol(line.c_str() + 8);
        if (line.rfind("RssFile:", 0) == 0) m.fileKiB = std::atol(line.c_str() + 8);
    }
    if (m.hwmKiB < 0) {
        rusage usage{};
        if (::getrusage(RUSAGE_SELF, &usage) == 0) m.hwmKiB = usage.ru_maxrss;
    }
    return m;
}

struct Stats {
    double median = 0, mean = 0, p05 = 0, p95 = 0, max = 0, sum = 0;
};
Stats Summarise(std::vector<double> v) {
    Stats s;
    if (v.empty()) return s;
    s.sum = std::accumulate(v.begin(), v.end(), 0.0);
    s.mean = s.sum / double(v.size());
    std::sort(v.begin(), v.end());
    s.median = v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
    s.p05 = v[size_t(double(v.size()) * 0.05)];
    s.p95 = v[std::min(v.size() - 1, size_t(double(v.size()) * 0.95))];
    s.max = v.back();
    return s;
}

// ---- the logic step, timed where the game host calls it

// The main thread's CPU time: on a loaded machine wall time counts the waits for a core too.
double ThreadCpuMicros() {
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}

// The whole process's CPU time (every thread: the rasteriser's too).
double ProcessCpuMicros() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

double g_logicMicros = 0; // of the current tick
double g_logicCpuMicros = 0;
int g_logicSteps = 0;
int g_modelsQueued = 0; // by the last logic step, for the drawing
void (*g_gameFrame)() = nullptr;

// On a machine of two cores the rasteriser's threads share the logic's cores and pass the
// frame's screen buffers and textures through their caches between two logic steps, so the
// step starts from cold caches; how cold depends on the other tenants of the last-level
// cache, which makes that figure swing from run to run. Writing over a buffer larger than
// the last-level cache before each step gives every step the same, coldest start, whatever
// the cores and the other tenants leave: the logic's cost from memory.
std::vector<unsigned char> g_coldCache;

void ChillCaches() {
    static unsigned char stamp = 0;
    ++stamp;
    volatile unsigned char* p = g_coldCache.data();
    for (size_t i = 0; i < g_coldCache.size(); i += 64) p[i] = stamp;
}

void TimedGameFrame() {
    if (!g_coldCache.empty()) ChillCaches();
    const Clock::time_point t0 = Clock::now();
    const double cpu0 = ThreadCpuMicros();
    g_gameFrame();
    g_logicMicros += MicrosSince(t0, Clock::now());
    g_logicCpuMicros += ThreadCpuMicros() - cpu0;
    ++g_logicSteps;
    g_modelsQueued = tlGetModelCount();
}

void InstallLogicTimer() {
    GameZVSteps& steps = GetGameZVSteps();
    g_gameFrame = steps.runGameFrame;
    steps.runGameFrame = TimedGameFrame;
}

std::string Renderer() {
    const GLubyte* r = glGetString(GL_RENDERER);
    return r != nullptr ? reinterpret_cast<const char*>(r) : "?";
}

// ---- GL calls

using GlCallCounts = std::vector<uint64_t>;

GlCallCounts TakeGlCalls() {
    using namespace Quelm::RenderCore;
    GlCallCounts counts(GL::g_callCounts, GL::g_callCounts + int(GL::Fn::Count));
    GL::ResetCallCounts();
    return counts;
}

void AddGlCalls(GlCallCounts* sum, const GlCallCounts& more) {
    if (sum->size() < more.size()) sum->resize(more.size());
    for (size_t i = 0; i < more.size(); ++i) (*sum)[i] += more[i];
}

// The calls per frame (n frames), the draws apart, then by function, most called first.
void PrintGlCalls(const char* title, const GlCallCounts& calls, double n) {
    using namespace Quelm::RenderCore;
    if (calls.size() < size_t(GL::Fn::Count) || n <= 0) return;
    const uint64_t total = std::accumulate(calls.begin(), calls.end(), uint64_t(0));
    const uint64_t draws = calls[size_t(GL::Fn::DrawElements)] + calls[size_t(GL::Fn::DrawArrays)];
    std::fprintf(g_out, "  %s %.1f, of them draws %.1f; by function:\n   ", title, double(total) / n,
                 double(draws) / n);
    std::vector<int> order(calls.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return calls[size_t(a)] > calls[size_t(b)]; });
    int shown = 0;
    for (int i : order) {
        if (calls[size_t(i)] == 0) break;
        std::fprintf(g_out, " %s %.1f%s", GL::FnName(GL::Fn(i)), double(calls[size_t(i)]) / n,
                     ++shown % 6 == 0 ? "\n   " : "");
    }
    std::fprintf(g_out, "\n");
}

// ---- boot to the first title frame

int RunBoot(const Options& o) {
    const Clock::time_point start = Clock::now();
    const double startCpu = ProcessCpuMicros(), startThreadCpu = ThreadCpuMicros();
    TempDocuments documents;
    SetUpDevice(o, documents.path);
    InstallLogicTimer();
    double launchMs = -1, titleMs = -1;
    uint64_t titleTick = 0;
    int bootFrames = 0, logoFrames = 0;
    // Wall time of the frames by phase: the boot loader's, the logos', the title's set-up.
    double loaderMs = 0, logoMs = 0, otherMs = 0;
    // CPU time by phase: the main thread's, and the whole process's (llvmpipe's threads too).
    double launchCpuMs = 0, launchThreadMs = 0, titleCpuMs = 0, titleThreadMs = 0;
    double loaderCpuMs = 0, logoCpuMs = 0, loaderThreadMs = 0, logoThreadMs = 0;
    bool inLoader = false, inLogos = false;
    // Each frame's whole-process CPU, by phase, for the medians.
    std::vector<double> loaderFrameCpu, logoFrameCpu;
    // GL calls by phase: the launch's (shaders and the device), the boot loader's, the logos'.
    GlCallCounts launchGl, loaderGl, logoGl;
    Clock::time_point tickStart;
    double tickCpuStart = 0, tickThreadStart = 0;
    std::string renderer;
    zvp::ApplicationRunOptions run;
    run.frameLimit = 3000;
    run.beforeTick = [&](zvp::Application&, uint64_t tick) {
        inLoader = g_GameZV.m_bootLoader != nullptr;
        inLogos = !inLoader && game_mode == GAME_MODE_TITLE &&
                  (game_sub_state == TITLE_LOGO_INIT || game_sub_state == TITLE_LOGO_RUN);
        tickStart = Clock::now();
        tickCpuStart = ProcessCpuMicros();
        tickThreadStart = ThreadCpuMicros();
        if (tick == 0) {
            launchMs = MicrosSince(start, Clock::now()) / 1000.0;
            launchCpuMs = (tickCpuStart - startCpu) / 1000.0;
            launchThreadMs = (tickThreadStart - startThreadCpu) / 1000.0;
            launchGl = TakeGlCalls();
            renderer = Renderer();
            // The loading screen is held for a minimum time on the frame clock: skip it.
            zvp::HostClock::Advance(kLoadingBarFillMs / 1000.0);
        }
    };
    run.afterTick = [&](zvp::Application& app, uint64_t tick) {
        const double ms = MicrosSince(tickStart, Clock::now()) / 1000.0;
        (inLoader ? loaderMs : inLogos ? logoMs : otherMs) += ms;
        if (inLoader || inLogos) {
            const double frameCpuMs = (ProcessCpuMicros() - tickCpuStart) / 1000.0;
            (inLoader ? loaderCpuMs : logoCpuMs) += frameCpuMs;
            (inLoader ? loaderFrameCpu : logoFrameCpu).push_back(frameCpuMs);
            (inLoader ? loaderThreadMs : logoThreadMs) += (ThreadCpuMicros() - tickThreadStart) / 1000.0;
            AddGlCalls(inLoader ? &loaderGl : &logoGl, TakeGlCalls());
        } else {
            TakeGlCalls();
        }
        logoFrames += inLogos ? 1 : 0;
        if (g_GameZV.m_bootLoader != nullptr) bootFrames = int(tick) + 1;
        if (titleMs < 0 && game_mode == GAME_MODE_TITLE && game_sub_state == TITLE_RUN) {
            titleMs = MicrosSince(start, Clock::now()) / 1000.0;
            titleCpuMs = (ProcessCpuMicros() - startCpu) / 1000.0;
            titleThreadMs = (ThreadCpuMicros() - startThreadCpu) / 1000.0;
            titleTick = tick + 1;
            app.Quit(0);
        }
    };
    const int status = zvp::ApplicationMain(std::make_unique<ZipvaneAppDelegate>(), run);
    if (status != 0 || titleMs < 0) {
        std::fprintf(g_out, "boot: FAILED (status %d, the title was %sreached)\n", status, titleMs < 0 ? "not " : "");
        return 1;
    }
    std::fprintf(g_out, "boot to title  renderer %s, %dx%d\n", renderer.c_str(), o.width, o.height);
    std::fprintf(g_out, "  boot to the first title frame     %8.1f ms wall  (aim < 1000 ms)\n", titleMs);
    std::fprintf(g_out, "    launch (GL context, shaders, game init) %6.1f ms\n", launchMs);
    std::fprintf(g_out,
                 "    %llu frames after it: %d of the boot loader %.1f ms, %d of the logos %.1f ms (%.2f ms each),\n"
                 "    %llu of the title's set-up %.1f ms\n",
                 static_cast<unsigned long long>(titleTick), bootFrames, loaderMs, logoFrames, logoMs,
                 logoFrames > 0 ? logoMs / logoFrames : 0.0,
                 static_cast<unsigned long long>(titleTick) - static_cast<unsigned long long>(bootFrames + logoFrames),
                 otherMs);
    std::fprintf(g_out, "  boot to title without the logos' display frames %.1f ms\n", titleMs - logoMs);
    // On a busy machine the wall time counts the waits for a core: the CPU time does not.
    std::fprintf(g_out,
                 "  CPU ms, main thread / whole process: to the title %.1f / %.1f; launch %.1f / %.1f;\n"
                 "    boot loader %.1f / %.1f; logos %.1f / %.1f (%.2f / %.2f each)\n",
                 titleThreadMs, titleCpuMs, launchThreadMs, launchCpuMs, loaderThreadMs, loaderCpuMs, logoThreadMs,
                 logoCpuMs, logoFrames > 0 ? logoThreadMs / logoFrames : 0.0,
                 logoFrames > 0 ? logoCpuMs / logoFrames : 0.0);
    std::fprintf(g_out, "  median whole-process CPU of one frame: boot loader %.2f ms, logo %.2f ms\n",
                 Summarise(loaderFrameCpu).median, Summarise(logoFrameCpu).median);
    PrintGlCalls("GL calls of the launch", launchGl, 1.0);
    PrintGlCalls("GL calls per boot loader frame", loaderGl, double(bootFrames));
    PrintGlCalls("GL calls per logo frame", logoGl, double(logoFrames));
    std::fprintf(g_out, "  peak resident memory at the title  %8.1f MiB\n", double(ReadMemory().hwmKiB) / 1024.0);
    return 0;
}

// ---- a busy race

// The pad of the run: an extended controller whose left stick steers and whose right
// shoulder is the accelerator, as a player's.
struct Autopilot {
    std::shared_ptr<zvp::GameController> pad;
    float previousX = 0, previousZ = 0;
    int node = -1;
    int advanced = 0; // guide nodes gone forward, net

    int NearestNode(const RoadPath& path) const {
        int best = 0;
        float bestD = 1e30f;
        for (int i = 0; i < *path.count; ++i) {
            const float dx = path.points[3 * i] - g_CarWork.position.x,
                        dz = path.points[3 * i + 2] - g_CarWork.position.z;
            if (dx * dx + dz * dz < bestD) bestD = dx * dx + dz * dz, best = i;
        }
        return best;
    }

    // Steers for the guide node a few ahead of the nearest, by the side it lies on relative
    // to the way the car moves; eases off the accelerator at speed.
    void Drive() {
        if (!pad) return;
        zvp::ExtendedGamepad* ext = pad->GetExtendedGamepad().get();
        if (ext == nullptr || g_RoadPaths == nullptr || g_RoadPathCount < 1 || *g_RoadPaths[0].count < 8) return;
        const RoadPath& guide = g_RoadPaths[0];
        const int n = *guide.count;
        const int now = NearestNode(guide);
        if (node >= 0) {
            int step = now - node;
            if (step > n / 2) step -= n;
            if (step < -n / 2) step += n;
            advanced += step;
        }
        node = now;
        const float* target = guide.points + 3 * ((node + 5) % n);
        const float x = g_CarWork.position.x, z = g_CarWork.position.z;
        const float hx = x - previousX, hz = z - previousZ;
        const float tx = target[0] - x, tz = target[2] - z;
        const float moving = std::sqrt(hx * hx + hz * hz);
        const float cross = hx * tz - hz * tx;
        // The game reads the stick as left and right presses: full deflection or none.
        const float want = moving > 0.05f ? cross / (moving * 40.0f) : 0.0f;
        const float steer = want > 0.05f ? 1.0f : want < -0.05f ? -1.0f : 0.0f;
        ext->LeftThumbstick().SetValue(steer, 0.0f);
        ext->RightShoulder().SetValue(g_CarWork.speed > 2.5f ? 0.0f : 1.0f);
        previousX = x;
        previousZ = z;
    }
};

// `perf record -D -1 --control fifo:FIFO` samples only while enabled.
void PerfControl(const Options& o, const char* command) {
    if (o.perfControl.empty()) return;
    if (FILE* f = std::fopen(o.perfControl.c_str(), "w")) {
        std::fprintf(f, "%s\n", command);
        std::fclose(f);
    }
}

bool InRace() { return game_mode == GAME_MODE_IN_GAME && game_sub_state == 1; }

int LiveEvents() {
    int live = 0;
    event_heap_walk([](void* c, void*, int32_t, bool inUse) { *static_cast<int*>(c) += inUse ? 1 : 0; }, &live);
    return live;
}

int RunRace(const Options& o) {
    TempDocuments documents;
    SetUpDevice(o, documents.path);
    // The window as the host opens it for --window: every frame presented goes to it.
    std::unique_ptr<zvp::DesktopWindow> window;
    if (o.inWindow) {
        zvp::DesktopWindow::Options wo;
        wo.screenWidth = std::max(o.width, o.height);
        wo.screenHeight = std::min(o.width, o.height);
        std::string why;
        window = zvp::DesktopWindow::Open(wo, &why);
        if (!window) {
            std::fprintf(g_out, "window: FAILED (%s)\n", why.c_str());
            return 1;
        }
        zvp::ScreenOutput::Set(window.get());
    }
    double xserverCpuStart = 0, xserverCpu = 0;
    uint64_t presentedStart = 0, presented = 0;
    InstallLogicTimer();
    g_coldCache.assign(size_t(o.coldCacheMiB) << 20, 0);
    Autopilot autopilot;
    int startedAt = -1, inGameAt = -1, timedFrom = -1;
    std::vector<double> logic, tick, models, logicCpu, tickCpu;
    double tickCpuStart = 0;
    double carTravel = 0;
    float lastX = 0, lastZ = 0;
    int trafficMax = 0, crowdMax = 0, eventsMax = 0, drivingFrames = 0;
    std::string renderer;
    Clock::time_point tickStart;
    Memory memoryAtEnd;
    int texturesHeld = 0;
    bool screenshotNext = false;
    double processCpuStart = 0, processCpu = 0;
    // The device's GL calls over the timed frames (paused frames too), by function.
    GlCallCounts glCalls;
    uint64_t stateDraws = 0;

    zvp::ApplicationRunOptions run;
    run.frameLimit = uint64_t(3000 + o.warmup + o.frames);
    run.beforeTick = [&](zvp::Application&, uint64_t t) {
        if (t == 0) {
            renderer = Renderer();
            zvp::HostClock::Advance(kLoadingBarFillMs / 1000.0);
        }
        if (startedAt < 0 && g_GameZV.m_bootLoader == nullptr && t > 0) {
            // What the front end's launch does for an Arcade game.
            course_kind = 0;
            play_mode = 0;
            mini_game_number = 0;
            replay_flag = 0;
            // The title, skipped here, routes the touch pad's joystick (and with it the
            // controller) into pad port 0.
            g_PadSelectedJoystick = 0;
            SetGameMode(GAME_MODE_START_LOADING, 0);
            startedAt = int(t);
            autopilot.pad = zvp::GameController::Connect(zvp::GameController::Profile::ExtendedGamepad, "Bench pad");
        }
        if (window) window->PumpEvents();
        if (startedAt >= 0 && inGameAt < 0 && t == uint64_t(startedAt) + 2)
            zvp::HostClock::Advance(kCourseLoadMinimumMs / 1000.0);
        if (inGameAt >= 0) autopilot.Drive();
        g_logicMicros = 0;
        g_logicCpuMicros = 0;
        g_logicSteps = 0;
        tickStart = Clock::now();
        tickCpuStart = ThreadCpuMicros();
    };
    std::unique_ptr<FILE, int (*)(FILE*)> memoryLog(nullptr, std::fclose);
    if (!o.memoryLog.empty()) {
        memoryLog.reset(std::fopen(o.memoryLog.c_str(), "w"));
        if (memoryLog)
            std::fprintf(memoryLog.get(),
                         "frame mode sub rss_kib anon_kib file_kib hwm_kib malloc_used_mib malloc_free_mib\n");
    }
    run.afterTick = [&](zvp::Application& app, uint64_t t) {
        const double tickMicros = MicrosSince(tickStart, Clock::now());
        const double tickCpuMicros = ThreadCpuMicros() - tickCpuStart;
        if (memoryLog) {
            const Memory m = ReadMemory();
            std::fprintf(memoryLog.get(), "%d %d %d %ld %ld %ld %ld %.2f %.2f\n", int(t), int(game_mode),
                         int(game_sub_state), m.rssKiB, m.anonKiB, m.fileKiB, m.hwmKiB, m.mallocUsedMiB,
                         m.mallocFreeMiB);
        }
        if (screenshotNext) {
            std::string why;
            if (!zvp::ScreenCapture::HasFrame() || !zvp::WritePng(o.screenshot, zvp::ScreenCapture::LastFrame(), &why))
                std::fprintf(g_out, "race: no screenshot written %s\n", why.c_str());
            app.Quit(0);
            return;
        }
        if (inGameAt < 0 && startedAt >= 0 && game_mode == GAME_MODE_IN_GAME) inGameAt = int(t);
        if (inGameAt < 0) return;
        if (timedFrom < 0 && int(t) >= inGameAt + o.warmup) {
            timedFrom = int(t);
            processCpuStart = ProcessCpuMicros();
            xserverCpuStart = OtherProcessCpuMicros(g_xserver);
            presentedStart = window ? window->PresentedCount() : 0;
            Quelm::RenderCore::GL::ResetCallCounts();
            PerfControl(o, "enable");
        }
        if (timedFrom < 0) return;
        if (o.trace && t % 60 == 0)
            std::fprintf(g_out,
                         "t %d models cached %zu mode %d/%d nogc %d mask %llx holdoff %d accel %.2f steer %.2f speed "
                         "%.2f ctl %d\n",
                         int(t), g_tevraModelMgr != nullptr ? g_tevraModelMgr->GetCacheSize() : size_t(0), game_mode,
                         game_sub_state, NoGameControllerFlag, (unsigned long long)g_PadMenuButtonMask,
                         GuiControllerHoldOff, g_PadAccel, g_PadSteer, g_CarWork.speed, g_CarWork.controlState);
        if (!InRace()) return; // a pause or the end of the race
        logic.push_back(g_logicMicros);
        tick.push_back(tickMicros);
        logicCpu.push_back(g_logicCpuMicros);
        tickCpu.push_back(tickCpuMicros);
        models.push_back(double(g_modelsQueued));
        drivingFrames += g_CarWork.controlState == kCarControlDriving ? 1 : 0;
        if (logic.size() > 1) carTravel += std::hypot(g_CarWork.position.x - lastX, g_CarWork.position.z - lastZ);
        lastX = g_CarWork.position.x;
        lastZ = g_CarWork.position.z;
        trafficMax = std::max(trafficMax, int(g_Traffic.carCount));
        crowdMax = std::max(crowdMax, int(CrowdLive));
        if (logic.size() % 64 == 1) eventsMax = std::max(eventsMax, LiveEvents());
        if (int(logic.size()) >= o.frames) {
            memoryAtEnd = ReadMemory();
            if (g_tevraTextureSlots != nullptr) {
                for (int i = 0; i < kTevraTextureSlots; ++i) texturesHeld += g_tevraTextureSlots[i].texture != nullptr;
            }
            if (!o.smaps.empty()) {
                // Read as a stream: the file's size in /proc is 0.
                std::ifstream in("/proc/self/smaps");
                std::ofstream out(o.smaps);
                out << in.rdbuf();
                if (!out) std::fprintf(g_out, "race: no copy of the memory map written to %s\n", o.smaps.c_str());
            }
            processCpu = ProcessCpuMicros() - processCpuStart;
            if (window) {
                xserverCpu = OtherProcessCpuMicros(g_xserver) - xserverCpuStart;
                presented = window->PresentedCount() - presentedStart;
            }
            PerfControl(o, "disable");
            stateDraws = Quelm::RenderCore::GL::g_drawsAfterStateChange;
            glCalls = TakeGlCalls();
            // The picture is read back from one more frame, outside the timed ones.
            if (o.screenshot.empty())
                app.Quit(0);
            else {
                zvp::ScreenCapture::SetMode(zvp::ScreenCapture::Mode::EveryPresent);
                screenshotNext = true;
            }
        }
    };
    const int status = zvp::ApplicationMain(std::make_unique<ZipvaneAppDelegate>(), run);
    if (autopilot.pad) autopilot.pad->Disconnect();
    zvp::ScreenOutput::Set(nullptr);
    if (status != 0 || int(logic.size()) < o.frames) {
        std::fprintf(g_out, "race: FAILED (status %d, boot %s, race %s, %zu of %d frames timed)\n", status,
                     startedAt < 0 ? "unfinished" : "done", inGameAt < 0 ? "never started" : "started", logic.size(),
                     o.frames);
        return 1;
    }
    std::vector<double> draw(tick.size());
    for (size_t i = 0; i < tick.size(); ++i) draw[i] = tick[i] - logic[i];
    const Stats l = Summarise(logic), d = Summarise(draw), f = Summarise(tick), m = Summarise(models);
    std::fprintf(g_out, "%s renderer %s, %dx%d, %zu frames timed after %d\n",
                 window ? "window race    " : "race frame    ", renderer.c_str(), o.width, o.height, tick.size(),
                 o.warmup);
    if (window) {
        const zvp::DesktopWindow::Area a = window->Picture();
        const double frameCpu = (processCpu + xserverCpu) / double(tick.size());
        std::fprintf(g_out, "  window %dx%d, the picture %dx%d at (%d, %d); %llu frames presented to it\n",
                     window->Width(), window->Height(), a.width, a.height, a.x, a.y,
                     static_cast<unsigned long long>(presented));
        std::fprintf(g_out, "  presented frames per second        %8.1f      (aim >= 60 in real time)\n",
                     1e6 * double(presented) / f.sum);
        std::fprintf(g_out, "  window frame CPU %.1f us: the process %.1f us, the X server %.1f us\n", frameCpu,
                     processCpu / double(tick.size()), xserverCpu / double(tick.size()));
        if (g_shared) g_shared->frameCpuMicros[1] += frameCpu / 2.0;
    } else if (g_shared) {
        g_shared->frameCpuMicros[0] += processCpu / double(tick.size()) / 2.0;
    }
    if (o.coldCacheMiB > 0)
        std::fprintf(g_out,
                     "  every logic step from cold caches: %d MiB written over before it (the frame's figures and "
                     "the peak memory count that too)\n",
                     o.coldCacheMiB);
    std::fprintf(g_out, "  frames per second (whole frame)   %8.1f      (aim >= 300)\n",
                 1e6 * double(tick.size()) / f.sum);
    std::fprintf(g_out, "  frame     median %8.1f us  mean %8.1f  p95 %8.1f  max %8.1f\n", f.median, f.mean, f.p95,
                 f.max);
    std::fprintf(g_out, "  logic     median %8.1f us  mean %8.1f  p95 %8.1f  max %8.1f  (aim < 100 us)\n", l.median,
                 l.mean, l.p95, l.max);
    std::fprintf(g_out, "  drawing   median %8.1f us  mean %8.1f  p95 %8.1f  max %8.1f\n", d.median, d.mean, d.p95,
                 d.max);
    std::fprintf(g_out, "  logic alone %.0f steps/s, drawing alone %.0f frames/s\n", 1e6 * double(tick.size()) / l.sum,
                 1e6 * double(tick.size()) / d.sum);
    const Stats lc = Summarise(logicCpu), fc = Summarise(tickCpu);
    std::fprintf(g_out,
                 "  main thread CPU: logic median %.1f us (5th percentile %.1f); whole frame median %.1f us (5th "
                 "percentile %.1f)\n",
                 lc.median, lc.p05, fc.median, fc.p05);
    std::fprintf(g_out, "  process CPU (all threads) per frame %.1f us: %.2f cores busy on average\n",
                 processCpu / double(tick.size()), processCpu / f.sum);
    std::fprintf(g_out, "  busy: models queued per frame %.0f (max %.0f), traffic cars up to %d, crowd up to %d,\n",
                 m.mean, m.max, trafficMax, crowdMax);
    std::fprintf(g_out,
                 "        live events up to %d; the taxi driving %d of %zu frames, %.0f units, %d guide nodes on\n",
                 eventsMax, drivingFrames, tick.size(), carTravel, autopilot.advanced);
    PrintGlCalls("GL calls per frame", glCalls, double(tick.size()));
    if (!tick.empty())
        std::fprintf(g_out,
                     "  draws after a pixel-state change per frame %.1f (the driver keeps a state block for each)\n",
                     double(stateDraws) / double(tick.size()));
    std::fprintf(g_out, "  peak resident memory (VmHWM)      %8.1f MiB   (aim < 128 MiB)\n",
                 double(memoryAtEnd.hwmKiB) / 1024.0);
    std::fprintf(g_out,
                 "    at the end %.1f MiB: %.1f MiB anonymous (heap, GL objects), %.1f MiB mapped files "
                 "(code: the GL driver and its compiler)\n",
                 double(memoryAtEnd.rssKiB) / 1024.0, double(memoryAtEnd.anonKiB) / 1024.0,
                 double(memoryAtEnd.fileKiB) / 1024.0);
    std::fprintf(g_out, "    malloc: %.1f MiB in use (%.1f MiB of it in blocks of their own), %.1f MiB held free\n",
                 memoryAtEnd.mallocUsedMiB, memoryAtEnd.mallocMappedMiB, memoryAtEnd.mallocFreeMiB);
    std::fprintf(g_out, "    texture slots at the end: %d with a texture\n", texturesHeld);
    return 0;
}

// ---- the command line

void Usage() {
    std::fputs(
        "usage: bench_game [--kit DIR] [--size WxH] [--warmup N] [--frames N] [--only boot|race]\n"
        "                  [--quick] [--verbose] [--trace] [--screenshot PNG] [--window]\n"
        "                  [--perf-control FIFO] [--smaps FILE] [--memory-log FILE]\n"
        "  --quick    one short iteration (a check that the program runs)\n"
        "  --verbose  keeps the game's own log\n"
        "  --trace    prints the pad and the taxi every 60 frames of the race\n"
        "  --screenshot PNG  writes the race's last frame\n"
        "  --perf-control FIFO  writes enable/disable for perf record --control over the timed frames\n"
        "  --smaps FILE  copies the race's memory map (/proc/self/smaps) at the end of the timed frames\n"
        "  --memory-log FILE  writes the race run's resident memory after every frame, loading included\n"
        "  --cold-cache MIB  writes over MIB mebibytes before every logic step, outside its timing, so\n"
        "             each step starts from caches as cold as the rasteriser leaves them on 2 cores\n"
        "  --window   also the race in a desktop window on a virtual X server of its own (Xvfb),\n"
        "             and the ratio of its frame's CPU (the X server's included) to the headless one\n",
        stderr);
}

// A whole number from lo to hi, nothing else in the word.
bool WholeNumber(const char* s, int lo, int hi, int* out) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(s, &end, 10);
    if (end == s || *end != '\0' || errno != 0 || v < lo || v > hi) return false;
    *out = static_cast<int>(v);
    return true;
}

// False with the reason in *why.
bool Parse(int argc, char** argv, Options* o, std::string* why) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        auto bad = [&](const std::string& reason) {
            *why = a + " " + argv[i] + ": " + reason;
            return false;
        };
        if (a == "--kit" && hasValue) {
            o->kit = argv[++i];
        } else if (a == "--size" && hasValue) {
            char tail = 0;
            if (std::sscanf(argv[++i], "%dx%d%c", &o->width, &o->height, &tail) != 2 || o->width < 64 ||
                o->height < 64 || o->width > 8192 || o->height > 8192)
                return bad("expected WxH, each from 64 to 8192");
        } else if (a == "--warmup" && hasValue) {
            if (!WholeNumber(argv[++i], 0, 100000, &o->warmup)) return bad("expected a whole number from 0 to 100000");
        } else if (a == "--frames" && hasValue) {
            if (!WholeNumber(argv[++i], 1, 1000000, &o->frames))
                return bad("expected a whole number from 1 to 1000000");
        } else if (a == "--only" && hasValue) {
            o->only = argv[++i];
            if (o->only != "boot" && o->only != "race") return bad("expected boot or race");
        } else if (a == "--quick") {
            o->warmup = 10;
            o->frames = 10;
        } else if (a == "--perf-control" && hasValue) {
            o->perfControl = argv[++i];
        } else if (a == "--smaps" && hasValue) {
            o->smaps = argv[++i];
        } else if (a == "--memory-log" && hasValue) {
            o->memoryLog = argv[++i];
        } else if (a == "--cold-cache" && hasValue) {
            if (!WholeNumber(argv[++i], 0, 1024, &o->coldCacheMiB))
                return bad("expected a whole number of MiB from 0 to 1024");
        } else if (a == "--screenshot" && hasValue) {
            o->screenshot = argv[++i];
        } else if (a == "--trace") {
            o->trace = true;
        } else if (a == "--verbose") {
            o->quiet = false;
        } else if (a == "--window") {
            o->window = true;
        } else if (a == "--kit" || a == "--size" || a == "--warmup" || a == "--frames" || a == "--only" ||
                   a == "--perf-control" || a == "--smaps" || a == "--memory-log" || a == "--screenshot" ||
                   a == "--cold-cache") {
            *why = a + " needs a value";
            return false;
        } else {
            *why = "unknown argument '" + a + "'";
            return false;
        }
    }
    return true;
}

// Starts Xvfb on a free display (it writes the number to a pipe) with a screen larger than
// the game's, and points DISPLAY at it.
bool StartXServer(const Options& o, std::string* why) {
    int fds[2];
    if (::pipe(fds) != 0) {
        *why = "no pipe";
        return false;
    }
    const std::string screen = std::to_string(std::max(o.width, o.height) + 64) + "x" +
                               std::to_string(std::min(o.width, o.height) + 64) + "x24";
    const std::string fd = std::to_string(fds[1]);
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid < 0) {
        *why = "no fork";
        return false;
    }
    if (pid == 0) {
        ::close(fds[0]);
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) ::dup2(null, STDERR_FILENO);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                 "-noreset", static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (number.empty()) {
        ::waitpid(pid, nullptr, 0);
        *why = "Xvfb did not start (is the xvfb package installed?)";
        return false;
    }
    g_xserver = pid;
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
}

void StopXServer() {
    if (g_xserver <= 0) return;
    ::kill(g_xserver, SIGTERM);
    ::waitpid(g_xserver, nullptr, 0);
    g_xserver = -1;
}

// Runs one scenario in this process; its exit status.
int InThisProcess(int (*scenario)(const Options&), const Options& o) {
    if (o.quiet) {
        std::fflush(stdout);
        const int figures = ::dup(STDOUT_FILENO);
        g_out = figures >= 0 ? ::fdopen(figures, "w") : nullptr;
        if (g_out == nullptr || std::freopen("/dev/null", "w", stdout) == nullptr ||
            std::freopen("/dev/null", "w", stderr) == nullptr)
            return 1;
    }
    const int status = scenario(o);
    std::fflush(g_out);
    return status;
}

// Runs one scenario in a child process; its exit status.
int InChild(int (*scenario)(const Options&), const Options& o) {
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid < 0) {
        std::perror("fork");
        return 1;
    }
    if (pid == 0) std::_Exit(InThisProcess(scenario, o));
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return 1;
    if (WIFSIGNALED(status)) {
        std::fprintf(g_out, "  (the run ended on signal %d)\n", WTERMSIG(status));
        return 1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    std::string why;
    if (!Parse(argc, argv, &o, &why)) {
        std::fprintf(stderr, "bench_game: %s\n", why.c_str());
        Usage();
        return 2;
    }
    if (o.kit.empty() || !std::filesystem::is_directory(o.kit)) {
        std::fprintf(stderr, "bench_game: no data kit at '%s' (build the zv_kit target or pass --kit)\n",
                     o.kit.c_str());
        return 2;
    }
    std::string cpu = "?";
    std::ifstream info("/proc/cpuinfo");
    for (std::string line; std::getline(info, line);)
        if (line.rfind("model name", 0) == 0 && line.find(':') != std::string::npos) {
            cpu = line.substr(line.find(':') + 2);
            break;
        }
    double load[1] = {-1};
    ::getloadavg(load, 1);
    std::fprintf(g_out, "bench_game: %s, %ld processors online, load average %.1f; kit %s\n", cpu.c_str(),
                 ::sysconf(_SC_NPROCESSORS_ONLN), load[0], o.kit.c_str());
    int failures = 0;
    if (o.window) {
        // The headless race and the window's, one after the other, and their ratio.
        std::string why;
        if (!StartXServer(o, &why)) {
            std::fprintf(stderr, "bench_game: --window: %s\n", why.c_str());
            return 1;
        }
        g_shared = static_cast<Shared*>(
            ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
        if (g_shared == MAP_FAILED) g_shared = nullptr;
        // Two alternating pairs: on a busy machine the load moves between runs, and the pairs
        // share it.
        Options w = o;
        w.inWindow = true;
        for (int pair = 0; pair < 2; ++pair) {
            failures += InChild(RunRace, o) != 0;
            failures += InChild(RunRace, w) != 0;
        }
        if (failures == 0 && g_shared && g_shared->frameCpuMicros[0] > 0)
            std::fprintf(g_out, "window / headless frame CPU %.2f  (%.1f us / %.1f us; aim <= 1.5)\n",
                         g_shared->frameCpuMicros[1] / g_shared->frameCpuMicros[0], g_shared->frameCpuMicros[1],
                         g_shared->frameCpuMicros[0]);
        StopXServer();
        return failures == 0 ? 0 : 1;
    }
    // One scenario runs in this process (so that profilers see it), both in a child each.
    if (o.only == "boot") return InThisProcess(RunBoot, o);
    if (o.only == "race") return InThisProcess(RunRace, o);
    failures += InChild(RunBoot, o) != 0;
    failures += InChild(RunRace, o) != 0;
    return failures == 0 ? 0 : 1;
}
