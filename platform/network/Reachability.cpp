/*
 * Holds one system-wide reachability status and announces its changes through NotificationCenter.
 * StartNotifier puts a monitor on the shared list, and SetSystemStatus queues one main-queue block
 * for each listed monitor, which posts if that monitor is still notifying. Where both locks are
 * needed, the shared mutex is taken before the monitor's own.
 */
#include "platform/network/Reachability.h"

#include <algorithm>
#include <vector>

#include "platform/dispatch/MainQueue.h"
#include "platform/uikit/NotificationCenter.h"

namespace zvp {

namespace {
struct ReachSystemState {
    std::mutex mutex;
    ReachabilityStatus status = ReachabilityStatus::NotReachable;
    std::vector<std::weak_ptr<Reachability>> notifying;
};
ReachSystemState& ReachSystem() {
    // Allocated and left for the life of the process, so a monitor destroyed during exit can still
    // lock it in StopNotifier.
    static ReachSystemState* s = new ReachSystemState;
    return *s;
}
} // namespace

std::shared_ptr<Reachability> Reachability::ForInternetConnection() {
    return std::shared_ptr<Reachability>(new Reachability);
}

Reachability::~Reachability() { StopNotifier(); }

ReachabilityStatus Reachability::CurrentStatus() const {
    std::lock_guard lock(ReachSystem().mutex);
    return ReachSystem().status;
}

bool Reachability::StartNotifier() {
    std::lock_guard sys(ReachSystem().mutex);
    std::lock_guard lock(mutex_);
    if (notifying_) return false;
    notifying_ = true;
    ReachSystem().notifying.push_back(weak_from_this());
    return true;
}

void Reachability::StopNotifier() {
    std::lock_guard sys(ReachSystem().mutex);
    std::lock_guard lock(mutex_);
    notifying_ = false;
    auto& list = ReachSystem().notifying;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [this](const std::weak_ptr<Reachability>& w) {
                                  auto p = w.lock();
                                  // When the destructor calls this, the monitor's own weak pointer
                                  // has already expired, so the !p test is what removes its entry.
                                  return !p || p.get() == this;
                              }),
               list.end());
}

bool Reachability::IsNotifying() const {
    std::lock_guard lock(mutex_);
    return notifying_;
}

void Reachability::SetSystemStatus(ReachabilityStatus status) {
    std::vector<std::weak_ptr<Reachability>> targets;
    {
        std::lock_guard lock(ReachSystem().mutex);
        if (ReachSystem().status == status) return; // the system reports changes only
        ReachSystem().status = status;
        targets = ReachSystem().notifying;
    }
    for (auto& w : targets) {
        MainQueue::Async([w] {
            auto self = w.lock();
            // The post carries no status. If WiFi and then NotReachable are set before a drain,
            // two posts go out and CurrentStatus gives NotReachable during both.
            if (!self || !self->IsNotifying()) return;
            NotificationCenter::Default().Post(kReachabilityChangedNotification, self.get());
        });
    }
}

void Reachability::ResetSystemStatus() {
    std::lock_guard lock(ReachSystem().mutex);
    // Posts nothing, so listed monitors learn of the reset only by asking.
    ReachSystem().status = ReachabilityStatus::NotReachable;
}

} // namespace zvp
