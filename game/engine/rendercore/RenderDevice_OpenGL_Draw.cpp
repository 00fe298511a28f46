// The OpenGL ES device's drawing: attribute tables from vertex declarations, buffer draws,
// and the batch that merges draws from caller memory into indexed lists.
#include <algorithm>
#include <cstring>

#include "game/engine/rendercore/GLApi.h"
#include "game/engine/rendercore/GLEnums.h"
#include "game/engine/rendercore/GLShader.h"
#include "game/engine/rendercore/GLTexture.h"
#include "game/engine/rendercore/InputLayout.h"
#include "game/engine/rendercore/RenderDevice_OpenGL.h"
#include "game/engine/rendercore/RenderResource.h"

namespace Quelm::RenderCore {

namespace {

GLBuffer* NativeBuffer(Resource* buffer) {
  if (buffer == nullptr) return nullptr;
  auto* native = static_cast<GLResource*>(buffer->GetNativeObject());
  if (native == nullptr) return nullptr;
  const int type = native->GetType();
  return type == kGLVertexBuffer || type == kGLIndexBuffer ? static_cast<GLBuffer*>(native) : nullptr;
}

// The index buffer's 16-bit indices from startIndex when it has any to draw; otherwise the
// vertex range as it stands.
void DrawIndexedOrArrays(GLCacheEnvironment* environment, GLenum mode, IndexBuffer* ib, int startIndex, int indexCount,
                         int firstVertex, int vertexCount) {
  GLBuffer* indices = NativeBuffer(ib);
  if (indices != nullptr && indexCount > 0) {
    environment->BindElementBuffer(indices->GetGLName());
    environment->DrawElements(mode, indexCount, GL_UNSIGNED_SHORT,
                              reinterpret_cast<const void*>(uintptr_t(startIndex) * 2));
  } else {
    environment->DrawArrays(mode, firstVertex, vertexCount);
  }
}

// Strips, fans and loops become lists so that runs of calls can merge.
GLenum BatchedMode(GLenum mode) {
  switch (mode) {
    case GL_POINTS:
      return GL_POINTS;
    case GL_LINES:
    case GL_LINE_STRIP:
    case GL_LINE_LOOP:
      return GL_LINES;
    default:
      return GL_TRIANGLES;
  }
}

}  // namespace

bool RenderDevice_OpenGL::CreateInputLayout(InputLayout* layout, const VertexElement* elements) {
  if (layout == nullptr || elements == nullptr) return false;
  auto* table = new GLInputLayoutTable();
  int offset = 0;
  for (int i = 0; i < kMaxLayoutElements && table->count < 16; ++i) {
    const VertexElement& e = elements[i];
    if (IsEndElement(e)) break;
    GLInputLayoutTable::Record& r = table->records[table->count++];
    const int size = DeclTypeSize(e.type);
    r.count = size / 4;
    r.type = GLEnumLookup(kRowDeclType, e.type);
    r.normalized = GL_FALSE;
    r.stride = layout->GetStride(0);
    r.offset = offset;
    r.usage = e.usage;
    r.usageIndex = e.usageIndex;
    switch (e.type) {
      case DECLTYPE_COLOR:
        r.count = 4;
        r.type = GL_UNSIGNED_BYTE;
        r.normalized = GL_TRUE;
        break;
      case DECLTYPE_UBYTE4:
        r.count = 4;
        r.type = GL_UNSIGNED_BYTE;
        break;
      case DECLTYPE_SHORT2:
        r.count = 2;
        r.type = GL_SHORT;
        break;
      case DECLTYPE_SHORT4:
        r.count = 4;
        r.type = GL_SHORT;
        break;
      default:
        break;
    }
    offset += size;
  }
  layout->SetNativeObject(table);
  return true;
}

void RenderDevice_OpenGL::DestroyInputLayout(InputLayout* layout) {
  if (layout == nullptr || layout->GetNativeObject() == nullptr) return;
  auto* table = static_cast<GLInputLayoutTable*>(layout->GetNativeObject());
  if (environment_ != nullptr) environment_->ForgetLayout(table);
  if (batchLayout_ == layout) FlushBatch();
  delete table;
  layout->SetNativeObject(nullptr);
}

void RenderDevice_OpenGL::BindVertexSource(GLInputLayoutTable* table, GLBuffer* buffer, const uint8_t* memory) {
  if (environment_ == nullptr) return;
  environment_->BindArrayBuffer(buffer != nullptr ? buffer->GetGLName() : 0);
  GLShader* vs = runtime_ != nullptr ? runtime_->GetVertexShader() : nullptr;
  if (vs == nullptr || table == nullptr) return;
  if (buffer != nullptr && !environment_->SetCurrentLayout(table, buffer)) return;
  int enabled[16];
  int count = 0;
  for (int i = 0; i < table->count; ++i) {
    const GLInputLayoutTable::Record& r = table->records[i];
    const int location = vs->GetAttributeIndex(r.usage, r.usageIndex);
    if (location < 0 || location >= kGLMaxAttributes) continue;
    GLAttribPointer pointer;
    pointer.count = r.count;
    pointer.type = r.type;
    pointer.normalized = r.normalized;
    pointer.stride = r.stride;
    pointer.pointer = buffer != nullptr ? reinterpret_cast<const void*>(uintptr_t(r.offset)) : memory + r.offset;
    pointer.buffer = buffer;
    environment_->SetAttribPointer(location, pointer);
    enabled[count++] = location;
  }
  environment_->SetEnabledAttributes(enabled, count);
}

void RenderDevice_OpenGL::DrawIndexedPrimitive(InputLayout* layout, VertexBuffer* vb, int firstVertex, int vertexCount,
                                               IndexBuffer* ib, int startIndex, int indexCount) {
  if (runtime_ == nullptr || vb == nullptr) return;
  FlushBatch();
  GLBuffer* native = NativeBuffer(vb);
  if (native == nullptr) return;
  // The buffers' shadow copies tell the alpha of the vertices drawn, as for the batch.
  int vertexBytes = 0, indexBytes = 0;
  const uint8_t* vertices = native->GetMirror(&vertexBytes);
  GLBuffer* indexNative = NativeBuffer(ib);
  const bool indexed = indexNative != nullptr && indexCount > 0;
  const uint8_t* indices = indexed ? indexNative->GetMirror(&indexBytes) : nullptr;
  BatchAlpha alpha = BatchAlpha::kMixed;
  if (!indexed)
    alpha = ClassifyAlpha(layout, vertices, vertexBytes, nullptr, 0, firstVertex, vertexCount);
  else if (indices != nullptr && startIndex >= 0 && (int64_t(startIndex) + indexCount) * 2 <= indexBytes)
    alpha = ClassifyAlpha(layout, vertices, vertexBytes, reinterpret_cast<const uint16_t*>(indices) + startIndex,
                          indexCount, 0, 0);
  const AlphaPlan plan = PlanAlpha(alpha);
  if (plan.skip) return;
  runtime_->Commit();
  auto* table = layout != nullptr ? static_cast<GLInputLayoutTable*>(layout->GetNativeObject()) : nullptr;
  BindVertexSource(table, native, nullptr);
  const GLenum mode = GLEnumLookup(kRowPrimitive, int(vb->GetPrimitiveType()));
  PrepareDraw(plan.alphaOne);
  ApplyAlphaPlan(plan, true);
  DrawIndexedOrArrays(environment_, mode, ib, startIndex, indexCount, firstVertex, vertexCount);
  FinishDraw();
  ApplyAlphaPlan(plan, false);
}

void RenderDevice_OpenGL::DrawPrimitive(InputLayout* layout, const DrawRecord* record) {
  if (record == nullptr) return;
  IndexBuffer* ib = record->GetIndexBuffer();
  DrawIndexedPrimitive(layout, record->GetVertexBuffer(0), int(record->firstVertex), int(record->vertexCount), ib,
                       ib != nullptr ? int(record->startIndex) : 0, ib != nullptr ? int(record->indexCount) : 0);
}

void RenderDevice_OpenGL::DrawPrimitiveInstanced(InputLayout* layout, const DrawRecord* record, VertexBuffer* extra) {
  if (record == nullptr) return;
  IndexBuffer* ib = record->GetIndexBuffer();
  DrawIndexedPrimitiveInstanced(
      layout, record->GetVertexBuffer(0), int(record->firstVertex), int(record->vertexCount), ib,
      ib != nullptr ? int(record->startIndex) : 0, ib != nullptr ? int(record->indexCount) : 0, extra, 0,
      extra != nullptr ? extra->GetStride() : 0, extra != nullptr ? extra->GetVertexCount() : 0);
}

void RenderDevice_OpenGL::DrawIndexedPrimitiveInstanced(InputLayout*, VertexBuffer*, int, int, IndexBuffer*, int, int,
                                                        VertexBuffer*, int, int, int) {}

void RenderDevice_OpenGL::DrawMultiStream(InputLayout* layout, int streamCount, int /*unreadWord*/,
                                          VertexBuffer** buffers, int firstVertex, int vertexCount, IndexBuffer* ib,
                                          int startIndex, int indexCount) {
  if (runtime_ == nullptr || buffers == nullptr || streamCount < 1 || buffers[0] == nullptr) return;
  // Draws from caller memory made before this one reach the screen before it.
  FlushBatch();
  runtime_->Commit();
  auto* table = layout != nullptr ? static_cast<GLInputLayoutTable*>(layout->GetNativeObject()) : nullptr;
  for (int i = 0; i < streamCount; ++i)
    if (GLBuffer* native = NativeBuffer(buffers[i])) BindVertexSource(table, native, nullptr);
  const GLenum mode = GLEnumLookup(kRowPrimitive, int(buffers[0]->GetPrimitiveType()));
  PrepareDraw();
  DrawIndexedOrArrays(environment_, mode, ib, startIndex, indexCount, firstVertex, vertexCount);
  FinishDraw();
}

void RenderDevice_OpenGL::DrawPrimitiveUP(InputLayout* layout, PrimitiveType type, int primitiveCount,
                                          const void* vertices) {
  if (layout == nullptr || vertices == nullptr) return;
  const int count = VertexCountFromPrimitives(type, primitiveCount);
  const GLenum mode = GLEnumLookup(kRowPrimitive, int(type));
  if (count <= 0 || mode == kGLNone) return;
  AddToBatch(layout, mode, vertices, count);
}

void RenderDevice_OpenGL::AddToBatch(InputLayout* layout, GLenum mode, const void* vertices, int n) {
  const int stride = layout->GetStride(0);
  if (stride <= 0 || n <= 0) return;
  const int64_t bytes64 = int64_t(n) * stride;
  const GLenum batched = BatchedMode(mode);
  if (batchBytes_ > 0 &&
      (kBatchBytes - batchBytes_ < bytes64 || batchLayout_ != layout || BatchedMode(batchMode_) != batched))
    FlushBatch();
  if (bytes64 < kBatchBytes) {
    const int bytes = int(bytes64);
    // Indices that would overflow the index array go out with what is already there.
    const int64_t wanted = int64_t(n) * 3 + 2;
    if (batchIndexCount_ + wanted > kBatchIndices) FlushBatch();
    std::memcpy(staging_.get() + batchBytes_, vertices, size_t(bytes));
    const int f = batchBytes_ / stride;
    batchLayout_ = layout;
    batchMode_ = batched;
    uint16_t* out = batchIndices_.get() + batchIndexCount_;
    int k = 0;
    switch (mode) {
      case GL_LINE_STRIP:
      case GL_LINE_LOOP:
        for (int i = 0; i + 1 < n; ++i) {
          out[k++] = uint16_t(f + i);
          out[k++] = uint16_t(f + i + 1);
        }
        if (mode == GL_LINE_LOOP) {
          out[k++] = uint16_t(f + n - 1);
          out[k++] = uint16_t(f);
        }
        break;
      case GL_TRIANGLE_STRIP:
        for (int j = 0; j + 2 < n; ++j) {
          if ((j & 1) == 0) {
            out[k++] = uint16_t(f + j);
            out[k++] = uint16_t(f + j + 1);
          } else {
            out[k++] = uint16_t(f + j + 1);
            out[k++] = uint16_t(f + j);
          }
          out[k++] = uint16_t(f + j + 2);
        }
        break;
      case GL_TRIANGLE_FAN:
        for (int j = 0; j + 2 < n; ++j) {
          out[k++] = uint16_t(f);
          out[k++] = uint16_t(f + j + 1);
          out[k++] = uint16_t(f + j + 2);
        }
        break;
      default:
        for (int i = 0; i < n; ++i) out[k++] = uint16_t(f + i);
        break;
    }
    batchIndexCount_ += k;
    batchBytes_ += bytes;
    if (batchBytes_ >= kBatchBytes) FlushBatch();
    return;
  }
  // Too large for the staging area: drawn on its own from the caller's memory.
  batchSource_ = static_cast<const uint8_t*>(vertices);
  batchLayout_ = layout;
  batchMode_ = mode;
  batchBytes_ = int(std::min<int64_t>(bytes64, INT32_MAX));
  FlushBatch();
}

RenderDevice_OpenGL::BatchAlpha RenderDevice_OpenGL::ClassifyAlpha(InputLayout* layout, const uint8_t* vertices,
                                                                   int vertexBytes, const uint16_t* indices,
                                                                   int indexCount, int firstVertex,
                                                                   int vertexCount) const {
  const GLShader* ps = runtime_ != nullptr ? runtime_->GetPixelShader() : nullptr;
  if (ps == nullptr || ps->GetAlphaColorIndex() < 0 || layout == nullptr || vertices == nullptr)
    return BatchAlpha::kMixed;
  const auto* table = static_cast<const GLInputLayoutTable*>(layout->GetNativeObject());
  const int stride = layout->GetStride(0);
  if (table == nullptr || stride <= 0) return BatchAlpha::kMixed;
  const GLInputLayoutTable::Record* colour = nullptr;
  for (int i = 0; i < table->count; ++i) {
    const GLInputLayoutTable::Record& r = table->records[i];
    if (r.usage == DECLUSAGE_COLOR && r.usageIndex == ps->GetAlphaColorIndex()) colour = &r;
  }
  // Only packed byte colours are read: their alpha is exactly 0 or 1 at 0 and 255.
  if (colour == nullptr || colour->type != GL_UNSIGNED_BYTE || colour->normalized != GL_TRUE || colour->count != 4 ||
      colour->offset < 0 || colour->offset + 4 > stride)
    return BatchAlpha::kMixed;
  const int64_t available =
      vertexBytes >= colour->offset + 4 ? (int64_t(vertexBytes) - colour->offset - 4) / stride + 1 : 0;
  const int count = indices != nullptr ? indexCount : vertexCount;
  if (count <= 0) return BatchAlpha::kMixed;
  uint8_t lowest = 255, highest = 0;
  for (int i = 0; i < count; ++i) {
    const int64_t v = indices != nullptr ? int64_t(indices[i]) : int64_t(firstVertex) + i;
    // A vertex the copy does not hold may have any alpha.
    if (v < 0 || v >= available) return BatchAlpha::kMixed;
    const uint8_t a = vertices[size_t(v) * size_t(stride) + size_t(colour->offset) + 3];
    lowest = std::min(lowest, a);
    highest = std::max(highest, a);
  }
  if (highest == 0) return BatchAlpha::kTransparent;
  if (lowest != 255) return BatchAlpha::kMixed;
  // Opaque vertices: the texture decides. Without a texture (or with one OpenGL has no
  // pixels for) the shader's texture alpha is 1.
  const Texture* texture = ps->FindSamplerTexture(ps->GetAlphaSampler(), runtime_->GetStage(false));
  const auto* native = texture != nullptr ? static_cast<const GLResource*>(texture->GetNativeObject()) : nullptr;
  if (native == nullptr || native->GetType() != kGLTexture) return BatchAlpha::kOpaque;
  const auto* glTexture = static_cast<const GLTexture*>(native);
  return glTexture->GetGLName() == 0 || glTexture->IsOpaque() ? BatchAlpha::kOpaque : BatchAlpha::kMixed;
}

RenderDevice_OpenGL::AlphaPlan RenderDevice_OpenGL::PlanAlpha(BatchAlpha alpha) const {
  AlphaPlan plan;
  const bool blend = states_[int(RenderState::AlphaBlendEnable)] != 0;
  const bool sourceAlphaBlend =
      blend && GLEnumLookup(kRowBlendFactor, states_[int(RenderState::SrcBlend)]) == GL_SRC_ALPHA &&
      GLEnumLookup(kRowBlendFactor, states_[int(RenderState::DestBlend)]) == GL_ONE_MINUS_SRC_ALPHA;
  if (blend && !sourceAlphaBlend) return plan;
  const bool writesDepthOrStencil =
      (states_[int(RenderState::ZEnable)] != 0 && states_[int(RenderState::ZWriteEnable)] != 0) ||
      states_[int(RenderState::StencilEnable)] != 0;
  plan.skip = sourceAlphaBlend && alpha == BatchAlpha::kTransparent && !writesDepthOrStencil;
  plan.alphaOne = alpha == BatchAlpha::kOpaque;
  plan.unblended = plan.alphaOne && blend;
  plan.fullMask = plan.alphaOne && screenAlphaOne_ && states_[int(RenderState::ColorWriteEnable)] == 7 &&
                  BoundFramebuffer() == defaultFramebuffer_;
  return plan;
}

void RenderDevice_OpenGL::ApplyAlphaPlan(const AlphaPlan& plan, bool before) {
  if (plan.unblended) before ? GL::Disable(GL_BLEND) : GL::Enable(GL_BLEND);
  if (plan.fullMask) GL::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, before ? GL_TRUE : GL_FALSE);
}

void RenderDevice_OpenGL::FlushBatch() {
  const bool fromCaller = batchSource_ != staging_.get();
  if (batchIndexCount_ == 0 && !fromCaller) {
    batchBytes_ = 0;
    batchLayout_ = nullptr;
    batchMode_ = GL_POINTS;
    return;
  }
  if (runtime_ != nullptr && environment_ != nullptr && batchLayout_ != nullptr) {
    const int stride = batchLayout_->GetStride(0);
    const AlphaPlan plan = PlanAlpha(fromCaller ? ClassifyAlpha(batchLayout_, batchSource_, batchBytes_, nullptr, 0, 0,
                                                                stride > 0 ? batchBytes_ / stride : 0)
                                                : ClassifyAlpha(batchLayout_, batchSource_, batchBytes_,
                                                                batchIndices_.get(), batchIndexCount_, 0, 0));
    if (!plan.skip) {
      runtime_->Commit();
      auto* table = static_cast<GLInputLayoutTable*>(batchLayout_->GetNativeObject());
      BindVertexSource(table, nullptr, batchSource_);
      PrepareDraw(plan.alphaOne);
      ApplyAlphaPlan(plan, true);
      if (!fromCaller) {
        environment_->BindElementBuffer(0);
        environment_->DrawElements(batchMode_, batchIndexCount_, GL_UNSIGNED_SHORT, batchIndices_.get());
      } else if (stride > 0) {
        environment_->DrawArrays(batchMode_, 0, batchBytes_ / stride);
      }
      FinishDraw();
      ApplyAlphaPlan(plan, false);
      // The attribute pointers now lead into caller memory: the next buffer draw must set
      // them again even when its layout and buffer are the pair last drawn.
      environment_->Reset(false);
    }
  }
  batchSource_ = staging_.get();
  batchBytes_ = 0;
  batchIndexCount_ = 0;
  batchMode_ = GL_POINTS;
  batchLayout_ = nullptr;
}

}  // namespace Quelm::RenderCore
