#include "framework/netlib/AsyncTaskPool.h"

#include "framework/netlib/Log.h"
#include "framework/netlib/NetworkMgr.h"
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
    auto completion = [callBack]() { callBack.callback(callBack.callbackParam); };
    {
        std::lock_guard<std::mutex> lock(g_completionMutex);
        if (g_completionScheduler != nullptr) {
            g_completionScheduler->performFunctionInMainThread(completion);
            return;
        }
    }
    // Asked without the lock: creating the manager registers its scheduler here.
    NetworkMgr* manager = NetworkMgr::getInstance();
    {
        std::lock_guard<std::mutex> lock(g_completionMutex);
        Scheduler* scheduler = g_completionScheduler;
        if (scheduler == nullptr && manager != nullptr) {
            scheduler = manager->getScheduler();
        }
        if (scheduler != nullptr) {
            scheduler->performFunctionInMainThread(completion);
            return;
        }
    }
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
    // The pointer stays until the workers are joined: a running task that asks for the pool
    // finds this one (without the lock, since the pointer is set), stopping, and its work is
    // refused; a fresh pool made then would outlive the destruction with nobody to end it.
    std::lock_guard<std::mutex> lock(g_poolCreation);
    AsyncTaskPool* pool = s_asyncTaskPool.load(std::memory_order_acquire);
    delete pool;
    s_asyncTaskPool.store(nullptr, std::memory_order_release);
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

// Every queue is stopped before any worker is joined, so that a task still running on
// queue 0 that offers work to queue 2 meets a stopped queue, not one already torn down.
AsyncTaskPool::~AsyncTaskPool()
{
    for (int queue = kQueueCount - 1; queue >= 0; --queue) {
        _threadTasks[queue].stop();
    }
    for (int queue = kQueueCount - 1; queue >= 0; --queue) {
        _threadTasks[queue].join();
    }
}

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
    stop();
    join();
}

void AsyncTaskPool::ThreadTasks::stop()
{
    // Dropped tasks are destroyed outside the lock: what they hold may be anything.
    std::deque<std::function<void()>> dropped;
    std::deque<AsyncTaskCallBack> droppedCallBacks;
    {
        std::unique_lock<std::mutex> lock(_queueMutex);
        _stop = true;
        dropped.swap(_tasks);
        droppedCallBacks.swap(_taskCallBacks);
    }
    _condition.notify_all();
}

void AsyncTaskPool::ThreadTasks::join()
{
    if (_thread.joinable()) {
        _thread.join();
    }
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
