#include "game/engine/textureloader/TextureLoaders.h"

namespace Quelm::TextureLoader {

// JPEG files are recognised only so that they are refused rather than misread as BMP.
CommonTexture* JPGTextureLoader::Decode(const uint8_t*, size_t, uint32_t) { return nullptr; }

} // namespace Quelm::TextureLoader
