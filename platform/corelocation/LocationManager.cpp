/*
 * Keeps one process-wide record of the location switch, the authorisation status, the chosen
 * answer and the live managers, shared by the static methods and the instances. A request that
 * finds the status undetermined and an answer chosen goes through SetAuthorizationStatus, which
 * calls NotifyAll only when the status really changes.
 */
#include "platform/corelocation/LocationManager.h"

#include <algorithm>
#include <vector>

#include "platform/dispatch/MainQueue.h"

namespace zvp {

namespace {
// Main thread only, like the platform's location manager.
struct LocationState {
    bool servicesEnabled = true;
    AuthorizationStatus status = AuthorizationStatus::NotDetermined;
    std::optional<AuthorizationStatus> answer;
    int requests = 0;
    std::vector<LocationManager*> live;
};
LocationState& LocationStore() {
    static LocationState s;
    return s;
}
} // namespace

LocationManager::LocationManager() { LocationStore().live.push_back(this); }

// The list holds bare pointers, so a manager must leave it here or NotifyAll would touch freed
// memory.
LocationManager::~LocationManager() {
    auto& live = LocationStore().live;
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

bool LocationManager::LocationServicesEnabled() { return LocationStore().servicesEnabled; }
void LocationManager::SetLocationServicesEnabled(bool enabled) { LocationStore().servicesEnabled = enabled; }
AuthorizationStatus LocationManager::GetAuthorizationStatus() { return LocationStore().status; }

void LocationManager::SetAuthorizationStatus(AuthorizationStatus status) {
    if (LocationStore().status == status) return;
    LocationStore().status = status;
    NotifyAll(status);
}

void LocationManager::SetRequestAnswer(std::optional<AuthorizationStatus> answer) { LocationStore().answer = answer; }

void LocationManager::RequestWhenInUseAuthorization() {
    // Counted before the checks, so a request made while the status is Denied still shows in the
    // count though it changes nothing.
    ++LocationStore().requests;
    if (LocationStore().status != AuthorizationStatus::NotDetermined || !LocationStore().answer) return;
    SetAuthorizationStatus(*LocationStore().answer);
}

void LocationManager::NotifyAll(AuthorizationStatus status) {
    // Managers may be gone by the time the queue runs; hold each by a weak reference.
    for (LocationManager* m : LocationStore().live) {
        // Empty for a manager that no shared_ptr owns, which then gets no call. The status is
        // copied into the block, so two quick changes queue two calls, each with its own value.
        std::weak_ptr<Object> weak = m->weak_from_this();
        MainQueue::Async([weak, status] {
            auto manager = std::dynamic_pointer_cast<LocationManager>(weak.lock());
            if (!manager) return;
            if (auto d = manager->Delegate()) d->LocationManagerDidChangeAuthorizationStatus(*manager, status);
        });
    }
}

int LocationManager::WhenInUseRequestCount() { return LocationStore().requests; }
int LocationManager::LiveCount() { return static_cast<int>(LocationStore().live.size()); }

// Live managers stay registered, and no delegate is told that the status went back.
void LocationManager::Reset() {
    LocationStore().servicesEnabled = true;
    LocationStore().status = AuthorizationStatus::NotDetermined;
    LocationStore().answer.reset();
    LocationStore().requests = 0;
}

} // namespace zvp
