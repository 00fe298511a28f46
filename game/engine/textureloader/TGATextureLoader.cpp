// Uncompressed Targa images (colour-mapped, true colour, grey).
#include <algorithm>
#include <cstring>
#include <vector>

#include "game/engine/textureloader/ByteReader.h"
#include "game/engine/textureloader/TextureLoaders.h"

namespace Quelm::TextureLoader {

namespace {

constexpr uint64_t kHeaderSize = 18;

// A true-colour value of 16, 24 or 32 bits as B, G, R, A.
void ExpandColour(const uint8_t* src, uint32_t bits, uint8_t* out) {
    // The source bytes are already in B, G, R, A order, so 32-bit values are copied whole and
    // 24-bit ones only gain an alpha of 255. Any other depth falls to the 16-bit branch, so
    // callers check IsColourDepth first.
    if (bits == 32) {
        std::memcpy(out, src, 4);
    } else if (bits == 24) {
        out[0] = src[0];
        out[1] = src[1];
        out[2] = src[2];
        out[3] = 255;
    } else {
        // Little-endian word with blue in bits 0-4, green in 5-9 and red in 10-14; bit 15 is
        // ignored.
        const uint32_t v = static_cast<uint32_t>(src[0] | (src[1] << 8));
        // Repeating the top three bits in the low ones spreads 0-31 over the full 0-255: 31 gives
        // 248 | 7 = 255, 16 gives 128 | 4 = 132.
        auto widen = [](uint32_t c) { return static_cast<uint8_t>((c << 3) | (c >> 2)); };
        out[0] = widen(v & 31);
        out[1] = widen((v >> 5) & 31);
        out[2] = widen((v >> 10) & 31);
        out[3] = 255;
    }
}

bool IsColourDepth(uint32_t bits) { return bits == 16 || bits == 24 || bits == 32; }

} // namespace

CommonTexture* TGATextureLoader::Decode(const uint8_t* data, size_t length, uint32_t wantedLevels) {
    using namespace ByteReader;
    // The header bytes up to 17 are read directly below, so shorter data must be refused here.
    if (data == nullptr || length < kHeaderSize) return nullptr;
    const uint32_t idLength = data[0];
    const uint32_t mapType = data[1];
    const uint32_t type = data[2];
    if (type != 1 && type != 2 && type != 3) return nullptr;
    const uint32_t mapLength = type == 1 ? Le16(data, length, 5) : 0;
    const uint32_t entryBits = type == 1 ? data[7] : 0;
    const uint32_t width = Le16(data, length, 12);
    const uint32_t height = Le16(data, length, 14);
    const uint32_t bits = data[16];
    const uint8_t descriptor = data[17];

    uint64_t pos = kHeaderSize + idLength;
    const uint8_t* map = nullptr;
    if (mapType == 1) {
        const uint64_t mapBytes = static_cast<uint64_t>(mapLength) * entryBits / 8;
        if (pos + mapBytes > length) return nullptr;
        map = data + pos;
        pos += mapBytes;
    } else if (mapLength != 0) {
        return nullptr;
    }

    // Depths this decoder can read; anything else is refused before pixels are touched.
    if (type == 3 && bits != 8) return nullptr;
    if (type == 2 && !IsColourDepth(bits)) return nullptr;
    if (type == 1 && (bits != 8 || map == nullptr || !IsColourDepth(entryBits))) return nullptr;

    // Widening first keeps 65535 x 65535 pixels from overflowing 32 bits. 100 x 50 at 24 bits
    // needs 15000 bytes; a file with fewer is refused, one with more is accepted.
    const uint64_t pixelBytes = static_cast<uint64_t>(width) * height * bits / 8;
    if (pos + pixelBytes > length) return nullptr;

    const CommonTextureFormat format = type == 3 ? TEXFMT_A8 : TEXFMT_ARGB8888;
    CommonTexture* texture = CreateTexture(format, width, height, 1, wantedLevels, false);
    if (texture == nullptr) return nullptr;

    const uint32_t outUnit = GetFormatUnitBytes(format);
    const uint32_t inUnit = bits / 8;
    const uint32_t entryUnit = entryBits / 8;
    const bool mirror = (descriptor & 0x10) != 0;
    // With bit 0x20 clear the first stored row is the bottom one: at height 4, r = 0 goes to y =
    // 3.
    const bool bottomUp = (descriptor & 0x20) == 0;
    const uint8_t* pixels = data + pos;
    for (uint32_t r = 0; r < height; ++r) {
        const uint32_t y = bottomUp ? height - 1 - r : r;
        const uint8_t* src = pixels + static_cast<size_t>(r) * width * inUnit;
        for (uint32_t c = 0; c < width; ++c, src += inUnit) {
            const uint32_t x = mirror ? width - 1 - c : c;
            uint8_t* out = texture->GetPixelPtr(x, y, 0, 0, 0);
            if (type == 3) {
                out[0] = src[0];
            } else if (type == 2) {
                ExpandColour(src, bits, out);
            } else if (src[0] < mapLength) {
                // The type 1 check above made map non-null. With an empty map no index passes this
                // test, so every pixel takes the fallback.
                ExpandColour(map + static_cast<size_t>(src[0]) * entryUnit, entryBits, out);
            } else {
                // An index past the colour map: black, opaque.
                std::memset(out, 0, outUnit);
                out[3] = 255;
            }
        }
    }
    // CreateTexture may have allocated more levels, but only level 0 was filled.
    texture->SetValidLevelCount(1);
    return texture;
}

} // namespace Quelm::TextureLoader
