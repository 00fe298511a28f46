#pragma once
// The sample data kit paints a picture it has no art for as a placeholder: a colour made from
// the picture's id, a white frame two texels wide, and its name and id written in black
// from the fourth texel on. The screen checks look for those pictures among the textures a
// frame draws, so that a screen still showing one is caught without a person looking.
#include <cstdint>

namespace Quelm::TextureLoader {
class CommonTexture;
}

namespace Quelm::RenderCore {

// The colour (0xRRGGBB) the kit fills the placeholder of this id with.
uint32_t KitPlaceholderColour(uint32_t id);

// The fill colour (0xRRGGBB) of the placeholder these 32-bit texels hold (red first, or blue
// first with blueFirst), -1 when they hold another picture; pitch is in bytes. A copy in 16
// bits or in compressed blocks keeps the paint only roughly: the colour is as it came out,
// and the kit's list of placeholders (ids, names and sizes) tells which picture it is.
int FindKitPlaceholder(const uint8_t* texels, int width, int height, int pitch, bool blueFirst);

// The same for the first level of a decoded image: 32-bit pixels either way round, or DXT
// blocks, which go to the GPU as they are and so are decoded here for the look only (a
// placeholder's first block is its white frame corner, so other art is passed over cheaply).
int FindKitPlaceholderInImage(const TextureLoader::CommonTexture& image);

}  // namespace Quelm::RenderCore
