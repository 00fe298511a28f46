#pragma once
// A movie's picture as the screen shows it: 8-bit RGBA, top row first, converted once from
// the codec's Y'CbCr planes (BT.601) by the movie reader and, where the screen is smaller
// than the movie, already scaled to the size it is drawn at. The GPU draws it as it is: one
// texture read a pixel, where converting the planes on the software rasteriser cost three
// and most of the splash's time.
#include <cstdint>

#include "platform/image/RgbaImage.h"

namespace zvp {

struct MoviePicture {
    RgbaImage image;
    double time = 0;     // seconds into the movie it shows from
    uint64_t serial = 0; // differs between any two pictures of a process: what a drawer uploaded

    bool Valid() const { return image.Valid(); }
    int Width() const { return image.width; }
    int Height() const { return image.height; }
    // Pixel at (x, y) as 0xRRGGBBAA; 0 outside the picture.
    uint32_t At(int x, int y) const { return image.At(x, y); }
};

} // namespace zvp
