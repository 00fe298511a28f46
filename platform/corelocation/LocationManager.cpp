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
LocationState& State() {
    static LocationState s;
    return s;
}
} // namespace

LocationManager::LocationManager() { State().live.push_back(this); }

LocationManager::~LocationManager() {
    auto& live = State().live;
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

bool LocationManager::LocationServicesEnabled() { return State().servicesEnabled; }
void LocationManager::SetLocationServicesEnabled(bool enabled) { State().servicesEnabled = enabled; }
AuthorizationStatus LocationManager::GetAuthorizationStatus() { return State().status; }

void LocationManager::SetAuthorizationStatus(AuthorizationStatus status) {
    if (State().status == status) return;
    State().status = status;
    NotifyAll(status);
}

void LocationManager::SetRequestAnswer(std::optional<AuthorizationStatus> answer) { State().answer = answer; }

void LocationManager::RequestWhenInUseAuthorization() {
    ++State().requests;
    if (State().status != AuthorizationStatus::NotDetermined || !State().answer) return;
    SetAuthorizationStatus(*State().answer);
}

void LocationManager::NotifyAll(AuthorizationStatus status) {
    // Managers may be gone by the time the queue runs; hold each by a weak reference.
    for (LocationManager* m : State().live) {
        std::weak_ptr<Object> weak = m->weak_from_this();
        MainQueue::Async([weak, status] {
            auto manager = std::dynamic_pointer_cast<LocationManager>(weak.lock());
            if (!manager) return;
            if (auto d = manager->Delegate()) d->LocationManagerDidChangeAuthorizationStatus(*manager, status);
        });
    }
}

int LocationManager::WhenInUseRequestCount() { return State().requests; }
int LocationManager::LiveCount() { return static_cast<int>(State().live.size()); }

void LocationManager::Reset() {
    State().servicesEnabled = true;
    State().status = AuthorizationStatus::NotDetermined;
    State().answer.reset();
    State().requests = 0;
}

} // namespace zvp
