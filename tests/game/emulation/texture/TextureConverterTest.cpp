#include "game/emulation/texture/TextureConverter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Little-endian 16-bit texels into bytes.
std::vector<uint8_t> Texels(const std::vector<uint16_t>& values) {
    std::vector<uint8_t> bytes;
    for (uint16_t v : values) {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    return bytes;
}

// The device pixel of an RGB565 texel, by hand: channels widened by shifting, alpha 255.
uint32_t Px565(uint16_t v) {
    return 0xFF000000u | (uint32_t((v >> 11) << 3) << 16) | (uint32_t(((v >> 5) & 0x3F) << 2) << 8) |
           uint32_t((v & 0x1F) << 3);
}

std::vector<uint32_t> Output(const TevraTextureConverter& c) {
    return std::vector<uint32_t>(c.output, c.output + c.outputPixels);
}

uint32_t Word(uint32_t kind, uint32_t pixelFormat) { return TlTextureFormatWord(kind, pixelFormat); }

TEST(TextureConverter, PixelFormatsOfOneTexel) {
    struct Case {
        const char* name;
        uint32_t pixelFormat;
        uint16_t texel;
        uint32_t expected;
        bool hasAlpha;
    } cases[] = {
        {"1555 opaque black", TL_PIX_ARGB1555, 0x8000, 0xFF000000u, false},
        {"1555 transparent white", TL_PIX_ARGB1555, 0x7FFF, 0x00F8F8F8u, true},
        {"1555 red", TL_PIX_ARGB1555, 0xFC00, 0xFFF80000u, false},
        {"565 red", TL_PIX_RGB565, 0xF800, 0xFFF80000u, false},
        {"565 green", TL_PIX_RGB565, 0x07E0, 0xFF00FC00u, false},
        {"565 blue", TL_PIX_RGB565, 0x001F, 0xFF0000F8u, false},
        {"4444 opaque green", TL_PIX_ARGB4444, 0xF0F0, 0xFF00FF00u, false},
        {"4444 all eights", TL_PIX_ARGB4444, 0x8888, 0x8F8F8F8Fu, true},
        {"4444 nibbles 1 and 14", TL_PIX_ARGB4444, 0x1E1E, 0x1FEF1FEFu, true},
        {"4444 zero", TL_PIX_ARGB4444, 0x0000, 0x00000000u, true},
        {"4444 white", TL_PIX_ARGB4444, 0xFFFF, 0xFFFFFFFFu, false},
        {"555 ignores bit 15", TL_PIX_RGB555, 0x7C00, 0xFFF80000u, false},
        {"555 with bit 15", TL_PIX_RGB555, 0x83E0, 0xFF00F800u, false},
        {"unknown format gives the marker", 4, 0x1234, 0xF000F000u, true},
        {"format 255 gives the marker", 255, 0xFFFF, 0xF000F000u, true},
    };
    for (const Case& c : cases) {
        const auto data = Texels({c.texel});
        TevraTextureConverter conv;
        EXPECT_TRUE(conv.Convert(data.data(), data.size(), 1, 1, Word(TL_TEX_TWIDDLED, c.pixelFormat), 0, 0)) << c.name;
        ASSERT_EQ(conv.outputPixels, 1u) << c.name;
        EXPECT_EQ(conv.output[0], c.expected) << c.name << std::hex << " got " << conv.output[0];
        EXPECT_EQ(conv.hasAlpha != 0, c.hasAlpha) << c.name;
    }
}

TEST(TextureConverter, Yuv422PairsShareTheirChroma) {
    // Texel pair: luma in the high bytes, U in the low byte of the even texel, V in the odd.
    struct Case {
        const char* name;
        uint16_t even, odd;
        uint32_t expectedEven, expectedOdd;
    } cases[] = {
        // Y 100, no chroma: 1.164 * 100 = 116.4 -> 116 everywhere.
        {"grey", 0x7480, 0x7480, 0xFF747474u, 0xFF747474u},
        // U +50, V -20. Y 100: r 84.48, g 113.06, b 217.25; Y 32: r 5.33, g 33.9, b 138.1.
        {"coloured", 0x74B2, 0x306C, 0xFF5471D9u, 0xFF05218Au},
        // Y 0, U -128, V +127: r 202.7, g -53 and b -258 clamp to 0.
        {"clamped", 0x1000, 0x10FF, 0xFFCA0000u, 0xFFCA0000u},
    };
    for (const Case& c : cases) {
        const auto data = Texels({c.even, c.odd});
        TevraTextureConverter conv;
        ASSERT_TRUE(conv.Convert(data.data(), data.size(), 2, 1, Word(TL_TEX_TWIDDLED, TL_PIX_YUV422), 0, 0));
        EXPECT_EQ(conv.output[0], c.expectedEven) << c.name << std::hex << " got " << conv.output[0];
        EXPECT_EQ(conv.output[1], c.expectedOdd) << c.name << std::hex << " got " << conv.output[1];
        EXPECT_EQ(conv.hasAlpha, 0);
    }
}

// Texel value i (blue only) at twiddled position i: the pixel's blue tells where it came from.
std::vector<uint8_t> IndexTexels(size_t count) {
    std::vector<uint16_t> values(count);
    for (size_t i = 0; i < count; ++i) values[i] = static_cast<uint16_t>(i);
    return Texels(values);
}

std::vector<uint32_t> SourceIndices(const TevraTextureConverter& c) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < c.outputPixels; ++i) out.push_back((c.output[i] & 0xFF) >> 3);
    return out;
}

TEST(TextureConverter, TwiddledLayouts) {
    struct Case {
        const char* name;
        uint32_t kind;
        int w, h;
        std::vector<uint32_t> rowMajorSourceIndex;
    } cases[] = {
        {"2x2 stores (0,0) (0,1) (1,0) (1,1)", TL_TEX_TWIDDLED, 2, 2, {0, 2, 1, 3}},
        {"4x4", TL_TEX_TWIDDLED, 4, 4, {0, 2, 8, 10, 1, 3, 9, 11, 4, 6, 12, 14, 5, 7, 13, 15}},
        {"8x4 is two 4x4 squares side by side", TL_TEX_TWIDDLED, 8, 4, {0,  2,  8,  10, 16, 18, 24, 26, 1,  3,  9,
                                                                        11, 17, 19, 25, 27, 4,  6,  12, 14, 20, 22,
                                                                        28, 30, 5,  7,  13, 15, 21, 23, 29, 31}},
        {"2x4 is two 2x2 squares one above the other", TL_TEX_TWIDDLED, 2, 4, {0, 2, 1, 3, 4, 6, 5, 7}},
        {"twiddled rectangle decodes as kind 1", TL_TEX_TWIDDLED_RECTANGLE, 8, 4, {0, 2, 8,  10, 16, 18, 24, 26,
                                                                                   1, 3, 9,  11, 17, 19, 25, 27,
                                                                                   4, 6, 12, 14, 20, 22, 28, 30,
                                                                                   5, 7, 13, 15, 21, 23, 29, 31}},
    };
    for (const Case& c : cases) {
        const auto data = IndexTexels(static_cast<size_t>(c.w * c.h));
        TevraTextureConverter conv;
        ASSERT_TRUE(conv.Convert(data.data(), data.size(), c.w, c.h, Word(c.kind, TL_PIX_RGB565), 0, 0)) << c.name;
        EXPECT_EQ(SourceIndices(conv), c.rowMajorSourceIndex) << c.name;
    }
}

TEST(TextureConverter, RectangleReadsRowByRow) {
    const auto data = Texels({0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0x8410});
    TevraTextureConverter conv;
    ASSERT_TRUE(conv.Convert(data.data(), data.size(), 3, 2, Word(TL_TEX_RECTANGLE, TL_PIX_RGB565), 0, 0));
    EXPECT_EQ(Output(conv), (std::vector<uint32_t>{Px565(0xF800), Px565(0x07E0), Px565(0x001F), Px565(0xFFFF),
                                                   Px565(0x0000), Px565(0x8410)}));

    // Rectangles know no YUV: the marker colour instead.
    ASSERT_TRUE(conv.Convert(data.data(), data.size(), 3, 2, Word(TL_TEX_RECTANGLE, TL_PIX_YUV422), 0, 0));
    EXPECT_EQ(Output(conv), std::vector<uint32_t>(6, 0xF000F000u));
}

// A codebook whose entry e holds the texels e * 4 + k, then the given index bytes.
std::vector<uint8_t> VqData(const std::vector<uint8_t>& indices) {
    std::vector<uint16_t> book(1024);
    for (int e = 0; e < 256; ++e) {
        for (int k = 0; k < 4; ++k) book[e * 4 + k] = static_cast<uint16_t>((e * 4 + k) & 0xFFFF);
    }
    auto data = Texels(book);
    data.insert(data.end(), indices.begin(), indices.end());
    return data;
}

// Source value of an RGB565 pixel, by hand.
std::vector<uint32_t> Values565(const TevraTextureConverter& c, size_t from, size_t count) {
    std::vector<uint32_t> out;
    for (size_t i = from; i < from + count; ++i) {
        const uint32_t p = c.output[i];
        out.push_back((((p >> 16) & 0xFF) >> 3) << 11 | (((p >> 8) & 0xFF) >> 2) << 5 | ((p & 0xFF) >> 3));
    }
    return out;
}

TEST(TextureConverter, VectorQuantisedBlocks) {
    // Index bytes 5, 6, 7, 8 cover blocks (0,0), (0,1), (1,0), (1,1); entry e gives 4e .. 4e+3
    // to (0,0), (0,1), (1,0), (1,1) of its block.
    const auto data = VqData({5, 6, 7, 8});
    TevraTextureConverter conv;
    ASSERT_TRUE(conv.Convert(data.data(), data.size(), 4, 4, Word(TL_TEX_VQ, TL_PIX_RGB565), 0, 0));
    EXPECT_EQ(Values565(conv, 0, 16), (std::vector<uint32_t>{20, 22, 28, 30, //
                                                             21, 23, 29, 31, //
                                                             24, 26, 32, 34, //
                                                             25, 27, 33, 35}));
}

TEST(TextureConverter, VectorQuantisedMipChainSkipsItsSmallerLevels) {
    // 8x8 with levels: 1 byte (1x1), 1 byte (2x2), 4 bytes (4x4), then the top's 16 bytes.
    std::vector<uint8_t> indices = {1, 2, 3, 4, 5, 6};
    for (uint8_t i = 0; i < 16; ++i) indices.push_back(static_cast<uint8_t>(100 + i));
    const auto data = VqData(indices);
    TevraTextureConverter conv;
    ASSERT_TRUE(conv.Convert(data.data(), data.size(), 8, 8, Word(TL_TEX_VQ_MIPMAP, TL_PIX_RGB565), 0, 0));
    ASSERT_EQ(conv.outputPixels, 64u);
    // Block (0,0) of the top is index byte 0 (entry 100), block (1,0) byte 2 (entry 102),
    // block (0,1) byte 1 (entry 101), block (3,3) byte 15 (entry 115).
    EXPECT_EQ(Values565(conv, 0, 4), (std::vector<uint32_t>{400, 402, 408, 410}));
    EXPECT_EQ(Values565(conv, 8, 4), (std::vector<uint32_t>{401, 403, 409, 411}));
    EXPECT_EQ(Values565(conv, 16, 2), (std::vector<uint32_t>{404, 406}));
    EXPECT_EQ(Values565(conv, 63, 1), (std::vector<uint32_t>{463}));

    // All levels: 1x1, 2x2, 4x4, 8x8 from the data start, smallest first.
    TevraTextureConverter all;
    ASSERT_TRUE(all.Convert(data.data(), data.size(), 8, 8, Word(TL_TEX_VQ_MIPMAP, TL_PIX_RGB565), 1, 0));
    ASSERT_EQ(all.outputPixels, 85u);
    EXPECT_EQ(Values565(all, 0, 1), (std::vector<uint32_t>{4}));
    EXPECT_EQ(Values565(all, 1, 4), (std::vector<uint32_t>{8, 10, 9, 11}));
    EXPECT_EQ(Values565(all, 5, 4), (std::vector<uint32_t>{12, 14, 20, 22}));
    EXPECT_EQ(std::vector<uint32_t>(all.output + 21, all.output + 85), Output(conv));
}

TEST(TextureConverter, MipChainOffsetsOfTheTopLevel) {
    // Each case fills the bytes before the top level with 0xFFFF texels (or 0xFF index
    // bytes) and the top level with index values; the top must decode from exactly there.
    struct Case {
        const char* name;
        uint32_t kind;
        int w, h;
        size_t topOffset;
    } cases[] = {
        {"twiddled 8x8: 2 + 2 * (16 + 4 + 1)", TL_TEX_TWIDDLED_MIPMAP, 8, 8, 44},
        {"twiddled 1x1: the padding alone", TL_TEX_TWIDDLED_MIPMAP, 1, 1, 2},
        {"rectangle 8x4: square levels 4, 2, 1", TL_TEX_RECTANGLE_MIPMAP, 8, 4, 42},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> data(c.topOffset, 0xFF);
        const auto top = IndexTexels(static_cast<size_t>(c.w * c.h));
        data.insert(data.end(), top.begin(), top.end());
        TevraTextureConverter conv;
        ASSERT_TRUE(conv.Convert(data.data(), data.size(), c.w, c.h, Word(c.kind, TL_PIX_RGB565), 0, 0)) << c.name;
        const auto got = SourceIndices(conv);
        // Every pixel came from the top level (no 0xFFFF texel decodes to blue index 31 with red).
        for (size_t i = 0; i < conv.outputPixels; ++i) EXPECT_EQ(conv.output[i] >> 16, 0xFF00u) << c.name << " " << i;
        if (c.kind == TL_TEX_RECTANGLE_MIPMAP) {
            for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], i) << c.name;
        }
        // One byte less and the top no longer fits.
        data.pop_back();
        EXPECT_FALSE(conv.Convert(data.data(), data.size(), c.w, c.h, Word(c.kind, TL_PIX_RGB565), 0, 0)) << c.name;
    }
}

TEST(TextureConverter, TwiddledMipChainAllLevelsMatchesTheTopLevelMode) {
    // 4x4 with levels: 1x1 at 0, 2x2 at 2, 2 bytes of padding, the top at 12.
    std::vector<uint16_t> values = {0x0001, 0x0002, 0x0003, 0x0004, 0x0005, 0xDEAD};
    for (uint16_t i = 0; i < 16; ++i) values.push_back(static_cast<uint16_t>(0x0100 + i));
    const auto data = Texels(values);
    TevraTextureConverter top, all;
    ASSERT_TRUE(top.Convert(data.data(), data.size(), 4, 4, Word(TL_TEX_TWIDDLED_MIPMAP, TL_PIX_RGB565), 0, 0));
    ASSERT_TRUE(all.Convert(data.data(), data.size(), 4, 4, Word(TL_TEX_TWIDDLED_MIPMAP, TL_PIX_RGB565), 1, 0));
    ASSERT_EQ(all.outputPixels, 21u);
    EXPECT_EQ(Values565(all, 0, 5), (std::vector<uint32_t>{1, 2, 4, 3, 5}));
    EXPECT_EQ(std::vector<uint32_t>(all.output + 5, all.output + 21), Output(top));
    EXPECT_EQ(Values565(top, 0, 4), (std::vector<uint32_t>{0x100, 0x102, 0x108, 0x10A}));
}

TEST(TextureConverter, Palettes) {
    std::vector<uint16_t> palette(kTevraPaletteEntries, 0);
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<uint16_t>(i);
    TevraTextureConverter conv(palette.data());

    // 4-bit, 2x2, low nibble first: twiddled indices 0..3 hold 0, 1, 2, 3.
    const uint8_t four[] = {0x10, 0x32};
    ASSERT_TRUE(conv.Convert(four, sizeof(four), 2, 2, Word(TL_TEX_PALETTE4, TL_PIX_RGB565), 0, 32));
    EXPECT_EQ(Values565(conv, 0, 4), (std::vector<uint32_t>{32, 34, 33, 35}));

    // 8-bit, 2x2.
    const uint8_t eight[] = {200, 201, 202, 203};
    ASSERT_TRUE(conv.Convert(eight, sizeof(eight), 2, 2, Word(TL_TEX_PALETTE8, TL_PIX_RGB565), 0, 16));
    EXPECT_EQ(Values565(conv, 0, 4), (std::vector<uint32_t>{216, 218, 217, 219}));

    // The palette's own format decides the pixels, with the ARGB4444 channel offset.
    palette[48] = 0x8888;
    const uint8_t zero[] = {0};
    ASSERT_TRUE(conv.Convert(zero, 1, 1, 1, Word(TL_TEX_PALETTE8, TL_PIX_ARGB4444), 0, 48));
    EXPECT_EQ(conv.output[0], 0x8F8F8F8Fu);
    EXPECT_EQ(conv.hasAlpha, 1);

    // 8-bit with levels, 4x4: the top follows 1 + (4 + 1) bytes.
    std::vector<uint8_t> mip = {9, 9, 9, 9, 9, 9};
    for (uint8_t i = 0; i < 16; ++i) mip.push_back(i);
    ASSERT_TRUE(conv.Convert(mip.data(), mip.size(), 4, 4, Word(TL_TEX_PALETTE8_MIPMAP, TL_PIX_RGB565), 0, 0));
    EXPECT_EQ(Values565(conv, 0, 4), (std::vector<uint32_t>{0, 2, 8, 10}));
    ASSERT_TRUE(conv.Convert(mip.data(), mip.size(), 4, 4, Word(TL_TEX_PALETTE8_MIPMAP, TL_PIX_RGB565), 1, 0));
    ASSERT_EQ(conv.outputPixels, 21u);
    EXPECT_EQ(Values565(conv, 0, 5), (std::vector<uint32_t>{9, 9, 9, 9, 9}));
    EXPECT_EQ(Values565(conv, 5, 4), (std::vector<uint32_t>{0, 2, 8, 10}));

    // 4-bit with levels, 4x4: 1 + 1 + 4 nibbles (3 bytes) before the top's 8 bytes.
    const uint8_t mip4[] = {0xFF, 0xFF, 0xFF, 0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
    ASSERT_TRUE(conv.Convert(mip4, sizeof(mip4), 4, 4, Word(TL_TEX_PALETTE4_MIPMAP, TL_PIX_RGB565), 0, 0));
    EXPECT_EQ(Values565(conv, 0, 4), (std::vector<uint32_t>{0, 2, 8, 10}));
    ASSERT_TRUE(conv.Convert(mip4, sizeof(mip4), 4, 4, Word(TL_TEX_PALETTE4_MIPMAP, TL_PIX_RGB565), 1, 0));
    EXPECT_EQ(Values565(conv, 5, 4), (std::vector<uint32_t>{0, 2, 8, 10}));
}

TEST(TextureConverter, BadInputClearsTheOutput) {
    std::vector<uint16_t> palette(kTevraPaletteEntries, 0xFFFF);
    const auto texels = IndexTexels(16);
    const auto vq = VqData({1, 2, 3, 4});
    const uint8_t indices[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    struct Case {
        const char* name;
        const uint8_t* data;
        size_t size;
        int w, h;
        uint32_t format;
        int allLevels;
        int paletteOffset;
        bool withPalette;
    } cases[] = {
        {"twiddled texels cut short", texels.data(), texels.size() - 1, 4, 4, Word(TL_TEX_TWIDDLED, 1), 0, 0, false},
        {"rectangle cut short", texels.data(), 30, 4, 4, Word(TL_TEX_RECTANGLE, 1), 0, 0, false},
        {"codebook cut short", vq.data(), 2047, 4, 4, Word(TL_TEX_VQ, 1), 0, 0, false},
        {"vq indices cut short", vq.data(), vq.size() - 1, 4, 4, Word(TL_TEX_VQ, 1), 0, 0, false},
        {"vq mip chain cut short", vq.data(), vq.size(), 4, 4, Word(TL_TEX_VQ_MIPMAP, 1), 1, 0, false},
        {"palette index past the table", indices, 16, 4, 4, Word(TL_TEX_PALETTE8, 1), 0, 2040, true},
        {"negative palette offset", indices, 16, 4, 4, Word(TL_TEX_PALETTE8, 1), 0, -16, true},
        {"no palette table", indices, 16, 4, 4, Word(TL_TEX_PALETTE4, 1), 0, 0, false},
        {"4-bit indices cut short", indices, 7, 4, 4, Word(TL_TEX_PALETTE4, 1), 0, 0, true},
        {"8-bit mip chain cut short", indices, 16, 4, 4, Word(TL_TEX_PALETTE8_MIPMAP, 1), 0, 0, true},
        {"unsupported kind 0", texels.data(), texels.size(), 4, 4, Word(0, 1), 0, 0, false},
        {"unsupported kind 11", texels.data(), texels.size(), 4, 4, Word(11, 1), 0, 0, false},
        {"unsupported kind 255", texels.data(), texels.size(), 4, 4, Word(255, 1), 0, 0, false},
        {"no data", nullptr, 32, 4, 4, Word(TL_TEX_TWIDDLED, 1), 0, 0, false},
    };
    for (const Case& c : cases) {
        TevraTextureConverter conv(c.withPalette ? palette.data() : nullptr);
        EXPECT_FALSE(conv.Convert(c.data, c.size, c.w, c.h, c.format, c.allLevels, c.paletteOffset)) << c.name;
        ASSERT_NE(conv.output, nullptr) << c.name;
        EXPECT_EQ(conv.outputPixels, c.allLevels ? TevraAllLevelsPixelCount(c.w, c.h) : size_t(c.w * c.h)) << c.name;
        EXPECT_EQ(Output(conv), std::vector<uint32_t>(conv.outputPixels, 0u)) << c.name;
        EXPECT_EQ(conv.hasAlpha, 0) << c.name;
    }
}

TEST(TextureConverter, SizesOutsideWhatTheHardwareTakes) {
    std::vector<uint8_t> big(2 * 1025 * 2, 0);
    TevraTextureConverter conv;
    // Twiddled textures are bounded by the 1024-entry table on their short side.
    EXPECT_FALSE(conv.Convert(big.data(), big.size(), 1025, 1025, Word(TL_TEX_TWIDDLED, 1), 0, 0));
    EXPECT_EQ(conv.outputPixels, 1025u * 1025u);
    // A long thin twiddled strip is fine: its squares are 1 x 1.
    EXPECT_TRUE(conv.Convert(big.data(), big.size(), 2048, 1, Word(TL_TEX_TWIDDLED, 1), 0, 0));
    // A corrupt size is refused without an output at all.
    EXPECT_FALSE(conv.Convert(big.data(), big.size(), 65535, 65535, Word(TL_TEX_RECTANGLE, 1), 0, 0));
    EXPECT_EQ(conv.output, nullptr);
    EXPECT_EQ(conv.outputPixels, 0u);
    EXPECT_TRUE(conv.Convert(big.data(), big.size(), 0, 8, Word(TL_TEX_TWIDDLED, 1), 0, 0));
    EXPECT_EQ(conv.outputPixels, 0u);
}

TEST(TextureConverter, NonSquareChainKeepsTheTopAtTheEnd) {
    const auto data = IndexTexels(8);
    TevraTextureConverter conv;
    // 4x2 with levels: square levels 2x2 and 1x1 before it (2 * (4 + 1) + 2 = 12 bytes).
    std::vector<uint8_t> withLevels(12, 0);
    withLevels.insert(withLevels.end(), data.begin(), data.end());
    ASSERT_TRUE(conv.Convert(withLevels.data(), withLevels.size(), 4, 2, Word(TL_TEX_TWIDDLED_MIPMAP, 1), 1, 0));
    // Levels 1x0, 2x1, 4x2: the top is the last 8 pixels.
    ASSERT_EQ(conv.outputPixels, 10u);
    EXPECT_EQ(std::vector<uint32_t>(conv.output, conv.output + 2), std::vector<uint32_t>(2, 0u));
    std::vector<uint32_t> top;
    for (size_t i = 2; i < 10; ++i) top.push_back((conv.output[i] & 0xFF) >> 3);
    EXPECT_EQ(top, (std::vector<uint32_t>{0, 2, 4, 6, 1, 3, 5, 7}));
}

class ConverterInMainMemory : public ::testing::Test {
protected:
    void SetUp() override {
        ::testing::internal::CaptureStdout();
        tlInitLibraryHX();
        ::testing::internal::GetCapturedStdout();
    }
    void TearDown() override { tlShutdownLibrary(); }
};

TEST_F(ConverterInMainMemory, TheEndOfTheBlockBoundsTheRead) {
    const auto texels = Texels({0xF800, 0x07E0, 0x001F, 0xFFFF});
    auto* at = static_cast<uint8_t*>(tlMapConsoleAddress(uintptr_t{kTlConsoleMemoryEnd - 8}));
    std::memcpy(at, texels.data(), 8);
    TevraTextureConverter conv;
    ASSERT_TRUE(conv.Convert(at, 2, 2, Word(TL_TEX_TWIDDLED, TL_PIX_RGB565), 0, 0));
    EXPECT_EQ(Output(conv), (std::vector<uint32_t>{Px565(0xF800), Px565(0x001F), Px565(0x07E0), Px565(0xFFFF)}));
    // Two bytes further on, the last texel would lie past the block.
    EXPECT_FALSE(conv.Convert(at + 2, 2, 2, Word(TL_TEX_TWIDDLED, TL_PIX_RGB565), 0, 0));
    EXPECT_EQ(Output(conv), std::vector<uint32_t>(4, 0u));
    // Data outside the emulated memory has no known extent and is not read.
    EXPECT_FALSE(conv.Convert(texels.data(), 2, 2, Word(TL_TEX_TWIDDLED, TL_PIX_RGB565), 0, 0));
}

} // namespace
