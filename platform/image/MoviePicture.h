#pragma once
// A movie's picture as the screen shows it: 8-bit RGB, converted once from the codec's
// Y'CbCr planes (BT.601) by the movie reader, and at the size it is drawn at on the main
// screen where that is smaller than the movie or only a little larger. Its rows run from the
// bottom up, as GL takes them, so that a picture of the screen's size is copied onto it as it
// is, with no drawing at all; others are drawn with one texture read a pixel.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/image/RgbaImage.h"

namespace zvp {

struct MoviePicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels; // width * height * 3 bytes (red, green, blue), the bottom row first
    double time = 0;             // seconds into the movie it shows from
    uint64_t serial = 0;         // differs between any two pictures of a process: what a drawer uploaded

    bool Valid() const { return width > 0 && height > 0 && pixels.size() == size_t(width) * size_t(height) * 3u; }
    int Width() const { return width; }
    int Height() const { return height; }
    // Pixel at (x, y), y counted from the top, as 0xRRGGBBAA (opaque); 0 outside the picture.
    uint32_t At(int x, int y) const {
        if (!Valid() || x < 0 || y < 0 || x >= width || y >= height) return 0;
        const uint8_t* p = &pixels[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 3u];
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | 255u;
    }
    // The picture top row first, as image files and tools take it.
    RgbaImage ToImage() const {
        RgbaImage out;
        if (!Valid()) return out;
        out.width = width;
        out.height = height;
        out.pixels.resize(size_t(width) * size_t(height) * 4u);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint8_t* from = &pixels[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 3u];
                uint8_t* to = &out.pixels[(size_t(y) * size_t(width) + size_t(x)) * 4u];
                to[0] = from[0], to[1] = from[1], to[2] = from[2], to[3] = 255;
            }
        return out;
    }
};

} // namespace zvp
