/*
 * Builds every decoder once and chooses among them by signature tests run in a fixed order.
 * GetLoader only turns the chosen kind into a slot, so the returned decoder stays the manager's
 * and dies with it.
 */
#include "game/engine/textureloader/TextureLoaderManager.h"

#include <cstring>

#include "game/engine/textureloader/TextureLoaders.h"

namespace Quelm::TextureLoader {

TextureLoaderManager::TextureLoaderManager() {
    // The array has no initialiser, so each kind below LOADER_COUNT needs a line here; the
    // destructor deletes every slot.
    loaders_[LOADER_BMP] = new BMPTextureLoader();
    loaders_[LOADER_DDS] = new DDSTextureLoader();
    loaders_[LOADER_JPG] = new JPGTextureLoader();
    loaders_[LOADER_PNG] = new PNGTextureLoader();
    loaders_[LOADER_TGA] = new TGATextureLoader();
    loaders_[LOADER_PVR] = new PVRTextureLoader();
    loaders_[LOADER_PVR_V3] = new PVRTextureLoader_V3();
    loaders_[LOADER_KTX] = new KTXTextureLoader();
}

TextureLoaderManager::~TextureLoaderManager() {
    for (ITextureLoader* loader : loaders_) delete loader;
}

TextureLoaderKind TextureLoaderManager::ChooseLoader(const uint8_t* data, size_t n) {
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (data == nullptr) return LOADER_BMP;
    // Past the end this yields -1, which equals no byte value, so short data fail the comparisons
    // without a length check.
    auto at = [&](size_t i) -> int { return i < n ? data[i] : -1; };
    if (at(0) == 'B' && at(1) == 'M') return LOADER_BMP;
    // Targa has no leading signature, so its image type at offset 2 is tested. The BMP test must
    // come first: byte 2 there is the low byte of the file size and may also be 1 to 3.
    if (at(2) == 1 || at(2) == 2 || at(2) == 3) return LOADER_TGA;
    if (n >= 8 && std::memcmp(data, kPng, 8) == 0) return LOADER_PNG;
    if (n >= 4 && std::memcmp(data, "DDS ", 4) == 0) return LOADER_DDS;
    if (at(0) == 0xFF && at(1) == 0xD8 && n >= 2 && data[n - 2] == 0xFF && data[n - 1] == 0xD9) return LOADER_JPG;
    if (n >= 48 && std::memcmp(data + 44, "PVR!", 4) == 0) return LOADER_PVR;
    if (at(0) == 0xAB && at(1) == 'K' && at(2) == 'T') return at(3) == 'X' ? LOADER_KTX : LOADER_BMP;
    if (at(0) == 'P' && at(1) == 'V' && at(2) == 'R' && at(3) == 0x03) return LOADER_PVR_V3;
    return LOADER_BMP;
}

ITextureLoader* TextureLoaderManager::GetLoader(const uint8_t* data, size_t length) {
    return loaders_[ChooseLoader(data, length)];
}

} // namespace Quelm::TextureLoader
