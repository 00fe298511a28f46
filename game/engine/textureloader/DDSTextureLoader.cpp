// DirectDraw Surface files: DXT blocks (kept, or decoded where the device cannot sample
// them) and uncompressed layouts copied as they are.
#include <algorithm>
#include <cstring>

#include "game/engine/textureloader/ByteReader.h"
#include "game/engine/textureloader/TextureLoaders.h"

namespace Quelm::TextureLoader {

namespace {

// Turns a DDS file held in memory into a texture. The header fields pick a storage format and tell
// whether the data are DXT blocks; the promised size is checked before the texture is created, and
// then one running file position walks face by face, with the levels inside each face. That
// position has to move by the sizes the file uses, even where the texture stores decoded pixels or
// fewer levels, or later faces would be read from the wrong place.
constexpr uint64_t kHeaderStart = 4; // after "DDS "
constexpr uint64_t kDataStart = kHeaderStart + 124;
constexpr uint32_t kFlagAlpha = 0x1;
constexpr uint32_t kFlagFourCC = 0x4;
constexpr uint32_t kFlagRGB = 0x40;
constexpr uint32_t kFlagLuminance = 0x80000;
constexpr uint32_t kCaps2CubeMap = 0x200;

// The first character lands in the lowest byte, matching a little-endian read of the header:
// "DXT1" becomes 0x31545844. The array bound of 5 accepts just four characters and their
// terminator.
constexpr uint32_t FourCC(const char (&s)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(s[0])) |
           (static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(s[3])) << 24);
}

// Bytes a DXT level occupies in the file, by its own block rounding.
uint64_t FileDxtLevelSize(CommonTextureFormat blocks, uint32_t w, uint32_t h) {
    // Each side is rounded up to a multiple of 4. A 16-pixel block takes 16 bytes in DXT3 and
    // DXT5, so the rounded area is already the byte count; DXT1 takes half. A 5 x 3 level gives 8
    // x 4 = 32 bytes, or 16 in DXT1.
    const uint64_t full =
        ((static_cast<uint64_t>(h) + 3) & ~uint64_t{3}) * ((static_cast<uint64_t>(w) + 3) & ~uint64_t{3});
    return blocks == TEXFMT_DXT1 ? full / 2 : full;
}

} // namespace

CommonTexture* DDSTextureLoader::Decode(const uint8_t* data, size_t length, uint32_t wantedLevels) {
    using namespace ByteReader;
    if (data == nullptr || length < 4 || std::memcmp(data, "DDS ", 4) != 0) return nullptr;
    const uint32_t height = Le32(data, length, kHeaderStart + 8);
    const uint32_t width = Le32(data, length, kHeaderStart + 12);
    const uint32_t depth = Le32(data, length, kHeaderStart + 20);
    const uint32_t mipCount = Le32(data, length, kHeaderStart + 24);
    const uint32_t pfFlags = Le32(data, length, kHeaderStart + 76);
    const uint32_t fourCC = Le32(data, length, kHeaderStart + 80);
    const uint32_t bits = Le32(data, length, kHeaderStart + 84);
    const uint32_t alphaMask = Le32(data, length, kHeaderStart + 100);
    const uint32_t caps2 = Le32(data, length, kHeaderStart + 108);

    CommonTextureFormat format = TEXFMT_A8;
    CommonTextureFormat blocks = TEXFMT_COUNT; // a DXT group id when the file holds blocks
    if (pfFlags & kFlagFourCC) {
        if (fourCC == FourCC("DXT1")) {
            blocks = TEXFMT_DXT1;
        } else if (fourCC == FourCC("DXT3")) {
            blocks = TEXFMT_DXT3;
        } else if (fourCC == FourCC("DXT5")) {
            blocks = TEXFMT_DXT5;
        } else if (fourCC == 63) {
            // This leaves blocks at TEXFMT_COUNT, so the pixels are copied and not sent through
            // the DXT decoder.
            format = TEXFMT_ARGB8888;
        }
        if (blocks != TEXFMT_COUNT) format = GetDecompressUnsupported() ? TEXFMT_ARGB8888 : blocks;
    } else if (bits == 32) {
        format = TEXFMT_ARGB8888;
    } else if (pfFlags == kFlagRGB && bits == 24) {
        format = TEXFMT_RGB888;
    } else if (bits == 16 && (pfFlags & kFlagAlpha)) {
        // The mask alone separates the two layouts: one alpha bit or four, at either end of the
        // 16-bit word.
        if (alphaMask == 0x1 || alphaMask == 0x8000) {
            format = TEXFMT_ARGB1555;
        } else if (alphaMask == 0xF || alphaMask == 0xF000) {
            format = TEXFMT_ARGB4444;
        }
    } else if (bits == 16 && !(pfFlags & kFlagLuminance)) {
        format = TEXFMT_RGB565;
    }
    // Both tests are needed, because plain 32-bit files also end up as ARGB8888 and hold no blocks
    // to decode.
    const bool decompress = blocks != TEXFMT_COUNT && format == TEXFMT_ARGB8888;
    const bool cube = (caps2 & kCaps2CubeMap) != 0;
    // Decoded blocks are promised as the blocks the file stores, not as the pixels they give.
    if (!HoldsPromisedData(TopLevelBytes(decompress ? blocks : format, width, height, depth, cube), length, kDataStart))
        return nullptr;

    CommonTexture* texture = CreateTexture(format, width, height, depth, wantedLevels, cube);
    if (texture == nullptr) return nullptr;
    // A count of 0 is what writers put when the file holds only the base level.
    const uint32_t fileLevels = std::max<uint32_t>(mipCount, 1);
    // With 10 levels in the file and 4 in the texture, 4 are read; with 3 in the file and 5 in the
    // texture, only 3 count as valid.
    const uint32_t valid = std::min(texture->GetLevelCount(), fileLevels);
    texture->SetValidLevelCount(valid);

    uint64_t pos = kDataStart;
    for (uint32_t face = 0; face < texture->GetFaceCount(); ++face) {
        for (uint32_t level = 0; level < valid; ++level) {
            const uint32_t w = texture->GetLevelWidth(level), h = texture->GetLevelHeight(level);
            uint8_t* dest = texture->GetPixelPtr(0, 0, 0, level, face);
            const uint64_t levelBytes = texture->GetLevelBytes(level);
            if (decompress) {
                const uint64_t fileBytes = FileDxtLevelSize(blocks, w, h);
                // Past the end, the unsigned length - pos would wrap to a huge count, so the test
                // must come first.
                if (pos < length) {
                    DecodeDXT(blocks, data + pos, std::min<uint64_t>(fileBytes, length - pos), w, h, dest,
                              static_cast<size_t>(w) * 4);
                }
                // Advances by the full size even when the data ran short, so every later level
                // also starts past the end and is skipped.
                pos += fileBytes;
            } else {
                CopyBounded(dest, levelBytes, data, length, pos, levelBytes);
                pos += levelBytes;
            }
        }
        if (texture->IsCubeMap()) {
            // The file's own levels past those kept are stepped over to reach the next face.
            for (uint32_t level = valid; level < fileLevels && level < 32; ++level) {
                // These sides come from the header because the texture may not have such levels.
                // The bound of 32 in the loop keeps the shift of a 32-bit side defined.
                const uint32_t w = std::max<uint32_t>(1, width >> level), h = std::max<uint32_t>(1, height >> level);
                pos += decompress ? FileDxtLevelSize(blocks, w, h)
                                  : ComputeLevelSize(format, w, h, std::max<uint32_t>(1, depth >> level));
            }
        }
    }
    return texture;
}

} // namespace Quelm::TextureLoader
