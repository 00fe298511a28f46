#include "platform/uikit/NotificationCenter.h"

#include <algorithm>
#include <cstdio>

#include "platform/uikit/MainQueueBridge.h"

namespace zvp {

bool Notification::IntegerValue(const std::string& key, long long& out) const {
    auto it = userInfo.find(key);
    if (it == userInfo.end()) return false;
    if (const long long* v = std::get_if<long long>(&it->second)) {
        out = *v;
        return true;
    }
    return false;
}

std::string Notification::DescribeUserInfo() const {
    if (userInfo.empty()) return "(null)";
    std::string text = "{";
    for (const auto& [key, value] : userInfo) {
        text += " " + key + " = ";
        if (const long long* i = std::get_if<long long>(&value)) {
            text += std::to_string(*i);
        } else if (const double* d = std::get_if<double>(&value)) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%g", *d);
            text += buf;
        } else {
            text += std::get<std::string>(value);
        }
        text += ";";
    }
    return text + " }";
}

NotificationCenter& NotificationCenter::Default() {
    static NotificationCenter centre;
    return centre;
}

NotificationCenter::Token NotificationCenter::AddObserver(const std::string& name, const void* object,
                                                          DeliveryQueue queue, Block block) {
    std::lock_guard lock(mutex_);
    Token token = next_++;
    entries_.push_back(Entry{token, name, object, queue, std::make_shared<Block>(std::move(block))});
    return token;
}

void NotificationCenter::RemoveObserver(Token token) {
    std::lock_guard lock(mutex_);
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.token == token; }),
                   entries_.end());
}

void NotificationCenter::RemoveAllObservers() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

size_t NotificationCenter::ObserverCount(const std::string& name) const {
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(
        std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.name == name; }));
}

bool NotificationCenter::StillRegistered(Token token) const {
    std::lock_guard lock(mutex_);
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.token == token; });
}

void NotificationCenter::Post(const std::string& name, const void* object, UserInfo userInfo) {
    std::vector<Entry> matching;
    {
        std::lock_guard lock(mutex_);
        for (const Entry& e : entries_)
            if ((e.name.empty() || e.name == name) && (!e.object || e.object == object)) matching.push_back(e);
    }
    auto note = std::make_shared<const Notification>(Notification{name, object, std::move(userInfo)});
    const bool onMain = uikit_detail::OnMainThread();
    for (const Entry& e : matching) {
        // An observer removed by an earlier observer of the same post is not called.
        if (!StillRegistered(e.token)) continue;
        if (e.queue == DeliveryQueue::Main && !onMain) {
            // The queued delivery does not keep the observer: one removed before it runs is
            // not called, and its block goes with its removal (the code of a library that
            // removes its observers as it is unloaded must not be reached later).
            uikit_detail::DispatchAsyncMain([weak = std::weak_ptr<Block>(e.block), note] {
                if (auto block = weak.lock()) (*block)(*note);
            });
        } else {
            (*e.block)(*note);
        }
    }
}

} // namespace zvp
