// The OpenGL ES device: start-up, frames, render states, viewport and scissor, shader
// binding, constant registers and the by-name shader values.
#include "game/engine/rendercore/RenderDevice_OpenGL.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "game/engine/base/Log.h"
#include "game/engine/rendercore/GLApi.h"
#include "game/engine/rendercore/GLEnums.h"
#include "game/engine/rendercore/GLFrameBuffer.h"
#include "game/engine/rendercore/GLShader.h"
#include "game/engine/rendercore/GLTexture.h"
#include "game/engine/rendercore/RenderResource.h"
#include "game/engine/textureloader/TextureLoaderManager.h"
#include "platform/gl/ForeignGL.h"

namespace Quelm::RenderCore {

namespace {

constexpr const char* kModule = "RenderDevice_OpenGL";

// OpenGL's own initial state, so that the first setting of each id reaches OpenGL.
constexpr int kGLInitialStates[kRenderStateCount] = {2, 1, 0, 0, 1, 1, 0, 0, 1,  0, 7, 0,
                                                     0, 0, 0, 0, 7, 0, 1, 1, 15, 0, 1};

// Answers null for a null stage, a stage without a native object and a native object of another
// type. The pointer is read back as the GLResource it was stored as; CreateVertexShader and
// CreatePixelShader cast to that type before storing.
GLShader* NativeShader(ShaderStage* shader) {
  if (shader == nullptr) return nullptr;
  auto* native = static_cast<GLResource*>(shader->GetNativeObject());
  return native != nullptr && native->GetType() == kGLShader ? static_cast<GLShader*>(native) : nullptr;
}

// A box in window pixels, x0 y0 x1 y1, as far as OpenGL's scissor lets draws and clears reach.
constexpr GLint kNoBoxLimit = 1 << 30;

// `enabled` and `box` (x, y, width, height), when given, receive OpenGL's scissor state as read.
void CurrentScissorBox(GLint out[4], bool* enabled = nullptr, GLint* box = nullptr) {
  GLint on = 0;
  GL::GetIntegerv(GL_SCISSOR_TEST, &on);
  GLint read[4] = {};
  if (box == nullptr) box = read;
  if (on != 0 || enabled != nullptr) GL::GetIntegerv(GL_SCISSOR_BOX, box);
  if (enabled != nullptr) *enabled = on != 0;
  // With the test off nothing is cut away. The corners go to plus and minus 2^30, so that taking
  // the smaller or larger corner against a real box gives the real box.
  if (on == 0) {
    out[0] = out[1] = -kNoBoxLimit;
    out[2] = out[3] = kNoBoxLimit;
    return;
  }
  out[0] = box[0];
  out[1] = box[1];
  out[2] = box[0] + box[2];
  out[3] = box[1] + box[3];
}

// Repeats OpenGL's comparison on the processor for a known stencil value. The masked reference
// stands on the left, so GL_LESS passes when it is below the stored value; the reference is first
// limited to what eight stencil bits can hold. With GL_EQUAL, reference 1, mask 255 and value 0
// the answer is false. Functions not listed, GL_ALWAYS among them, count as passing, which makes
// NarrowToStencilTouch leave the draw whole.
bool StencilTestPasses(GLint func, GLint ref, GLint mask, int value) {
  const GLuint m = GLuint(mask);
  const GLuint r = GLuint(std::clamp(ref, 0, 255)) & m;
  const GLuint v = GLuint(value) & m;
  switch (func) {
    case GL_NEVER:
      return false;
    case GL_LESS:
      return r < v;
    case GL_LEQUAL:
      return r <= v;
    case GL_GREATER:
      return r > v;
    case GL_GEQUAL:
      return r >= v;
    case GL_EQUAL:
      return r == v;
    case GL_NOTEQUAL:
      return r != v;
    default:
      return true;
  }
}

std::string GLStringOf(GLenum name) {
  const GLubyte* s = GL::GetString(name);
  return s != nullptr ? std::string(reinterpret_cast<const char*>(s)) : std::string();
}

}  // namespace

RenderDevice_OpenGL::RenderDevice_OpenGL(const DisplayModeDesc* desc)
    : staging_(new uint8_t[kBatchBytes]), batchIndices_(new uint16_t[kBatchIndices]) {
  if (desc != nullptr) {
    display_.fullscreen = desc->windowed ? 0 : 1;
    display_.width = desc->width;
    display_.height = desc->height;
    display_.colorFormat = desc->colorFormat;
    display_.depthFormat = desc->depthFormat;
    display_.sampleField = desc->sampleField;
    display_.secondFlag = desc->secondFlag;
    renderWidth_ = float(desc->width);
    renderHeight_ = float(desc->height);
  }
  std::copy(std::begin(kGLInitialStates), std::end(kGLInitialStates), states_);
  batchSource_ = staging_.get();
}

RenderDevice_OpenGL::~RenderDevice_OpenGL() {
  if (runtime_ != nullptr) Shutdown();
}

bool RenderDevice_OpenGL::Init() {
  vendor_ = GLStringOf(GL_VENDOR);
  renderer_ = GLStringOf(GL_RENDERER);
  version_ = GLStringOf(GL_VERSION);
  shadingLanguage_ = GLStringOf(GL_SHADING_LANGUAGE_VERSION);
  extensions_ = GLStringOf(GL_EXTENSIONS);
  Base::Log(kModule, Base::LOG_ERROR, "GPU: %s", renderer_.c_str());
  GLTexture::s_alwaysSetMinFilter = renderer_.find("Adreno") != std::string::npos;

  auto has = [this](const char* name) { return extensions_.find(name) != std::string::npos; };
  if (has("GL_OES_compressed_ETC1_RGB8_texture")) {
    etc1_ = true;
    Base::Log(kModule, Base::LOG_ERROR, "Support texture compress format: ETC1");
  }
  if (has("GL_EXT_texture_compression_dxt1")) {
    dxt_ = true;
    Base::Log(kModule, Base::LOG_ERROR, "Support texture compress format: DXT1");
  }
  if (has("GL_EXT_texture_compression_s3tc") || has("GL_OES_texture_compression_S3TC")) {
    dxt_ = true;
    Base::Log(kModule, Base::LOG_ERROR, "Support texture compress format: S3TC");
  }
  if (has("GL_IMG_texture_compression_pvrtc")) {
    pvrtc_ = true;
    Base::Log(kModule, Base::LOG_ERROR, "Support texture compress format: PVRTC");
  }
  if (has("GL_AMD_compressed_ATC_texture") || has("GL_ATI_texture_compression_atitc")) {
    atc_ = true;
    Base::Log(kModule, Base::LOG_ERROR, "Support texture compress format: ATITC");
  }
  if (has("GL_NV_depth_nonlinear")) {
    nonLinearDepth_ = true;
    Base::Log(kModule, Base::LOG_ERROR, "Support Nvidia nonlinear depth buffer");
  }

  shaderHolder_ = new ShaderPair();
  loaderManager_ = new TextureLoader::TextureLoaderManager();
  programCache_ = new GLCacheShaderProgram();
  environment_ = new GLCacheEnvironment();
  SetGLEnvironment(environment_);
  runtime_ = new GLRuntime();
  SetGLRuntime(runtime_);

  SetDefaultRenderStates();
  // Pixel rows in CPU memory are packed tight (a 2-pixel luminance or RGB row is not four
  // bytes long); with OpenGL's default alignment of 4 every upload would read past them.
  GL::PixelStorei(GL_UNPACK_ALIGNMENT, 1);

  targetManager_ = new RenderTargetManager(this);

  // The screen is whichever framebuffer is bound when Init runs, which on some platforms is not 0.
  // Clear and PrepareDraw compare the bound name with this one to know that they work on the
  // screen.
  GLint bound = 0;
  GL::GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  defaultFramebuffer_ = GLuint(bound);

  frameBuffer_ = new GLFrameBuffer();
  runtime_->Register(kGLFrameBuffer, "FrameBuffer", frameBuffer_);
  const int w = int(renderWidth_), h = int(renderHeight_);
  if (has("GL_EXT_packed_depth_stencil") || has("GL_OES_packed_depth_stencil")) {
    depthStencilBuffer_ = new GLRenderBuffer();
    runtime_->Register(kGLRenderBuffer, "DepthStencilBuffer", depthStencilBuffer_);
    depthStencilBuffer_->SetStorage(w, h, GL_DEPTH24_STENCIL8_OES);
  } else {
    depthBuffer_ = new GLRenderBuffer();
    runtime_->Register(kGLRenderBuffer, "DepthBuffer", depthBuffer_);
    depthBuffer_->SetStorage(w, h, nonLinearDepth_ ? GL_DEPTH_COMPONENT16_NONLINEAR_NV : GL_DEPTH_COMPONENT16);
    stencilBuffer_ = new GLRenderBuffer();
    runtime_->Register(kGLRenderBuffer, "StencilBuffer", stencilBuffer_);
    stencilBuffer_->SetStorage(w, h, GL_STENCIL_INDEX8);
  }

  const float viewport[4] = {0.0f, 0.0f, renderWidth_, renderHeight_};
  SetViewport(viewport);
  // A box larger than the render size lets everything through. At a height of 720 SetScissor turns
  // y into 720 - 0 - 4096 = -3376, and the box then ends at 720, so ScissorCoversRender holds for
  // a render size up to 4096 a side.
  const float scissor[4] = {0.0f, 0.0f, 4096.0f, 4096.0f};
  SetScissor(scissor);
  // Copies between framebuffers came with OpenGL ES 3.
  if (version_.rfind("OpenGL ES ", 0) == 0 && version_.size() > 10 && version_[10] >= '3')
    opaqueDraws_ = std::make_unique<OpaqueDrawCache>();
  zvp::SetForeignGLHook([](void* self) { static_cast<RenderDevice_OpenGL*>(self)->HandOverToForeignGL(); }, this);
  return true;
}

// Brings OpenGL to the state the engine asked for before code outside the device draws. A
// postponed depth or stencil clear is made now, since the foreign draws may read those buffers,
// and the depth test PrepareDraw may have switched off is put back.
void RenderDevice_OpenGL::HandOverToForeignGL() {
  if (environment_ == nullptr) return;
  ClearWaitingDepthStencil();
  const bool depthAsked = states_[int(RenderState::ZEnable)] != 0;
  if (glDepthTest_ != depthAsked) {
    depthAsked ? GL::Enable(GL_DEPTH_TEST) : GL::Disable(GL_DEPTH_TEST);
    glDepthTest_ = depthAsked;
  }
  // Foreign draws may write any of the screen's buffers.
  stencilTouch_.known = false;
  // Both flags describe the whole screen, and PrepareDraw would leave out a depth test on the word
  // of the first. They become true again with the next clear that covers the screen with depth 1
  // or alpha 1.
  depthAtFar_ = false;
  screenAlphaOne_ = false;
}

// Takes the device apart in the order of dependence: first the foreign hook, then the engine's
// resources, then the caches and the runtime, and the base class last. The context has to be
// current, since OpenGL objects are deleted on the way.
void RenderDevice_OpenGL::Shutdown() {
  zvp::ClearForeignGLHook(this);
  // Resources still alive give their native objects back while the runtime and the
  // caches they unregister from exist.
  if (runtime_ != nullptr) ReleaseLiveResources();
  opaqueDraws_.reset();
  programInputs_.clear();
  delete targetManager_;
  targetManager_ = nullptr;
  delete programCache_;
  programCache_ = nullptr;
  delete loaderManager_;
  loaderManager_ = nullptr;
  delete shaderHolder_;
  shaderHolder_ = nullptr;
  if (GetGLRuntime() == runtime_) SetGLRuntime(nullptr);
  delete runtime_;
  runtime_ = nullptr;
  if (GetGLEnvironment() == environment_) SetGLEnvironment(nullptr);
  delete environment_;
  environment_ = nullptr;
  delete frameBuffer_;
  frameBuffer_ = nullptr;
  delete depthBuffer_;
  depthBuffer_ = nullptr;
  delete stencilBuffer_;
  stencilBuffer_ = nullptr;
  delete depthStencilBuffer_;
  depthStencilBuffer_ = nullptr;
  batchBytes_ = 0;
  batchIndexCount_ = 0;
  batchLayout_ = nullptr;
  RenderDevice::Shutdown();
}

std::string RenderDevice_OpenGL::GetName() { return "opengl_es2"; }
void* RenderDevice_OpenGL::GetNativeHandle() { return nullptr; }
int RenderDevice_OpenGL::GetIntProperty0() { return property0_; }
int RenderDevice_OpenGL::GetIntProperty1() { return property1_; }
void RenderDevice_OpenGL::BeginScene() {}
void RenderDevice_OpenGL::EndScene() {}
void RenderDevice_OpenGL::ReservedA(int) {}
void RenderDevice_OpenGL::ReservedB(int) {}
void RenderDevice_OpenGL::ReservedC(int) {}
// Popping lifts the lock and restores nothing: the pushed pair stays bound until other shaders are
// set.
void RenderDevice_OpenGL::OnPopShaders() {}

void RenderDevice_OpenGL::GetCaps(DeviceCaps* caps) {
  if (caps == nullptr) return;
  *caps = DeviceCaps{};
  GLint v = 0;
  GL::GetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &v);
  caps->maxRenderTargetWidth = caps->maxRenderTargetHeight = v;
  GL::GetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &caps->maxTextureUnits);
  GL::GetIntegerv(GL_MAX_VERTEX_ATTRIBS, &caps->maxVertexAttributes);
  GL::GetIntegerv(GL_MAX_VARYING_VECTORS, &caps->maxVaryingVectors);
  GL::GetIntegerv(GL_MAX_TEXTURE_SIZE, &v);
  caps->maxTextureWidth = caps->maxTextureHeight = v;
  GL::GetIntegerv(GL_MAX_CUBE_MAP_TEXTURE_SIZE, &v);
  caps->maxCubeWidth = caps->maxCubeHeight = v;
  caps->maxVolumeWidth = caps->maxVolumeHeight = caps->maxVolumeDepth = -1;
  GL::GetIntegerv(GL_MAX_VERTEX_UNIFORM_VECTORS, &caps->maxVertexConstants);
  GL::GetIntegerv(GL_MAX_FRAGMENT_UNIFORM_VECTORS, &caps->maxPixelConstants);
  GLint count = 0;
  GL::GetIntegerv(GL_NUM_COMPRESSED_TEXTURE_FORMATS, &count);
  if (count > 0) {
    // GetIntegerv writes as many values as the driver reported, which may exceed the 16 copied
    // into the caps. The list is therefore sized by count, and what lies beyond the first 16 is
    // left out.
    std::vector<GLint> formats(static_cast<size_t>(count));
    GL::GetIntegerv(GL_COMPRESSED_TEXTURE_FORMATS, formats.data());
    for (int i = 0; i < count && i < 16; ++i) caps->compressedFormats[i] = formats[size_t(i)];
  }
}

void RenderDevice_OpenGL::GetDisplayMode(DisplayMode* mode) {
  if (mode != nullptr) *mode = display_;
}

void RenderDevice_OpenGL::SetDisplayMode(const DisplayMode* mode) {
  if (mode != nullptr) display_ = *mode;
}

// ---------------------------------------------------------------- frames

void RenderDevice_OpenGL::Clear(int flags, uint32_t color, float depth, int stencil) {
  if (environment_ == nullptr) return;
  FlushBatch();
  // Flag 1 clears colour, 2 depth and 4 stencil. Colour is cleared at once. A depth or stencil
  // clear of the whole screen is merely noted in waitingClear_ and made when PrepareDraw finds a
  // draw that uses those buffers, or at the latest in Present, so repeated full clears fold into
  // one.
  GLbitfield depthStencil = ((flags & 2) ? GL_DEPTH_BUFFER_BIT : 0u) | ((flags & 4) ? GL_STENCIL_BUFFER_BIT : 0u);
  if (depthStencil != 0) {
    const GLuint bound = BoundFramebuffer();
    if (bound == defaultFramebuffer_ && ScissorCoversRender()) {
      // The whole screen: this clear replaces whatever a waiting one would have written.
      WaitingClear& w = waitingClear_;
      // One waiting clear is held at a time, so one meant for another framebuffer is made before
      // its record is overwritten.
      if (w.bits != 0 && w.framebuffer != bound) ClearWaitingDepthStencil();
      // Bits add up: a depth clear followed by a stencil clear waits as one clear with both
      // values, and a repeated depth clear just replaces the depth.
      w.bits |= depthStencil;
      w.framebuffer = bound;
      if (flags & 2) w.depth = depth;
      if (flags & 4) w.stencil = stencil;
      GL::GetIntegerv(GL_SCISSOR_BOX, w.box);
      if (flags & 2) {
        // At depth 1 nothing lies behind the stored value, which later lets PrepareDraw leave out
        // a GL_LEQUAL test.
        depthAtFar_ = depth >= 1.0f;
        depthAtFarFramebuffer_ = bound;
      }
      if (flags & 4) {
        StencilTouch& t = stencilTouch_;
        t.known = true;
        t.framebuffer = bound;
        // The stencil now counts as holding one value throughout clearBox. Eight bits are kept of
        // it, so 256 counts as 0, and the touched box is emptied because no draw has written
        // since.
        t.clearValue = stencil & 0xFF;
        CurrentScissorBox(t.clearBox);
        t.box[0] = t.box[1] = t.box[2] = t.box[3] = 0;
      }
      depthStencil = 0;
    } else {
      // Part of a buffer: the waiting clear goes first, then this one as it is asked.
      if (waitingClear_.bits != 0 && waitingClear_.framebuffer == bound) ClearWaitingDepthStencil();
      if ((flags & 2) && bound == depthAtFarFramebuffer_ && depth < 1.0f) depthAtFar_ = false;
      if (flags & 4) {
        if (stencilTouch_.known && stencilTouch_.framebuffer == bound) {
          GLint box[4];
          CurrentScissorBox(box);
          GrowStencilTouch(box);
        } else {
          // Another framebuffer may share the screen's stencil storage.
          stencilTouch_.known = false;
        }
      }
    }
  }
  if (flags & 1) {
    // Alpha is the top byte: 0xFF000000 counts as 1, 0x80FFFFFF does not. An opaque clear of part
    // of the screen leaves the flag as it was, since it neither fills the rest nor spoils it.
    const bool alphaOne = (color >> 24) == 0xFFu;
    if (BoundFramebuffer() == defaultFramebuffer_) {
      if (alphaOne && ScissorCoversRender())
        screenAlphaOne_ = true;
      else if (!alphaOne)
        screenAlphaOne_ = false;
    }
  }
  // glClear obeys the write masks, so a mask the caller closed would make it skip the buffer. The
  // masks are opened for the buffers being cleared and put back afterwards; where nothing differs
  // SetRenderState returns without a call.
  int colorWrite = 0, zWrite = 0, stencilWrite = 0;
  GetRenderState(RenderState::ColorWriteEnable, &colorWrite);
  GetRenderState(RenderState::ZWriteEnable, &zWrite);
  GetRenderState(RenderState::StencilWriteMask, &stencilWrite);
  GLbitfield bits = 0;
  if (flags & 1) {
    environment_->SetClearColor(color);
    SetRenderState(RenderState::ColorWriteEnable, 15);
    bits |= GL_COLOR_BUFFER_BIT;
  }
  if (depthStencil & GL_DEPTH_BUFFER_BIT) {
    environment_->SetClearDepth(depth);
    SetRenderState(RenderState::ZWriteEnable, 1);
    bits |= GL_DEPTH_BUFFER_BIT;
  }
  if (depthStencil & GL_STENCIL_BUFFER_BIT) {
    environment_->SetClearStencil(stencil);
    SetRenderState(RenderState::StencilWriteMask, 255);
    bits |= GL_STENCIL_BUFFER_BIT;
  }
  if (bits != 0) GL::Clear(bits);
  SetRenderState(RenderState::ColorWriteEnable, colorWrite);
  SetRenderState(RenderState::ZWriteEnable, zWrite);
  SetRenderState(RenderState::StencilWriteMask, stencilWrite);
}

GLuint RenderDevice_OpenGL::BoundFramebuffer() const {
  GLint bound = 0;
  GL::GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  return GLuint(bound);
}

// Works on the flipped rectangle that SetScissor stores, with its origin at the bottom left. At
// 1280 by 720 the box 0 0 1280 720 covers the render area, while 0 1 1280 719 misses the lowest
// row.
bool RenderDevice_OpenGL::ScissorCoversRender() const {
  return scissor_[0] <= 0.0f && scissor_[1] <= 0.0f && scissor_[0] + scissor_[2] >= renderWidth_ &&
         scissor_[1] + scissor_[3] >= renderHeight_;
}

void RenderDevice_OpenGL::ClearWaitingDepthStencil() {
  WaitingClear& w = waitingClear_;
  if (w.bits == 0 || environment_ == nullptr) return;
  const GLbitfield bits = w.bits;
  w.bits = 0;
  const GLuint bound = BoundFramebuffer();
  if (bound != w.framebuffer) GL::BindFramebuffer(GL_FRAMEBUFFER, w.framebuffer);
  GLint box[4] = {};
  GL::GetIntegerv(GL_SCISSOR_BOX, box);
  const bool otherBox = !std::equal(box, box + 4, w.box);
  if (otherBox) GL::Scissor(w.box[0], w.box[1], w.box[2], w.box[3]);
  const bool depthMaskOff = (bits & GL_DEPTH_BUFFER_BIT) && states_[int(RenderState::ZWriteEnable)] == 0;
  const bool stencilMaskPart = (bits & GL_STENCIL_BUFFER_BIT) && states_[int(RenderState::StencilWriteMask)] != 255;
  if (bits & GL_DEPTH_BUFFER_BIT) environment_->SetClearDepth(w.depth);
  if (bits & GL_STENCIL_BUFFER_BIT) environment_->SetClearStencil(w.stencil);
  // The masks are changed in OpenGL directly. SetRenderState would call FlushBatch in the middle
  // of this clear and would alter the recorded states, which have to stay as the engine set them.
  if (depthMaskOff) GL::DepthMask(GL_TRUE);
  if (stencilMaskPart) GL::StencilMask(255);
  GL::Clear(bits);
  if (depthMaskOff) GL::DepthMask(GL_FALSE);
  if (stencilMaskPart) GL::StencilMask(GLuint(states_[int(RenderState::StencilWriteMask)]));
  if (otherBox) GL::Scissor(box[0], box[1], box[2], box[3]);
  if (bound != w.framebuffer) GL::BindFramebuffer(GL_FRAMEBUFFER, bound);
}

// Runs before a draw and spares OpenGL work that cannot change the pixels: it may leave out the
// depth test, makes a waiting clear if the draw uses the buffers, and narrows the scissor for
// stencil tests. FinishDraw has to follow the draw. alphaOne says that the draw writes alpha 1.
void RenderDevice_OpenGL::PrepareDraw(bool alphaOne) {
  const bool depthAsked = states_[int(RenderState::ZEnable)] != 0;
  const bool depthWrites = states_[int(RenderState::ZWriteEnable)] != 0;
  const bool stencilTest = states_[int(RenderState::StencilEnable)] != 0;
  GLuint bound = 0;
  bool boundRead = false;
  auto boundNow = [&]() {
    if (!boundRead) bound = BoundFramebuffer();
    boundRead = true;
    return bound;
  };
  bool depthTest = depthAsked;
  if (depthAsked && !depthWrites) {
    // The test can go when it cannot reject a pixel: with GL_ALWAYS, or with GL_LEQUAL against a
    // buffer that holds 1 throughout, as window depth does not exceed 1. GL_LESS stays on, because
    // a fragment at depth 1 fails it. Draws that write depth keep the test, since OpenGL writes no
    // depth while it is disabled.
    const unsigned func = GLEnumLookup(kRowCompareFunc, states_[int(RenderState::ZFunc)]);
    if (func == GL_ALWAYS || (func == GL_LEQUAL && depthAtFar_ && boundNow() == depthAtFarFramebuffer_))
      depthTest = false;
  }
  if ((depthTest || stencilTest) && waitingClear_.bits != 0 && boundNow() == waitingClear_.framebuffer)
    ClearWaitingDepthStencil();
  // The first draw that writes depth ends the far state. With the test off nothing is written, so
  // the state then survives even if the write mask is open.
  if (depthTest && depthWrites && depthAtFar_ && boundNow() == depthAtFarFramebuffer_) depthAtFar_ = false;
  if (depthTest != glDepthTest_) {
    depthTest ? GL::Enable(GL_DEPTH_TEST) : GL::Disable(GL_DEPTH_TEST);
    glDepthTest_ = depthTest;
  }
  // Bit 8 of the colour mask is alpha. With it closed the draw leaves the screen's alpha alone,
  // and the flag stays.
  if (screenAlphaOne_ && !alphaOne && (states_[int(RenderState::ColorWriteEnable)] & 8) != 0 &&
      boundNow() == defaultFramebuffer_)
    screenAlphaOne_ = false;
  if (stencilTest) NarrowToStencilTouch(boundNow());
}

// Limits a stencil-tested draw to the pixels where it can matter. After a full clear,
// stencilTouch_ remembers the cleared value and a box around what has been written since. A draw
// that rejects the cleared value can be cut down to that box; one that may pass there and writes
// the stencil makes the box grow, or ends the tracking when its reach is unknown.
void RenderDevice_OpenGL::NarrowToStencilTouch(GLuint bound) {
  StencilTouch& t = stencilTouch_;
  struct Face {
    GLenum func, ref, mask, fail, depthFail, pass, writeMask;
  };
  static constexpr Face kFaces[2] = {
      {GL_STENCIL_FUNC, GL_STENCIL_REF, GL_STENCIL_VALUE_MASK, GL_STENCIL_FAIL, GL_STENCIL_PASS_DEPTH_FAIL,
       GL_STENCIL_PASS_DEPTH_PASS, GL_STENCIL_WRITEMASK},
      {GL_STENCIL_BACK_FUNC, GL_STENCIL_BACK_REF, GL_STENCIL_BACK_VALUE_MASK, GL_STENCIL_BACK_FAIL,
       GL_STENCIL_BACK_PASS_DEPTH_FAIL, GL_STENCIL_BACK_PASS_DEPTH_PASS, GL_STENCIL_BACK_WRITEMASK},
  };
  const bool tracked = t.known && bound == t.framebuffer;
  bool rejectsCleared = tracked;
  bool writes = false;
  // Front and back faces have their own stencil settings and a draw may hold both, so both must
  // reject the cleared value for the draw to be cut, and a write by either counts.
  for (const Face& face : kFaces) {
    GLint func = 0, ref = 0, mask = 0, fail = 0, depthFail = 0, pass = 0, writeMask = 0;
    GL::GetIntegerv(face.func, &func);
    GL::GetIntegerv(face.ref, &ref);
    GL::GetIntegerv(face.mask, &mask);
    GL::GetIntegerv(face.fail, &fail);
    GL::GetIntegerv(face.depthFail, &depthFail);
    GL::GetIntegerv(face.pass, &pass);
    GL::GetIntegerv(face.writeMask, &writeMask);
    // GL_KEEP on failure is needed too: a rejected pixel whose fail operation wrote something
    // would still change. With the stencil cleared to 0, GL_EQUAL against reference 1 rejects it,
    // while GL_NOTEQUAL passes and ends the shortcut.
    if (fail != GL_KEEP || StencilTestPasses(func, ref, mask, t.clearValue)) rejectsCleared = false;
    if ((writeMask & 0xFF) != 0 && (fail != GL_KEEP || depthFail != GL_KEEP || pass != GL_KEEP)) writes = true;
  }
  if (rejectsCleared) {
    // Outside the box every pixel the caller's scissor lets through holds the cleared value,
    // which this draw's test rejects and keeps: the draw can change nothing there.
    GLint caller[4];
    bool on = false;
    CurrentScissorBox(caller, &on, callerScissor_);
    // Beyond the cleared box the stencil values are unknown, so a scissor that reaches past it
    // leaves the draw whole. With the scissor test off both now and at the clear, the two boxes
    // are equally unbounded and the draw can still be narrowed.
    if (caller[0] < t.clearBox[0] || caller[1] < t.clearBox[1] || caller[2] > t.clearBox[2] ||
        caller[3] > t.clearBox[3])
      return;
    scissorWasOff_ = !on;
    // The draw keeps the overlap of the caller's box and the touched one: 0 0 1280 720 with 100
    // 100 300 200 leaves a scissor at 100 100 of size 200 by 100.
    const GLint x0 = std::max(caller[0], t.box[0]), y0 = std::max(caller[1], t.box[1]);
    const GLint x1 = std::min(caller[2], t.box[2]), y1 = std::min(caller[3], t.box[3]);
    if (scissorWasOff_) GL::Enable(GL_SCISSOR_TEST);
    if (x0 < x1 && y0 < y1) {
      GL::Scissor(x0, y0, x1 - x0, y1 - y0);
    } else {
      // No overlap means that the draw can change nothing. A box of size zero turns its pixels
      // away, while swapped corners would give a negative size, which OpenGL refuses.
      GL::Scissor(0, 0, 0, 0);
    }
    scissorNarrowed_ = true;
    return;
  }
  if (!writes || !t.known) return;
  const float* ndc = GetStencilWriteBound();
  // Another framebuffer may share the screen's stencil storage.
  if (ndc == nullptr || !tracked || !std::all_of(ndc, ndc + 4, [](float v) { return std::isfinite(v); })) {
    // Without a usable bound the draw may write anywhere, so nothing is known of the stencil until
    // the next clear of the whole screen.
    t.known = false;
    return;
  }
  GLint viewport[4] = {};
  GL::GetIntegerv(GL_VIEWPORT, viewport);
  // Clipping keeps every fragment inside the viewport; a pixel more on each side covers the
  // rounding of positions that a shader computes in another order.
  auto window = [](float v, GLint origin, GLint size) {
    return double(origin) + (double(std::clamp(v, -1.0f, 1.0f)) + 1.0) * 0.5 * double(size);
  };
  // Lower edges round down and upper ones up, then one pixel is added outside. On a viewport 1280
  // wide, -0.5 to 0.5 gives 320 to 960 and so 319 to 961. A box too large costs some speed, one
  // too small would drop pixels.
  const GLint box[4] = {GLint(std::floor(window(ndc[0], viewport[0], viewport[2]))) - 1,
                        GLint(std::floor(window(ndc[1], viewport[1], viewport[3]))) - 1,
                        GLint(std::ceil(window(ndc[2], viewport[0], viewport[2]))) + 1,
                        GLint(std::ceil(window(ndc[3], viewport[1], viewport[3]))) + 1};
  GrowStencilTouch(box);
}

void RenderDevice_OpenGL::GrowStencilTouch(const GLint* box) {
  StencilTouch& t = stencilTouch_;
  if (box[0] >= box[2] || box[1] >= box[3]) return;
  // An empty box is replaced and not merged. Merging 0 0 0 0 with 100 100 200 200 would give 0 0
  // 200 200 and pull in the screen's corner.
  if (t.box[0] >= t.box[2] || t.box[1] >= t.box[3]) {
    std::copy(box, box + 4, t.box);
    return;
  }
  t.box[0] = std::min(t.box[0], box[0]);
  t.box[1] = std::min(t.box[1], box[1]);
  t.box[2] = std::max(t.box[2], box[2]);
  t.box[3] = std::max(t.box[3], box[3]);
}

// Undoes the narrowing of the last PrepareDraw and does nothing after a draw that was not
// narrowed. Left out, the small box would also cut later draws and clears.
void RenderDevice_OpenGL::FinishDraw() {
  if (!scissorNarrowed_) return;
  scissorNarrowed_ = false;
  GL::Scissor(callerScissor_[0], callerScissor_[1], callerScissor_[2], callerScissor_[3]);
  if (scissorWasOff_) GL::Disable(GL_SCISSOR_TEST);
}

void RenderDevice_OpenGL::Present() {
  FlushBatch();
  ClearWaitingDepthStencil();
  if (opaqueDraws_ != nullptr) opaqueDraws_->EndFrame();
  // Between frames OpenGL holds the depth test as asked.
  const bool depthAsked = states_[int(RenderState::ZEnable)] != 0;
  if (environment_ != nullptr && glDepthTest_ != depthAsked) {
    depthAsked ? GL::Enable(GL_DEPTH_TEST) : GL::Disable(GL_DEPTH_TEST);
    glDepthTest_ = depthAsked;
  }
  if (environment_ != nullptr) {
    environment_->SetEnabledAttributes(nullptr, 0);
    environment_->Reset(false);
  }
  if (runtime_ != nullptr) runtime_->ReleasePending();
}

// There are three cases. With a context the old one is gone, and what is known of its state and
// objects is forgotten. With neither a context nor resync nothing more is done. With resync the
// same context lives on, and the recorded states are sent to it again in case other code changed
// them.
bool RenderDevice_OpenGL::ResetStates(void* context, bool resync) {
  // What the device was asked to clear reaches OpenGL before the device forgets it.
  ClearWaitingDepthStencil();
  if (context != nullptr) {
    waitingClear_ = WaitingClear{};
    stencilTouch_.known = false;
    depthAtFar_ = false;
    screenAlphaOne_ = false;
    screenFormatFramebuffer_ = ~0u;
    programInputs_.clear();
    if (opaqueDraws_ != nullptr) opaqueDraws_->Abandon();
    if (runtime_ != nullptr)
      for (int type = 0; type < kGLResourceTypes; ++type)
        for (GLResource* r : runtime_->GetRegistered(type)) r->OnContextReset();
    return true;
  }
  if (!resync) return true;
  int saved[kRenderStateCount];
  std::copy(std::begin(states_), std::end(states_), saved);
  // SetRenderState sends just what differs from the record, so the record goes back to the initial
  // values and the saved ones are then set against it.
  std::copy(std::begin(kGLInitialStates), std::end(kGLInitialStates), states_);
  // ApplyRenderState skips a cull face it believes is set already; -1 makes it send the next one.
  lastCullFace_ = -1;
  for (int id = 0; id < kRenderStateCount; ++id) SetRenderState(RenderState(id), saved[id]);
  // Sent outside the loop as well, because PrepareDraw switches this test without changing the
  // record.
  glDepthTest_ = saved[int(RenderState::ZEnable)] != 0;
  glDepthTest_ ? GL::Enable(GL_DEPTH_TEST) : GL::Disable(GL_DEPTH_TEST);
  GLint box[4] = {};
  GL::GetIntegerv(GL_VIEWPORT, box);
  if (box[0] != GLint(viewport_[0]) || box[1] != GLint(viewport_[1]) || box[2] != GLint(viewport_[2]) ||
      box[3] != GLint(viewport_[3]))
    GL::Viewport(GLint(viewport_[0]), GLint(viewport_[1]), GLsizei(viewport_[2]), GLsizei(viewport_[3]));
  GL::GetIntegerv(GL_SCISSOR_BOX, box);
  if (box[0] != GLint(scissor_[0]) || box[1] != GLint(scissor_[1]) || box[2] != GLint(scissor_[2]) ||
      box[3] != GLint(scissor_[3])) {
    GL::Enable(GL_SCISSOR_TEST);
    GL::Scissor(GLint(scissor_[0]), GLint(scissor_[1]), GLsizei(scissor_[2]), GLsizei(scissor_[3]));
  }
  GL::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (environment_ != nullptr) environment_->Reset(true);
  if (runtime_ != nullptr) runtime_->ResetAll();
  return true;
}

// ---------------------------------------------------------------- render states

void RenderDevice_OpenGL::GetRenderState(RenderState state, int* value) { GetRenderState(int(state), value); }
void RenderDevice_OpenGL::SetRenderState(RenderState state, int value) { SetRenderState(int(state), value); }

void RenderDevice_OpenGL::GetRenderState(int state, int* value) {
  if (value != nullptr && state >= 0 && state < kRenderStateCount) *value = states_[state];
}

void RenderDevice_OpenGL::SetRenderState(int state, int value) {
  if (state < 0 || state >= kRenderStateCount || states_[state] == value) return;
  // Draws waiting in the batch were made under the old value. They have to go out before the
  // record changes, because PrepareDraw reads states_ when a draw is made.
  FlushBatch();
  const int previous = states_[state];
  states_[state] = value;
  ApplyRenderState(state, previous, value);
}

// Translates one engine state into OpenGL calls. A value that looks up as kGLNone has no OpenGL
// counterpart; the call is then left out and OpenGL keeps its former setting, while states_
// already holds the value asked for.
void RenderDevice_OpenGL::ApplyRenderState(int id, int previous, int value) {
  auto enable = [](GLenum cap, bool on) { on ? GL::Enable(cap) : GL::Disable(cap); };
  switch (RenderState(id)) {
    case RenderState::CullMode: {
      if (value == 0) {
        GL::Disable(GL_CULL_FACE);
        break;
      }
      if (previous == 0) GL::Enable(GL_CULL_FACE);
      const unsigned face = GLEnumLookup(kRowCullMode, value);
      // OpenGL remembers the face while culling is disabled, so going from one mode to 0 and back
      // needs the enable alone.
      if (face == kGLNone || face == 0 || value == lastCullFace_) break;
      GL::CullFace(face);
      lastCullFace_ = value;
      break;
    }
    case RenderState::ZEnable:
      enable(GL_DEPTH_TEST, value != 0);
      glDepthTest_ = value != 0;
      break;
    case RenderState::AlphaBlendEnable:
      enable(GL_BLEND, value != 0);
      break;
    case RenderState::StencilEnable:
      enable(GL_STENCIL_TEST, value != 0);
      break;
    case RenderState::ZFunc: {
      const unsigned func = GLEnumLookup(kRowCompareFunc, value);
      if (func != kGLNone) GL::DepthFunc(func);
      break;
    }
    case RenderState::ZWriteEnable:
      GL::DepthMask(value != 0 ? GL_TRUE : GL_FALSE);
      break;
    case RenderState::SrcBlend:
    case RenderState::DestBlend: {
      // OpenGL takes both factors in one call. The changed one is already in states_, because
      // SetRenderState stores before it applies, and the other is read from there too; the stencil
      // operations and function below work the same way.
      const unsigned src = GLEnumLookup(kRowBlendFactor, states_[int(RenderState::SrcBlend)]);
      const unsigned dst = GLEnumLookup(kRowBlendFactor, states_[int(RenderState::DestBlend)]);
      if (src != kGLNone && dst != kGLNone) GL::BlendFunc(src, dst);
      break;
    }
    case RenderState::StencilFail:
    case RenderState::StencilZFail:
    case RenderState::StencilPass: {
      const unsigned fail = GLEnumLookup(kRowStencilOp, states_[int(RenderState::StencilFail)]);
      const unsigned zfail = GLEnumLookup(kRowStencilOp, states_[int(RenderState::StencilZFail)]);
      const unsigned pass = GLEnumLookup(kRowStencilOp, states_[int(RenderState::StencilPass)]);
      if (fail != kGLNone && zfail != kGLNone && pass != kGLNone) GL::StencilOp(fail, zfail, pass);
      break;
    }
    case RenderState::StencilFunc:
    case RenderState::StencilRef:
    case RenderState::StencilMask: {
      const unsigned func = GLEnumLookup(kRowCompareFunc, states_[int(RenderState::StencilFunc)]);
      if (func != kGLNone)
        GL::StencilFunc(func, states_[int(RenderState::StencilRef)], GLuint(states_[int(RenderState::StencilMask)]));
      break;
    }
    case RenderState::StencilWriteMask:
      GL::StencilMask(GLuint(value));
      break;
    case RenderState::ColorWriteEnable:
      // Bits 1, 2, 4 and 8 are red, green, blue and alpha: 15 writes all four, 7 leaves alpha
      // alone.
      GL::ColorMask((value & 1) ? GL_TRUE : GL_FALSE, (value & 2) ? GL_TRUE : GL_FALSE,
                    (value & 4) ? GL_TRUE : GL_FALSE, (value & 8) ? GL_TRUE : GL_FALSE);
      break;
    default:
      break;  // kept only
  }
}

// ---------------------------------------------------------------- viewport and scissor

const float* RenderDevice_OpenGL::GetViewport() { return viewport_; }
const float* RenderDevice_OpenGL::GetScissor() { return scissor_; }

void RenderDevice_OpenGL::SetViewport(const float* rect) {
  if (rect == nullptr) return;
  viewport_[0] = rect[0];
  // The engine counts y from the top, OpenGL from the bottom. At a height of 720, y 100 and height
  // 200 give 720 - 100 - 200 = 420.
  viewport_[1] = renderHeight_ - rect[1] - rect[3];
  viewport_[2] = rect[2];
  viewport_[3] = rect[3];
  GLint box[4] = {};
  GL::GetIntegerv(GL_VIEWPORT, box);
  const GLint want[4] = {GLint(viewport_[0]), GLint(viewport_[1]), GLint(viewport_[2]), GLint(viewport_[3])};
  // The comparison is with OpenGL's own viewport, which other code may have set. An equal one
  // needs no flush, so draws on both sides can stay in one batch.
  if (std::equal(want, want + 4, box)) return;
  FlushBatch();
  GL::Viewport(want[0], want[1], want[2], want[3]);
}

void RenderDevice_OpenGL::SetScissor(const float* rect) {
  if (rect == nullptr) return;
  scissor_[0] = rect[0];
  scissor_[1] = renderHeight_ - rect[1] - rect[3];
  scissor_[2] = rect[2];
  scissor_[3] = rect[3];
  GLint box[4] = {};
  GL::GetIntegerv(GL_SCISSOR_BOX, box);
  const GLint want[4] = {GLint(scissor_[0]), GLint(scissor_[1]), GLint(scissor_[2]), GLint(scissor_[3])};
  if (std::equal(want, want + 4, box)) return;
  FlushBatch();
  GL::Enable(GL_SCISSOR_TEST);
  GL::Scissor(want[0], want[1], want[2], want[3]);
}

// ---------------------------------------------------------------- shader binding

VertexShader* RenderDevice_OpenGL::GetVertexShader() { return shaderHolder_ != nullptr ? shaderHolder_->vs : nullptr; }
PixelShader* RenderDevice_OpenGL::GetPixelShader() { return shaderHolder_ != nullptr ? shaderHolder_->ps : nullptr; }
ShaderPair RenderDevice_OpenGL::GetShaders() { return shaderHolder_ != nullptr ? *shaderHolder_ : ShaderPair{}; }

void RenderDevice_OpenGL::SetVertexShader(VertexShader* vs) {
  // While the lock holds, the call is dropped without a sign to the caller. Init creates both
  // runtime_ and shaderHolder_ and Shutdown ends both, so testing the first covers the second.
  if (IsShaderLocked() || runtime_ == nullptr) return;
  runtime_->SetVertexShader(NativeShader(vs));
  shaderHolder_->vs = vs;
}

void RenderDevice_OpenGL::ResetVertexShader() {
  if (IsShaderLocked() || runtime_ == nullptr || shaderHolder_->vs == nullptr) return;
  runtime_->SetVertexShader(nullptr);
  shaderHolder_->vs = nullptr;
}

void RenderDevice_OpenGL::SetPixelShader(PixelShader* ps) {
  if (IsShaderLocked() || runtime_ == nullptr) return;
  runtime_->SetPixelShader(NativeShader(ps));
  shaderHolder_->ps = ps;
}

void RenderDevice_OpenGL::ResetPixelShader() {
  if (IsShaderLocked() || runtime_ == nullptr || shaderHolder_->ps == nullptr) return;
  runtime_->SetPixelShader(nullptr);
  shaderHolder_->ps = nullptr;
}

void RenderDevice_OpenGL::SetShaders(VertexShader* vs, PixelShader* ps) {
  if (shaderHolder_ == nullptr || (shaderHolder_->vs == vs && shaderHolder_->ps == ps)) return;
  FlushBatch();
  GLShader* nvs = NativeShader(vs);
  GLShader* nps = NativeShader(ps);
  // A program needs both stages. If either has no native shader the former program stays bound,
  // and the recorded pair is not changed.
  if (nvs == nullptr || nps == nullptr) return;
  GLShaderProgram* program = programCache_->GetProgram(nvs, nps);
  environment_->UseProgram(program->GetGLName());
  runtime_->SetProgram(program);
  SetVertexShader(vs);
  SetPixelShader(ps);
}

void RenderDevice_OpenGL::SetShaderPair(const ShaderPair* pair) {
  if (pair != nullptr) SetShaders(pair->vs, pair->ps);
}

// ---------------------------------------------------------------- constant registers

void RenderDevice_OpenGL::SetConstantsFromFloats(int stage, int reg, const float* values, int count) {
  if (runtime_ == nullptr || values == nullptr || count < 1) return;
  count = std::min(count, 1024);
  // Rounded up to whole registers: 5 floats take (5 + 3) / 4 = 2, and the second holds the fifth
  // value and three zeros.
  const int registers = (count + 3) / 4;
  for (int r = 0; r < registers; ++r)
    for (int c = 0; c < 4; ++c) {
      const int i = r * 4 + c;
      staging4_[r][c] = i < count ? values[i] : 0.0f;
    }
  runtime_->SetConstants(reg, registers, staging4_, stage == kStageVertex);
}

void RenderDevice_OpenGL::SetShaderConstantB(int stage, int reg, const bool* values, int count) {
  if (values == nullptr) return;
  // Keeps the loop inside the local array. A negative count becomes 0, which
  // SetConstantsFromFloats then ignores.
  count = std::clamp(count, 0, 1024);
  float converted[1024];
  for (int i = 0; i < count; ++i) converted[i] = values[i] ? 1.0f : 0.0f;
  SetConstantsFromFloats(stage, reg, converted, count);
}

void RenderDevice_OpenGL::SetShaderConstantI(int stage, int reg, const int* values, int count) {
  if (values == nullptr) return;
  count = std::clamp(count, 0, 1024);
  float converted[1024];
  for (int i = 0; i < count; ++i) converted[i] = float(values[i]);
  SetConstantsFromFloats(stage, reg, converted, count);
}

void RenderDevice_OpenGL::SetShaderConstantF(int stage, int reg, const float* values, int count) {
  if (values == nullptr) return;
  // Sixteen floats are taken for a matrix and transposed, so values[1] lands in the second
  // register's first place. Four separate vectors sent in one call of 16 would be transposed as
  // well; other lengths go through in their own order.
  if (count == 16) {
    float transposed[16];
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) transposed[c * 4 + r] = values[r * 4 + c];
    SetConstantsFromFloats(stage, reg, transposed, 16);
    return;
  }
  SetConstantsFromFloats(stage, reg, values, count);
}

void RenderDevice_OpenGL::SetShaderConstantVector(int stage, int reg, const float* vec4) {
  if (vec4 == nullptr || runtime_ == nullptr) return;
  const float v[1][4] = {{vec4[0], vec4[1], vec4[2], vec4[3]}};
  runtime_->SetConstants(reg, 1, v, stage == kStageVertex);
}

void RenderDevice_OpenGL::SetShaderConstantMatrix(int stage, int reg, const float* m) {
  if (m == nullptr || runtime_ == nullptr) return;
  float v[4][4];
  for (int i = 0; i < 4; ++i) {
    v[i][0] = m[i];
    v[i][1] = m[i + 4];
    v[i][2] = m[i + 8];
    v[i][3] = m[i + 12];
  }
  runtime_->SetConstants(reg, 4, v, stage == kStageVertex);
}

void RenderDevice_OpenGL::SetTexture(int stage, int sampler, Texture* texture, const SamplerState* state) {
  if (runtime_ != nullptr) runtime_->SetSampler(sampler, texture, state, stage == kStageVertex);
}

// ---------------------------------------------------------------- values by name

void RenderDevice_OpenGL::SetUniformBool(ShaderStage* shader, const char* name, bool value, int* found) {
  const float v = value ? 1.0f : 0.0f;
  SetUniformFloat(shader, name, v, found);
}

void RenderDevice_OpenGL::SetUniformInt(ShaderStage* shader, const char* name, int value, int* found) {
  SetUniformFloat(shader, name, float(value), found);
}

void RenderDevice_OpenGL::SetUniformFloat(ShaderStage* shader, const char* name, float value, int* found) {
  GLShader* native = NativeShader(shader);
  // A stage without a native shader returns before found is written, so the caller has to set it
  // beforehand.
  if (native == nullptr || runtime_ == nullptr) return;
  const bool ok = runtime_->SetShaderUniform(native, name, 1, &value);
  if (found != nullptr) *found = ok ? 1 : 0;
}

void RenderDevice_OpenGL::SetUniformVector(ShaderStage* shader, const char* name, const float* vec4, int* found) {
  GLShader* native = NativeShader(shader);
  if (native == nullptr || runtime_ == nullptr || vec4 == nullptr) return;
  const bool ok = runtime_->SetShaderUniform(native, name, 4, vec4);
  if (found != nullptr) *found = ok ? 1 : 0;
}

void RenderDevice_OpenGL::SetUniformMatrix(ShaderStage* shader, const char* name, const float* m, int* found) {
  GLShader* native = NativeShader(shader);
  if (native == nullptr || runtime_ == nullptr || m == nullptr) return;
  float t[16];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) t[c * 4 + r] = m[r * 4 + c];
  const bool ok = runtime_->SetShaderUniform(native, name, 16, t);
  if (found != nullptr) *found = ok ? 1 : 0;
}

void RenderDevice_OpenGL::SetUniformTexture(ShaderStage* shader, const char* name, TextureBinding* binding, int* found,
                                            int* slot) {
  GLShader* native = NativeShader(shader);
  if (native == nullptr || runtime_ == nullptr) return;
  Texture* texture = binding != nullptr ? binding->texture : nullptr;
  const SamplerState* state = binding != nullptr ? &binding->state : nullptr;
  const bool ok = runtime_->SetShaderTexture(native, name, texture, state, slot);
  if (found != nullptr) *found = ok ? 1 : 0;
}

// ---------------------------------------------------------------- shaders

bool RenderDevice_OpenGL::CreateVertexShader(VertexShader* vs, const char* source, int length) {
  // A stage that already has a native object is refused, because storing a second one would lose
  // the first.
  if (vs == nullptr || vs->GetNativeObject() != nullptr || runtime_ == nullptr) return false;
  auto* shader = new GLShader();
  if (!shader->SetSource(kGLVertexShader, source, length)) {
    delete shader;
    return false;
  }
  vs->SetNativeObject(static_cast<GLResource*>(shader));
  runtime_->Register(kGLShader, vs->GetName(), shader);
  return true;
}

bool RenderDevice_OpenGL::CreatePixelShader(PixelShader* ps, const char* source, int length) {
  if (ps == nullptr || ps->GetNativeObject() != nullptr || runtime_ == nullptr) return false;
  auto* shader = new GLShader();
  if (!shader->SetSource(kGLFragmentShader, source, length)) {
    delete shader;
    return false;
  }
  ps->SetNativeObject(static_cast<GLResource*>(shader));
  runtime_->Register(kGLShader, ps->GetName(), shader);
  return true;
}

bool RenderDevice_OpenGL::DeclarePixelAlpha(PixelShader* ps, int colorIndex, int samplerRegister) {
  GLShader* shader = NativeShader(ps);
  if (shader == nullptr) return false;
  shader->SetAlphaSource(colorIndex, samplerRegister);
  return true;
}

// The runtime and the program cache may hold pointers to the shader, so both let go of it before
// it is deleted. Either may be null. The stage's pointer is cleared last, which makes a second
// destroy do nothing and lets the stage be created anew.
static void DestroyNativeShader(ShaderStage* stage, GLRuntime* runtime, GLCacheShaderProgram* cache) {
  GLShader* shader = NativeShader(stage);
  if (shader == nullptr) return;
  if (runtime != nullptr) {
    runtime->Unregister(kGLShader, shader);
    runtime->ForgetShader(shader);
  }
  if (cache != nullptr) cache->ReleaseShader(shader);
  delete shader;
  stage->SetNativeObject(nullptr);
}

void RenderDevice_OpenGL::DestroyVertexShader(VertexShader* vs) {
  if (vs == nullptr) return;
  // Draws still pending may need its program.
  if (NativeShader(vs) != nullptr) FlushBatch();
  // A destroyed stage must not stay recorded: a new one at the same address could look like the
  // current pair, and SetShaders would return without binding its program.
  if (shaderHolder_ != nullptr && shaderHolder_->vs == vs) shaderHolder_->vs = nullptr;
  DestroyNativeShader(vs, runtime_, programCache_);
}

void RenderDevice_OpenGL::DestroyPixelShader(PixelShader* ps) {
  if (ps == nullptr) return;
  if (NativeShader(ps) != nullptr) FlushBatch();
  if (shaderHolder_ != nullptr && shaderHolder_->ps == ps) shaderHolder_->ps = nullptr;
  DestroyNativeShader(ps, runtime_, programCache_);
}

}  // namespace Quelm::RenderCore

Quelm::RenderCore::RenderDevice* CreateOpenGLRenderDevice(const Quelm::RenderCore::DisplayModeDesc* desc) {
  return new Quelm::RenderCore::RenderDevice_OpenGL(desc);
}
