#pragma once
// Picture files of the kit from RGBA pixels: PNG (8-bit RGBA, one IDAT compressed with zlib
// at a fixed level so the bytes are the same every run), DDS (uncompressed 32-bit with
// channel masks) and PVR version 2 (uncompressed 8888, pixel type 0x12); the 32-bit texels
// of both are stored blue, green, red, alpha, as the game's loaders read them.
#include <cstdint>
#include <string>

#include "tools/kit/ByteWriter.h"

namespace zvkit {

struct RgbaImage {
    uint32_t width = 0;
    uint32_t height = 0;
    Bytes pixels; // width * height * 4, rows top to bottom, R G B A

    RgbaImage() = default;
    RgbaImage(uint32_t w, uint32_t h, uint32_t rgba = 0);
    void Set(uint32_t x, uint32_t y, uint32_t rgba);
    void FillRect(int x, int y, int w, int h, uint32_t rgba);
    uint32_t At(uint32_t x, uint32_t y) const;
};

// rgba colours are written 0xRRGGBBAA.
Bytes EncodePng(const RgbaImage& image);
Bytes EncodeDds(const RgbaImage& image);
Bytes EncodePvr2(const RgbaImage& image);
// DDS with DXT1 blocks (stb_dxt), one level: an eighth of the uncompressed size, for the
// many large placeholder pictures.
Bytes EncodeDdsDxt1(const RgbaImage& image);

} // namespace zvkit
