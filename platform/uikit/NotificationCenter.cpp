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

struct NotificationCenter::Entry {
    Token token;
    std::string name;
    const void* object;
    DeliveryQueue queue;
    // Read without the lock while deliveries are under way: nothing changes it then, since a
    // removal waits for them (or leaves the block to the last one, on its own thread).
    Block block;
    bool removed = false;
    // Deliveries under way, on any thread.
    int inFlight = 0;
};

namespace {

// The deliveries under way on this thread, innermost first, each in its own frame: an
// observer that removes itself from inside its own delivery must not wait for that delivery.
// (A plain pointer: a thread-local with a destructor would be called at the thread's exit,
// after this library may have been unloaded.)
struct Delivering {
    const void* entry;
    const Delivering* outer;
};
thread_local const Delivering* t_delivering = nullptr;

int DeliveringHere(const void* entry) {
    int count = 0;
    for (const Delivering* d = t_delivering; d; d = d->outer) count += d->entry == entry ? 1 : 0;
    return count;
}

} // namespace

NotificationCenter& NotificationCenter::Default() {
    static NotificationCenter centre;
    return centre;
}

NotificationCenter::Token NotificationCenter::AddObserver(const std::string& name, const void* object,
                                                          DeliveryQueue queue, Block block) {
    auto entry = std::make_shared<Entry>();
    entry->name = name;
    entry->object = object;
    entry->queue = queue;
    entry->block = std::move(block);
    std::lock_guard lock(mutex_);
    entry->token = next_++;
    entries_.push_back(std::move(entry));
    return entries_.back()->token;
}

void NotificationCenter::RemoveObserver(Token token) {
    std::unique_lock lock(mutex_);
    std::vector<std::shared_ptr<Entry>> retired;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if ((*it)->token == token) {
            retired.push_back(std::move(*it));
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
    Retire(retired, lock);
}

void NotificationCenter::RemoveAllObservers() {
    std::unique_lock lock(mutex_);
    std::vector<std::shared_ptr<Entry>> retired;
    retired.swap(entries_);
    Retire(retired, lock);
}

void NotificationCenter::Retire(const std::vector<std::shared_ptr<Entry>>& retired,
                                std::unique_lock<std::mutex>& lock) {
    if (retired.empty()) return;
    for (const auto& entry : retired) entry->removed = true;
    deliveryEnded_.wait(lock, [&] {
        return std::all_of(retired.begin(), retired.end(),
                           [](const auto& entry) { return entry->inFlight == DeliveringHere(entry.get()); });
    });
    std::vector<Block> dead;
    for (const auto& entry : retired) {
        if (entry->inFlight != 0) continue; // its delivery on this thread lets it go as it ends
        dead.push_back(std::move(entry->block));
        entry->block = nullptr;
    }
    // Destroyed outside the lock: what a block captured may add or remove observers.
    lock.unlock();
    dead.clear();
}

size_t NotificationCenter::ObserverCount(const std::string& name) const {
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(
        std::count_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e->name == name; }));
}

void NotificationCenter::Deliver(const std::shared_ptr<Entry>& entry, const Notification& note) {
    {
        std::lock_guard lock(mutex_);
        // Removed by an earlier observer of the same post, or before a queued delivery ran.
        if (entry->removed) return;
        ++entry->inFlight;
    }
    const Delivering here{entry.get(), t_delivering};
    t_delivering = &here;
    entry->block(note);
    t_delivering = here.outer;
    Block dead;
    {
        std::lock_guard lock(mutex_);
        // The last delivery of a removed observer destroys its block, outside the lock (what
        // it captured may add or remove observers), and only then counts itself out, so a
        // removal waiting for it returns with the block gone.
        if (!entry->removed || entry->inFlight != 1) {
            --entry->inFlight;
            deliveryEnded_.notify_all();
            return;
        }
        dead = std::move(entry->block);
        entry->block = nullptr;
    }
    dead = nullptr;
    std::lock_guard lock(mutex_);
    --entry->inFlight;
    deliveryEnded_.notify_all();
}

void NotificationCenter::Post(const std::string& name, const void* object, UserInfo userInfo) {
    std::vector<std::shared_ptr<Entry>> matching;
    {
        std::lock_guard lock(mutex_);
        for (const auto& e : entries_)
            if ((e->name.empty() || e->name == name) && (!e->object || e->object == object)) matching.push_back(e);
    }
    if (matching.empty()) return;
    auto note = std::make_shared<const Notification>(Notification{name, object, std::move(userInfo)});
    // Asked only when a main-queue observer needs it: asking makes the main queue's store.
    int onMain = -1;
    for (const auto& e : matching) {
        if (e->queue == DeliveryQueue::Main) {
            if (onMain < 0) onMain = uikit_detail::OnMainThread() ? 1 : 0;
            if (onMain == 0) {
                // The queued delivery keeps the entry, not the observer: one removed before it
                // runs is not called, and its block went with its removal.
                uikit_detail::DispatchAsyncMain([this, e, note] { Deliver(e, *note); });
                continue;
            }
        }
        Deliver(e, *note);
    }
}

} // namespace zvp
