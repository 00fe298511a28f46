#pragma once
// A movie's picture as its codec gives it: 8-bit planar Y'CbCr 4:2:0 in studio range (the
// BT.601 matrix), top row first, each plane packed without row padding. The GPU converts it
// when it draws; the conversion below is the same one, for readers on the CPU (tools, tests).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/image/RgbaImage.h"

namespace zvp {

struct YuvImage {
    int width = 0;  // of the luma plane; the chroma planes are (width + 1) / 2 wide
    int height = 0; // and (height + 1) / 2 high
    std::vector<uint8_t> y, u, v;
    double time = 0;     // seconds into the movie it shows from
    uint64_t serial = 0; // differs between any two pictures of a process: what a drawer uploaded

    int ChromaWidth() const { return (width + 1) / 2; }
    int ChromaHeight() const { return (height + 1) / 2; }
    bool Valid() const {
        return width > 0 && height > 0 && y.size() == size_t(width) * size_t(height) &&
               u.size() == size_t(ChromaWidth()) * size_t(ChromaHeight()) && v.size() == u.size();
    }
    // Pixel at (x, y) as 0xRRGGBBAA; 0 outside the picture.
    uint32_t At(int x, int row) const {
        if (!Valid() || x < 0 || row < 0 || x >= width || row >= height) return 0;
        const size_t c = size_t(row / 2) * size_t(ChromaWidth()) + size_t(x / 2);
        const double l = 1.164 * (y[size_t(row) * size_t(width) + size_t(x)] - 16.0);
        const double cb = u[c] - 128.0, cr = v[c] - 128.0;
        const auto channel = [](double value) { return uint32_t(std::lround(std::clamp(value, 0.0, 255.0))); };
        return channel(l + 1.596 * cr) << 24 | channel(l - 0.392 * cb - 0.813 * cr) << 16 |
               channel(l + 2.017 * cb) << 8 | 255u;
    }
    RgbaImage ToRgba() const {
        RgbaImage out;
        if (!Valid()) return out;
        out.width = width;
        out.height = height;
        out.pixels.resize(size_t(width) * size_t(height) * 4u);
        for (int row = 0; row < height; ++row)
            for (int x = 0; x < width; ++x) {
                const uint32_t p = At(x, row);
                uint8_t* d = &out.pixels[(size_t(row) * size_t(width) + size_t(x)) * 4u];
                d[0] = uint8_t(p >> 24), d[1] = uint8_t(p >> 16), d[2] = uint8_t(p >> 8), d[3] = 255;
            }
        return out;
    }
};

} // namespace zvp
