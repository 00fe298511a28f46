#pragma once
// The network path watcher of the platform's network framework. There is no probing here:
// the host (or a test) reports the system's path, and every started monitor hears of it.
// A monitor started on the main queue hears on the next drain of the main queue; one
// started on a background queue hears at once, on the thread that reported the change,
// which stands for the system's own queue.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>

namespace zvp {

enum class PathStatus { Satisfied = 0, Unsatisfied = 1, RequiresConnection = 2 };
enum class InterfaceType { Other = 0, WiFi = 1, Cellular = 2, WiredEthernet = 3, Loopback = 4 };

struct NetworkPath {
    PathStatus status = PathStatus::Unsatisfied;
    // Bit (1 << InterfaceType) for each interface kind the path uses.
    uint32_t interfaces = 0;

    bool UsesInterfaceType(InterfaceType type) const { return (interfaces >> static_cast<int>(type)) & 1u; }
    static NetworkPath Make(PathStatus status, std::initializer_list<InterfaceType> types) {
        NetworkPath p;
        p.status = status;
        for (InterfaceType t : types) p.interfaces |= 1u << static_cast<int>(t);
        return p;
    }
    bool operator==(const NetworkPath&) const = default;
};

enum class MonitorQueue { Main, Background };

class PathMonitor : public std::enable_shared_from_this<PathMonitor> {
public:
    using UpdateHandler = std::function<void(const NetworkPath&)>;

    static std::shared_ptr<PathMonitor> Create();
    ~PathMonitor();

    void SetUpdateHandler(UpdateHandler handler);
    // Starts watching; the handler first hears of the current path, then of every change.
    void Start(MonitorQueue queue);
    void Cancel();
    bool IsStarted() const;
    NetworkPath CurrentPath() const;

    // The host: the system's path changed. Any thread.
    static void SetSystemPath(const NetworkPath& path);
    static NetworkPath SystemPath();
    // Tests: back to no connection, no started monitors forgotten.
    static void ResetSystemPath();

private:
    PathMonitor() = default;
    void Deliver(const NetworkPath& path);

    mutable std::mutex mutex_;
    UpdateHandler handler_;
    bool started_ = false;
    MonitorQueue queue_ = MonitorQueue::Main;
    NetworkPath current_;
};

} // namespace zvp
