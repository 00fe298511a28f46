/*
 * Runs three kinds of work from one update call: per-frame callbacks in priority order, then
 * timers, then calls queued for the updating thread. Per-frame entries sit in three linked lists
 * (negative, zero and positive priority) with a hash from target to entry; timers sit in one array
 * per target, found through a second hash. Callbacks may schedule and unschedule while update
 * walks these structures, so removal then unlinks or retains what the walk still needs, and update
 * does the final freeing. Only the two queues are guarded by the mutex; the lists and hashes
 * belong to the thread that calls update.
 */
#include "framework/netlib/Scheduler.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <new>

#include <uthash.h>
#include <utlist.h>

#include "framework/netlib/nlArray.h"

namespace netlib {

// A per-frame callback, in one of the three priority lists.
struct _listEntry {
    // The DL_ list macros need links named prev and next; the first entry's prev points to the
    // last one, which makes appending cheap.
    _listEntry* prev;
    _listEntry* next;
    ccSchedulerFunc callback;
    void* target;
    int priority;
    bool paused;
    bool markedForDeletion;
};

// Finds a target's per-frame entry and the list it is in.
struct _hashUpdateEntry {
    // The address of the scheduler's head pointer, not the head itself, so that deleting the first
    // entry can move the head.
    _listEntry** list;
    _listEntry* entry;
    void* target;
    UT_hash_handle hh;
};

// A target's timers. Each timer's one reference is the array's.
struct _hashSelectorEntry {
    _nlArray* timers;
    void* target;
    // Signed, because removing the running timer at index 0 takes it to -1 before the walk's
    // increment brings it back to 0.
    int timerIndex;
    // Set only around a timer's update call, and null otherwise; removal compares against it to
    // know whether the timer is still on the call stack.
    Timer* currentTimer;
    // Holds for all timers of the target; a single timer cannot be paused by itself.
    bool paused;
    UT_hash_handle hh;
};

const int Scheduler::PRIORITY_SYSTEM = INT_MIN;
// One above the system priority, so pauseAllTargetsWithMinPriority given this bound leaves
// per-frame entries at INT_MIN running.
const int Scheduler::PRIORITY_NON_SYSTEM_MIN = PRIORITY_SYSTEM + 1;

// ---- Timer -----------------------------------------------------------------------------

Timer::Timer()
    : _scheduler(nullptr),
      _elapsed(-1.0f),
      _runForever(false),
      _useDelay(false),
      _timesExecuted(0),
      _repeat(0),
      _delay(0.0f),
      _interval(0.0f),
      _aborted(false)
{
}

void Timer::setupTimerWithInterval(float seconds, unsigned int repeat, float delay)
{
    // -1 means "not started": update tests for exactly this value, and its first call only starts
    // the clock.
    _elapsed = -1.0f;
    _interval = seconds;
    _delay = delay;
    _useDelay = _delay > 0.0f;
    _repeat = repeat;
    _runForever = _repeat == REPEAT_FOREVER;
    _timesExecuted = 0;
    _aborted = false;
}

bool Timer::isExhausted() const
{
    // The repeat count excludes the first firing, hence the strict comparison: repeat 0 fires
    // once, and repeat 2 is exhausted when _timesExecuted reaches 3.
    return !_runForever && _timesExecuted > _repeat;
}

void Timer::update(float dt)
{
    // The time step of the first update is dropped, since part of it may have passed before the
    // timer was scheduled.
    if (_elapsed == -1.0f) {
        _elapsed = 0.0f;
        _timesExecuted = 0;
        return;
    }

    _elapsed += dt;

    // The delay replaces the wait for the first firing only. With delay 1, interval 0.5 and 1.75
    // elapsed, the timer fires with 1, carries 0.75 over, fires again with 0.5 in the same update
    // and keeps 0.25.
    if (_useDelay) {
        if (_elapsed < _delay) {
            return;
        }
        trigger(_delay);
        _elapsed = _elapsed - _delay;
        _timesExecuted += 1;
        _useDelay = false;
        // With repeat 0 the delayed firing is the only one, so the timer must end here, before the
        // interval loop could fire it again.
        if (isExhausted()) {
            cancel();
            return;
        }
    }

    // An interval of 0 fires once per update with the time accumulated so far.
    float interval = (_interval > 0.0f) ? _interval : _elapsed;
    // A long step is caught up by several firings, each given the interval and not the step: with
    // interval 0.5 and 1.25 elapsed it fires twice and keeps 0.25. The abort test ends the loop as
    // soon as a callback unschedules its own timer.
    while (_elapsed >= interval && !_aborted) {
        trigger(interval);
        _elapsed -= interval;
        _timesExecuted += 1;
        if (isExhausted()) {
            cancel();
            break;
        }
        // Needed for interval 0 with a time step of 0: both sides of the loop test would then stay
        // 0 and the loop would not end.
        if (_elapsed <= 0.0f) {
            break;
        }
    }
}

// ---- TimerTargetSelector / TimerTargetCallback -----------------------------------------

TimerTargetSelector::TimerTargetSelector() : _target(nullptr), _selector(nullptr) {}

// The target is stored without being retained, so it must be unscheduled before it is destroyed,
// or a later trigger would call into a dead object.
bool TimerTargetSelector::initWithSelector(Scheduler* scheduler, SEL_SCHEDULE selector, Ref* target, float seconds,
                                           unsigned int repeat, float delay)
{
    _scheduler = scheduler;
    _target = target;
    _selector = selector;
    setupTimerWithInterval(seconds, repeat, delay);
    return true;
}

void TimerTargetSelector::trigger(float dt)
{
    if (_target != nullptr && _selector != nullptr) {
        (_target->*_selector)(dt);
    }
}

// Ends the timer through the scheduler, which drops the array's reference. As this is called from
// the timer's own update, the scheduler first retains it, so the members stay valid until update
// returns.
void TimerTargetSelector::cancel()
{
    _scheduler->unschedule(_selector, _target);
}

TimerTargetCallback::TimerTargetCallback() : _target(nullptr) {}

bool TimerTargetCallback::initWithCallback(Scheduler* scheduler, const ccSchedulerFunc& callback, void* target,
                                           const std::string& key, float seconds, unsigned int repeat, float delay)
{
    _scheduler = scheduler;
    _target = target;
    _callback = callback;
    _key = key;
    setupTimerWithInterval(seconds, repeat, delay);
    return true;
}

void TimerTargetCallback::trigger(float dt)
{
    // An empty std::function would throw when called; such a timer still counts its firings and
    // expires as usual.
    if (_callback) {
        _callback(dt);
    }
}

void TimerTargetCallback::cancel()
{
    _scheduler->unschedule(_key, _target);
}

// ---- SchedulerParam --------------------------------------------------------------------

SchedulerParam::SchedulerParam(const Function& fn, void** argArray, uint64_t argCount)
    : args(argArray), count(argCount), function(fn)
{
}

SchedulerParam::~SchedulerParam()
{
    // Frees only the array of pointers; what they point to stays with the caller.
    delete[] args;
}

// The count includes first, which arrives as a named parameter, so only count - 1 values are read
// from the list. Each must have been passed as a void*. With count 0, first is ignored and args
// stays null.
SchedulerParam* SchedulerParam::create(const Function& function, uint64_t count, void* first, va_list list)
{
    void** argArray = nullptr;
    if (count > 0) {
        argArray = new void*[count];
        argArray[0] = first;
        for (uint64_t i = 1; i < count; ++i) {
            argArray[i] = va_arg(list, void*);
        }
    }
    return new SchedulerParam(function, argArray, count);
}

// ---- Scheduler: construction -----------------------------------------------------------

Scheduler::Scheduler()
    : _timeScale(1.0f),
      _updatesNegList(nullptr),
      _updates0List(nullptr),
      _updatesPosList(nullptr),
      _hashForUpdates(nullptr),
      _hashForTimers(nullptr),
      _currentTarget(nullptr),
      _currentTargetSalvaged(false),
      _updateHashLocked(false)
{
    _functionsToPerform.reserve(30);
    _paramsToPerform.reserve(30);
}

Scheduler::~Scheduler()
{
    // Must come before the delete vector is emptied: if the scheduler's hash is still locked, the
    // entries removed here are added to that vector.
    unscheduleAll();
    for (_listEntry* entry : _updateDeleteVector) {
        delete entry;
    }
    _updateDeleteVector.clear();
    // Queued work is not run; the parameter calls' references are the queue's.
    std::lock_guard<std::mutex> lock(_performMutex);
    _functionsToPerform.clear();
    for (SchedulerParam* param : _paramsToPerform) {
        param->release();
    }
    _paramsToPerform.clear();
}

// ---- timers ----------------------------------------------------------------------------

_hashSelectorEntry* Scheduler::timerEntryFor(void* target, bool paused)
{
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(_hashForTimers, &target, element);
    if (element == nullptr) {
        // Zeroed memory leaves timers null, which is how the schedule methods recognise a new
        // entry, and currentTimer null. It must be released with std::free, as removeHashElement
        // does.
        element = static_cast<_hashSelectorEntry*>(std::calloc(1, sizeof(_hashSelectorEntry)));
        if (element == nullptr) {
            std::fputs("netlib: out of memory for a scheduler entry\n", stderr);
            std::abort();
        }
        // Set before the entry is added, because the hash takes its key from this field.
        element->target = target;
        HASH_ADD_PTR(_hashForTimers, target, element);
        // An existing entry keeps its paused state; only a new one takes the argument.
        element->paused = paused;
    }
    return element;
}

void Scheduler::schedule(const ccSchedulerFunc& callback, void* target, float interval, bool paused,
                         const std::string& key)
{
    schedule(callback, target, interval, REPEAT_FOREVER, 0.0f, paused, key);
}

void Scheduler::schedule(const ccSchedulerFunc& callback, void* target, float interval, unsigned int repeat,
                         float delay, bool paused, const std::string& key)
{
    // Without a target and a key the timer could never be unscheduled (not even by itself
    // when its repeats run out), so it would fire forever and outlive the scheduler.
    if (target == nullptr || key.empty()) {
        return;
    }
    _hashSelectorEntry* element = timerEntryFor(target, paused);

    if (element->timers == nullptr) {
        element->timers = nlArrayNew(10);
    } else {
        for (ssize_t i = 0; i < element->timers->num; ++i) {
            // One array can hold both kinds of timer; the cast yields null for a selector timer,
            // which is then passed over.
            auto* timer = dynamic_cast<TimerTargetCallback*>(element->timers->arr[i]);
            if (timer != nullptr && key == timer->getKey()) {
                // Scheduling a key again changes the interval only: the first callback, the repeat
                // count, the delay and the time already elapsed are kept.
                timer->setInterval(interval);
                return;
            }
        }
        nlArrayEnsureExtraCapacity(element->timers, 1);
    }

    auto* timer = new TimerTargetCallback();
    timer->initWithCallback(this, callback, target, key, interval, repeat, delay);
    nlArrayAppendObject(element->timers, timer);
    // Drops the creator's reference, so that the array's is the only one left and removal from the
    // array destroys the timer.
    timer->release();
}

void Scheduler::schedule(SEL_SCHEDULE selector, Ref* target, float interval, bool paused)
{
    schedule(selector, target, interval, REPEAT_FOREVER, 0.0f, paused);
}

void Scheduler::schedule(SEL_SCHEDULE selector, Ref* target, float interval, unsigned int repeat, float delay,
                         bool paused)
{
    if (target == nullptr || selector == nullptr) {
        return;
    }
    // The hash key is the address of the Ref part of the object. For a class with several bases,
    // pauseTarget and the other void* methods must be given this same address to find the entry.
    _hashSelectorEntry* element = timerEntryFor(target, paused);

    if (element->timers == nullptr) {
        element->timers = nlArrayNew(10);
    } else {
        for (ssize_t i = 0; i < element->timers->num; ++i) {
            auto* timer = dynamic_cast<TimerTargetSelector*>(element->timers->arr[i]);
            // The selector identifies a timer within its target, as the key does for callback
            // timers, so one target can have a given selector scheduled once at a time.
            if (timer != nullptr && selector == timer->getSelector()) {
                timer->setInterval(interval);
                return;
            }
        }
        nlArrayEnsureExtraCapacity(element->timers, 1);
    }

    auto* timer = new TimerTargetSelector();
    timer->initWithSelector(this, selector, target, interval, repeat, delay);
    nlArrayAppendObject(element->timers, timer);
    timer->release();
}

// Unlike the public methods this may free the element itself, when its last timer goes outside its
// own walk; callers must not touch the element afterwards.
void Scheduler::removeTimerAt(_hashSelectorEntry* element, long index)
{
    auto* timer = dynamic_cast<Timer*>(element->timers->arr[index]);
    // The update that is running this timer releases it once its update returns.
    if (timer == element->currentTimer && !timer->isAborted()) {
        // Removal from the array may drop the last reference while the timer's update is still on
        // the stack. The abort flag records this extra reference, so it is taken once and released
        // once.
        timer->retain();
        timer->setAborted();
    }
    nlArrayRemoveObjectAtIndex(element->timers, index, true);
    // Keeps the running walk from skipping the timer that moved into this slot.
    if (element->timerIndex >= index) {
        element->timerIndex--;
    }
    if (element->timers->num == 0) {
        if (_currentTarget == element) {
            // The walk in update still reads this element and its next link, so it is only flagged
            // here and freed once its timers are done.
            _currentTargetSalvaged = true;
        } else {
            removeHashElement(element);
        }
    }
}

void Scheduler::unschedule(const std::string& key, void* target)
{
    if (target == nullptr || key.empty()) {
        return;
    }
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(_hashForTimers, &target, element);
    if (element == nullptr) {
        return;
    }
    for (ssize_t i = 0; i < element->timers->num; ++i) {
        auto* timer = dynamic_cast<TimerTargetCallback*>(element->timers->arr[i]);
        if (timer == nullptr || key != timer->getKey()) {
            continue;
        }
        removeTimerAt(element, i);
        // Keys are unique within a target, so one match is enough; going on would also read an
        // element that may just have been freed.
        return;
    }
}

void Scheduler::unschedule(SEL_SCHEDULE selector, Ref* target)
{
    if (target == nullptr || selector == nullptr) {
        return;
    }
    // HASH_FIND_PTR reads the key through the address of a pointer variable, so the Ref pointer is
    // first converted to the void* form that was stored.
    void* key = target;
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(_hashForTimers, &key, element);
    if (element == nullptr) {
        return;
    }
    for (ssize_t i = 0; i < element->timers->num; ++i) {
        auto* timer = dynamic_cast<TimerTargetSelector*>(element->timers->arr[i]);
        if (timer == nullptr || selector != timer->getSelector()) {
            continue;
        }
        removeTimerAt(element, i);
        return;
    }
}

void Scheduler::removeHashElement(_hashSelectorEntry* element)
{
    // Unlinked first, since the hash links live inside the element that is freed below.
    HASH_DEL(_hashForTimers, element);
    nlArrayFree(element->timers);
    std::free(element);
}

bool Scheduler::isScheduled(const std::string& key, const void* target) const
{
    void* key_target = const_cast<void*>(target);
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(_hashForTimers, &key_target, element);
    if (element == nullptr || element->timers == nullptr) {
        return false;
    }
    for (ssize_t i = 0; i < element->timers->num; ++i) {
        auto* timer = dynamic_cast<TimerTargetCallback*>(element->timers->arr[i]);
        if (timer != nullptr && key == timer->getKey()) {
            return true;
        }
    }
    return false;
}

bool Scheduler::isScheduled(SEL_SCHEDULE selector, const Ref* target) const
{
    void* key_target = const_cast<Ref*>(target);
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(_hashForTimers, &key_target, element);
    if (element == nullptr || element->timers == nullptr) {
        return false;
    }
    for (ssize_t i = 0; i < element->timers->num; ++i) {
        auto* timer = dynamic_cast<TimerTargetSelector*>(element->timers->arr[i]);
        if (timer != nullptr && selector == timer->getSelector()) {
            return true;
        }
    }
    return false;
}

// ---- per-frame callbacks ---------------------------------------------------------------

void Scheduler::priorityIn(_listEntry** list, const ccSchedulerFunc& callback, void* target, int priority, bool paused)
{
    // Built with new, not calloc as the timer entries are, because it contains a std::function
    // that has to be constructed and destroyed.
    auto* listElement = new _listEntry{nullptr, nullptr, callback, target, priority, paused, false};

    // Before the first entry of strictly greater priority: equal priorities keep the order
    // in which they were scheduled.
    _listEntry* before = nullptr;
    for (_listEntry* element = *list; element != nullptr; element = element->next) {
        if (priority < element->priority) {
            before = element;
            break;
        }
    }
    if (before != nullptr) {
        DL_PREPEND_ELEM(*list, before, listElement);
    } else {
        DL_APPEND(*list, listElement);
    }

    auto* hashElement = new _hashUpdateEntry();
    hashElement->target = target;
    hashElement->list = list;
    hashElement->entry = listElement;
    HASH_ADD_PTR(_hashForUpdates, target, hashElement);
}

// Every entry in this list has priority 0, so appending alone keeps the scheduling order and no
// search is needed.
void Scheduler::appendIn(_listEntry** list, const ccSchedulerFunc& callback, void* target, bool paused)
{
    auto* listElement = new _listEntry{nullptr, nullptr, callback, target, 0, paused, false};
    DL_APPEND(*list, listElement);

    auto* hashElement = new _hashUpdateEntry();
    hashElement->target = target;
    hashElement->list = list;
    hashElement->entry = listElement;
    HASH_ADD_PTR(_hashForUpdates, target, hashElement);
}

void Scheduler::schedulePerFrame(const ccSchedulerFunc& callback, void* target, int priority, bool paused)
{
    // Per-frame entries are found and removed by target; a null one could never be removed.
    if (target == nullptr) {
        return;
    }
    _hashUpdateEntry* hashElement = nullptr;
    HASH_FIND_PTR(_hashForUpdates, &target, hashElement);
    if (hashElement != nullptr) {
        // The same priority keeps the first callback (and its paused state).
        if (hashElement->entry->priority == priority) {
            return;
        }
        // The hash holds one per-frame entry per target, and a new priority means a new place or
        // even another list, so the old entry goes first and the new callback and paused state
        // take effect.
        unscheduleUpdate(target);
    }

    if (priority == 0) {
        appendIn(&_updates0List, callback, target, paused);
    } else if (priority < 0) {
        priorityIn(&_updatesNegList, callback, target, priority, paused);
    } else {
        priorityIn(&_updatesPosList, callback, target, priority, paused);
    }
}

void Scheduler::removeUpdateFromHash(_listEntry* entry)
{
    _hashUpdateEntry* element = nullptr;
    // Copied because the lookup needs the address of a pointer variable, and read while the entry
    // still exists.
    void* target = entry->target;
    HASH_FIND_PTR(_hashForUpdates, &target, element);
    if (element == nullptr) {
        return;
    }
    DL_DELETE(*element->list, element->entry);
    if (!_updateHashLocked) {
        delete element->entry;
    } else {
        // The walk in progress may hold a link to it: it stays allocated, unlinked and
        // marked until the end of this update.
        element->entry->markedForDeletion = true;
        // The lock flag is set during the timer walk too, so an entry removed by a timer's
        // callback also waits here.
        _updateDeleteVector.push_back(element->entry);
    }
    HASH_DEL(_hashForUpdates, element);
    delete element;
}

void Scheduler::unscheduleUpdate(void* target)
{
    if (target == nullptr) {
        return;
    }
    _hashUpdateEntry* element = nullptr;
    HASH_FIND_PTR(_hashForUpdates, &target, element);
    if (element != nullptr) {
        removeUpdateFromHash(element->entry);
    }
}

// ---- unscheduling in bulk --------------------------------------------------------------

void Scheduler::unscheduleAll()
{
    unscheduleAllWithMinPriority(PRIORITY_SYSTEM);
}

// The priority bound applies to the per-frame lists; timers have no priority and are removed for
// every target. With bound -10, the list walk leaves an entry at -20 and removes one at -5 and all
// at 0 or above.
void Scheduler::unscheduleAllWithMinPriority(int minPriority)
{
    _hashSelectorEntry* element = _hashForTimers;
    while (element != nullptr) {
        // Read before the call, because unscheduling the target normally frees this element.
        _hashSelectorEntry* next = static_cast<_hashSelectorEntry*>(element->hh.next);
        unscheduleAllForTarget(element->target);
        element = next;
    }

    _listEntry* entry = nullptr;
    _listEntry* tmp = nullptr;
    if (minPriority < 0) {
        DL_FOREACH_SAFE(_updatesNegList, entry, tmp)
        {
            if (entry->priority >= minPriority) {
                unscheduleUpdate(entry->target);
            }
        }
    }
    if (minPriority <= 0) {
        DL_FOREACH_SAFE(_updates0List, entry, tmp)
        {
            unscheduleUpdate(entry->target);
        }
    }
    // Needs no guard on the bound: every entry here has a priority above 0, so a bound of 0 or
    // less takes them all.
    DL_FOREACH_SAFE(_updatesPosList, entry, tmp)
    {
        if (entry->priority >= minPriority) {
            unscheduleUpdate(entry->target);
        }
    }
}

void Scheduler::unscheduleAllForTarget(void* target)
{
    if (target == nullptr) {
        return;
    }
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(_hashForTimers, &target, element);
    if (element != nullptr) {
        // The running timer may already have been unscheduled, and then it is no longer in the
        // array and has its extra reference. Retaining it again would leak it, as update releases
        // it once.
        if (element->currentTimer != nullptr && nlArrayContainsObject(element->timers, element->currentTimer) &&
            !element->currentTimer->isAborted()) {
            element->currentTimer->retain();
            element->currentTimer->setAborted();
        }
        nlArrayRemoveAllObjects(element->timers);
        if (_currentTarget == element) {
            _currentTargetSalvaged = true;
        } else {
            removeHashElement(element);
        }
    }
    // Runs even when the target has no timers, since a target may have only a per-frame callback.
    unscheduleUpdate(target);
}

// ---- pausing ---------------------------------------------------------------------------

void Scheduler::pauseTarget(void* target)
{
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(_hashForTimers, &target, element);
    if (element != nullptr) {
        element->paused = true;
    }
    _hashUpdateEntry* elementUpdate = nullptr;
    HASH_FIND_PTR(_hashForUpdates, &target, elementUpdate);
    if (elementUpdate != nullptr) {
        elementUpdate->entry->paused = true;
    }
}

void Scheduler::resumeTarget(void* target)
{
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(_hashForTimers, &target, element);
    if (element != nullptr) {
        element->paused = false;
    }
    _hashUpdateEntry* elementUpdate = nullptr;
    HASH_FIND_PTR(_hashForUpdates, &target, elementUpdate);
    if (elementUpdate != nullptr) {
        elementUpdate->entry->paused = false;
    }
}

// The timers' flag answers when the target has timers; the per-frame flag counts only without
// them. The two can differ, as each schedule call passes its own paused value. An unknown target
// counts as not paused.
bool Scheduler::isTargetPaused(void* target)
{
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(_hashForTimers, &target, element);
    if (element != nullptr) {
        return element->paused;
    }
    _hashUpdateEntry* elementUpdate = nullptr;
    HASH_FIND_PTR(_hashForUpdates, &target, elementUpdate);
    if (elementUpdate != nullptr) {
        return elementUpdate->entry->paused;
    }
    return false;
}

std::set<void*> Scheduler::pauseAllTargets()
{
    return pauseAllTargetsWithMinPriority(PRIORITY_SYSTEM);
}

// Returns the targets for a later resumeTargets. The set merges a target that has both timers and
// a per-frame entry, and it includes those that were paused before the call, so resuming the set
// wakes them as well.
std::set<void*> Scheduler::pauseAllTargetsWithMinPriority(int minPriority)
{
    std::set<void*> idsWithSelectors;

    for (_hashSelectorEntry* element = _hashForTimers; element != nullptr;
         element = static_cast<_hashSelectorEntry*>(element->hh.next)) {
        element->paused = true;
        idsWithSelectors.insert(element->target);
    }

    _listEntry* entry = nullptr;
    if (minPriority < 0) {
        DL_FOREACH(_updatesNegList, entry)
        {
            if (entry->priority >= minPriority) {
                entry->paused = true;
                idsWithSelectors.insert(entry->target);
            }
        }
    }
    if (minPriority <= 0) {
        DL_FOREACH(_updates0List, entry)
        {
            entry->paused = true;
            idsWithSelectors.insert(entry->target);
        }
    }
    DL_FOREACH(_updatesPosList, entry)
    {
        if (entry->priority >= minPriority) {
            entry->paused = true;
            idsWithSelectors.insert(entry->target);
        }
    }
    return idsWithSelectors;
}

void Scheduler::resumeTargets(const std::set<void*>& targetsToResume)
{
    // The pointers serve only as lookup keys and are not followed, so a target unscheduled since
    // the pause is just not found.
    for (void* target : targetsToResume) {
        resumeTarget(target);
    }
}

// ---- main-thread queues ----------------------------------------------------------------

void Scheduler::performFunctionInMainThread(std::function<void()> function)
{
    // Held for the push alone; the function runs later, in the thread that calls update.
    std::lock_guard<std::mutex> lock(_performMutex);
    _functionsToPerform.push_back(std::move(function));
}

void Scheduler::performFunctionWithParamInMainTheard(const SchedulerParam::Function& function, uint64_t count,
                                                     void* first, ...)
{
    va_list args;
    va_start(args, first);
    {
        std::lock_guard<std::mutex> lock(_performMutex);
        // The pointers are copied out now, because the argument list is valid only until this call
        // returns. What they point to must live until the queued call has run.
        _paramsToPerform.push_back(SchedulerParam::create(function, count, first, args));
    }
    va_end(args);
}

void Scheduler::removeAllFunctionsToBePerformedInMainThread()
{
    std::lock_guard<std::mutex> lock(_performMutex);
    _functionsToPerform.clear();
    // The queue holds the only reference of each dropped call.
    for (SchedulerParam* param : _paramsToPerform) {
        param->release();
    }
    _paramsToPerform.clear();
}

// ---- the tick --------------------------------------------------------------------------

void Scheduler::update(float dt)
{
    // From here until the walks end, removed per-frame entries are kept in the delete vector
    // instead of being freed.
    _updateHashLocked = true;

    if (_timeScale != 1.0f) {
        // Scales per-frame callbacks and timers alike: with scale 0.5, a step of 0.02 reaches both
        // as 0.01.
        dt *= _timeScale;
    }

    // The next link is read before each call, so a callback may remove its own entry; an
    // entry it removes further on stays linked from here but is marked and skipped.
    _listEntry* entry = nullptr;
    _listEntry* tmp = nullptr;
    DL_FOREACH_SAFE(_updatesNegList, entry, tmp)
    {
        if (!entry->paused && !entry->markedForDeletion) {
            entry->callback(dt);
        }
    }
    DL_FOREACH_SAFE(_updates0List, entry, tmp)
    {
        if (!entry->paused && !entry->markedForDeletion) {
            entry->callback(dt);
        }
    }
    DL_FOREACH_SAFE(_updatesPosList, entry, tmp)
    {
        if (!entry->paused && !entry->markedForDeletion) {
            entry->callback(dt);
        }
    }

    for (_hashSelectorEntry* elt = _hashForTimers; elt != nullptr;) {
        _currentTarget = elt;
        _currentTargetSalvaged = false;

        if (!_currentTarget->paused) {
            // The count is read anew on each pass, so a timer that a callback adds to this target
            // is reached in the same walk; its first update only starts its clock.
            for (elt->timerIndex = 0; elt->timerIndex < elt->timers->num; ++(elt->timerIndex)) {
                elt->currentTimer = static_cast<Timer*>(elt->timers->arr[elt->timerIndex]);
                elt->currentTimer->update(dt);
                if (elt->currentTimer->isAborted()) {
                    // The reference that unscheduling took while the timer was running.
                    elt->currentTimer->release();
                }
                elt->currentTimer = nullptr;
            }
        }

        // Read after the timers have run, as their callbacks may have removed the element that
        // followed, and before this one may be freed below.
        elt = static_cast<_hashSelectorEntry*>(elt->hh.next);

        // The count is tested again because a callback may empty the target and then schedule on
        // it anew; the element is then still in use.
        if (_currentTargetSalvaged && _currentTarget->timers->num == 0) {
            removeHashElement(_currentTarget);
        }
    }

    // No list walk is in progress any more, so nothing holds a link to these entries.
    for (_listEntry* deleted : _updateDeleteVector) {
        delete deleted;
    }
    _updateDeleteVector.clear();

    _updateHashLocked = false;
    // From here on, queued work that unschedules a target's last timer frees its element at once,
    // since no walk would do it later.
    _currentTarget = nullptr;

    // Copied out under the lock and run without it, so queued work may queue more (for the
    // next update) without a deadlock.
    std::vector<std::function<void()>> functions;
    std::vector<SchedulerParam*> params;
    {
        std::lock_guard<std::mutex> lock(_performMutex);
        if (!_functionsToPerform.empty()) {
            functions.swap(_functionsToPerform);
            _functionsToPerform.reserve(30);
        }
    }
    for (const auto& function : functions) {
        function();
    }

    {
        // Taken only after the plain functions have run, so a parameter call queued by one of them
        // still runs in this update.
        std::lock_guard<std::mutex> lock(_performMutex);
        if (!_paramsToPerform.empty()) {
            params.swap(_paramsToPerform);
            _paramsToPerform.reserve(30);
        }
    }
    for (SchedulerParam* param : params) {
        if (param->function) {
            param->function(param->args, static_cast<int>(param->count));
        }
        // The queue's reference moved here with the swap; dropping it frees the call and its
        // argument array, so the function must not keep the args pointer.
        param->release();
    }
}

} // namespace netlib
