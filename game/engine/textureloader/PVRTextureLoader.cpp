// PowerVR texture containers, versions 2 and 3.
#include <algorithm>

#include "game/engine/textureloader/ByteReader.h"
#include "game/engine/textureloader/TextureLoaders.h"

namespace Quelm::TextureLoader {

namespace {

constexpr uint32_t kFlagMipMaps = 0x100;
constexpr uint32_t kFlagTwiddled = 0x200;
constexpr uint32_t kFlagCubeMap = 0x1000;
constexpr uint32_t kPvrFlagAlpha = 0x8000;

struct PvrType {
    uint32_t pixelType;
    CommonTextureFormat opaque;
    CommonTextureFormat withAlpha;
    uint32_t minWidth; // smallest side a PVRTC level is stored with (0: not PVRTC)
    uint32_t minHeight;
};

// Each pixel type appears once, so the search in Decode need not stop at its match. Types without
// a separate opaque form name the same format twice, which makes the alpha flag irrelevant for
// them.
constexpr PvrType kPvrTypes[] = {
    {0x0C, TEXFMT_PVRTC2_RGB, TEXFMT_PVRTC2_RGBA, 4, 4},
    {0x18, TEXFMT_PVRTC2_RGB, TEXFMT_PVRTC2_RGBA, 16, 8},
    {0x0D, TEXFMT_PVRTC4_RGB, TEXFMT_PVRTC4_RGBA, 4, 4},
    {0x19, TEXFMT_PVRTC4_RGB, TEXFMT_PVRTC4_RGBA, 8, 8},
    {0x10, TEXFMT_ARGB4444, TEXFMT_ARGB4444, 0, 0},
    {0x11, TEXFMT_ARGB1555, TEXFMT_ARGB1555, 0, 0},
    {0x12, TEXFMT_ARGB8888, TEXFMT_ARGB8888, 0, 0},
    {0x13, TEXFMT_RGB565, TEXFMT_RGB565, 0, 0},
    {0x15, TEXFMT_RGB888, TEXFMT_RGB888, 0, 0},
    {0x16, TEXFMT_A8, TEXFMT_A8, 0, 0},
    {0x1B, TEXFMT_A8, TEXFMT_A8, 0, 0},
};

} // namespace

// Reads the version 2 header, maps its pixel type to a texture format and copies the levels
// surface by surface. The data is copied as stored, with no conversion of pixels here.
CommonTexture* PVRTextureLoader::Decode(const uint8_t* data, size_t length, uint32_t wantedLevels) {
    using namespace ByteReader;
    if (data == nullptr) return nullptr;
    const uint32_t headerSize = Le32(data, length, 0);
    const uint32_t height = Le32(data, length, 4);
    const uint32_t width = Le32(data, length, 8);
    const uint32_t mipCount = Le32(data, length, 12);
    const uint32_t flags = Le32(data, length, 16);
    const uint32_t surfaceSize = Le32(data, length, 20);
    const uint32_t bits = Le32(data, length, 24);
    const bool cube = (flags & kFlagCubeMap) != 0;
    uint32_t surfaces;
    // Only the 52-byte header reaches as far as the surface count at offset 48. A count of 0
    // there, or the 44-byte header, falls back on the cube flag: 6 surfaces or 1.
    if (headerSize == 52) {
        surfaces = Le32(data, length, 48);
        if (surfaces == 0) surfaces = cube ? 6 : 1;
    } else if (headerSize == 44) {
        surfaces = cube ? 6 : 1;
    } else {
        return nullptr;
    }
    if (length < headerSize) return nullptr;

    const uint32_t pixelType = flags & 0xFF;
    const PvrType* type = nullptr;
    for (const PvrType& t : kPvrTypes) {
        if (t.pixelType == pixelType) type = &t;
    }
    if (type == nullptr) return nullptr;
    // Twiddled data is accepted for these two PVRTC types only; for the others it is refused,
    // since the copy below does not reorder pixels.
    if ((flags & kFlagTwiddled) && pixelType != 0x18 && pixelType != 0x19) return nullptr;
    const CommonTextureFormat format = (flags & kPvrFlagAlpha) ? type->withAlpha : type->opaque;
    // Tested before the texture is created, so a refusal here has nothing to release.
    if (!HoldsPromisedData(TopLevelBytes(format, width, height, 1, cube), length, headerSize)) return nullptr;

    CommonTexture* texture = CreateTexture(format, width, height, 1, wantedLevels, cube);
    if (texture == nullptr) return nullptr;
    // The count in this header leaves out the top level, hence the one added. The sum is 64-bit
    // because a count of 0xFFFFFFFF would otherwise wrap to 0.
    const uint64_t fileLevels = (flags & kFlagMipMaps) ? uint64_t{mipCount} + 1 : 1;
    const uint32_t levels = static_cast<uint32_t>(std::min<uint64_t>(fileLevels, texture->GetLevelCount()));

    // Surfaces beyond the faces of the texture are ignored.
    const uint32_t faces = std::min(surfaces, texture->GetFaceCount());
    for (uint32_t s = 0; s < faces; ++s) {
        // Each surface is found through surfaceSize and not by running on from the one before, so
        // stopping early at a smaller level count does not shift the next surface.
        uint64_t pos = headerSize + static_cast<uint64_t>(s) * surfaceSize;
        uint64_t w = width, h = height;
        for (uint32_t level = 0; level < levels; ++level) {
            // Small PVRTC levels are stored padded to a minimum size: an 8 x 4 level of type 0x18
            // at 2 bits takes 16 x 8 x 2 / 8 = 32 bytes. Other formats take their exact bits,
            // rounded up to a byte.
            const uint64_t fileBytes = type->minWidth != 0 ? bits * std::max<uint64_t>(w, type->minWidth) *
                                                                 std::max<uint64_t>(h, type->minHeight) / 8
                                                           : (w * h * bits + 7) / 8;
            // The size in the file and the size in the texture are worked out separately and can
            // differ, so both are passed along with the end of the data.
            CopyBounded(texture->GetPixelPtr(0, 0, 0, level, s), texture->GetLevelBytes(level), data, length, pos,
                        fileBytes);
            pos += fileBytes;
            // Sides halve rounding down but stop at 1, so a side of 10 goes 5, 2, 1, 1.
            w = std::max<uint64_t>(1, w / 2);
            h = std::max<uint64_t>(1, h / 2);
        }
    }
    texture->SetValidLevelCount(levels);
    return texture;
}

// Handles the PVRTC formats only, and takes the format from the low byte of the pixel format
// field. Unlike version 2, the header has one fixed size and is followed by metadata of variable
// length.
CommonTexture* PVRTextureLoader_V3::Decode(const uint8_t* data, size_t length, uint32_t wantedLevels) {
    using namespace ByteReader;
    constexpr uint64_t kHeaderSize = 52;
    if (data == nullptr || length < kHeaderSize) return nullptr;
    const uint32_t pixelFormat = Le32(data, length, 8);
    const uint32_t height = Le32(data, length, 24);
    const uint32_t width = Le32(data, length, 28);
    const uint32_t depth = Le32(data, length, 32);
    const uint32_t surfaces = Le32(data, length, 36);
    const uint32_t faceCount = Le32(data, length, 40);
    const uint32_t mipCount = Le32(data, length, 44);
    const uint32_t metadataSize = Le32(data, length, 48);

    CommonTextureFormat format;
    switch (pixelFormat & 0xFF) {
    case 0: format = TEXFMT_PVRTC2_RGB; break;
    case 1: format = TEXFMT_PVRTC2_RGBA; break;
    case 2: format = TEXFMT_PVRTC4_RGB; break;
    case 3: format = TEXFMT_PVRTC4_RGBA; break;
    default: return nullptr;
    }
    const bool fourBit = format == TEXFMT_PVRTC4_RGB || format == TEXFMT_PVRTC4_RGBA;
    // kHeaderSize is 64-bit, so adding a huge metadata size cannot wrap round to a small offset.
    if (!HoldsPromisedData(TopLevelBytes(format, width, height, depth, faceCount == 6), length,
                           kHeaderSize + metadataSize))
        return nullptr;

    CommonTexture* texture = CreateTexture(format, width, height, depth, wantedLevels, faceCount == 6);
    if (texture == nullptr) return nullptr;
    // Here the count includes the top level, so nothing is added as it is for version 2.
    const uint32_t levels = std::min(mipCount, texture->GetLevelCount());

    uint64_t pos = kHeaderSize + metadataSize;
    const uint32_t faces = std::min(surfaces, texture->GetFaceCount());
    for (uint32_t s = 0; s < faces; ++s) {
        uint64_t w = width, h = height;
        // A depth of 0 counts as one slice; otherwise the level size would come out as 0.
        const uint64_t d = std::max<uint32_t>(depth, 1);
        for (uint32_t level = 0; level < levels; ++level) {
            // Four bits per pixel is half a byte and two bits a quarter, after padding to 8 x 8 or
            // 16 x 8 pixels. A single 4 x 4 slice therefore takes 32 bytes in both cases.
            const uint64_t fileBytes = fourBit ? std::max<uint64_t>(w, 8) * std::max<uint64_t>(h, 8) * d / 2
                                               : std::max<uint64_t>(w, 16) * std::max<uint64_t>(h, 8) * d / 4;
            CopyBounded(texture->GetPixelPtr(0, 0, 0, level, s), texture->GetLevelBytes(level), data, length, pos,
                        fileBytes);
            pos += fileBytes;
            w = std::max<uint64_t>(1, w / 2);
            h = std::max<uint64_t>(1, h / 2);
        }
    }
    texture->SetValidLevelCount(levels);
    return texture;
}

} // namespace Quelm::TextureLoader
