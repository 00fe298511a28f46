#include "platform/runloop/RunLoop.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/dispatch/MainQueue.h"
#include "platform/time/HostClock.h"

namespace zvp {
namespace {

constexpr double kMinInterval = 0.0001;
// See the main queue: an instant that falls on a fixed-step frame is due in that frame.
constexpr double kRunLoopDueSlack = 1e-6;

struct TurnEnd {
    uint64_t id;
    RunLoop::TurnEndObserver block;
    bool removed = false;
};

// Made when the platform library loads, not on first use, so that it is destroyed after every
// library that depends on this one (a library's observers go with its own teardown).
struct TurnEnds {
    // Held while the observers run: a removal from another thread waits for them; the
    // thread that runs them may remove one (itself included) from inside.
    std::recursive_mutex lock;
    std::vector<std::unique_ptr<TurnEnd>> observers;
    const TurnEnd* running = nullptr;
    uint64_t nextId = 1;
};
TurnEnds g_turnEnds;

void EndTurn() {
    std::lock_guard guard(g_turnEnds.lock);
    auto& observers = g_turnEnds.observers;
    // By index: an observer may add another, which then runs in this turn too.
    for (size_t i = 0; i < observers.size(); ++i) {
        TurnEnd* observer = observers[i].get();
        if (observer->removed) continue;
        g_turnEnds.running = observer;
        observer->block();
        g_turnEnds.running = nullptr;
    }
    std::vector<std::unique_ptr<TurnEnd>> removed;
    for (auto& observer : observers)
        if (observer->removed) removed.push_back(std::move(observer));
    std::erase(observers, nullptr);
}

} // namespace

Timer::Timer(double interval, bool repeats, Callback callback, double start)
    : interval_(interval), repeats_(repeats), callback_(std::move(callback)), start_(start) {}

std::shared_ptr<Timer> Timer::Scheduled(double interval, bool repeats, Callback callback) {
    if (!(interval >= kMinInterval)) interval = kMinInterval; // also catches NaN
    std::shared_ptr<Timer> t(new Timer(interval, repeats, std::move(callback), HostClock::Now()));
    if (MainQueue::IsOtherThread()) {
        // The run loop belongs to the main thread; a timer made elsewhere joins it there
        // rather than racing the tick.
        MainQueue::Async([t] { RunLoop::Main().AddTimer(t); });
    } else {
        RunLoop::Main().AddTimer(t);
    }
    return t;
}

void Timer::Invalidate() {
    if (!valid_) return;
    valid_ = false;
    // Released outside the member, in case the callback owns the last reference to us.
    Callback dead = std::move(callback_);
    callback_ = nullptr;
}

double Timer::FireDate() const { return start_ + static_cast<double>(nextIndex_) * interval_; }

void Timer::Fire() {
    if (!valid_) return;
    Callback cb = callback_; // the callback may invalidate (and release) itself
    if (cb) cb(*this);
    if (!repeats_) Invalidate();
}

RunLoop& RunLoop::Main() {
    static RunLoop* loop = new RunLoop();
    return *loop;
}

void RunLoop::AddTimer(const std::shared_ptr<Timer>& timer) {
    if (!timer || !timer->IsValid()) return;
    if (std::find(timers_.begin(), timers_.end(), timer) == timers_.end()) timers_.push_back(timer);
}

size_t RunLoop::RunOnce() {
    size_t ran = MainQueue::Drain();
    const double now = HostClock::Now() + kRunLoopDueSlack;

    // Timers added by callbacks wait for the next tick.
    std::vector<std::shared_ptr<Timer>> due;
    for (const auto& t : timers_) {
        if (t->IsValid() && t->FireDate() <= now) due.push_back(t);
    }
    std::stable_sort(due.begin(), due.end(),
                     [](const auto& a, const auto& b) { return a->FireDate() < b->FireDate(); });
    for (const auto& t : due) {
        if (!t->IsValid()) continue; // invalidated by an earlier callback of this tick
        if (t->repeats_) {
            // Next instant strictly in the future; missed instants are skipped, not queued.
            const uint64_t least = t->nextIndex_ + 1;
            const double elapsed = now - t->start_;
            uint64_t k = static_cast<uint64_t>(std::floor(elapsed / t->interval_)) + 1;
            if (k < least) k = least;
            while (k > least && t->start_ + static_cast<double>(k - 1) * t->interval_ > now) --k;
            while (t->start_ + static_cast<double>(k) * t->interval_ <= now) ++k;
            t->nextIndex_ = k;
        }
        t->Fire();
        ++ran;
    }
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [](const auto& t) { return !t->IsValid(); }),
                  timers_.end());
    EndTurn();
    return ran;
}

uint64_t RunLoop::AddTurnEndObserver(TurnEndObserver observer) {
    std::lock_guard guard(g_turnEnds.lock);
    const uint64_t id = g_turnEnds.nextId++;
    if (observer) g_turnEnds.observers.push_back(std::make_unique<TurnEnd>(TurnEnd{id, std::move(observer)}));
    return id;
}

void RunLoop::RemoveTurnEndObserver(uint64_t id) {
    std::unique_ptr<TurnEnd> gone; // destroyed once the lock is let go
    std::lock_guard guard(g_turnEnds.lock);
    auto& observers = g_turnEnds.observers;
    for (auto& observer : observers)
        if (observer->id == id) observer->removed = true;
    // From inside a turn's end (this thread's, since the lock is held), that turn's end
    // erases it once its observers have run.
    if (g_turnEnds.running) return;
    for (auto& observer : observers)
        if (observer->removed) gone = std::move(observer);
    std::erase(observers, nullptr);
}

size_t RunLoop::TurnEndObserverCount() {
    std::lock_guard guard(g_turnEnds.lock);
    return static_cast<size_t>(std::count_if(g_turnEnds.observers.begin(), g_turnEnds.observers.end(),
                                             [](const auto& observer) { return !observer->removed; }));
}

size_t RunLoop::TimerCount() const {
    size_t n = 0;
    for (const auto& t : timers_) n += t->IsValid() ? 1 : 0;
    return n;
}

double RunLoop::NextTimerDate() const {
    double best = -1.0;
    for (const auto& t : timers_) {
        if (t->IsValid() && (best < 0.0 || t->FireDate() < best)) best = t->FireDate();
    }
    return best;
}

void RunLoop::RemoveAllTimers() {
    std::vector<std::shared_ptr<Timer>> all;
    all.swap(timers_);
    for (const auto& t : all) t->Invalidate();
}

} // namespace zvp
