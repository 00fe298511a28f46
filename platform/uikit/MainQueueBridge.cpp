/*
 * Forwards each call straight to MainQueue, so code such as the notification centre can include
 * the small bridge header instead of the queue's own.
 */
#include "platform/uikit/MainQueueBridge.h"

#include "platform/dispatch/MainQueue.h"

namespace zvp::uikit_detail {

bool OnMainThread() { return MainQueue::IsMainThread(); }

void DispatchAsyncMain(std::function<void()> work) { MainQueue::Async(std::move(work)); }

void DispatchAsyncMain(const void* owner, std::function<void()> work) { MainQueue::Async(owner, std::move(work)); }

void DispatchAfterMain(double seconds, std::function<void()> work) { MainQueue::AsyncAfter(seconds, std::move(work)); }

} // namespace zvp::uikit_detail
