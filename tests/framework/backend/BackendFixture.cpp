#include "tests/framework/backend/BackendFixture.h"

#include <gtest/gtest.h>

#include "framework/backend/ProgramCache.h"
#include "framework/backend/ShaderCache.h"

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

namespace {

// The caches hold their programs and modules until they are destroyed: done once at the
// end, after the last completion, so that a leak check sees only real leaks.
class BackendEnvironment : public ::testing::Environment {
public:
    void TearDown() override {
        auto& b = zvt::metalBackend();
        if (b.device && b.device->getMTLCommandQueue()) b.device->getMTLCommandQueue()->waitUntilIdle();
        WyxExtension::Backend::ProgramCache::destroyInstance();
        WyxExtension::Backend::ShaderCache::destroyInstance();
    }
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new BackendEnvironment);

} // namespace
