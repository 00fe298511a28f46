/*
 * Saves repeated opaque draws by keeping their pixels and copying them back instead of drawing
 * again. Draw looks up the key: the first sighting is only noted, the second runs the draw on
 * scratch storage through Keep, and later ones go straight to Copy. Keep accepts a draw only if
 * the pixels it covered form one solid rectangle of alpha 1; a refused entry stays refused while
 * it lasts. EndFrame and Evict limit what is held. The target framebuffer must be bound when Draw
 * is called.
 */
#include "game/engine/rendercore/OpaqueDrawCache.h"

#include <algorithm>

#include "game/engine/rendercore/GLApi.h"

namespace Quelm::RenderCore {

namespace {

// The size of the renderbuffer behind a framebuffer's colour (bound as GL_FRAMEBUFFER) of
// 8 bits a colour channel; false for any other storage.
bool EightBitColourSize(GLint* width, GLint* height) {
  if (OpaqueDrawCache::EightBitColourAlpha() < 0) return false;
  GLint type = 0, name = 0;
  GL::GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                                          &type);
  if (type != GL_RENDERBUFFER) return false;
  GL::GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                          &name);
  GLint bound = 0;
  GL::GetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
  // Sizes can only be read from the bound renderbuffer, hence the swap and the restore after it.
  GL::BindRenderbuffer(GL_RENDERBUFFER, GLuint(name));
  GL::GetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, width);
  GL::GetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, height);
  GL::BindRenderbuffer(GL_RENDERBUFFER, GLuint(bound));
  return *width > 0 && *height > 0;
}

// Colour storage of one renderbuffer and its framebuffer; both zero when OpenGL refuses it.
struct Storage {
  GLuint framebuffer = 0, renderbuffer = 0;
};

// On success the new framebuffer stays bound as GL_FRAMEBUFFER; on failure, deleting it leaves
// binding 0. Either way the caller must bind its own again, while the renderbuffer binding is put
// back here.
Storage MakeStorage(GLint width, GLint height) {
  Storage s;
  GLint bound = 0;
  GL::GetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
  GL::GenRenderbuffers(1, &s.renderbuffer);
  GL::BindRenderbuffer(GL_RENDERBUFFER, s.renderbuffer);
  GL::RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, width, height);
  GL::BindRenderbuffer(GL_RENDERBUFFER, GLuint(bound));
  GL::GenFramebuffers(1, &s.framebuffer);
  GL::BindFramebuffer(GL_FRAMEBUFFER, s.framebuffer);
  GL::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s.renderbuffer);
  if (GL::CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    GL::DeleteFramebuffers(1, &s.framebuffer);
    GL::DeleteRenderbuffers(1, &s.renderbuffer);
    s = Storage{};
  }
  return s;
}

void DeleteStorage(GLuint* framebuffer, GLuint* renderbuffer) {
  if (*framebuffer != 0) GL::DeleteFramebuffers(1, framebuffer);
  if (*renderbuffer != 0) GL::DeleteRenderbuffers(1, renderbuffer);
  *framebuffer = *renderbuffer = 0;
}

// The rectangle of the pixels a draw covered on storage cleared to alpha 0, where it wrote
// alpha 1, found a few rows at a time: the read-back holds a strip of the screen, not all
// of it.
class CoveredRectangle {
 public:
  // Rows `y` onwards, `count` of them, `width` RGBA pixels each.
  void Add(const uint8_t* rows, GLint y, GLint count, GLint width) {
    // Rows must arrive in rising y without gaps, since the state carries over from strip to strip.
    // After the first mismatch the rest is skipped.
    for (GLint r = 0; r < count && whole_; ++r, ++y) {
      const uint8_t* row = rows + size_t(r) * size_t(width) * 4;
      GLint first = -1, last = -1;
      for (GLint x = 0; x < width; ++x) {
        if (row[size_t(x) * 4 + 3] == 0) continue;
        if (first < 0) first = x;
        last = x;
      }
      // Empty rows before the rectangle are fine; one after a covered row closes it, so a later
      // covered row fails.
      if (first < 0) {
        ended_ = y0_ >= 0;
        continue;
      }
      // A hole or a partial alpha inside the span spoils it. With pixels 10 to 29 at 255, first is
      // 10, last is 29 and the box runs from 10 to 30, its right edge excluded.
      for (GLint x = first; x <= last && whole_; ++x) whole_ = row[size_t(x) * 4 + 3] == 255;
      if (y0_ < 0) {
        y0_ = y;
        x0_ = first;
        x1_ = last + 1;
      } else if (ended_ || first != x0_ || last + 1 != x1_) {
        whole_ = false;
      }
      y1_ = y + 1;
    }
  }
  // x0 y0 x1 y1; false when the covered pixels are none or not one whole rectangle.
  bool Get(GLint* box) const {
    if (!whole_ || y0_ < 0) return false;
    box[0] = x0_;
    box[1] = y0_;
    box[2] = x1_;
    box[3] = y1_;
    return true;
  }

 private:
  GLint x0_ = -1, x1_ = -1, y0_ = -1, y1_ = -1;
  bool ended_ = false;  // an empty row came after covered ones
  bool whole_ = true;
};

}  // namespace

GLint OpaqueDrawCache::EightBitColourAlpha() {
  static constexpr GLenum kChannels[4] = {GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE, GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE,
                                          GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE};
  GLint bits[4] = {};
  for (int c = 0; c < 4; ++c)
    GL::GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, kChannels[c], &bits[c]);
  // Alpha may have 8 bits or none, so callers must test for a negative result, not for zero. A
  // 5-6-5 surface gives -1.
  const bool eight = bits[0] == 8 && bits[1] == 8 && bits[2] == 8 && (bits[3] == 8 || bits[3] == 0);
  return eight ? bits[3] : -1;
}

OpaqueDrawCache::~OpaqueDrawCache() { Clear(); }

int OpaqueDrawCache::KeptCount() const {
  return int(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.state == State::kKept; }));
}

void OpaqueDrawCache::Release(Entry& entry) { DeleteStorage(&entry.framebuffer, &entry.renderbuffer); }

void OpaqueDrawCache::Clear() {
  for (Entry& e : entries_) Release(e);
  entries_.clear();
}

// Makes no OpenGL call, so the names are forgotten rather than deleted as in Clear.
void OpaqueDrawCache::Abandon() { entries_.clear(); }

void OpaqueDrawCache::EndFrame() {
  ++frame_;
  for (auto it = entries_.begin(); it != entries_.end();) {
    // Only kept entries age out, as they alone hold storage. A refused one stays, so its draw
    // isn't tried again each time it returns.
    if (it->state != State::kKept || frame_ - it->lastFrame <= kIdleFrames) {
      ++it;
      continue;
    }
    Release(*it);
    it = entries_.erase(it);
  }
}

void OpaqueDrawCache::Evict() {
  auto oldest = [&](bool keptOnly) {
    auto best = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
      if ((!keptOnly || it->state == State::kKept) && (best == entries_.end() || it->lastUse < best->lastUse))
        best = it;
    return best;
  };
  // The total is cut first, whatever the state, then the kept ones by their own limit. The entry
  // in use has the newest lastUse and so would go last.
  while (entries_.size() > kMaxEntries) {
    auto it = oldest(false);
    Release(*it);
    entries_.erase(it);
  }
  while (KeptCount() > kMaxKept) {
    auto it = oldest(true);
    Release(*it);
    entries_.erase(it);
  }
}

// True means the pixels are in place; on false the caller must still draw, even if Keep has just
// run the draw into scratch storage.
bool OpaqueDrawCache::Draw(const std::vector<uint8_t>& key, GLuint framebuffer, const std::function<void()>& draw) {
  ++clock_;
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.key == key; });
  if (it == entries_.end()) {
    Entry e;
    e.key = key;
    e.lastUse = clock_;
    e.lastFrame = frame_;
    entries_.push_back(std::move(e));
    Evict();
    return false;
  }
  Entry& entry = *it;
  entry.lastUse = clock_;
  entry.lastFrame = frame_;
  if (entry.state == State::kSeen) {
    entry.state = Keep(entry, framebuffer, draw) ? State::kKept : State::kRefused;
    if (entry.state == State::kRefused) return false;
    // Copied before Evict, whose erase may move the entry this reference names.
    Copy(entry, framebuffer);
    Evict();
    return true;
  }
  if (entry.state != State::kKept) return false;
  Copy(entry, framebuffer);
  return true;
}

bool OpaqueDrawCache::Keep(Entry& entry, GLuint framebuffer, const std::function<void()>& draw) {
  GLint width = 0, height = 0;
  if (!EightBitColourSize(&width, &height)) return false;
  const Storage scratch = MakeStorage(width, height);
  if (scratch.framebuffer == 0) {
    GL::BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    return false;
  }
  // Cleared to alpha 0 whole, whatever the scissor: the draw's alpha 1 then marks its pixels.
  GLint mask[4] = {1, 1, 1, 1}, scissor = 0, alignment = 4;
  GLfloat clearColour[4] = {0, 0, 0, 0};
  GL::GetIntegerv(GL_COLOR_WRITEMASK, mask);
  GL::GetIntegerv(GL_SCISSOR_TEST, &scissor);
  GL::GetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
  // A clear obeys the colour mask and the scissor test, so both are opened for it. The mask stays
  // open through the draw so that its alpha lands, while the scissor comes back to clip it.
  GL::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  if (scissor) GL::Disable(GL_SCISSOR_TEST);
  GL::ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  GL::Clear(GL_COLOR_BUFFER_BIT);
  GL::ClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
  if (scissor) GL::Enable(GL_SCISSOR_TEST);
  draw();
  ++keepDraws_;
  constexpr GLint kStripRows = 16;
  std::vector<uint8_t> strip(size_t(width) * kStripRows * 4);
  CoveredRectangle covered;
  GL::GetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  // CoveredRectangle steps by width * 4 bytes a row; a larger alignment could pad the rows.
  GL::PixelStorei(GL_PACK_ALIGNMENT, 1);
  for (GLint y = 0; y < height; y += kStripRows) {
    const GLint rows = std::min(kStripRows, height - y);
    GL::ReadPixels(0, y, width, rows, GL_RGBA, GL_UNSIGNED_BYTE, strip.data());
    covered.Add(strip.data(), y, rows, width);
  }
  GL::PixelStorei(GL_PACK_ALIGNMENT, alignment);
  GL::ColorMask(GLboolean(mask[0] != 0), GLboolean(mask[1] != 0), GLboolean(mask[2] != 0), GLboolean(mask[3] != 0));

  bool kept =
      covered.Get(entry.box) && int64_t(entry.box[2] - entry.box[0]) * (entry.box[3] - entry.box[1]) >= minPixels_;
  const GLint w = entry.box[2] - entry.box[0], h = entry.box[3] - entry.box[1];
  Storage own;
  // On a 1280x720 target a 1280x360 box, exactly half, takes over the scratch storage; a 640x360
  // box gets storage of its own.
  if (kept && int64_t(w) * h * 2 >= int64_t(width) * height) {
    // Most of the screen: the storage drawn into is kept as it is, rather than a copy of its
    // rectangle made while both take memory.
    own = scratch;
    entry.source[0] = entry.box[0];
    entry.source[1] = entry.box[1];
  } else if (kept) {
    own = MakeStorage(w, h);
    kept = own.framebuffer != 0;
    entry.source[0] = entry.source[1] = 0;
    if (kept) {
      // Bound as the target by MakeStorage.
      GL::BindFramebuffer(GL_READ_FRAMEBUFFER, scratch.framebuffer);
      // The scissor clips blits too, and its box is in screen coordinates, not those of the new
      // storage.
      if (scissor) GL::Disable(GL_SCISSOR_TEST);
      GL::BlitFramebuffer(entry.box[0], entry.box[1], entry.box[2], entry.box[3], 0, 0, w, h, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
      if (scissor) GL::Enable(GL_SCISSOR_TEST);
    }
  }
  entry.framebuffer = own.framebuffer;
  entry.renderbuffer = own.renderbuffer;
  GL::BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  // Scratch is freed unless it was taken over; on refusal own is still 0 and so differs from it.
  if (own.framebuffer != scratch.framebuffer) {
    Storage done = scratch;
    DeleteStorage(&done.framebuffer, &done.renderbuffer);
  }
  return kept;
}

void OpaqueDrawCache::Copy(const Entry& entry, GLuint framebuffer) {
  // The box lies inside the scissor box the draw was described with, and the colour mask
  // holds every channel the screen has.
  GL::BindFramebuffer(GL_READ_FRAMEBUFFER, entry.framebuffer);
  // A box from 10, 20 to 110, 70 kept as a copy is read from 0, 0 to 100, 50; in storage taken
  // over whole, it is read from the coordinates it is written to.
  const GLint* from = entry.source;
  GL::BlitFramebuffer(from[0], from[1], from[0] + entry.box[2] - entry.box[0], from[1] + entry.box[3] - entry.box[1],
                      entry.box[0], entry.box[1], entry.box[2], entry.box[3], GL_COLOR_BUFFER_BIT, GL_NEAREST);
  // Only the read binding was changed, so this alone restores the caller's state.
  GL::BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  ++copies_;
}

}  // namespace Quelm::RenderCore
