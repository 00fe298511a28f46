// The OpenGL ES device's render targets: colour textures and depth surfaces attached to
// the engine framebuffer, saved and restored around drawing into them.
#include "game/engine/base/Log.h"
#include "game/engine/rendercore/GLApi.h"
#include "game/engine/rendercore/GLFrameBuffer.h"
#include "game/engine/rendercore/GLTexture.h"
#include "game/engine/rendercore/RenderDevice_OpenGL.h"

namespace Quelm::RenderCore {

namespace {

// Asks the driver anew on each call. size starts at 0, so if the query writes nothing, both
// creators below refuse every positive size.
GLint MaxRenderbufferSize() {
  GLint size = 0;
  GL::GetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &size);
  return size;
}

}  // namespace

// Fills an engine texture that has no native object yet; one that already has one is refused, so
// the old object is never overwritten and lost. The level count comes from the texture itself and
// is raised to at least 1.
bool RenderDevice_OpenGL::CreateRenderTargetTexture(Texture* texture, int width, int height, int format, int* usage,
                                                    int* flags, bool cube) {
  if (texture == nullptr || texture->GetNativeObject() != nullptr || runtime_ == nullptr) return false;
  const GLint max = MaxRenderbufferSize();
  // The limit is the one for renderbuffers because SetRenderTargetFace later gives the depth and
  // stencil buffers this same size. With a limit of 4096, a side of 4096 passes and 4097 fails.
  if (width > max || height > max) return false;
  if (usage != nullptr) *usage = 0;
  // Adds the two lowest bits and keeps the others, so 0x200 becomes 0x203. Both outputs are
  // written before the creation is tried and so change even when it fails.
  if (flags != nullptr) *flags |= 3;
  auto* native = new GLTexture();
  if (!native->Create(cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, width, height, format,
                      std::max(texture->GetLevelCount(), 1))) {
    delete native;
    return false;
  }
  // Stored as the GLResource base pointer, because readers cast the native object back to
  // GLResource before they look at its type.
  texture->SetNativeObject(static_cast<GLResource*>(native));
  runtime_->Register(kGLTexture, "RenderTarget", native);
  // Creation bound and unbound it on the active unit, behind the sampler slots' back.
  runtime_->MarkAllDirty();
  return true;
}

// Follows the same steps as CreateRenderTargetTexture, but the result is a 2D texture with exactly
// one level, whatever level count the engine texture holds.
bool RenderDevice_OpenGL::CreateDepthStencilSurface(Texture* texture, int width, int height, int format, int* usage,
                                                    int* flags) {
  if (texture == nullptr || texture->GetNativeObject() != nullptr || runtime_ == nullptr) return false;
  const GLint max = MaxRenderbufferSize();
  if (width > max || height > max) return false;
  if (usage != nullptr) *usage = 0;
  if (flags != nullptr) *flags |= 3;
  auto* native = new GLTexture();
  if (!native->Create(GL_TEXTURE_2D, width, height, format, 1)) {
    delete native;
    return false;
  }
  texture->SetNativeObject(static_cast<GLResource*>(native));
  runtime_->Register(kGLTexture, "DepthStencil", native);
  runtime_->MarkAllDirty();
  return true;
}

// A packed depth-stencil buffer takes precedence, and the separate buffers are then left alone.
// AttachDepthStencil makes the same choice; the two must stay in step, or a buffer of the wrong
// size would be attached.
void RenderDevice_OpenGL::SizeDepthStencil(int width, int height) {
  // New storage leaves a renderbuffer's contents undefined, so what was recorded about the stencil
  // no longer holds.
  stencilTouch_.known = false;
  if (depthStencilBuffer_ != nullptr) {
    depthStencilBuffer_->SetStorage(width, height, GL_DEPTH24_STENCIL8_OES);
    return;
  }
  if (depthBuffer_ != nullptr)
    depthBuffer_->SetStorage(width, height, nonLinearDepth_ ? GL_DEPTH_COMPONENT16_NONLINEAR_NV : GL_DEPTH_COMPONENT16);
  if (stencilBuffer_ != nullptr) stencilBuffer_->SetStorage(width, height, GL_STENCIL_INDEX8);
}

// The packed buffer goes on both attachment points, since one storage serves depth and stencil
// alike.
void RenderDevice_OpenGL::AttachDepthStencil() {
  if (depthStencilBuffer_ != nullptr) {
    depthStencilBuffer_->AttachAsDepth();
    depthStencilBuffer_->AttachAsStencil();
    return;
  }
  if (depthBuffer_ != nullptr) depthBuffer_->AttachAsDepth();
  if (stencilBuffer_ != nullptr) stencilBuffer_->AttachAsStencil();
}

void RenderDevice_OpenGL::SetRenderTarget(int index, Texture* texture) { SetRenderTargetFace(index, texture, 0); }

// Makes a texture, or one face of a cube texture, the place where drawing goes. GetRenderTarget
// must run before this if the old size is to come back, because renderWidth_ and renderHeight_ are
// overwritten here.
void RenderDevice_OpenGL::SetRenderTargetFace(int index, Texture* texture, int face) {
  if (texture == nullptr || !texture->IsCreated() || frameBuffer_ == nullptr) return;
  GLTexture* native = NativeTexture(texture);
  if (native == nullptr || index < 0 || index > 3) return;
  // Pending draws were made for the target bound until now, so they must go out before the binding
  // changes.
  FlushBatch();
  frameBuffer_->Bind();
  // OpenGL ES 2 treats a framebuffer whose attachments differ in size as incomplete, so depth and
  // stencil follow the colour target on each switch. Their earlier contents do not survive it.
  SizeDepthStencil(native->GetWidth(), native->GetHeight());
  AttachDepthStencil();
  // A face only means something for a cube texture; for any other target it is replaced by 0.
  native->AttachAsColor(index, native->GetTarget() == GL_TEXTURE_CUBE_MAP ? face : 0);
  GLFrameBuffer::Check();
  renderWidth_ = float(native->GetWidth());
  renderHeight_ = float(native->GetHeight());
  const float viewport[4] = {0.0f, 0.0f, renderWidth_, renderHeight_};
  SetViewport(viewport);
}

// Saves a small record in the holder rather than a texture: what is attached at this index and the
// current render size. RestoreRenderTarget takes the size back from it, and DestroyTexture can
// delete the record too.
void RenderDevice_OpenGL::GetRenderTarget(int index, Texture* holder) {
  if (holder == nullptr || index < 0 || index > 3) return;
  // A holder saved into twice keeps only the newer record.
  FreeSavedTarget(holder, nullptr);
  auto* saved = new GLSavedTarget();
  GL::GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GLenum(GL_COLOR_ATTACHMENT0 + index),
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &saved->objectType);
  // With nothing attached there is no object to name, and OpenGL ES 2 rejects the name query.
  if (saved->objectType != GL_NONE)
    GL::GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GLenum(GL_COLOR_ATTACHMENT0 + index),
                                            GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &saved->objectName);
  saved->renderWidth = renderWidth_;
  saved->renderHeight = renderHeight_;
  holder->SetNativeObject(static_cast<GLResource*>(saved));
}

// Nothing is copied, since the draws went straight into the texture. It is detached first, so that
// it is no longer an attachment when its smaller levels are rebuilt from level 0.
void RenderDevice_OpenGL::ResolveRenderTarget(int index, Texture* texture) {
  if (texture == nullptr || !texture->IsCreated()) return;
  GLTexture* native = NativeTexture(texture);
  if (native == nullptr) return;
  FlushBatch();
  if (frameBuffer_ != nullptr && frameBuffer_->IsBound()) native->DetachColor(index);
  if (native->GetLevelCount() > 1) {
    native->GenerateMipmaps();
    if (runtime_ != nullptr) runtime_->MarkAllDirty();
  }
}

// Ends drawing into a texture: detaches it, binds the default framebuffer, then sets size and
// viewport, in that order.
void RenderDevice_OpenGL::RestoreRenderTarget(int index, Texture* holder) {
  // Draws still pending belong to the target being left, not to the screen.
  FlushBatch();
  // FramebufferTexture2D acts on whichever framebuffer is bound, so the detach has to come before
  // the default one is bound below.
  if (frameBuffer_ != nullptr && frameBuffer_->IsBound() && index >= 0 && index <= 3)
    GL::FramebufferTexture2D(GL_FRAMEBUFFER, GLenum(GL_COLOR_ATTACHMENT0 + index), GL_TEXTURE_2D, 0, 0);
  if (environment_ != nullptr) environment_->BindFramebuffer(defaultFramebuffer_);
  GLFrameBuffer::Check();
  GLSavedTarget saved;
  // Without a saved record the current size stays, and the viewport is set from it.
  if (FreeSavedTarget(holder, &saved)) {
    renderWidth_ = saved.renderWidth;
    renderHeight_ = saved.renderHeight;
  }
  const float viewport[4] = {0.0f, 0.0f, renderWidth_, renderHeight_};
  SetViewport(viewport);
}

void RenderDevice_OpenGL::GetDepthStencilSurface(Texture* /*holder*/) {
  GLint type = 0;
  GL::GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                                          &type);
}

// Replaces only the depth attachment and leaves render size and viewport alone. Set it after the
// colour target, because SetRenderTargetFace attaches the device's own depth buffer again.
void RenderDevice_OpenGL::SetDepthStencilSurface(Texture* texture) {
  if (texture == nullptr || !texture->IsCreated() || frameBuffer_ == nullptr) return;
  GLTexture* native = NativeTexture(texture);
  if (native == nullptr) return;
  FlushBatch();
  if (!frameBuffer_->IsBound()) frameBuffer_->Bind();
  native->AttachAsDepth();
  GLFrameBuffer::Check();
}

// The flush comes before the detach, as pending draws still need this surface for their depth
// test.
void RenderDevice_OpenGL::ResolveDepthStencilSurface(Texture* texture) {
  if (texture == nullptr || !texture->IsCreated()) return;
  GLTexture* native = NativeTexture(texture);
  if (native == nullptr) return;
  FlushBatch();
  if (frameBuffer_ != nullptr && frameBuffer_->IsBound()) native->DetachDepth();
}

// The size is not restored here. The viewport uses the current renderWidth_ and renderHeight_, so
// it fits the screen only once RestoreRenderTarget has put a changed size back.
void RenderDevice_OpenGL::RestoreDepthStencilSurface(Texture* holder) {
  FlushBatch();
  if (frameBuffer_ != nullptr && frameBuffer_->IsBound())
    GL::FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
  if (environment_ != nullptr) environment_->BindFramebuffer(defaultFramebuffer_);
  GLFrameBuffer::Check();
  FreeSavedTarget(holder, nullptr);
  const float viewport[4] = {0.0f, 0.0f, renderWidth_, renderHeight_};
  SetViewport(viewport);
}

// Leaves sets of targets to targetManager_; without a manager the call does nothing, and the same
// goes for RestoreRenderTargets.
void RenderDevice_OpenGL::SetRenderTargets(const RenderTargetDesc* desc) {
  if (targetManager_ != nullptr) targetManager_->SetRenderTargets(desc);
}

void RenderDevice_OpenGL::RestoreRenderTargets(bool resolve) {
  if (targetManager_ != nullptr) targetManager_->RestoreRenderTargets(resolve);
}

}  // namespace Quelm::RenderCore
