#pragma once
// The entry object of an engine thread: it reaches the thread object, and through it the
// runnable whose Run is the thread body. No engine thread is started on this platform.
#include <thread>

namespace Quelm::Base {

class Runnable {
public:
    virtual ~Runnable() = default;
    virtual void Run() = 0;
};

class Thread {
public:
    explicit Thread(Runnable* runnable) : runnable_(runnable) {}
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    Runnable* GetRunnable() const { return runnable_; }
    // Runs the runnable on a new thread through ThreadMainFunc; false when one is running.
    bool Start();
    void Join();

private:
    Runnable* runnable_;
    std::thread thread_;
};

class ThreadMainFunc {
public:
    explicit ThreadMainFunc(Thread* thread) : thread_(thread) {}
    // Runs the runnable when the thread object and its runnable exist.
    void ThreadFunc();

private:
    Thread* thread_;
};

} // namespace Quelm::Base
