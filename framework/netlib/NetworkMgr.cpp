#include "framework/netlib/NetworkMgr.h"

#include "framework/netlib/Configuration.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <new>

#include "framework/netlib/AsyncTaskPool.h"
#include "framework/netlib/AutoreleasePool.h"
#include "framework/netlib/Console.h"
#include "framework/netlib/NetHttpClient.h"
#include "framework/netlib/Scheduler.h"
#include "framework/netlib/SocketClient.h"
#include "platform/time/HostClock.h"

namespace netlib {

namespace {

// Published only once init has run: worker threads (HTTP, WebSocket, task pool, log lines)
// may be the first to ask, and must never see a manager without its scheduler.
std::atomic<NetworkMgr*> s_SharedNetworkMgr{nullptr};
std::recursive_mutex s_creationMutex;
// Set while the creating thread runs init, so that a log line written from inside the
// creation finds the manager under construction instead of creating a second one.
NetworkMgr* s_underConstruction = nullptr;

// The manager is made on first use (the tick, a log line, a request) and kept for as long as
// the runtime is loaded; a host may unload the library (dlclose), so its going ends the
// manager and what it owns, instead of leaving them behind on every load. What they release
// into the autorelease pool goes with the pool.
struct NetworkMgrReclaim {
    NetworkMgrReclaim() = default;
    ~NetworkMgrReclaim()
    {
        if (NetworkMgr* manager = s_SharedNetworkMgr.load(std::memory_order_acquire)) {
            manager->release();
        }
        PoolManager::destroyInstance();
    }
    NetworkMgrReclaim(const NetworkMgrReclaim&) = delete;
    NetworkMgrReclaim& operator=(const NetworkMgrReclaim&) = delete;
};
const NetworkMgrReclaim g_networkMgrReclaim;

} // namespace

NetworkMgr* NetworkMgr::getInstance()
{
    NetworkMgr* manager = s_SharedNetworkMgr.load(std::memory_order_acquire);
    if (manager != nullptr) {
        return manager;
    }
    std::lock_guard<std::recursive_mutex> lock(s_creationMutex);
    manager = s_SharedNetworkMgr.load(std::memory_order_relaxed);
    if (manager != nullptr) {
        return manager;
    }
    if (s_underConstruction != nullptr) {
        return s_underConstruction;
    }
    manager = new (std::nothrow) NetworkMgr();
    if (manager == nullptr) {
        return nullptr;
    }
    s_underConstruction = manager;
    manager->init();
    s_underConstruction = nullptr;
    s_SharedNetworkMgr.store(manager, std::memory_order_release);
    return manager;
}

NetworkMgr::NetworkMgr()
    : _scheduler(nullptr),
      _paused(false),
      _console(nullptr),
      _invalid(true),
      _socketClient(nullptr),
      _netHttpClient(nullptr)
{
}

bool NetworkMgr::init()
{
    _paused = false;
    _invalid = false;
    _console = new (std::nothrow) Console();
    _scheduler = new (std::nothrow) Scheduler();
    // The task pool delivers its completions through the scheduler this tick runs.
    AsyncTaskPool::setCompletionScheduler(_scheduler);
    _socketClient = new (std::nothrow) SocketClient();
    _netHttpClient = new (std::nothrow) NetHttpClient();
    return true;
}

NetworkMgr::~NetworkMgr()
{
    AsyncTaskPool::setCompletionScheduler(nullptr);
    if (_scheduler != nullptr) {
        _scheduler->release();
        _scheduler = nullptr;
    }
    if (_socketClient != nullptr) {
        delete _socketClient;
        _socketClient = nullptr;
    }
    if (_console != nullptr) {
        _console->release();
        _console = nullptr;
    }
    if (_netHttpClient != nullptr) {
        _netHttpClient->release();
        _netHttpClient = nullptr;
    }
    Configuration::destroyInstance();
    NetworkMgr* self = this;
    s_SharedNetworkMgr.compare_exchange_strong(self, nullptr);
}

void NetworkMgr::mainLoop(float dt)
{
    if (_invalid) {
        return;
    }
    if (_socketClient != nullptr) {
        _socketClient->onUpdate(dt);
    }
    if (_netHttpClient != nullptr) {
        _netHttpClient->onUpdate(dt);
    }
    // setScheduler accepts null; the tick then has no timers or queues to run.
    if (_scheduler != nullptr) {
        _scheduler->update(dt);
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
}

void NetworkMgr::setScheduler(Scheduler* scheduler)
{
    if (_scheduler != scheduler) {
        if (scheduler != nullptr) {
            scheduler->retain();
        }
        if (_scheduler != nullptr) {
            _scheduler->release();
        }
        _scheduler = scheduler;
        AsyncTaskPool::setCompletionScheduler(_scheduler);
    }
}

void NetworkMgr::pause()
{
    if (!_paused) {
        _paused = true;
    }
}

void NetworkMgr::resume()
{
    if (_paused) {
        _paused = false;
    }
}

void NetworkMgr::reset()
{
    if (_scheduler != nullptr) {
        _scheduler->unscheduleAll();
    }
}

void NetworkMgr::setDefaultValues() {}

const char* netlibVersion()
{
    return "netlib 1.0.0a";
}

int nlNextPOT(int x)
{
    unsigned int v = static_cast<unsigned int>(x);
    v = v - 1;
    v = v | (v >> 1);
    v = v | (v >> 2);
    v = v | (v >> 4);
    v = v | (v >> 8);
    v = v | (v >> 16);
    return static_cast<int>(v + 1);
}

namespace utils {

double gettimeFrom(int64_t seconds, int64_t microseconds)
{
    return static_cast<double>(seconds) + static_cast<double>(microseconds) / 1000000.0;
}

int64_t millisecondsFrom(int64_t seconds, int64_t microseconds)
{
    return seconds * 1000 + microseconds / 1000;
}

namespace {

// The date comes from the host clock, so a fixed-step run reads the same times every run.
void timeOfDay(int64_t* seconds, int64_t* microseconds)
{
    const double now = zvp::HostClock::UnixTime();
    const double whole = std::floor(now);
    *seconds = static_cast<int64_t>(whole);
    *microseconds = static_cast<int64_t>((now - whole) * 1000000.0);
    if (*microseconds > 999999) {
        *microseconds = 999999;
    }
}

} // namespace

double gettime()
{
    int64_t seconds = 0;
    int64_t microseconds = 0;
    timeOfDay(&seconds, &microseconds);
    return gettimeFrom(seconds, microseconds);
}

int64_t getTimeInMilliseconds()
{
    int64_t seconds = 0;
    int64_t microseconds = 0;
    timeOfDay(&seconds, &microseconds);
    return millisecondsFrom(seconds, microseconds);
}

} // namespace utils

} // namespace netlib
