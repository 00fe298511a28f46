// Compressed KTX files; uncompressed ones are refused.
#include <algorithm>

#include "game/engine/textureloader/ByteReader.h"
#include "game/engine/textureloader/TextureLoaders.h"

namespace Quelm::TextureLoader {

namespace {

// Maps the GL internal format in a KTX header to a texture format and copies each level's blocks
// as stored, without decoding. The levels form a chain in which a size word comes before the data,
// so each one can be found only by stepping over those before it.
struct KtxFormat {
    uint32_t glInternalFormat;
    CommonTextureFormat format;
};

constexpr KtxFormat kKtxFormats[] = {
    {0x8C00, TEXFMT_PVRTC4_RGB},
    {0x8C01, TEXFMT_PVRTC2_RGB},
    {0x8C02, TEXFMT_PVRTC4_RGBA},
    {0x8C03, TEXFMT_PVRTC2_RGBA},
    {0x8C92, TEXFMT_ATC_RGB},
    {0x8C93, TEXFMT_ATC_RGBA_EXPLICIT},
    {0x87EE, TEXFMT_ATC_RGBA_INTERPOLATED},
    {0x8D64, TEXFMT_ETC1},
};

} // namespace

CommonTexture* KTXTextureLoader::Decode(const uint8_t* data, size_t length, uint32_t wantedLevels) {
    using namespace ByteReader;
    // A 12-byte identifier and thirteen 32-bit words; the last word, at offset 60, gives the
    // length of the key-value block.
    constexpr uint64_t kHeaderSize = 64;
    if (data == nullptr || length <= 11) return nullptr;
    const uint32_t glFormat = Le32(data, length, 24);
    const uint32_t glInternalFormat = Le32(data, length, 28);
    const uint32_t width = Le32(data, length, 36);
    const uint32_t height = Le32(data, length, 40);
    const uint32_t faces = Le32(data, length, 52);
    const uint32_t mipCount = Le32(data, length, 56);
    const uint32_t keyValueBytes = Le32(data, length, 60);
    // KTX sets this field to 0 for compressed data.
    if (glFormat != 0) return nullptr;

    CommonTextureFormat format = TEXFMT_A8;
    for (const KtxFormat& f : kKtxFormats) {
        if (f.glInternalFormat == glInternalFormat) format = f.format;
    }
    // The first level's data follow the key-value block and that level's size word.
    if (!HoldsPromisedData(TopLevelBytes(format, width, height, 1, faces == 6), length,
                           kHeaderSize + keyValueBytes + 4))
        return nullptr;
    CommonTexture* texture = CreateTexture(format, width, height, 1, wantedLevels, faces == 6);
    if (texture == nullptr) return nullptr;
    const uint32_t levels = std::min(mipCount, texture->GetLevelCount());

    // The sum is 64-bit, so a large key-value length cannot wrap it.
    uint64_t pos = kHeaderSize + keyValueBytes;
    for (uint32_t level = 0; level < levels; ++level) {
        const uint32_t imageSize = Le32(data, length, pos);
        pos += 4;
        CopyBounded(texture->GetPixelPtr(0, 0, 0, level, 0), texture->GetLevelBytes(level), data, length, pos,
                    imageSize);
        // Steps by the size the file states, not the texture's. Without key-value data, the first
        // size word is at 64 and its data at 68; 2048 bytes of data put the next size word at
        // 2116.
        pos += imageSize;
    }
    texture->SetValidLevelCount(levels);
    return texture;
}

} // namespace Quelm::TextureLoader
