#pragma once
// The engine framebuffer, its renderbuffers and the saving and restoring of render targets.

#include <GLES2/gl2.h>

#include "game/engine/rendercore/GLCache.h"
#include "game/engine/rendercore/RenderResource.h"

namespace Quelm::RenderCore {

class RenderDevice_OpenGL;

class GLRenderBuffer : public GLResource {
 public:
  GLRenderBuffer();
  ~GLRenderBuffer() override;
  int GetType() const override { return kGLRenderBuffer; }

  void SetStorage(int width, int height, GLenum format);
  bool AttachAsDepth();
  bool AttachAsStencil();

  GLuint GetGLName() const { return name_; }
  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  GLint GetFormat() const { return format_; }

 private:
  GLuint name_ = 0;
  int width_ = -1;
  int height_ = -1;
  GLint format_ = -1;
};

class GLFrameBuffer : public GLResource {
 public:
  GLFrameBuffer();
  ~GLFrameBuffer() override;
  int GetType() const override { return kGLFrameBuffer; }

  void Bind();
  bool IsBound() const;
  // Logs why the bound framebuffer is incomplete.
  static bool Check();

  GLuint GetGLName() const { return name_; }

 private:
  GLuint name_ = 0;
};

// What GetRenderTarget saves into a holder's native slot. Its type is none of the native
// object types, so a holder destroyed with a record in it only frees the record.
class GLSavedTarget : public GLResource {
 public:
  int GetType() const override { return kGLSavedTarget; }
  static constexpr int kGLSavedTarget = 100;
  GLint objectType = 0;
  GLint objectName = 0;
  float renderWidth = 0.0f;
  float renderHeight = 0.0f;
};

class RenderTargetManager {
 public:
  explicit RenderTargetManager(RenderDevice_OpenGL* device);
  ~RenderTargetManager();
  RenderTargetManager(const RenderTargetManager&) = delete;
  RenderTargetManager& operator=(const RenderTargetManager&) = delete;

  void SetRenderTargets(const RenderTargetDesc* desc);
  void RestoreRenderTargets(bool resolve);

  Texture* GetColorHolder(int i) { return &colorHolders_[i]; }
  Texture* GetDepthHolder() { return &depthHolder_; }

 private:
  RenderDevice_OpenGL* device_;
  RenderTargetDesc current_;
  Texture colorHolders_[4];
  Texture depthHolder_;
};

// Frees a saved record a holder carries; true when there was one.
bool FreeSavedTarget(Texture* holder, GLSavedTarget* copy);

}  // namespace Quelm::RenderCore
