/*
 * Provides the Metal helpers that textures rely on: format numbers and sizes, the default
 * attachments, mipmap generation and read-back of pixels. The default depth-stencil texture is
 * created on first request from the layer's drawable size and replaced on resize. GPU work goes
 * into a command buffer from the device's queue and is committed without waiting, so pixels that
 * were read back arrive through a callback run by the completion handler.
 */
#include "framework/backend/Utils.h"

#include <new>
#include <utility>

#include "framework/backend/DeviceMTL.h"
#include "framework/backend/Precondition.h"
#include "platform/metal/Metal.h"

namespace WyxExtension::Backend {

std::shared_ptr<zvp::MTLTexture> Utils::_defaultDepthStencilAttachmentTexture;
std::shared_ptr<zvp::MTLTexture> Utils::_defaultColorAttachmentTexture;

namespace {

DeviceMTL* device() { return static_cast<DeviceMTL*>(Device::getInstance()); }

} // namespace

// Some formats share a number: AUTO is treated as BGRA8888, and RGB888 as RGBA8888, which is why
// its data is widened before upload. Formats not listed give 0, and the texture classes create
// nothing for them.
uint32_t Utils::toMTLPixelFormat(PixelFormat format) {
    switch (int32_t(format)) {
    case 0:
    case 1: return 80;
    case 2:
    case 3: return 70;
    case 5: return 1;
    case 10: return 162;
    case 11: return 166;
    case 12: return 160;
    case 13: return 164;
    case 14: return 180;
    case 21: return 40;
    case 22: return 43;
    case 23: return 42;
    case 24: return 260;
    default: return 0;
    }
}

std::shared_ptr<zvp::MTLTexture> Utils::getDefaultDepthStencilTexture() {
    // A null result is not remembered, so a later call tries again once the layer has a device and
    // a size.
    if (!_defaultDepthStencilAttachmentTexture)
        _defaultDepthStencilAttachmentTexture = createDepthStencilAttachmentTexture();
    return _defaultDepthStencilAttachmentTexture;
}

std::shared_ptr<zvp::MTLTexture> Utils::createDepthStencilAttachmentTexture() {
    const auto& layer = DeviceMTL::getCAMetalLayer();
    if (!layer || !layer->device()) return nullptr;
    double w = layer->drawableWidth(), h = layer->drawableHeight();
    // Written as a negation so that NaN is rejected along with sizes below one pixel.
    if (!(w >= 1 && h >= 1)) return nullptr;
    zvp::MTLTextureDescriptor d = zvp::MTLTextureDescriptor::texture2D(zvp::MTLPixelFormat::Depth32Float_Stencil8,
                                                                       uint64_t(w), uint64_t(h), false);
    d.resourceOptions = zvp::MTLResourceStorageModePrivate;
    d.usage = zvp::MTLTextureUsageRenderTarget;
    return layer->device()->newTexture(d);
}

void Utils::resizeDefaultAttachmentTexture(std::size_t width, std::size_t height) {
    const auto& layer = DeviceMTL::getCAMetalLayer();
    if (!layer) return;
    // Comes first, since the new depth-stencil texture takes its size from the layer.
    layer->setDrawableSize(double(width), double(height));
    _defaultDepthStencilAttachmentTexture = createDepthStencilAttachmentTexture();
}

void Utils::updateDefaultColorAttachmentTexture(const std::shared_ptr<zvp::MTLTexture>& texture) {
    _defaultColorAttachmentTexture = texture;
}

void Utils::generateMipmaps(const std::shared_ptr<zvp::MTLTexture>& texture) {
    DeviceMTL* d = device();
    if (!texture || !d || !d->getMTLCommandQueue()) return;
    auto cb = d->getMTLCommandQueue()->commandBuffer();
    auto blit = cb->blitCommandEncoder();
    if (blit) {
        blit->generateMipmapsForTexture(texture);
        blit->endEncoding();
    }
    cb->commit();
}

void Utils::swizzleImage(unsigned char* image, std::size_t width, std::size_t height, uint32_t mtlPixelFormat) {
    if (!image || mtlPixelFormat != 80) return;
    // Exchanges bytes 0 and 2 of each 4-byte pixel: 10, 20, 30, 255 becomes 30, 20, 10, 255.
    for (std::size_t i = 0; i < width * height; ++i) std::swap(image[i * 4], image[i * 4 + 2]);
}

uint32_t Utils::getBitsPerElement(uint32_t f) {
    switch (f) {
    case 70:
    case 80:
    case 252: return 32;
    case 260: return 64;
    case 40:
    case 41:
    case 42:
    case 43: return 16;
    case 1:
    case 10: return 8;
    default: return 0;
    }
}

void Utils::getTextureBytes(std::size_t x, std::size_t y, std::size_t width, std::size_t height,
                            const std::shared_ptr<zvp::MTLTexture>& texture, BytesCallback callback) {
    // Captures by reference, so it may be used only before this function returns; the completion
    // handler below must not call it.
    auto deliverNothing = [&] {
        if (callback) callback(nullptr, width, height);
    };
    DeviceMTL* d = device();
    if (!texture || !d || !d->getMTLDevice() || !d->getMTLCommandQueue()) return deliverNothing();
    uint32_t format = uint32_t(texture->pixelFormat());
    uint32_t bits = getBitsPerElement(format);
    // A format without a size cannot say how many bytes to read: a caller's error, reported
    // as every broken precondition is.
    if (bits == 0) {
        reportBrokenPrecondition("false", "getBitsPerElement");
        return deliverNothing();
    }
    if (x > texture->width() || width > texture->width() - x || y > texture->height() || height > texture->height() - y)
        return deliverNothing();
    zvp::MTLTextureDescriptor td =
        zvp::MTLTextureDescriptor::texture2D(texture->pixelFormat(), texture->width(), texture->height(), false);
    // The CPU cannot read a texture in private storage, so the GPU first copies the picture to
    // this temporary one.
    auto copy = d->getMTLDevice()->newTexture(td);
    if (!copy) return deliverNothing();
    auto cb = d->getMTLCommandQueue()->commandBuffer();
    cb->enqueue();
    auto blit = cb->blitCommandEncoder();
    if (blit) {
        blit->copyFromTexture(texture, 0, 0, {0, 0, 0}, {texture->width(), texture->height(), 1}, copy, 0, 0,
                              {0, 0, 0});
        blit->endEncoding();
    }
    // Runs after this function may have returned, so it captures by value; holding copy keeps the
    // temporary texture alive until then. Metal requires handlers to be added before commit.
    cb->addCompletedHandler([copy, x, y, width, height, bits, format, callback](zvp::MTLCommandBuffer& done) {
        std::size_t rowBytes = width * bits / 8;
        // A failed allocation gives null here instead of an exception inside the handler, and the
        // extra byte keeps the size above zero for an empty region.
        unsigned char* bytes = new (std::nothrow) unsigned char[rowBytes * height + 1];
        bool read = bytes && done.status() == zvp::MTLCommandBufferStatus::Completed &&
                    copy->getBytes(bytes, rowBytes, zvp::MTLRegionMake2D(x, y, width, height), 0);
        if (bytes && !read) {
            delete[] bytes;
            bytes = nullptr;
        }
        swizzleImage(bytes, width, height, format);
        if (callback) callback(bytes, width, height);
        delete[] bytes;
    });
    cb->commit();
}

} // namespace WyxExtension::Backend
