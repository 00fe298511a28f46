#pragma once
// The GPU interface of the phone, as a thin stand-in with real memory and no rasteriser:
// a device with a name and configurable feature sets, buffers and textures whose storage
// is plain memory (per mipmap level and slice), samplers, depth-stencil and pipeline
// states that keep the descriptors they were made from, and command buffers that run in
// enqueue order on a completion thread of their own. Render encoders execute nothing:
// they record every call (with copies of the bytes handed to them) so that a test can read
// the command stream of a frame. Blit work (copies, mipmap generation) is carried out when
// the command buffer runs, before its completion handlers, as the GPU would.
//
// Enumeration values are the platform's own numbers, so code above can be checked against
// them. Objects are shared through std::shared_ptr (the strong references of the platform).
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zvp {

enum class MTLPixelFormat : uint32_t {
    Invalid = 0,
    A8Unorm = 1,
    R8Unorm = 10,
    B5G6R5Unorm = 40,
    ABGR4Unorm = 42,
    BGR5A1Unorm = 43,
    RGBA8Unorm = 70,
    BGRA8Unorm = 80,
    PVRTC_RGB_2BPP = 160,
    PVRTC_RGBA_2BPP = 162,
    PVRTC_RGB_4BPP = 164,
    PVRTC_RGBA_4BPP = 166,
    EAC_R11Unorm = 170,
    EAC_RG11Unorm = 174,
    EAC_RGBA8 = 178,
    ETC2_RGB8 = 180,
    ETC2_RGB8A1 = 182,
    Depth32Float = 252,
    Depth32Float_Stencil8 = 260,
};

// What the stand-in knows of a pixel format: uncompressed formats have 1 x 1 blocks.
struct MTLPixelFormatInfo {
    bool valid = false;
    uint32_t blockWidth = 1, blockHeight = 1, bytesPerBlock = 0;
    uint32_t minBlocksX = 1, minBlocksY = 1; // PVRTC levels never shrink below 2 x 2 blocks
    bool compressed = false, depth = false, stencil = false;
};
MTLPixelFormatInfo MTLGetPixelFormatInfo(MTLPixelFormat format);
// Bytes one level of width x height takes in the format (0 for an invalid format).
size_t MTLBytesForLevel(MTLPixelFormat format, uint32_t width, uint32_t height);

enum class MTLTextureType : uint32_t { Type2D = 2, TypeCube = 5 };
enum MTLTextureUsage : uint32_t {
    MTLTextureUsageShaderRead = 1,
    MTLTextureUsageShaderWrite = 2,
    MTLTextureUsageRenderTarget = 4
};
enum MTLResourceOptions : uint32_t { MTLResourceStorageModeShared = 0, MTLResourceStorageModePrivate = 32 };
enum class MTLLoadAction : uint32_t { DontCare = 0, Load = 1, Clear = 2 };
enum class MTLStoreAction : uint32_t { DontCare = 0, Store = 1 };
enum class MTLPrimitiveType : uint32_t { Point = 0, Line = 1, LineStrip = 2, Triangle = 3, TriangleStrip = 4 };
enum class MTLIndexType : uint32_t { UInt16 = 0, UInt32 = 1 };
enum class MTLCullMode : uint32_t { None = 0, Front = 1, Back = 2 };
enum class MTLWinding : uint32_t { Clockwise = 0, CounterClockwise = 1 };
enum class MTLFunctionType : uint32_t { Vertex = 1, Fragment = 2, Kernel = 3 };
enum class MTLCommandBufferStatus : uint32_t {
    NotEnqueued = 0,
    Enqueued = 1,
    Committed = 2,
    Scheduled = 3,
    Completed = 4,
    Error = 5
};

struct MTLOrigin {
    uint64_t x = 0, y = 0, z = 0;
};
struct MTLSize {
    uint64_t width = 0, height = 0, depth = 0;
};
struct MTLRegion {
    MTLOrigin origin;
    MTLSize size;
};
inline MTLRegion MTLRegionMake2D(uint64_t x, uint64_t y, uint64_t w, uint64_t h) { return {{x, y, 0}, {w, h, 1}}; }
struct MTLClearColor {
    double red = 0, green = 0, blue = 0, alpha = 1;
};
struct MTLViewport {
    double originX = 0, originY = 0, width = 0, height = 0, znear = 0, zfar = 1;
};
struct MTLScissorRect {
    uint64_t x = 0, y = 0, width = 0, height = 0;
};

class MTLDevice;
class MTLCommandQueue;
class MTLCommandBuffer;

// ---------------------------------------------------------------- resources

class MTLBuffer {
public:
    MTLBuffer(size_t length, uint32_t options) : _bytes(length), _options(options) {}
    size_t length() const { return _bytes.size(); }
    uint32_t resourceOptions() const { return _options; }
    uint8_t* contents() { return _bytes.data(); }
    const uint8_t* contents() const { return _bytes.data(); }

private:
    std::vector<uint8_t> _bytes;
    uint32_t _options;
};

struct MTLTextureDescriptor {
    MTLTextureType textureType = MTLTextureType::Type2D;
    MTLPixelFormat pixelFormat = MTLPixelFormat::RGBA8Unorm;
    uint64_t width = 1, height = 1;
    uint64_t mipmapLevelCount = 1;
    uint32_t usage = MTLTextureUsageShaderRead;
    uint32_t resourceOptions = MTLResourceStorageModeShared;

    static MTLTextureDescriptor texture2D(MTLPixelFormat format, uint64_t width, uint64_t height, bool mipmapped);
    static MTLTextureDescriptor textureCube(MTLPixelFormat format, uint64_t size, bool mipmapped);
};

class MTLTexture {
public:
    explicit MTLTexture(const MTLTextureDescriptor& descriptor);

    MTLTextureType textureType() const { return _desc.textureType; }
    MTLPixelFormat pixelFormat() const { return _desc.pixelFormat; }
    uint64_t width() const { return _desc.width; }
    uint64_t height() const { return _desc.height; }
    uint64_t mipmapLevelCount() const { return _desc.mipmapLevelCount; }
    uint64_t sliceCount() const { return _desc.textureType == MTLTextureType::TypeCube ? 6 : 1; }
    uint32_t usage() const { return _desc.usage; }
    uint32_t resourceOptions() const { return _desc.resourceOptions; }
    const MTLTextureDescriptor& descriptor() const { return _desc; }
    uint64_t levelWidth(uint64_t level) const;
    uint64_t levelHeight(uint64_t level) const;

    // A drawable's texture in frame-buffer-only mode can be rendered to but never read.
    bool isFramebufferOnly() const { return _framebufferOnly; }
    void setFramebufferOnly(bool only) { _framebufferOnly = only; }

    // Both refuse (false, nothing touched) a region outside the level, a level or slice that
    // does not exist, private storage, or a compressed region that is not whole blocks.
    // bytesPerRow 0 means rows of the region's own width (the only choice for PVRTC).
    bool replaceRegion(const MTLRegion& region, uint64_t level, uint64_t slice, const void* bytes, uint64_t bytesPerRow,
                       uint64_t bytesPerImage = 0);
    bool replaceRegion(const MTLRegion& region, uint64_t level, const void* bytes, uint64_t bytesPerRow) {
        return replaceRegion(region, level, 0, bytes, bytesPerRow);
    }
    bool getBytes(void* out, uint64_t bytesPerRow, const MTLRegion& region, uint64_t level, uint64_t slice = 0) const;

    // Whole storage of one level of one slice (tests and the blit engine).
    const std::vector<uint8_t>& levelBytes(uint64_t level, uint64_t slice = 0) const;
    std::vector<uint8_t>& mutableLevelBytes(uint64_t level, uint64_t slice = 0);

private:
    bool regionFits(const MTLRegion& region, uint64_t level, uint64_t slice) const;

    MTLTextureDescriptor _desc;
    bool _framebufferOnly = false;
    std::vector<std::vector<uint8_t>> _storage; // slice-major, then level
};

enum class MTLSamplerMinMagFilter : uint32_t { Nearest = 0, Linear = 1 };
enum class MTLSamplerMipFilter : uint32_t { NotMipmapped = 0, Nearest = 1, Linear = 2 };
enum class MTLSamplerAddressMode : uint32_t { ClampToEdge = 0, MirrorClampToEdge = 1, Repeat = 2, MirrorRepeat = 3 };

struct MTLSamplerDescriptor {
    MTLSamplerMinMagFilter minFilter = MTLSamplerMinMagFilter::Nearest;
    MTLSamplerMinMagFilter magFilter = MTLSamplerMinMagFilter::Nearest;
    MTLSamplerMipFilter mipFilter = MTLSamplerMipFilter::NotMipmapped;
    MTLSamplerAddressMode sAddressMode = MTLSamplerAddressMode::ClampToEdge;
    MTLSamplerAddressMode tAddressMode = MTLSamplerAddressMode::ClampToEdge;
};

class MTLSamplerState {
public:
    explicit MTLSamplerState(const MTLSamplerDescriptor& d) : _desc(d) {}
    const MTLSamplerDescriptor& descriptor() const { return _desc; }

private:
    MTLSamplerDescriptor _desc;
};

enum class MTLCompareFunction : uint32_t {
    Never = 0,
    Less = 1,
    Equal = 2,
    LessEqual = 3,
    Greater = 4,
    NotEqual = 5,
    GreaterEqual = 6,
    Always = 7
};
enum class MTLStencilOperation : uint32_t {
    Keep = 0,
    Zero = 1,
    Replace = 2,
    IncrementClamp = 3,
    DecrementClamp = 4,
    Invert = 5,
    IncrementWrap = 6,
    DecrementWrap = 7
};

struct MTLStencilDescriptor {
    MTLStencilOperation stencilFailureOperation = MTLStencilOperation::Keep;
    MTLStencilOperation depthFailureOperation = MTLStencilOperation::Keep;
    MTLStencilOperation depthStencilPassOperation = MTLStencilOperation::Keep;
    MTLCompareFunction stencilCompareFunction = MTLCompareFunction::Always;
    uint32_t readMask = 0xFFFFFFFFu;
    uint32_t writeMask = 0xFFFFFFFFu;
};

struct MTLDepthStencilDescriptor {
    MTLCompareFunction depthCompareFunction = MTLCompareFunction::Always;
    bool depthWriteEnabled = false;
    std::optional<MTLStencilDescriptor> frontFaceStencil;
    std::optional<MTLStencilDescriptor> backFaceStencil;
};

class MTLDepthStencilState {
public:
    explicit MTLDepthStencilState(const MTLDepthStencilDescriptor& d) : _desc(d) {}
    const MTLDepthStencilDescriptor& descriptor() const { return _desc; }

private:
    MTLDepthStencilDescriptor _desc;
};

// ---------------------------------------------------------------- shaders and pipelines

class MTLLibrary;

class MTLFunction {
public:
    MTLFunction(std::string name, MTLFunctionType type, std::string source)
        : _name(std::move(name)), _type(type), _source(std::move(source)) {}
    const std::string& name() const { return _name; }
    MTLFunctionType functionType() const { return _type; }
    // The library text the function came from.
    const std::string& source() const { return _source; }

private:
    std::string _name;
    MTLFunctionType _type;
    std::string _source;
};

// Nothing here compiles shading-language text: a library knows its entry points, found
// as functions qualified `vertex`, `fragment` or `kernel`, and refuses text whose brackets
// do not balance or that declares no entry point.
class MTLLibrary {
public:
    const std::string& source() const { return _source; }
    std::vector<std::string> functionNames() const;
    // None when the library has no such function.
    std::shared_ptr<MTLFunction> newFunctionWithName(const std::string& name) const;

private:
    friend class MTLDevice;
    std::string _source;
    std::vector<std::pair<std::string, MTLFunctionType>> _functions;
};

enum class MTLVertexFormat : uint32_t {
    Invalid = 0,
    UChar4 = 3,
    UChar4Normalized = 9,
    UShort2 = 13,
    UShort4 = 15,
    Float = 28,
    Float2 = 29,
    Float3 = 30,
    Float4 = 31,
    Int = 32,
    Int2 = 33,
    Int3 = 34,
    Int4 = 35
};
enum class MTLVertexStepFunction : uint32_t { Constant = 0, PerVertex = 1, PerInstance = 2 };

struct MTLVertexAttributeDescriptor {
    MTLVertexFormat format = MTLVertexFormat::Invalid;
    uint64_t offset = 0;
    uint64_t bufferIndex = 0;
};
struct MTLVertexBufferLayoutDescriptor {
    uint64_t stride = 0;
    MTLVertexStepFunction stepFunction = MTLVertexStepFunction::PerVertex;
    uint64_t stepRate = 1;
};
struct MTLVertexDescriptor {
    static constexpr size_t kMaxAttributes = 31;
    static constexpr size_t kMaxLayouts = 31;
    std::array<MTLVertexAttributeDescriptor, kMaxAttributes> attributes{};
    std::array<MTLVertexBufferLayoutDescriptor, kMaxLayouts> layouts{};
};

enum class MTLBlendOperation : uint32_t { Add = 0, Subtract = 1, ReverseSubtract = 2, Min = 3, Max = 4 };
enum class MTLBlendFactor : uint32_t {
    Zero = 0,
    One = 1,
    SourceColor = 2,
    OneMinusSourceColor = 3,
    SourceAlpha = 4,
    OneMinusSourceAlpha = 5,
    DestinationColor = 6,
    OneMinusDestinationColor = 7,
    DestinationAlpha = 8,
    OneMinusDestinationAlpha = 9,
    SourceAlphaSaturated = 10,
    BlendColor = 11
};
enum MTLColorWriteMask : uint32_t {
    MTLColorWriteMaskNone = 0,
    MTLColorWriteMaskAlpha = 1,
    MTLColorWriteMaskBlue = 2,
    MTLColorWriteMaskGreen = 4,
    MTLColorWriteMaskRed = 8,
    MTLColorWriteMaskAll = 15
};

struct MTLRenderPipelineColorAttachmentDescriptor {
    MTLPixelFormat pixelFormat = MTLPixelFormat::Invalid;
    bool blendingEnabled = false;
    uint32_t writeMask = MTLColorWriteMaskAll;
    MTLBlendOperation rgbBlendOperation = MTLBlendOperation::Add;
    MTLBlendOperation alphaBlendOperation = MTLBlendOperation::Add;
    MTLBlendFactor sourceRGBBlendFactor = MTLBlendFactor::One;
    MTLBlendFactor destinationRGBBlendFactor = MTLBlendFactor::Zero;
    MTLBlendFactor sourceAlphaBlendFactor = MTLBlendFactor::One;
    MTLBlendFactor destinationAlphaBlendFactor = MTLBlendFactor::Zero;
};

struct MTLRenderPipelineDescriptor {
    static constexpr size_t kMaxColorAttachments = 8;
    std::shared_ptr<MTLFunction> vertexFunction;
    std::shared_ptr<MTLFunction> fragmentFunction;
    std::optional<MTLVertexDescriptor> vertexDescriptor;
    std::array<MTLRenderPipelineColorAttachmentDescriptor, kMaxColorAttachments> colorAttachments{};
    MTLPixelFormat depthAttachmentPixelFormat = MTLPixelFormat::Invalid;
    MTLPixelFormat stencilAttachmentPixelFormat = MTLPixelFormat::Invalid;
};

class MTLRenderPipelineState {
public:
    explicit MTLRenderPipelineState(const MTLRenderPipelineDescriptor& d) : _desc(d) {}
    const MTLRenderPipelineDescriptor& descriptor() const { return _desc; }

private:
    MTLRenderPipelineDescriptor _desc;
};

// ---------------------------------------------------------------- passes and encoders

struct MTLRenderPassColorAttachmentDescriptor {
    std::shared_ptr<MTLTexture> texture;
    MTLLoadAction loadAction = MTLLoadAction::DontCare;
    MTLStoreAction storeAction = MTLStoreAction::Store;
    MTLClearColor clearColor;
};
struct MTLRenderPassDepthAttachmentDescriptor {
    std::shared_ptr<MTLTexture> texture;
    MTLLoadAction loadAction = MTLLoadAction::DontCare;
    MTLStoreAction storeAction = MTLStoreAction::DontCare;
    double clearDepth = 1.0;
};
struct MTLRenderPassStencilAttachmentDescriptor {
    std::shared_ptr<MTLTexture> texture;
    MTLLoadAction loadAction = MTLLoadAction::DontCare;
    MTLStoreAction storeAction = MTLStoreAction::DontCare;
    uint32_t clearStencil = 0;
};
struct MTLRenderPassDescriptor {
    std::array<MTLRenderPassColorAttachmentDescriptor, 8> colorAttachments{};
    MTLRenderPassDepthAttachmentDescriptor depthAttachment;
    MTLRenderPassStencilAttachmentDescriptor stencilAttachment;
};

// One call made on a render encoder. `args` holds the numeric arguments in the order of
// the call, `bytes` a copy of the bytes handed over (set...Bytes), `object` the object
// bound (buffer, texture, sampler, pipeline or depth-stencil state), kept alive.
struct MTLRecordedCall {
    std::string name;
    std::vector<double> args;
    std::vector<uint8_t> bytes;
    std::shared_ptr<const void> object;
};

class MTLRenderCommandEncoder {
public:
    const MTLRenderPassDescriptor& passDescriptor() const { return _pass; }
    const std::vector<MTLRecordedCall>& calls() const { return _calls; }
    bool isEnded() const { return _ended; }

    void setRenderPipelineState(const std::shared_ptr<MTLRenderPipelineState>& state);
    void setViewport(const MTLViewport& viewport);
    void setCullMode(MTLCullMode mode);
    void setFrontFacingWinding(MTLWinding winding);
    void setVertexBuffer(const std::shared_ptr<MTLBuffer>& buffer, uint64_t offset, uint64_t index);
    void setVertexBytes(const void* bytes, uint64_t length, uint64_t index);
    void setFragmentBytes(const void* bytes, uint64_t length, uint64_t index);
    void setVertexTexture(const std::shared_ptr<MTLTexture>& texture, uint64_t index);
    void setFragmentTexture(const std::shared_ptr<MTLTexture>& texture, uint64_t index);
    void setVertexSamplerState(const std::shared_ptr<MTLSamplerState>& sampler, uint64_t index);
    void setFragmentSamplerState(const std::shared_ptr<MTLSamplerState>& sampler, uint64_t index);
    void setDepthStencilState(const std::shared_ptr<MTLDepthStencilState>& state);
    void setStencilReferenceValues(uint32_t front, uint32_t back);
    void setScissorRect(const MTLScissorRect& rect);
    void drawPrimitives(MTLPrimitiveType type, uint64_t vertexStart, uint64_t vertexCount);
    void drawIndexedPrimitives(MTLPrimitiveType type, uint64_t indexCount, MTLIndexType indexType,
                               const std::shared_ptr<MTLBuffer>& indexBuffer, uint64_t indexBufferOffset);
    void endEncoding();

private:
    friend class MTLCommandBuffer;
    MTLRenderCommandEncoder(std::weak_ptr<MTLCommandBuffer> owner, const MTLRenderPassDescriptor& pass)
        : _owner(std::move(owner)), _pass(pass) {}
    void record(MTLRecordedCall call);

    std::weak_ptr<MTLCommandBuffer> _owner;
    MTLRenderPassDescriptor _pass;
    std::vector<MTLRecordedCall> _calls;
    bool _ended = false;
};

class MTLBlitCommandEncoder {
public:
    void copyFromTexture(const std::shared_ptr<MTLTexture>& source, uint64_t sourceSlice, uint64_t sourceLevel,
                         MTLOrigin sourceOrigin, MTLSize sourceSize, const std::shared_ptr<MTLTexture>& destination,
                         uint64_t destinationSlice, uint64_t destinationLevel, MTLOrigin destinationOrigin);
    void generateMipmapsForTexture(const std::shared_ptr<MTLTexture>& texture);
    void endEncoding();
    bool isEnded() const { return _ended; }

private:
    friend class MTLCommandBuffer;
    explicit MTLBlitCommandEncoder(std::weak_ptr<MTLCommandBuffer> owner) : _owner(std::move(owner)) {}

    std::weak_ptr<MTLCommandBuffer> _owner;
    bool _ended = false;
};

// ---------------------------------------------------------------- layer and drawables

class CAMetalLayer;

class CAMetalDrawable {
public:
    CAMetalDrawable(std::shared_ptr<MTLTexture> texture, uint64_t id) : _texture(std::move(texture)), _id(id) {}
    const std::shared_ptr<MTLTexture>& texture() const { return _texture; }
    uint64_t drawableID() const { return _id; }
    bool isPresented() const;

private:
    friend class MTLCommandBuffer;
    friend class CAMetalLayer;
    std::shared_ptr<MTLTexture> _texture;
    uint64_t _id;
    std::weak_ptr<CAMetalLayer> _layer;
    bool _presented = false;
};

class CAMetalLayer : public std::enable_shared_from_this<CAMetalLayer> {
public:
    static std::shared_ptr<CAMetalLayer> create() { return std::shared_ptr<CAMetalLayer>(new CAMetalLayer()); }

    std::shared_ptr<MTLDevice> device() const { return _device; }
    void setDevice(std::shared_ptr<MTLDevice> device) { _device = std::move(device); }
    MTLPixelFormat pixelFormat() const { return _pixelFormat; }
    void setPixelFormat(MTLPixelFormat format) { _pixelFormat = format; }
    double drawableWidth() const;
    double drawableHeight() const;
    void setDrawableSize(double width, double height);
    bool framebufferOnly() const;
    void setFramebufferOnly(bool only);

    // A texture of the layer's format and drawable size (truncated to whole pixels).
    std::shared_ptr<CAMetalDrawable> nextDrawable();

    // What reached the screen: how many drawables were presented and the last of them.
    uint64_t presentedCount() const;
    std::shared_ptr<CAMetalDrawable> lastPresented() const;

private:
    friend class MTLCommandBuffer;
    friend class CAMetalDrawable;
    CAMetalLayer() = default;
    void markPresented(const std::shared_ptr<CAMetalDrawable>& drawable);

    std::shared_ptr<MTLDevice> _device;
    MTLPixelFormat _pixelFormat = MTLPixelFormat::BGRA8Unorm;
    struct State;
    std::shared_ptr<State> _state = makeState();
    static std::shared_ptr<State> makeState();
};

// ---------------------------------------------------------------- command buffers and queue

class MTLCommandBuffer : public std::enable_shared_from_this<MTLCommandBuffer> {
public:
    using Handler = std::function<void(MTLCommandBuffer&)>;
    ~MTLCommandBuffer();

    MTLCommandBufferStatus status() const;
    // Misuse the platform would stop on (encoding after commit, a second commit, an open
    // encoder at commit, a read of a frame-buffer-only texture ...): kept for tests.
    std::vector<std::string> errors() const;

    void enqueue();
    void commit();
    void addCompletedHandler(Handler handler);
    void presentDrawable(const std::shared_ptr<CAMetalDrawable>& drawable);
    // Blocks until the buffer has run (only for tests and read-back; never on a frame).
    void waitUntilCompleted();

    std::shared_ptr<MTLRenderCommandEncoder> renderCommandEncoderWithDescriptor(const MTLRenderPassDescriptor& pass);
    std::shared_ptr<MTLBlitCommandEncoder> blitCommandEncoder();

    // Every render encoder made from this buffer, in creation order.
    std::vector<std::shared_ptr<MTLRenderCommandEncoder>> renderEncoders() const;
    std::vector<std::shared_ptr<CAMetalDrawable>> presentedDrawables() const;

    void noteError(const std::string& error);

private:
    friend class MTLCommandQueue;
    friend class MTLBlitCommandEncoder;
    struct State;
    explicit MTLCommandBuffer(std::shared_ptr<void> queueCore);
    void run();
    bool canEncode(const char* what);

    std::shared_ptr<void> _queueCore;
    std::unique_ptr<State> _s;
};

class MTLCommandQueue {
public:
    ~MTLCommandQueue();
    std::shared_ptr<MTLCommandBuffer> commandBuffer();

    // Test control over the completion thread: while held, committed buffers wait; each
    // allowed completion lets the next one in enqueue order run.
    void holdCompletions();
    void allowCompletions(size_t count);
    void resumeCompletions();
    // Committed buffers that have not run yet.
    size_t pendingCount() const;
    // Returns when every buffer committed so far has run (holds are lifted meanwhile only
    // if resumeCompletions was called).
    void waitUntilIdle() const;

private:
    friend class MTLDevice;
    MTLCommandQueue();
    static void worker(std::shared_ptr<void> core);
    std::shared_ptr<void> _core;
};

// ---------------------------------------------------------------- device

class MTLDevice : public std::enable_shared_from_this<MTLDevice> {
public:
    static std::shared_ptr<MTLDevice> create(std::string name, std::vector<int> featureSets);

    const std::string& name() const { return _name; }
    bool supportsFeatureSet(int featureSet) const;
    void setSupportedFeatureSets(std::vector<int> sets) { _featureSets = std::move(sets); }

    std::shared_ptr<MTLCommandQueue> newCommandQueue();
    std::shared_ptr<MTLBuffer> newBuffer(size_t length, uint32_t options);
    // None for an invalid format, a zero size or a cube that is not square.
    std::shared_ptr<MTLTexture> newTexture(const MTLTextureDescriptor& descriptor);
    std::shared_ptr<MTLSamplerState> newSamplerState(const MTLSamplerDescriptor& descriptor);
    std::shared_ptr<MTLDepthStencilState> newDepthStencilState(const MTLDepthStencilDescriptor& descriptor);
    std::shared_ptr<MTLLibrary> newLibraryWithSource(const std::string& source, std::string* error);
    std::shared_ptr<MTLRenderPipelineState> newRenderPipelineState(const MTLRenderPipelineDescriptor& descriptor,
                                                                   std::string* error);

    // Objects made so far, for tests that count work (a pipeline cache hit makes none).
    uint64_t createdPipelineStates() const { return _pipelineStates; }
    uint64_t createdTextures() const { return _textures; }

private:
    MTLDevice() = default;
    std::string _name;
    std::vector<int> _featureSets;
    std::atomic<uint64_t> _pipelineStates{0};
    std::atomic<uint64_t> _textures{0};
};

} // namespace zvp
