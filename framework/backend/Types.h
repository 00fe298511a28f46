/*
 * Supplies the vocabulary that callers and the Metal classes share: callers fill descriptors built
 * from these enumerations, and the backend translates them to Metal's own values. Some numbers
 * serve as more than labels: pixel formats index a size table, and cube faces select a texture
 * slice. The default member values describe a plain state, such as a linear, clamped sampler or
 * blending that is off. Textures and program states appear as raw pointers, which these records do
 * not own.
 */
#pragma once
// The backend's plain values: enumerations, descriptors and the records of shader
// reflection. Numbers are fixed: callers store them.
#include <cstdint>
#include <string>
#include <vector>

namespace WyxExtension::Backend {

enum class BufferUsage : uint32_t { STATIC = 0, DYNAMIC = 1 };
// Stored, never interpreted here.
enum class BufferType : uint32_t { VERTEX = 0, INDEX = 1 };

enum class TextureType : uint32_t { TEXTURE_2D = 0, TEXTURE_CUBE = 1 };
enum class TextureUsage : uint32_t { READ = 0, WRITE = 1, RENDER_TARGET = 2 };
// The order matches Metal's cube slices, because the value is passed as the slice of an upload.
enum class TextureCubeFace : uint32_t { POSITIVE_X = 0, NEGATIVE_X, POSITIVE_Y, NEGATIVE_Y, POSITIVE_Z, NEGATIVE_Z };

// Values 0 to 24 index the size table in TextureMTL.cpp, and Utils::toMTLPixelFormat switches on
// the number. A new format must be added to both; one that toMTLPixelFormat maps to 0 gets no
// Metal texture.
enum class PixelFormat : int32_t {
    NONE = -1,
    AUTO = 0,
    BGRA8888 = 1,
    RGBA8888 = 2,
    RGB888 = 3,
    RGB565 = 4,
    A8 = 5,
    I8 = 6,
    AI88 = 7,
    RGBA4444 = 8,
    RGB5A1 = 9,
    PVRTC4 = 10,
    PVRTC4A = 11,
    PVRTC2 = 12,
    PVRTC2A = 13,
    ETC = 14,
    S3TC_DXT1 = 15,
    S3TC_DXT3 = 16,
    S3TC_DXT5 = 17,
    ATC_RGB = 18,
    ATC_EXPLICIT_ALPHA = 19,
    ATC_INTERPOLATED_ALPHA = 20,
    MTL_B5G6R5 = 21,
    MTL_BGR5A1 = 22,
    MTL_ABGR4 = 23,
    D24S8 = 24,
};

// The order matters: filterMode groups 0 to 2 as nearest and 3 to 5 as linear by number.
enum class SamplerFilter : uint32_t {
    NEAREST = 0,
    NEAREST_MIPMAP_NEAREST = 1,
    NEAREST_MIPMAP_LINEAR = 2,
    LINEAR = 3,
    LINEAR_MIPMAP_LINEAR = 4,
    LINEAR_MIPMAP_NEAREST = 5,
    // Keeps the filter the texture already has; on a new texture that is nearest.
    DONT_CARE = 6,
};
// DONT_CARE keeps the mode in force, which on a new texture is clamp to edge.
enum class SamplerAddressMode : uint32_t { REPEAT = 0, MIRROR_REPEAT = 1, CLAMP_TO_EDGE = 2, DONT_CARE = 3 };

struct SamplerDescriptor {
    SamplerFilter magFilter = SamplerFilter::LINEAR;
    SamplerFilter minFilter = SamplerFilter::LINEAR;
    SamplerAddressMode sAddressMode = SamplerAddressMode::CLAMP_TO_EDGE;
    SamplerAddressMode tAddressMode = SamplerAddressMode::CLAMP_TO_EDGE;
};

struct TextureDescriptor {
    TextureType textureType = TextureType::TEXTURE_2D;
    PixelFormat textureFormat = PixelFormat::RGBA8888;
    TextureUsage textureUsage = TextureUsage::READ;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 0; // not read by this backend
    SamplerDescriptor samplerDescriptor;
};

enum class ShaderStage : uint32_t { VERTEX = 0, FRAGMENT = 1, VERTEX_AND_FRAGMENT = 2 };

// Built-in uniform and attribute slots of a shader module.
enum class Uniform : uint32_t {
    MVP_MATRIX = 0,
    TEXTURE = 1,
    TEXTURE1 = 2,
    UNUSED_3 = 3,
    UNUSED_4 = 4,
    TEXT_COLOR = 5,
    EFFECT_TYPE = 6,
    EFFECT_COLOR = 7,
    // Not a slot: it sizes the location array in ShaderModuleMTL, so it must stay one above the
    // last slot.
    UNIFORM_MAX = 8,
};
enum class Attribute : uint32_t {
    POSITION = 0,
    COLOR = 1,
    TEXCOORD = 2,
    UNUSED_3 = 3,
    UNUSED_4 = 4,
    UNUSED_5 = 5,
    ATTRIBUTE_MAX = 6,
};

// 0 to 29 are the built-in programs; 30 is a program of the caller's own.
using ProgramType = int32_t;
// The first number after the built-in range, hence equal to kBuiltinProgramCount; the two must
// move together if a built-in program is added.
constexpr ProgramType kProgramTypeCustom = 30;
constexpr ProgramType kBuiltinProgramCount = 30;

enum class CullMode : uint32_t { NONE = 0, BACK = 1, FRONT = 2 };
enum class Winding : uint32_t { CLOCK_WISE = 0, COUNTER_CLOCK_WISE = 1 };
enum class PrimitiveType : uint32_t { POINT = 0, LINE = 1, LINE_STRIP = 2, TRIANGLE = 3, TRIANGLE_STRIP = 4 };
enum class IndexFormat : uint32_t { U_SHORT = 0, U_INT = 1 };

enum class VertexFormat : uint32_t {
    FLOAT4 = 0,
    FLOAT3 = 1,
    FLOAT2 = 2,
    FLOAT = 3,
    INT4 = 4,
    INT3 = 5,
    INT2 = 6,
    INT = 7,
    USHORT4 = 8,
    USHORT2 = 9,
    UBYTE4 = 10,
};

enum class BlendOperation : uint32_t { ADD = 0, SUBTRACT = 1, RESERVE_SUBTRACT = 2 };
enum class BlendFactor : uint32_t {
    ZERO = 0,
    ONE = 1,
    SRC_COLOR = 2,
    ONE_MINUS_SRC_COLOR = 3,
    SRC_ALPHA = 4,
    ONE_MINUS_SRC_ALPHA = 5,
    DST_COLOR = 6,
    ONE_MINUS_DST_COLOR = 7,
    DST_ALPHA = 8,
    ONE_MINUS_DST_ALPHA = 9,
    CONSTANT_ALPHA = 10,
    SRC_ALPHA_SATURATE = 11,
    ONE_MINUS_CONSTANT_ALPHA = 12,
    BLEND_COLOR = 13,
};
// Channel bits of a colour write mask; combinations are ORed.
enum ColorWriteMask : uint32_t {
    COLOR_WRITE_NONE = 0,
    COLOR_WRITE_RED = 1,
    COLOR_WRITE_GREEN = 2,
    COLOR_WRITE_BLUE = 4,
    COLOR_WRITE_ALPHA = 8,
    COLOR_WRITE_ALL = 15,
};

enum class CompareFunction : uint32_t {
    NEVER = 0,
    LESS = 1,
    LESS_EQUAL = 2,
    GREATER = 3,
    GREATER_EQUAL = 4,
    EQUAL = 5,
    NOT_EQUAL = 6,
    ALWAYS = 7,
};
enum class StencilOperation : uint32_t {
    KEEP = 0,
    ZERO = 1,
    REPLACE = 2,
    INVERT = 3,
    INCREMENT_WRAP = 4,
    DECREMENT_WRAP = 5
};

// Capabilities a caller may ask the device information about.
enum class FeatureType : uint32_t {
    ETC1 = 0,
    S3TC = 1,
    AMD_COMPRESSED_ATC = 2,
    PVRTC = 3,
    IMG_FORMAT_BGRA8888 = 4,
    DISCARD_FRAMEBUFFER = 5,
    PACKED_DEPTH_STENCIL = 6,
    VAO = 7,
    MAPBUFFER = 8,
    DEPTH24 = 9,
    ASTC = 10,
};

// Declared but not defined here: TextureMTL.h includes this header, and a pointer needs no more
// than the name.
class TextureBackend;

// The attachments are non-owning pointers, so the textures must stay alive while a descriptor that
// refers to them is in use.
struct RenderPassDescriptor {
    float depthClearValue = 0.0f;
    float stencilClearValue = 0.0f;
    float colorClearValue[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool usesColorAttachment = true;
    bool depthTestEnabled = false;
    bool stencilTestEnabled = false;
    bool clearsColor = false;
    bool clearsDepth = false;
    bool clearsStencil = false;
    TextureBackend* depthTexture = nullptr;
    TextureBackend* stencilTexture = nullptr;
    TextureBackend* colorTexture = nullptr;

    bool operator==(const RenderPassDescriptor& o) const;
    bool operator!=(const RenderPassDescriptor& o) const { return !(*this == o); }
};

struct BlendDescriptor {
    uint32_t writeMask = COLOR_WRITE_ALL;
    bool blendEnabled = false;
    BlendOperation rgbBlendOperation = BlendOperation::ADD;
    BlendOperation alphaBlendOperation = BlendOperation::ADD;
    // ONE for the source and ZERO for the destination under ADD yield the source colour unchanged,
    // so switching on blendEnabled alone still overwrites the target.
    BlendFactor sourceRGBBlendFactor = BlendFactor::ONE;
    BlendFactor destinationRGBBlendFactor = BlendFactor::ZERO;
    BlendFactor sourceAlphaBlendFactor = BlendFactor::ONE;
    BlendFactor destinationAlphaBlendFactor = BlendFactor::ZERO;
};

class ProgramState;

struct PipelineDescriptor {
    ProgramState* programState = nullptr;
    BlendDescriptor blendDescriptor;
};

struct StencilDescriptor {
    StencilOperation stencilFailureOperation = StencilOperation::KEEP;
    StencilOperation depthFailureOperation = StencilOperation::KEEP;
    StencilOperation depthStencilPassOperation = StencilOperation::KEEP;
    CompareFunction stencilCompareFunction = CompareFunction::ALWAYS;
    // A mask of 0 selects no bits; together with ALWAYS and KEEP above, the defaults leave the
    // stencil buffer unchanged.
    uint32_t readMask = 0;
    uint32_t writeMask = 0;

    bool operator==(const StencilDescriptor& o) const;
    bool operator!=(const StencilDescriptor& o) const { return !(*this == o); }
};

struct DepthStencilDescriptor {
    CompareFunction depthCompareFunction = CompareFunction::LESS;
    bool depthWriteEnabled = false;
    bool depthTestEnabled = false;
    bool stencilTestEnabled = false;
    StencilDescriptor backFaceStencil;
    StencilDescriptor frontFaceStencil;
};

// One uniform or texture of a translated shader.
struct UniformInfo {
    int elementCount = 0;
    int location = 0;       // byte offset in the stage's uniform buffer, or a texture's binding index
    unsigned basicType = 0; // 0 float, 1 int, 2 bool
    bool isArray = false;
    unsigned byteSize = 0;
    unsigned bufferOffset = 0;
    bool isMatrix = false;
    bool widensVec3 = false;
};

struct AttributeBindInfo {
    std::string attributeName;
    // Stays -1 until a location is filled in.
    int location = -1;
    int size = 0;
    int type = 0;
};

struct UniformLocation {
    int location[2] = {-1, -1}; // vertex, fragment
    ShaderStage shaderStage = ShaderStage::VERTEX;

    // Compares the same three values that the hash below is built from, so equal records hash
    // alike.
    bool operator==(const UniformLocation& o) const {
        return shaderStage == o.shaderStage && location[0] == o.location[0] && location[1] == o.location[1];
    }
    // The record is its own hasher.
    std::size_t operator()(const UniformLocation& u) const {
        // The shifts are done on unsigned values because a location may be -1. Locations {3, 5} in
        // the vertex stage give 5 << 8 = 1280, 3 << 4 = 48 and 0, ORed to 1328. The parts overlap
        // once the vertex location reaches 16, so different records may share a hash and equality
        // has to decide.
        int64_t a = int64_t(int32_t(uint32_t(u.location[1]) << 8));
        int64_t b = int64_t(int32_t(uint32_t(u.location[0]) << 4));
        int64_t c = int64_t(uint32_t(u.shaderStage) & 15u);
        return std::size_t(uint64_t(a) | uint64_t(b) | uint64_t(c));
    }
};

} // namespace WyxExtension::Backend
