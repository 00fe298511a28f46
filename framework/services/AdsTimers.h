#pragma once
// Blocks an ad object queues on the main queue for later (reloads, refresh checks). They are
// tied to the object: when it is destroyed, or cancels them, the blocks still queued do
// nothing when they come due, so none runs into an object that has gone.
#include <functional>
#include <memory>

namespace WyxExtension::Ads {

class AdsTimers {
public:
    AdsTimers() = default;
    AdsTimers(const AdsTimers&) = delete;
    AdsTimers& operator=(const AdsTimers&) = delete;

    // Runs the block on the main queue `seconds` from now on the host clock, unless
    // cancelled before (or the framework unloaded).
    void After(double seconds, std::function<void()> block);
    // Every block queued so far is dropped; later ones run as usual.
    void Cancel() { live_ = std::make_shared<bool>(true); }

private:
    std::shared_ptr<bool> live_ = std::make_shared<bool>(true);
};

} // namespace WyxExtension::Ads
