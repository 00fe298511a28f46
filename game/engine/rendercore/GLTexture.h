#pragma once
// Native buffers and textures of the OpenGL device, with their CPU copies.

#include <GLES2/gl2.h>

#include <cstdint>
#include <vector>

#include "game/engine/rendercore/GLCache.h"

namespace Quelm::TextureLoader {
class CommonTexture;
}

namespace Quelm::RenderCore {

class Texture;

// Vertex and index buffers share everything but their binding target.
class GLBuffer : public GLResource {
 public:
  GLBuffer(bool indexBuffer) : index_(indexBuffer) {}
  ~GLBuffer() override;

  int GetType() const override { return index_ ? kGLIndexBuffer : kGLVertexBuffer; }
  int GetByteSize() const override { return count_ * elementSize_; }
  void FreeShadowCopy() override;

  // Records the sizes, copies the data when given and (re)creates the OpenGL buffer.
  bool Create(const void* data, int count, int elementSize, int usage);
  bool Lock(void** out, int offset, int length, int flags);
  void Unlock();

  GLuint GetGLName() const { return name_; }
  GLenum GetGLUsage() const { return usage_; }
  const GLMemory& GetCopy() const { return copy_; }
  int GetLockLength() const { return lockLength_; }
  // The first bytes of the buffer as OpenGL holds them, kept in the shadow copy; null when
  // the copy holds none (freed, or last written at an offset).
  const uint8_t* GetMirror(int* bytes) const {
    *bytes = copy_.Data() != nullptr ? mirrored_ : 0;
    return *bytes > 0 ? copy_.Data() : nullptr;
  }

 private:
  bool Bind();
  void DeleteName();

  bool index_;
  GLuint name_ = 0;
  GLMemory copy_;
  int count_ = 0;
  int elementSize_ = 0;
  int lockOffset_ = 0;
  int lockLength_ = 0;
  int lockFlags_ = 0;
  int mirrored_ = 0;
  GLenum usage_ = GL_STATIC_DRAW;
};

class GLVertexBuffer : public GLBuffer {
 public:
  GLVertexBuffer() : GLBuffer(false) {}
};

class GLIndexBuffer : public GLBuffer {
 public:
  GLIndexBuffer() : GLBuffer(true) {}
};

class GLTexture : public GLResource {
 public:
  GLTexture() = default;
  ~GLTexture() override;

  int GetType() const override { return kGLTexture; }
  int GetByteSize() const override;

  bool Create(GLenum target, int width, int height, int code, int levels);
  bool CreateFromImage(const TextureLoader::CommonTexture* image, int code);
  bool Lock(int level, int x, int y, int width, int height, void** data, int* pitch);
  bool Unlock();
  void GenerateMipmaps();
  bool CopyFromFramebuffer();
  // Needs the texture bound on the active unit.
  void ApplySamplerState(const SamplerState& state);
  void AttachAsColor(int index, int face);
  void DetachColor(int index);
  void AttachAsDepth();
  void DetachDepth();

  GLuint GetGLName() const { return name_; }
  GLenum GetTarget() const { return target_; }
  int GetCode() const { return code_; }
  GLenum GetPixelFormat() const { return pixelFormat_; }
  GLenum GetComponentType() const { return componentType_; }
  int GetBytesPerPixel() const { return bytesPerPixel_; }
  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  int GetLevelCount() const { return levels_; }
  bool IsLocked() const { return locked_; }
  // The placeholder the last unlock of the whole level 0 wrote (KitPlaceholder.h), else -1.
  int GetUnlockedPlaceholder() const { return unlockedPlaceholder_; }
  // Every texel of every level holds alpha 1 (as far as the pixels given to OpenGL show:
  // a texture drawn into, copied from the screen or made without pixels is not opaque).
  bool IsOpaque() const { return opaque_; }
  // Another value whenever the pixels OpenGL holds for it may have changed; no two textures
  // ever share one.
  uint64_t GetContentId() const { return contentId_; }
  // Has been a render target: its pixels may change with no call through here.
  bool IsDrawnInto() const { return drawnInto_; }
  // The sampling OpenGL was last given for it (-1 before any).
  GLint GetMinFilter() const { return minFilter_; }
  GLint GetMagFilter() const { return magFilter_; }
  GLint GetWrapS() const { return wrapS_; }
  GLint GetWrapT() const { return wrapT_; }

  // Some drivers forget the minification filter: give it on every sampler application.
  static bool s_alwaysSetMinFilter;

 private:
  void DeleteName();
  void NewContent();
  void SetLayoutFromChannels(int channels, int code);
  void SetUpLevelMemory(int faces, bool compressed);

  GLuint name_ = 0;
  GLenum target_ = GL_TEXTURE_2D;
  int code_ = 0;
  GLenum pixelFormat_ = GL_RGBA;
  GLenum componentType_ = GL_UNSIGNED_BYTE;
  int bytesPerPixel_ = 4;
  int width_ = 0;
  int height_ = 0;
  int levels_ = 1;
  GLint minFilter_ = -1, magFilter_ = -1, wrapS_ = -1, wrapT_ = -1;
  bool locked_ = false;
  int lockLevel_ = 0, lockX_ = 0, lockY_ = 0, lockWidth_ = 0, lockHeight_ = 0;
  std::vector<std::vector<GLMemory>> levelMemory_;  // [face][level]
  bool compressed_ = false;
  int unlockedPlaceholder_ = -1;
  bool opaque_ = false;
  uint64_t contentId_ = 0;
  bool drawnInto_ = false;
};

// The OpenGL texture behind an engine texture; null when it has none.
GLTexture* NativeTexture(const Texture* texture);

// Byte-order fix-ups from the engine's pixel words (0xAARRGGBB, 16-bit ARGB) to OpenGL's.
void SwapRedBlue(uint8_t* pixels, size_t pixelCount, int bytesPerPixel);
void RotateLeft16(uint8_t* pixels, size_t pixelCount, int bits);

}  // namespace Quelm::RenderCore
