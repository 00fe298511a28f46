/*
 * Creates the backend's objects on the GPU of the Metal layer and answers questions about what
 * that GPU can do. The layer must be set first: getInstance makes the single device from it, and
 * the device takes its GPU and command queue in its constructor. Each factory method checks for
 * both before it makes anything and returns null otherwise. The current drawable is static state
 * shared with the command buffer, which fetches it while drawing and resets it when the frame is
 * committed.
 */
#include "framework/backend/DeviceMTL.h"

#include <new>

#include "framework/backend/BufferMTL.h"
#include "framework/backend/CommandBufferMTL.h"
#include "framework/backend/DepthStencilStateMTL.h"
#include "framework/backend/ProgramCache.h"
#include "framework/backend/ProgramMTL.h"
#include "framework/backend/RenderPipelineMTL.h"
#include "framework/backend/ShaderModuleMTL.h"
#include "framework/backend/TextureMTL.h"
#include "framework/netlib/Log.h"
#include "platform/metal/Metal.h"

namespace WyxExtension::Backend {

// Set by getInstance on its first success and cleared by the destructor, after which getInstance
// can make a new device.
Device* Device::_instance = nullptr;
std::shared_ptr<zvp::CAMetalLayer> DeviceMTL::_metalLayer;
// Null until something in the frame asks for it, and null again after each commit.
std::shared_ptr<zvp::CAMetalDrawable> DeviceMTL::_currentDrawable;

// ---------------------------------------------------------------- information

const char* DeviceInfoMTL::featureSetToString(int f) {
    // Numbers without an entry give an empty string rather than null, so getVersion can be printed
    // in any case.
    switch (f) {
    case 0: return "iOS_GPUFamily1_v1";
    case 1: return "iOS_GPUFamily2_v1";
    case 2: return "iOS_GPUFamily1_v2";
    case 3: return "iOS_GPUFamily2_v2";
    case 4: return "iOS_GPUFamily3_v1";
    case 5: return "iOS_GPUFamily1_v3";
    case 6: return "iOS_GPUFamily2_v3";
    case 7: return "iOS_GPUFamily3_v2";
    case 8: return "iOS_GPUFamily1_v4";
    case 9: return "iOS_GPUFamily2_v4";
    case 10: return "iOS_GPUFamily3_v3";
    case 11: return "iOS_GPUFamily4_v1";
    case 12: return "iOS_GPUFamily1_v5";
    case 13: return "iOS_GPUFamily2_v5";
    case 14: return "iOS_GPUFamily3_v4";
    case 15: return "iOS_GPUFamily4_v2";
    case 10000: return "macOS_GPUFamily1_v1";
    case 10001: return "macOS_GPUFamily1_v2";
    case 10002: return "macOS_ReadWriteTextureTier2";
    case 10003: return "macOS_GPUFamily1_v3";
    case 10004: return "macOS_GPUFamily1_v4";
    case 10005: return "macOS_GPUFamily2_v1";
    default: return "";
    }
}

DeviceInfoMTL::DeviceInfoMTL(const std::shared_ptr<zvp::MTLDevice>& device) {
    if (!device) return;
    _deviceName = device->name();
    // Searched from the top so that the highest supported number wins: a device that supports 0, 2
    // and 5 gets 5. Only 0 to 15 are asked for; if none is supported, _featureSet keeps its
    // initial value.
    for (int f = 15; f >= 0; --f)
        if (device->supportsFeatureSet(f)) {
            _featureSet = f;
            break;
        }
}

// Fills in the limits by feature set, since they are looked up here rather than asked of the
// device. An unknown set leaves all four at 0 and still counts as success.
bool DeviceInfoMTL::init() {
    int maxAttributes = 0, maxTextureSize = 0, maxTextures = 0, maxSamplers = 0;
    switch (_featureSet) {
    case 0:
    case 1: maxAttributes = 31, maxTextureSize = 4096, maxTextures = 31, maxSamplers = 16; break;
    case 2:
    case 3:
    case 5:
    case 6:
    case 8:
    case 9:
    case 12:
    case 13: maxAttributes = 31, maxTextureSize = 8192, maxTextures = 31, maxSamplers = 16; break;
    case 4:
    case 7:
    case 10:
    case 11:
    case 14:
    case 15: maxAttributes = 31, maxTextureSize = 16384, maxTextures = 31, maxSamplers = 16; break;
    case 10000:
    case 10001:
    case 10002:
    case 10003:
    case 10004:
    case 10005: maxAttributes = 31, maxTextureSize = 16384, maxTextures = 128, maxSamplers = 16; break;
    default: break;
    }
    _maxVertexAttributes = maxAttributes;
    _maxTextureSize = maxTextureSize;
    _maxTexturesPerStage = maxTextures;
    _maxSamplersPerStage = maxSamplers;
    return true;
}

const char* DeviceInfoMTL::getVersion() const { return featureSetToString(_featureSet); }

bool DeviceInfoMTL::checkForFeatureSupported(FeatureType feature) {
    // Covers the same range as the search in the constructor.
    bool ios = _featureSet >= 0 && _featureSet <= 15;
    switch (uint32_t(feature)) {
    case 0:
    case 3: return ios;
    case 1: return _featureSet >= 10000 && _featureSet <= 10005;
    case 4: return true;
    case 6: return _isDepth24Stencil8PixelFormatSupported;
    case 10:
        // Within 0 to 15 this leaves out 0, 2, 5, 8 and 12, the sets named iOS_GPUFamily1 above;
        // the 10000 range is refused too.
        switch (_featureSet) {
        case 1:
        case 3:
        case 4:
        case 6:
        case 7:
        case 9:
        case 10:
        case 11:
        case 13:
        case 14:
        case 15: return true;
        default: return false;
        }
    default: return false;
    }
}

// ---------------------------------------------------------------- device

Device* Device::getInstance() {
    // A device without a GPU would hand out buffers and textures with no storage behind them,
    // which crash the first caller that reads one: there is no device until the layer has a
    // GPU, and a later call, once it has, makes it.
    if (!_instance) {
        const auto& layer = DeviceMTL::getCAMetalLayer();
        if (!layer || !layer->device()) {
            netlib::log("Device::getInstance: no GPU: %s",
                        layer ? "the Metal layer has no device (CAMetalLayer::setDevice)"
                              : "no Metal layer (DeviceMTL::setCAMetalLayer)");
            return nullptr;
        }
        // If the allocation fails _instance stays null, so the next call tries again.
        _instance = new (std::nothrow) DeviceMTL();
    }
    return _instance;
}

// A device that already exists keeps the GPU it took from the earlier layer; only later drawables
// come from the new one.
void DeviceMTL::setCAMetalLayer(const std::shared_ptr<zvp::CAMetalLayer>& layer) { _metalLayer = layer; }

// Takes a drawable only when one is first needed, as nextDrawable may block until the layer has
// one free. Keeping it makes all passes of a frame draw to the same picture; null means no layer
// or no drawable.
std::shared_ptr<zvp::CAMetalDrawable> DeviceMTL::getCurrentDrawable() {
    if (!_currentDrawable && _metalLayer) _currentDrawable = _metalLayer->nextDrawable();
    return _currentDrawable;
}

void DeviceMTL::resetCurrentDrawable() { _currentDrawable.reset(); }

DeviceMTL::DeviceMTL() {
    _mtlDevice = _metalLayer ? _metalLayer->device() : nullptr;
    _mtlCommandQueue = _mtlDevice ? _mtlDevice->newCommandQueue() : nullptr;
    DeviceInfoMTL* info = new (std::nothrow) DeviceInfoMTL(_mtlDevice);
    // If making or initialising the information fails, the device still exists, with a null
    // _deviceInfo.
    if (info && !info->init()) {
        delete info;
        info = nullptr;
    }
    _deviceInfo = info;
}

DeviceMTL::~DeviceMTL() {
    // The program cache goes first, while the GPU and queue are still held.
    ProgramCache::destroyInstance();
    delete _deviceInfo;
    _deviceInfo = nullptr;
    _mtlCommandQueue.reset();
    _mtlDevice.reset();
    // Checked so that destroying some other device does not clear the shared one.
    if (_instance == this) _instance = nullptr;
}

// Guards every factory below; the name passed in only serves the log line.
bool DeviceMTL::hasGPU(const char* factory) const {
    if (_mtlDevice && _mtlCommandQueue) return true;
    netlib::log("DeviceMTL::%s: no GPU, no resource", factory);
    return false;
}

CommandBuffer* DeviceMTL::newCommandBuffer() {
    if (!hasGPU("newCommandBuffer")) return nullptr;
    return new (std::nothrow) CommandBufferMTL(this);
}

Buffer* DeviceMTL::newBuffer(std::size_t size, BufferType type, BufferUsage usage) {
    if (!hasGPU("newBuffer")) return nullptr;
    return new (std::nothrow) BufferMTL(_mtlDevice, size, type, usage);
}

// Types other than 2D and cube give null without a log entry.
TextureBackend* DeviceMTL::newTexture(const TextureDescriptor& descriptor) {
    if (!hasGPU("newTexture")) return nullptr;
    switch (descriptor.textureType) {
    case TextureType::TEXTURE_2D: return new (std::nothrow) TextureMTL(_mtlDevice, descriptor);
    case TextureType::TEXTURE_CUBE: return new (std::nothrow) TextureCubeMTL(_mtlDevice, descriptor);
    default: return nullptr;
    }
}

DepthStencilState* DeviceMTL::createDepthStencilState(const DepthStencilDescriptor& descriptor) {
    if (!hasGPU("createDepthStencilState")) return nullptr;
    auto* state = new (std::nothrow) DepthStencilStateMTL(_mtlDevice, descriptor);
    // Unlike the results of the new... methods, this one is handed out autoreleased, so a caller
    // that wants to keep it must retain it.
    if (state) state->autorelease();
    return state;
}

RenderPipeline* DeviceMTL::newRenderPipeline() {
    if (!hasGPU("newRenderPipeline")) return nullptr;
    return new (std::nothrow) RenderPipelineMTL(_mtlDevice);
}

// Affects the layer, not this device; a finished capture in CommandBufferMTL sets the flag back to
// true.
void DeviceMTL::setFrameBufferOnly(bool frameBufferOnly) {
    if (_metalLayer) _metalLayer->setFramebufferOnly(frameBufferOnly);
}

Program* DeviceMTL::newProgram(const std::string& vertexShader, const std::string& fragmentShader) {
    // The program is built from the texts alone, yet it is refused without a GPU like the other
    // resources.
    if (!hasGPU("newProgram")) return nullptr;
    return new (std::nothrow) ProgramMTL(vertexShader, fragmentShader);
}

ShaderModule* DeviceMTL::newShaderModule(ShaderStage stage, const std::string& source) {
    if (!hasGPU("newShaderModule")) return nullptr;
    return new (std::nothrow) ShaderModuleMTL(_mtlDevice, stage, source);
}

} // namespace WyxExtension::Backend
