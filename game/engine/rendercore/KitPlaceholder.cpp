#include "game/engine/rendercore/KitPlaceholder.h"

#include <cstdlib>
#include <vector>

#include "game/engine/textureloader/CommonTexture.h"

namespace Quelm::RenderCore {

namespace {

uint32_t Texel(const uint8_t* texels, int pitch, int x, int y, bool blueFirst) {
  const uint8_t* p = texels + int64_t(y) * pitch + int64_t(x) * 4;
  const uint32_t r = blueFirst ? p[2] : p[0], b = blueFirst ? p[0] : p[2];
  return r << 24 | uint32_t(p[1]) << 16 | b << 8 | p[3];
}

// Within what a 16-bit or block-compressed copy of the kit's paint keeps of it.
bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int s = 0; s < 32; s += 8)
    if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > tolerance) return false;
  return true;
}

}  // namespace

uint32_t KitPlaceholderColour(uint32_t id) {
  const uint32_t hue = (id * 2654435761u) >> 8;
  return (hue & 0x7F7F7Fu) + 0x303030u;
}

int FindKitPlaceholder(const uint8_t* texels, int width, int height, int pitch, bool blueFirst) {
  if (texels == nullptr || width < 8 || height < 8 || pitch < width * 4) return -1;
  // The frame: the two top rows and the two left columns are white (the name starts
  // further in, so it never covers them).
  for (int x = 0; x < width; ++x)
    for (int y = 0; y < 2; ++y)
      if (!Near(Texel(texels, pitch, x, y, blueFirst), 0xFFFFFFFFu, 12)) return -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < 2; ++x)
      if (!Near(Texel(texels, pitch, x, y, blueFirst), 0xFFFFFFFFu, 12)) return -1;
  const uint32_t fill = Texel(texels, pitch, 2, 2, blueFirst);
  if ((fill & 0xFF) < 0xF0 || !Near(Texel(texels, pitch, 3, 3, blueFirst), fill, 12)) return -1;
  // Each channel of the fill is a hash's 7 bits over 0x30.
  for (int s = 8; s < 32; s += 8) {
    const int c = int((fill >> s) & 0xFF);
    if (c < 0x30 - 8 || c > 0xAF + 8) return -1;
  }
  return int(fill >> 8);
}

int FindKitPlaceholderInImage(const TextureLoader::CommonTexture& image) {
  const uint8_t* texels = image.GetPixelPtr(0, 0, 0, 0, 0);
  if (texels == nullptr) return -1;
  const int w = int(image.GetWidth()), h = int(image.GetHeight());
  if (image.GetBytesPerUnit() == 4 && !image.IsDXT()) {
    const int found = FindKitPlaceholder(texels, w, h, w * 4, false);
    return found >= 0 ? found : FindKitPlaceholder(texels, w, h, w * 4, true);
  }
  if (!image.IsDXT() || w < 8 || h < 8) return -1;
  const uint32_t unit = image.GetBytesPerUnit();
  uint8_t corner[4 * 4 * 4] = {};
  if (!TextureLoader::DecodeDXT(image.GetFormat(), texels, unit, 4, 4, corner, 16)) return -1;
  for (int i = 0; i < 4 * 2; ++i)
    if (corner[i * 4] < 0xF0 || corner[i * 4 + 1] < 0xF0 || corner[i * 4 + 2] < 0xF0) return -1;
  std::vector<uint8_t> decoded(size_t(w) * size_t(h) * 4);
  if (!TextureLoader::DecodeDXT(image.GetFormat(), texels, image.GetLevelBytes(0), uint32_t(w), uint32_t(h),
                                decoded.data(), size_t(w) * 4))
    return -1;
  // Decoded words are 0xAARRGGBB: blue comes first in memory.
  return FindKitPlaceholder(decoded.data(), w, h, w * 4, true);
}

}  // namespace Quelm::RenderCore
