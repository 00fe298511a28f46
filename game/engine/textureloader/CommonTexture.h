#pragma once
// The one decoded image type every texture decoder produces and the render device uploads.
// 32-bit pixels are little-endian words 0xAARRGGBB (bytes blue, green, red, alpha); the
// device reorders them when it uploads.
#include <cstddef>
#include <cstdint>

namespace Quelm::TextureLoader {

// A small integer id; the constants below are the storable formats.
using CommonTextureFormat = uint32_t;
constexpr CommonTextureFormat TEXFMT_A8 = 0;
constexpr CommonTextureFormat TEXFMT_RGB565 = 1;
constexpr CommonTextureFormat TEXFMT_ARGB1555 = 2;
constexpr CommonTextureFormat TEXFMT_ARGB4444 = 3;
constexpr CommonTextureFormat TEXFMT_RGB888 = 4;
constexpr CommonTextureFormat TEXFMT_ARGB8888 = 5;
constexpr CommonTextureFormat TEXFMT_ARGB16161616 = 6;
constexpr CommonTextureFormat TEXFMT_DXT1 = 7;
constexpr CommonTextureFormat TEXFMT_DXT3 = 8;
constexpr CommonTextureFormat TEXFMT_DXT5 = 9;
constexpr CommonTextureFormat TEXFMT_PVRTC2_RGB = 10;
constexpr CommonTextureFormat TEXFMT_PVRTC4_RGB = 11;
constexpr CommonTextureFormat TEXFMT_PVRTC2_RGBA = 12;
constexpr CommonTextureFormat TEXFMT_PVRTC4_RGBA = 13;
constexpr CommonTextureFormat TEXFMT_ETC1 = 14;
constexpr CommonTextureFormat TEXFMT_ATC_RGB = 15;
constexpr CommonTextureFormat TEXFMT_ATC_RGBA_EXPLICIT = 16;
constexpr CommonTextureFormat TEXFMT_ATC_RGBA_INTERPOLATED = 17;
constexpr CommonTextureFormat TEXFMT_COUNT = 18;
// The sum of two pixel records of different formats; never stored in a texture.
constexpr CommonTextureFormat TEXFMT_MIXED = 18;

// One row of the format table.
struct CommonTextureFormatInfo {
    const char* name;
    uint32_t bitsPerPixel;
    uint32_t unitBytes;  // one pixel, or one 4 x 4 block for block formats
    uint32_t deviceCode; // the render device's texture-format code paired with the id
};

// The 18 rows, indexed by id.
extern const CommonTextureFormatInfo kCommonTextureFormats[TEXFMT_COUNT];
// The device code of ids without a pairing.
constexpr uint32_t kUnpairedDeviceCode = 39;

// 0 above id 17.
uint32_t GetFormatBitsPerPixel(CommonTextureFormat format);
uint32_t GetFormatUnitBytes(CommonTextureFormat format);
// kUnpairedDeviceCode above id 17.
uint32_t GetFormatDeviceCode(CommonTextureFormat format);
// The id paired with a device code; TEXFMT_MIXED when none.
CommonTextureFormat GetFormatForDeviceCode(uint32_t deviceCode);

bool IsDXTFormat(CommonTextureFormat format);
bool IsPVRTCFormat(CommonTextureFormat format);
bool IsETC1Format(CommonTextureFormat format);
bool IsATCFormat(CommonTextureFormat format);

// Bytes of one face of one level; 64-bit so that no side can overflow it.
uint64_t ComputeLevelSize(CommonTextureFormat format, uint32_t width, uint32_t height, uint32_t depth);

// Largest side (and depth) a texture may have. Decoders refuse anything beyond, so a forged
// header cannot ask for gigabytes.
constexpr uint32_t kMaxTextureSide = 16384;
constexpr uint32_t kMaxTextureDepth = 2048;

// Where texture storage comes from when a decoder supplies one; none does, so storage is a
// plain heap block freed with the texture.
class ITextureStorageAllocator {
public:
    virtual ~ITextureStorageAllocator() = default;
    virtual void* Allocate(size_t size) = 0;
    virtual void Free(void* pointer) = 0;
};

class CommonTexture {
public:
    CommonTexture() = default;
    explicit CommonTexture(ITextureStorageAllocator* allocator) : allocator_(allocator) {}
    virtual ~CommonTexture();
    CommonTexture(const CommonTexture&) = delete;
    CommonTexture& operator=(const CommonTexture&) = delete;

    // Frees earlier storage, stores the fields and allocates the total size (cleared).
    // False, with no storage, when the sides are 0 or beyond the caps or memory runs out.
    bool Allocate(CommonTextureFormat format, uint32_t width, uint32_t height, uint32_t depth, uint32_t levelCount,
                  bool cube);

    uint32_t GetWidth() const { return width_; }
    uint32_t GetHeight() const { return height_; }
    uint32_t GetDepth() const { return depth_; }
    CommonTextureFormat GetFormat() const { return format_; }
    uint32_t GetLevelCount() const { return levelCount_; }
    uint32_t GetValidLevelCount() const { return validLevelCount_; }
    void SetValidLevelCount(uint32_t count) { validLevelCount_ = count; }
    bool IsCubeMap() const { return cube_ != 0; }
    uint32_t GetFaceCount() const { return cube_ ? 6u : 1u; }
    bool IsDXT() const { return IsDXTFormat(format_); }
    bool IsPVRTC() const { return IsPVRTCFormat(format_); }
    bool IsETC1() const { return IsETC1Format(format_); }
    bool IsATC() const { return IsATCFormat(format_); }
    uint32_t GetBytesPerUnit() const { return GetFormatUnitBytes(format_); }

    // Sides of a level: max(1, side >> level).
    uint32_t GetLevelWidth(uint32_t level) const;
    uint32_t GetLevelHeight(uint32_t level) const;
    uint32_t GetLevelDepth(uint32_t level) const;
    // Bytes of one face of a level of the given sides in this texture's format.
    uint64_t GetLevelSize(uint32_t width, uint32_t height, uint32_t depth) const;
    // Bytes of one face of level i of this texture.
    uint64_t GetLevelBytes(uint32_t level) const;
    // All faces and levels.
    uint64_t GetTotalSize() const { return totalSize_; }

    // A pixel of an uncompressed format, or the start of a level and face of a block format
    // (pass x = y = z = 0 there). Null without storage or for a level, face or pixel outside
    // the texture.
    uint8_t* GetPixelPtr(uint32_t x, uint32_t y, uint32_t z, uint32_t level, uint32_t face);
    const uint8_t* GetPixelPtr(uint32_t x, uint32_t y, uint32_t z, uint32_t level, uint32_t face) const;

    uint8_t* GetData() { return data_; }
    const uint8_t* GetData() const { return data_; }

    // Builds the levels from the valid level count up by 2 x 2 box filtering.
    void GenerateMipmaps();

private:
    void FreeStorage();
    uint64_t LevelOffset(uint32_t level) const;

    ITextureStorageAllocator* allocator_ = nullptr;
    uint8_t* data_ = nullptr;
    uint64_t totalSize_ = 0;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    uint32_t depth_ = 1;
    uint32_t cube_ = 0;
    uint32_t levelCount_ = 0;
    uint32_t validLevelCount_ = 0;
    CommonTextureFormat format_ = TEXFMT_A8;
};

// One pixel as four floats in 0..1, tagged with the format it was read from. Every
// per-pixel conversion, the resize and the mip builder go through it.
struct TexturePixel {
    CommonTextureFormat format = TEXFMT_A8;
    float a = 0.0f;
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;

    // Formats without a reader read as all zero.
    static TexturePixel Read(CommonTextureFormat format, const uint8_t* pixel);
    // Formats without a writer write nothing.
    void Write(CommonTextureFormat format, uint8_t* pixel) const;
    void Write(uint8_t* pixel) const { Write(format, pixel); }

    TexturePixel operator+(const TexturePixel& other) const;
    TexturePixel operator*(float scale) const;
    // A zero divisor leaves the record as it is.
    TexturePixel operator/(float divisor) const;
};

// Software S3TC decoding of one level into 32-bit 0xAARRGGBB pixels, w x h, rows of
// outPitch bytes. blocks holds ((w + 3) / 4) x ((h + 3) / 4) blocks of the format's size;
// blockBytes says how many are really there: blocks beyond it are left undecoded.
// False for a format outside the DXT group.
bool DecodeDXT(CommonTextureFormat format, const uint8_t* blocks, uint64_t blockBytes, uint32_t width, uint32_t height,
               uint8_t* out, size_t outPitch);
// Encodes a w x h level of 32-bit pixels (rows of inPitch bytes) into DXT1, DXT3 or DXT5
// blocks. False for a format outside the DXT group.
bool EncodeDXT(CommonTextureFormat format, const uint8_t* pixels, size_t inPitch, uint32_t width, uint32_t height,
               uint8_t* blocks);

} // namespace Quelm::TextureLoader
