#pragma once
// The device profile's memory check: a device with less than 320 MB of physical memory
// counts as low on memory (16-bit textures, ".pvr" substitutes, unloaded loading pictures).
#include <cstdint>

constexpr uint64_t kLowMemoryThresholdMB = 320;

// Asks the engine for the memory status, sets the low-memory flag when physical memory is
// below 320 MB and logs "Memory: %d"; returns the flag. Called by the device profile.
int CheckDeviceMemory();
// 1 when the device has less than 320 MB of memory (after CheckDeviceMemory), else 0.
int IsLowMemory();
