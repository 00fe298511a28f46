#pragma once
// Delayed releases: an object handed to the current pool is released once when the pool is
// cleared, which happens on the main thread at the end of every turn of the platform's run
// loop, and in the runtime's tick.
#include <atomic>
#include <string>
#include <vector>

namespace netlib {

class Ref;
class PoolManager;

class AutoreleasePool {
public:
    // Both push the new pool onto the manager's stack: it becomes the current pool.
    AutoreleasePool();
    explicit AutoreleasePool(const std::string& name);
    // Clears, then pops the stack; the pool must be the one on top.
    ~AutoreleasePool();

    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;

    // One pending release per call; no retain.
    void addObject(Ref* object);
    // Releases each entry once, in the order of entry. Entries added while clearing (by a
    // destructor that runs) wait for the next clearing.
    void clear();
    bool contains(Ref* object) const;
    void dump();

    const std::string& getName() const { return _name; }
    size_t getObjectCount() const { return _managedObjectArray.size(); }

private:
    friend class PoolManager;
    // The manager's first pool, pushed onto a manager that is not yet published.
    AutoreleasePool(const std::string& name, PoolManager* manager);

    std::vector<Ref*> _managedObjectArray;
    std::string _name;
};

class PoolManager {
public:
    // Created once on first use, also when two threads ask at once; it starts with one
    // pool named "netlib autorelease pool". While it exists, its current pool is cleared at
    // the end of every turn of the platform's run loop.
    static PoolManager* getInstance();
    // Destroys every pool still on the stack, from the top down; a later getInstance
    // creates a fresh manager.
    static void destroyInstance();

    AutoreleasePool* getCurrentPool() const;
    bool isObjectInPools(Ref* object) const;

    size_t getPoolCount() const { return _releasePoolStack.size(); }

private:
    friend class AutoreleasePool;

    PoolManager();
    ~PoolManager();

    void push(AutoreleasePool* pool);
    void pop();
    static void drainAtTurnEnd();

    static std::atomic<PoolManager*> s_singleInstance;

    std::vector<AutoreleasePool*> _releasePoolStack;
};

} // namespace netlib
