/*
 * Turns texture descriptors into Metal textures and samplers, and moves pixels into and out of
 * them. Describing a texture comes first: it records size and format, replaces the Metal texture
 * and then the sampler, and uploads rely on those records. A format with no Metal counterpart
 * leaves the texture null, and uploads then return without effect. Read-back goes through
 * Utils::getTextureBytes and answers through a callback, with null data on failure. The 2-D and
 * cube classes share the helpers for samplers, RGB widening and row flipping.
 */
#include "framework/backend/TextureMTL.h"

#include <cstring>
#include <vector>

#include "framework/backend/Precondition.h"
#include "framework/backend/Utils.h"
#include "framework/netlib/Log.h"
#include "platform/metal/Metal.h"

namespace WyxExtension::Backend {

namespace {

// Indexed by the numeric PixelFormat value, so the order must follow that enumeration and the
// bound in bitsPerElementOf must match the length. Entry 3, RGB888, is 24, the size of the
// caller's pixels and not of what Metal stores.
constexpr uint8_t kBitsPerElement[25] = {0, 32, 32, 24, 16, 8, 8, 16, 16, 16, 4,  4, 2,
                                         2, 4,  4,  8,  8,  4, 8, 8,  16, 16, 16, 64};

zvp::MTLPixelFormat mtlFormat(PixelFormat f) { return zvp::MTLPixelFormat(Utils::toMTLPixelFormat(f)); }

// Returns kept for DONT_CARE: the caller passes the mode already in force, so leaving a mode open
// does not reset it. Unknown values become Repeat.
uint32_t addressMode(SamplerAddressMode mode, uint32_t kept) {
    switch (mode) {
    case SamplerAddressMode::REPEAT: return uint32_t(zvp::MTLSamplerAddressMode::Repeat);
    case SamplerAddressMode::MIRROR_REPEAT: return uint32_t(zvp::MTLSamplerAddressMode::MirrorRepeat);
    case SamplerAddressMode::CLAMP_TO_EDGE: return uint32_t(zvp::MTLSamplerAddressMode::ClampToEdge);
    case SamplerAddressMode::DONT_CARE: return kept;
    default: return uint32_t(zvp::MTLSamplerAddressMode::Repeat);
    }
}

// The three nearest values (0 to 2) and the three linear ones (3 to 5) collapse to one Metal
// filter each; their mip part is not carried over here. Value 6 is DONT_CARE.
uint32_t filterMode(SamplerFilter filter, uint32_t kept) {
    switch (uint32_t(filter)) {
    case 0:
    case 1:
    case 2: return uint32_t(zvp::MTLSamplerMinMagFilter::Nearest);
    case 3:
    case 4:
    case 5: return uint32_t(zvp::MTLSamplerMinMagFilter::Linear);
    case 6: return kept;
    default: return uint32_t(zvp::MTLSamplerMinMagFilter::Nearest);
    }
}

std::shared_ptr<zvp::MTLSamplerState> makeSampler(const std::shared_ptr<zvp::MTLDevice>& device,
                                                  const SamplerDescriptor& d, MTLSamplerSettings& s) {
    // The settings in s are both input and output: old values answer DONT_CARE, and the resolved
    // ones are written back for the next call. If s holds Linear for minFilter and d says
    // DONT_CARE, the new sampler is Linear again. Without a device the result is null.
    zvp::MTLSamplerDescriptor md;
    md.sAddressMode = zvp::MTLSamplerAddressMode(addressMode(d.sAddressMode, s.sAddressMode));
    md.tAddressMode = zvp::MTLSamplerAddressMode(addressMode(d.tAddressMode, s.tAddressMode));
    md.minFilter = zvp::MTLSamplerMinMagFilter(filterMode(d.minFilter, s.minFilter));
    md.magFilter = zvp::MTLSamplerMinMagFilter(filterMode(d.magFilter, s.magFilter));
    s.sAddressMode = uint32_t(md.sAddressMode);
    s.tAddressMode = uint32_t(md.tAddressMode);
    s.minFilter = uint32_t(md.minFilter);
    s.magFilter = uint32_t(md.magFilter);
    s.mipFilter = uint32_t(md.mipFilter);
    return device ? device->newSamplerState(md) : nullptr;
}

// RGB888 data widened to four bytes per pixel, the fourth 255.
std::vector<uint8_t> widenRGB(const uint8_t* data, std::size_t pixels) {
    std::vector<uint8_t> out(pixels * 4);
    for (std::size_t i = 0; i < pixels; ++i) {
        out[i * 4 + 0] = data[i * 3 + 0];
        out[i * 4 + 1] = data[i * 3 + 1];
        out[i * 4 + 2] = data[i * 3 + 2];
        out[i * 4 + 3] = 255;
    }
    return out;
}

std::size_t blockBytes(uint32_t mtlFormat) {
    switch (mtlFormat) {
    case 170: return 8;
    case 174: return 16;
    case 178: return 16;
    case 180: return 8;
    case 182: return 8;
    default: return 0;
    }
}

// Rows are reversed at the size of what the read-back delivers (the Metal format's), not
// the texture's table entry: format 0 has no bits of its own and would reverse nothing
// while the caller is told of a whole picture.
uint32_t deliveredBits(PixelFormat format) { return Utils::getBitsPerElement(Utils::toMTLPixelFormat(format)); }

// The read-back as the caller asked it: unchanged with flipImage, rows reversed without.
TextureBytesCallback flipping(TextureBytesCallback callback, bool flipImage, uint32_t bitsPerElement) {
    // The lambda owns copies of its settings because the read-back may finish after getBytes has
    // returned. With w 2, h 3 and 32 bits a row is 8 bytes, and output row 0 is copied from byte
    // 16, the last row. The reversed buffer is freed once the callback returns, so the receiver
    // must copy what it wants to keep.
    return [callback, flipImage, bitsPerElement](const unsigned char* data, std::size_t w, std::size_t h) {
        if (!callback) return;
        if (flipImage || !data) return callback(data, w, h);
        std::size_t row = bitsPerElement * w / 8;
        std::vector<unsigned char> flipped(row * h);
        for (std::size_t y = 0; y < h; ++y) std::memcpy(flipped.data() + y * row, data + (h - 1 - y) * row, row);
        callback(flipped.data(), w, h);
    };
}

bool mipmappableFormat(PixelFormat f) {
    switch (int32_t(f)) {
    case 2:
    case 3:
    case 4:
    case 8:
    case 9:
    case 21:
    case 22:
    case 23: return true;
    default: return false;
    }
}

} // namespace

uint8_t TextureBackend::bitsPerElementOf(PixelFormat format) {
    int32_t v = int32_t(format);
    return v >= 0 && v < 25 ? kBitsPerElement[v] : 0;
}

void TextureBackend::updateTextureDescriptor(const TextureDescriptor& d) {
    _textureType = d.textureType;
    _textureFormat = d.textureFormat;
    _textureUsage = d.textureUsage;
    _width = d.width;
    _height = d.height;
    _bitsPerElement = bitsPerElementOf(d.textureFormat);
}

// ---------------------------------------------------------------- 2-D

TextureMTL::TextureMTL(const std::shared_ptr<zvp::MTLDevice>& device, const TextureDescriptor& descriptor)
    : _mtlDevice(device) {
    // During construction this virtual call reaches the class's own override, which needs
    // _mtlDevice; the initialiser list has already set it.
    updateTextureDescriptor(descriptor);
}

TextureMTL::~TextureMTL() = default;

void TextureMTL::updateTextureDescriptor(const TextureDescriptor& d) {
    TextureBackend::updateTextureDescriptor(d);
    _mtlTexture.reset();
    zvp::MTLPixelFormat pf = mtlFormat(d.textureFormat);
    if (pf != zvp::MTLPixelFormat::Invalid && _mtlDevice) {
        zvp::MTLTextureDescriptor td = zvp::MTLTextureDescriptor::texture2D(pf, d.width, d.height, true);
        if (d.textureUsage == TextureUsage::RENDER_TARGET) {
            td.usage = zvp::MTLTextureUsageShaderRead | zvp::MTLTextureUsageRenderTarget;
            if (d.textureFormat == PixelFormat::D24S8) td.resourceOptions = zvp::MTLResourceStorageModePrivate;
        }
        _mtlTexture = _mtlDevice->newTexture(td);
    }
    updateSamplerDescriptor(d.samplerDescriptor);
    // Pixels are widened before upload, so rows are counted at 4 bytes per pixel: 10 pixels take
    // 40 bytes, not the 30 that the table's 24 bits would give.
    if (d.textureFormat == PixelFormat::RGB888) _bitsPerElement = 32;
}

void TextureMTL::updateSamplerDescriptor(const SamplerDescriptor& d) {
    // A Metal sampler state cannot be changed once made, so a new one is created; _sampler carries
    // earlier choices across.
    _mtlSamplerState.reset();
    _mtlSamplerState = makeSampler(_mtlDevice, d, _sampler);
}

void TextureMTL::updateData(const uint8_t* data, std::size_t width, std::size_t height, std::size_t level) {
    updateSubData(0, 0, width, height, level, data);
}

void TextureMTL::updateCompressedData(const uint8_t* data, std::size_t width, std::size_t height, std::size_t,
                                      std::size_t level) {
    // The data length is not passed on: the amount read follows from region and format, so the
    // buffer must hold that much.
    updateData(data, width, height, level);
}

void TextureMTL::updateCompressedSubData(std::size_t xoffset, std::size_t yoffset, std::size_t width,
                                         std::size_t height, std::size_t, std::size_t level, const uint8_t* data) {
    updateSubData(xoffset, yoffset, width, height, level, data);
}

void TextureMTL::updateSubData(std::size_t xoffset, std::size_t yoffset, std::size_t width, std::size_t height,
                               std::size_t level, const uint8_t* data) {
    // Returns silently when there is nothing to upload or nowhere to put it. The check that
    // follows subtracts rather than adds, so large values cannot wrap: at _width 64, offset 60
    // with width 8 fails because 8 exceeds 4.
    if (!_mtlTexture || !data) return;
    // Bounds first: the widened copy below is sized from the caller's numbers.
    if (!BACKEND_REQUIRE(
            xoffset <= _width && width <= _width - xoffset && yoffset <= _height && height <= _height - yoffset,
            "region inside the texture"))
        return;
    std::vector<uint8_t> widened;
    const uint8_t* bytes = data;
    if (_textureFormat == PixelFormat::RGB888) {
        widened = widenRGB(data, width * height);
        bytes = widened.data();
    }
    std::size_t bytesPerRow;
    int32_t f = int32_t(_textureFormat);
    // Values 10 to 13 are the PVRTC formats, for which Metal expects a row length of 0. ETC (14)
    // counts whole 4-pixel blocks: width 10 gives (10 + 3) / 4 = 3 blocks of 8 bytes, 24 per row.
    if (f >= 10 && f <= 13)
        bytesPerRow = 0;
    else if (f == 14)
        bytesPerRow = blockBytes(Utils::toMTLPixelFormat(_textureFormat)) * ((width + 3) / 4);
    else if (f >= 15 && f <= 17)
        bytesPerRow = 0;
    else
        bytesPerRow = width * _bitsPerElement / 8;
    if (!_mtlTexture->replaceRegion(zvp::MTLRegionMake2D(xoffset, yoffset, width, height), level, 0, bytes,
                                    bytesPerRow))
        netlib::log("Texture upload refused: level %zu, region %zu,%zu %zux%zu", level, xoffset, yoffset, width,
                    height);
    // Notes that the caller supplies smaller levels itself, so generateMipmaps will not overwrite
    // them.
    if (level != 0) _hasMipmaps = true;
}

void TextureMTL::getBytes(std::size_t x, std::size_t y, std::size_t width, std::size_t height, bool flipImage,
                          TextureBytesCallback callback) {
    TextureBytesCallback cb = flipping(std::move(callback), flipImage, deliveredBits(_textureFormat));
    // Size is tested before position, because _width - width would wrap for a larger width. On
    // failure the callback still runs, so the caller gets an answer.
    if (!BACKEND_REQUIRE(width <= _width && height <= _height, "width <= _width && height <= _height") ||
        !BACKEND_REQUIRE(x <= _width - width && y <= _height - height,
                         "x + width <= _width && y + height <= _height")) {
        cb(nullptr, width, height);
        return;
    }
    Utils::getTextureBytes(x, y, width, height, _mtlTexture, cb);
}

void TextureMTL::generateMipmaps() {
    if (_textureUsage == TextureUsage::RENDER_TARGET) return;
    if (!mipmappableFormat(_textureFormat) || _hasMipmaps) return;
    _hasMipmaps = true;
    if (_mtlTexture) Utils::generateMipmaps(_mtlTexture);
}

// ---------------------------------------------------------------- cube

TextureCubeMTL::TextureCubeMTL(const std::shared_ptr<zvp::MTLDevice>& device, const TextureDescriptor& descriptor)
    : _mtlDevice(device) {
    updateTextureDescriptor(descriptor);
}

TextureCubeMTL::~TextureCubeMTL() = default;

void TextureCubeMTL::updateTextureDescriptor(const TextureDescriptor& d) {
    TextureBackend::updateTextureDescriptor(d);
    _mtlTexture.reset();
    zvp::MTLPixelFormat pf = mtlFormat(d.textureFormat);
    if (pf != zvp::MTLPixelFormat::Invalid && _mtlDevice) {
        zvp::MTLTextureDescriptor td = zvp::MTLTextureDescriptor::textureCube(pf, d.width, true);
        if (d.textureUsage == TextureUsage::RENDER_TARGET) {
            td.resourceOptions = zvp::MTLResourceStorageModePrivate;
            td.usage = zvp::MTLTextureUsageShaderRead | zvp::MTLTextureUsageRenderTarget;
        }
        _mtlTexture = _mtlDevice->newTexture(td);
    }
    updateSamplerDescriptor(d.samplerDescriptor);
    if (d.textureFormat == PixelFormat::RGB888) _bitsPerElement = 32;
    // Must follow the RGB888 correction above. A 64-pixel RGB888 face gives 32 * 64 / 8 = 256
    // bytes per row and 256 * 64 = 16384 per image.
    _bytesPerRow = uint64_t(_bitsPerElement) * _width / 8;
    _region[3] = _width;
    _region[4] = _height;
    _bytesPerImage = uint64_t(_width) * _bytesPerRow;
}

void TextureCubeMTL::updateSamplerDescriptor(const SamplerDescriptor& d) {
    _mtlSamplerState.reset();
    _mtlSamplerState = makeSampler(_mtlDevice, d, _sampler);
}

void TextureCubeMTL::updateFaceData(TextureCubeFace side, const void* data) {
    if (!_mtlTexture || !data) return;
    if (!BACKEND_REQUIRE(uint32_t(side) < 6, "face 0 to 5")) return;
    std::vector<uint8_t> widened;
    const void* bytes = data;
    if (_textureFormat == PixelFormat::RGB888) {
        // Converting to size_t first keeps the product from wrapping in 32 bits. The caller's
        // buffer must hold 3 bytes for each pixel of the face.
        widened = widenRGB(static_cast<const uint8_t*>(data), std::size_t(_width) * _height);
        bytes = widened.data();
    }
    if (!_mtlTexture->replaceRegion(zvp::MTLRegionMake2D(_region[0], _region[1], _region[3], _region[4]), 0,
                                    uint64_t(side), bytes, _bytesPerRow, _bytesPerImage))
        netlib::log("Cube face upload refused: face %u", unsigned(side));
}

void TextureCubeMTL::getBytes(std::size_t x, std::size_t y, std::size_t width, std::size_t height, bool flipImage,
                              TextureBytesCallback callback) {
    TextureBytesCallback cb = flipping(std::move(callback), flipImage, deliveredBits(_textureFormat));
    // Measured from the Metal texture itself. With none the sizes are 0, so a request for any
    // pixels fails the check below.
    std::size_t tw = _mtlTexture ? _mtlTexture->width() : 0, th = _mtlTexture ? _mtlTexture->height() : 0;
    if (!BACKEND_REQUIRE(width <= tw && height <= th, "width <= _mtlTexture.width && height <= _mtlTexture.height") ||
        !BACKEND_REQUIRE(x <= tw - width && y <= th - height, "x + width <= width && y + height <= height")) {
        cb(nullptr, width, height);
        return;
    }
    // The copy made there takes slice 0, so the pixels are those of the first face.
    Utils::getTextureBytes(x, y, width, height, _mtlTexture, cb);
}

void TextureCubeMTL::generateMipmaps() {
    if (_textureUsage == TextureUsage::RENDER_TARGET) return;
    if (!mipmappableFormat(_textureFormat) || _hasMipmaps) return;
    _hasMipmaps = true;
    if (_mtlTexture) Utils::generateMipmaps(_mtlTexture);
}

} // namespace WyxExtension::Backend
