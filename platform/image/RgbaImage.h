#pragma once
// A plain 8-bit RGBA picture, top row first (the order of image files, not of GL reads).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zvp {

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels; // width * height * 4 bytes

    bool Empty() const { return width <= 0 || height <= 0; }
    bool Valid() const {
        return width > 0 && height > 0 &&
               pixels.size() == static_cast<size_t>(width) * static_cast<size_t>(height) * 4u;
    }
    // Pixel at (x, y), y counted from the top, packed as 0xRRGGBBAA; 0 outside the picture.
    uint32_t At(int x, int y) const {
        if (!Valid() || x < 0 || y < 0 || x >= width || y >= height) return 0;
        const uint8_t* p = &pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4u];
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
    }
};

} // namespace zvp
