/*
 * Turns the interface's numeric values into OpenGL constants through one constant table. A row is
 * found by its id with a linear scan, and the value is then used directly as a position in that
 * row, so the order of a row's entries is the mapping itself.
 */
#include "game/engine/rendercore/GLEnums.h"

namespace Quelm::RenderCore {

namespace {

constexpr unsigned N = GL_INVALID_VALUE;

struct Row {
  int id;
  // The entries in use. Slots past it are zero-filled, and 0 is also a real result (GL_ZERO,
  // GL_POINTS, 0 channels), so only this length tells a missing entry from a real one.
  int length;
  unsigned entries[40];
};

constexpr Row kRows[] = {
    {kRowAddressMode, 5, {GL_REPEAT, GL_MIRRORED_REPEAT, GL_CLAMP_TO_EDGE, N, N}},
    // Texture-format code to channel count; compressed codes have 0 channels.
    {kRowFormatChannels, 39, {N, 3, 4, 4, 2, 2, 2, 2, 1, N, 4,  // 0..10
                              N, N, N, N, N, N, N, N, N, N,     // 11..20
                              N, N, N, N, 2, N, 4, 4, N, N,     // 21..30
                              0, 0, 0, 0, 0, 0, 0, 0}},         // 31..38
    {kRowFilter, 4, {GL_NEAREST, GL_NEAREST, GL_LINEAR, GL_LINEAR}},
    {kRowMipFilter,
     4,
     {GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR_MIPMAP_LINEAR}},
    {kRowBlendFactor,
     10,
     {GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA,
      GL_ONE_MINUS_DST_ALPHA, GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR}},
    {kRowPrimitive, 6, {GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN}},
    {kRowDeclType,
     18,
     {GL_FLOAT, GL_FLOAT, GL_FLOAT, GL_FLOAT, GL_UNSIGNED_INT, GL_UNSIGNED_BYTE, GL_SHORT, GL_SHORT, GL_UNSIGNED_INT,
      GL_SHORT, GL_SHORT, GL_UNSIGNED_SHORT, GL_UNSIGNED_SHORT, N, N, GL_FLOAT, GL_FLOAT, N}},
    {kRowCullMode, 3, {0, GL_BACK, GL_FRONT}},
    {kRowCompareFunc, 8, {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS}},
    {kRowStencilOp, 8, {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR, GL_DECR}},
};

const Row* FindRow(int id) {
  for (const Row& r : kRows)
    if (r.id == id) return &r;
  return nullptr;
}

}  // namespace

unsigned GLEnumLookup(int row, int value) {
  const Row* r = FindRow(row);
  // For example, kRowCompareFunc with value 3 gives GL_LEQUAL, while value 8 equals the row's
  // length and gives GL_INVALID_VALUE.
  if (r == nullptr || value < 0 || value >= r->length) return GL_INVALID_VALUE;
  return r->entries[value];
}

int GLEnumRowLength(int row) {
  const Row* r = FindRow(row);
  return r == nullptr ? 0 : r->length;
}

}  // namespace Quelm::RenderCore
