#include "framework/netlib/AutoreleasePool.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>

#include "framework/netlib/Ref.h"
#include "platform/runloop/RunLoop.h"

namespace netlib {

namespace {
constexpr size_t kPoolReserve = 150;
constexpr size_t kStackReserve = 10;
std::mutex g_managerCreation;
// The manager's drain at the end of every turn of the platform's run loop, while it exists.
uint64_t g_turnEndDrain = 0;
// Set as the library goes: a manager made after that, in the last moments, adds no drain to
// the platform, which may outlive this library's code.
bool g_going = false;
} // namespace

std::atomic<PoolManager*> PoolManager::s_singleInstance{nullptr};

namespace {
// The manager is made on first use and kept for as long as the runtime is loaded; a host may
// unload the library (dlclose), so its going drains the pools (the texts handed to plain
// hosts among their objects) and frees the manager, instead of leaving them behind on every
// load. An autorelease after that, in the last moments of a process, makes a new one.
struct ManagerReclaim {
    ManagerReclaim() = default;
    ~ManagerReclaim()
    {
        PoolManager::destroyInstance();
        g_going = true;
    }
    ManagerReclaim(const ManagerReclaim&) = delete;
    ManagerReclaim& operator=(const ManagerReclaim&) = delete;
};
const ManagerReclaim g_managerReclaim;
} // namespace

AutoreleasePool::AutoreleasePool() : AutoreleasePool(std::string()) {}

AutoreleasePool::AutoreleasePool(const std::string& name) : _name(name)
{
    _managedObjectArray.reserve(kPoolReserve);
    PoolManager::getInstance()->push(this);
}

AutoreleasePool::AutoreleasePool(const std::string& name, PoolManager* manager) : _name(name)
{
    _managedObjectArray.reserve(kPoolReserve);
    manager->push(this);
}

AutoreleasePool::~AutoreleasePool()
{
    clear();
    PoolManager* manager = PoolManager::s_singleInstance.load(std::memory_order_acquire);
    if (manager != nullptr) {
        manager->pop();
    }
}

void AutoreleasePool::addObject(Ref* object)
{
    _managedObjectArray.push_back(object);
}

void AutoreleasePool::clear()
{
    std::vector<Ref*> releasings;
    releasings.swap(_managedObjectArray);
    _managedObjectArray.reserve(kPoolReserve);
    for (Ref* object : releasings) {
        object->release();
    }
}

bool AutoreleasePool::contains(Ref* object) const
{
    return std::find(_managedObjectArray.begin(), _managedObjectArray.end(), object) != _managedObjectArray.end();
}

void AutoreleasePool::dump() {}

PoolManager* PoolManager::getInstance()
{
    PoolManager* manager = s_singleInstance.load(std::memory_order_acquire);
    if (manager != nullptr) {
        return manager;
    }
    std::lock_guard<std::mutex> lock(g_managerCreation);
    manager = s_singleInstance.load(std::memory_order_relaxed);
    if (manager == nullptr) {
        // Published only once its first pool is on the stack, so no thread ever sees a
        // manager without a current pool.
        manager = new (std::nothrow) PoolManager();
        if (manager == nullptr) {
            std::fputs("netlib: out of memory for the autorelease pool manager\n", stderr);
            std::abort();
        }
        new AutoreleasePool("netlib autorelease pool", manager);
        s_singleInstance.store(manager, std::memory_order_release);
        if (!g_going) {
            g_turnEndDrain = zvp::RunLoop::AddTurnEndObserver(drainAtTurnEnd);
        }
    }
    return manager;
}

void PoolManager::destroyInstance()
{
    std::lock_guard<std::mutex> lock(g_managerCreation);
    PoolManager* manager = s_singleInstance.load(std::memory_order_relaxed);
    if (manager == nullptr) {
        return;
    }
    // Taken back first (waiting for a turn's end under way): the library may be going.
    zvp::RunLoop::RemoveTurnEndObserver(g_turnEndDrain);
    g_turnEndDrain = 0;
    delete manager;
    s_singleInstance.store(nullptr, std::memory_order_release);
}

// What is autoreleased on the main thread goes at the end of the run loop's turn, where the
// platform's own pool goes: a host that never runs the runtime's tick (most programs) would
// otherwise keep every text it was handed until the process ends.
void PoolManager::drainAtTurnEnd()
{
    if (PoolManager* manager = s_singleInstance.load(std::memory_order_acquire)) {
        manager->getCurrentPool()->clear();
    }
}

PoolManager::PoolManager()
{
    _releasePoolStack.reserve(kStackReserve);
}

PoolManager::~PoolManager()
{
    while (!_releasePoolStack.empty()) {
        AutoreleasePool* pool = _releasePoolStack.back();
        // The pool's destructor pops itself through the published manager, which is this one.
        delete pool;
    }
}

AutoreleasePool* PoolManager::getCurrentPool() const
{
    return _releasePoolStack.back();
}

bool PoolManager::isObjectInPools(Ref* object) const
{
    for (const AutoreleasePool* pool : _releasePoolStack) {
        if (pool->contains(object)) {
            return true;
        }
    }
    return false;
}

void PoolManager::push(AutoreleasePool* pool)
{
    _releasePoolStack.push_back(pool);
}

void PoolManager::pop()
{
    if (_releasePoolStack.empty()) {
        std::fputs("Assertion failed: !_releasePoolStack.empty()\n", stderr);
        std::abort();
    }
    _releasePoolStack.pop_back();
}

} // namespace netlib
