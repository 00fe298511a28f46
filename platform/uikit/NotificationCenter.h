#pragma once
// The process's notification centre. Observers are called in the order they were added;
// posting is synchronous on the posting thread, and an observer registered for the main
// queue that is posted to from another thread is called on the main queue instead.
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
    struct Entry {
        Token token;
        std::string name;
        const void* object;
        DeliveryQueue queue;
        std::shared_ptr<Block> block;
    };
    bool StillRegistered(Token token) const;

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    Token next_ = 1;
};

} // namespace zvp
