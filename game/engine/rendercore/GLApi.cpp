/*
 * Keeps the counters that the GL wrappers increment, and gives their names, their sum and their
 * reset.
 */
#include "game/engine/rendercore/GLApi.h"

namespace Quelm::RenderCore::GL {

uint64_t g_callCounts[int(Fn::Count)] = {};
// The first draw has no state of the frame's before it.
bool g_pixelStateChanged = true;
uint64_t g_drawsAfterStateChange = 0;

const char* FnName(Fn fn) {
  static constexpr const char* kNames[] = {
#define ZV_GL_NAME(name) "gl" #name,
      ZV_GL_FUNCTIONS(ZV_GL_NAME)
#undef ZV_GL_NAME
  };
  int i = int(fn);
  return i >= 0 && i < int(Fn::Count) ? kNames[i] : "";
}

uint64_t TotalCallCount() {
  uint64_t total = 0;
  for (uint64_t c : g_callCounts) total += c;
  return total;
}

void ResetCallCounts() {
  for (uint64_t& c : g_callCounts) c = 0;
  // g_pixelStateChanged is left alone, so a state change made before the reset still counts the
  // next draw.
  g_drawsAfterStateChange = 0;
}

}  // namespace Quelm::RenderCore::GL
