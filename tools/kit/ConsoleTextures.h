#pragma once
// Console texture descriptors (16 bytes: width, height, format word with the pixel format
// in bits 0-7 and the storage kind in bits 8-15, texel data address, reserved), texture
// lists ended by a descriptor whose data address is 0xFFFFFFFF, and 16-bit texels.
//
// A sprite bank is one console image holding its texture list at the very start of the
// image (where the game reads it, at the bank's load address) followed by the texels of
// each texture.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/kit/ConsoleImage.h"
#include "tools/kit/ImageFiles.h"

namespace zvkit {

enum ConsolePixelFormat : uint32_t { kArgb1555 = 0, kRgb565 = 1, kArgb4444 = 2 };
enum ConsoleStorageKind : uint32_t { kTwiddled = 1, kVectorQuantised = 3, kRectangle = 9 };

constexpr uint32_t kTextureListEnd = 0xFFFFFFFFu;

struct ConsoleTextureDesc {
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t format = 0; // pixel format | storage kind << 8
    uint32_t address = 0;
};

Bytes EncodeTextureDesc(const ConsoleTextureDesc& desc);
// 16-bit texels of an RGBA picture, rows top first (the rectangle kind).
Bytes EncodeRectangleTexels(const RgbaImage& image, ConsolePixelFormat format);
// The same texels in twiddled order (square sides, a power of two up to 1024).
Bytes EncodeTwiddledTexels(const RgbaImage& image, ConsolePixelFormat format);

// A vector-quantised square texture (side a power of two, 2 to 1024): a 2048-byte codebook
// of 256 entries of four 16-bit texels (block texels (0, 0), (0, 1), (1, 0), (1, 1)), then
// one index byte per 2 x 2 block in twiddled block order. Empty when the picture is not
// such a square or has more than 256 different blocks (the writer does not approximate).
Bytes EncodeVqTexels(const RgbaImage& image, ConsolePixelFormat format);

// One texture of a bank, already encoded: its size, format word and texel data.
struct EncodedTexture {
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t format = 0; // pixel format | storage kind << 8
    Bytes texels;
    // Non-zero: the texels are not in the bank; the descriptor names this address, where
    // the game puts them itself (a streamed picture).
    uint32_t externalAddress = 0;
};
EncodedTexture RectangleTexture(const RgbaImage& image, ConsolePixelFormat format);

// Lays a sprite bank out in image: the list (descriptors and end entry) at its base, then
// each picture's rectangle texels. False with image.Error() when the room is too small.
bool BuildSpriteBank(const std::vector<RgbaImage>& pictures, ConsolePixelFormat format, ConsoleImage* image,
                     std::vector<ConsoleTextureDesc>* descriptors);
// The same for textures of any kind.
bool BuildSpriteBankTextures(const std::vector<EncodedTexture>& textures, ConsoleImage* image,
                             std::vector<ConsoleTextureDesc>* descriptors);

} // namespace zvkit
