#pragma once
// The emulated main memory and texture manager of the console harnesses, set up once per
// process over a recording device (no GL), and the placing of an input at the very top of
// the memory, so that a read past the input is a read past the memory's end.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "game/emulation/graphics/TevraManager.h"
#include "game/emulation/graphics/tlSystem.h"
#include "game/emulation/memory/MainMemory.h"
#include "tests/support/FakeRenderDevice.h"

namespace zvfuzz {

inline void SetUpConsole() {
    static const bool done = [] {
        static zvtest::FakeRenderDevice device;
        Quelm::RenderCore::SetRenderDevice(&device);
        tlInitLibraryHX();
        tlCreateManager(nullptr);
        return true;
    }();
    (void)done;
}

// Copies the input to the top of the memory (start aligned to 4) after clearing what the
// previous input left there; returns its console address. An empty input gets the
// address of the memory's end, which names no byte of it.
inline TlConsoleAddress PlaceAtTop(const uint8_t* data, size_t size) {
    static size_t previous = 0;
    uint8_t* block = tlGetMainMemory();
    const size_t room = (std::min<size_t>(size, kTlMainMemorySize / 2) + 3) & ~size_t{3};
    const size_t clear = std::max(previous, room);
    std::memset(block + kTlMainMemorySize - clear, 0, clear);
    previous = room;
    uint8_t* at = block + kTlMainMemorySize - room;
    if (size != 0) std::memcpy(at, data, std::min(size, room));
    return kTlConsoleMemoryBase + static_cast<TlConsoleAddress>(kTlMainMemorySize - room);
}

} // namespace zvfuzz
