#pragma once
// The pixels of an opaque draw that frames repeat exactly, kept and copied to the screen.
//
// A software rasteriser spends several nanoseconds on every pixel of a magnified picture
// (bilinear sampling gathers four texels for each), and the boot's loading backdrop and its
// logos are full-screen or large pictures drawn whole every frame with the same vertices,
// program, uniforms and textures. Such a draw writes the same pixels every time: it is
// unblended, tests neither depth nor stencil and writes alpha 1, so nothing of the screen's
// earlier pixels reaches its result. The second time a draw is seen, it is drawn once into
// storage of the screen's size, the pixels it covered are kept, and from then on a draw with
// the same description is made by copying them to the screen, which costs a copy of memory.
//
// The caller describes the draw (the key): everything OpenGL uses to make it, taken right
// before it, and decides that the draw is of that kind. A draw whose covered pixels are not
// one rectangle (a turned quad, a shader that discards) or are few is drawn as it is.

#include <GLES2/gl2.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace Quelm::RenderCore {

class OpaqueDrawCache {
 public:
  OpaqueDrawCache() = default;
  ~OpaqueDrawCache();  // with the context current, or after Abandon()
  OpaqueDrawCache(const OpaqueDrawCache&) = delete;
  OpaqueDrawCache& operator=(const OpaqueDrawCache&) = delete;

  // Makes the draw `key` describes on `framebuffer` (bound, of the screen's 8-bit colour)
  // from its kept pixels, keeping them first when the same key came once before (`draw`
  // then makes it into the cache's storage). False when nothing was drawn: the caller draws.
  bool Draw(const std::vector<uint8_t>& key, GLuint framebuffer, const std::function<void()>& draw);
  // A frame was presented: kept pixels no draw of the last kIdleFrames frames used are
  // deleted. The descriptions of draws seen or refused stay (up to kMaxEntries), so that a
  // draw that comes and goes is not drawn and read back again to be refused again.
  void EndFrame();
  // Deletes every kept picture (the context current).
  void Clear();
  // Forgets them without OpenGL: the context that held them is gone.
  void Abandon();

  // The alpha bits of the colour of the framebuffer bound as GL_FRAMEBUFFER when its red,
  // green and blue have 8 bits each and its alpha 8 or none (the copies' storage keeps those
  // exactly); -1 for any other colour.
  static GLint EightBitColourAlpha();

  // Draws made by copying, and draws made into the cache's storage to keep them, since
  // creation.
  uint64_t Copies() const { return copies_; }
  uint64_t KeepDraws() const { return keepDraws_; }
  int KeptCount() const;

  // A draw covering fewer pixels is drawn as it is: its copy would not pay for the storage
  // and the read-back. A small test screen lowers it.
  static constexpr int kMinPixels = 128 * 128;
  void SetMinPixels(int pixels) { minPixels_ = pixels; }
  static constexpr size_t kMaxEntries = 32;
  // Few and short-lived: the pictures of the screen being shown, not those of the last one,
  // which would add to the memory of whatever comes next.
  static constexpr int kMaxKept = 2;
  static constexpr uint64_t kIdleFrames = 3;

 private:
  enum class State { kSeen, kKept, kRefused };
  struct Entry {
    std::vector<uint8_t> key;
    State state = State::kSeen;
    uint64_t lastUse = 0;
    uint64_t lastFrame = 0;
    GLuint framebuffer = 0, renderbuffer = 0;
    GLint box[4] = {0, 0, 0, 0};  // x0 y0 x1 y1 on the screen
    GLint source[2] = {0, 0};     // where the box's pixels start in the storage
  };
  bool Keep(Entry& entry, GLuint framebuffer, const std::function<void()>& draw);
  void Copy(const Entry& entry, GLuint framebuffer);
  static void Release(Entry& entry);
  void Evict();

  std::vector<Entry> entries_;
  uint64_t clock_ = 0;
  uint64_t frame_ = 0;
  int minPixels_ = kMinPixels;
  uint64_t copies_ = 0;
  uint64_t keepDraws_ = 0;
};

}  // namespace Quelm::RenderCore
