#pragma once
// The location manager of the CoreLocation stand-in. No position is ever measured: the
// device's location switch, the application's authorisation status and the answer the user
// gives to an authorisation request are the host's or a test's choice. A request made while
// the status is not determined is recorded and, when an answer is chosen, turns the status
// into that answer; every manager's delegate hears of a status change on the main queue.
#include <memory>
#include <optional>

#include "platform/uikit/Object.h"

namespace zvp {

enum class AuthorizationStatus : int {
    NotDetermined = 0,
    Restricted = 1,
    Denied = 2,
    AuthorizedAlways = 3,
    AuthorizedWhenInUse = 4,
};

class LocationManager;

class LocationManagerDelegate {
public:
    virtual ~LocationManagerDelegate() = default;
    virtual void LocationManagerDidChangeAuthorizationStatus(LocationManager& manager, AuthorizationStatus status) = 0;
};

class LocationManager : public Object {
public:
    LocationManager();
    ~LocationManager() override;

    // Device-wide settings (the host's or a test's choice): services on, status not
    // determined, and no answer to requests by default.
    static bool LocationServicesEnabled();
    static void SetLocationServicesEnabled(bool enabled);
    static AuthorizationStatus GetAuthorizationStatus();
    // Changes the status; the delegates of the live managers are told on the main queue.
    static void SetAuthorizationStatus(AuthorizationStatus status);
    // What the user answers to the next authorisation request; none leaves it unanswered.
    static void SetRequestAnswer(std::optional<AuthorizationStatus> answer);

    void SetDelegate(const std::shared_ptr<LocationManagerDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<LocationManagerDelegate> Delegate() const { return delegate_.lock(); }

    // Whether the manager answers the when-in-use request (every system this stands in for does).
    bool RespondsToRequestWhenInUseAuthorization() const { return true; }
    // Recorded; only a status that is not determined can be asked for.
    void RequestWhenInUseAuthorization();
    void StartUpdatingLocation() { updating_ = true; }
    void StopUpdatingLocation() { updating_ = false; }
    bool IsUpdatingLocation() const { return updating_; }

    // Requests made by every manager since the last reset.
    static int WhenInUseRequestCount();
    // Live managers.
    static int LiveCount();
    // Back to the defaults (tests).
    static void Reset();

private:
    static void NotifyAll(AuthorizationStatus status);

    std::weak_ptr<LocationManagerDelegate> delegate_;
    bool updating_ = false;
};

} // namespace zvp
