/*
 * Checks the arguments of engine textures, buffers and shaders and passes the real work to the
 * current RenderDevice, which attaches or removes the native object. Sizes, formats and counts are
 * copied into the fields only after the device call has succeeded, so a refused creation leaves
 * them untouched. Constructors enter the object in the device's ResourceProfiler if there is one;
 * the two then point at each other, and whichever dies first clears the link. At shutdown the
 * profiler walks its lists and makes the objects give up their native parts. A locked texture or
 * buffer ignores Destroy until it is unlocked or shutdown clears the lock.
 */
#include "game/engine/rendercore/RenderResource.h"

#include <algorithm>

#include "game/engine/rendercore/RenderDevice.h"

namespace Quelm::RenderCore {

// ---------------------------------------------------------------- Resource, profiler

Resource::Resource() = default;

// Runs after the derived destructor has called Destroy. profiler_ is null if the object was never
// listed or the profiler died first.
Resource::~Resource() {
  if (profiler_ != nullptr) profiler_->Remove(this);
}

// The type is set even without a device or profiler, but the object is then not listed, and a
// profiler created later does not pick it up.
void Resource::Register(int type) {
  type_ = type;
  RenderDevice* device = GetRenderDevice();
  if (device != nullptr && device->GetResourceProfiler() != nullptr) device->GetResourceProfiler()->Add(this);
}

// The lists do not own their entries, so nothing is deleted here; only the pointers back are
// cleared.
ResourceProfiler::~ResourceProfiler() {
  // A resource outliving the device must not reach back into this profiler.
  for (auto& list : lists_)
    for (Resource* r : list) r->profiler_ = nullptr;
}

void ResourceProfiler::Add(Resource* resource) {
  int type = resource->GetType();
  // Returns before profiler_ is set, so a resource with a type outside the lists does not try to
  // remove itself later.
  if (type < 0 || type >= kResourceProfilerLists) return;
  lists_[type].push_front(resource);
  resource->profiler_ = this;
}

void ResourceProfiler::Remove(Resource* resource) {
  int type = resource->GetType();
  if (type >= 0 && type < kResourceProfilerLists) lists_[type].remove(resource);
  // The type may have changed since registration: look everywhere.
  for (auto& list : lists_) list.remove(resource);
  resource->profiler_ = nullptr;
}

void ResourceProfiler::ReleaseAll() {
  // Materials first: they may own shaders that are themselves in the lists.
  static constexpr int kOrder[] = {kResourceMaterial,    kResourceTexture,      kResourceVertexBuffer,
                                   kResourceIndexBuffer, kResourceVertexShader, kResourcePixelShader};
  for (int type : kOrder) {
    // Walks a copy, because a resource destroyed during the release removes itself from the live
    // list and would pull the node from under the loop. The copy is taken per type, so shaders
    // that went with their materials are already missing from the later ones.
    std::list<Resource*> snapshot = lists_[type];
    for (Resource* r : snapshot) r->ReleaseForShutdown();
  }
}

// ---------------------------------------------------------------- Texture

Texture::Texture() { Register(kResourceTexture); }

// Destroy has to be called here and not left to the base class: the device works on a whole
// Texture, and in the destructor of Resource that part is already gone. The buffers and shaders
// follow the same rule.
Texture::~Texture() { Destroy(); }

// Adds up the texels of all levels, halving each side down to at least 1. A 4x2 texture with three
// levels has 8 + 2 + 1 = 11 texels, which is 44 bytes at 32 bits and 264 as a cube with six faces.
// The sums are 64-bit, so large sizes do not overflow before the final division. Compressed levels
// are not rounded up to whole blocks.
void Texture::ComputeByteSize() {
  int64_t texels = 0;
  int w = width_, h = height_, d = depth_;
  for (int level = 0; level < levelCount_; ++level) {
    texels += int64_t(w) * h * d;
    w = std::max(w / 2, 1);
    h = std::max(h / 2, 1);
    d = std::max(d / 2, 1);
  }
  int64_t bits = int64_t(TextureFormatBits(format_)) * texels;
  if (textureType_ == kTextureCube) bits *= 6;
  byteSize_ = int(bits / 8);
}

// Height is required only for 2D and volume textures, and depth only for volumes.
bool Texture::Create(int type, int width, int height, int depth, int format, int levels, int usage, int flags) {
  if (IsCreated()) return false;
  if (width < 1 || type > 3) return false;
  if ((type == kTexture2D || type == kTextureVolume) && height < 1) return false;
  if (type == kTextureVolume && depth < 1) return false;
  if (usage > 2) return false;
  RenderDevice* device = GetRenderDevice();
  if (device == nullptr) return false;
  // The device may alter these copies, for instance replace a level count of 0 by the full chain,
  // while the fields stay unchanged if it fails.
  int w = width, h = height, d = depth, f = format, l = levels, u = usage, fl = flags;
  if (!device->CreateTexture(this, type, &w, &h, &d, &f, &l, &u, &fl)) return false;
  textureType_ = type;
  // Values that make no sense as a result, such as a zero side or an unknown format, leave the
  // field as it was.
  if (w > 0) width_ = w;
  if (h > 0) height_ = h;
  depth_ = (type == kTextureVolume && d >= 1) ? d : 1;
  if (IsValidTextureFormat(f)) format_ = f;
  if (l >= 0) levelCount_ = l;
  usage_ = u;
  flags_ = fl;
  // Must come after the fields above, as it reads size, format, level count and type from them.
  ComputeByteSize();
  return IsCreated();
}

// The device takes size and format by value here, so the requested ones are recorded. Usage and
// flags start from the current fields and come back changed.
bool Texture::CreateRenderTarget(int width, int height, int format, int count, bool cube) {
  if (IsCreated()) return false;
  if (width < 1 || height < 1 || count < 0) return false;
  RenderDevice* device = GetRenderDevice();
  if (device == nullptr) return false;
  int usage = usage_, flags = flags_;
  if (!device->CreateRenderTargetTexture(this, width, height, format, &usage, &flags, cube)) return false;
  textureType_ = cube ? kTextureCube : kTexture2D;
  renderTargetKind_ = 3;
  width_ = width;
  height_ = height;
  depth_ = 1;
  if (IsValidTextureFormat(format)) format_ = format;
  levelCount_ = 1;
  usage_ = usage;
  flags_ = flags;
  ComputeByteSize();
  return IsCreated();
}

bool Texture::CreateFromFileData(int type, const void* data, int length, int format, int levels, int flags) {
  if (IsCreated()) return false;
  if (type > 3 || data == nullptr || length < 1) return false;
  RenderDevice* device = GetRenderDevice();
  if (device == nullptr) return false;
  // The size starts at 0 because only the decoded file knows it. A format of 0 means no conversion
  // is wanted, and both format and level count come back as decoded.
  int w = 0, h = 0, d = 0, f = format, l = levels, fl = flags;
  if (!device->CreateTextureFromFileData(this, type, data, length, &w, &h, &d, &f, &l, &fl)) return false;
  textureType_ = type;
  if (w > 0) width_ = w;
  if (h > 0) height_ = h;
  depth_ = (type == kTextureVolume && d >= 1) ? d : 1;
  if (IsValidTextureFormat(f)) format_ = f;
  if (l >= 0) levelCount_ = l;
  usage_ = 1;
  flags_ = fl;
  ComputeByteSize();
  return IsCreated();
}

// out is filled only on success. From then on lockedLevel_ differs from -1, which blocks
// GenerateMipmaps and Destroy until Unlock.
bool Texture::Lock(int level, LockedRect* out, const int* rect) {
  if (!IsCreated() || out == nullptr) return false;
  RenderDevice* device = GetRenderDevice();
  if (device == nullptr) return false;
  void* data = nullptr;
  int pitch = 0;
  if (!device->LockTexture(this, level, &data, &pitch, rect)) return false;
  out->data = data;
  out->pitch = pitch;
  out->texture = this;
  out->level = level;
  lockedLevel_ = level;
  return true;
}

bool Texture::Unlock() {
  if (!IsCreated()) return false;
  if (RenderDevice* device = GetRenderDevice()) device->UnlockTexture(this);
  // Cleared even when the device is gone, or the texture would count as locked from then on.
  lockedLevel_ = -1;
  return true;
}

bool Texture::GenerateMipmaps() {
  if (!IsCreated() || lockedLevel_ != -1) return false;
  RenderDevice* device = GetRenderDevice();
  if (device == nullptr) return false;
  device->GenerateMipmaps(this);
  return true;
}

// The device frees the native object and clears the pointer to it; the fields go back to zero
// afterwards, so the same Texture can be created again.
void Texture::Destroy() {
  if (!IsCreated() || lockedLevel_ != -1) return;
  if (RenderDevice* device = GetRenderDevice()) device->DestroyTexture(this);
  textureType_ = 0;
  byteSize_ = 0;
  flags_ = 0;
  width_ = height_ = depth_ = 0;
  format_ = 0;
  renderTargetKind_ = 0;
  levelCount_ = 0;
  lockedLevel_ = -1;
}

void Texture::ReleaseForShutdown() {
  // At shutdown even a locked texture gives its native object back.
  lockedLevel_ = -1;
  Destroy();
}

// ---------------------------------------------------------------- Buffers

VertexBuffer::VertexBuffer() { Register(kResourceVertexBuffer); }

VertexBuffer::~VertexBuffer() { Destroy(); }

// The fields describe the buffer as count times stride, 100 vertices of 32 bytes being 3200, so
// both must be at least 1.
bool VertexBuffer::Create(PrimitiveType type, const void* data, int vertexCount, int stride, int usage) {
  if (IsCreated() || vertexCount < 1 || stride < 1) return false;
  // An enum variable can hold numbers that name no enumerator, hence the range check on the plain
  // value.
  if (int(type) < 0 || int(type) > 5) return false;
  RenderDevice* device = GetRenderDevice();
  if (device == nullptr) return false;
  if (!device->CreateVertexBuffer(this, data, vertexCount, stride, usage)) return false;
  primitiveType_ = type;
  vertexCount_ = vertexCount;
  stride_ = stride;
  usage_ = usage;
  return IsCreated();
}

// Allows one lock at a time. If the device refuses, locked_ stays 0 and the caller may try again.
bool VertexBuffer::Lock(void** out, int offset, int size, int flags) {
  if (!IsCreated() || locked_) return false;
  RenderDevice* device = GetRenderDevice();
  if (device == nullptr) return false;
  locked_ = device->LockVertexBuffer(this, out, offset, size, flags) ? 1 : 0;
  return locked_ != 0;
}

bool VertexBuffer::Unlock() {
  if (!IsCreated() || locked_ != 1) return false;
  if (RenderDevice* device = GetRenderDevice()) device->UnlockVertexBuffer(this);
  locked_ = 0;
  return true;
}

void VertexBuffer::Destroy() {
  if (!IsCreated() || locked_) return;
  if (RenderDevice* device = GetRenderDevice()) device->DestroyVertexBuffer(this);
  vertexCount_ = 0;
  stride_ = 0;
  usage_ = 0;
  primitiveType_ = PrimitiveType::TriangleList;
  // The device clears this pointer itself when it destroys the buffer; with no device left, this
  // line is what drops it.
  native_ = nullptr;
}

void VertexBuffer::ReleaseForShutdown() {
  // Destroy returns early on a locked buffer, so the lock has to be cleared first.
  locked_ = 0;
  Destroy();
}

IndexBuffer::IndexBuffer() { Register(kResourceIndexBuffer); }

IndexBuffer::~IndexBuffer() { Destroy(); }

// Indices are 16-bit or 32-bit, so only 2 and 4 bytes are accepted.
bool IndexBuffer::Create(const void* data, int count, int indexSize, int usage) {
  if (IsCreated() || count < 1 || (indexSize != 2 && indexSize != 4)) return false;
  RenderDevice* device = GetRenderDevice();
  if (device == nullptr) return false;
  if (!device->CreateIndexBuffer(this, data, count, indexSize, usage)) return false;
  indexCount_ = count;
  indexSize_ = indexSize;
  usage_ = usage;
  return IsCreated();
}

// Keeps the same single-lock rule as VertexBuffer::Lock, and Destroy is likewise ignored while the
// lock is held.
bool IndexBuffer::Lock(void** out, int offset, int size, int flags) {
  if (!IsCreated() || locked_) return false;
  RenderDevice* device = GetRenderDevice();
  if (device == nullptr) return false;
  locked_ = device->LockIndexBuffer(this, out, offset, size, flags) ? 1 : 0;
  return locked_ != 0;
}

bool IndexBuffer::Unlock() {
  if (!IsCreated() || locked_ != 1) return false;
  if (RenderDevice* device = GetRenderDevice()) device->UnlockIndexBuffer(this);
  locked_ = 0;
  return true;
}

void IndexBuffer::Destroy() {
  if (!IsCreated() || locked_) return;
  if (RenderDevice* device = GetRenderDevice()) device->DestroyIndexBuffer(this);
  indexCount_ = 0;
  indexSize_ = 0;
  usage_ = 0;
  native_ = nullptr;
}

// Gives up a lock still held, since the native buffer must go back at shutdown even if Unlock was
// not called.
void IndexBuffer::ReleaseForShutdown() {
  locked_ = 0;
  Destroy();
}

// ---------------------------------------------------------------- Shaders

VertexShader::VertexShader() : ShaderStage(kStageVertex) { Register(kResourceVertexShader); }

VertexShader::~VertexShader() { Destroy(); }

// Hands the source text to the device and keeps only its length, recorded once the device has
// accepted the shader. A shader that exists must be destroyed before new source can be given to
// it.
bool VertexShader::Create(const char* source, int length, int /*flags*/) {
  if (IsCreated() || source == nullptr || length < 1) return false;
  RenderDevice* device = GetRenderDevice();
  if (device == nullptr || !device->CreateVertexShader(this, source, length)) return false;
  sourceLength_ = length;
  return true;
}

void VertexShader::Destroy() {
  if (!IsCreated()) return;
  if (RenderDevice* device = GetRenderDevice()) device->DestroyVertexShader(this);
  sourceLength_ = 0;
  native_ = nullptr;
}

// Shaders have no lock to clear, so shutdown needs nothing beyond Destroy. A second call, from the
// destructor for example, finds nothing created and returns.
void VertexShader::ReleaseForShutdown() { Destroy(); }

PixelShader::PixelShader() : ShaderStage(kStagePixel) { Register(kResourcePixelShader); }

PixelShader::~PixelShader() { Destroy(); }

// Same rules as for the vertex shader; only the device call differs.
bool PixelShader::Create(const char* source, int length, int /*flags*/) {
  if (IsCreated() || source == nullptr || length < 1) return false;
  RenderDevice* device = GetRenderDevice();
  if (device == nullptr || !device->CreatePixelShader(this, source, length)) return false;
  sourceLength_ = length;
  return true;
}

void PixelShader::Destroy() {
  if (!IsCreated()) return;
  if (RenderDevice* device = GetRenderDevice()) device->DestroyPixelShader(this);
  sourceLength_ = 0;
  // Also clears the pointer when no device is left to do it, so later calls do not take the shader
  // for a live one.
  native_ = nullptr;
}

void PixelShader::ReleaseForShutdown() { Destroy(); }

}  // namespace Quelm::RenderCore
