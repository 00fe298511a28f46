// The front end's pictures in the kit (title logo, background, menu band), the menus table
// that places them, the device fonts' glyph tables, and the validator's checks of both.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/emulation/texture/TextureConverter.h"
#include "game/engine/textureloader/CommonTexture.h"
#include "game/engine/textureloader/TextureLoaderManager.h"
#include "game/menus/NameEntry.h"
#include "game/menus/MenuDraw.h"
#include "tests/tools/kit/SharedKit.h"
#include "tools/kit/ByteWriter.h"
#include "tools/kit/FontRaster.h"
#include "tools/kit/KitCatalogue.h"
#include "tools/kit/KitFrontEndArt.h"
#include "tools/kit/KitGradeArt.h"
#include "tools/kit/KitMenuCatalogue.h"
#include "tools/kit/KitReadableArt.h"
#include "tools/kit/KitUiCatalogue.h"

namespace {

namespace cat = zvkit::catalogue;
using zvkit::Bytes;

// The files the two validators read, from the shared kit, by their kit paths.
std::map<std::string, Bytes> ArtFiles() {
    std::vector<std::string> paths = {std::string(cat::kDataFolder) + cat::kMenuTablePath};
    for (const cat::StageBankEntry& b : cat::kStageSpriteBanks)
        paths.push_back(std::string(cat::kDataFolder) + cat::kConsoleImageFolder + b.file);
    for (const cat::FontEntry& f : cat::kFonts)
        if (f.table != nullptr) paths.push_back(std::string(cat::kDataFolder) + cat::kGlyphTableFolder + f.table);
    std::map<std::string, Bytes> files;
    for (const std::string& p : paths) EXPECT_TRUE(zvkit::ReadFileBytes(kittest::SharedKit() + "/" + p, &files[p]));
    return files;
}

std::vector<std::string> Problems(const std::map<std::string, Bytes>& files) {
    std::vector<std::string> problems;
    zvkit::ValidateFrontEndArt(files, &problems);
    zvkit::ValidateDeviceFonts(files, &problems);
    return problems;
}

using zvkit::Le32;

void PutLe32(Bytes* b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*b)[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// Where a table's records start in a table file (the kit's own files are well formed).
size_t TableOffset(const Bytes& b, const std::string& tag) {
    for (uint32_t i = 0; i < Le32(b, 8); ++i) {
        const size_t e = 16 + size_t(i) * 48;
        if (tag == reinterpret_cast<const char*>(&b[e])) return Le32(b, e + 40);
    }
    ADD_FAILURE() << "no table " << tag;
    return 0;
}

TEST(FrontEndArtKitTest, TheKitsArtValidatesAndTheGameTakesItsTable) {
    const std::map<std::string, Bytes> files = ArtFiles();
    EXPECT_TRUE(Problems(files).empty()) << ::testing::PrintToString(Problems(files));
    EXPECT_TRUE(SetMenuSpriteTables(files.at(std::string(cat::kDataFolder) + cat::kMenuTablePath)));

    // Every text language shows the English bank's two logo layers but Japanese, which shows
    // the Japanese bank's.
    const Bytes& table = files.at(std::string(cat::kDataFolder) + cat::kMenuTablePath);
    const size_t logo = TableOffset(table, cat::kTitleLogoTag);
    // The banks lie in the order of their first slots.
    auto bankOf = [](int slot) -> std::string {
        std::string tag;
        for (const cat::StageBankEntry& b : cat::kStageSpriteBanks)
            if (slot >= b.firstSlot) tag = b.tag;
        return tag;
    };
    for (int language = 0; language < cat::kTitleLogoLanguages; ++language) {
        const int back = table[logo + 4 * size_t(language)] | table[logo + 4 * size_t(language) + 1] << 8;
        const int front = table[logo + 4 * size_t(language) + 2] | table[logo + 4 * size_t(language) + 3] << 8;
        SCOPED_TRACE(language);
        EXPECT_EQ(bankOf(back), language == 1 ? "SprList_CJAP" : "SprList_CENG");
        EXPECT_EQ(front, back + 1);
    }
}

TEST(FrontEndArtKitTest, TheValidatorNamesEachFault) {
    const std::string menus = std::string(cat::kDataFolder) + cat::kMenuTablePath;
    const std::string font3 = std::string(cat::kDataFolder) + cat::kGlyphTableFolder + "newfont3.gly";
    struct Case {
        const char* what;
        void (*damage)(std::map<std::string, Bytes>& files, const std::string& menus, const std::string& font3);
        const char* problem;
    };
    const Case cases[] = {
        {"a logo row naming a sprite without a record",
         [](auto& f, const std::string& m, const std::string&) {
             const size_t at = TableOffset(f[m], cat::kTitleLogoTag) + 4 * 3;
             f[m][at] = 0x77;
             f[m][at + 1] = 0x7;
         },
         "TitleLogo row 3 names sprite"},
        {"text language 0 without a front layer",
         [](auto& f, const std::string& m, const std::string&) {
             const size_t at = TableOffset(f[m], cat::kTitleLogoTag) + 2;
             f[m][at] = f[m][at + 1] = 0;
         },
         "text language 0 has no logo layer 1"},
        {"a record on a slot no bank holds",
         [](auto& f, const std::string& m, const std::string&) {
             PutLe32(&f[m], TableOffset(f[m], cat::kMenuSpritesTag) + 4, 4000);
         },
         "which no sprite bank holds"},
        {"no record for the band",
         [](auto& f, const std::string& m, const std::string&) {
             Bytes& b = f[m];
             const size_t records = TableOffset(b, cat::kMenuSpritesTag);
             for (size_t at = records; at + 32 <= b.size(); at += 32)
                 if ((b[at] | b[at + 1] << 8) == cat::kMenuBandSprite) b[at] = 0x63; // sprite 99
         },
         "no record for sprite 98"},
        {"a glyph code twice",
         [](auto& f, const std::string&, const std::string& g) { PutLe32(&f[g], 20, Le32(f[g], 0)); }, "twice"},
        {"a glyph wider than the fixed advance",
         [](auto& f, const std::string&, const std::string& g) { PutLe32(&f[g], 20 * 5 + 12, 26); },
         "wider than the font's fixed advance"},
        {"a glyph past the image",
         [](auto& f, const std::string&, const std::string& g) { PutLe32(&f[g], 20 * 5 + 8, 250); },
         "outside the image"},
        {"a glyph table one short",
         [](auto& f, const std::string&, const std::string& g) { f[g].resize(f[g].size() - 20); }, "not 63 glyphs"},
        {"the menus table gone", [](auto& f, const std::string& m, const std::string&) { f.erase(m); },
         "menus.tbl: missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::map<std::string, Bytes> files = ArtFiles();
        c.damage(files, menus, font3);
        const std::vector<std::string> problems = Problems(files);
        bool found = false;
        for (const std::string& p : problems) found = found || p.find(c.problem) != std::string::npos;
        EXPECT_TRUE(found) << ::testing::PrintToString(problems);
    }
}

// Font 2 sets the name editor's letters and the staff rolls' names and subtitles: its 63
// glyphs hold every letter the editor's wheel offers (".", "&", "!", "?" and the accented E
// among them: a letter without a glyph is left out, and its frame stands empty), the space,
// apostrophe and hyphen of the rolls' lines, and the kit's picture of each wheel letter has ink.
TEST(FrontEndArtKitTest, FontTwoDrawsEveryLetterOfTheNameWheelAndTheStaffRollsSigns) {
    const std::map<std::string, Bytes> files = ArtFiles();
    const Bytes& table = files.at(std::string(cat::kDataFolder) + cat::kGlyphTableFolder + "newfont3.gly");
    ASSERT_EQ(table.size(), 63u * 20u) << "the game reads exactly 63 glyphs";
    std::map<uint32_t, size_t> at; // code -> record offset
    for (size_t r = 0; r + 20 <= table.size(); r += 20) at[Le32(table, r)] = r;

    // The wheel's letters as the editor shows them: a name byte is its character's code.
    std::vector<uint32_t> wheel;
    for (int i = 0; i < kNameEditorLetters; ++i) wheel.push_back(NameEditorChar(i));
    ASSERT_EQ(wheel.size(), 41u);
    for (uint32_t c : {uint32_t('.'), uint32_t('&'), uint32_t('!'), uint32_t('?'), uint32_t(0xC9)})
        EXPECT_NE(std::find(wheel.begin(), wheel.end(), c), wheel.end()) << "the wheel offers U+" << std::hex << c;
    for (uint32_t c : wheel) EXPECT_EQ(at.count(c), 1u) << "no glyph for the wheel's U+" << std::hex << c;
    for (uint32_t c : {uint32_t(' '), uint32_t('\''), uint32_t('-')})
        EXPECT_EQ(at.count(c), 1u) << "no glyph for the staff rolls' U+" << std::hex << c;

    Bytes image;
    ASSERT_TRUE(zvkit::ReadFileBytes(
        kittest::SharedKit() + "/" + cat::kDataFolder + cat::kFontImageFolder + "newfont3.dds", &image));
    Quelm::TextureLoader::TextureLoaderManager manager;
    auto* loader = manager.GetLoader(image.data(), image.size());
    ASSERT_NE(loader, nullptr);
    Quelm::TextureLoader::CommonTexture* texture = loader->Load(image.data(), image.size(), 1, false);
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->GetFormat(), Quelm::TextureLoader::TEXFMT_ARGB8888);
    const uint32_t width = texture->GetWidth(), height = texture->GetHeight();
    const uint8_t* pixels = texture->GetPixelPtr(0, 0, 0, 0, 0);
    ASSERT_NE(pixels, nullptr);
    for (uint32_t c : wheel) {
        if (at.count(c) == 0) continue;
        const size_t r = at[c];
        const uint32_t x0 = Le32(table, r + 4), y0 = Le32(table, r + 8), w = Le32(table, r + 12),
                       h = Le32(table, r + 16);
        ASSERT_LE(x0 + w, width);
        ASSERT_LE(y0 + h, height);
        int ink = 0;
        for (uint32_t y = y0; y < y0 + h; ++y)
            for (uint32_t x = x0; x < x0 + w; ++x) ink += pixels[(size_t(y) * width + x) * 4 + 3] > 0x80;
        EXPECT_GE(ink, 4) << "the glyph of U+" << std::hex << c << " is blank (" << std::dec << ink
                          << " pixels of ink)";
    }
    loader->Release(texture);
}

// Font 2 is drawn at a fixed advance of 25: each glyph is a cell that wide with its letter in
// the middle, so that a narrow letter leaves its room on both sides and a word in the face
// reads as one ("DIRECTOR", not "DI RECTOR").
TEST(FrontEndArtKitTest, FontTwoCentresEachLetterInItsCell) {
    const std::map<std::string, Bytes> files = ArtFiles();
    const Bytes& table = files.at(std::string(cat::kDataFolder) + cat::kGlyphTableFolder + "newfont3.gly");
    ASSERT_FALSE(table.empty());
    for (size_t at = 0; at + 20 <= table.size(); at += 20) EXPECT_EQ(Le32(table, at + 12), 25u) << Le32(table, at);

    zvkit::FontRaster raster;
    ASSERT_TRUE(raster.Load(kittest::Options().fontPath));
    const std::vector<char32_t> codes = {U'I', U'W', U'1', U'i'};
    zvkit::RgbaImage image;
    std::vector<zvtools::GlyphRecord> glyphs;
    float size = 0;
    ASSERT_TRUE(raster.PackFont(codes, 256, 64, 24.0f, &image, &glyphs, &size, 25));
    ASSERT_EQ(glyphs.size(), codes.size());
    for (const zvtools::GlyphRecord& g : glyphs) {
        EXPECT_EQ(g.width, 25) << char(g.code);
        int first = g.width, last = -1;
        for (int x = 0; x < g.width; ++x)
            for (int y = 0; y < g.height; ++y)
                if ((image.At(uint32_t(g.left + x), uint32_t(g.top + y)) & 0xFF) > 0x40) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
        ASSERT_GE(last, first) << char(g.code) << ": no ink";
        const int left = first, right = g.width - 1 - last;
        EXPECT_LE(std::abs(left - right), 3)
            << char(g.code) << ": " << left << " clear on the left, " << right << " on the right";
    }
}

// The pictures: the logo's plate fills its middle and leaves its rounded corners clear, its
// letters stand on the plate; the background is opaque everywhere (a hole would show the
// title's colour through it); the band's tile is translucent.
TEST(FrontEndArtKitTest, ThePicturesCoverWhatTheyMust) {
    zvkit::FontRaster raster;
    ASSERT_TRUE(raster.Load(kittest::Options().fontPath));
    const zvkit::RgbaImage back = zvkit::PaintTitleLogoBack();
    const zvkit::RgbaImage front = zvkit::PaintTitleLogoFront(raster);
    ASSERT_EQ(back.width, cat::kTitleLogoWidth);
    ASSERT_EQ(front.height, cat::kTitleLogoHeight);
    EXPECT_EQ(back.At(0, 0) & 0xFF, 0u);
    EXPECT_EQ(back.At(back.width - 1, back.height - 1) & 0xFF, 0u);
    EXPECT_EQ(back.At(back.width / 2, back.height / 2) & 0xFF, 0xFFu);
    int inked = 0;
    for (uint32_t y = 0; y < front.height; ++y)
        for (uint32_t x = 0; x < front.width; ++x) {
            const bool ink = (front.At(x, y) & 0xFF) != 0;
            inked += ink;
            if (ink) { EXPECT_NE(back.At(x, y) & 0xFF, 0u) << x << "," << y << ": a letter off the plate"; }
        }
    EXPECT_GT(inked, int(front.width * front.height / 10));

    const zvkit::RgbaImage background = zvkit::PaintFrontEndBackground();
    for (uint32_t y = 0; y < background.height; ++y)
        for (uint32_t x = 0; x < background.width; ++x) ASSERT_EQ(background.At(x, y) & 0xFF, 0xFFu) << x << "," << y;
    const zvkit::RgbaImage band = zvkit::PaintMenuBandTile();
    EXPECT_EQ(band.width, cat::kBandTileSide);
    EXPECT_LT(band.At(3, 3) & 0xFF, 0xFFu);
    EXPECT_GT(band.At(3, 3) & 0xFF, 0x80u);
}

// The menus' ground is the background drawn at half over the screen's yellow back colour:
// on every texel of it, a pressed choice arrow (lit in that yellow) and a black label both
// stand out at 3:1 or better (the contrast the screen gallery asks of every text).
TEST(FrontEndArtKitTest, TheMenuGroundLetsALitArrowAndABlackLabelRead) {
    const auto luminance = [](double r, double g, double b) {
        const auto lin = [](double c) {
            c /= 255.0;
            return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
    };
    const auto ratio = [](double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); };
    const uint32_t lit = kChoiceArrowPressed;
    const double litR = (lit >> 16) & 0xFF, litG = (lit >> 8) & 0xFF, litB = lit & 0xFF;
    const double litL = luminance(litR, litG, litB);
    const zvkit::RgbaImage background = zvkit::PaintFrontEndBackground();
    double worstLit = 21.0, worstBlack = 21.0;
    for (uint32_t y = 0; y < background.height; ++y)
        for (uint32_t x = 0; x < background.width; ++x) {
            const uint32_t c = background.At(x, y);
            // The screen's back colour is the same yellow the arrow lights in.
            const double r = 0.5 * double(c >> 24) + 0.5 * litR, g = 0.5 * double((c >> 16) & 0xFF) + 0.5 * litG,
                         b = 0.5 * double((c >> 8) & 0xFF) + 0.5 * litB;
            const double ground = luminance(r, g, b);
            worstLit = std::min(worstLit, ratio(litL, ground));
            worstBlack = std::min(worstBlack, ratio(0.0, ground));
        }
    EXPECT_GE(worstLit, 3.0) << "a lit arrow on the ground";
    EXPECT_GE(worstBlack, 3.0) << "a black label on the ground";
}

// The controller's focus cursor: a record for the sprite the navigation draws, on a texture
// of the menu bank (which the front end and the races both load), anchored at the pointer's
// tip; the picture has a white inside and a dark outline, so it shows on light and dark
// menus, and is clear away from the pointer.
TEST(FrontEndArtKitTest, TheFocusCursorIsAMenuBankPointerWithItsTipAtTheAnchor) {
    const std::map<std::string, Bytes> files = ArtFiles();
    const Bytes& table = files.at(std::string(cat::kDataFolder) + cat::kMenuTablePath);
    const size_t records = TableOffset(table, cat::kMenuSpritesTag);
    uint32_t rows = 0;
    for (uint32_t i = 0; i < Le32(table, 8); ++i) {
        const size_t e = 16 + size_t(i) * 48;
        if (std::string(cat::kMenuSpritesTag) == reinterpret_cast<const char*>(&table[e])) rows = Le32(table, e + 32);
    }
    int found = 0;
    for (uint32_t r = 0; r < rows; ++r) {
        const size_t at = records + size_t(r) * cat::kMenuSpriteRecordSize;
        if ((table[at] | table[at + 1] << 8) != cat::kFocusCursorSprite) continue;
        ++found;
        EXPECT_EQ(table[at + 2] | table[at + 3] << 8, cat::kAnchorTopLeft);
        const int slot = int(Le32(table, at + 4));
        const cat::StageBankEntry* menu = nullptr;
        for (const cat::StageBankEntry& b : cat::kStageSpriteBanks)
            if (std::string_view(b.tag) == "SprList_MENU") menu = &b;
        ASSERT_NE(menu, nullptr);
        EXPECT_GE(slot, menu->firstSlot);
        EXPECT_LT(slot, 580) << "past the menu bank's slots";
    }
    EXPECT_EQ(found, 1) << "records of sprite " << cat::kFocusCursorSprite;

    const zvkit::RgbaImage cursor = zvkit::PaintFocusCursor();
    ASSERT_EQ(cursor.width, cat::kFocusCursorWidth);
    ASSERT_EQ(cursor.height, cat::kFocusCursorHeight);
    int white = 0, dark = 0;
    for (uint32_t y = 0; y < cursor.height; ++y)
        for (uint32_t x = 0; x < cursor.width; ++x) {
            const uint32_t c = cursor.At(x, y);
            if ((c & 0xFF) < 0xF0) continue;
            const int r = int(c >> 24), g = int(c >> 16 & 0xFF), b = int(c >> 8 & 0xFF);
            white += r > 240 && g > 240 && b > 240;
            dark += r < 40 && g < 40 && b < 40;
        }
    EXPECT_GT(white, 60) << "the pointer's inside";
    EXPECT_GT(dark, 60) << "the pointer's outline";
    // The tip: the corner it stands on is ink, the top-right and bottom-left corners are clear.
    EXPECT_EQ(cursor.At(2, 2) & 0xFF, 0xFFu);
    EXPECT_EQ(cursor.At(cursor.width - 1, 0) & 0xFF, 0u);
    EXPECT_EQ(cursor.At(0, cursor.height - 1) & 0xFF, 0u);
}

// The results draw grades 0 to 6 at a tenth of their picture's size: the race bank's grade
// slots hold 512-texel squares, vector-quantised, that the game's converter decodes into
// the letter (ink in the middle, clear corners), each at least 40 units tall when drawn.
TEST(FrontEndArtKitTest, TheGradePicturesStandTallAtTheResultsScale) {
    const std::map<std::string, Bytes> files = ArtFiles();
    std::vector<std::string> problems;
    zvkit::ValidateGradeArt(files, &problems);
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
    const cat::StageBankEntry* race = nullptr;
    for (const cat::StageBankEntry& b : cat::kStageSpriteBanks)
        if (std::string_view(b.tag) == "SprList_GAME") race = &b;
    ASSERT_NE(race, nullptr);
    const Bytes& image = files.at(std::string(cat::kDataFolder) + cat::kConsoleImageFolder + race->file);
    for (const cat::GradePicture& g : cat::kGradePictures) {
        SCOPED_TRACE(g.label);
        const size_t d = size_t(g.slot - race->firstSlot) * 16;
        const int w = image[d] | image[d + 1] << 8, h = image[d + 2] | image[d + 3] << 8;
        const uint32_t format = Le32(image, d + 4), at = Le32(image, d + 8) - cat::kStageImageAddress;
        ASSERT_EQ(w, cat::kGradePictureSide);
        EXPECT_GE(float(h) * cat::kGradeDrawScale, 40.0f);
        ASSERT_LT(at, image.size());
        TevraTextureConverter converter;
        ASSERT_TRUE(converter.Convert(image.data() + at, image.size() - at, w, h, format, 0, 0));
        ASSERT_EQ(converter.outputPixels, size_t(w) * size_t(h));
        EXPECT_EQ(converter.output[0] >> 24, 0u) << "a clear corner";
        int inked = 0;
        for (int y = h / 4; y < 3 * h / 4; ++y)
            for (int x = w / 4; x < 3 * w / 4; ++x)
                inked += (converter.output[size_t(y) * size_t(w) + size_t(x)] >> 24) == 0xFF;
        EXPECT_GT(inked, w * h / 40) << "the letter's ink";
    }
}

// The vector-quantised writer takes squares of a power of two with at most 256 different
// 2 x 2 blocks; anything else it refuses rather than approximating.
TEST(FrontEndArtKitTest, TheQuantisedWriterRefusesWhatItCannotHoldExactly) {
    // 1,024 blocks of as many 16-bit colours.
    zvkit::RgbaImage many(64, 64, 0);
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            const uint32_t k = (y / 2) * 32 + x / 2;
            many.Set(x, y, (k & 15) << 28 | (k >> 4 & 15) << 20 | (k >> 8) << 14 | 0xFF);
        }
    const struct {
        const char* what;
        zvkit::RgbaImage image;
        size_t bytes;
    } cases[] = {
        {"one colour", zvkit::RgbaImage(8, 8, 0xFF0000FFu), 2048 + 16},
        {"not square", zvkit::RgbaImage(8, 4, 0), 0},
        {"not a power of two", zvkit::RgbaImage(12, 12, 0), 0},
        {"more than 256 blocks", many, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(zvkit::EncodeVqTexels(c.image, zvkit::kArgb4444).size(), c.bytes) << c.what;
    // One colour: every index names codebook entry 0, which holds the colour four times.
    const Bytes one = zvkit::EncodeVqTexels(zvkit::RgbaImage(8, 8, 0xFF0000FFu), zvkit::kArgb4444);
    ASSERT_EQ(one.size(), 2048u + 16u);
    EXPECT_EQ(one[0] | one[1] << 8, 0xFF00);
    EXPECT_EQ(one[6] | one[7] << 8, 0xFF00);
    EXPECT_EQ(one[8] | one[9] << 8, 0);
    for (size_t i = 2048; i < one.size(); ++i) EXPECT_EQ(one[i], 0);
}

} // namespace

namespace {

// The page pictures are shown both before a race and by the help menu, whose page turns are
// its own row of arrows by the page number: no picture carries an arrow in its margins,
// where the pages before a race draw theirs on their Left and Right buttons (the layout's
// arrow rows 1 and 2).
// Every how-to-play page's words fit its picture, at the help menu's size and the loading
// screens': a row past the bottom would be left off the page without a word.
TEST(FrontEndArtKitTest, EachHowToPlayPageHasRoomForAllItsWords) {
    zvkit::FontRaster raster;
    ASSERT_TRUE(raster.Load(kittest::Options().fontPath));
    for (int page = 1; page <= zvkit::kLoadingControlPages; ++page)
        for (const auto& [w, h] : {std::pair{640u, 480u}, std::pair{480u, 270u}})
            EXPECT_EQ(zvkit::HowToPlayRowsLeftOut(raster, page, w, h), 0) << "page " << page << " at " << w << "x" << h;
}

// A course's loading shows any of the pages, whoever plays: none tells a player who has
// registered a name to register one.
TEST(FrontEndArtKitTest, NoHowToPlayPageAsksForANameAlreadyRegistered) {
    int rows = 0;
    for (int page = 1; page <= zvkit::kLoadingControlPages; ++page)
        for (int row = 0; row < 5; ++row)
            if (const char* text = zvkit::HowToPlayRow(page, row)) {
                ++rows;
                EXPECT_EQ(std::string(text).rfind("Register", 0), std::string::npos) << "page " << page << ": " << text;
            }
    EXPECT_GT(rows, 7);
}

TEST(FrontEndArtKitTest, PagePicturesCarryNoArrowsInTheirMargins) {
    zvkit::FontRaster raster;
    ASSERT_TRUE(raster.Load(kittest::Options().fontPath));
    std::vector<cat::UiRect> rows;
    for (const cat::UiRect& r : cat::kUiRects)
        if (std::string(r.file) == "loadinghowtoplay.xml" && std::string(r.control) == "LoadingHowToPlayList")
            rows.push_back(r);
    ASSERT_EQ(rows.size(), 4u);
    // A 640 x 480 page stands on the 16:9 layout's 1136 x 640 with its 852-unit screen
    // (480 high) centred: 106 units to either side. The page's gold border (to 16 units in
    // from its sides) is no arrow.
    auto goldIn = [](const zvkit::RgbaImage& page, const cat::UiRect& r) {
        int n = 0;
        const int x0 = std::max(18, int(r.x * 0.75f - 106.0f)), x1 = std::min(622, int((r.x + r.w) * 0.75f - 106.0f));
        for (int y = int(r.y * 0.75f); y < int((r.y + r.h) * 0.75f); ++y)
            for (int x = x0; x < x1; ++x) n += page.At(uint32_t(x), uint32_t(y)) == 0xFFD84AFFu ? 1 : 0;
        return n;
    };
    zvkit::ForgetReadablePictures();
    for (int page = 1; page <= zvkit::kControlPages; ++page) {
        SCOPED_TRACE(page);
        zvkit::RgbaImage image;
        ASSERT_TRUE(zvkit::PaintReadablePicture(raster, "newtexture/eng/control_iphone" + std::to_string(page) + ".png",
                                                640, 480, &image));
        EXPECT_EQ(goldIn(image, rows[1]), 0) << "an arrow back";
        EXPECT_EQ(goldIn(image, rows[2]), 0) << "an arrow on";
    }
    // The pages before a race stand "<" and ">" centred 30 units in from the page's sides at
    // scale 1.5 (to about 39 units in): the page's words keep a gap of more than 10 units
    // from them, and every row of every page stands in its panel.
    for (int page = 1; page <= zvkit::kControlPages; ++page) {
        SCOPED_TRACE(page);
        zvkit::RgbaImage image;
        ASSERT_TRUE(zvkit::PaintReadablePicture(raster, "newtexture/eng/control_iphone" + std::to_string(page) + ".png",
                                                640, 480, &image));
        int left = 640, right = 0;
        // The words under the title, above the dots and buttons.
        for (uint32_t y = 100; y < 400; ++y)
            for (uint32_t x = 16; x < 624; ++x)
                if (image.At(x, y) == 0xFFFFFFFFu) left = std::min(left, int(x)), right = std::max(right, int(x));
        EXPECT_GE(left, 39 + 10) << "the words stand against the \"<\"";
        EXPECT_LE(right, 640 - 39 - 10) << "the words stand against the \">\"";
    }
    // A course's loading screen turns its pages by itself: no arrows there.
    zvkit::RgbaImage loading;
    ASSERT_TRUE(zvkit::PaintReadablePicture(raster, "newtexture/loading_control_iphone5_3.png", 640, 480, &loading));
    EXPECT_EQ(goldIn(loading, rows[1]) + goldIn(loading, rows[2]), 0);
    zvkit::ForgetReadablePictures();
}

} // namespace
