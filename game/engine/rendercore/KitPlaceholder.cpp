#include "game/engine/rendercore/KitPlaceholder.h"

namespace Quelm::RenderCore {

namespace {

// The ids the kit gives its pictures stay below this.
constexpr uint32_t kLargestId = 1u << 17;

uint32_t Texel(const uint8_t* texels, int pitch, int x, int y, bool blueFirst) {
  const uint8_t* p = texels + int64_t(y) * pitch + int64_t(x) * 4;
  const uint32_t r = blueFirst ? p[2] : p[0], b = blueFirst ? p[0] : p[2];
  return r << 24 | uint32_t(p[1]) << 16 | b << 8 | p[3];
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
      if (Texel(texels, pitch, x, y, blueFirst) != 0xFFFFFFFFu) return -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < 2; ++x)
      if (Texel(texels, pitch, x, y, blueFirst) != 0xFFFFFFFFu) return -1;
  const uint32_t fill = Texel(texels, pitch, 2, 2, blueFirst);
  if ((fill & 0xFF) != 0xFF || Texel(texels, pitch, 3, 3, blueFirst) != fill) return -1;
  const uint32_t rgb = fill >> 8;
  for (uint32_t id = 0; id < kLargestId; ++id)
    if (KitPlaceholderColour(id) == rgb) return int(id);
  return -1;
}

}  // namespace Quelm::RenderCore
