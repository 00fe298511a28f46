#include "framework/core/PlatformTies.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/uikit/Application.h"

namespace WyxExtension {
namespace {

// The main queue's blocks of this framework are known by this address.
const char g_mainQueueOwner = 0;
// Set once the ties are taken back: at process exit code may still run after that, and what
// it hands the platform then stays there for the last moments of the process.
bool g_tiesTakenBack = false;
// Whether a block was ever queued: the main queue's store is not made just to find none.
std::atomic<bool> g_queuedOnMain{false};

class Ties {
public:
    Ties() {
        // Made first, so that at process exit it is destroyed after this (exit destroys
        // statics in the reverse order of their making).
        zvp::NotificationCenter::Default();
    }
    ~Ties() {
        g_tiesTakenBack = true;
        std::vector<zvp::NotificationCenter::Token> observers;
        std::vector<std::weak_ptr<zvp::Timer>> timers;
        std::vector<std::function<void()>> takeBacks;
        {
            std::lock_guard lock(mutex_);
            observers.swap(observers_);
            timers.swap(timers_);
            takeBacks.swap(takeBacks_);
        }
        zvp::NotificationCenter& centre = zvp::NotificationCenter::Default();
        for (zvp::NotificationCenter::Token token : observers) centre.RemoveObserver(token);
        for (const auto& weak : timers)
            if (auto timer = weak.lock()) timer->Invalidate();
        for (auto& takeBack : takeBacks) takeBack();
        if (g_queuedOnMain) zvp::MainQueue::DropOwnedBy(&g_mainQueueOwner);
    }
    Ties(const Ties&) = delete;
    Ties& operator=(const Ties&) = delete;

    void Observer(zvp::NotificationCenter::Token token) {
        std::lock_guard lock(mutex_);
        observers_.push_back(token);
    }
    void Forget(zvp::NotificationCenter::Token token) {
        std::lock_guard lock(mutex_);
        std::erase(observers_, token);
    }
    void Timer(const std::shared_ptr<zvp::Timer>& timer) {
        std::lock_guard lock(mutex_);
        std::erase_if(timers_, [](const std::weak_ptr<zvp::Timer>& t) { return t.expired(); });
        timers_.push_back(timer);
    }
    void TakeBack(std::function<void()> takeBack) {
        std::lock_guard lock(mutex_);
        takeBacks_.push_back(std::move(takeBack));
    }

private:
    std::mutex mutex_;
    std::vector<zvp::NotificationCenter::Token> observers_;
    std::vector<std::weak_ptr<zvp::Timer>> timers_;
    std::vector<std::function<void()>> takeBacks_;
};

Ties* TheTies() {
    if (g_tiesTakenBack) return nullptr;
    static Ties ties;
    return &ties;
}

} // namespace

zvp::NotificationCenter::Token INTERNAL_WYX_addObserver(const std::string& name, const void* object,
                                                        zvp::DeliveryQueue queue,
                                                        zvp::NotificationCenter::Block block) {
    Ties* ties = TheTies();
    const zvp::NotificationCenter::Token token =
        zvp::NotificationCenter::Default().AddObserver(name, object, queue, std::move(block));
    if (ties) ties->Observer(token);
    return token;
}

void INTERNAL_WYX_tieObserver(zvp::NotificationCenter::Token token) {
    if (Ties* ties = TheTies(); ties && token != 0) ties->Observer(token);
}

void INTERNAL_WYX_removeObserver(zvp::NotificationCenter::Token token) {
    if (token == 0) return;
    if (Ties* ties = TheTies()) ties->Forget(token);
    zvp::NotificationCenter::Default().RemoveObserver(token);
}

void INTERNAL_WYX_runOnMain(zvp::MainQueue::Block block) {
    TheTies();
    g_queuedOnMain = true;
    zvp::MainQueue::Async(&g_mainQueueOwner, std::move(block));
}

void INTERNAL_WYX_runOnMainAfter(double seconds, zvp::MainQueue::Block block) {
    TheTies();
    g_queuedOnMain = true;
    zvp::MainQueue::AsyncAfter(&g_mainQueueOwner, seconds, std::move(block));
}

void INTERNAL_WYX_openURL(const std::string& url, std::function<void(bool success)> completion) {
    if (completion) {
        TheTies();
        g_queuedOnMain = true;
    }
    zvp::UIApplicationShared::OpenURL(&g_mainQueueOwner, url, std::move(completion));
}

std::shared_ptr<zvp::Timer> INTERNAL_WYX_scheduleTimer(double interval, bool repeats, zvp::Timer::Callback callback) {
    Ties* ties = TheTies();
    std::shared_ptr<zvp::Timer> timer = zvp::Timer::Scheduled(interval, repeats, std::move(callback));
    if (ties) ties->Timer(timer);
    return timer;
}

void INTERNAL_WYX_onUnload(std::function<void()> takeBack) {
    if (Ties* ties = TheTies(); ties && takeBack) ties->TakeBack(std::move(takeBack));
}

} // namespace WyxExtension
