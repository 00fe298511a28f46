/*
 * Holds OpenGL vertex and index buffers and textures, together with the memory the CPU fills
 * before an upload. Both follow one path: a create call makes the name and its storage, Lock hands
 * out memory, and Unlock uploads it; a second Lock fails until that Unlock. Binding goes through
 * the GL cache environment, and so does deleting while one exists. Textures also keep two facts
 * for whoever draws with them: whether their samples are known to have alpha 1, and a content
 * number renewed by the calls here that may change the pixels.
 */
#include "game/engine/rendercore/GLTexture.h"

#include "game/engine/rendercore/KitPlaceholder.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "game/engine/rendercore/GLApi.h"
#include "game/engine/rendercore/GLEnums.h"
#include "game/engine/rendercore/RenderResource.h"
#include "game/engine/textureloader/CommonTexture.h"

namespace Quelm::RenderCore {

// ---------------------------------------------------------------- byte order

void SwapRedBlue(uint8_t* pixels, size_t pixelCount, int bytesPerPixel) {
  // Pixels under three bytes have no third channel to swap. With four bytes the alpha at byte 3
  // stays where it is.
  if (pixels == nullptr || bytesPerPixel < 3) return;
  for (size_t i = 0; i < pixelCount; ++i, pixels += bytesPerPixel) std::swap(pixels[0], pixels[2]);
}

// Reads each pixel as a little-endian 16-bit value and moves its top bits round to the bottom:
// 0x8001 rotated by 1 becomes 0x0003. The shift is done in int, so the cast back to 16 bits is
// what drops the bits pushed out at the top.
void RotateLeft16(uint8_t* pixels, size_t pixelCount, int bits) {
  if (pixels == nullptr) return;
  for (size_t i = 0; i < pixelCount; ++i, pixels += 2) {
    uint16_t v = uint16_t(pixels[0] | (pixels[1] << 8));
    v = uint16_t((v << bits) | (v >> (16 - bits)));
    pixels[0] = uint8_t(v & 0xFF);
    pixels[1] = uint8_t(v >> 8);
  }
}

// ---------------------------------------------------------------- buffers

GLBuffer::~GLBuffer() {
  // The environment hears of the buffer while the object still exists. Index buffers are not
  // reported to it here.
  if (GLCacheEnvironment* env = GetGLEnvironment()) {
    if (!index_) env->ForgetBuffer(this);
  }
  DeleteName();
}

void GLBuffer::DeleteName() {
  if (name_ == 0) return;
  GLCacheEnvironment* env = GetGLEnvironment();
  if (env == nullptr) {
    GL::DeleteBuffers(1, &name_);
    name_ = 0;
  } else if (index_) {
    env->DeleteElementBuffer(&name_);
  } else {
    env->DeleteArrayBuffer(&name_);
  }
}

bool GLBuffer::Bind() {
  GLCacheEnvironment* env = GetGLEnvironment();
  if (env == nullptr) return false;
  index_ ? env->BindElementBuffer(name_) : env->BindArrayBuffer(name_);
  return true;
}

bool GLBuffer::Create(const void* data, int count, int elementSize, int usage) {
  // Multiplied in 64 bits, so 70000 elements of 40000 bytes come out as 2800000000 and are refused
  // instead of wrapping round.
  const int64_t size = int64_t(count) * elementSize;
  if (count < 1 || elementSize < 1 || size > INT32_MAX) return false;
  count_ = count;
  elementSize_ = elementSize;
  // Counts the bytes from the start of copy_ that are known to match the OpenGL buffer. It stays 0
  // when no data is given.
  mirrored_ = 0;
  if (data != nullptr) {
    if (!copy_.Resize(int(size))) return false;
    std::memcpy(copy_.Data(), data, size_t(size));
    mirrored_ = int(size);
  }
  usage_ = usage == 1 ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
  // Creating again replaces the old name instead of reusing it, so the environment has to forget
  // the buffer before that name goes.
  if (!index_)
    if (GLCacheEnvironment* env = GetGLEnvironment()) env->ForgetBuffer(this);
  DeleteName();
  GL::GenBuffers(1, &name_);
  Bind();
  // Without data this only reserves storage with undefined contents, to be filled later through
  // Lock and Unlock.
  GL::BufferData(index_ ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER, GLsizeiptr(size),
                 data != nullptr ? copy_.Data() : nullptr, usage_);
  return true;
}

// The pointer handed out is the start of the copy, not the start plus offset: the caller writes
// the range from the first byte, and the offset only tells Unlock where to put it. A length of 0
// means the rest of the buffer, so 100 elements of 16 bytes locked at offset 400 give 1200 bytes.
bool GLBuffer::Lock(void** out, int offset, int length, int flags) {
  if (name_ == 0 || lockLength_ > 0) return false;
  const int64_t total = int64_t(count_) * elementSize_;
  if (length == 0) length = int(total - offset);
  // Also catches an offset at or past the end combined with length 0, since the computed length is
  // then 0 or negative.
  if (offset < 0 || length <= 0 || int64_t(offset) + length > total) {
    lockOffset_ = lockLength_ = lockFlags_ = 0;
    return false;
  }
  if (copy_.Length() < length && !copy_.Resize(length)) return false;
  if (out != nullptr) *out = copy_.Data();
  lockOffset_ = offset;
  lockLength_ = length;
  lockFlags_ = flags;
  return true;
}

void GLBuffer::Unlock() {
  // lockLength_ doubles as the locked flag, so it is cleared on this path too and the next Lock is
  // not refused.
  if (copy_.Data() == nullptr || lockLength_ <= 0) {
    lockLength_ = 0;
    return;
  }
  Bind();
  const GLenum target = index_ ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER;
  // A lock from offset 0 with flags 1 gives the buffer a fresh store of the locked length, so the
  // driver need not wait for draws still reading the old one. Other locks overwrite their range
  // only and keep the bytes around it.
  if (lockOffset_ != 0 || lockFlags_ != 1)
    GL::BufferSubData(target, lockOffset_, lockLength_, copy_.Data());
  else
    GL::BufferData(target, lockLength_, copy_.Data(), usage_);
  // The copy holds what was written from its start: a write at an offset lands there too.
  mirrored_ = lockOffset_ == 0 ? lockLength_ : 0;
  lockLength_ = 0;
}

void GLBuffer::FreeShadowCopy() {
  if (usage_ == GL_STATIC_DRAW) {
    copy_.Free();
    mirrored_ = 0;
  }
}

// ---------------------------------------------------------------- textures

bool GLTexture::s_alwaysSetMinFilter = false;

GLTexture::~GLTexture() { DeleteName(); }

namespace {

// Whether pixels in OpenGL's layout give alpha 1 wherever they are sampled: layouts without
// alpha always do, bytes with alpha do when every alpha byte is 255; packed 16-bit and
// compressed layouts are not looked into.
bool PixelsAreOpaque(const uint8_t* pixels, size_t count, GLenum format, GLenum type) {
  // Decided before the null check: a layout without alpha is opaque whatever its pixels are.
  if (format == GL_RGB || format == GL_LUMINANCE) return true;
  if (type != GL_UNSIGNED_BYTE || pixels == nullptr) return false;
  const size_t stride = format == GL_RGBA ? 4 : format == GL_LUMINANCE_ALPHA ? 2 : 0;
  if (stride == 0) return false;
  uint8_t all = 255;
  // Alpha is the last byte in both layouts, hence the start at stride - 1. A single byte below 255
  // clears a bit that no later byte can set again.
  for (size_t i = stride - 1; i < count * stride; i += stride) all &= pixels[i];
  return all == 255;
}

}  // namespace

// The type tag is checked before the downcast, because the native object is only known to be some
// GLResource. Null comes back for a null texture, a missing native object or one of another type.
GLTexture* NativeTexture(const Texture* texture) {
  auto* native = texture != nullptr ? static_cast<GLResource*>(texture->GetNativeObject()) : nullptr;
  return native != nullptr && native->GetType() == kGLTexture ? static_cast<GLTexture*>(native) : nullptr;
}

// The counter is shared by all textures, so two of them never hold the same number and a stored
// number identifies both texture and content. It is atomic, so threads cannot draw the same value,
// and counting starts at 1.
void GLTexture::NewContent() {
  static std::atomic<uint64_t> next{0};
  contentId_ = ++next;
}

void GLTexture::DeleteName() {
  NewContent();
  if (name_ == 0) return;
  if (GLCacheEnvironment* env = GetGLEnvironment()) {
    env->DeleteTexture(&name_);
  } else {
    GL::DeleteTextures(1, &name_);
    name_ = 0;
  }
}

int GLTexture::GetByteSize() const {
  int64_t size = int64_t(width_) * height_ * bytesPerPixel_;
  // A full mip chain adds 1/4 + 1/16 + ..., about a third: 256 x 256 at 4 bytes is 262144,
  // reported as 349525 with mips. The same factor is used for any level count above one, so this
  // is an estimate.
  if (levels_ > 1) size = int64_t(double(size) * double(1.3333334f));
  return int(std::min<int64_t>(size, INT32_MAX));
}

// The channel count picks a plain layout first, then the code may replace it with a packed 16-bit
// one. Two channels leave componentType_ alone, so callers set it to bytes beforehand.
void GLTexture::SetLayoutFromChannels(int channels, int code) {
  switch (channels) {
    case 1:
      pixelFormat_ = GL_LUMINANCE;
      componentType_ = GL_UNSIGNED_BYTE;
      break;
    case 2:
      pixelFormat_ = GL_LUMINANCE_ALPHA;
      break;
    case 3:
      pixelFormat_ = GL_RGB;
      componentType_ = GL_UNSIGNED_BYTE;
      break;
    case 4:
      pixelFormat_ = GL_RGBA;
      componentType_ = GL_UNSIGNED_BYTE;
      break;
    default:
      break;
  }
  switch (code) {
    case 4:
      pixelFormat_ = GL_RGB;
      componentType_ = GL_UNSIGNED_SHORT_5_6_5;
      break;
    case 5:
    case 6:
      pixelFormat_ = GL_RGBA;
      componentType_ = GL_UNSIGNED_SHORT_5_5_5_1;
      break;
    case 7:
      pixelFormat_ = GL_RGBA;
      componentType_ = GL_UNSIGNED_SHORT_4_4_4_4;
      break;
    default:
      break;
  }
  // Follows the channel count, not the final format: two channels with code 7 end as GL_RGBA in
  // 4-4-4-4, yet a pixel still takes 2 bytes.
  if (channels >= 1 && channels <= 4) bytesPerPixel_ = channels;
}

// Needs levels_ to be set already. The slots start without pixels; Lock sizes the one it uses.
void GLTexture::SetUpLevelMemory(int faces, bool compressed) {
  levelMemory_.clear();
  levelMemory_.resize(size_t(faces));
  for (auto& face : levelMemory_) face = std::vector<GLMemory>(size_t(levels_));
  compressed_ = compressed;
}

bool GLTexture::Create(GLenum target, int width, int height, int code, int levels) {
  const unsigned channels = GLEnumLookup(kRowFormatChannels, code);
  if (channels == kGLNone || channels < 1 || channels > 4) return false;
  if (width < 0 || height < 0) return false;
  GLCacheEnvironment* env = GetGLEnvironment();
  if (env == nullptr) return false;
  // The checks above come first, so a refused request leaves the existing texture as it was.
  DeleteName();
  target_ = target;
  code_ = code;
  pixelFormat_ = GL_RGBA;
  componentType_ = GL_UNSIGNED_BYTE;
  bytesPerPixel_ = 4;
  SetLayoutFromChannels(int(channels), code);
  width_ = width;
  height_ = height;
  levels_ = std::max(levels, 1);
  // -1 equals no OpenGL value, so ApplySamplerState sends its settings afresh; the new name starts
  // with OpenGL's defaults, not with what the old one had.
  minFilter_ = magFilter_ = wrapS_ = wrapT_ = -1;
  opaque_ = false;
  NewContent();
  GL::GenTextures(1, &name_);
  env->BindTexture(name_, target_);
  ApplySamplerState(SamplerState{});
  const int faces = target_ == GL_TEXTURE_CUBE_MAP ? 6 : 1;
  SetUpLevelMemory(faces, false);
  for (int f = 0; f < faces; ++f) {
    const GLenum faceTarget = faces == 6 ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f) : GL_TEXTURE_2D;
    // OpenGL ES 2 wants the internal format to equal the pixel format. Sides stop at 1: level 5 of
    // a 64 x 16 texture is 2 x 1.
    for (int level = 0; level < levels_; ++level)
      GL::TexImage2D(faceTarget, level, GLint(pixelFormat_), std::max(width_ >> level, 1),
                     std::max(height_ >> level, 1), 0, pixelFormat_, componentType_, nullptr);
  }
  env->BindTexture(0, target_);
  return true;
}

bool GLTexture::CreateFromImage(const TextureLoader::CommonTexture* image, int code) {
  GLCacheEnvironment* env = GetGLEnvironment();
  if (image == nullptr || image->GetData() == nullptr || env == nullptr) return false;
  DeleteName();
  code_ = code;
  pixelFormat_ = GL_RGBA;
  componentType_ = GL_UNSIGNED_BYTE;
  bytesPerPixel_ = 4;
  SetLayoutFromChannels(int(image->GetBytesPerUnit()), code);
  levels_ = std::max<int>(int(image->GetLevelCount()), 1);
  width_ = int(image->GetWidth());
  height_ = int(image->GetHeight());
  minFilter_ = magFilter_ = wrapS_ = wrapT_ = -1;
  GL::GenTextures(1, &name_);

  // The order must follow the image's format numbers, since format - 7 is the index: format 14
  // takes entry 7, ETC1.
  static constexpr GLenum kCompressed[] = {
      GL_COMPRESSED_RGBA_S3TC_DXT1_EXT,     // 7
      GL_COMPRESSED_RGBA_S3TC_DXT3_EXT,     // 8
      GL_COMPRESSED_RGBA_S3TC_DXT5_EXT,     // 9
      GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG,   // 10
      GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG,   // 11
      GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG,  // 12
      GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG,  // 13
      GL_ETC1_RGB8_OES,                     // 14
      GL_ATC_RGB_AMD,                       // 15
      GL_ATC_RGBA_EXPLICIT_ALPHA_AMD,       // 16
      GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD,   // 17
  };
  const uint32_t format = image->GetFormat();
  const bool compressed = format >= 7 && format <= 17;
  const GLenum internalFormat = compressed ? kCompressed[format - 7] : pixelFormat_;
  target_ = image->IsCubeMap() ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
  env->BindTexture(name_, target_);
  ApplySamplerState(SamplerState{});
  const int faces = image->IsCubeMap() ? 6 : 1;
  SetUpLevelMemory(faces, compressed);
  // Starts true for uncompressed images and can only fall, so one level of one face with some
  // transparency settles it for the whole texture.
  opaque_ = !compressed;
  NewContent();
  for (int f = 0; f < faces; ++f) {
    const GLenum faceTarget = faces == 6 ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f) : GL_TEXTURE_2D;
    for (int level = 0; level < levels_; ++level) {
      const int w = std::max(width_ >> level, 1), h = std::max(height_ >> level, 1);
      const uint8_t* bytes = image->GetPixelPtr(0, 0, 0, uint32_t(level), uint32_t(f));
      const uint64_t size = image->GetLevelBytes(uint32_t(level));
      // The size is passed to OpenGL as a 32-bit signed value. A skipped level has unknown pixels,
      // so the texture no longer counts as opaque.
      if (bytes == nullptr || size > uint64_t(INT32_MAX)) {
        opaque_ = false;
        continue;
      }
      // The scan below reads w * h * bytesPerPixel_ bytes, 64 for a 4 x 4 RGBA level, so a shorter
      // level must end the check first.
      if (opaque_ && size < uint64_t(w) * uint64_t(h) * uint64_t(bytesPerPixel_)) opaque_ = false;
      if (opaque_) opaque_ = PixelsAreOpaque(bytes, size_t(w) * size_t(h), pixelFormat_, componentType_);
      if (compressed)
        GL::CompressedTexImage2D(faceTarget, level, internalFormat, w, h, 0, GLsizei(size), bytes);
      else
        GL::TexImage2D(faceTarget, level, GLint(pixelFormat_), w, h, 0, pixelFormat_, componentType_, bytes);
    }
  }
  env->BindTexture(0, target_);
  return true;
}

// The memory holds just the rectangle, tightly packed: 16 x 8 at 4 bytes gives a pitch of 64 and
// 512 bytes. Nothing is read back from the texture, so the caller has to write every pixel. Locks
// reach face 0 only.
bool GLTexture::Lock(int level, int x, int y, int width, int height, void** data, int* pitch) {
  if (locked_ || levelMemory_.empty() || level < 0 || level >= levels_) return false;
  if (width <= 0 || height <= 0) return false;
  const int64_t size = int64_t(width) * height * bytesPerPixel_;
  if (size > INT32_MAX) return false;
  GLMemory& memory = levelMemory_[0][size_t(level)];
  if (!memory.Resize(int(size))) return false;
  locked_ = true;
  lockLevel_ = level;
  lockX_ = x;
  lockY_ = y;
  lockWidth_ = width;
  lockHeight_ = height;
  if (pitch != nullptr) *pitch = bytesPerPixel_ * width;
  if (data != nullptr) *data = memory.Data();
  return true;
}

bool GLTexture::Unlock() {
  GLCacheEnvironment* env = GetGLEnvironment();
  if (!locked_ || name_ == 0 || levelMemory_.empty() || env == nullptr) return false;
  GLMemory& memory = levelMemory_[0][size_t(lockLevel_)];
  uint8_t* pixels = memory.Data();
  const size_t count = size_t(lockWidth_) * size_t(lockHeight_);
  if (pixels != nullptr) {
    // Only a write over all of level 0 in four-byte pixels is compared; after any other write the
    // earlier answer stands.
    if (lockLevel_ == 0 && lockX_ == 0 && lockY_ == 0 && lockWidth_ == width_ && lockHeight_ == height_ &&
        bytesPerPixel_ == 4 && componentType_ == GL_UNSIGNED_BYTE) {
      // Before the swap below: codes 2, 3 and 10 arrive blue first.
      const bool blueFirst = code_ == 2 || code_ == 3 || code_ == 10;
      unlockedPlaceholder_ = FindKitPlaceholder(pixels, lockWidth_, lockHeight_, lockWidth_ * 4, blueFirst);
    }
    // Converts the caller's pixels in place to OpenGL's channel order, so it must come before the
    // upload. For code 7 the top four bits move to the bottom, where 4-4-4-4 keeps alpha: 0xF123
    // becomes 0x123F.
    switch (code_) {
      case 1:
        SwapRedBlue(pixels, count, 3);
        break;
      case 2:
      case 3:
      case 10:
        SwapRedBlue(pixels, count, 4);
        break;
      case 7:
        RotateLeft16(pixels, count, 4);
        break;
      case 5:
      case 6:
        RotateLeft16(pixels, count, 1);
        break;
      default:
        break;
    }
    // A write over the whole of a single level decides alone; any other write can only
    // keep a texture opaque.
    const bool regionOpaque = !compressed_ && PixelsAreOpaque(pixels, count, pixelFormat_, componentType_);
    const bool whole = levels_ == 1 && lockLevel_ == 0 && lockX_ == 0 && lockY_ == 0 && lockWidth_ == width_ &&
                       lockHeight_ == height_ && target_ == GL_TEXTURE_2D;
    // A patch with transparency makes an opaque texture non-opaque, and a later opaque patch
    // cannot undo that; an opaque write that counts as whole can.
    opaque_ = regionOpaque && (whole || opaque_);
    NewContent();
    env->BindTexture(name_, target_);
    GL::TexSubImage2D(target_ == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X : GL_TEXTURE_2D, lockLevel_,
                      lockX_, lockY_, lockWidth_, lockHeight_, pixelFormat_, componentType_, pixels);
    env->BindTexture(0, target_);
  }
  locked_ = false;
  for (auto& face : levelMemory_)
    if (!face.empty()) face[0].Free();
  return true;
}

void GLTexture::GenerateMipmaps() {
  GLCacheEnvironment* env = GetGLEnvironment();
  if (name_ == 0 || levels_ <= 1 || env == nullptr) return;
  NewContent();
  env->BindTexture(name_, target_);
  GL::GenerateMipmap(target_);
  env->BindTexture(0, target_);
}

// Redefines level 0 from the lower-left corner of the framebuffer bound now. The alpha found there
// is unknown, so the texture stops counting as opaque.
bool GLTexture::CopyFromFramebuffer() {
  GLCacheEnvironment* env = GetGLEnvironment();
  if (name_ == 0 || env == nullptr) return false;
  opaque_ = false;
  NewContent();
  env->BindTexture(name_, target_);
  GL::CopyTexImage2D(target_ == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X : GL_TEXTURE_2D, 0, pixelFormat_,
                     0, 0, width_, height_, 0);
  env->BindTexture(0, target_);
  return true;
}

// The texture must already be bound to target_, because OpenGL sets parameters on whatever is
// bound. The values last sent are remembered, and unchanged ones are not sent again.
void GLTexture::ApplySamplerState(const SamplerState& state) {
  // Address modes without an OpenGL counterpart are not given to OpenGL at all.
  const unsigned wrapS = GLEnumLookup(kRowAddressMode, state.addressU);
  if (wrapS != kGLNone && GLint(wrapS) != wrapS_) {
    GL::TexParameteri(target_, GL_TEXTURE_WRAP_S, GLint(wrapS));
    wrapS_ = GLint(wrapS);
  }
  const unsigned wrapT = GLEnumLookup(kRowAddressMode, state.addressV);
  if (wrapT != kGLNone && GLint(wrapT) != wrapT_) {
    GL::TexParameteri(target_, GL_TEXTURE_WRAP_T, GLint(wrapT));
    wrapT_ = GLint(wrapT);
  }
  const unsigned mag = GLEnumLookup(kRowFilter, state.magFilter);
  if (mag != kGLNone && GLint(mag) != magFilter_) {
    GL::TexParameteri(target_, GL_TEXTURE_MAG_FILTER, GLint(mag));
    magFilter_ = GLint(mag);
  }
  // With more than one level the minifying filter has a table row of its own; otherwise it shares
  // the magnifying one. s_alwaysSetMinFilter sends it even when unchanged.
  const unsigned min = GLEnumLookup(levels_ > 1 ? kRowMipFilter : kRowFilter, state.minFilter);
  if (min != kGLNone && (s_alwaysSetMinFilter || GLint(min) != minFilter_)) {
    GL::TexParameteri(target_, GL_TEXTURE_MIN_FILTER, GLint(min));
    minFilter_ = GLint(min);
  }
}

// Acts on the framebuffer bound now. The face counts for cube maps only, where 2 means positive Y.
// The content number is renewed at attaching, not at each draw that follows, while drawnInto_
// stays set even after detaching.
void GLTexture::AttachAsColor(int index, int face) {
  const GLenum target = target_ == GL_TEXTURE_CUBE_MAP ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : GL_TEXTURE_2D;
  opaque_ = false;  // drawn into from now on
  drawnInto_ = true;
  NewContent();
  GL::FramebufferTexture2D(GL_FRAMEBUFFER, GLenum(GL_COLOR_ATTACHMENT0 + index), target, name_, 0);
}

// Texture name 0 detaches. The framebuffer that holds the texture must still be the bound one.
void GLTexture::DetachColor(int index) {
  GL::FramebufferTexture2D(GL_FRAMEBUFFER, GLenum(GL_COLOR_ATTACHMENT0 + index), GL_TEXTURE_2D, 0, 0);
}

void GLTexture::AttachAsDepth() {
  drawnInto_ = true;
  NewContent();
  GL::FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, name_, 0);
}

void GLTexture::DetachDepth() { GL::FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, 0, 0); }

}  // namespace Quelm::RenderCore
