#pragma once
// Owns one decoder per file format and picks one by the leading bytes of the data.
#include <cstddef>
#include <cstdint>

#include "game/engine/textureloader/TextureLoader.h"

namespace Quelm::TextureLoader {

// Decoder slots, in the manager's order.
enum TextureLoaderKind : uint32_t {
    LOADER_BMP = 0,
    LOADER_DDS,
    LOADER_JPG,
    LOADER_PNG,
    LOADER_TGA,
    LOADER_PVR,
    LOADER_PVR_V3,
    LOADER_KTX,
    LOADER_COUNT
};

class TextureLoaderManager {
public:
    TextureLoaderManager();
    virtual ~TextureLoaderManager();
    TextureLoaderManager(const TextureLoaderManager&) = delete;
    TextureLoaderManager& operator=(const TextureLoaderManager&) = delete;

    // Never null: data that match no signature go to the BMP decoder, which refuses them.
    ITextureLoader* GetLoader(const uint8_t* data, size_t length);
    ITextureLoader* GetLoader(TextureLoaderKind kind) { return loaders_[kind]; }
    // The slot GetLoader picks.
    static TextureLoaderKind ChooseLoader(const uint8_t* data, size_t length);

private:
    ITextureLoader* loaders_[LOADER_COUNT];
};

} // namespace Quelm::TextureLoader
