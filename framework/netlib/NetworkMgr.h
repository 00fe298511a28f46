#pragma once
// The hub of the runtime library: owns the scheduler, the debug console, the socket client
// and the HTTP facade, and offers the runtime's one per-frame entry point.
#include <cstdint>

#include "framework/netlib/Ref.h"

namespace netlib {

class Scheduler;
class Console;
class SocketClient;
class NetHttpClient;

class NetworkMgr : public Ref {
public:
    // Created on the first call, on whichever thread comes first; never null afterwards.
    static NetworkMgr* getInstance();

    bool init();

    // The tick: socket client, HTTP facade, scheduler (per-frame callbacks, timers, then
    // the main-thread queues), then the current autorelease pool is cleared.
    void mainLoop(float dt);

    Scheduler* getScheduler() const { return _scheduler; }
    Console* getConsole() const { return _console; }
    NetHttpClient* getNetHttpClient() const { return _netHttpClient; }
    SocketClient* getSocketClient() const { return _socketClient; }

    void setScheduler(Scheduler* scheduler);

    void pause();
    void resume();
    bool isPaused() const { return _paused; }

    // Removes every timer and per-frame callback; queued main-thread work stays.
    void reset();
    void setDefaultValues();

    ~NetworkMgr() override;

private:
    NetworkMgr();

    Scheduler* _scheduler;
    bool _paused;
    Console* _console;
    bool _invalid;
    SocketClient* _socketClient;
    NetHttpClient* _netHttpClient;
};

const char* netlibVersion();

// The smallest power of two at least x, for 1 to 2^30; 0 gives 0.
int nlNextPOT(int x);

namespace utils {
// Wall-clock seconds since the Unix epoch, to the microsecond.
double gettime();
int64_t getTimeInMilliseconds();
// The two clock readings from a seconds-and-microseconds time of day.
double gettimeFrom(int64_t seconds, int64_t microseconds);
int64_t millisecondsFrom(int64_t seconds, int64_t microseconds);
} // namespace utils

} // namespace netlib
