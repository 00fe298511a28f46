#pragma once
// The emulated console main memory: one 16 MB host block standing for the console
// addresses 0x0C30B000..0x0D30AFFF, and the translation from console addresses (as the
// data images and the ported code hold them) to host pointers.
#include <cstddef>
#include <cstdint>

// A 32-bit address in the console's address space.
using TlConsoleAddress = uint32_t;

constexpr TlConsoleAddress kTlConsoleMemoryBase = 0x0C30B000u;
constexpr size_t kTlMainMemorySize = 0x1000000u;
// One past the last byte; accepted by the translation so that a range can end at the top.
constexpr TlConsoleAddress kTlConsoleMemoryEnd = 0x0D30B000u;

// Allocates the block (not cleared; kept when it exists already) and logs its host address.
void tlInitLibraryHX();

// Translation of a pointer-sized value: null stays null; a pointer into the block is
// returned as it is; a console address of the window (0x0C30B000 up to and including
// 0x0D30B000, the value below 2^32) becomes the host pointer; anything else, host
// pointers of the program's own data above all, is returned unchanged.
void* tlToHostAddress(uintptr_t value);
inline void* tlToHostAddress(const void* pointer) { return tlToHostAddress(reinterpret_cast<uintptr_t>(pointer)); }

// The graphics layer's name for the same translation.
void* tlMapConsoleAddress(uintptr_t value);
inline void* tlMapConsoleAddress(const void* pointer) {
    return tlMapConsoleAddress(reinterpret_cast<uintptr_t>(pointer));
}

// For addresses read out of data images, where a wrong value must not become a wild
// pointer: the host pointer only when the size bytes from it lie inside the block (a
// console address of the window or a pointer into the block), else null. A size of 0
// accepts the end of the block.
void* tlToHostAddressChecked(uintptr_t value, size_t size = 1);
inline void* tlToHostAddressChecked(const void* pointer, size_t size = 1) {
    return tlToHostAddressChecked(reinterpret_cast<uintptr_t>(pointer), size);
}

// The bytes from pointer to the end of the block; 0 when pointer is not inside it.
size_t tlHostBytesAvailable(const void* pointer);

// The block's host base (null when there is none).
uint8_t* tlGetMainMemory();

// Draws the model at a console address through tlDrawModel with the translate flag 1.
void tlDrawModelAt(TlConsoleAddress address);

// Deletes the graphics manager, frees the palette table and frees the block; each only
// when present, so a second call does nothing.
void tlShutdownLibrary();

// The graphics layer sits above this module. It hands in what the library calls of it:
// the model draw behind tlDrawModelAt, and the teardown that tlShutdownLibrary runs before
// the block is freed (delete the manager singleton, then free the palette table). Any of
// them may be null.
using TlDrawModelFunc = void (*)(uintptr_t model, int translate);
using TlTeardownFunc = void (*)();
struct TlGraphicsLink {
    TlDrawModelFunc drawModel = nullptr;
    TlTeardownFunc deleteManager = nullptr;
    TlTeardownFunc freePalette = nullptr;
};
void tlSetGraphicsLink(const TlGraphicsLink& link);
