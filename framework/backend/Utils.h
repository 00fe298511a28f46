#pragma once
// Pixel-format mapping, the default attachments, and texture read-back.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "framework/backend/Types.h"

namespace zvp {
class MTLTexture;
}

namespace WyxExtension::Backend {

class Utils {
public:
    using BytesCallback = std::function<void(const unsigned char*, std::size_t, std::size_t)>;

    // Metal pixel format numbers.
    static uint32_t getDefaultColorAttachmentPixelFormat() { return 80; }
    static uint32_t getDefaultDepthStencilAttachmentPixelFormat() { return 260; }
    static uint32_t toMTLPixelFormat(PixelFormat format);

    static std::shared_ptr<zvp::MTLTexture> getDefaultDepthStencilTexture();
    static std::shared_ptr<zvp::MTLTexture> createDepthStencilAttachmentTexture();
    static void resizeDefaultAttachmentTexture(std::size_t width, std::size_t height);
    static void updateDefaultColorAttachmentTexture(const std::shared_ptr<zvp::MTLTexture>& texture);
    static const std::shared_ptr<zvp::MTLTexture>& getDefaultColorAttachmentTexture() {
        return _defaultColorAttachmentTexture;
    }

    static void generateMipmaps(const std::shared_ptr<zvp::MTLTexture>& texture);
    static void swizzleImage(unsigned char* image, std::size_t width, std::size_t height, uint32_t mtlPixelFormat);
    // Bits per element of a Metal format that can be read back, 0 for any other.
    static uint32_t getBitsPerElement(uint32_t mtlPixelFormat);
    // Reads the region asynchronously (the callback runs on the completion thread). A region
    // outside the texture or a format without a size delivers no pixels.
    static void getTextureBytes(std::size_t x, std::size_t y, std::size_t width, std::size_t height,
                                const std::shared_ptr<zvp::MTLTexture>& texture, BytesCallback callback);

private:
    static std::shared_ptr<zvp::MTLTexture> _defaultDepthStencilAttachmentTexture;
    static std::shared_ptr<zvp::MTLTexture> _defaultColorAttachmentTexture;
};

} // namespace WyxExtension::Backend
