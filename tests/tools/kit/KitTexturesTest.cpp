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
#include "tools/kit/KitHudArt.h"
#include "tools/kit/PrinterFontWriter.h"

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

namespace {

// The printer's fonts that stand in a dark edge: the edge lies round the letters inside each
// glyph's own cell, dark whatever the colour the printer multiplies in, and leaves the glyph
// tables (where each glyph lies, how far the pen moves) as the plain letters give them.
TEST(KitTexturesTest, PrinterLettersStandInADarkEdgeInsideTheirCells) {
    // A letter pixel at a cell's right edge, its neighbour's letter beside it.
    zvkit::RgbaImage cells(8, 5, 0xFFFFFF00);
    cells.Set(3, 2, 0xFFFFFFFF);
    cells.Set(4, 2, 0xFFFFFF80);
    zvkit::OutlineGlyphCell(&cells, 0, 0, 4, 5);
    EXPECT_EQ(cells.At(3, 2), 0xFFFFFFFFu) << "the letter stays white";
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{2, 1}, {2, 2}, {2, 3}, {3, 1}, {3, 3}})
        EXPECT_EQ(cells.At(uint32_t(x), uint32_t(y)), 0x000000FFu) << x << ", " << y;
    EXPECT_EQ(cells.At(1, 2) & 0xFF, 0u) << "an edge of one pixel";
    EXPECT_EQ(cells.At(3, 0) & 0xFF, 0u);
    EXPECT_EQ(cells.At(4, 2), 0xFFFFFF80u) << "the neighbour's cell is not touched";
    EXPECT_EQ(cells.At(4, 1) & 0xFF, 0u);
    EXPECT_EQ(cells.At(5, 2) & 0xFF, 0u);

    zvkit::FontRaster raster;
    ASSERT_TRUE(raster.Load(kittest::Options().fontPath));
    int outlined = 0;
    for (const cat::PrinterFontEntry& font : cat::kPrinterFonts) {
        SCOPED_TRACE(font.tag);
        cat::PrinterFontEntry plain = font;
        plain.outlined = false;
        zvkit::RgbaImage image, plainImage;
        std::vector<zvkit::PrinterGlyph> glyphs, plainGlyphs;
        ASSERT_TRUE(zvkit::PackPrinterFont(raster, font, &image, &glyphs));
        ASSERT_TRUE(zvkit::PackPrinterFont(raster, plain, &plainImage, &plainGlyphs));
        ASSERT_EQ(glyphs.size(), plainGlyphs.size());
        for (size_t i = 0; i < glyphs.size(); ++i) {
            EXPECT_EQ(glyphs[i].x, plainGlyphs[i].x) << i;
            EXPECT_EQ(glyphs[i].width, plainGlyphs[i].width) << i;
            EXPECT_EQ(glyphs[i].row, plainGlyphs[i].row) << i;
        }
        if (!font.outlined) {
            EXPECT_EQ(image.pixels, plainImage.pixels);
            continue;
        }
        ++outlined;
        // Every glyph has its edge, and every pixel the edge adds lies in the glyph's cell.
        std::vector<char> inCell(size_t(image.width) * image.height, 0);
        for (size_t i = 0; i < glyphs.size(); ++i) {
            if (glyphs[i].x < 0.0f) continue;
            int top = 0, bottom = 0;
            zvkit::PrinterRowPixels(glyphs[i].row, int(image.height), &top, &bottom);
            int dark = 0;
            for (int y = top; y < bottom; ++y)
                for (int x = int(glyphs[i].x); x < int(glyphs[i].x + glyphs[i].width); ++x) {
                    inCell[size_t(y) * image.width + size_t(x)] = 1;
                    const uint32_t p = image.At(uint32_t(x), uint32_t(y));
                    if ((p & 0xFF) >= 0x60 && (p >> 24) < 0x40) ++dark;
                }
            EXPECT_GT(dark, 0) << "glyph " << i + 32 << " has no dark edge";
        }
        for (uint32_t y = 0; y < image.height; ++y)
            for (uint32_t x = 0; x < image.width; ++x)
                if (!inCell[size_t(y) * image.width + x] && (image.At(x, y) & 0xFF) != (plainImage.At(x, y) & 0xFF))
                    ADD_FAILURE() << "an edge outside the cells at " << x << ", " << y;
    }
    EXPECT_EQ(outlined, 2) << "the fonts of the captions over the race: 0 and 2";
}

// The minute clock prints its seconds mark (font 2) at x 160 between the seconds and the
// tenths, whose picture (the clock's digit at half size) is centred on x 180: the mark's cell
// ends at its ink and edge, where the tenths' picture begins, not at the face's advance.
TEST(KitTexturesTest, TheSecondsMarksCellEndsAtItsInk) {
    zvkit::FontRaster raster;
    ASSERT_TRUE(raster.Load(kittest::Options().fontPath));
    const cat::PrinterFontEntry& font = cat::kPrinterFonts[2];
    zvkit::RgbaImage image;
    std::vector<zvkit::PrinterGlyph> glyphs;
    ASSERT_TRUE(zvkit::PackPrinterFont(raster, font, &image, &glyphs));
    const zvkit::PrinterGlyph& mark = glyphs['"' - 32];
    ASSERT_GE(mark.x, 0.0f);
    int top = 0, bottom = 0;
    zvkit::PrinterRowPixels(mark.row, int(image.height), &top, &bottom);
    int first = -1, last = -1;
    for (int x = int(mark.x); x < int(mark.x + mark.width); ++x)
        for (int y = top; y < bottom; ++y)
            if ((image.At(uint32_t(x), uint32_t(y)) & 0xFF) != 0) {
                if (first < 0) first = x - int(mark.x);
                last = x - int(mark.x);
            }
    EXPECT_GE(first, 0) << "the mark has ink";
    EXPECT_EQ(last, int(mark.width) - 1) << "the cell ends at the mark's edge";
    const cat::HudArt* digit = zvkit::FindHudArt(5);
    ASSERT_NE(digit, nullptr);
    EXPECT_LE(160.0f + mark.width, 180.0f - float(digit->width) / 4.0f) << "the tenths' picture over the mark";
}

} // namespace
