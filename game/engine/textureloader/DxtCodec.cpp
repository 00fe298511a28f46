// Software S3TC: decoding for devices that cannot sample DXT, and encoding for rebuilt
// mip levels of DXT textures.
#include "game/engine/textureloader/CommonTexture.h"

#include <algorithm>
#include <cstring>

#define STB_DXT_STATIC
#define STB_DXT_IMPLEMENTATION
#include <stb_dxt.h>

namespace Quelm::TextureLoader {

namespace {

// Converts between 4 x 4 DXT blocks and 32-bit pixels, walking the blocks left to right and top to
// bottom in both directions. The byte order of this struct is that of a stored 0xAARRGGBB pixel,
// so decoded texels are copied out unchanged. Decoding builds a small palette per block and looks
// each texel up in it; encoding gathers 16 texels, writes the alpha half itself and leaves the
// colour half to stb_dxt. Both entry points return false only for a format outside the DXT group,
// so true does not prove that pixels were written.
struct Bgra {
    uint8_t b, g, r, a;
};

uint16_t DxtLoad16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Scales each field to 0..255 and cuts off the fraction: a 5-bit 31 gives 255, and 16 gives 131
// (from 131.6).
Bgra ExpandRGB565(uint16_t v) {
    Bgra c;
    c.r = static_cast<uint8_t>(static_cast<float>((v >> 11) & 31) / 31.0f * 255.0f);
    c.g = static_cast<uint8_t>(static_cast<float>((v >> 5) & 63) / 63.0f * 255.0f);
    c.b = static_cast<uint8_t>(static_cast<float>(v & 31) / 31.0f * 255.0f);
    c.a = 255;
    return c;
}

// The four colours of a colour block; fourColours forces the opaque mode (DXT3, DXT5).
void ColourPalette(const uint8_t* block, bool fourColours, Bgra out[4]) {
    const uint16_t c0 = DxtLoad16(block), c1 = DxtLoad16(block + 2);
    out[0] = ExpandRGB565(c0);
    out[1] = ExpandRGB565(c1);
    auto mix = [&](int w0, int w1, int div) {
        Bgra c;
        c.b = static_cast<uint8_t>((w0 * out[0].b + w1 * out[1].b) / div);
        c.g = static_cast<uint8_t>((w0 * out[0].g + w1 * out[1].g) / div);
        c.r = static_cast<uint8_t>((w0 * out[0].r + w1 * out[1].r) / div);
        c.a = 255;
        return c;
    };
    // The order of the raw 16-bit end colours selects the mode. Channel ends of 255 and 0 give 170
    // and 85 in the four-colour mode, and 127 for the midpoint in the other.
    if (fourColours || c0 > c1) {
        out[2] = mix(2, 1, 3);
        out[3] = mix(1, 2, 3);
    } else {
        out[2] = mix(1, 1, 2);
        // The transparent entry keeps the midpoint colour; only its alpha differs.
        out[3] = out[2];
        out[3].a = 0;
    }
}

void DecodeBlock(CommonTextureFormat format, const uint8_t* block, Bgra texels[16]) {
    // DXT3 and DXT5 put 8 bytes of alpha ahead of the colour half.
    const uint8_t* colour = format == TEXFMT_DXT1 ? block : block + 8;
    Bgra palette[4];
    ColourPalette(colour, format != TEXFMT_DXT1, palette);
    const uint32_t indices = static_cast<uint32_t>(colour[4]) | (static_cast<uint32_t>(colour[5]) << 8) |
                             (static_cast<uint32_t>(colour[6]) << 16) | (static_cast<uint32_t>(colour[7]) << 24);
    // Two bits per texel, row by row from the lowest bits: texel 5 uses bits 10 and 11.
    for (int i = 0; i < 16; ++i) texels[i] = palette[(indices >> (2 * i)) & 3];

    if (format == TEXFMT_DXT3) {
        for (int i = 0; i < 16; ++i) {
            const uint8_t nibble = (block[i / 2] >> ((i & 1) * 4)) & 15;
            // Multiplying by 17 spreads 0..15 evenly over 0..255, so 15 becomes exactly 255 and 8
            // becomes 136.
            texels[i].a = static_cast<uint8_t>(nibble * 17);
        }
    } else if (format == TEXFMT_DXT5) {
        const int a0 = block[0], a1 = block[1];
        int table[8];
        table[0] = a0;
        table[1] = a1;
        // This order of the ends means four blends plus fixed 0 and 255. Ends of 0 and 255 blend
        // to 51, 102, 153 and 204.
        if (a1 >= a0) {
            for (int k = 1; k <= 4; ++k) table[1 + k] = ((5 - k) * a0) / 5 + (k * a1) / 5;
            table[6] = 0;
            table[7] = 255;
        } else {
            // Each product is divided on its own, and EncodeAlphaDXT5 does the same. Keep the two
            // formulas alike, or the encoder will measure its errors against values the decoder
            // does not produce.
            for (int k = 1; k <= 6; ++k) table[1 + k] = ((7 - k) * a0) / 7 + (k * a1) / 7;
        }
        // The six bytes are joined first because a 3-bit index can straddle two of them: texel 2
        // uses bits 6 to 8.
        uint64_t bits = 0;
        for (int i = 0; i < 6; ++i) bits |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
        for (int i = 0; i < 16; ++i) texels[i].a = static_cast<uint8_t>(table[(bits >> (3 * i)) & 7]);
    }
}

} // namespace

bool DecodeDXT(CommonTextureFormat format, const uint8_t* blocks, uint64_t blockBytes, uint32_t width, uint32_t height,
               uint8_t* out, size_t outPitch) {
    if (!IsDXTFormat(format)) return false;
    if (blocks == nullptr || out == nullptr) return true;
    const uint32_t blockSize = GetFormatUnitBytes(format);
    const uint32_t bw = (width + 3) / 4, bh = (height + 3) / 4;
    uint64_t offset = 0;
    Bgra texels[16];
    for (uint32_t by = 0; by < bh; ++by) {
        for (uint32_t bx = 0; bx < bw; ++bx, offset += blockSize) {
            // A partly present block is not decoded. Offsets only grow, so nothing after it can
            // fit either, and the remaining pixels stay as they were.
            if (offset + blockSize > blockBytes) return true;
            DecodeBlock(format, blocks + offset, texels);
            for (uint32_t ty = 0; ty < 4; ++ty) {
                const uint32_t y = by * 4 + ty;
                if (y >= height) break;
                for (uint32_t tx = 0; tx < 4; ++tx) {
                    const uint32_t x = bx * 4 + tx;
                    // Drops the padding texels of an edge block: at width 5, the second block
                    // writes only column 4.
                    if (x >= width) break;
                    std::memcpy(out + y * outPitch + static_cast<size_t>(x) * 4, &texels[ty * 4 + tx], 4);
                }
            }
        }
    }
    return true;
}

namespace {

// Which texel of a short edge stands in for each of the four columns (rows) of a block.
constexpr uint8_t kEdgeRepeat[5][4] = {
    {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 0}, {0, 1, 2, 3},
};

void EncodeAlphaDXT5(const uint8_t alpha[16], uint8_t* out) {
    uint8_t hi = 0, lo = 255;
    for (int i = 0; i < 16; ++i) {
        hi = std::max(hi, alpha[i]);
        lo = std::min(lo, alpha[i]);
    }
    // The larger value goes first, which makes the decoder use its table of eight blended values
    // whenever the two differ.
    out[0] = hi;
    out[1] = lo;
    int table[8];
    table[0] = hi;
    table[1] = lo;
    for (int k = 1; k <= 6; ++k) table[1 + k] = ((7 - k) * hi) / 7 + (k * lo) / 7;
    uint64_t bits = 0;
    for (int i = 0; i < 16; ++i) {
        int best = 0, bestDist = 256;
        for (int k = 0; k < 8; ++k) {
            const int d = std::abs(table[k] - alpha[i]);
            // The strict comparison keeps the lowest index on a tie. If all alphas are equal,
            // every texel gets index 0, which still reads correctly although the decoder then uses
            // its other table.
            if (d < bestDist) {
                bestDist = d;
                best = k;
            }
        }
        bits |= static_cast<uint64_t>(best) << (3 * i);
    }
    for (int i = 0; i < 6; ++i) out[2 + i] = static_cast<uint8_t>(bits >> (8 * i));
}

} // namespace

bool EncodeDXT(CommonTextureFormat format, const uint8_t* pixels, size_t inPitch, uint32_t width, uint32_t height,
               uint8_t* blocks) {
    if (!IsDXTFormat(format)) return false;
    if (pixels == nullptr || blocks == nullptr) return true;
    const uint32_t bw = (width + 3) / 4, bh = (height + 3) / 4;
    const uint32_t blockSize = GetFormatUnitBytes(format);
    uint8_t rgba[64];
    uint8_t alpha[16];
    for (uint32_t by = 0; by < bh; ++by) {
        // At least 1, since the block count is rounded up from the height; the zero row of
        // kEdgeRepeat is therefore not used.
        const uint32_t rowsLeft = std::min<uint32_t>(4, height - by * 4);
        for (uint32_t bx = 0; bx < bw; ++bx) {
            const uint32_t colsLeft = std::min<uint32_t>(4, width - bx * 4);
            for (uint32_t ty = 0; ty < 4; ++ty) {
                const uint32_t y = by * 4 + kEdgeRepeat[rowsLeft][ty];
                for (uint32_t tx = 0; tx < 4; ++tx) {
                    // Repeats real columns to fill a short block without reading past the row. At
                    // width 6, the second block takes columns 4, 5, 4, 5.
                    const uint32_t x = bx * 4 + kEdgeRepeat[colsLeft][tx];
                    const uint8_t* p = pixels + y * inPitch + static_cast<size_t>(x) * 4;
                    uint8_t* q = rgba + (ty * 4 + tx) * 4;
                    // stb_dxt expects red first, while the input has blue first.
                    q[0] = p[2];
                    q[1] = p[1];
                    q[2] = p[0];
                    q[3] = p[3];
                    alpha[ty * 4 + tx] = p[3];
                }
            }
            uint8_t* out = blocks + (static_cast<size_t>(by) * bw + bx) * blockSize;
            if (format == TEXFMT_DXT1) {
                stb_compress_dxt_block(out, rgba, 0, STB_DXT_NORMAL);
            } else {
                if (format == TEXFMT_DXT5) {
                    EncodeAlphaDXT5(alpha, out);
                } else {
                    for (int i = 0; i < 8; ++i) {
                        // Keeps the top four bits, with the even texel in the low half as
                        // DecodeBlock expects. Alpha 200 is stored as 12 and reads back as 204.
                        out[i] = static_cast<uint8_t>((alpha[2 * i] >> 4) | (alpha[2 * i + 1] & 0xF0));
                    }
                }
                stb_compress_dxt_block(out + 8, rgba, 0, STB_DXT_NORMAL);
            }
        }
    }
    return true;
}

} // namespace Quelm::TextureLoader
