#pragma once
// The replacement pictures a player reads, painted with the game's own words instead of a
// placeholder: the how-to-play pages (help and loading screens) that teach the controls,
// the mini-game banners (cleared, failed, new record), the headings and labels of the menus
// and the results, the drivers' face boxes, the boot's load bar and the start-up logos.
// Every other picture stays a placeholder carrying its name and id; the generator lists
// those in the kit's "placeholders.txt" (KitCatalogue.h).
#include <cstdint>
#include <string>

#include "tools/kit/FontRaster.h"
#include "tools/kit/ImageFiles.h"

namespace zvkit {

// Paints the picture of that file or pack member name (lower case, with its folders for
// loose pictures) at the size given. False, leaving the image alone, when the kit has no
// painting for it.
bool PaintReadablePicture(const FontRaster& raster, const std::string& name, uint32_t width, uint32_t height,
                          RgbaImage* image);

// Forgets the pictures painted so far (they are painted once per generation, with its font).
void ForgetReadablePictures();

// The how-to-play pages: "control_1.png" ... "control_iphone5.png" of the help menu and the
// how-to-play before a race, "loading_control_*_1.png" ... "_7.png" of a course's loading.
inline constexpr int kControlPages = 5;
inline constexpr int kLoadingControlPages = 7;

// The rows of how-to-play page 1-7 that its picture at that size has no room for (0 when the
// whole text fits).
int HowToPlayRowsLeftOut(const FontRaster& raster, int page, uint32_t width, uint32_t height);

// Row `row` (0-4) of how-to-play page 1-7's words; null past its rows or outside.
const char* HowToPlayRow(int page, int row);

} // namespace zvkit
