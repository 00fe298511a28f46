#include "platform/app/Application.h"

#include <csignal>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <mutex>
#include <utility>
#include <vector>

#include "platform/dispatch/MainQueue.h"
#include "platform/runloop/RunLoop.h"
#include "platform/time/HostClock.h"

namespace zvp {
namespace {

struct Observers {
    std::mutex lock;
    int nextId = 1;
    std::vector<std::pair<int, Application::Observer>> list;
};

Observers& TheObservers() {
    static Observers* o = new Observers();
    return *o;
}

Application* gShared = nullptr;
volatile std::sig_atomic_t gSignalQuit = 0;

// Large blocks in mappings of their own, whatever size was freed before. Left to itself the
// allocator raises its threshold to the largest mapped block freed so far (a texture's pixels
// during loading), and from then on takes every block below it from the heap: the GL
// driver's 1 MiB upload blocks, taken and freed all through a race, then leave the heap a
// little larger each time, its free space resident for good. A freed mapping goes back to
// the system at once. The heap's top is given back only beyond 1 MiB free, so that small
// blocks taken and freed every frame do not move it up and down.
void KeepLargeBlocksMapped() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024);
#endif
}

} // namespace

Application::Application(std::unique_ptr<ApplicationDelegate> delegate) : delegate_(std::move(delegate)) {}

Application* Application::Shared() { return gShared; }

int Application::AddObserver(Observer observer) {
    Observers& o = TheObservers();
    std::lock_guard<std::mutex> g(o.lock);
    const int id = o.nextId++;
    o.list.emplace_back(id, std::move(observer));
    return id;
}

void Application::RemoveObserver(int id) {
    Observers& o = TheObservers();
    std::lock_guard<std::mutex> g(o.lock);
    for (auto it = o.list.begin(); it != o.list.end(); ++it) {
        if (it->first == id) {
            o.list.erase(it);
            return;
        }
    }
}

void Application::Notify(ApplicationEvent event) {
    if (delegate_) {
        switch (event) {
        case ApplicationEvent::DidFinishLaunching: delegate_->DidFinishLaunching(*this); break;
        case ApplicationEvent::WillResignActive: delegate_->WillResignActive(*this); break;
        case ApplicationEvent::DidEnterBackground: delegate_->DidEnterBackground(*this); break;
        case ApplicationEvent::WillEnterForeground: delegate_->WillEnterForeground(*this); break;
        case ApplicationEvent::DidBecomeActive: delegate_->DidBecomeActive(*this); break;
        case ApplicationEvent::WillTerminate: delegate_->WillTerminate(*this); break;
        }
    }
    // A snapshot, so an observer may add or remove observers while being told.
    std::vector<std::pair<int, Observer>> snapshot;
    {
        Observers& o = TheObservers();
        std::lock_guard<std::mutex> g(o.lock);
        snapshot = o.list;
    }
    for (auto& [id, fn] : snapshot) {
        if (fn) fn(event);
    }
}

bool Application::ResignActive() {
    if (state_ != ApplicationState::Active) return false;
    state_ = ApplicationState::Inactive;
    Notify(ApplicationEvent::WillResignActive);
    return true;
}

bool Application::EnterBackground() {
    if (state_ == ApplicationState::Background) return false;
    if (state_ == ApplicationState::Active) ResignActive();
    state_ = ApplicationState::Background;
    Notify(ApplicationEvent::DidEnterBackground);
    return true;
}

bool Application::EnterForeground() {
    if (state_ != ApplicationState::Background) return false;
    state_ = ApplicationState::Inactive;
    Notify(ApplicationEvent::WillEnterForeground);
    return true;
}

bool Application::BecomeActive() {
    if (state_ == ApplicationState::Active) return false;
    if (state_ == ApplicationState::Background) EnterForeground();
    state_ = ApplicationState::Active;
    Notify(ApplicationEvent::DidBecomeActive);
    return true;
}

void Application::Quit(int exitStatus) {
    if (!quit_) exitStatus_ = exitStatus;
    quit_ = true;
}

bool Application::IsQuitting() const { return quit_ || gSignalQuit != 0; }

void Application::QuitFromSignal() { gSignalQuit = 1; }

int ApplicationMain(std::unique_ptr<ApplicationDelegate> delegate, const ApplicationRunOptions& options) {
    KeepLargeBlocksMapped();
    MainQueue::BindMainThread();
    gSignalQuit = 0;
    auto app = std::unique_ptr<Application>(new Application(std::move(delegate)));
    gShared = app.get();

    app->Notify(ApplicationEvent::DidFinishLaunching);
    if (!app->IsQuitting()) app->BecomeActive();

    const bool fixed = HostClock::IsFixedStep();
    double start = HostClock::Now();
    uint64_t tick = 0;
    for (; !app->IsQuitting() && (options.frameLimit == 0 || tick < options.frameLimit); ++tick) {
        app->tick_ = tick;
        // The launch has the clock's first frame to itself; every tick, the first included,
        // begins the next one, so a frame timer started at launch is due in the first tick.
        if (!fixed) {
            // Real time: no tick begins before its 1/60 s slot, and none sleeps past its end.
            // The slots stay on one grid, so the host's late wake-ups do not add up and the
            // frame timer keeps 60 ticks a second; after a stall the grid starts again from
            // now rather than rushing ticks to catch up.
            double slot = start + static_cast<double>(tick + 1) * HostClock::kFrameSeconds;
            const double now = HostClock::Now();
            if (now - slot > HostClock::kFrameSeconds) {
                start = now - static_cast<double>(tick + 1) * HostClock::kFrameSeconds;
                slot = now;
            }
            if (slot > now) HostClock::Sleep(slot - now);
            HostClock::SetTickDeadline(slot + HostClock::kFrameSeconds);
        }
        HostClock::BeginFrame();
        if (options.beforeTick) options.beforeTick(*app, tick);
        RunLoop::Main().RunOnce();
        if (options.afterTick) options.afterTick(*app, tick);
        HostClock::SetTickDeadline(-1.0);
    }
    app->tick_ = tick;

    app->Notify(ApplicationEvent::WillTerminate);
    const int status = app->exitStatus_;
    // Timers and queued blocks may hold on to what the delegate owns; they go first, and
    // again after the delegate in case its teardown queued more.
    RunLoop::Main().RemoveAllTimers();
    MainQueue::Reset();
    app->delegate_.reset();
    RunLoop::Main().RemoveAllTimers();
    MainQueue::Reset();
    gShared = nullptr;
    gSignalQuit = 0;
    return status;
}

} // namespace zvp
