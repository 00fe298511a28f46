#pragma once
// The application stand-in: one application object with a delegate, its life-cycle
// calls, and the entry that runs the main run loop one tick at a time. A tick begins the
// next frame on the host clock, drains the main queue and fires the due timers; the run
// ends at the frame limit or when something asks to quit.
//
// Life-cycle calls go to the delegate first, then to the observers in the order they were
// added (the notification centre subscribes here). Observers are process-wide, so they may
// subscribe before the application exists.
#include <cstdint>
#include <functional>
#include <memory>

namespace zvp {

class Application;

// Numbered as the platform numbers its application states.
enum class ApplicationState { Active = 0, Inactive = 1, Background = 2 };

enum class ApplicationEvent {
    DidFinishLaunching,
    WillResignActive,
    DidEnterBackground,
    WillEnterForeground,
    DidBecomeActive,
    WillTerminate,
};

class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual bool DidFinishLaunching(Application&) { return true; }
    virtual void WillResignActive(Application&) {}
    virtual void DidEnterBackground(Application&) {}
    virtual void WillEnterForeground(Application&) {}
    virtual void DidBecomeActive(Application&) {}
    virtual void WillTerminate(Application&) {}
};

struct ApplicationRunOptions {
    // Ticks to run; 0 runs until Quit.
    uint64_t frameLimit = 0;
    // Called at the start of every tick, after the frame has begun and before the main
    // queue is drained (the host's scripted input).
    std::function<void(Application&, uint64_t tick)> beforeTick;
    // Called at the end of every tick, once its timers and queued blocks have run (the
    // host's window shows the frame here).
    std::function<void(Application&, uint64_t tick)> afterTick;
};

class Application {
public:
    // The running application; null outside ApplicationMain.
    static Application* Shared();

    ApplicationDelegate* Delegate() const { return delegate_.get(); }
    ApplicationState State() const { return state_; }
    // The index of the tick that runs; after the run, the number of ticks run.
    uint64_t Tick() const { return tick_; }

    using Observer = std::function<void(ApplicationEvent)>;
    static int AddObserver(Observer observer);
    static void RemoveObserver(int id);

    // Life-cycle transitions, as the system would make them (scripted input, tests). A
    // transition that does not apply to the current state does nothing and answers false;
    // entering the background resigns first when active, becoming active enters the
    // foreground first when in the background.
    bool ResignActive();
    bool EnterBackground();
    bool EnterForeground();
    bool BecomeActive();

    // Ends the run after the current tick; ApplicationMain returns the status.
    void Quit(int exitStatus = 0);
    bool IsQuitting() const;
    // Async-signal-safe: ends the run of the current application (SIGINT, SIGTERM).
    static void QuitFromSignal();

private:
    friend int ApplicationMain(std::unique_ptr<ApplicationDelegate>, const ApplicationRunOptions&);
    explicit Application(std::unique_ptr<ApplicationDelegate> delegate);
    void Notify(ApplicationEvent event);

    std::unique_ptr<ApplicationDelegate> delegate_;
    ApplicationState state_ = ApplicationState::Inactive;
    uint64_t tick_ = 0;
    bool quit_ = false;
    int exitStatus_ = 0;
};

// Launches the application with the delegate (did finish launching, then did become
// active), runs ticks until the frame limit or a quit, then tells it that it will
// terminate, drops the timers and queued blocks and destroys the delegate. The launch has
// the first frame of the clock to itself and each tick begins the next, so a frame timer
// started at launch fires in the first tick. In real time the ticks are paced to 60 per
// second; in fixed-step mode tick n begins at (n + 1)/60 s of the host clock. Returns the exit status given to Quit (0 otherwise). The calling thread
// becomes the main thread.
int ApplicationMain(std::unique_ptr<ApplicationDelegate> delegate, const ApplicationRunOptions& options);

} // namespace zvp
