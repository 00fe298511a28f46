/*
 * Wraps the device's textures, vertex and index buffers and shaders in classes that share one
 * base, which keeps an opaque native pointer, a type, a usage and a name. A resource counts as
 * created exactly while its native pointer is not null. Concrete constructors register the
 * resource with a profiler that keeps one list per type, and the Create methods come later, so a
 * listed resource may have no native object yet. When the device goes down the profiler walks
 * those lists and has every survivor drop its native object while the device can still free it.
 */
#pragma once
// Device-independent resources: each validates its arguments, asks the current device
// for the native object and records what the device hands back.

#include <list>
#include <string>

#include "game/engine/rendercore/RenderTypes.h"

namespace Quelm::RenderCore {

class ResourceProfiler;

// Used as an index into the profiler's lists, so a registered type must lie in 0..10.
// kResourceConstructing is 11, one past the last list, and marks a resource that has not joined
// one.
enum ResourceType : int {
  kResourceTexture = 0,
  kResourceVertexBuffer = 1,
  kResourceIndexBuffer = 2,
  kResourceMaterial = 5,
  kResourceVertexShader = 6,
  kResourcePixelShader = 7,
  kResourceConstructing = 11,
};
inline constexpr int kResourceProfilerLists = 11;

class Resource {
 public:
  // By the time this base destructor runs the derived part is gone, so ReleaseForShutdown can no
  // longer be reached from here. Each concrete class has to release its native object in its own
  // destructor.
  virtual ~Resource();
  virtual int GetByteSize() const = 0;
  virtual bool IsCreated() const = 0;

  void* GetNativeObject() const { return native_; }
  // A plain overwrite: the previous native object is not released here, so the caller must have
  // dealt with it. Passing null makes IsCreated return false in the classes below.
  void SetNativeObject(void* native) { native_ = native; }
  int GetType() const { return type_; }
  // Changes the field only; it does not move the resource to another profiler list.
  void SetType(int type) { type_ = type; }
  int GetUsage() const { return usage_; }
  void SetUsage(int usage) { usage_ = usage; }
  const std::string& GetName() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }

  // A copy would share the native pointer with its source, and two destructors would then answer
  // for one object.
  Resource(const Resource&) = delete;
  Resource& operator=(const Resource&) = delete;

 protected:
  Resource();
  // Concrete constructors end with this: the resource joins its type's profiler list.
  void Register(int type);
  // The device is shutting down: release the native object while the device still works.
  virtual void ReleaseForShutdown() = 0;

  int type_ = kResourceConstructing;
  int usage_ = 1;
  void* native_ = nullptr;
  std::string name_;

 private:
  // Gives the profiler access to the protected ReleaseForShutdown and to the back pointer below.
  friend class ResourceProfiler;
  ResourceProfiler* profiler_ = nullptr;
};

// Live resources by type. The device owns it; when it goes, every resource still alive
// is told to drop its native object so that a late destructor finds nothing to free.
class ResourceProfiler {
 public:
  ResourceProfiler() = default;
  ~ResourceProfiler();
  void Add(Resource* resource);
  void Remove(Resource* resource);
  // The index is not checked: type must be 0..10, which rules out kResourceConstructing.
  const std::list<Resource*>& GetList(int type) const { return lists_[type]; }
  // Releases the native object of every live resource and detaches them all.
  void ReleaseAll();

  ResourceProfiler(const ResourceProfiler&) = delete;
  ResourceProfiler& operator=(const ResourceProfiler&) = delete;

 private:
  // Non-owning pointers: destroying a list does not destroy its resources, so a resource must
  // leave its list before its memory goes.
  std::list<Resource*> lists_[kResourceProfilerLists];
};

enum TextureType : int { kTextureTypeNone = 0, kTexture2D = 1, kTextureCube = 2, kTextureVolume = 3 };

class Texture;

struct LockedRect {
  void* data = nullptr;
  int pitch = 0;
  Texture* texture = nullptr;
  int level = 0;
  void* GetData() const { return data; }
};

class Texture : public Resource {
 public:
  Texture();
  ~Texture() override;

  bool Create(int type, int width, int height, int depth, int format, int levels, int usage, int flags);
  bool CreateRenderTarget(int width, int height, int format, int count, bool cube);
  bool CreateFromFileData(int type, const void* data, int length, int format, int levels, int flags);
  // lockedLevel_ has room for one level, so one lock is tracked at a time, and Unlock needs no
  // level argument.
  bool Lock(int level, LockedRect* out, const int* rect);
  bool Unlock();
  bool GenerateMipmaps();
  void Destroy();

  int GetByteSize() const override { return byteSize_; }
  bool IsCreated() const override { return native_ != nullptr; }

  int GetTextureType() const { return textureType_; }
  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  int GetDepth() const { return depth_; }
  int GetFormat() const { return format_; }
  int GetLevelCount() const { return levelCount_; }
  // Rounds up to whole bytes, so it is no basis for the size of a block-compressed texture: code
  // 14 has 4 bits per pixel and gives (4 + 7) / 8 = 1.
  int GetBytesPerPixel() const { return TextureFormatBytes(format_); }
  int GetFlags() const { return flags_; }
  int GetRenderTargetKind() const { return renderTargetKind_; }
  int GetLockedLevel() const { return lockedLevel_; }
  // The fill colour of the kit's placeholder picture this texture holds, -1 for any other
  // picture (KitPlaceholder.h): the screen checks ask which placeholders a frame shows.
  int GetKitPlaceholder() const { return kitPlaceholder_; }
  void SetKitPlaceholder(int id) { kitPlaceholder_ = id; }

 protected:
  void ReleaseForShutdown() override;

 private:
  // GetByteSize returns the cached byteSize_, so this has to run again whenever the dimensions,
  // format or level count change.
  void ComputeByteSize();

  int textureType_ = kTexture2D;
  int byteSize_ = 0;
  int flags_ = 0;
  int width_ = 0;
  int height_ = 0;
  int depth_ = 0;
  int format_ = 0;
  int renderTargetKind_ = 0;
  int levelCount_ = 0;
  // -1 means no level is locked; 0 could not serve, being the largest level.
  int lockedLevel_ = -1;
  int kitPlaceholder_ = -1;
};

class VertexBuffer : public Resource {
 public:
  VertexBuffer();
  ~VertexBuffer() override;

  bool Create(PrimitiveType type, const void* data, int vertexCount, int stride, int usage);
  bool Lock(void** out, int offset, int size, int flags);
  bool Unlock();
  void Destroy();

  // Computed on each call as an int product, for example 4 vertices of 32 bytes give 128. It is 0
  // until a count and a stride are set.
  int GetByteSize() const override { return vertexCount_ * stride_; }
  bool IsCreated() const override { return native_ != nullptr; }
  PrimitiveType GetPrimitiveType() const { return primitiveType_; }
  int GetVertexCount() const { return vertexCount_; }
  int GetStride() const { return stride_; }
  bool IsLocked() const { return locked_ != 0; }

 protected:
  void ReleaseForShutdown() override;

 private:
  PrimitiveType primitiveType_ = PrimitiveType::TriangleList;
  int vertexCount_ = 0;
  int stride_ = 0;
  uint8_t locked_ = 0;
};

class IndexBuffer : public Resource {
 public:
  IndexBuffer();
  ~IndexBuffer() override;

  bool Create(const void* data, int count, int indexSize, int usage);
  bool Lock(void** out, int offset, int size, int flags);
  bool Unlock();
  void Destroy();

  int GetByteSize() const override { return indexCount_ * indexSize_; }
  bool IsCreated() const override { return native_ != nullptr; }
  int GetIndexCount() const { return indexCount_; }
  int GetIndexSize() const { return indexSize_; }
  bool IsLocked() const { return locked_ != 0; }

 protected:
  void ReleaseForShutdown() override;

 private:
  int indexCount_ = 0;
  // The default width does not affect the byte size of a new buffer, because the count is still 0.
  int indexSize_ = 4;
  uint8_t locked_ = 0;
};

class ShaderStage : public Resource {
 public:
  int GetStageKind() const { return stageKind_; }
  int GetSourceLength() const { return sourceLength_; }
  int GetByteSize() const override = 0;
  bool IsCreated() const override { return native_ != nullptr; }

 protected:
  // There is no default kind and no setter, so the derived constructor fixes the stage for the
  // object's lifetime.
  explicit ShaderStage(int kind) : stageKind_(kind) {}
  int stageKind_;
  int sourceLength_ = 0;
};

class VertexShader : public ShaderStage {
 public:
  VertexShader();
  ~VertexShader() override;
  bool Create(const char* source, int length, int flags);
  void Destroy();
  // Reports the length of the source text, not the memory the device uses for the compiled shader.
  int GetByteSize() const override { return sourceLength_; }

 protected:
  void ReleaseForShutdown() override;
};

class PixelShader : public ShaderStage {
 public:
  PixelShader();
  ~PixelShader() override;
  bool Create(const char* source, int length, int flags);
  void Destroy();
  int GetByteSize() const override { return sourceLength_; }

 protected:
  void ReleaseForShutdown() override;
};

}  // namespace Quelm::RenderCore
