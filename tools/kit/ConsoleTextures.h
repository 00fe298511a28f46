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
enum ConsoleStorageKind : uint32_t { kTwiddled = 1, kRectangle = 9 };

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

// Lays a sprite bank out in image: the list (descriptors and end entry) at its base, then
// each picture's rectangle texels. False with image.Error() when the room is too small.
bool BuildSpriteBank(const std::vector<RgbaImage>& pictures, ConsolePixelFormat format, ConsoleImage* image,
                     std::vector<ConsoleTextureDesc>* descriptors);

} // namespace zvkit
