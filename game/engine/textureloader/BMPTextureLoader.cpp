// Uncompressed Windows bitmaps of 8, 16, 24 and 32 bits to ARGB8888.
#include <algorithm>
#include <cstring>

#include "game/engine/textureloader/ByteReader.h"
#include "game/engine/textureloader/TextureLoaders.h"

namespace Quelm::TextureLoader {

namespace {
constexpr uint64_t kFileHeaderSize = 14;
constexpr uint32_t kMinInfoHeaderSize = 40;
} // namespace

CommonTexture* BMPTextureLoader::Decode(const uint8_t* data, size_t length, uint32_t wantedLevels) {
    using namespace ByteReader;
    if (data == nullptr || length < 2 || data[0] != 'B' || data[1] != 'M') return nullptr;
    // Versions 4 and 5 of the info header are longer; the palette follows whatever size the
    // header declares, and the rows start where the file header says.
    const uint32_t infoSize = Le32(data, length, 14);
    if (infoSize < kMinInfoHeaderSize || kFileHeaderSize + infoSize > length) return nullptr;
    const int32_t width = static_cast<int32_t>(Le32(data, length, 18));
    const int32_t rawHeight = static_cast<int32_t>(Le32(data, length, 22));
    const uint32_t bits = Le16(data, length, 28);
    const uint32_t coloursUsed = Le32(data, length, 46);
    if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN) return nullptr;
    const uint32_t w = static_cast<uint32_t>(width);
    const uint32_t h = static_cast<uint32_t>(rawHeight < 0 ? -rawHeight : rawHeight);
    if (w > kMaxTextureSide || h > kMaxTextureSide) return nullptr;

    const uint64_t paletteStart = kFileHeaderSize + infoSize;
    const uint64_t paletteBytes = bits == 8 ? (coloursUsed == 0 ? 1024 : static_cast<uint64_t>(coloursUsed) * 4) : 0;
    const uint32_t dataOffset = Le32(data, length, 10);
    const uint64_t pixelStart = dataOffset != 0 ? dataOffset : paletteStart + paletteBytes;
    const uint64_t rowBytes = (static_cast<uint64_t>(w) * bits + 31) / 32 * 4;
    const uint64_t paletteEntries = paletteBytes / 4;
    // Depths below a byte per pixel are never decoded; they count as a byte, so that they
    // cannot ask for storage their rows do not come near.
    const uint64_t promisedRowBytes = (static_cast<uint64_t>(w) * std::max<uint32_t>(bits, 8) + 31) / 32 * 4;
    if (!HoldsPromisedData(promisedRowBytes * h, length, pixelStart)) return nullptr;

    CommonTexture* texture = CreateTexture(TEXFMT_ARGB8888, w, h, 1, wantedLevels, false);
    if (texture == nullptr) return nullptr;

    for (uint32_t r = 0; r < h; ++r) {
        const uint64_t rowStart = pixelStart + static_cast<uint64_t>(r) * rowBytes;
        if (rowStart >= length) break; // what is present is kept; the rest stays clear
        uint8_t* out = texture->GetPixelPtr(0, h - 1 - r, 0, 0, 0);
        for (uint32_t x = 0; x < w; ++x, out += 4) {
            switch (bits) {
            case 8: {
                const uint64_t at = rowStart + x;
                if (at >= length) break;
                const uint8_t index = data[at];
                const uint64_t entry = paletteStart + static_cast<uint64_t>(index) * 4;
                if (index < paletteEntries && entry + 3 <= length) {
                    out[0] = data[entry];
                    out[1] = data[entry + 1];
                    out[2] = data[entry + 2];
                } else {
                    out[0] = out[1] = out[2] = 0;
                }
                out[3] = 255;
                break;
            }
            case 16: {
                const uint64_t at = rowStart + static_cast<uint64_t>(x) * 2;
                if (at + 2 > length) break;
                const TexturePixel px = TexturePixel::Read(TEXFMT_ARGB1555, data + at);
                out[0] = static_cast<uint8_t>(px.b * 255.0f);
                out[1] = static_cast<uint8_t>(px.g * 255.0f);
                out[2] = static_cast<uint8_t>(px.r * 255.0f);
                out[3] = 255;
                break;
            }
            case 24:
            case 32: {
                const uint64_t at = rowStart + static_cast<uint64_t>(x) * (bits / 8);
                if (at + 3 > length) break;
                out[0] = data[at];
                out[1] = data[at + 1];
                out[2] = data[at + 2];
                out[3] = 255;
                break;
            }
            default: break; // other depths: the texture keeps its size, its pixels stay clear
            }
        }
    }
    texture->SetValidLevelCount(1);
    return texture;
}

} // namespace Quelm::TextureLoader
