#include "tests/framework/backend/BackendFixture.h"

namespace zvt {

MetalBackend& metalBackend() {
    static MetalBackend b = [] {
        MetalBackend m;
        m.gpu = zvp::MTLDevice::create("Stand-in GPU", {0, 1, 2, 3, 4});
        m.layer = zvp::CAMetalLayer::create();
        m.layer->setDevice(m.gpu);
        m.layer->setDrawableSize(800, 600);
        m.layer->setFramebufferOnly(false);
        WyxExtension::Backend::DeviceMTL::setCAMetalLayer(m.layer);
        m.device = static_cast<WyxExtension::Backend::DeviceMTL*>(WyxExtension::Backend::Device::getInstance());
        return m;
    }();
    return b;
}

} // namespace zvt
