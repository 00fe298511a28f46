#include "platform/dispatch/MainQueue.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/time/HostClock.h"

namespace zvp {
namespace {

// Fixed-step frame instants are whole nanoseconds rounded down, so something due exactly
// at a frame may compute a hair later than the frame's time; it still belongs to it.
constexpr double kDueSlackSeconds = 1e-6;

struct Ready {
    MainQueue::Block block;
    const void* owner;
};

struct Delayed {
    double due;
    uint64_t order;
    MainQueue::Block block;
    const void* owner;
};

struct QueueState {
    std::mutex lock;
    std::deque<Ready> ready;
    std::vector<Delayed> delayed;
    uint64_t nextOrder = 0;
    bool haveMain = false;
    std::thread::id mainId;
};

// Made on first use and kept for the life of the process, so that it serves to the very end
// of an exit. The queries below do not make it: a library that asks whether it runs on the
// main thread while it is unloaded leaves nothing behind.
std::atomic<QueueState*> g_store{nullptr};

QueueState& QueueStore() {
    QueueState* s = g_store.load(std::memory_order_acquire);
    if (s) return *s;
    auto* made = new QueueState();
    if (g_store.compare_exchange_strong(s, made, std::memory_order_acq_rel)) return *made;
    delete made;
    return *s;
}

QueueState* ExistingStore() { return g_store.load(std::memory_order_acquire); }

} // namespace

void MainQueue::Async(Block block) { Async(nullptr, std::move(block)); }

void MainQueue::AsyncAfter(double seconds, Block block) { AsyncAfter(nullptr, seconds, std::move(block)); }

void MainQueue::Async(const void* owner, Block block) {
    if (!block) return;
    QueueState& s = QueueStore();
    std::lock_guard<std::mutex> g(s.lock);
    s.ready.push_back(Ready{std::move(block), owner});
}

void MainQueue::AsyncAfter(const void* owner, double seconds, Block block) {
    if (!block) return;
    const double due = HostClock::Now() + (seconds > 0.0 ? seconds : 0.0);
    QueueState& s = QueueStore();
    std::lock_guard<std::mutex> g(s.lock);
    s.delayed.push_back(Delayed{due, s.nextOrder++, std::move(block), owner});
}

size_t MainQueue::DropOwnedBy(const void* owner) {
    if (!owner) return 0;
    QueueState* store = ExistingStore();
    if (!store) return 0;
    std::vector<Block> dropped;
    {
        QueueState& s = *store;
        std::lock_guard<std::mutex> g(s.lock);
        auto takeOut = [&](auto& blocks) {
            for (auto it = blocks.begin(); it != blocks.end();) {
                if (it->owner == owner) {
                    dropped.push_back(std::move(it->block));
                    it = blocks.erase(it);
                } else {
                    ++it;
                }
            }
        };
        takeOut(s.ready);
        takeOut(s.delayed);
    }
    // Destroyed outside the lock, as in a drain: a destructor may queue again.
    return dropped.size();
}

void MainQueue::Sync(const Block& block) {
    if (!block) return;
    if (IsMainThread()) {
        block();
        return;
    }
    std::mutex doneLock;
    std::condition_variable doneCv;
    bool done = false;
    Async([&] {
        block();
        std::lock_guard<std::mutex> g(doneLock);
        done = true;
        doneCv.notify_all();
    });
    std::unique_lock<std::mutex> u(doneLock);
    doneCv.wait(u, [&] { return done; });
}

void MainQueue::BindMainThread() {
    QueueState& s = QueueStore();
    std::lock_guard<std::mutex> g(s.lock);
    s.haveMain = true;
    s.mainId = std::this_thread::get_id();
}

bool MainQueue::IsMainThread() {
    QueueState* store = ExistingStore();
    if (!store) return false;
    QueueState& s = *store;
    std::lock_guard<std::mutex> g(s.lock);
    return s.haveMain && s.mainId == std::this_thread::get_id();
}

bool MainQueue::IsOtherThread() {
    QueueState* store = ExistingStore();
    if (!store) return false;
    QueueState& s = *store;
    std::lock_guard<std::mutex> g(s.lock);
    return s.haveMain && s.mainId != std::this_thread::get_id();
}

size_t MainQueue::Drain() {
    QueueState& s = QueueStore();
    const double now = HostClock::Now() + kDueSlackSeconds;
    std::deque<Block> batch;
    {
        std::lock_guard<std::mutex> g(s.lock);
        if (!s.haveMain) {
            s.haveMain = true;
            s.mainId = std::this_thread::get_id();
        } else if (s.mainId != std::this_thread::get_id()) {
            return 0;
        }
        for (Ready& r : s.ready) batch.push_back(std::move(r.block));
        s.ready.clear();
        // Due delayed blocks join the batch in the order they were queued.
        std::vector<Delayed> due;
        for (size_t i = 0; i < s.delayed.size();) {
            if (s.delayed[i].due <= now) {
                due.push_back(std::move(s.delayed[i]));
                s.delayed.erase(s.delayed.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
        std::stable_sort(due.begin(), due.end(), [](const Delayed& a, const Delayed& b) {
            return a.due < b.due || (a.due == b.due && a.order < b.order);
        });
        for (Delayed& d : due) batch.push_back(std::move(d.block));
    }
    size_t ran = 0;
    while (!batch.empty()) {
        Block b = std::move(batch.front());
        batch.pop_front();
        b();
        ++ran;
    }
    return ran;
}

size_t MainQueue::PendingCount() {
    QueueState* store = ExistingStore();
    if (!store) return 0;
    QueueState& s = *store;
    std::lock_guard<std::mutex> g(s.lock);
    return s.ready.size() + s.delayed.size();
}

double MainQueue::NextDelayedTime() {
    QueueState* store = ExistingStore();
    if (!store) return -1.0;
    QueueState& s = *store;
    std::lock_guard<std::mutex> g(s.lock);
    double best = -1.0;
    for (const Delayed& d : s.delayed) {
        if (best < 0.0 || d.due < best) best = d.due;
    }
    return best;
}

void MainQueue::Reset() {
    std::deque<Ready> ready;
    std::vector<Delayed> delayed;
    if (QueueState* store = ExistingStore()) {
        QueueState& s = *store;
        std::lock_guard<std::mutex> g(s.lock);
        ready.swap(s.ready);
        delayed.swap(s.delayed);
        s.haveMain = false;
    }
    // The blocks (and what they captured) are destroyed outside the lock: a destructor may
    // queue again.
}

} // namespace zvp
