// A host that holds the platform library, as the game's program does, opens the framework at
// run time, starts it and uses a service, then closes it again and goes on living: the
// platform posts the notifications the framework observed, the run loop drains the main
// queue and fires its timers, and main returns (the platform's statics are destroyed at
// exit). Whatever the framework left in the platform with its code would be called there,
// after that code is gone.
//
// The entry points are bound by name; the C++ ones by their mangled names, with their types
// taken from the installed headers (no call links the library).
//
// Usage: unload_host LIBRARY
#include <dlfcn.h>

#include <cstdio>
#include <string>
#include <vector>

#include "framework/core/App.h"
#include "framework/core/Exports.h"
#include "framework/services/RateApp.h"
#include "platform/dispatch/MainQueue.h"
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

size_t ObserverTotal() {
    size_t total = 0;
    for (const Posted& p : Notifications()) total += zvp::NotificationCenter::Default().ObserverCount(p.name);
    return total;
}

bool IsLoaded(const char* path) {
    void* handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    dlclose(handle);
    return true;
}

void RunFrames(int frames) {
    for (int i = 0; i < frames; ++i) {
        zvp::HostClock::BeginFrame();
        zvp::RunLoop::Main().RunOnce();
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s LIBRARY\n", argv[0]);
        return 2;
    }
    const char* library = argv[1];
    // Each line out at once: a host that dies still shows how far it came.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    zvp::HostClock::SetFixedStep(true);
    // The store shows its review window, so the rating prompt hangs its monitor on a window
    // of the platform's.
    zvp::StoreReviewController::SetPresentsReviewWindow(true, 1.0);
    const size_t baseline = ObserverTotal();

    for (int round = 1; round <= 2; ++round) {
        void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            std::printf("unload_host: cannot open %s: %s\n", library, dlerror());
            return 1;
        }
        auto* init = Bind<decltype(__wyx_c_ios_init)>(handle, "__wyx_c_ios_init");
        auto* rateApp = Bind<decltype(WyxExtension::IOS_RateApp)>(handle, "_ZN12WyxExtension11IOS_RateAppEv");
        auto* showToast = Bind<decltype(WyxExtension::IOS_showToast)>(
            handle, "_ZN12WyxExtension13IOS_showToastERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEff");
        if (init == nullptr || rateApp == nullptr || showToast == nullptr) return 1;

        std::printf("unload_host: round %d\n", round);
        init(nullptr, nullptr);
        rateApp();
        showToast("3 laps", 2.0f, 1.0f);
        if (ObserverTotal() <= baseline) Fail("the start-up added no observer");
        if (!zvp::StoreReviewController::ReviewWindow()) Fail("the review window is not up");
        if (zvp::MainQueue::PendingCount() == 0) Fail("the toast queued nothing");

        if (dlclose(handle) != 0) Fail(std::string("dlclose failed: ") + dlerror());
        if (IsLoaded(library)) Fail("the library stays loaded after dlclose");
        if (ObserverTotal() != baseline)
            Fail("the framework's observers stay after it is unloaded: " + ObserverCounts());

        for (const Posted& p : Notifications()) zvp::NotificationCenter::Default().Post(p.name, p.object, p.userInfo);
        // Long enough for the toast's delay and the review window's time on screen.
        RunFrames(240);
        if (zvp::StoreReviewController::ReviewWindow()) Fail("the review window did not go");
        if (zvp::MainQueue::PendingCount() != 0) Fail("blocks stay on the main queue");
    }
    if (g_failures != 0)
        std::printf("unload_host: %d failures\n", g_failures);
    else
        std::printf("unload_host: started, used, closed and outlived twice\n");
    std::fflush(stdout);
    return g_failures != 0;
}
