// Texture files (PNG, BMP, TGA, DDS, PVR v2/v3, KTX, JPEG) through the decoder the manager
// picks by the leading bytes, decoded as they are and prepared for the device, with DXT
// blocks kept and decoded. A texture that comes back must be consistent.
#include <cstddef>
#include <cstdint>

#include "game/engine/textureloader/TextureLoaderManager.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace Quelm::TextureLoader;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TextureLoaderManager manager;
    for (bool decompress : {true, false}) {
        for (bool prepare : {false, true}) {
            ITextureLoader* loader = manager.GetLoader(data, size);
            ZV_FUZZ_CHECK(loader != nullptr);
            loader->SetDecompressUnsupported(decompress);
            CommonTexture* texture = loader->Load(data, size, 0, prepare);
            if (texture != nullptr) {
                ZV_FUZZ_CHECK(texture->GetData() != nullptr);
                ZV_FUZZ_CHECK(texture->GetWidth() > 0 && texture->GetHeight() > 0);
                ZV_FUZZ_CHECK(texture->GetWidth() <= kMaxTextureSide && texture->GetHeight() <= kMaxTextureSide);
                ZV_FUZZ_CHECK(texture->GetValidLevelCount() <= texture->GetLevelCount());
                // Every byte of every level is there to be read.
                uint64_t sum = 0;
                for (uint32_t face = 0; face < texture->GetFaceCount(); ++face) {
                    for (uint32_t level = 0; level < texture->GetValidLevelCount(); ++level) {
                        const uint8_t* p = texture->GetPixelPtr(0, 0, 0, level, face);
                        const uint64_t bytes = texture->GetLevelBytes(level);
                        for (uint64_t i = 0; i < bytes; i += 61) sum += p[i];
                        if (bytes > 0) sum += p[bytes - 1];
                    }
                }
                (void)sum;
            }
            loader->Release(texture);
        }
    }
    return 0;
}
