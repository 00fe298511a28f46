#pragma once
// The runtime's clock-driven dispatcher. Once per tick, on the main thread: per-frame
// callbacks by priority, interval timers kept per target, then the work other threads have
// queued for the main thread. Targets are opaque identities and are never retained.
#include <cstdarg>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "framework/netlib/Ref.h"

namespace netlib {

class Scheduler;
struct _nlArray;

typedef std::function<void(float)> ccSchedulerFunc;

// The repeat count that never ends: the largest unsigned 32-bit value minus 1. The largest
// value itself is an ordinary (very large) count.
constexpr unsigned int REPEAT_FOREVER = 4294967294u;

class Timer : public Ref {
public:
    void setupTimerWithInterval(float seconds, unsigned int repeat, float delay);
    void setAborted() { _aborted = true; }
    bool isAborted() const { return _aborted; }
    bool isExhausted() const;

    virtual void trigger(float dt) = 0;
    virtual void cancel() = 0;

    // Advances by dt and fires as often as the accumulated time allows. The first update
    // after scheduling only starts the timer.
    void update(float dt);

    float getInterval() const { return _interval; }
    void setInterval(float interval) { _interval = interval; }
    float getElapsed() const { return _elapsed; }
    unsigned int getTimesExecuted() const { return _timesExecuted; }

protected:
    Timer();

    Scheduler* _scheduler;
    float _elapsed;
    bool _runForever;
    bool _useDelay;
    unsigned int _timesExecuted;
    unsigned int _repeat;
    float _delay;
    float _interval;
    bool _aborted;
};

class TimerTargetSelector : public Timer {
public:
    TimerTargetSelector();

    bool initWithSelector(Scheduler* scheduler, SEL_SCHEDULE selector, Ref* target, float seconds, unsigned int repeat,
                          float delay);

    SEL_SCHEDULE getSelector() const { return _selector; }

    void trigger(float dt) override;
    void cancel() override;

protected:
    Ref* _target;
    SEL_SCHEDULE _selector;
};

class TimerTargetCallback : public Timer {
public:
    TimerTargetCallback();

    bool initWithCallback(Scheduler* scheduler, const ccSchedulerFunc& callback, void* target, const std::string& key,
                          float seconds, unsigned int repeat, float delay);

    const ccSchedulerFunc& getCallback() const { return _callback; }
    const std::string& getKey() const { return _key; }

    void trigger(float dt) override;
    void cancel() override;

protected:
    void* _target;
    ccSchedulerFunc _callback;
    std::string _key;
};

// A call queued for the main thread with pointer arguments. It frees its argument array,
// not what the pointers point to.
class SchedulerParam : public Ref {
public:
    typedef std::function<void(void**, int)> Function;

    // Stores first in slot 0 and the next count - 1 pointers of the list in slots 1 and on.
    // The result carries one reference, which belongs to the queue that takes it: nothing
    // goes to an autorelease pool, since worker threads build these.
    static SchedulerParam* create(const Function& function, uint64_t count, void* first, va_list args);

    ~SchedulerParam() override;

    void** args;
    uint64_t count;
    Function function;

private:
    SchedulerParam(const Function& function, void** args, uint64_t count);
};

struct _listEntry;
struct _hashSelectorEntry;
struct _hashUpdateEntry;

class Scheduler : public Ref {
public:
    static const int PRIORITY_SYSTEM;
    static const int PRIORITY_NON_SYSTEM_MIN;

    Scheduler();
    ~Scheduler() override;

    float getTimeScale() const { return _timeScale; }

    // The tick; main thread only.
    void update(float dt);

    void schedule(const ccSchedulerFunc& callback, void* target, float interval, unsigned int repeat, float delay,
                  bool paused, const std::string& key);
    void schedule(const ccSchedulerFunc& callback, void* target, float interval, bool paused, const std::string& key);
    void schedule(SEL_SCHEDULE selector, Ref* target, float interval, unsigned int repeat, float delay, bool paused);
    void schedule(SEL_SCHEDULE selector, Ref* target, float interval, bool paused);
    void schedulePerFrame(const ccSchedulerFunc& callback, void* target, int priority, bool paused);

    void unschedule(const std::string& key, void* target);
    void unschedule(SEL_SCHEDULE selector, Ref* target);
    void unscheduleUpdate(void* target);
    void unscheduleAllForTarget(void* target);
    void unscheduleAll();
    void unscheduleAllWithMinPriority(int minPriority);

    bool isScheduled(const std::string& key, const void* target) const;
    bool isScheduled(SEL_SCHEDULE selector, const Ref* target) const;

    void pauseTarget(void* target);
    void resumeTarget(void* target);
    bool isTargetPaused(void* target);
    std::set<void*> pauseAllTargets();
    std::set<void*> pauseAllTargetsWithMinPriority(int minPriority);
    void resumeTargets(const std::set<void*>& targetsToResume);

    // Callable from any thread: the work runs on the main thread in the next update, in the
    // order queued, functions before parameter calls.
    void performFunctionInMainThread(std::function<void()> function);
    // first and further pointer arguments, count of them in all; callers end the list with
    // a null pointer, which is not stored.
    void performFunctionWithParamInMainTheard(const SchedulerParam::Function& function, uint64_t count, void* first,
                                              ...);
    // Drops every queued call without running it.
    void removeAllFunctionsToBePerformedInMainThread();

private:
    void removeHashElement(_hashSelectorEntry* element);
    // Takes the timer at the index out of the target's list (and the target out of the hash
    // when it was its last timer), safely while the timer or the target is being run.
    void removeTimerAt(_hashSelectorEntry* element, long index);
    void removeUpdateFromHash(_listEntry* entry);
    void priorityIn(_listEntry** list, const ccSchedulerFunc& callback, void* target, int priority, bool paused);
    void appendIn(_listEntry** list, const ccSchedulerFunc& callback, void* target, bool paused);
    _hashSelectorEntry* timerEntryFor(void* target, bool paused);

    float _timeScale;

    _listEntry* _updatesNegList;
    _listEntry* _updates0List;
    _listEntry* _updatesPosList;
    _hashUpdateEntry* _hashForUpdates;
    std::vector<_listEntry*> _updateDeleteVector;

    _hashSelectorEntry* _hashForTimers;
    _hashSelectorEntry* _currentTarget;
    bool _currentTargetSalvaged;
    bool _updateHashLocked;

    std::vector<std::function<void()>> _functionsToPerform;
    std::vector<SchedulerParam*> _paramsToPerform;
    std::mutex _performMutex;
};

} // namespace netlib
