/*
 * Paints the grade letters of the licence results and puts them into the race bank.
 * PaintGradePicture draws a letter at half size, outlines and colours it, then doubles it.
 * EncodeStageBankTextures calls it for the grade slots and turns the other pictures into plain
 * rectangle textures. ValidateGradeArt works from the other end: it reads the texture table of the
 * finished bank image and reports grade pictures that would be drawn too small. Both go by the
 * race bank's tag and the slots of kGradePictures, so a changed slot moves the painting and the
 * check together.
 */
#include "tools/kit/KitGradeArt.h"

#include <algorithm>
#include <cmath>

#include "tools/kit/KitCatalogue.h"

namespace zvkit {

namespace cat = catalogue;

namespace {

constexpr std::string_view kRaceBankTag = "SprList_GAME";

// A coverage kept to four steps, so that the picture holds few colours.
float Step(float coverage) { return std::round(std::clamp(coverage, 0.0f, 1.0f) * 3.0f) / 3.0f; }

// Packs red into the top byte and alpha into the lowest. The clamp keeps a value outside 0 to 255
// from spilling into the neighbouring channel.
uint32_t Rgba(float r, float g, float b, float a) {
    auto byte = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 255.0f))); };
    return byte(r) << 24 | byte(g) << 16 | byte(b) << 8 | byte(a);
}

} // namespace

RgbaImage PaintGradePicture(const FontRaster& raster, const char* label) {
    const uint32_t half = cat::kGradePictureSide / 2;
    const std::u32string text = Utf32(label);
    float size = 260.0f;
    while (size > 16.0f && (raster.Measure(text, size) > int(half) - 24 || raster.LineHeight(size) > int(half) - 16))
        size -= 4.0f;
    RgbaImage ink(half, half, 0xFFFFFF00u);
    const int x = (int(half) - raster.Measure(text, size)) / 2, y = (int(half) - raster.LineHeight(size)) / 2;
    // Heavier strokes: the face has no bold cut.
    for (int dx = 0; dx <= 4; ++dx) raster.Draw(&ink, x + dx, y, text, size, 0xFFFFFFFFu);
    // Outside the ink the coverage is 0, so the outline search may run over the picture's edge.
    auto fillAt = [&](int i, int j) {
        if (i < 0 || j < 0 || uint32_t(i) >= half || uint32_t(j) >= half) return 0.0f;
        return float(ink.At(uint32_t(i), uint32_t(j)) & 0xFF) / 255.0f;
    };
    RgbaImage small(half, half, 0);
    constexpr int kOutline = 5;
    for (uint32_t j = 0; j < half; ++j) {
        for (uint32_t i = 0; i < half; ++i) {
            const float fill = Step(fillAt(int(i), int(j)));
            // Under a solid letter the outline does not show: no need to look round.
            float outline = fill >= 1.0f ? 1.0f : 0.0f;
            for (int dy = -kOutline; dy <= kOutline && outline < 1.0f; ++dy)
                for (int dx = -kOutline; dx <= kOutline; ++dx)
                    if (dx * dx + dy * dy <= kOutline * kOutline)
                        outline = std::max(outline, fillAt(int(i) + dx, int(j) + dy));
            outline = Step(outline);
            // Gold letters, lighter at the top in eight bands, in a dark red outline.
            const float t = std::floor(float(j) / float(half) * 8.0f) / 7.0f;
            const float r = 255.0f, g = 235.0f - 90.0f * t, b = 90.0f - 70.0f * t;
            const float oR = 90.0f, oG = 20.0f, oB = 10.0f;
            const float a = std::max(outline, fill);
            if (a <= 0.0f) continue;
            // The outline is never below the fill, so mix stays within 0 to 1: a fill of 1/3 under
            // a full outline is one third gold.
            const float mix = fill / a;
            small.Set(i, j, Rgba(oR + (r - oR) * mix, oG + (g - oG) * mix, oB + (b - oB) * mix, a * 255.0f));
        }
    }
    RgbaImage image(cat::kGradePictureSide, cat::kGradePictureSide, 0);
    for (uint32_t j = 0; j < image.height; ++j)
        for (uint32_t i = 0; i < image.width; ++i) image.Set(i, j, small.At(i / 2, j / 2));
    return image;
}

// Picture i belongs to slot firstSlot + i: with a first slot of 300, picture 9 is slot 309, the
// "A". The picture passed in for a grade slot is not used. On failure the textures encoded so far
// stay in the list.
bool EncodeStageBankTextures(const FontRaster& raster, std::string_view bankTag, int firstSlot,
                             const std::vector<RgbaImage>& pictures, ConsolePixelFormat format,
                             std::vector<EncodedTexture>* textures, std::string* error) {
    textures->clear();
    for (size_t i = 0; i < pictures.size(); ++i) {
        const cat::GradePicture* grade = nullptr;
        if (bankTag == kRaceBankTag)
            for (const cat::GradePicture& g : cat::kGradePictures)
                if (g.slot == firstSlot + int(i)) grade = &g;
        if (grade == nullptr) {
            textures->push_back(RectangleTexture(pictures[i], format));
            continue;
        }
        EncodedTexture t{cat::kGradePictureSide, cat::kGradePictureSide, kArgb4444 | kVectorQuantised << 8,
                         EncodeVqTexels(PaintGradePicture(raster, grade->label), kArgb4444)};
        if (t.texels.empty()) {
            *error = std::string("the grade picture ") + grade->label + " has more blocks than a codebook holds";
            return false;
        }
        textures->push_back(std::move(t));
    }
    return true;
}

uint32_t StageBankRoom(std::string_view bankTag) {
    // The common bank and the English text bank grow too, by the painted HUD sprites and
    // the read-error notice (KitHudArt.h), and the menu bank by the menus' art
    // (KitMenuArt.h).
    return bankTag == kRaceBankTag || bankTag == "SprList_COMM" || bankTag == "SprList_CENG" ||
                   bankTag == "SprList_MENU"
               ? cat::kRaceBankRoom
               : cat::kStageImageRoom;
}

void ValidateGradeArt(const std::map<std::string, Bytes>& files, std::vector<std::string>* problems) {
    for (const cat::StageBankEntry& bank : cat::kStageSpriteBanks) {
        if (bank.tag != kRaceBankTag) continue;
        const std::string path = std::string(cat::kDataFolder) + cat::kConsoleImageFolder + bank.file;
        auto image = files.find(path);
        if (image == files.end()) {
            problems->push_back(path + ": missing");
            return;
        }
        ByteReader r(image->second);
        for (const cat::GradePicture& g : cat::kGradePictures) {
            // Table entries are 16 bytes, with the height at 2 and the address at 8; an address of
            // 0xFFFFFFFF marks no texture. A height of 512 gives 51.2 units and passes, 256 would
            // give 25.6 and be reported.
            const size_t at = size_t(g.slot - bank.firstSlot) * 16;
            const uint32_t height = r.U16(at + 2), address = r.U32(at + 8);
            if (!r.ok() || address == 0xFFFFFFFFu || float(height) * cat::kGradeDrawScale < 40.0f)
                problems->push_back(path + ": the grade picture " + g.label + " (slot " + std::to_string(g.slot) +
                                    ") is too small for the results' scale");
        }
    }
}

} // namespace zvkit
