#pragma once
// Drives the runtime's tick from a test: network waits are real, so the test ticks the
// network manager (one frame of the main thread each) until a condition holds or a real
// time bound passes.
#include <chrono>
#include <functional>
#include <thread>

#include "framework/netlib/NetworkMgr.h"

namespace nettest {

inline bool tickUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds bound = std::chrono::milliseconds(5000))
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        netlib::NetworkMgr::getInstance()->mainLoop(1.0f / 60.0f);
        if (condition()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Ticks for a while regardless, for checks that something does not happen.
inline void tickFor(std::chrono::milliseconds span)
{
    tickUntil([] { return false; }, span);
}

} // namespace nettest
