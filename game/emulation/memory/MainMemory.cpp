#include "game/emulation/memory/MainMemory.h"

#include <cstdlib>

#include "game/engine/base/Log.h"

namespace {

uint8_t* g_mainMemory = nullptr;
TlGraphicsLink g_graphicsLink;

bool InBlock(uintptr_t value) {
    const auto base = reinterpret_cast<uintptr_t>(g_mainMemory);
    return g_mainMemory != nullptr && value >= base && value - base < kTlMainMemorySize;
}

// Only a value that fits in 32 bits can be a console address: on a 64-bit host the low
// half of an ordinary heap or data pointer may well fall in the window, and remapping it
// would send the caller into the emulated memory. The address one past the last console
// byte belongs to the window, so that a range ending at the top of the memory ends at the
// end of the block rather than at a stray host address.
bool InWindow(uintptr_t value) { return value >= kTlConsoleMemoryBase && value <= kTlConsoleMemoryEnd; }

} // namespace

void tlInitLibraryHX() {
    // A second call keeps the block: data images already placed in it stay where they are.
    if (!g_mainMemory) g_mainMemory = static_cast<uint8_t*>(std::malloc(kTlMainMemorySize));
    Quelm::Base::Log("ZV", Quelm::Base::LOG_WARNING_1, "tlInitLibraryHX %p", static_cast<void*>(g_mainMemory));
}

void* tlToHostAddress(uintptr_t value) {
    if (value == 0) return nullptr;
    if (InBlock(value)) return reinterpret_cast<void*>(value);
    if (InWindow(value)) {
        // Without a block a console address has nothing to stand for; null faults at once
        // where the raw value would be dereferenced as a stray host address.
        if (g_mainMemory == nullptr) return nullptr;
        return g_mainMemory + (value - kTlConsoleMemoryBase);
    }
    return reinterpret_cast<void*>(value);
}

void* tlMapConsoleAddress(uintptr_t value) { return tlToHostAddress(value); }

void* tlToHostAddressChecked(uintptr_t value, size_t size) {
    if (g_mainMemory == nullptr || value == 0) return nullptr;
    size_t offset;
    const auto base = reinterpret_cast<uintptr_t>(g_mainMemory);
    if (value >= base && value - base <= kTlMainMemorySize) {
        offset = value - base;
    } else if (InWindow(value)) {
        offset = value - kTlConsoleMemoryBase;
    } else {
        return nullptr;
    }
    if (size > kTlMainMemorySize - offset) return nullptr;
    return g_mainMemory + offset;
}

size_t tlHostBytesAvailable(const void* pointer) {
    const auto value = reinterpret_cast<uintptr_t>(pointer);
    if (!InBlock(value)) return 0;
    return kTlMainMemorySize - (value - reinterpret_cast<uintptr_t>(g_mainMemory));
}

uint8_t* tlGetMainMemory() { return g_mainMemory; }

void tlDrawModelAt(TlConsoleAddress address) {
    if (g_graphicsLink.drawModel) g_graphicsLink.drawModel(address, 1);
}

void tlShutdownLibrary() {
    if (g_graphicsLink.deleteManager) g_graphicsLink.deleteManager();
    if (g_graphicsLink.freePalette) g_graphicsLink.freePalette();
    if (g_mainMemory) {
        std::free(g_mainMemory);
        g_mainMemory = nullptr;
    }
}

void tlSetGraphicsLink(const TlGraphicsLink& link) { g_graphicsLink = link; }
