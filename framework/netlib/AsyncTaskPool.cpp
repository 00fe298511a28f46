#include "framework/netlib/AsyncTaskPool.h"

#include "framework/netlib/Log.h"
#include "framework/netlib/Scheduler.h"

namespace netlib {

namespace {

std::mutex g_poolCreation;

// Guards the completion scheduler: a worker holds it while queuing, so the scheduler cannot
// be released under it.
std::mutex g_completionMutex;
Scheduler* g_completionScheduler = nullptr;

void deliverCompletion(const AsyncTaskPool::ThreadTasks::AsyncTaskCallBack& callBack)
{
    {
        std::lock_guard<std::mutex> lock(g_completionMutex);
        if (g_completionScheduler != nullptr) {
            g_completionScheduler->performFunctionInMainThread(
                [callBack]() { callBack.callback(callBack.callbackParam); });
            return;
        }
    }
    // Logged without the lock: the log line may create the network manager, which
    // registers its scheduler here.
    log("AsyncTaskPool: no scheduler for a completion, dropped");
}

} // namespace

std::atomic<AsyncTaskPool*> AsyncTaskPool::s_asyncTaskPool{nullptr};

AsyncTaskPool* AsyncTaskPool::getInstance()
{
    AsyncTaskPool* pool = s_asyncTaskPool.load(std::memory_order_acquire);
    if (pool != nullptr) {
        return pool;
    }
    std::lock_guard<std::mutex> lock(g_poolCreation);
    pool = s_asyncTaskPool.load(std::memory_order_relaxed);
    if (pool == nullptr) {
        pool = new AsyncTaskPool();
        s_asyncTaskPool.store(pool, std::memory_order_release);
    }
    return pool;
}

void AsyncTaskPool::destroyInstance()
{
    AsyncTaskPool* pool = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_poolCreation);
        pool = s_asyncTaskPool.exchange(nullptr, std::memory_order_acq_rel);
    }
    // Joined without the creation lock: a running task that asks for the pool gets a fresh
    // one instead of waiting on the destruction that waits on it.
    delete pool;
}

void AsyncTaskPool::setCompletionScheduler(Scheduler* scheduler)
{
    std::lock_guard<std::mutex> lock(g_completionMutex);
    if (scheduler == g_completionScheduler) {
        return;
    }
    if (scheduler != nullptr) {
        scheduler->retain();
    }
    if (g_completionScheduler != nullptr) {
        g_completionScheduler->release();
    }
    g_completionScheduler = scheduler;
}

AsyncTaskPool::AsyncTaskPool() = default;

// The array's elements are destroyed last to first: queues 2, 1, 0.
AsyncTaskPool::~AsyncTaskPool() = default;

void AsyncTaskPool::reportBadQueue(int queue)
{
    log("AsyncTaskPool::enqueue: no queue %d", queue);
}

AsyncTaskPool::ThreadTasks::ThreadTasks() : _stop(false)
{
    _thread = std::thread([this]() { run(); });
}

AsyncTaskPool::ThreadTasks::~ThreadTasks()
{
    {
        std::unique_lock<std::mutex> lock(_queueMutex);
        _stop = true;
        _tasks.clear();
        _taskCallBacks.clear();
    }
    _condition.notify_all();
    _thread.join();
}

void AsyncTaskPool::ThreadTasks::reportStopped()
{
    log("AsyncTaskPool::enqueue: already stop");
}

void AsyncTaskPool::ThreadTasks::run()
{
    for (;;) {
        std::function<void()> task;
        AsyncTaskCallBack callback;
        {
            std::unique_lock<std::mutex> lock(_queueMutex);
            _condition.wait(lock, [this] { return _stop || !_tasks.empty(); });
            if (_stop && _tasks.empty()) {
                return;
            }
            task = std::move(_tasks.front());
            callback = std::move(_taskCallBacks.front());
            _tasks.pop_front();
            _taskCallBacks.pop_front();
        }
        task();
        deliverCompletion(callback);
    }
}

} // namespace netlib
