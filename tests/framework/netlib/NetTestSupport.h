#pragma once
// Drives the runtime's tick from a test: network waits are real, so the test ticks the
// network manager (one frame of the main thread each) until a condition holds or a real
// time bound passes.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "framework/netlib/NetworkMgr.h"
#include "framework/netlib/UrlLoading.h"

namespace nettest {

// The bound only limits how long a failure takes: a loaded two-core machine can need
// seconds for a local connection its peer process is slow to accept.
inline bool tickUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds bound = std::chrono::milliseconds(15000))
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

// What a URL transfer told its listener.
struct RecordingListener : netlib::network::UrlTransferListener {
    std::vector<long> statuses;
    size_t bytes = 0;
    std::vector<int64_t> completions; // 0 for success, else the error code
    std::unique_ptr<netlib::network::UrlTransfer>* destroyOnCompletion = nullptr;

    void transferDidReceiveResponse(const netlib::network::UrlResponse& r) override
    {
        statuses.push_back(r.statusCode);
    }
    void transferDidReceiveData(std::vector<uint8_t>&& chunk) override { bytes += chunk.size(); }
    void transferDidWriteData(int64_t, int64_t, int64_t) override {}
    void transferDidResumeAtOffset(int64_t, int64_t) override {}
    void transferDidComplete(const netlib::network::UrlError* error) override
    {
        completions.push_back(error ? error->code : 0);
        if (destroyOnCompletion != nullptr) {
            destroyOnCompletion->reset();
        }
    }
};

} // namespace nettest
