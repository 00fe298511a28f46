#pragma once
// What the framework hands the platform library that runs code of the framework's own: its
// notification observers, the blocks it queues on the main queue, its run-loop timers and the
// handlers it sets on platform objects. A host may close the framework (dlclose) and keep the
// platform library loaded, as the game's program does; so each of these is tied here and
// taken back when the framework is unloaded, before its code goes. (The same happens at
// process exit, where it is merely early.)
#include <functional>
#include <memory>
#include <string>

#include "platform/dispatch/MainQueue.h"
#include "platform/runloop/RunLoop.h"
#include "platform/uikit/NotificationCenter.h"

namespace WyxExtension {

// NotificationCenter::Default().AddObserver, removed again when the framework is unloaded.
zvp::NotificationCenter::Token INTERNAL_WYX_addObserver(const std::string& name, const void* object,
                                                        zvp::DeliveryQueue queue, zvp::NotificationCenter::Block block);
// Ties an observer that the platform added on the framework's behalf.
void INTERNAL_WYX_tieObserver(zvp::NotificationCenter::Token token);
// Removes an observer now (0 is none).
void INTERNAL_WYX_removeObserver(zvp::NotificationCenter::Token token);

// MainQueue::Async and AsyncAfter: what has not run when the framework is unloaded is dropped.
void INTERNAL_WYX_runOnMain(zvp::MainQueue::Block block);
void INTERNAL_WYX_runOnMainAfter(double seconds, zvp::MainQueue::Block block);

// UIApplicationShared::OpenURL: a completion that has not run when the framework is unloaded
// is dropped.
void INTERNAL_WYX_openURL(const std::string& url, std::function<void(bool success)> completion);

// Timer::Scheduled: invalidated when the framework is unloaded.
std::shared_ptr<zvp::Timer> INTERNAL_WYX_scheduleTimer(double interval, bool repeats, zvp::Timer::Callback callback);

// Runs `takeBack` when the framework is unloaded (any thread may register; it runs on the
// unloading thread). For handlers set on platform objects: capture them weakly. It runs
// before the framework's statics made at load are destroyed, but possibly after those its
// functions made on first use since the first tie: it may rely only on the former.
void INTERNAL_WYX_onUnload(std::function<void()> takeBack);

} // namespace WyxExtension
