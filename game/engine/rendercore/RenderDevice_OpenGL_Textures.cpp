// The OpenGL ES device's buffers and textures.
#include <algorithm>

#include "game/engine/rendercore/GLApi.h"
#include "game/engine/rendercore/GLFrameBuffer.h"
#include "game/engine/rendercore/GLTexture.h"
#include "game/engine/rendercore/KitPlaceholder.h"
#include "game/engine/rendercore/RenderDevice_OpenGL.h"
#include "game/engine/rendercore/RenderResource.h"
#include "game/engine/textureloader/TextureLoaderManager.h"

namespace Quelm::RenderCore {

namespace {

// Returns the native object only if its type tag matches, and null for a null resource, an empty
// one or another type. static_cast checks nothing at run time, so the tag is what keeps a saved
// render-target record from being used as a texture, or an index buffer as a vertex buffer when
// both are asked for as GLBuffer.
template <typename T>
T* NativeOf(const Resource* resource, int type) {
  if (resource == nullptr) return nullptr;
  auto* native = static_cast<GLResource*>(resource->GetNativeObject());
  return native != nullptr && native->GetType() == type ? static_cast<T*>(native) : nullptr;
}

// The engine writes 16-bit ARGB and 0xAARRGGBB words; OpenGL wants RGBA.
void FixByteOrder(TextureLoader::CommonTexture* image) {
  // Rewrites the pixels in place but leaves the image's format code as it was. A second call would
  // therefore undo or spoil the order, so it must run exactly once per image.
  const uint32_t format = image->GetFormat();
  const uint32_t unit = image->GetBytesPerUnit();
  // Formats outside this range keep their bytes. The unit test also guards the division below
  // against zero.
  if (format < 2 || format > 5 || unit == 0) return;
  for (uint32_t face = 0; face < image->GetFaceCount(); ++face)
    for (uint32_t level = 0; level < image->GetLevelCount(); ++level) {
      uint8_t* pixels = image->GetPixelPtr(0, 0, 0, level, face);
      // The count is in pixels, not bytes: a 4x4 level of 4-byte pixels has 64 bytes and gives 16.
      const size_t count = size_t(image->GetLevelBytes(level) / unit);
      switch (format) {
        // Moves the alpha bit from the top to the bottom: 0xFC00, opaque full red, becomes 0xF801.
        case TextureLoader::TEXFMT_ARGB1555:
          RotateLeft16(pixels, count, 1);
          break;
        // Moves the alpha nibble from the top to the bottom: 0xA123 becomes 0x123A.
        case TextureLoader::TEXFMT_ARGB4444:
          RotateLeft16(pixels, count, 4);
          break;
        case TextureLoader::TEXFMT_RGB888:
          SwapRedBlue(pixels, count, 3);
          break;
        // On a little-endian machine the word 0xAARRGGBB lies in memory as B, G, R, A; exchanging
        // the first and third bytes gives R, G, B, A.
        case TextureLoader::TEXFMT_ARGB8888:
          SwapRedBlue(pixels, count, 4);
          break;
        default:
          break;
      }
    }
}

}  // namespace

// ---------------------------------------------------------------- buffers

bool RenderDevice_OpenGL::CreateVertexBuffer(VertexBuffer* vb, const void* data, int count, int stride, int usage) {
  // A buffer that already has a native object is refused. It must be destroyed first, or the old
  // object would lose its only owner.
  if (vb == nullptr || vb->GetNativeObject() != nullptr || runtime_ == nullptr) return false;
  auto* native = new GLVertexBuffer();
  if (!native->Create(data, count, stride, usage)) {
    delete native;
    return false;
  }
  // UnlockVertexBuffer makes the same call, so it follows both ways in which the contents get
  // written.
  runtime_->MarkForRelease(native);
  vb->SetNativeObject(static_cast<GLResource*>(native));
  runtime_->Register(kGLVertexBuffer, vb->GetName(), native);
  return true;
}

// Takes the object out of the runtime's register before deleting it, so that no freed pointer
// stays there. The native pointer is cleared last, which turns a second call into a no-op.
void RenderDevice_OpenGL::DestroyVertexBuffer(VertexBuffer* vb) {
  auto* native = NativeOf<GLBuffer>(vb, kGLVertexBuffer);
  if (native == nullptr) return;
  if (runtime_ != nullptr) runtime_->Unregister(kGLVertexBuffer, native);
  delete native;
  vb->SetNativeObject(nullptr);
}

// Fails when there is no native vertex buffer; otherwise the result is that of the native lock.
// The rule of one lock at a time is kept by VertexBuffer::Lock, not here.
bool RenderDevice_OpenGL::LockVertexBuffer(VertexBuffer* vb, void** out, int offset, int size, int flags) {
  auto* native = NativeOf<GLBuffer>(vb, kGLVertexBuffer);
  return native != nullptr && native->Lock(out, offset, size, flags);
}

void RenderDevice_OpenGL::UnlockVertexBuffer(VertexBuffer* vb) {
  auto* native = NativeOf<GLBuffer>(vb, kGLVertexBuffer);
  if (native == nullptr) return;
  native->Unlock();
  if (runtime_ != nullptr) runtime_->MarkForRelease(native);
}

// Works like CreateVertexBuffer. IndexBuffer::Create lets only index sizes of 2 and 4 bytes
// through to here.
bool RenderDevice_OpenGL::CreateIndexBuffer(IndexBuffer* ib, const void* data, int count, int indexSize, int usage) {
  if (ib == nullptr || ib->GetNativeObject() != nullptr || runtime_ == nullptr) return false;
  auto* native = new GLIndexBuffer();
  if (!native->Create(data, count, indexSize, usage)) {
    delete native;
    return false;
  }
  runtime_->MarkForRelease(native);
  ib->SetNativeObject(static_cast<GLResource*>(native));
  runtime_->Register(kGLIndexBuffer, ib->GetName(), native);
  return true;
}

// Keeps the same order as DestroyVertexBuffer: unregister, delete, then clear the pointer.
void RenderDevice_OpenGL::DestroyIndexBuffer(IndexBuffer* ib) {
  auto* native = NativeOf<GLBuffer>(ib, kGLIndexBuffer);
  if (native == nullptr) return;
  if (runtime_ != nullptr) runtime_->Unregister(kGLIndexBuffer, native);
  delete native;
  ib->SetNativeObject(nullptr);
}

bool RenderDevice_OpenGL::LockIndexBuffer(IndexBuffer* ib, void** out, int offset, int size, int flags) {
  auto* native = NativeOf<GLBuffer>(ib, kGLIndexBuffer);
  return native != nullptr && native->Lock(out, offset, size, flags);
}

void RenderDevice_OpenGL::UnlockIndexBuffer(IndexBuffer* ib) {
  auto* native = NativeOf<GLBuffer>(ib, kGLIndexBuffer);
  if (native == nullptr) return;
  native->Unlock();
  if (runtime_ != nullptr) runtime_->MarkForRelease(native);
}

// ---------------------------------------------------------------- textures

bool RenderDevice_OpenGL::CreateTexture(Texture* texture, int type, int* width, int* height, int* depth, int* format,
                                        int* levels, int* /*usage*/, int* flags) {
  // The size, format and level arguments are read as requests and may be written back, so the
  // caller must take its final values from them.
  if (texture == nullptr || texture->GetNativeObject() != nullptr || runtime_ == nullptr) return false;
  if (width == nullptr || height == nullptr || depth == nullptr || format == nullptr || levels == nullptr) return false;
  // Depth counts only for volume textures; any other type is recorded as one slice deep.
  if (type != kTextureVolume) *depth = 1;
  // A level count below 1 asks for the full chain down to 1x1. For 256x64 the longer side is
  // halved eight times, which gives 9 levels; the shorter side may reach 0 meanwhile without harm
  // to the loop.
  if (*levels < 1) {
    int n = 1;
    for (int w = *width, h = *height; w > 1 || h > 1; w >>= 1, h >>= 1) ++n;
    *levels = n;
  }
  if (flags != nullptr) *flags |= 3;
  auto* native = new GLTexture();
  if (!native->Create(type == kTextureCube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, *width, *height, *format, *levels)) {
    delete native;
    return false;
  }
  texture->SetNativeObject(static_cast<GLResource*>(native));
  runtime_->Register(kGLTexture, texture->GetName(), native);
  runtime_->MarkAllDirty();
  return true;
}

// Decodes an image file, converts it if asked, reorders its pixels and uploads it. The image
// belongs to the loader, so every path after a successful decode must hand it back with Release.
// The outputs receive what was really decoded, not what was requested.
bool RenderDevice_OpenGL::CreateTextureFromFileData(Texture* texture, int /*type*/, const void* data, int length,
                                                    int* width, int* height, int* depth, int* format, int* levels,
                                                    int* flags) {
  if (texture == nullptr || texture->GetNativeObject() != nullptr || runtime_ == nullptr || loaderManager_ == nullptr)
    return false;
  if (data == nullptr || length < 1) return false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  TextureLoader::ITextureLoader* loader = loaderManager_->GetLoader(bytes, size_t(length));
  // Must be set before Load: without DXT support on the device, the loader has to unpack
  // compressed data while decoding.
  loader->SetDecompressUnsupported(!dxt_);
  const int flagWord = flags != nullptr ? *flags : 0;
  const uint32_t wanted = levels != nullptr && *levels > 0 ? uint32_t(*levels) : 0u;
  TextureLoader::CommonTexture* image = loader->Load(bytes, size_t(length), wanted, (flagWord & 0x200) == 0);
  // Undecodable data make the creation fail; nothing is uploaded.
  if (image == nullptr) return false;
  // Known as decoded, before a conversion to fewer bits can blur the kit's paint.
  const int placeholder = FindKitPlaceholderInImage(*image);

  int imageCode = TextureFormatFromLoaderId(int(image->GetFormat()));
  const int requested = format != nullptr ? *format : 0;
  // Converts only between uncompressed formats, and only when a format was requested that differs
  // from the decoded one. A request of 0 keeps the decoded format, as does any case with DXT on
  // either side.
  if (requested != 0 && !IsDXTFormat(requested) && requested != imageCode && !IsDXTFormat(imageCode)) {
    TextureLoader::CommonTexture* converted =
        loader->ConvertFormat(image, TextureLoader::CommonTextureFormat(LoaderIdFromTextureFormat(requested)), true);
    if (converted == nullptr) {
      // A refused conversion leaves the image with us: nothing is uploaded.
      loader->Release(image);
      return false;
    }
    // A successful conversion has taken over the old image, so only the new one is released at the
    // end. The format code is read again because later steps must describe the new pixels.
    image = converted;
    imageCode = TextureFormatFromLoaderId(int(image->GetFormat()));
  }
  // Has to follow the conversion: the format code would otherwise no longer match the byte order
  // of the pixels being converted.
  FixByteOrder(image);

  // Written before the upload, so the outputs change even if the upload fails.
  // Texture::CreateFromFileData passes local copies and ignores them on failure.
  if (format != nullptr) *format = imageCode;
  if (width != nullptr) *width = int(image->GetWidth());
  if (height != nullptr) *height = int(image->GetHeight());
  if (depth != nullptr) *depth = int(image->GetDepth());
  if (levels != nullptr) *levels = int(image->GetLevelCount());
  if (flags != nullptr) *flags |= 3;

  auto* native = new GLTexture();
  const bool ok = native->CreateFromImage(image, imageCode);
  if (ok) {
    texture->SetKitPlaceholder(placeholder);
    texture->SetNativeObject(static_cast<GLResource*>(native));
    runtime_->Register(kGLTexture, texture->GetName(), native);
    runtime_->MarkAllDirty();
  } else {
    delete native;
  }
  // Reached after success and failure alike; the image has to live until CreateFromImage has read
  // it.
  loader->Release(image);
  return ok;
}

void RenderDevice_OpenGL::DestroyTexture(Texture* texture) {
  if (texture == nullptr) return;
  // Draws still pending may sample it.
  if (texture->GetNativeObject() != nullptr) FlushBatch();
  // Comes before the test for a native object, so the runtime drops its references even to a
  // texture that has none.
  if (runtime_ != nullptr) runtime_->ForgetTexture(texture);
  auto* native = static_cast<GLResource*>(texture->GetNativeObject());
  if (native == nullptr) return;
  // Only real textures are unregistered, because GetRenderTarget stores its record without
  // registering it.
  if (native->GetType() == kGLTexture && runtime_ != nullptr) runtime_->Unregister(kGLTexture, native);
  // A holder may carry a saved render-target record instead of a texture.
  delete native;
  texture->SetNativeObject(nullptr);
}

bool RenderDevice_OpenGL::LockTexture(Texture* texture, int level, void** data, int* pitch, const int* rect) {
  auto* native = NativeOf<GLTexture>(texture, kGLTexture);
  if (native == nullptr) return false;
  int x = 0, y = 0, w = native->GetWidth(), h = native->GetHeight();
  // rect holds left, top, right and bottom, the last two exclusive: {8, 4, 24, 12} gives x 8, y 4,
  // width 16 and height 8.
  if (rect != nullptr) {
    x = rect[0];
    y = rect[1];
    w = rect[2] - rect[0];
    h = rect[3] - rect[1];
  }
  return native->Lock(level, x, y, w, h, data, pitch);
}

void RenderDevice_OpenGL::UnlockTexture(Texture* texture) {
  auto* native = NativeOf<GLTexture>(texture, kGLTexture);
  if (native == nullptr) return;
  // Draws still pending show the texture as it was when they were made.
  FlushBatch();
  native->Unlock();
  // The lock may have replaced the pixels, so the placeholder found at creation is replaced by the
  // one determined for the new contents.
  texture->SetKitPlaceholder(native->GetUnlockedPlaceholder());
  if (runtime_ != nullptr) runtime_->MarkAllDirty();
}

int RenderDevice_OpenGL::GetTextureRowPitch(Texture* texture, int width, int a, int b) {
  const int code = texture != nullptr ? texture->GetFormat() : 0;
  // DXT formats can take less than one byte per texel, so they are counted in bits: 256 texels at
  // 4 bits give 128 bytes. At 4 bytes per texel the row is 1024, and a = 2 with b = 8 makes it
  // 1040.
  const int row = IsDXTFormat(code) ? width * TextureFormatBits(code) / 8 : width * TextureFormatBytes(code);
  return row + a * b;
}

void RenderDevice_OpenGL::GenerateMipmaps(Texture* texture) {
  auto* native = NativeOf<GLTexture>(texture, kGLTexture);
  // With a single level there is nothing to build, and without a GL name there is no texture to
  // build it in; both return before the costlier flush.
  if (native == nullptr || native->GetGLName() == 0 || native->GetLevelCount() <= 1) return;
  FlushBatch();
  native->GenerateMipmaps();
  if (runtime_ != nullptr) runtime_->MarkAllDirty();
}

bool RenderDevice_OpenGL::CopyBackBufferToTexture(Texture* texture) {
  auto* native = NativeOf<GLTexture>(texture, kGLTexture);
  if (native == nullptr) return false;
  // The copy must hold what was drawn before it, pending draws included.
  FlushBatch();
  const bool named = native->CopyFromFramebuffer();
  // Marked whatever the copy reports, since even a failed one may have changed the texture
  // binding.
  if (runtime_ != nullptr) runtime_->MarkAllDirty();
  return named;
}

int RenderDevice_OpenGL::ReservedQueryA() { return 0; }
int RenderDevice_OpenGL::ReservedQueryB() { return 0; }
int RenderDevice_OpenGL::StretchRect(Texture*, Texture*) { return 0; }

}  // namespace Quelm::RenderCore
