/*
 * Declares how a texture is described, filled, sampled and read back, as an API-neutral layer and
 * its Metal implementation. TextureBackend holds the size, format and usage common to both kinds;
 * Texture2DBackend adds uploads by level and region, and TextureCubemapBackend adds uploads by
 * face. Both Metal classes keep the device, one texture and one sampler state. Describing a
 * texture again replaces the last two, so a shared pointer copied earlier still refers to the old
 * object.
 */
#pragma once
// 2-D and cube textures: the Metal texture, its sampler, uploads, mipmaps and read-back.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "framework/backend/Types.h"
#include "framework/netlib/Ref.h"

namespace zvp {
class MTLDevice;
class MTLTexture;
class MTLSamplerState;
} // namespace zvp

namespace WyxExtension::Backend {

// Pixels (or none when the read-back failed), width and height.
using TextureBytesCallback = std::function<void(const unsigned char*, std::size_t, std::size_t)>;

class TextureBackend : public netlib::Ref {
public:
    virtual void updateSamplerDescriptor(const SamplerDescriptor& descriptor) = 0;
    // The callback may run after this returns, since the Metal read-back finishes in a command
    // buffer's completion handler.
    virtual void getBytes(std::size_t x, std::size_t y, std::size_t width, std::size_t height, bool flipImage,
                          TextureBytesCallback callback) = 0;
    virtual void generateMipmaps() = 0;
    // Records the descriptor in the fields below and creates nothing itself; the Metal overrides
    // call it first and then build their objects.
    virtual void updateTextureDescriptor(const TextureDescriptor& descriptor);

    uint8_t getBitsPerElement() const { return _bitsPerElement; }
    bool hasMipmaps() const { return _hasMipmaps; }
    uint32_t getWidth() const { return _width; }
    uint32_t getHeight() const { return _height; }
    TextureType getTextureType() const { return _textureType; }
    PixelFormat getTextureFormat() const { return _textureFormat; }
    TextureUsage getTextureUsage() const { return _textureUsage; }

    // Bits per element a texture of the format takes (0 for formats the table lacks).
    static uint8_t bitsPerElementOf(PixelFormat format);

protected:
    TextureBackend() = default;

    // Used to compute row sizes. For RGB888 the Metal classes set 32 here, although
    // bitsPerElementOf returns 24.
    uint8_t _bitsPerElement = 0;
    // Set when the caller uploads a level above 0 or when generateMipmaps goes ahead; once true,
    // generateMipmaps does nothing more.
    bool _hasMipmaps = false;
    // Size of level 0 in pixels; regions passed to the 2-D texture are checked against it.
    uint32_t _width = 0;
    uint32_t _height = 0;
    TextureType _textureType = TextureType::TEXTURE_2D;
    PixelFormat _textureFormat = PixelFormat::AUTO;
    TextureUsage _textureUsage = TextureUsage::READ;
};

class Texture2DBackend : public TextureBackend {
public:
    virtual void updateData(const uint8_t* data, std::size_t width, std::size_t height, std::size_t level) = 0;
    virtual void updateCompressedData(const uint8_t* data, std::size_t width, std::size_t height, std::size_t dataLen,
                                      std::size_t level) = 0;
    // Offsets and sizes are in pixels, for ETC data too, where TextureMTL rounds the width up to
    // whole blocks to find the row length.
    virtual void updateSubData(std::size_t xoffset, std::size_t yoffset, std::size_t width, std::size_t height,
                               std::size_t level, const uint8_t* data) = 0;
    virtual void updateCompressedSubData(std::size_t xoffset, std::size_t yoffset, std::size_t width,
                                         std::size_t height, std::size_t dataLen, std::size_t level,
                                         const uint8_t* data) = 0;
};

class TextureCubemapBackend : public TextureBackend {
public:
    // Takes no size: the data must cover one whole face at the described width and height.
    virtual void updateFaceData(TextureCubeFace side, const void* data) = 0;
};

// Sampler settings as the Metal descriptor holds them (kept between re-descriptions).
struct MTLSamplerSettings {
    uint32_t sAddressMode = 0; // clamp to edge
    uint32_t tAddressMode = 0;
    uint32_t minFilter = 0; // nearest
    uint32_t magFilter = 0;
    // Copied from the Metal descriptor's own default, as SamplerDescriptor's mip choice is not
    // passed to it.
    uint32_t mipFilter = 0; // not mipmapped
};

class TextureMTL : public Texture2DBackend {
public:
    TextureMTL(const std::shared_ptr<zvp::MTLDevice>& device, const TextureDescriptor& descriptor);
    ~TextureMTL() override;

    void updateData(const uint8_t* data, std::size_t width, std::size_t height, std::size_t level) override;
    void updateCompressedData(const uint8_t* data, std::size_t width, std::size_t height, std::size_t dataLen,
                              std::size_t level) override;
    void updateSubData(std::size_t xoffset, std::size_t yoffset, std::size_t width, std::size_t height,
                       std::size_t level, const uint8_t* data) override;
    void updateCompressedSubData(std::size_t xoffset, std::size_t yoffset, std::size_t width, std::size_t height,
                                 std::size_t dataLen, std::size_t level, const uint8_t* data) override;
    void updateSamplerDescriptor(const SamplerDescriptor& descriptor) override;
    void getBytes(std::size_t x, std::size_t y, std::size_t width, std::size_t height, bool flipImage,
                  TextureBytesCallback callback) override;
    void generateMipmaps() override;
    void updateTextureDescriptor(const TextureDescriptor& descriptor) override;

    const std::shared_ptr<zvp::MTLTexture>& getMTLTexture() const { return _mtlTexture; }
    const std::shared_ptr<zvp::MTLSamplerState>& getMTLSamplerState() const { return _mtlSamplerState; }
    const MTLSamplerSettings& getSamplerSettings() const { return _sampler; }

private:
    // Read as well as written by a sampler update: a DONT_CARE field takes its value from here.
    MTLSamplerSettings _sampler;
    // May be null; then no texture or sampler is created.
    std::shared_ptr<zvp::MTLDevice> _mtlDevice;
    std::shared_ptr<zvp::MTLTexture> _mtlTexture;
    std::shared_ptr<zvp::MTLSamplerState> _mtlSamplerState;
};

class TextureCubeMTL : public TextureCubemapBackend {
public:
    TextureCubeMTL(const std::shared_ptr<zvp::MTLDevice>& device, const TextureDescriptor& descriptor);
    ~TextureCubeMTL() override;

    void updateFaceData(TextureCubeFace side, const void* data) override;
    void updateSamplerDescriptor(const SamplerDescriptor& descriptor) override;
    void getBytes(std::size_t x, std::size_t y, std::size_t width, std::size_t height, bool flipImage,
                  TextureBytesCallback callback) override;
    void generateMipmaps() override;
    void updateTextureDescriptor(const TextureDescriptor& descriptor) override;

    const std::shared_ptr<zvp::MTLTexture>& getMTLTexture() const { return _mtlTexture; }
    const std::shared_ptr<zvp::MTLSamplerState>& getMTLSamplerState() const { return _mtlSamplerState; }
    const MTLSamplerSettings& getSamplerSettings() const { return _sampler; }

private:
    MTLSamplerSettings _sampler;
    std::shared_ptr<zvp::MTLDevice> _mtlDevice;
    std::shared_ptr<zvp::MTLTexture> _mtlTexture;
    std::shared_ptr<zvp::MTLSamplerState> _mtlSamplerState;
    // Passed to replaceRegion as the area of a face. The origin stays 0, and
    // updateTextureDescriptor fills in width and height.
    uint64_t _region[6] = {0, 0, 0, 0, 0, 1}; // origin x, y, z; size width, height, depth
    // The row size times the width, which stands in for the height because a cube face is square.
    uint64_t _bytesPerImage = 0;
    uint64_t _bytesPerRow = 0;
};

} // namespace WyxExtension::Backend
