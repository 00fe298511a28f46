#pragma once
// The device (factory of every backend resource) and its information (GPU feature set and
// limits), on Metal.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "framework/backend/Types.h"
#include "framework/netlib/Ref.h"

namespace zvp {
class CAMetalLayer;
class CAMetalDrawable;
class MTLDevice;
class MTLCommandQueue;
} // namespace zvp

namespace WyxExtension::Backend {

class Buffer;
class CommandBuffer;
class DepthStencilState;
class Program;
class RenderPipeline;
class ShaderModule;
class TextureBackend;

class DeviceInfo {
public:
    virtual ~DeviceInfo() = default;
    virtual bool init() = 0;
    virtual const char* getVendor() const = 0;
    virtual const char* getRenderer() const = 0;
    virtual const char* getVersion() const = 0;
    virtual const char* getExtension() const = 0;
    virtual bool checkForFeatureSupported(FeatureType feature) = 0;

    int getMaxVertexAttributes() const { return _maxVertexAttributes; }
    int getMaxTextureSize() const { return _maxTextureSize; }
    int getMaxTexturesPerStage() const { return _maxTexturesPerStage; }
    int getMaxSamplersPerStage() const { return _maxSamplersPerStage; }

protected:
    int _maxVertexAttributes = 0;
    int _maxTextureSize = 0;
    int _maxTexturesPerStage = 0;
    int _maxSamplersPerStage = 0;
};

class DeviceInfoMTL : public DeviceInfo {
public:
    explicit DeviceInfoMTL(const std::shared_ptr<zvp::MTLDevice>& device);
    bool init() override;
    const char* getVendor() const override { return ""; }
    const char* getRenderer() const override { return _deviceName.c_str(); }
    const char* getVersion() const override;
    const char* getExtension() const override { return ""; }
    bool checkForFeatureSupported(FeatureType feature) override;
    int getFeatureSet() const { return _featureSet; }

    // The text of a feature-set number ("" for numbers the platform does not name).
    static const char* featureSetToString(int featureSet);

private:
    std::string _deviceName;
    int _featureSet = -1;
    bool _isDepth24Stencil8PixelFormatSupported = false;
};

class Device : public netlib::Ref {
public:
    // None (and a logged error) while the Metal layer set with DeviceMTL::setCAMetalLayer has
    // no GPU: the host gives the layer its device (CAMetalLayer::setDevice) first.
    static Device* getInstance();

    virtual CommandBuffer* newCommandBuffer() = 0;
    virtual Buffer* newBuffer(std::size_t size, BufferType type, BufferUsage usage) = 0;
    virtual TextureBackend* newTexture(const TextureDescriptor& descriptor) = 0;
    virtual DepthStencilState* createDepthStencilState(const DepthStencilDescriptor& descriptor) = 0;
    virtual RenderPipeline* newRenderPipeline() = 0;
    virtual void setFrameBufferOnly(bool frameBufferOnly) = 0;
    virtual Program* newProgram(const std::string& vertexShader, const std::string& fragmentShader) = 0;
    virtual ShaderModule* newShaderModule(ShaderStage stage, const std::string& source) = 0;

    DeviceInfo* getDeviceInfo() const { return _deviceInfo; }

protected:
    static Device* _instance;
    DeviceInfo* _deviceInfo = nullptr;
};

class DeviceMTL : public Device {
public:
    // Must be called before the first Device::getInstance(): the device comes from the layer,
    // which must hold a GPU (CAMetalLayer::setDevice).
    static void setCAMetalLayer(const std::shared_ptr<zvp::CAMetalLayer>& layer);
    static const std::shared_ptr<zvp::CAMetalLayer>& getCAMetalLayer() { return _metalLayer; }
    static std::shared_ptr<zvp::CAMetalDrawable> getCurrentDrawable();
    static void resetCurrentDrawable();

    // A device made without a GPU produces no resources: every factory returns none.
    DeviceMTL();
    ~DeviceMTL() override;

    CommandBuffer* newCommandBuffer() override;
    Buffer* newBuffer(std::size_t size, BufferType type, BufferUsage usage) override;
    TextureBackend* newTexture(const TextureDescriptor& descriptor) override;
    DepthStencilState* createDepthStencilState(const DepthStencilDescriptor& descriptor) override;
    RenderPipeline* newRenderPipeline() override;
    void setFrameBufferOnly(bool frameBufferOnly) override;
    Program* newProgram(const std::string& vertexShader, const std::string& fragmentShader) override;
    ShaderModule* newShaderModule(ShaderStage stage, const std::string& source) override;

    const std::shared_ptr<zvp::MTLDevice>& getMTLDevice() const { return _mtlDevice; }
    const std::shared_ptr<zvp::MTLCommandQueue>& getMTLCommandQueue() const { return _mtlCommandQueue; }

private:
    bool hasGPU(const char* factory) const;

    static std::shared_ptr<zvp::CAMetalLayer> _metalLayer;
    static std::shared_ptr<zvp::CAMetalDrawable> _currentDrawable;

    std::shared_ptr<zvp::MTLDevice> _mtlDevice;
    std::shared_ptr<zvp::MTLCommandQueue> _mtlCommandQueue;
};

} // namespace WyxExtension::Backend
