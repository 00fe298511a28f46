/*
 * Stores an image as one zeroed block of memory, face after face, each face holding its mip levels
 * from largest to smallest. The format table gives the unit sizes from which level sizes and
 * offsets are computed, and GetPixelPtr turns coordinates into addresses from them. A decoder
 * allocates the texture, writes pixels through those pointers and sets the number of valid levels;
 * GenerateMipmaps then fills the remaining levels from the last valid one. TexturePixel carries
 * colours between formats as floats, nominally 0 to 1, and the mip filter does its arithmetic on
 * it.
 */
#include "game/engine/textureloader/CommonTexture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Quelm::TextureLoader {

// Rows are indexed by CommonTextureFormat, so their order must match the enumeration. After the
// name come bits per pixel, bytes per unit and device code. A unit is one pixel, or one block for
// DXT: DXT1 packs 16 pixels into 8 bytes, hence 4 bits. The device codes must agree with
// kTextureFormatLoaderId in RenderTypes.h, which holds the reverse mapping.
const CommonTextureFormatInfo kCommonTextureFormats[TEXFMT_COUNT] = {
    {"A8", 8, 1, 8},
    {"RGB565", 16, 2, 4},
    {"ARGB1555", 16, 2, 6},
    {"ARGB4444", 16, 2, 7},
    {"RGB888", 24, 3, 1},
    {"ARGB8888", 32, 4, 2},
    {"ARGB16161616", 64, 8, 12},
    {"DXT1", 4, 8, 14},
    {"DXT3", 8, 16, 16},
    {"DXT5", 8, 16, 18},
    {"PVRTC2_RGB", 2, 4, 31},
    {"PVRTC4_RGB", 4, 8, 32},
    {"PVRTC2_RGBA", 2, 4, 33},
    {"PVRTC4_RGBA", 4, 8, 34},
    {"ETC1", 4, 8, 35},
    {"ATC_RGB", 4, 8, 36},
    {"ATC_RGBA_EXPLICIT", 8, 16, 37},
    {"ATC_RGBA_INTERPOLATED", 8, 16, 38},
};

uint32_t GetFormatBitsPerPixel(CommonTextureFormat format) {
    return format < TEXFMT_COUNT ? kCommonTextureFormats[format].bitsPerPixel : 0;
}

uint32_t GetFormatUnitBytes(CommonTextureFormat format) {
    return format < TEXFMT_COUNT ? kCommonTextureFormats[format].unitBytes : 0;
}

uint32_t GetFormatDeviceCode(CommonTextureFormat format) {
    return format < TEXFMT_COUNT ? kCommonTextureFormats[format].deviceCode : kUnpairedDeviceCode;
}

// Reverse lookup by scanning the table; the first match wins. Code 14 gives DXT1, and a code with
// no row gives TEXFMT_MIXED.
CommonTextureFormat GetFormatForDeviceCode(uint32_t deviceCode) {
    for (CommonTextureFormat f = 0; f < TEXFMT_COUNT; ++f) {
        if (kCommonTextureFormats[f].deviceCode == deviceCode) return f;
    }
    return TEXFMT_MIXED;
}

// These family tests are range checks, so a format inserted into the middle of a family's range
// joins that family.
bool IsDXTFormat(CommonTextureFormat format) { return format >= TEXFMT_DXT1 && format <= TEXFMT_DXT5; }
bool IsPVRTCFormat(CommonTextureFormat format) { return format >= TEXFMT_PVRTC2_RGB && format <= TEXFMT_PVRTC4_RGBA; }
bool IsETC1Format(CommonTextureFormat format) { return format == TEXFMT_ETC1; }
bool IsATCFormat(CommonTextureFormat format) {
    return format >= TEXFMT_ATC_RGB && format <= TEXFMT_ATC_RGBA_INTERPOLATED;
}

// Works in 64 bits so that large sides do not overflow. A format outside the table has a unit of 0
// and so a size of 0, which Allocate rejects.
uint64_t ComputeLevelSize(CommonTextureFormat format, uint32_t width, uint32_t height, uint32_t depth) {
    const uint64_t w = width, h = height, d = std::max<uint32_t>(depth, 1);
    const uint64_t unit = GetFormatUnitBytes(format);
    // Partial blocks count as whole ones: a 5 x 5 DXT1 level takes 2 x 2 blocks of 8 bytes, 32 in
    // all.
    if (IsDXTFormat(format)) return ((w + 3) / 4) * ((h + 3) / 4) * d * unit;
    // PVRTC levels have a minimum footprint, so small mips stop shrinking: a 4 x 4 level at 2 bits
    // is charged as 16 x 8, which is 32 bytes.
    if (format == TEXFMT_PVRTC2_RGB || format == TEXFMT_PVRTC2_RGBA)
        return std::max<uint64_t>(w, 16) * std::max<uint64_t>(h, 8) * 2 / 8;
    if (format == TEXFMT_PVRTC4_RGB || format == TEXFMT_PVRTC4_RGBA)
        return std::max<uint64_t>(w, 8) * std::max<uint64_t>(h, 8) * 4 / 8;
    // The floor of 16 bytes matters for 8-byte blocks: a single ETC1 block is charged 16, not 8.
    if (IsETC1Format(format) || IsATCFormat(format))
        return std::max<uint64_t>(((w + 3) / 4) * ((h + 3) / 4) * unit, 16);
    return w * h * unit;
}

// ---------------------------------------------------------------------------------------
// CommonTexture

CommonTexture::~CommonTexture() { FreeStorage(); }

// The block must go back to the source it came from, so allocator_ must not change while a block
// is held. Clearing the fields makes a second call harmless.
void CommonTexture::FreeStorage() {
    if (data_ != nullptr) {
        if (allocator_ != nullptr) {
            allocator_->Free(data_);
        } else {
            std::free(data_);
        }
    }
    data_ = nullptr;
    totalSize_ = 0;
}

bool CommonTexture::Allocate(CommonTextureFormat format, uint32_t width, uint32_t height, uint32_t depth,
                             uint32_t levelCount, bool cube) {
    // The old pixels go first, so a failed call leaves the texture without storage. The fields are
    // set before the checks because GetLevelBytes reads them, and they keep the new values even on
    // failure.
    FreeStorage();
    format_ = format;
    width_ = width;
    height_ = height;
    depth_ = std::max<uint32_t>(depth, 1);
    cube_ = cube ? 1 : 0;
    levelCount_ = std::max<uint32_t>(levelCount, 1);
    validLevelCount_ = 0;
    if (format >= TEXFMT_COUNT || width == 0 || height == 0 || width > kMaxTextureSide || height > kMaxTextureSide ||
        depth_ > kMaxTextureDepth || levelCount_ > 32) {
        return false;
    }
    uint64_t faceSize = 0;
    // For a 4 x 4 ARGB8888 texture with three levels this adds 64 + 16 + 4 = 84 bytes per face.
    for (uint32_t i = 0; i < levelCount_; ++i) faceSize += GetLevelBytes(i);
    const uint64_t total = faceSize * GetFaceCount();
    if (total == 0 || total > SIZE_MAX / 2) return false;
    void* block = allocator_ != nullptr ? allocator_->Allocate(static_cast<size_t>(total))
                                        : std::calloc(1, static_cast<size_t>(total));
    if (block == nullptr) return false;
    // calloc already returns zeroed memory, but the allocator's block is cleared here. Decoders
    // rely on it: the bitmap loader leaves rows missing from a short file untouched.
    if (allocator_ != nullptr) std::memset(block, 0, static_cast<size_t>(total));
    data_ = static_cast<uint8_t*>(block);
    totalSize_ = total;
    return true;
}

// Halves with rounding down and stops at 1, so a width of 5 goes 5, 2, 1, 1. Shifting a 32-bit
// value by 32 or more is undefined, hence the guard.
uint32_t CommonTexture::GetLevelWidth(uint32_t level) const {
    return level >= 32 ? 1 : std::max<uint32_t>(1, width_ >> level);
}
uint32_t CommonTexture::GetLevelHeight(uint32_t level) const {
    return level >= 32 ? 1 : std::max<uint32_t>(1, height_ >> level);
}
uint32_t CommonTexture::GetLevelDepth(uint32_t level) const {
    return level >= 32 ? 1 : std::max<uint32_t>(1, depth_ >> level);
}

uint64_t CommonTexture::GetLevelSize(uint32_t width, uint32_t height, uint32_t depth) const {
    return ComputeLevelSize(format_, width, height, depth);
}

uint64_t CommonTexture::GetLevelBytes(uint32_t level) const {
    return GetLevelSize(GetLevelWidth(level), GetLevelHeight(level), GetLevelDepth(level));
}

// Sums the levels before this one: in a 4 x 4 ARGB8888 texture level 2 starts at 64 + 16 = 80. The
// level is not checked here; GetPixelPtr does that first.
uint64_t CommonTexture::LevelOffset(uint32_t level) const {
    uint64_t offset = 0;
    for (uint32_t i = 0; i < level; ++i) offset += GetLevelBytes(i);
    return offset;
}

const uint8_t* CommonTexture::GetPixelPtr(uint32_t x, uint32_t y, uint32_t z, uint32_t level, uint32_t face) const {
    if (data_ == nullptr || level >= levelCount_ || face >= GetFaceCount()) return nullptr;
    // Every face has the same level chain, so the total divides evenly among them.
    const uint64_t faceStart = face * (totalSize_ / GetFaceCount());
    const uint64_t levelStart = faceStart + LevelOffset(level);
    uint64_t offset = levelStart;
    const uint32_t unit = GetBytesPerUnit();
    const bool blocks = IsDXT() || IsPVRTC() || IsETC1() || IsATC();
    if (!blocks) {
        const uint64_t w = GetLevelWidth(level), h = GetLevelHeight(level);
        // In a 4-pixel-wide ARGB8888 level, pixel (1, 2) lies at (2 * 4 + 1) * 4 = 36 bytes. Rows
        // carry no padding.
        offset += ((static_cast<uint64_t>(z) * h + y) * w + x) * unit;
        // Uncompressed level sizes leave depth out, so only addresses inside the level count.
        if (x >= w || y >= h || offset + unit > levelStart + GetLevelBytes(level)) return nullptr;
    } else if (x != 0 || y != 0 || z != 0) {
        // Pixels inside a compressed block have no address of their own, so only the start of a
        // level can be asked for.
        return nullptr;
    }
    if (offset >= totalSize_) return nullptr;
    return data_ + offset;
}

uint8_t* CommonTexture::GetPixelPtr(uint32_t x, uint32_t y, uint32_t z, uint32_t level, uint32_t face) {
    return const_cast<uint8_t*>(static_cast<const CommonTexture*>(this)->GetPixelPtr(x, y, z, level, face));
}

namespace {

// 2 x 2 box filter of one level of an uncompressed format; a source one pixel wide or
// high repeats its only column or row.
void BoxFilterLevel(CommonTextureFormat format, const uint8_t* src, uint32_t sw, uint32_t sh, uint8_t* dst, uint32_t dw,
                    uint32_t dh) {
    const uint32_t unit = GetFormatUnitBytes(format);
    for (uint32_t y = 0; y < dh; ++y) {
        // The clamp makes both samples the same row when the source is one high. With 5 source
        // rows and 2 target rows the pairs are 0, 1 and 2, 3, so the odd last row is not sampled.
        const uint32_t y0 = std::min(2 * y, sh - 1), y1 = std::min(2 * y + 1, sh - 1);
        for (uint32_t x = 0; x < dw; ++x) {
            const uint32_t x0 = std::min(2 * x, sw - 1), x1 = std::min(2 * x + 1, sw - 1);
            auto at = [&](uint32_t px, uint32_t py) {
                return TexturePixel::Read(format, src + (static_cast<size_t>(py) * sw + px) * unit);
            };
            // The sum can reach 4 per channel, so the division must come before Write, which
            // clamps to 1.
            const TexturePixel sum = at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1);
            (sum / 4.0f).Write(format, dst + (static_cast<size_t>(y) * dw + x) * unit);
        }
    }
}

} // namespace

void CommonTexture::GenerateMipmaps() {
    // The order of the enumeration matters: everything from PVRTC2_RGB on is left alone, because
    // TexturePixel cannot read it and only DXT is decoded here.
    if (format_ >= TEXFMT_PVRTC2_RGB || data_ == nullptr || levelCount_ <= 1 || validLevelCount_ == levelCount_) {
        return;
    }
    // The last valid level is the source: with 4 levels and 2 valid, level 1 is read and levels 2
    // and 3 are written. A count of 0 still starts from level 0.
    const uint32_t first = validLevelCount_ == 0 ? 0 : validLevelCount_ - 1;
    for (uint32_t face = 0; face < GetFaceCount(); ++face) {
        if (IsDXT()) {
            // Filtered in 32-bit pixels, so each level is encoded once from an exact parent.
            std::vector<uint8_t> parent, child;
            uint32_t pw = GetLevelWidth(first), ph = GetLevelHeight(first);
            parent.assign(static_cast<size_t>(pw) * ph * 4, 0);
            DecodeDXT(format_, GetPixelPtr(0, 0, 0, first, face), GetLevelBytes(first), pw, ph, parent.data(),
                      static_cast<size_t>(pw) * 4);
            for (uint32_t level = first; level + 1 < levelCount_; ++level) {
                const uint32_t cw = GetLevelWidth(level + 1), ch = GetLevelHeight(level + 1);
                child.assign(static_cast<size_t>(cw) * ch * 4, 0);
                BoxFilterLevel(TEXFMT_ARGB8888, parent.data(), pw, ph, child.data(), cw, ch);
                EncodeDXT(format_, child.data(), static_cast<size_t>(cw) * 4, cw, ch,
                          GetPixelPtr(0, 0, 0, level + 1, face));
                // The unencoded child becomes the next parent, and the old buffer is reused. The
                // sizes must move along with it, or the next pass would read with the wrong row
                // length.
                parent.swap(child);
                pw = cw;
                ph = ch;
            }
        } else {
            // Levels must go upwards, since each one is filtered from the level written just
            // before it.
            for (uint32_t level = first; level + 1 < levelCount_; ++level) {
                BoxFilterLevel(format_, GetPixelPtr(0, 0, 0, level, face), GetLevelWidth(level), GetLevelHeight(level),
                               GetPixelPtr(0, 0, 0, level + 1, face), GetLevelWidth(level + 1),
                               GetLevelHeight(level + 1));
            }
        }
    }
    // Makes a repeated call return at the top.
    validLevelCount_ = levelCount_;
}

// ---------------------------------------------------------------------------------------
// TexturePixel

namespace {

// Assembles the value byte by byte, so it is little-endian on any host and needs no alignment:
// bytes 34 12 give 0x1234.
uint16_t Load16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void Store16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
// int(v x scale), with the one value that lands on scale itself (v = 1) taken as scale - 1.
uint32_t Quantise(float v, float scale, uint32_t maxValue) {
    // v must already be clamped, as converting a negative float to unsigned is undefined. The
    // scale is one above the maximum, so values from Read survive truncation: 15/31 times 32 is
    // 15.48, giving 15 again.
    const uint32_t q = static_cast<uint32_t>(v * scale);
    return q > maxValue ? maxValue : q;
}

} // namespace

TexturePixel TexturePixel::Read(CommonTextureFormat format, const uint8_t* p) {
    TexturePixel px;
    px.format = format;
    switch (format) {
    // Only alpha is set; the colour channels keep their initial values.
    case TEXFMT_A8: px.a = p[0] / 255.0f; break;
    case TEXFMT_RGB565: {
        // Red sits in the top five bits: 0xF800 reads as red 1 with green and blue 0.
        const uint16_t v = Load16(p);
        px.a = 1.0f;
        px.r = ((v >> 11) & 31) / 31.0f;
        px.g = ((v >> 5) & 63) / 63.0f;
        px.b = (v & 31) / 31.0f;
        break;
    }
    case TEXFMT_ARGB1555: {
        const uint16_t v = Load16(p);
        px.a = static_cast<float>((v >> 15) & 1);
        px.r = ((v >> 10) & 31) / 31.0f;
        px.g = ((v >> 5) & 31) / 31.0f;
        px.b = (v & 31) / 31.0f;
        break;
    }
    case TEXFMT_ARGB4444: {
        const uint16_t v = Load16(p);
        px.a = ((v >> 12) & 15) / 15.0f;
        px.r = ((v >> 8) & 15) / 15.0f;
        px.g = ((v >> 4) & 15) / 15.0f;
        px.b = (v & 15) / 15.0f;
        break;
    }
    // Bytes are stored blue first, and the missing alpha reads as opaque.
    case TEXFMT_RGB888:
        px.a = 1.0f;
        px.b = p[0] / 255.0f;
        px.g = p[1] / 255.0f;
        px.r = p[2] / 255.0f;
        break;
    case TEXFMT_ARGB8888:
        px.b = p[0] / 255.0f;
        px.g = p[1] / 255.0f;
        px.r = p[2] / 255.0f;
        px.a = p[3] / 255.0f;
        break;
    // Here alpha comes first in memory, followed by red, green and blue, unlike the blue-first
    // 8-bit layouts.
    case TEXFMT_ARGB16161616:
        px.a = Load16(p) / 65535.0f;
        px.r = Load16(p + 2) / 65535.0f;
        px.g = Load16(p + 4) / 65535.0f;
        px.b = Load16(p + 6) / 65535.0f;
        break;
    default: break;
    }
    return px;
}

// Encodes into target whatever format the pixel was read from, so Read followed by Write converts
// between formats. Out-of-range channels saturate, and channels the target lacks are dropped.
void TexturePixel::Write(CommonTextureFormat target, uint8_t* p) const {
    const float ca = Clamp01(a), cr = Clamp01(r), cg = Clamp01(g), cb = Clamp01(b);
    switch (target) {
    case TEXFMT_A8: p[0] = static_cast<uint8_t>(ca * 255.0f); break;
    case TEXFMT_RGB565:
        Store16(p, (Quantise(cr, 32.0f, 31) << 11) | (Quantise(cg, 64.0f, 63) << 5) | Quantise(cb, 32.0f, 31));
        break;
    case TEXFMT_ARGB1555:
        // The single alpha bit acts as a threshold: 0.5 and above gives 1, anything lower gives 0.
        Store16(p, (Quantise(ca, 2.0f, 1) << 15) | (Quantise(cr, 32.0f, 31) << 10) | (Quantise(cg, 32.0f, 31) << 5) |
                       Quantise(cb, 32.0f, 31));
        break;
    case TEXFMT_ARGB4444:
        Store16(p, (Quantise(ca, 16.0f, 15) << 12) | (Quantise(cr, 16.0f, 15) << 8) | (Quantise(cg, 16.0f, 15) << 4) |
                       Quantise(cb, 16.0f, 15));
        break;
    case TEXFMT_RGB888:
        p[0] = static_cast<uint8_t>(cb * 255.0f);
        p[1] = static_cast<uint8_t>(cg * 255.0f);
        p[2] = static_cast<uint8_t>(cr * 255.0f);
        break;
    case TEXFMT_ARGB8888:
        p[0] = static_cast<uint8_t>(cb * 255.0f);
        p[1] = static_cast<uint8_t>(cg * 255.0f);
        p[2] = static_cast<uint8_t>(cr * 255.0f);
        p[3] = static_cast<uint8_t>(ca * 255.0f);
        break;
    case TEXFMT_ARGB16161616:
        Store16(p, Quantise(ca, 65536.0f, 65535));
        Store16(p + 2, Quantise(cr, 65536.0f, 65535));
        Store16(p + 4, Quantise(cg, 65536.0f, 65535));
        Store16(p + 6, Quantise(cb, 65536.0f, 65535));
        break;
    // Compressed and mixed formats write nothing, so the destination keeps its bytes.
    default: break;
    }
}

TexturePixel TexturePixel::operator+(const TexturePixel& o) const {
    TexturePixel sum;
    // Pixels of different formats are not added: the result is marked TEXFMT_MIXED and keeps its
    // initial channels. Matching formats add without clamping, which the box filter needs for its
    // four-sample sum.
    if (format != o.format) {
        sum.format = TEXFMT_MIXED;
        return sum;
    }
    sum.format = format;
    sum.a = a + o.a;
    sum.r = r + o.r;
    sum.g = g + o.g;
    sum.b = b + o.b;
    return sum;
}

TexturePixel TexturePixel::operator*(float s) const {
    TexturePixel out = *this;
    out.a *= s;
    out.r *= s;
    out.g *= s;
    out.b *= s;
    return out;
}

TexturePixel TexturePixel::operator/(float d) const {
    // Dividing by zero returns the pixel unchanged instead of producing infinities.
    if (d == 0.0f) return *this;
    TexturePixel out = *this;
    out.a /= d;
    out.r /= d;
    out.g /= d;
    out.b /= d;
    return out;
}

} // namespace Quelm::TextureLoader
