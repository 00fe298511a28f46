#pragma once
// The console's 16-byte texture descriptor and its format word. Texture lists are arrays of
// descriptors ended by one whose data address is 0xFFFFFFFF.
#include <cstddef>
#include <cstdint>

#include "game/emulation/memory/MainMemory.h"

// Bytes 0-1 width, 2-3 height, 4-7 format word, 8-11 data address, 12-15 reserved.
struct TlTextureDesc {
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t format = 0;
    TlConsoleAddress data = 0;
    uint32_t reserved = 0;
};

constexpr size_t kTlTextureDescSize = 16;
constexpr TlConsoleAddress kTlTextureListEnd = 0xFFFFFFFFu;

// Storage kinds, bits 8-15 of the format word.
enum TlTextureKind : uint32_t {
    TL_TEX_TWIDDLED = 1,
    TL_TEX_TWIDDLED_MIPMAP = 2,
    TL_TEX_VQ = 3,
    TL_TEX_VQ_MIPMAP = 4,
    TL_TEX_PALETTE4 = 5,
    TL_TEX_PALETTE4_MIPMAP = 6,
    TL_TEX_PALETTE8 = 7,
    TL_TEX_PALETTE8_MIPMAP = 8,
    TL_TEX_RECTANGLE = 9,
    TL_TEX_RECTANGLE_MIPMAP = 10,
    TL_TEX_TWIDDLED_RECTANGLE = 13,
};

// Pixel formats, bits 0-7; for the palette kinds, the format of the palette entries.
enum TlPixelFormat : uint32_t {
    TL_PIX_ARGB1555 = 0,
    TL_PIX_RGB565 = 1,
    TL_PIX_ARGB4444 = 2,
    TL_PIX_YUV422 = 3,
    TL_PIX_RGB555 = 5,
};

constexpr uint32_t TlTexturePixelFormat(uint32_t format) { return format & 0xFFu; }
constexpr uint32_t TlTextureStorageKind(uint32_t format) { return (format >> 8) & 0xFFu; }
constexpr uint32_t TlTextureFormatWord(uint32_t kind, uint32_t pixelFormat) {
    return ((kind & 0xFFu) << 8) | (pixelFormat & 0xFFu);
}
// Kinds 2, 4, 6, 8 and 10 carry their smaller mip levels before the top level.
constexpr bool TlTextureKindHasMipmaps(uint32_t kind) {
    return kind == TL_TEX_TWIDDLED_MIPMAP || kind == TL_TEX_VQ_MIPMAP || kind == TL_TEX_PALETTE4_MIPMAP ||
           kind == TL_TEX_PALETTE8_MIPMAP || kind == TL_TEX_RECTANGLE_MIPMAP;
}

// Reads one descriptor from size bytes; false (out untouched) when fewer than 16 are given.
bool tlReadTextureDesc(const void* bytes, size_t size, TlTextureDesc* out);
// Entry index of a texture list of size bytes; false when the entry does not fit.
bool tlReadTextureListEntry(const void* list, size_t size, size_t index, TlTextureDesc* out);
// Writes the 16 bytes of a descriptor.
void tlWriteTextureDesc(const TlTextureDesc& desc, void* bytes);
