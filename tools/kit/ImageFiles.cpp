#include "tools/kit/ImageFiles.h"

#include <algorithm>
#include <cstring>

#include <zlib.h>

#define STB_DXT_STATIC
#define STB_DXT_IMPLEMENTATION
#include <stb_dxt.h>

namespace zvkit {

RgbaImage::RgbaImage(uint32_t w, uint32_t h, uint32_t rgba) : width(w), height(h), pixels(size_t(w) * h * 4) {
    for (size_t i = 0; i < size_t(w) * h; ++i)
        for (int c = 0; c < 4; ++c) pixels[i * 4 + c] = uint8_t(rgba >> (24 - 8 * c));
}

void RgbaImage::Set(uint32_t x, uint32_t y, uint32_t rgba) {
    if (x >= width || y >= height) return;
    uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
    for (int c = 0; c < 4; ++c) p[c] = uint8_t(rgba >> (24 - 8 * c));
}

uint32_t RgbaImage::At(uint32_t x, uint32_t y) const {
    if (x >= width || y >= height) return 0;
    const uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void RgbaImage::FillRect(int x, int y, int w, int h, uint32_t rgba) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
            if (i >= 0 && j >= 0) Set(uint32_t(i), uint32_t(j), rgba);
}

namespace {

// 32-bit texels as the game's loaders read them: blue, green, red, alpha.
Bytes BgraPixels(const RgbaImage& image) {
    Bytes out = image.pixels;
    for (size_t i = 0; i + 3 < out.size(); i += 4) std::swap(out[i], out[i + 2]);
    return out;
}

void PngChunk(ByteWriter& out, const char type[4], const Bytes& data) {
    out.U32Be(uint32_t(data.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.Raw(typed);
    out.U32Be(uint32_t(crc32(0, typed.data(), uInt(typed.size()))));
}

} // namespace

Bytes EncodePng(const RgbaImage& image) {
    ByteWriter out;
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out.Raw(kSignature, 8);
    ByteWriter ihdr;
    ihdr.U32Be(image.width);
    ihdr.U32Be(image.height);
    ihdr.U8(8); // bit depth
    ihdr.U8(6); // RGBA
    ihdr.U8(0);
    ihdr.U8(0);
    ihdr.U8(0);
    PngChunk(out, "IHDR", ihdr.Data());
    // Filter type 0 on every row: simple, and the same bytes on every run.
    Bytes raw;
    raw.reserve((size_t(image.width) * 4 + 1) * image.height);
    for (uint32_t y = 0; y < image.height; ++y) {
        raw.push_back(0);
        const uint8_t* row = &image.pixels[size_t(y) * image.width * 4];
        raw.insert(raw.end(), row, row + size_t(image.width) * 4);
    }
    uLongf packedSize = compressBound(uLong(raw.size()));
    Bytes packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 9) != Z_OK) return {};
    packed.resize(packedSize);
    PngChunk(out, "IDAT", packed);
    PngChunk(out, "IEND", {});
    return out.Take();
}

Bytes EncodeDds(const RgbaImage& image) {
    ByteWriter out;
    out.Raw("DDS ", 4);
    out.U32(124);                            // header size
    out.U32(0x1 | 0x2 | 0x4 | 0x8 | 0x1000); // caps, height, width, pitch, pixel format
    out.U32(image.height);
    out.U32(image.width);
    out.U32(image.width * 4);                // pitch
    out.U32(0);                              // depth
    out.U32(1);                              // mip-map count
    for (int i = 0; i < 11; ++i) out.U32(0); // reserved
    out.U32(32);                             // pixel format size
    out.U32(0x40 | 0x1);                     // RGB with alpha
    out.U32(0);                              // no FourCC
    out.U32(32);
    // The little-endian word 0xAARRGGBB: bytes blue, green, red, alpha in memory, the
    // order the game's loaders read.
    out.U32(0x00FF0000); // red
    out.U32(0x0000FF00);
    out.U32(0x000000FF);
    out.U32(0xFF000000);
    out.U32(0x1000); // caps: texture
    out.U32(0);
    out.U32(0);
    out.U32(0);
    out.U32(0);
    out.Raw(BgraPixels(image));
    return out.Take();
}

Bytes EncodeDdsDxt1(const RgbaImage& image) {
    const uint32_t bw = (image.width + 3) / 4, bh = (image.height + 3) / 4;
    ByteWriter out;
    out.Raw("DDS ", 4);
    out.U32(124);
    out.U32(0x1 | 0x2 | 0x4 | 0x1000 | 0x80000); // caps, height, width, pixel format, linear size
    out.U32(image.height);
    out.U32(image.width);
    out.U32(bw * bh * 8); // linear size of the top level
    out.U32(0);
    out.U32(1);
    for (int i = 0; i < 11; ++i) out.U32(0);
    out.U32(32);
    out.U32(0x4); // four-character code
    out.Raw("DXT1", 4);
    for (int i = 0; i < 5; ++i) out.U32(0);
    out.U32(0x1000);
    for (int i = 0; i < 4; ++i) out.U32(0);
    unsigned char block[64];
    unsigned char packed[8];
    for (uint32_t by = 0; by < bh; ++by)
        for (uint32_t bx = 0; bx < bw; ++bx) {
            for (uint32_t j = 0; j < 4; ++j)
                for (uint32_t i = 0; i < 4; ++i) {
                    // Edge blocks repeat the last row and column.
                    const uint32_t x = std::min(bx * 4 + i, image.width - 1),
                                   y = std::min(by * 4 + j, image.height - 1);
                    const uint32_t rgba = image.At(x, y);
                    for (int c = 0; c < 4; ++c) block[(j * 4 + i) * 4 + c] = uint8_t(rgba >> (24 - 8 * c));
                }
            stb_compress_dxt_block(packed, block, 0, STB_DXT_NORMAL);
            out.Raw(packed, 8);
        }
    return out.Take();
}

Bytes EncodePvr2(const RgbaImage& image) {
    ByteWriter out;
    out.U32(52);
    out.U32(image.height);
    out.U32(image.width);
    out.U32(0);             // mip-map count
    out.U32(0x12 | 0x8000); // RGBA 8888, alpha
    out.U32(image.width * image.height * 4);
    out.U32(32);
    out.U32(0x00FF0000); // masks of the little-endian word 0xAARRGGBB (bytes B G R A)
    out.U32(0x0000FF00);
    out.U32(0x000000FF);
    out.U32(0xFF000000);
    out.Raw("PVR!", 4);
    out.U32(1);
    out.Raw(BgraPixels(image));
    return out.Take();
}

} // namespace zvkit
