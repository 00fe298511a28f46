#pragma once
// The decoder interface: one decoder per texture file format, each turning a whole file
// held in memory into a CommonTexture, plus the steps every caller needs around them.
#include <cstddef>
#include <cstdint>

#include "game/engine/textureloader/CommonTexture.h"

namespace Quelm::TextureLoader {

class ITextureLoader {
public:
    ITextureLoader() = default;
    virtual ~ITextureLoader() = default;
    ITextureLoader(const ITextureLoader&) = delete;
    ITextureLoader& operator=(const ITextureLoader&) = delete;

    // Decode; with prepare set, the result is enlarged to power-of-two sides and, outside
    // the DXT and PVRTC groups, given its missing mip levels. Null when the data are not
    // decodable or a step runs out of memory (nothing is left allocated then).
    virtual CommonTexture* Load(const uint8_t* data, size_t length, uint32_t wantedLevels, bool prepare);
    // Deletes a texture made by any decoder; null is accepted.
    virtual void Release(CommonTexture* texture);
    // A texture with valid level count set, or null.
    virtual CommonTexture* Decode(const uint8_t* data, size_t length, uint32_t wantedLevels) = 0;

    // A texture with storage allocated (cleared) and valid level count 0; null when the
    // sides are 0 or beyond the caps, or memory runs out. A wanted count of 0, or one above
    // the full chain, gives the full chain.
    CommonTexture* CreateTexture(CommonTextureFormat format, uint32_t width, uint32_t height, uint32_t depth,
                                 uint32_t wantedLevels, bool cube);

    // Converts every pixel of every level and face. Returns the source itself for its own
    // format, and null (the source untouched and still the caller's) for a block source, a
    // block target (7-13) or a target that is no storable format. With releaseSource set a
    // real conversion releases the source.
    CommonTexture* ConvertFormat(CommonTexture* source, CommonTextureFormat target, bool releaseSource);

    // Enlarges to power-of-two sides by bilinear sampling of level 0 of face 0 and releases
    // the source; DXT, PVRTC and power-of-two textures come back unchanged. Null (the source
    // released) when the new texture cannot be allocated.
    CommonTexture* ResizeToPowerOfTwo(CommonTexture* source, uint32_t wantedLevels);

    void SetDecompressUnsupported(bool flag) { decompressUnsupported_ = flag ? 1 : 0; }
    bool GetDecompressUnsupported() const { return decompressUnsupported_ != 0; }

    // Levels of the full chain: the bit length of the longer side when both are powers of
    // two, else 1.
    static uint32_t FullChainLength(uint32_t width, uint32_t height);

protected:
    // Bytes of the top level of every face, or UINT64_MAX when a side or the depth is
    // beyond the caps (which CreateTexture refuses anyway).
    static uint64_t TopLevelBytes(CommonTextureFormat format, uint32_t width, uint32_t height, uint32_t depth,
                                  bool cube);
    // Whether a file of the given length, its pixel data starting at dataStart, holds enough
    // of the bytes its header promises to be decoded. Checked before the storage is
    // allocated, so that a header of a few dozen bytes cannot claim gigabytes.
    static bool HoldsPromisedData(uint64_t promisedBytes, size_t length, uint64_t dataStart);

    uint8_t decompressUnsupported_ = 1;
    ITextureStorageAllocator* storageAllocator_ = nullptr;
};

} // namespace Quelm::TextureLoader
