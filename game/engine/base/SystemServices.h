#pragma once
// Named platform values and the memory status.
#include <cstdint>

namespace Quelm::Base {

// 0 for a null name; otherwise the value stored under name, inserting 0 when absent.
// Nothing stores other values on this platform.
long GetNamedValue(const char* name);

struct MemoryStatus {
    uint64_t physicalMB; // total RAM
    uint64_t freeMB;
    uint64_t residentMB; // resident size of this process
};

// Zeroes the fields, fills free memory and the resident size when the system answers and
// physical memory always; 1 (0 only for a null record).
int GetMemoryStatus(MemoryStatus* out);

} // namespace Quelm::Base
