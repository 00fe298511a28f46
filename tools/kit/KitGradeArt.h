#pragma once
// The licence grade pictures of the results in the sample kit. The results draw a grade of
// codes 0 to 6 at a tenth of its picture's size, so each is a large picture: a 512-texel
// square stored vector-quantised (a quarter of its 16-bit size) in the race bank, its letter
// painted at half that resolution so that every 2 x 2 block is one colour and the codebook's
// 256 entries hold them all.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tools/kit/ConsoleTextures.h"
#include "tools/kit/FontRaster.h"

namespace zvkit {

namespace catalogue {

struct GradePicture {
    int slot; // texture slot in the race bank
    const char* label;
};
// Grade codes 0-6 in order: S, A, B, C, D, E and "NON".
inline constexpr GradePicture kGradePictures[] = {{327, "S"}, {309, "A"}, {315, "B"},  {316, "C"},
                                                  {324, "D"}, {325, "E"}, {345, "NON"}};
inline constexpr uint16_t kGradePictureSide = 512;
inline constexpr float kGradeDrawScale = 0.1f;
// The race bank grows past the other banks' room by the grade pictures and the HUD art
// (KitHudArt.h); it still ends well before the next pinned image (0x0CE90000).
inline constexpr uint32_t kRaceBankRoom = 0x200000;

} // namespace catalogue

RgbaImage PaintGradePicture(const FontRaster& raster, const char* label);

// The textures of a stage bank from its pictures (first texture at firstSlot): rectangles
// in the bank's format, but the race bank's grade slots get their grade pictures,
// vector-quantised in ARGB4444. False with error when a grade picture cannot be encoded.
bool EncodeStageBankTextures(const FontRaster& raster, std::string_view bankTag, int firstSlot,
                             const std::vector<RgbaImage>& pictures, ConsolePixelFormat format,
                             std::vector<EncodedTexture>* textures, std::string* error);
// The room of a stage bank's image.
uint32_t StageBankRoom(std::string_view bankTag);

// Checks that every grade slot of the race bank holds a picture at least 40 design units
// tall at the results' scale. Faults are appended.
void ValidateGradeArt(const std::map<std::string, Bytes>& files, std::vector<std::string>* problems);

} // namespace zvkit
