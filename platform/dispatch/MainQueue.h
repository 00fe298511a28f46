#pragma once
// The main queue: blocks that run on the main thread, in the order they were queued, when
// the host loop drains it once per tick. Any thread may queue; only the main thread drains.
// Delayed blocks are due on the host clock, so in fixed-step mode "after 5 s" means after
// 300 frames, exactly.
#include <cstddef>
#include <functional>

namespace zvp {

class MainQueue {
public:
    using Block = std::function<void()>;

    // Queues a block (dispatch_async to the main queue). Any thread.
    static void Async(Block block);

    // Queues a block that becomes due `seconds` from now on the host clock (dispatch_after).
    // Blocks due at the same time run in the order they were queued.
    static void AsyncAfter(double seconds, Block block);

    // The same for an owner that may go away before its blocks run (a library that may be
    // unloaded): DropOwnedBy takes back what it queued.
    static void Async(const void* owner, Block block);
    static void AsyncAfter(const void* owner, double seconds, Block block);
    // Destroys, without running them, the waiting blocks queued for the owner (immediate and
    // delayed), and returns how many there were. Blocks of a drain already under way are
    // not reached.
    static size_t DropOwnedBy(const void* owner);

    // Runs the block on the main thread and returns when it has run. On the main thread it
    // runs at once; from another thread it is queued and waits for the next drain.
    static void Sync(const Block& block);

    // The thread that runs the host loop. Until one binds itself (the application entry
    // does), the first thread that drains is the main thread.
    static void BindMainThread();
    static bool IsMainThread();
    // True when a main thread is known and the caller is another thread.
    static bool IsOtherThread();

    // Main thread: runs the blocks queued before this call and the delayed blocks that are
    // due, in queue order; blocks they queue wait for the next drain, so a block that
    // queues itself again cannot starve the loop. Returns the number of blocks run.
    static size_t Drain();

    // Blocks waiting (immediate and delayed).
    static size_t PendingCount();
    // Host-clock time of the earliest delayed block, or a negative value when none.
    static double NextDelayedTime();

    // Drops every waiting block without running it and forgets the main thread (tests,
    // application teardown).
    static void Reset();
};

} // namespace zvp
