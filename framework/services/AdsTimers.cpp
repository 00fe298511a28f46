#include "framework/services/AdsTimers.h"

#include "framework/core/PlatformTies.h"

namespace WyxExtension::Ads {

void AdsTimers::After(double seconds, std::function<void()> block) {
    std::weak_ptr<bool> live = live_;
    INTERNAL_WYX_runOnMainAfter(seconds, [live, block = std::move(block)] {
        if (live.lock()) block();
    });
}

} // namespace WyxExtension::Ads
