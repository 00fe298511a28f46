// A host that holds the platform library, as the game's program does, opens the framework at
// run time, starts it and uses it, then closes it again and goes on living: the platform
// posts the notifications the framework observed, the run loop drains the main queue and
// fires its timers, and main returns (the platform's statics are destroyed at exit). Whatever
// the framework left in the platform with its code would be called there, after that code is
// gone, and whatever it left of its own shows as a leak at the exit.
//
// Each row closes the library at another moment, in a process of its own, twice over (four
// times for the poster, whose window is narrow):
//   toast      after the start-up, the rating prompt and a delayed toast;
//   splash     while the maker's movie plays, 30 frames in;
//   url        with the completions of two links not opened still waiting on the main queue;
//   poster     while a second thread posts a notification the framework observes;
//   ticking    a host that runs the framework's tick every frame, as its docs say.
//
// The entry points are bound by name; the C++ ones by their mangled names, with their types
// taken from the installed headers (no call links the library).
//
// Usage: unload_host LIBRARY KIT [ROW]   (KIT: a bundle folder with the framework's movie)
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/App.h"
#include "framework/core/Exports.h"
#include "framework/core/Utilities.h"
#include "framework/services/RateApp.h"
#include "platform/avfoundation/Player.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/Paths.h"
#include "platform/runloop/RunLoop.h"
#include "platform/storekit/StoreKit.h"
#include "platform/time/HostClock.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/AudioSession.h"
#include "platform/uikit/NotificationCenter.h"

namespace {

int g_failures = 0;

void Fail(const std::string& what) {
    std::printf("unload_host: %s\n", what.c_str());
    ++g_failures;
}

template <class F>
F* Bind(void* library, const char* name) {
    void* symbol = dlsym(library, name);
    if (symbol == nullptr) Fail(std::string(name) + " not found by name");
    return reinterpret_cast<F*>(symbol);
}

struct Posted {
    const char* name;
    const void* object;
    zvp::UserInfo userInfo;
};

// Every notification the start-up and the rating prompt observe, each as the platform sends it.
std::vector<Posted> Notifications() {
    const void* session = &zvp::AudioSession::Shared();
    return {
        {zvp::kDidBecomeActiveNotification, nullptr, {}},
        {zvp::kWillResignActiveNotification, nullptr, {}},
        {zvp::kDidEnterBackgroundNotification, nullptr, {}},
        {zvp::kWillEnterForegroundNotification, nullptr, {}},
        {zvp::kWillTerminateNotification, nullptr, {}},
        {zvp::kAudioSessionInterruptionNotification, session, {{zvp::kAudioSessionInterruptionTypeKey, 1LL}}},
        {zvp::kAudioSessionInterruptionNotification, session, {{zvp::kAudioSessionInterruptionTypeKey, 0LL}}},
        {zvp::kAudioSessionMediaServicesWereResetNotification, session, {}},
        {"willShowGridInterstitial", nullptr, {}},
        {"onCloseGridInterstitial", nullptr, {}},
        {WyxExtension::kWindowDidBecomeVisibleNotification, nullptr, {}},
        {WyxExtension::kWindowDidBecomeHiddenNotification, nullptr, {}},
    };
}

// Observers of each name the framework observes, in one text ("name count, ...").
std::string ObserverCounts() {
    std::string text;
    for (const Posted& p : Notifications())
        text +=
            std::string(p.name) + " " + std::to_string(zvp::NotificationCenter::Default().ObserverCount(p.name)) + ", ";
    return text;
}

// Leaves out the names a movie player of the platform's own observes for as long as the
// process lives (it pauses on going to the background); a framework observer left under such
// a name is still found, by the post of every name once the library is closed.
size_t ObserverTotal() {
    size_t total = 0;
    for (const Posted& p : Notifications())
        if (std::strcmp(p.name, zvp::kDidEnterBackgroundNotification) != 0)
            total += zvp::NotificationCenter::Default().ObserverCount(p.name);
    return total;
}

bool IsLoaded(const char* path) {
    void* handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    dlclose(handle);
    return true;
}

using Update = decltype(WyxExtension::WyxUpdate);

// Frames of the host's loop; a ticking host runs the framework's tick in each.
void RunFrames(int frames, Update* update = nullptr) {
    for (int i = 0; i < frames; ++i) {
        zvp::HostClock::BeginFrame();
        zvp::RunLoop::Main().RunOnce();
        if (update) update(1.0f / 60.0f);
    }
}

struct Library {
    void* handle = nullptr;
    decltype(__wyx_c_ios_init)* init = nullptr;
};

Library Open(const char* path) {
    Library library;
    library.handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library.handle == nullptr) {
        Fail(std::string("cannot open the library: ") + dlerror());
        return library;
    }
    library.init = Bind<decltype(__wyx_c_ios_init)>(library.handle, "__wyx_c_ios_init");
    return library;
}

// Closes the library and checks it took back its observers.
void Close(Library& library, const char* path, size_t baseline) {
    if (dlclose(library.handle) != 0) Fail(std::string("dlclose failed: ") + dlerror());
    library = Library{};
    if (IsLoaded(path)) Fail("the library stays loaded after dlclose");
    if (ObserverTotal() != baseline) Fail("the framework's observers stay after it is unloaded: " + ObserverCounts());
}

void PostEverything() {
    for (const Posted& p : Notifications()) zvp::NotificationCenter::Default().Post(p.name, p.object, p.userInfo);
}

// After the start-up, the rating prompt and a delayed toast.
void RowToast(Library& library) {
    auto* rateApp = Bind<decltype(WyxExtension::IOS_RateApp)>(library.handle, "_ZN12WyxExtension11IOS_RateAppEv");
    auto* showToast = Bind<decltype(WyxExtension::IOS_showToast)>(
        library.handle, "_ZN12WyxExtension13IOS_showToastERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEff");
    if (rateApp == nullptr || showToast == nullptr) return;
    // The store shows its review window, so the rating prompt hangs its monitor on a window
    // of the platform's.
    zvp::StoreReviewController::SetPresentsReviewWindow(true, 1.0);
    library.init(nullptr, nullptr);
    rateApp();
    showToast("3 laps", 2.0f, 1.0f);
    if (!zvp::StoreReviewController::ReviewWindow()) Fail("the review window is not up");
    if (zvp::MainQueue::PendingCount() == 0) Fail("the toast queued nothing");
}

// While the maker's movie plays: its layer is on a view.
void RowSplash(Library& library) {
    auto* update = Bind<Update>(library.handle, "_ZN12WyxExtension9WyxUpdateEf");
    if (update == nullptr) return;
    library.init(nullptr, nullptr);
    update(1.0f / 60.0f); // starts the movie
    RunFrames(30, update);
    if (zvp::PlayerLayer::OnScreen().empty()) Fail("the movie is not on screen 30 frames in");
}

// With the completions of links that were not opened still waiting: one the host keeps
// closed, one the desktop is never handed.
void RowUrl(Library& library) {
    auto* showURL = Bind<decltype(WyxExtension::showURL)>(library.handle, "_ZN12WyxExtension7showURLEPKc");
    if (showURL == nullptr) return;
    library.init(nullptr, nullptr);
    const size_t before = zvp::MainQueue::PendingCount();
    zvp::UIApplicationShared::SetDesktopURLOpeningEnabled(false);
    showURL("https://example.invalid/kept-closed");
    zvp::UIApplicationShared::SetDesktopURLOpeningEnabled(true);
    showURL("zipvane:never-for-the-desktop");
    zvp::UIApplicationShared::SetDesktopURLOpeningEnabled(false);
    if (zvp::MainQueue::PendingCount() < before + 2) Fail("the links' completions are not waiting");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s LIBRARY KIT [ROW]\n", argv[0]);
        return 2;
    }
    const char* path = argv[1];
    // Each line out at once: a host that dies still shows how far it came.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    static const char* const kRows[] = {"toast", "splash", "url", "poster", "ticking"};
    if (argc == 3) {
        int failed = 0;
        for (const char* row : kRows) {
            std::printf("unload_host: row %s\n", row);
            std::fflush(stdout);
            const pid_t child = fork();
            if (child < 0) {
                std::perror("unload_host: fork");
                return 1;
            }
            // Its own process: the exit shows what the closed library left behind.
            if (child == 0) execl(argv[0], argv[0], argv[1], argv[2], row, static_cast<char*>(nullptr)), _exit(127);
            int status = 0;
            if (waitpid(child, &status, 0) != child) {
                std::perror("unload_host: waitpid");
                return 1;
            }
            if (WIFSIGNALED(status)) {
                std::printf("unload_host: row %s: killed by signal %d\n", row, WTERMSIG(status));
                failed = 1;
            } else if (WEXITSTATUS(status) != 0) {
                std::printf("unload_host: row %s: exit status %d\n", row, WEXITSTATUS(status));
                failed = 1;
            }
        }
        if (failed) return 1;
        std::printf("unload_host: every row started, used, closed and outlived the library\n");
        return 0;
    }
    const std::string row = argv[3];
    zvp::HostClock::SetFixedStep(true);
    zvp::Paths::SetBundleResourceDir(argv[2]);
    // Every drain of the main queue happens here: posts from other threads queue their
    // main-queue deliveries.
    zvp::MainQueue::BindMainThread();
    const size_t baseline = ObserverTotal();
    const int rounds = row == "poster" ? 4 : 2;

    for (int round = 1; round <= rounds && g_failures == 0; ++round) {
        std::printf("unload_host: %s, round %d\n", row.c_str(), round);
        Library library = Open(path);
        if (library.handle == nullptr || library.init == nullptr) return 1;
        if (row == "toast") {
            RowToast(library);
        } else if (row == "splash") {
            RowSplash(library);
        } else if (row == "url") {
            RowUrl(library);
        } else if (row == "poster") {
            library.init(nullptr, nullptr);
            // The poster posts what the framework observes on the main queue, and goes on
            // while the library is closed and after.
            std::atomic<bool> stop{false};
            std::atomic<int> posts{0};
            std::thread poster([&] {
                while (!stop) {
                    zvp::NotificationCenter::Default().Post(zvp::kDidBecomeActiveNotification);
                    ++posts;
                }
            });
            while (posts < 1000) std::this_thread::yield();
            Close(library, path, baseline);
            const int closedAt = posts;
            while (posts < closedAt + 1000) std::this_thread::yield();
            stop = true;
            poster.join();
        } else if (row == "ticking") {
            auto* ticking = Bind<Update>(library.handle, "_ZN12WyxExtension9WyxUpdateEf");
            if (ticking == nullptr) return 1;
            library.init(nullptr, nullptr);
            RunFrames(120, ticking);
        } else {
            std::printf("unload_host: no row %s\n", row.c_str());
            return 2;
        }
        if (ObserverTotal() <= baseline && row != "poster") Fail("the start-up added no observer");
        if (library.handle) Close(library, path, baseline);

        PostEverything();
        // Long enough for the toast's delay and the review window's time on screen.
        RunFrames(240);
        if (zvp::StoreReviewController::ReviewWindow()) Fail("the review window did not go");
        if (zvp::MainQueue::PendingCount() != 0) Fail("blocks stay on the main queue");
        if (!zvp::PlayerLayer::OnScreen().empty()) Fail("a movie stays on screen");
    }
    if (g_failures != 0)
        std::printf("unload_host: %s: %d failures\n", row.c_str(), g_failures);
    else
        std::printf("unload_host: %s: started, used, closed and outlived\n", row.c_str());
    std::fflush(stdout);
    return g_failures != 0;
}
