#pragma once
// How the UIKit stand-in reaches the process's main queue.
#include <functional>

namespace zvp::uikit_detail {

bool OnMainThread();
void DispatchAsyncMain(std::function<void()> work);
// Queued for an owner that may take it back (MainQueue::DropOwnedBy).
void DispatchAsyncMain(const void* owner, std::function<void()> work);
void DispatchAfterMain(double seconds, std::function<void()> work);

} // namespace zvp::uikit_detail
