#pragma once
// The render vocabulary shared by every device, resource and caller: render states,
// compare/blend/stencil enumerations, sampler states, primitive types, vertex
// declarations, texture-format codes and shader stages.

#include <cstddef>
#include <cstdint>

namespace Quelm::RenderCore {

class Texture;
class VertexBuffer;
class IndexBuffer;
class VertexShader;
class PixelShader;
class ShaderStage;
class InputLayout;

// Render-state ids. The unnamed ids are stored and returned only.
enum class RenderState : int {
  Kept0 = 0,
  Kept1 = 1,
  CullMode = 2,
  ZEnable = 3,
  ZFunc = 4,
  ZWriteEnable = 5,
  AlphaTestEnable = 6,
  AlphaBlendEnable = 7,
  SrcBlend = 8,
  DestBlend = 9,
  AlphaFunc = 10,
  AlphaRef = 11,
  StencilEnable = 12,
  StencilFail = 13,
  StencilZFail = 14,
  StencilPass = 15,
  StencilFunc = 16,
  StencilRef = 17,
  StencilMask = 18,
  StencilWriteMask = 19,
  ColorWriteEnable = 20,
  Kept21 = 21,
  Kept22 = 22,
};
inline constexpr int kRenderStateCount = 23;

// Values SetDefaultRenderStates writes, by id.
inline constexpr int kDefaultRenderStates[kRenderStateCount] = {2, 1, 2, 1, 3, 1, 0,   0,   4,  5, 7, 0,
                                                                0, 0, 0, 0, 7, 0, 255, 255, 15, 0, 1};

enum CullModeValue : int { CullNone = 0, CullBack = 1, CullFront = 2 };

enum class CompareFunc : int {
  Never = 0,
  Less = 1,
  Equal = 2,
  LessEqual = 3,
  Greater = 4,
  NotEqual = 5,
  GreaterEqual = 6,
  Always = 7,
};

enum class BlendFactor : int {
  Zero = 0,
  One = 1,
  SrcColor = 2,
  InvSrcColor = 3,
  SrcAlpha = 4,
  InvSrcAlpha = 5,
  DestAlpha = 6,
  InvDestAlpha = 7,
  DestColor = 8,
  InvDestColor = 9,
};

enum class StencilOp : int {
  Keep = 0,
  Zero = 1,
  Replace = 2,
  IncrSat = 3,
  DecrSat = 4,
  Invert = 5,
  Incr = 6,
  Decr = 7,
};

// Texture filter: 0 and 1 nearest, 2 and 3 linear.
enum TextureFilter : int { FilterNone = 0, FilterPoint = 1, FilterLinear = 2, FilterAnisotropic = 3 };
// Address modes 3 and 4 have no OpenGL counterpart.
enum TextureAddress : int {
  AddressWrap = 0,
  AddressMirror = 1,
  AddressClamp = 2,
  AddressBorder = 3,
  AddressMirrorOnce = 4
};

struct SamplerState {
  int32_t minFilter = FilterLinear;
  int32_t magFilter = FilterLinear;
  int32_t mipFilter = FilterLinear;
  int32_t addressU = AddressClamp;
  int32_t addressV = AddressClamp;
  int32_t addressW = AddressClamp;
  int32_t extra = 0;

  bool operator==(const SamplerState&) const = default;
};

enum class PrimitiveType : int {
  PointList = 0,
  LineList = 1,
  LineStrip = 2,
  TriangleList = 3,
  TriangleStrip = 4,
  TriangleFan = 5,
};

// Vertices needed for n primitives of a type; 0 for a type outside 0..5.
constexpr int VertexCountFromPrimitives(PrimitiveType type, int n) {
  switch (type) {
    case PrimitiveType::PointList:
      return n;
    case PrimitiveType::LineList:
      return 2 * n;
    case PrimitiveType::LineStrip:
      return n + 1;
    case PrimitiveType::TriangleList:
      return 3 * n;
    case PrimitiveType::TriangleStrip:
      return n + 2;
    case PrimitiveType::TriangleFan:
      return n + 2;
  }
  return 0;
}

enum DeclType : int32_t {
  DECLTYPE_FLOAT1 = 0,
  DECLTYPE_FLOAT2 = 1,
  DECLTYPE_FLOAT3 = 2,
  DECLTYPE_FLOAT4 = 3,
  DECLTYPE_COLOR = 4,
  DECLTYPE_UBYTE4 = 5,
  DECLTYPE_SHORT2 = 6,
  DECLTYPE_SHORT4 = 7,
  DECLTYPE_UBYTE4N = 8,
  DECLTYPE_SHORT2N = 9,
  DECLTYPE_SHORT4N = 10,
  DECLTYPE_USHORT2N = 11,
  DECLTYPE_USHORT4N = 12,
  DECLTYPE_UDEC3 = 13,
  DECLTYPE_DEC3N = 14,
  DECLTYPE_FLOAT16_2 = 15,
  DECLTYPE_FLOAT16_4 = 16,
  DECLTYPE_UNUSED = 17,
};
inline constexpr int kDeclTypeCount = 18;
inline constexpr int kDeclTypeSize[kDeclTypeCount] = {4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 8, 4, 8, 12, 12, 4, 8, 0};
constexpr int DeclTypeSize(int type) { return type >= 0 && type < kDeclTypeCount ? kDeclTypeSize[type] : 0; }

enum DeclUsage : int32_t {
  DECLUSAGE_POSITION = 0,
  DECLUSAGE_BLENDWEIGHT = 1,
  DECLUSAGE_BLENDINDICES = 2,
  DECLUSAGE_NORMAL = 3,
  DECLUSAGE_PSIZE = 4,
  DECLUSAGE_TEXCOORD = 5,
  DECLUSAGE_TANGENT = 6,
  DECLUSAGE_BINORMAL = 7,
  DECLUSAGE_8 = 8,
  DECLUSAGE_COLOR = 9,
  DECLUSAGE_FOG = 10,
  DECLUSAGE_11 = 11,
  DECLUSAGE_12 = 12,
};
inline constexpr int kDeclUsageCount = 13;
// Semantic keywords of the shader annotations; null for the unnamed usages.
inline constexpr const char* kDeclUsageNames[kDeclUsageCount] = {
    "POSITION", "BLENDWEIGHT", "BLENDINDICES", "NORMAL", "PSIZE", "TEXCOORD", "TANGENT",
    "BINORMAL", nullptr,       "COLOR",        "FOG",    nullptr, nullptr};

struct VertexElement {
  int32_t stream;  // 0..2; 255 ends an array
  int32_t offset;
  int32_t type;  // DeclType
  int32_t method;
  int32_t usage;  // DeclUsage
  int32_t usageIndex;
};
inline constexpr int32_t kVertexElementEndStream = 255;
inline constexpr VertexElement kVertexElementEnd = {255, 0, DECLTYPE_UNUSED, 0, 0, 0};
constexpr bool IsEndElement(const VertexElement& e) { return e.stream == kVertexElementEndStream; }

// Texture-format codes 1..38; 39 stands for an image format without a code.
using TextureFormat = int;
inline constexpr int kTextureFormatNoCode = 39;
inline constexpr int kTextureFormatTableSize = 40;
// Bits per pixel by code (index 0 and 39 have none).
inline constexpr int kTextureFormatBits[kTextureFormatTableSize] = {0,  // 0 invalid
                                                                    24, 32, 32, 16, 16, 16, 16, 8,  32, 32,   // 1..10
                                                                    32, 64, 8,  4,  8,  8,  8,  8,  16, 32,   // 11..20
                                                                    32, 32, 16, 32, 16, 32, 64, 32, 64, 128,  // 21..30
                                                                    2,  4,  2,  4,  4,  4,  8,  8,            // 31..38
                                                                    0};                                       // 39
// The CommonTextureFormat the OpenGL device pairs with a code when uploading an image; -1 none.
inline constexpr int kTextureFormatLoaderId[kTextureFormatTableSize] = {
    -1, 4,  5,  -1, 1,  -1, 2,  3,  0,  -1, -1,  // 0..10
    -1, 6,  -1, 7,  -1, 8,  -1, 9,  -1, -1,      // 11..20
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,      // 21..30
    10, 11, 12, 13, 14, 15, 16, 17,              // 31..38
    -1};
constexpr bool IsValidTextureFormat(int code) { return code >= 1 && code <= 39; }
constexpr int TextureFormatBits(int code) {
  return code >= 0 && code < kTextureFormatTableSize ? kTextureFormatBits[code] : 0;
}
constexpr int TextureFormatBytes(int code) { return (TextureFormatBits(code) + 7) / 8; }
constexpr bool IsDXTFormat(int code) { return code >= 14 && code <= 18; }
// Code paired with a CommonTextureFormat id; 39 when none.
constexpr int TextureFormatFromLoaderId(int loaderId) {
  for (int code = 1; code <= 38; ++code)
    if (kTextureFormatLoaderId[code] == loaderId) return code;
  return kTextureFormatNoCode;
}
// CommonTextureFormat paired with a code; 18 (the no-format marker) when none.
constexpr int LoaderIdFromTextureFormat(int code) {
  int id = code >= 0 && code < kTextureFormatTableSize ? kTextureFormatLoaderId[code] : -1;
  return id < 0 ? 18 : id;
}

// Shader stage numbers of the constant and texture operations.
enum ShaderStageKind : int { kStageVertex = 0, kStagePixel = 1 };

struct ShaderPair {
  VertexShader* vs = nullptr;
  PixelShader* ps = nullptr;
};

struct DisplayModeDesc {
  int colorFormat = 0;
  int depthFormat = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  void* nativeLayer = nullptr;
  uint8_t windowed = 0;
  uint8_t secondFlag = 0;
  int sampleField = 0;
};

struct DisplayMode {
  uint8_t fullscreen = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  int colorFormat = 0;
  int depthFormat = 0;
  int sampleField = 0;
  uint8_t secondFlag = 0;
};

struct DeviceCaps {
  int32_t maxRenderTargetWidth;
  int32_t maxRenderTargetHeight;
  int32_t maxTextureUnits;
  int32_t maxVertexAttributes;
  int32_t maxVaryingVectors;
  int32_t maxTextureWidth;
  int32_t maxTextureHeight;
  int32_t maxCubeWidth;
  int32_t maxCubeHeight;
  int32_t maxVolumeWidth;
  int32_t maxVolumeHeight;
  int32_t maxVolumeDepth;
  int32_t maxVertexConstants;
  int32_t maxPixelConstants;
  int32_t compressedFormats[16];
};

struct RenderTargetDesc {
  Texture* colors[4] = {nullptr, nullptr, nullptr, nullptr};
  Texture* depthStencil = nullptr;
};

// Entries 0..3 are vertex buffers, entry 6 the index buffer; each with one more word.
struct DrawRecordEntry {
  void* buffer = nullptr;
  uint32_t word = 0;
};
struct DrawRecord {
  DrawRecordEntry entries[7];
  uint32_t startIndex = 0;
  uint32_t indexCount = 0;
  uint32_t firstVertex = 0;
  uint32_t vertexCount = 0;
  VertexBuffer* GetVertexBuffer(int i) const { return static_cast<VertexBuffer*>(entries[i].buffer); }
  IndexBuffer* GetIndexBuffer() const { return static_cast<IndexBuffer*>(entries[6].buffer); }
};

// A material's texture parameter: the texture and the sampler state it is sampled with.
struct TextureBinding {
  SamplerState state;
  Texture* texture = nullptr;
};

}  // namespace Quelm::RenderCore
