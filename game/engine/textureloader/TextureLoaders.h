/*
 * Stamps out one decoder class per format from a single macro; everything but Decode, including
 * storage allocation and the prepare steps, is inherited from ITextureLoader.
 */
#pragma once
// The file-format decoders; each adds only its Decode.
#include "game/engine/textureloader/TextureLoader.h"

namespace Quelm::TextureLoader {

// Only the override is declared, so each class named below needs its Decode defined in a source
// file before the manager can create it.
#define ZV_DECLARE_TEXTURE_LOADER(Name)                                                            \
    class Name : public ITextureLoader {                                                           \
    public:                                                                                        \
        CommonTexture* Decode(const uint8_t* data, size_t length, uint32_t wantedLevels) override; \
    };

ZV_DECLARE_TEXTURE_LOADER(BMPTextureLoader)
ZV_DECLARE_TEXTURE_LOADER(DDSTextureLoader)
// JPEG data are recognised and refused.
ZV_DECLARE_TEXTURE_LOADER(JPGTextureLoader)
ZV_DECLARE_TEXTURE_LOADER(PNGTextureLoader)
ZV_DECLARE_TEXTURE_LOADER(TGATextureLoader)
ZV_DECLARE_TEXTURE_LOADER(PVRTextureLoader)
ZV_DECLARE_TEXTURE_LOADER(PVRTextureLoader_V3)
ZV_DECLARE_TEXTURE_LOADER(KTXTextureLoader)

#undef ZV_DECLARE_TEXTURE_LOADER

} // namespace Quelm::TextureLoader
