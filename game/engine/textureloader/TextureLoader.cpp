/*
 * Surrounds a format's Decode with the steps shared by the decoders. Load decodes and, when asked
 * to prepare, enlarges to power-of-two sides and builds mip levels. TopLevelBytes and
 * HoldsPromisedData weigh a header's claims against the file, and CreateTexture supplies storage,
 * also to ConvertFormat and ResizeToPowerOfTwo. Textures are raw owning pointers, and the steps
 * differ in who frees the source: ResizeToPowerOfTwo releases one it has to resize even when that
 * fails, ConvertFormat only after a real conversion with releaseSource set.
 */
#include "game/engine/textureloader/TextureLoader.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace Quelm::TextureLoader {

namespace {

bool IsBlockFormat(CommonTextureFormat f) {
    return IsDXTFormat(f) || IsPVRTCFormat(f) || IsETC1Format(f) || IsATCFormat(f);
}

uint32_t NextPowerOfTwo(uint32_t v) { return std::has_single_bit(v) ? v : std::bit_ceil(v); }

} // namespace

// 256 x 64 gives bit widths 9 and 7, so 9 levels, from 256 down to 1. A side of 0 is no power of
// two and yields 1.
uint32_t ITextureLoader::FullChainLength(uint32_t width, uint32_t height) {
    if (!std::has_single_bit(width) || !std::has_single_bit(height)) return 1;
    return static_cast<uint32_t>(std::max(std::bit_width(width), std::bit_width(height)));
}

CommonTexture* ITextureLoader::Load(const uint8_t* data, size_t length, uint32_t wantedLevels, bool prepare) {
    CommonTexture* texture = Decode(data, length, wantedLevels);
    if (texture == nullptr || !prepare) return texture;
    // The resize may release the decoded texture, so only its return value can be used from here
    // on.
    texture = ResizeToPowerOfTwo(texture, wantedLevels);
    if (texture != nullptr && !texture->IsDXT() && !texture->IsPVRTC()) texture->GenerateMipmaps();
    return texture;
}

void ITextureLoader::Release(CommonTexture* texture) { delete texture; }

CommonTexture* ITextureLoader::CreateTexture(CommonTextureFormat format, uint32_t width, uint32_t height,
                                             uint32_t depth, uint32_t wantedLevels, bool cube) {
    const uint32_t chain = FullChainLength(width, height);
    const uint32_t levels = (wantedLevels == 0 || wantedLevels > chain) ? chain : wantedLevels;
    auto* texture = new CommonTexture(storageAllocator_);
    if (!texture->Allocate(format, width, height, depth, levels, cube)) {
        delete texture;
        return nullptr;
    }
    return texture;
}

uint64_t ITextureLoader::TopLevelBytes(CommonTextureFormat format, uint32_t width, uint32_t height, uint32_t depth,
                                       bool cube) {
    // The maximum makes HoldsPromisedData refuse the file, since no real length comes near it.
    if (width > kMaxTextureSide || height > kMaxTextureSide || depth > kMaxTextureDepth)
        return std::numeric_limits<uint64_t>::max();
    return ComputeLevelSize(format, width, height, depth) * (cube ? 6 : 1);
}

// Files that end a little early are still decoded: what is present is copied and the rest
// stays clear. A short tail is a shortfall of at most 64 KiB, or of no more than the file
// holds: a file is refused only when it misses more than 64 KiB and less than half of the
// top level's pixel data (of every face) is there. So storage is never much more than
// twice what the file brings (times the format's own expansion), plus at most 64 KiB.
bool ITextureLoader::HoldsPromisedData(uint64_t promisedBytes, size_t length, uint64_t dataStart) {
    constexpr uint64_t kShortTail = 64 * 1024;
    // A pixel start beyond the end counts as no data; a plain subtraction would wrap to a huge
    // number.
    const uint64_t present = length > dataStart ? length - dataStart : 0;
    if (promisedBytes <= present) return true;
    // With 40000 of 100000 bytes present, the 60000 missing are under 65536 and pass. With 499999
    // of 1000000 present, 500001 are missing, more than either limit, and the file is refused.
    return promisedBytes - present <= std::max(kShortTail, present);
}

CommonTexture* ITextureLoader::ConvertFormat(CommonTexture* source, CommonTextureFormat target, bool releaseSource) {
    if (source == nullptr) return nullptr;
    const CommonTextureFormat from = source->GetFormat();
    if (source->IsDXT() || source->IsPVRTC()) return nullptr;
    if (IsDXTFormat(target) || IsPVRTCFormat(target)) return nullptr;
    // No copy is made here: source and result are one texture, to be released once, even with
    // releaseSource set.
    if (target == from) return source;
    // The marker of mixed pixel records has no storage layout; converting to it would hand
    // on an image without pixels.
    if (target >= TEXFMT_COUNT) return nullptr;

    CommonTexture* out = CreateTexture(target, source->GetWidth(), source->GetHeight(), source->GetDepth(),
                                       source->GetLevelCount(), source->IsCubeMap());
    if (out == nullptr) return nullptr;
    if (!IsBlockFormat(target)) {
        for (uint32_t face = 0; face < out->GetFaceCount(); ++face) {
            for (uint32_t level = 0; level < out->GetLevelCount() && level < source->GetLevelCount(); ++level) {
                const size_t pixels = static_cast<size_t>(out->GetLevelWidth(level)) * out->GetLevelHeight(level);
                // Block sources (ETC1, ATC) have no reader: their pixels read as zero.
                const uint8_t* in = IsBlockFormat(from) ? nullptr : source->GetPixelPtr(0, 0, 0, level, face);
                uint8_t* dst = out->GetPixelPtr(0, 0, 0, level, face);
                const uint32_t inUnit = source->GetBytesPerUnit(), outUnit = out->GetBytesPerUnit();
                // A single index steps through the pixels, which relies on rows following one
                // another without padding.
                for (size_t i = 0; i < pixels; ++i) {
                    const TexturePixel px =
                        in != nullptr ? TexturePixel::Read(from, in + i * inUnit) : TexturePixel{from};
                    px.Write(target, dst + i * outUnit);
                }
            }
        }
    }
    out->SetValidLevelCount(source->GetValidLevelCount());
    if (releaseSource) Release(source);
    return out;
}

CommonTexture* ITextureLoader::ResizeToPowerOfTwo(CommonTexture* source, uint32_t wantedLevels) {
    if (source == nullptr || source->IsDXT() || source->IsPVRTC()) return source;
    const uint32_t oldW = source->GetWidth(), oldH = source->GetHeight();
    if (std::has_single_bit(oldW) && std::has_single_bit(oldH)) return source;
    const uint32_t newW = NextPowerOfTwo(oldW), newH = NextPowerOfTwo(oldH);
    CommonTexture* out =
        CreateTexture(source->GetFormat(), newW, newH, source->GetDepth(), wantedLevels, source->IsCubeMap());
    if (out == nullptr) {
        Release(source);
        return nullptr;
    }
    const CommonTextureFormat format = source->GetFormat();
    auto read = [&](uint32_t x, uint32_t y) {
        const uint8_t* p = source->GetPixelPtr(x, y, 0, 0, 0);
        return p != nullptr ? TexturePixel::Read(format, p) : TexturePixel{format};
    };
    for (uint32_t j = 0; j < newH; ++j) {
        // Sample position in source rows. With oldH 3 and newH 4, j = 0 gives 0.75, blending a
        // quarter of row 0 with three quarters of row 1; j = 3 gives 3.0, one past the last row.
        const float sy = static_cast<float>(j + 1) * static_cast<float>(oldH) / static_cast<float>(newH);
        const int iy = static_cast<int>(sy);
        const float fy = sy - static_cast<float>(iy);
        // The clamp brings that last position back to row 2, and y1 is held there too, so the
        // reads stay inside the source.
        const uint32_t y0 = static_cast<uint32_t>(std::clamp<int>(iy, 0, static_cast<int>(oldH) - 1));
        const uint32_t y1 = std::min(y0 + 1, oldH - 1);
        for (uint32_t i = 0; i < newW; ++i) {
            const float sx = static_cast<float>(i + 1) * static_cast<float>(oldW) / static_cast<float>(newW);
            const int ix = static_cast<int>(sx);
            const float fx = sx - static_cast<float>(ix);
            const uint32_t x0 = static_cast<uint32_t>(std::clamp<int>(ix, 0, static_cast<int>(oldW) - 1));
            const uint32_t x1 = std::min(x0 + 1, oldW - 1);
            // The four weights add up to 1, so where x0 equals x1 or y0 equals y1 an edge pixel
            // keeps its full strength.
            const TexturePixel sum = read(x0, y0) * ((1.0f - fx) * (1.0f - fy)) + read(x1, y0) * (fx * (1.0f - fy)) +
                                     read(x0, y1) * ((1.0f - fx) * fy) + read(x1, y1) * (fx * fy);
            uint8_t* dst = out->GetPixelPtr(i, j, 0, 0, 0);
            if (dst != nullptr) sum.Write(format, dst);
        }
    }
    out->SetValidLevelCount(1);
    // The read lambda refers to source, so it can be released only after the last sample is taken.
    Release(source);
    return out;
}

} // namespace Quelm::TextureLoader
