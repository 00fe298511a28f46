#pragma once
// Conversions from the interface's values to OpenGL constants, one row per conversion,
// read by position.

#include <GLES2/gl2.h>

namespace Quelm::RenderCore {

enum GLEnumRow : int {
  kRowAddressMode = 1,
  kRowFormatChannels = 2,
  kRowFilter = 4,
  kRowMipFilter = 5,
  kRowBlendFactor = 6,
  kRowPrimitive = 7,
  kRowDeclType = 8,
  kRowCullMode = 10,
  kRowCompareFunc = 11,
  kRowStencilOp = 14,
};

// GL_INVALID_VALUE marks a value without an OpenGL counterpart.
inline constexpr unsigned kGLNone = GL_INVALID_VALUE;

// The row's constant for a value; GL_INVALID_VALUE outside the row or for an unknown row.
unsigned GLEnumLookup(int row, int value);
// Number of entries of a row (0 for an unknown row).
int GLEnumRowLength(int row);

}  // namespace Quelm::RenderCore
