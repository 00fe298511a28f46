/*
 * Passes network path changes from the monitor's queue to observers on the main thread. The
 * monitor's handler enters pathDidUpdate, which drops dead observers under the lock and posts one
 * call for each live one. A networkController receives such calls between onBegin and onEnd and
 * reduces the path to a single number for its callback. ReachabilityManager stands apart and only
 * wraps the platform's reachability object.
 */
#include "framework/core/NetworkCheck.h"

#include <vector>

#include "framework/core/PlatformTies.h"
#include "platform/dispatch/MainQueue.h"

std::shared_ptr<NetworkCheck> NetworkCheck::sharedInstance() {
    // Held by a never-freed slot: the shared watcher lives for the whole process.
    static std::shared_ptr<NetworkCheck>* shared = new std::shared_ptr<NetworkCheck>(create());
    return *shared;
}

std::shared_ptr<NetworkCheck> NetworkCheck::create() {
    // The constructor is private, which rules out make_shared here.
    std::shared_ptr<NetworkCheck> check(new NetworkCheck);
    check->monitor = zvp::PathMonitor::Create();
    std::weak_ptr<NetworkCheck> weak = check; // the handler must not keep its watcher alive
    check->monitor->SetUpdateHandler([weak](const zvp::NetworkPath& path) {
        if (auto self = weak.lock()) self->pathDidUpdate(path);
    });
    // Started last, so that the handler is in place for the first path reported.
    check->monitor->Start(zvp::MonitorQueue::Background);
    return check;
}

NetworkCheck::~NetworkCheck() {
    if (monitor) monitor->Cancel();
}

void NetworkCheck::addObserver(const std::shared_ptr<NetworkCheckObserver>& observer) {
    if (!observer) return;
    std::lock_guard lock(mutex_);
    // Keyed by address: adding an observer twice leaves one entry, and a new observer at a dead
    // one's address replaces the stale entry.
    observations[observer.get()] = NetworkChangeObservation{observer};
}

// The pointer serves only as a key and is not dereferenced; an unknown one removes nothing. A call
// already posted to the main thread still reaches an observer that is alive.
void NetworkCheck::removeObserver(const NetworkCheckObserver* observer) {
    std::lock_guard lock(mutex_);
    observations.erase(observer);
}

zvp::PathStatus NetworkCheck::currentPathStatus() const { return monitor->CurrentPath().status; }

// May include observers already released, since they are pruned only at the next path change.
size_t NetworkCheck::observationCount() const {
    std::lock_guard lock(mutex_);
    return observations.size();
}

void NetworkCheck::pathDidUpdate(const zvp::NetworkPath& path) {
    std::lock_guard lock(mutex_);
    for (auto it = observations.begin(); it != observations.end();) {
        if (it->second.observer.expired()) {
            it = observations.erase(it);
            continue;
        }
        // The observer is held weakly until its call runs: one released meanwhile is skipped.
        std::weak_ptr<NetworkCheckObserver> weak = it->second.observer;
        // The path is captured by value because the call may run after the monitor's handler has
        // returned.
        WyxExtension::INTERNAL_WYX_runOnMain([weak, path] {
            if (auto observer = weak.lock()) observer->networkStatusDidChange(path.status, path);
        });
        ++it;
    }
}

networkController::networkController() : networkCheck(NetworkCheck::sharedInstance()) {}

void networkController::onBegin() {
    // The controller must already be owned by a shared_ptr, so this cannot be called from its
    // constructor.
    networkCheck->addObserver(std::dynamic_pointer_cast<NetworkCheckObserver>(shared_from_this()));
}

// Here this converts to the NetworkCheckObserver base, the same address that onBegin stored as the
// key.
void networkController::onEnd() { networkCheck->removeObserver(this); }

void networkController::setCallBack(Callback fu) {
    if (fu)
        fu_callback = fu;
    else
        fu_callback = nullptr;
}

void networkController::setCallBackWithFu(std::function<void(int)> block) { fu_callback = std::move(block); }

void networkController::networkStatusDidChange(zvp::PathStatus status, const zvp::NetworkPath& path) {
    int report = -1;
    if (status != zvp::PathStatus::Satisfied) {
        report = 0;
    } else {
        struct Kind {
            zvp::InterfaceType type;
            int report;
        };
        // The first match wins, so the order matters: Wi-Fi with cellular gives 2, while cellular
        // with an interface of type Other gives 1.
        static constexpr Kind kOrder[] = {{zvp::InterfaceType::WiFi, 2},
                                          {zvp::InterfaceType::Cellular, 1},
                                          {zvp::InterfaceType::Loopback, 2},
                                          {zvp::InterfaceType::WiredEthernet, 2},
                                          {zvp::InterfaceType::Other, 2}};
        for (const Kind& k : kOrder) {
            if (path.UsesInterfaceType(k.type)) {
                report = k.report;
                break;
            }
        }
    }
    // A satisfied path that uses none of the listed interfaces leaves -1 and is not reported.
    if (report < 0 || !fu_callback) return;
    fu_callback(report);
}

std::shared_ptr<ReachabilityManager> ReachabilityManager::sharedManager() {
    static std::shared_ptr<ReachabilityManager>* shared =
        new std::shared_ptr<ReachabilityManager>(std::make_shared<ReachabilityManager>());
    return *shared;
}

ReachabilityManager::ReachabilityManager() : reachability(zvp::Reachability::ForInternetConnection()) {}

ReachabilityManager::~ReachabilityManager() { stopMonitoring(); }

// These are the reachability object's own status values, not the codes networkController reports.
int ReachabilityManager::currentStatus() const { return static_cast<int>(reachability->CurrentStatus()); }

void ReachabilityManager::startMonitoring() { reachability->StartNotifier(); }

void ReachabilityManager::stopMonitoring() { reachability->StopNotifier(); }
