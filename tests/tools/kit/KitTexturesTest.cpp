// Console textures and sprite banks read back through the game's descriptor reader and
// texture converter; font images and glyph tables as the font helper reads them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/emulation/texture/TextureConverter.h"
#include "game/emulation/texture/TextureDesc.h"
#include "tests/support/TempDir.h"
#include "tests/tools/kit/SharedKit.h"
#include "tools/kit/ConsoleTextures.h"
#include "tools/kit/FontRaster.h"
#include "tools/kit/KitCatalogue.h"
#include "tools/kit/KitGenerator.h"

namespace {

using zvkit::Bytes;
namespace cat = zvkit::catalogue;

// The converter's output word 0xAARRGGBB as our 0xRRGGBBAA.
uint32_t AsRgba(uint32_t argb) { return argb << 8 | argb >> 24; }

TEST(KitTexturesTest, SpriteBankListSitsAtTheStartAndTexelsConvertBack) {
    std::vector<zvkit::RgbaImage> pictures;
    pictures.emplace_back(8, 4, 0xF80000FF);
    pictures.emplace_back(16, 2, 0x0000F8FF);
    pictures[1].Set(15, 1, 0x00F80000); // transparent texel
    zvkit::ConsoleImage image("bank", 0x0CB40000, 0x1000);
    std::vector<zvkit::ConsoleTextureDesc> descs;
    ASSERT_TRUE(zvkit::BuildSpriteBank(pictures, zvkit::kArgb1555, &image, &descs)) << image.Error();
    const Bytes bank = image.Build();

    for (size_t i = 0; i <= pictures.size(); ++i) {
        TlTextureDesc d;
        ASSERT_TRUE(tlReadTextureListEntry(bank.data(), bank.size(), i, &d));
        if (i == pictures.size()) {
            EXPECT_EQ(d.data, kTlTextureListEnd);
            continue;
        }
        EXPECT_EQ(d.width, pictures[i].width);
        EXPECT_EQ(d.height, pictures[i].height);
        EXPECT_EQ(TlTextureStorageKind(d.format), uint32_t(TL_TEX_RECTANGLE));
        EXPECT_EQ(TlTexturePixelFormat(d.format), uint32_t(TL_PIX_ARGB1555));
        ASSERT_GE(d.data, 0x0CB40000u + 16 * 3);
        const size_t offset = d.data - 0x0CB40000u;
        TevraTextureConverter converter;
        ASSERT_TRUE(converter.Convert(bank.data() + offset, bank.size() - offset, d.width, d.height, d.format, 0, 0));
        ASSERT_EQ(converter.outputPixels, size_t(d.width) * d.height);
        for (uint32_t y = 0; y < d.height; ++y)
            for (uint32_t x = 0; x < d.width; ++x)
                ASSERT_EQ(AsRgba(converter.output[y * d.width + x]), pictures[i].At(x, y)) << x << "," << y;
    }

    // A bank too large for its room names the texture that did not fit.
    zvkit::ConsoleImage tiny("tiny bank", 0x0C390000, 0x40);
    EXPECT_FALSE(zvkit::BuildSpriteBank(pictures, zvkit::kArgb1555, &tiny, &descs));
    EXPECT_NE(tiny.Error().find("'texture 0'"), std::string::npos) << tiny.Error();
}

TEST(KitTexturesTest, TwiddledTexelsLandWhereTheConverterLooksForThem) {
    zvkit::RgbaImage picture(8, 8, 0);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) picture.Set(x, y, (x * 32) << 24 | (y * 32) << 16 | 0x80FF);
    for (zvkit::ConsolePixelFormat format : {zvkit::kRgb565, zvkit::kArgb4444}) {
        const Bytes texels = zvkit::EncodeTwiddledTexels(picture, format);
        ASSERT_EQ(texels.size(), 128u);
        TevraTextureConverter converter;
        ASSERT_TRUE(
            converter.Convert(texels.data(), texels.size(), 8, 8, TlTextureFormatWord(TL_TEX_TWIDDLED, format), 0, 0));
        for (uint32_t y = 0; y < 8; ++y)
            for (uint32_t x = 0; x < 8; ++x) {
                // The 4444 conversion adds its channel offset (up to 15) to what was stored.
                const uint32_t got = AsRgba(converter.output[y * 8 + x]);
                const uint32_t red = got >> 24, green = (got >> 16) & 0xFF;
                EXPECT_TRUE(red >= x * 32 && red <= x * 32 + 15) << "red " << red << " at " << x << "," << y;
                EXPECT_TRUE(green >= y * 32 && green <= y * 32 + 15) << "green " << green << " at " << x << "," << y;
            }
    }
    EXPECT_TRUE(zvkit::EncodeTwiddledTexels(zvkit::RgbaImage(8, 4, 0), zvkit::kRgb565).empty());
}

TEST(KitTexturesTest, FontTablesHoldTheirCountsAndPointAtInkedCells) {
    for (const cat::FontEntry& f : cat::kFonts) {
        SCOPED_TRACE(f.image);
        Bytes dds, table;
        ASSERT_TRUE(zvkit::ReadFileBytes(kittest::SharedKit() + "/data/newtexture/" + f.image, &dds));
        ASSERT_EQ(dds.size(), 128 + size_t(f.width) * f.height * 4);
        if (f.table == nullptr) continue;
        ASSERT_TRUE(zvkit::ReadFileBytes(kittest::SharedKit() + "/data/tables/" + f.table, &table));
        ASSERT_EQ(table.size(), size_t(f.glyphCount) * 20);
        auto word = [&](size_t at) {
            return int32_t(table[at] | table[at + 1] << 8 | table[at + 2] << 16 | uint32_t(table[at + 3]) << 24);
        };
        for (int i = 0; i < f.glyphCount; ++i) {
            const int32_t code = word(i * 20), left = word(i * 20 + 4), top = word(i * 20 + 8),
                          width = word(i * 20 + 12), height = word(i * 20 + 16);
            ASSERT_TRUE(left >= 0 && top >= 0 && width > 0 && height > 0) << "glyph " << i;
            ASSERT_LE(uint32_t(left + width), f.width);
            ASSERT_LE(uint32_t(top + height), f.height);
            // Font 3 is drawn at a fixed advance of 25 pixels.
            if (std::string(f.table) == "newfont3.gly") { EXPECT_LE(width, 25) << "glyph " << i; }
            // Every visible character leaves ink inside its own cell.
            if (code == 0x20 || code == 0xA0 || code == 0xAD) continue;
            int ink = 0;
            for (int y = top; y < top + height; ++y)
                for (int x = left; x < left + width; ++x) ink += dds[128 + (size_t(y) * f.width + x) * 4 + 3] > 128;
            EXPECT_GT(ink, 0) << "glyph " << i << " code " << code;
        }
    }
}

} // namespace
