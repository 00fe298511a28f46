#pragma once
// Network monitoring offered to games: one process-wide path watcher (NetworkCheck) that
// tells registered observers on the main thread whenever the path changes, the
// networkController facade that turns each change into 0 (no connection), 1 (cellular) or
// 2 (any other interface) for one callback, and ReachabilityManager around the general
// internet reachability monitor. Nothing in the framework itself uses them.
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "platform/network/PathMonitor.h"
#include "platform/network/Reachability.h"
#include "platform/uikit/Object.h"

class NetworkCheckObserver {
public:
    virtual ~NetworkCheckObserver() = default;
    virtual void networkStatusDidChange(zvp::PathStatus status, const zvp::NetworkPath& path) = 0;
};

struct NetworkChangeObservation {
    std::weak_ptr<NetworkCheckObserver> observer;
};

class NetworkCheck {
public:
    // Created once, on first request, and never destroyed.
    static std::shared_ptr<NetworkCheck> sharedInstance();

    // A watcher of its own (the shared one is made the same way); its monitor runs until
    // the watcher goes away.
    static std::shared_ptr<NetworkCheck> create();
    ~NetworkCheck();

    void addObserver(const std::shared_ptr<NetworkCheckObserver>& observer);
    void removeObserver(const NetworkCheckObserver* observer);
    zvp::PathStatus currentPathStatus() const;

    size_t observationCount() const;

private:
    NetworkCheck() = default;
    void pathDidUpdate(const zvp::NetworkPath& path);

    std::shared_ptr<zvp::PathMonitor> monitor;
    // The map is read and pruned on the monitor's queue and changed on the main thread.
    mutable std::mutex mutex_;
    std::map<const NetworkCheckObserver*, NetworkChangeObservation> observations;
};

class networkController : public zvp::Object, public NetworkCheckObserver {
public:
    using Callback = void (*)(int);

    networkController();

    void onBegin();
    void onEnd();
    void setCallBack(Callback fu);
    // The object-runtime entry: keeps a copy of the block.
    void setCallBackWithFu(std::function<void(int)> block);

    void networkStatusDidChange(zvp::PathStatus status, const zvp::NetworkPath& path) override;

    std::shared_ptr<NetworkCheck> networkCheck;
    std::function<void(int)> fu_callback;
};

class ReachabilityManager : public zvp::Object {
public:
    static std::shared_ptr<ReachabilityManager> sharedManager();

    ReachabilityManager();           // init
    ~ReachabilityManager() override; // dealloc

    int currentStatus() const;
    void startMonitoring();
    void stopMonitoring();

    std::shared_ptr<zvp::Reachability> reachability;
};
