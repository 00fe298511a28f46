#pragma once
// Turns one console texture (twiddled, vector-quantised, 4/8-bit palette or rectangle, with
// or without its mip chain) into 32-bit device pixels 0xAARRGGBB, rows top first.
//
// Every read of texel data, codebook, index bytes and palette is checked against what the
// caller hands in. A texture whose data runs short, whose palette index falls outside the
// table, or whose kind is not one of the console's comes back as a cleared (all zero)
// image and a false result, never as whatever memory followed the data.
#include <cstddef>
#include <cstdint>

#include "game/emulation/texture/TextureDesc.h"

// Entries of the shared palette table (owned by the texture manager).
constexpr size_t kTevraPaletteEntries = 2048;
// The twiddle table's reach: twiddled textures are at most this wide on their short side.
constexpr int kTevraTwiddleTableSize = 1024;
// Larger sides are refused outright (no output), so that a corrupt descriptor cannot ask
// for gigabytes.
constexpr int kTevraMaxTextureSide = 4096;

class TevraTextureConverter {
public:
    TevraTextureConverter() = default;
    // palette: the palette table read by the palette kinds (null: palette kinds fail).
    explicit TevraTextureConverter(const uint16_t* palette, size_t paletteEntries = kTevraPaletteEntries)
        : palette_(palette), paletteEntries_(palette ? paletteEntries : 0) {}
    ~TevraTextureConverter();
    TevraTextureConverter(const TevraTextureConverter&) = delete;
    TevraTextureConverter& operator=(const TevraTextureConverter&) = delete;

    void SetPalette(const uint16_t* palette, size_t paletteEntries = kTevraPaletteEntries) {
        palette_ = palette;
        paletteEntries_ = palette ? paletteEntries : 0;
    }

    // data points into the emulated main memory; the bytes up to the end of the block bound
    // every read. allLevels 1 asks kinds 2, 4, 6 and 8 for their whole chain, smallest
    // level first. true when every texel came from checked data.
    bool Convert(const void* data, int width, int height, uint32_t format, int allLevels, int paletteOffset);
    // The same with an explicit bound on the data.
    bool Convert(const void* data, size_t dataSize, int width, int height, uint32_t format, int allLevels,
                 int paletteOffset);

    // Frees the output (the destructor does it too).
    void Release();

    // The pixels of the last conversion (null for an empty or refused size) and their count.
    uint32_t* output = nullptr;
    size_t outputPixels = 0;
    // Set when any written pixel's alpha is not 255.
    uint8_t hasAlpha = 0;

private:
    const uint16_t* palette_ = nullptr;
    size_t paletteEntries_ = 0;
};

// Number of pixels of the all-levels output for a square chain from width down to 1
// (levels of (width >> k) x (height >> k)); the top level is the last width x height.
size_t TevraAllLevelsPixelCount(int width, int height);
