/*
 * Keeps one system-wide network path and passes it to the started monitors. SetSystemPath stores a
 * new path and calls Deliver on the listed monitors still alive; Start joins that list and
 * delivers the stored path once. Deliver calls the handler directly for Background, or posts a
 * block to MainQueue. Where both locks are needed, the system mutex comes before a monitor's own
 * mutex_; handlers run with neither held.
 */
#include "platform/network/PathMonitor.h"

#include <algorithm>
#include <vector>

#include "platform/dispatch/MainQueue.h"

namespace zvp {

namespace {
struct SystemState {
    std::mutex mutex;
    NetworkPath path;
    std::vector<std::weak_ptr<PathMonitor>> monitors;
};
SystemState& System() {
    static SystemState* s = new SystemState; // outlives every monitor, even at exit
    return *s;
}
} // namespace

std::shared_ptr<PathMonitor> PathMonitor::Create() {
    std::shared_ptr<PathMonitor> m(new PathMonitor);
    std::lock_guard lock(System().mutex);
    m->current_ = System().path;
    return m;
}

PathMonitor::~PathMonitor() = default;

void PathMonitor::SetUpdateHandler(UpdateHandler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

void PathMonitor::Start(MonitorQueue queue) {
    NetworkPath now;
    {
        std::lock_guard sys(System().mutex);
        std::lock_guard lock(mutex_);
        if (started_) return;
        started_ = true;
        queue_ = queue;
        current_ = System().path;
        now = current_;
        System().monitors.push_back(weak_from_this());
    }
    // Outside the block above because Deliver takes mutex_ itself, and a Background handler runs
    // right here inside Start.
    Deliver(now);
}

void PathMonitor::Cancel() {
    std::lock_guard lock(mutex_);
    started_ = false;
    handler_ = nullptr; // the handler's captures go with the cancelled monitor
}

bool PathMonitor::IsStarted() const {
    std::lock_guard lock(mutex_);
    return started_;
}

NetworkPath PathMonitor::CurrentPath() const {
    std::lock_guard lock(mutex_);
    return current_;
}

void PathMonitor::Deliver(const NetworkPath& path) {
    UpdateHandler h;
    MonitorQueue queue;
    {
        std::lock_guard lock(mutex_);
        if (!started_) return;
        current_ = path;
        // Copied so the call happens after mutex_ is released; a handler may then call Cancel or
        // SetUpdateHandler on its own monitor.
        h = handler_;
        queue = queue_;
    }
    if (!h) return;
    if (queue == MonitorQueue::Background) {
        h(path);
        return;
    }
    std::weak_ptr<PathMonitor> weak = weak_from_this();
    MainQueue::Async([weak, path] {
        auto self = weak.lock();
        if (!self) return;
        UpdateHandler handler;
        {
            // State is read again at drain time: a Cancel since the post silences the update, and
            // a replaced handler receives it instead of the old one.
            std::lock_guard l(self->mutex_);
            if (!self->started_) return;
            handler = self->handler_;
        }
        if (handler) handler(path);
    });
}

void PathMonitor::SetSystemPath(const NetworkPath& path) {
    // Strong references keep the monitors alive once the system mutex is released for delivery.
    std::vector<std::shared_ptr<PathMonitor>> live;
    {
        std::lock_guard lock(System().mutex);
        System().path = path;
        auto& list = System().monitors;
        list.erase(std::remove_if(list.begin(), list.end(), [](const auto& w) { return w.expired(); }), list.end());
        for (auto& w : list)
            if (auto m = w.lock()) live.push_back(std::move(m));
    }
    for (auto& m : live) m->Deliver(path);
}

NetworkPath PathMonitor::SystemPath() {
    std::lock_guard lock(System().mutex);
    return System().path;
}

void PathMonitor::ResetSystemPath() {
    std::lock_guard lock(System().mutex);
    System().path = NetworkPath{};
}

} // namespace zvp
