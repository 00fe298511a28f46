#pragma once
// A reachability monitor for the general internet connection. The host (or a test) sets
// the status; a monitor whose notifier is running posts kReachabilityChanged on the
// default notification centre, on the main queue, with itself as the object.
#include <memory>
#include <mutex>

namespace zvp {

constexpr const char* kReachabilityChangedNotification = "ZvReachabilityChangedNotification";

enum class ReachabilityStatus : int { NotReachable = 0, ReachableViaWiFi = 1, ReachableViaWWAN = 2 };

class Reachability : public std::enable_shared_from_this<Reachability> {
public:
    static std::shared_ptr<Reachability> ForInternetConnection();
    ~Reachability();

    ReachabilityStatus CurrentStatus() const;
    // False when the notifier was running already.
    bool StartNotifier();
    void StopNotifier();
    bool IsNotifying() const;

    // The host: the connection changed. Any thread.
    static void SetSystemStatus(ReachabilityStatus status);
    static void ResetSystemStatus(); // tests: back to NotReachable

private:
    Reachability() = default;
    mutable std::mutex mutex_;
    bool notifying_ = false;
};

} // namespace zvp
