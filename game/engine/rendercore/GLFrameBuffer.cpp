/*
 * Wraps OpenGL framebuffers and renderbuffers, and swaps the device's render targets for another
 * set and back. RenderTargetManager saves the four colour targets and the depth target into holder
 * textures, whose native slot can carry a GLSavedTarget record, and later hands the same holders
 * back to the device. FreeSavedTarget is the way such a record is released here.
 */
#include "game/engine/rendercore/GLFrameBuffer.h"

#include "game/engine/base/Log.h"
#include "game/engine/rendercore/GLApi.h"
#include "game/engine/rendercore/RenderDevice_OpenGL.h"

namespace Quelm::RenderCore {

GLRenderBuffer::GLRenderBuffer() { GL::GenRenderbuffers(1, &name_); }

GLRenderBuffer::~GLRenderBuffer() {
  if (name_ != 0) GL::DeleteRenderbuffers(1, &name_);
}

void GLRenderBuffer::SetStorage(int width, int height, GLenum format) {
  // Width, height and format start at -1, so the first call always allocates. An unchanged request
  // returns before the bind, so callers cannot count on this renderbuffer being bound afterwards.
  if (width == width_ && height == height_ && GLint(format) == format_) return;
  GL::BindRenderbuffer(GL_RENDERBUFFER, name_);
  GL::RenderbufferStorage(GL_RENDERBUFFER, format, width, height);
  width_ = width;
  height_ = height;
  format_ = GLint(format);
}

bool GLRenderBuffer::AttachAsDepth() {
  // Attaching name 0 would detach whatever is there, so a buffer without a name reports failure
  // instead.
  if (name_ == 0) return false;
  GL::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, name_);
  return true;
}

bool GLRenderBuffer::AttachAsStencil() {
  if (name_ == 0) return false;
  GL::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, name_);
  return true;
}

GLFrameBuffer::GLFrameBuffer() { GL::GenFramebuffers(1, &name_); }

GLFrameBuffer::~GLFrameBuffer() {
  if (name_ != 0) GL::DeleteFramebuffers(1, &name_);
}

void GLFrameBuffer::Bind() {
  // Going through the cache keeps its record of the bound framebuffer in step with OpenGL; the
  // direct call serves when no cache is set.
  if (GLCacheEnvironment* env = GetGLEnvironment())
    env->BindFramebuffer(name_);
  else
    GL::BindFramebuffer(GL_FRAMEBUFFER, name_);
}

bool GLFrameBuffer::IsBound() const {
  GLint bound = 0;
  GL::GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  return GLuint(bound) == name_;
}

bool GLFrameBuffer::Check() {
  const GLenum status = GL::CheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status == GL_FRAMEBUFFER_COMPLETE) return true;
  // Stands for a status not listed below, including the 0 OpenGL returns when the query itself
  // fails.
  const char* message = "[ERROR] Unknown error.";
  switch (status) {
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
      message = "[ERROR] Framebuffer incomplete: Attachment is NOT complete.";
      break;
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
      message = "[ERROR] Framebuffer incomplete: No image is attached to FBO.";
      break;
    case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS:
      message = "[ERROR] Framebuffer incomplete: Attached images have different dimensions.";
      break;
    case GL_FRAMEBUFFER_UNSUPPORTED:
      message = "[ERROR] Unsupported by FBO implementation.";
      break;
    default:
      break;
  }
  Base::Log("GLFrameBuffer::Check", Base::LOG_ERROR, "%s", message);
  return false;
}

bool FreeSavedTarget(Texture* holder, GLSavedTarget* copy) {
  if (holder == nullptr) return false;
  auto* native = static_cast<GLResource*>(holder->GetNativeObject());
  // The slot may hold another kind of native object, so the type is tested before the cast; such
  // an object is left in place.
  if (native == nullptr || native->GetType() != GLSavedTarget::kGLSavedTarget) return false;
  auto* saved = static_cast<GLSavedTarget*>(native);
  if (copy != nullptr) {
    // Only the four saved values are copied; the registration id and name of the copy stay as they
    // were.
    copy->objectType = saved->objectType;
    copy->objectName = saved->objectName;
    copy->renderWidth = saved->renderWidth;
    copy->renderHeight = saved->renderHeight;
  }
  delete saved;
  holder->SetNativeObject(nullptr);
  return true;
}

RenderTargetManager::RenderTargetManager(RenderDevice_OpenGL* device) : device_(device) {}

RenderTargetManager::~RenderTargetManager() {
  for (Texture& holder : colorHolders_) FreeSavedTarget(&holder, nullptr);
  FreeSavedTarget(&depthHolder_, nullptr);
}

void RenderTargetManager::SetRenderTargets(const RenderTargetDesc* desc) {
  if (desc == nullptr) return;
  // Every old target is saved before the first one is replaced, so the holders describe the state
  // before this call.
  for (int i = 0; i < 4; ++i) device_->GetRenderTarget(i, &colorHolders_[i]);
  device_->GetDepthStencilSurface(&depthHolder_);
  for (int i = 0; i < 4; ++i) device_->SetRenderTarget(i, desc->colors[i]);
  device_->SetDepthStencilSurface(desc->depthStencil);
  current_ = *desc;
}

void RenderTargetManager::RestoreRenderTargets(bool resolve) {
  // Resolving works on the targets given to the last SetRenderTargets, and comes before the old
  // ones are put back.
  if (resolve) {
    for (int i = 0; i < 4; ++i) device_->ResolveRenderTarget(i, current_.colors[i]);
    device_->ResolveDepthStencilSurface(current_.depthStencil);
  }
  for (int i = 0; i < 4; ++i) device_->RestoreRenderTarget(i, &colorHolders_[i]);
  device_->RestoreDepthStencilSurface(&depthHolder_);
}

}  // namespace Quelm::RenderCore
