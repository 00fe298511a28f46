#pragma once
// Work off the main thread: three queues, each served by one worker thread, that run each
// task on the worker and then hand its completion callback to the main thread through the
// scheduler's main-thread queue.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace netlib {

class Scheduler;

class AsyncTaskPool {
public:
    typedef std::function<void(void*)> TaskCallBack;

    static constexpr int kQueueCount = 3;

    // Created on first use (three workers start at once); safe when two threads ask first.
    static AsyncTaskPool* getInstance();
    // Stops queues 2, 1, 0 in that order: queued tasks are dropped, a running task finishes
    // and its completion still reaches the main thread. The pool stays the shared one until
    // its workers are joined, so a running task that asks for it meets the stop flag instead
    // of starting a second pool. A later getInstance starts afresh.
    static void destroyInstance();

    // The scheduler whose update delivers completions: the one the runtime's tick runs (the
    // network manager registers its own). The pool keeps a reference until it is replaced.
    // With none registered, a completion goes to the network manager's scheduler, creating
    // the manager when it does not exist yet; only a manager left without a scheduler drops
    // it, with a log line.
    static void setCompletionScheduler(Scheduler* scheduler);

    class ThreadTasks {
    public:
        struct AsyncTaskCallBack {
            TaskCallBack callback;
            void* callbackParam;
        };

        ThreadTasks();
        ~ThreadTasks();

        // Sets the stop flag and drops the queued tasks; the worker ends after a running task.
        void stop();
        void join();

        ThreadTasks(const ThreadTasks&) = delete;
        ThreadTasks& operator=(const ThreadTasks&) = delete;

        // Refused (with a log line) once the queue is stopping.
        template <class F>
        void enqueue(const TaskCallBack& callback, void* callbackParam, F&& f)
        {
            auto task = f;
            {
                std::unique_lock<std::mutex> lock(_queueMutex);
                if (_stop) {
                    reportStopped();
                    return;
                }
                _tasks.emplace_back([task]() { task(); });
                _taskCallBacks.push_back(AsyncTaskCallBack{callback, callbackParam});
            }
            _condition.notify_one();
        }

    private:
        void run();
        static void reportStopped();

        std::thread _thread;
        std::deque<std::function<void()>> _tasks;
        std::deque<AsyncTaskCallBack> _taskCallBacks;
        std::mutex _queueMutex;
        std::condition_variable _condition;
        bool _stop;
    };

    // Queue by number (0 to 2); file operations use 0. Another number is refused.
    template <class F>
    void enqueue(int queue, const TaskCallBack& callback, void* callbackParam, F&& f)
    {
        if (queue < 0 || queue >= kQueueCount) {
            reportBadQueue(queue);
            return;
        }
        _threadTasks[queue].enqueue(callback, callbackParam, std::forward<F>(f));
    }

private:
    AsyncTaskPool();
    ~AsyncTaskPool();

    static void reportBadQueue(int queue);

    static std::atomic<AsyncTaskPool*> s_asyncTaskPool;

    ThreadTasks _threadTasks[kQueueCount];
};

} // namespace netlib
