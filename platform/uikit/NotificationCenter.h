#pragma once
// The process's notification centre. Observers are called in the order they were added;
// posting is synchronous on the posting thread, and an observer registered for the main
// queue that is posted to from another thread is called on the main queue instead. Any
// thread may post, add and remove.
//
// Once RemoveObserver returns, the observer is never called again, on any thread: a removal
// waits for the observer's deliveries under way on other threads, and its block is destroyed
// before the removal returns (or, when the observer removes itself from inside its own
// delivery, as that delivery ends). So a library may remove its observers as it is unloaded,
// whatever is posted meanwhile. A delivery must therefore not wait for the thread that
// removes its observer.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

namespace zvp {

using UserInfoValue = std::variant<long long, double, std::string>;
using UserInfo = std::map<std::string, UserInfoValue>;

struct Notification {
    std::string name;
    const void* object = nullptr;
    UserInfo userInfo;

    // The integer under a key; false when absent or not an integer.
    bool IntegerValue(const std::string& key, long long& out) const;
    // The user information as text ("{key = value; ...}"), for log lines.
    std::string DescribeUserInfo() const;
};

enum class DeliveryQueue { Posting, Main };

class NotificationCenter {
public:
    using Token = uint64_t;
    using Block = std::function<void(const Notification&)>;

    static NotificationCenter& Default();

    // An empty name observes every name; a null object every sender.
    Token AddObserver(const std::string& name, const void* object, DeliveryQueue queue, Block block);
    void RemoveObserver(Token token);
    void Post(const std::string& name, const void* object = nullptr, UserInfo userInfo = {});
    size_t ObserverCount(const std::string& name) const;

    // Tests: forget every observer.
    void RemoveAllObservers();

private:
    struct Entry;
    // Calls the entry's block unless it was removed; the removal waits while this runs.
    void Deliver(const std::shared_ptr<Entry>& entry, const Notification& note);
    // Marks the entries removed, waits for their deliveries on other threads and destroys
    // their blocks (those delivered on this thread go as their delivery ends).
    void Retire(const std::vector<std::shared_ptr<Entry>>& retired, std::unique_lock<std::mutex>& lock);

    mutable std::mutex mutex_;
    std::condition_variable deliveryEnded_;
    std::vector<std::shared_ptr<Entry>> entries_;
    Token next_ = 1;
};

} // namespace zvp
