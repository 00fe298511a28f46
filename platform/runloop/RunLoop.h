#pragma once
// The main run loop and its timers. One tick of the loop drains the main queue, then fires
// every timer that is due, each at most once per tick (a timer that missed several of its
// instants fires once and moves on to its next instant in the future, as run-loop timers
// do). All of it runs on the main thread; times are host-clock seconds.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zvp {

class Timer {
public:
    using Callback = std::function<void(Timer&)>;

    // A timer on the main run loop, first due `interval` seconds from now, repeating every
    // `interval` seconds when `repeats`. The run loop keeps it until it is invalidated (a
    // one-shot timer invalidates itself after firing). Intervals below 0.1 ms count as 0.1 ms.
    // Made on another thread, it joins the main run loop at the next drain of the main queue.
    static std::shared_ptr<Timer> Scheduled(double interval, bool repeats, Callback callback);

    // Stops the timer for good and lets the run loop drop it; its callback (and what the
    // callback captured) is released. Safe from inside the callback.
    void Invalidate();
    bool IsValid() const { return valid_; }

    double Interval() const { return interval_; }
    bool Repeats() const { return repeats_; }
    // Host-clock time of the next firing.
    double FireDate() const;

    // Runs the callback now, out of schedule; a one-shot timer is then invalidated.
    void Fire();

private:
    friend class RunLoop;
    Timer(double interval, bool repeats, Callback callback, double start);

    double interval_;
    bool repeats_;
    bool valid_ = true;
    Callback callback_;
    // Instants are start + k * interval, computed afresh each time so that rounding never
    // accumulates over a long run.
    double start_;
    uint64_t nextIndex_ = 1;
};

class RunLoop {
public:
    static RunLoop& Main();

    void AddTimer(const std::shared_ptr<Timer>& timer);

    // One tick: drain the main queue, fire the due timers in order of their instants, then
    // end the turn (below). Returns the number of blocks and timer callbacks run.
    size_t RunOnce();

    // What runs at the end of every turn of the main run loop, after its timers, in the order
    // added: where the objects autoreleased during the turn are released (a library drains
    // its autorelease pool here). Any thread may add and remove. Once the removal returns the
    // observer is not called again: a removal from another thread waits for a turn's end
    // under way, and one from inside the observer itself lets it finish first. Its block is
    // destroyed by the removal, or as the turn's end under way finishes. Adding and removing make nothing that
    // stays: a library unloaded with the platform library leaves nothing behind.
    using TurnEndObserver = std::function<void()>;
    static uint64_t AddTurnEndObserver(TurnEndObserver observer);
    static void RemoveTurnEndObserver(uint64_t id);
    static size_t TurnEndObserverCount();

    // Timers still scheduled.
    size_t TimerCount() const;
    // Host-clock time of the earliest timer instant, or a negative value when none.
    double NextTimerDate() const;

    // Invalidates and drops every timer (tests, application teardown).
    void RemoveAllTimers();

private:
    std::vector<std::shared_ptr<Timer>> timers_;
};

} // namespace zvp
