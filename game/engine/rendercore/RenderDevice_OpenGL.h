#pragma once
// The render device over OpenGL ES 2.0, in the context the application shell creates.

#include <GLES2/gl2.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/engine/rendercore/GLCache.h"
#include "game/engine/rendercore/OpaqueDrawCache.h"
#include "game/engine/rendercore/RenderDevice.h"

namespace Quelm::TextureLoader {
class TextureLoaderManager;
}

namespace Quelm::RenderCore {

class GLShader;
class GLShaderProgram;
class GLFrameBuffer;
class GLRenderBuffer;
class GLBuffer;
class RenderTargetManager;

// An input layout's native attribute table.
struct GLInputLayoutTable {
  struct Record {
    GLint count = 0;
    GLenum type = 0;
    GLboolean normalized = GL_FALSE;
    GLsizei stride = 0;
    int offset = 0;
    int usage = 0;
    int usageIndex = 0;
  };
  Record records[16];
  int count = 0;
};

class RenderDevice_OpenGL : public RenderDevice {
 public:
  explicit RenderDevice_OpenGL(const DisplayModeDesc* desc);
  ~RenderDevice_OpenGL() override;

  ZV_RENDER_DEVICE_OPERATIONS(ZV_RD_OVERRIDE)
  void Shutdown() override;

  static bool CompileShader(GLShader* shader);
  static bool LinkProgram(GLShaderProgram* program, GLShader* vs, GLShader* ps);

  void FlushBatch();
  void AddToBatch(InputLayout* layout, GLenum mode, const void* vertices, int vertexCount);

  // Support found by the extension probe.
  bool SupportsETC1() const { return etc1_; }
  bool SupportsDXT() const { return dxt_; }
  bool SupportsPVRTC() const { return pvrtc_; }
  bool SupportsATC() const { return atc_; }
  bool SupportsNonLinearDepth() const { return nonLinearDepth_; }
  const std::string& GetRendererString() const { return renderer_; }
  const std::string& GetExtensions() const { return extensions_; }

  GLuint GetDefaultFramebuffer() const { return defaultFramebuffer_; }
  // The screen's framebuffer was re-created (a new GL name): targets are left for it.
  void SetDefaultFramebuffer(GLuint name) {
    defaultFramebuffer_ = name;
    stencilTouch_.known = false;
    screenAlphaOne_ = false;
  }
  GLFrameBuffer* GetEngineFramebuffer() const { return frameBuffer_; }
  GLRenderBuffer* GetDepthStencilBuffer() const { return depthStencilBuffer_; }
  GLRenderBuffer* GetDepthBuffer() const { return depthBuffer_; }
  GLRenderBuffer* GetStencilBuffer() const { return stencilBuffer_; }
  float GetRenderWidth() const { return renderWidth_; }
  float GetRenderHeight() const { return renderHeight_; }
  void SetRenderSize(float width, float height) {
    stencilTouch_.known = false;
    renderWidth_ = width;
    renderHeight_ = height;
  }
  GLRuntime* GetRuntime() const { return runtime_; }
  GLCacheEnvironment* GetEnvironment() const { return environment_; }
  GLCacheShaderProgram* GetProgramCache() const { return programCache_; }
  TextureLoader::TextureLoaderManager* GetTextureLoaderManager() const { return loaderManager_; }
  RenderTargetManager* GetRenderTargetManager() const { return targetManager_; }
  int GetBatchIndexCount() const { return batchIndexCount_; }
  // Opaque draws that frames repeat are made by copying their kept pixels (OpaqueDrawCache.h)
  // where the context can copy between framebuffers; tests turn it off to compare.
  static bool s_keepOpaqueDraws;
  OpaqueDrawCache* GetOpaqueDrawCache() const { return opaqueDraws_.get(); }
  // Told by the one who draws with a pixel shader: its output alpha is the vertex colour's
  // (that COLOR usage index) times the texture's on that sampler register (1 without one).
  // False for a shader that is not created.
  bool DeclarePixelAlpha(PixelShader* shader, int colorIndex, int samplerRegister);
  int GetBatchBytes() const { return batchBytes_; }
  const uint16_t* GetBatchIndices() const { return batchIndices_.get(); }

  // The layout pointers of one vertex source (a native buffer, or caller memory when null).
  void BindVertexSource(GLInputLayoutTable* table, GLBuffer* buffer, const uint8_t* memory);
  // Depth and stencil storage for a render target of the given size.
  void SizeDepthStencil(int width, int height);
  void AttachDepthStencil();

 private:
  void ApplyRenderState(int id, int previous, int value);
  void SetConstantsFromFloats(int stage, int reg, const float* values, int count);
  // Right before each OpenGL draw: the depth test OpenGL really runs, and the screen's
  // waiting depth and stencil clear when the draw tests against them. `alphaOne`: every
  // fragment of the draw has alpha 1.
  void PrepareDraw(bool alphaOne = false);
  // Right after each OpenGL draw: the caller's scissor box back where PrepareDraw narrowed it.
  void FinishDraw();
  void NarrowToStencilTouch(GLuint bound);
  void GrowStencilTouch(const GLint* box);
  // What the batch's fragments' alpha does under "source alpha, one minus source alpha"
  // blending, where the bound pixel shader declares how its alpha is formed.
  enum class BatchAlpha { kMixed, kTransparent, kOpaque };
  // From the colours of the vertices drawn (the indices given, or the vertex range) in
  // `vertices` (`vertexBytes` long) and the texture the bound pixel shader samples.
  BatchAlpha ClassifyAlpha(InputLayout* layout, const uint8_t* vertices, int vertexBytes, const uint16_t* indices,
                           int indexCount, int firstVertex, int vertexCount) const;
  // Whether a draw of that alpha is left out, drawn unblended, or writes alpha too.
  struct AlphaPlan {
    bool skip = false, alphaOne = false, unblended = false, fullMask = false;
  };
  AlphaPlan PlanAlpha(BatchAlpha alpha) const;
  void ApplyAlphaPlan(const AlphaPlan& plan, bool before);
  // The batch's indexed draw, about to be made with OpenGL's state as it stands: whether its
  // pixels depend on nothing the screen held before (see OpaqueDrawCache.h), and then
  // everything OpenGL makes them from, in `key`.
  struct DrawnVertices {
    GLenum mode = GL_TRIANGLES;
    InputLayout* layout = nullptr;
    const uint8_t* vertices = nullptr;  // the copy of the vertex source, `vertexBytes` long
    int vertexBytes = 0;
    const uint16_t* indices = nullptr;  // null: the vertex range from `firstVertex`
    int indexCount = 0;
    int firstVertex = 0, vertexCount = 0;
  };
  bool DescribeOpaqueDraw(const AlphaPlan& plan, const DrawnVertices& drawn, std::vector<uint8_t>* key);
  // Makes `draw`, or copies its kept pixels when it is an opaque draw frames repeat.
  void DrawOrCopy(const AlphaPlan& plan, const DrawnVertices& drawn, const std::function<void()>& draw);
  // The active uniforms of a linked program (by link), and its active attribute count.
  struct ProgramInputs {
    uint64_t linkId = 0;
    GLint attributes = 0;
    struct Uniform {
      GLint location = -1;
      int components = 0;
      bool integer = false;  // ints, booleans and samplers
      bool sampler = false;
    };
    std::vector<Uniform> uniforms;
  };
  const ProgramInputs* InputsOf(const GLShaderProgram* program);
  void ClearWaitingDepthStencil();
  void HandOverToForeignGL();
  GLuint BoundFramebuffer() const;
  bool ScissorCoversRender() const;

  int property0_ = 512;
  int property1_ = 1;
  DisplayMode display_;
  float renderWidth_ = 0.0f;
  float renderHeight_ = 0.0f;
  std::string vendor_, renderer_, version_, shadingLanguage_, extensions_;
  bool etc1_ = false, dxt_ = false, pvrtc_ = false, atc_ = false, nonLinearDepth_ = false;
  ShaderPair* shaderHolder_ = nullptr;
  GLRuntime* runtime_ = nullptr;
  TextureLoader::TextureLoaderManager* loaderManager_ = nullptr;
  RenderTargetManager* targetManager_ = nullptr;
  GLCacheShaderProgram* programCache_ = nullptr;
  GLCacheEnvironment* environment_ = nullptr;
  float viewport_[4] = {0, 0, 0, 0};
  float scissor_[4] = {0, 0, 0, 0};
  int states_[kRenderStateCount];
  int lastCullFace_ = -1;
  GLuint defaultFramebuffer_ = 0;
  GLFrameBuffer* frameBuffer_ = nullptr;
  GLRenderBuffer* depthStencilBuffer_ = nullptr;
  GLRenderBuffer* depthBuffer_ = nullptr;
  GLRenderBuffer* stencilBuffer_ = nullptr;

  // A software rasteriser pays per pixel for a depth test and per tile for a depth and
  // stencil clear, even where they cannot change a pixel. A whole-screen depth and stencil
  // clear waits until a draw on the screen tests depth or stencil, and a depth test that
  // every fragment passes is not given to OpenGL: the function "always" without depth
  // writes, or "less or equal" without depth writes while the screen's depth still holds
  // the far value of a clear. The device's own rule: none of it is seen outside the device.
  // A waiting clear reaches OpenGL before Present ends the frame, before ResetStates
  // forgets it, and before GL code outside the device runs (the exported GL forwarders
  // call HandOverToForeignGL first), which also gives OpenGL the depth test as asked and
  // forgets what the device knew of the screen's depth, stencil and alpha.
  struct WaitingClear {
    GLbitfield bits = 0;
    float depth = 1.0f;
    int stencil = 0;
    GLuint framebuffer = 0;
    GLint box[4] = {0, 0, 0, 0};
  };
  WaitingClear waitingClear_;

  // Inside `clearBox`, the screen's stencil keeps the value of its last whole-screen clear
  // outside `box` (window pixels, x0 y0 x1 y1, empty when x0 >= x1). A draw whose stencil
  // test fails on that value and keeps the stencil where it fails cannot change a pixel
  // outside `box`, so OpenGL gets the caller's scissor narrowed to it for that draw: the
  // shadows' darkening quad covers the screen but passes only where a volume counted, and
  // the rasteriser would visit every block of the screen to find that out. Stencil writes
  // grow `box` by the bound their caller gives, or make it unknown without one.
  struct StencilTouch {
    bool known = false;
    GLuint framebuffer = 0;
    int clearValue = 0;
    GLint clearBox[4] = {0, 0, 0, 0};
    GLint box[4] = {0, 0, 0, 0};
  };
  StencilTouch stencilTouch_;
  bool scissorNarrowed_ = false;
  bool scissorWasOff_ = false;
  GLint callerScissor_[4] = {0, 0, 0, 0};
  bool depthAtFar_ = false;
  GLuint depthAtFarFramebuffer_ = 0;
  bool glDepthTest_ = false;  // what OpenGL has enabled
  // The software rasteriser writes a colour mask without alpha by reading and merging every
  // pixel, where a full mask only stores. The screen's alpha holds 1 everywhere after a
  // whole-screen clear of alpha 1 until a draw of another alpha may reach it, and a draw of
  // alpha 1 alone may then write alpha too: the same pixels, at the cost of a store.
  bool screenAlphaOne_ = false;

  // The user-pointer batch.
  static constexpr int kBatchBytes = 65536;
  static constexpr int kBatchIndices = 65536;
  std::unique_ptr<uint8_t[]> staging_;
  std::unique_ptr<uint16_t[]> batchIndices_;
  const uint8_t* batchSource_ = nullptr;
  int batchBytes_ = 0;
  int batchIndexCount_ = 0;
  GLenum batchMode_ = GL_POINTS;
  InputLayout* batchLayout_ = nullptr;

  std::unique_ptr<OpaqueDrawCache> opaqueDraws_;
  std::vector<uint8_t> opaqueKey_;
  std::vector<ProgramInputs> programInputs_;
  GLuint screenFormatFramebuffer_ = ~0u;
  GLint screenAlphaBits_ = -1;  // OpaqueDrawCache::EightBitColourAlpha() of the screen

  // Staging for the register conversions.
  float staging4_[1024][4];
};

}  // namespace Quelm::RenderCore
