#pragma once
// The emulated main memory and texture manager of the console harnesses, set up once per
// process over a recording device (no GL), and the placing of an input at the very top of
// the memory, so that a read past the input is a read past the memory's end.
//
// The recording device logs every call; a harness holds a ConsoleInput for the length of
// one input, which forgets that input's calls when it ends, so that a long run stays flat
// and libFuzzer's per-input leak check (which wants as many frees as allocations per input)
// stays on.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "game/emulation/graphics/TevraManager.h"
#include "game/emulation/graphics/tlSystem.h"
#include "game/emulation/memory/MainMemory.h"
#include "tests/support/FakeRenderDevice.h"

namespace zvfuzz {

inline zvtest::FakeRenderDevice& SetUpConsole() {
    static zvtest::FakeRenderDevice* const device = [] {
        static zvtest::FakeRenderDevice fake;
        Quelm::RenderCore::SetRenderDevice(&fake);
        tlInitLibraryHX();
        tlCreateManager(nullptr);
        return &fake;
    }();
    return *device;
}

class ConsoleInput {
public:
    ConsoleInput() : device_(SetUpConsole()) {}
    ~ConsoleInput() { device_.ClearCalls(); }
    ConsoleInput(const ConsoleInput&) = delete;
    ConsoleInput& operator=(const ConsoleInput&) = delete;

private:
    zvtest::FakeRenderDevice& device_;
};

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
