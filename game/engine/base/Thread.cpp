/*
 * Runs a Runnable on a std::thread, which keeps using this object and its runnable, so destruction
 * waits for the body to end.
 */
#include "game/engine/base/Thread.h"

namespace Quelm::Base {

Thread::~Thread() { Join(); }

bool Thread::Start() {
    // A finished thread stays joinable, so Join must come before another Start even after Run has
    // returned.
    if (thread_.joinable()) return false;
    thread_ = std::thread([this] { ThreadMainFunc(this).ThreadFunc(); });
    return true;
}

void Thread::Join() {
    if (thread_.joinable()) thread_.join();
}

void ThreadMainFunc::ThreadFunc() {
    if (thread_ && thread_->GetRunnable()) thread_->GetRunnable()->Run();
}

} // namespace Quelm::Base
