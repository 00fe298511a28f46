/*
 * Compares the engine's physical memory figure with the threshold and keeps the answer in a flag,
 * which IsLowMemory returns without a new query.
 */
#include "game/hostlink/DeviceMemory.h"

#include "game/engine/base/Log.h"
#include "game/engine/base/SystemServices.h"

namespace {

int g_lowMemory = 0;

} // namespace

int CheckDeviceMemory() {
    Quelm::Base::MemoryStatus status{};
    Quelm::Base::GetMemoryStatus(&status);
    // Exactly 320 MB is not low; 319 is.
    g_lowMemory = status.physicalMB < kLowMemoryThresholdMB ? 1 : 0;
    Quelm::Base::Log("ZV", Quelm::Base::LOG_TRACE, "Memory: %d", static_cast<int>(status.physicalMB));
    return g_lowMemory;
}

int IsLowMemory() { return g_lowMemory; }
