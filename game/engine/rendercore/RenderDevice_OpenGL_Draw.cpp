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

// Gets the OpenGL buffer behind an engine buffer. The native object is cast to GLBuffer only after
// its type tag says vertex or index buffer. A null resource, one without a native object, or one
// of another type gives null, so callers need only the one null test.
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
    // With an element buffer bound, OpenGL takes the last argument as a byte offset, two bytes an
    // index: startIndex 6 becomes offset 12.
    environment->DrawElements(mode, indexCount, GL_UNSIGNED_SHORT,
                              reinterpret_cast<const void*>(uintptr_t(startIndex) * 2));
  } else {
    environment->DrawArrays(mode, firstVertex, vertexCount);
  }
}

// Strips, fans and loops become lists so that runs of calls can merge.
GLenum BatchedMode(GLenum mode) {
  // Giving back a list mode unchanged matters to AddToBatch, which also passes the waiting batch's
  // mode, already a list, through here to compare it.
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

// Turns the element list into the table that BindVertexSource, ClassifyAlpha and
// DescribeOpaqueDraw read. Elements are laid out back to back in list order, each offset being the
// sum of the sizes before it. Elements past the sixteenth are left out. The layout holds the table
// as its native object until DestroyInputLayout deletes it.
bool RenderDevice_OpenGL::CreateInputLayout(InputLayout* layout, const VertexElement* elements) {
  if (layout == nullptr || elements == nullptr) return false;
  auto* table = new GLInputLayoutTable();
  int offset = 0;
  for (int i = 0; i < kMaxLayoutElements && table->count < 16; ++i) {
    const VertexElement& e = elements[i];
    if (IsEndElement(e)) break;
    GLInputLayoutTable::Record& r = table->records[table->count++];
    const int size = DeclTypeSize(e.type);
    // Right for elements made of 4-byte components: 12 bytes give 3. The packed types, whose
    // components are smaller, are corrected in the switch below.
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
        // Bytes 0 to 255 reach the shader as 0 to 1. This flag also tells a colour from
        // DECLTYPE_UBYTE4, which has the same count and type, when ClassifyAlpha looks for alpha
        // it can read.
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
    // Uses the declared size and not the corrected count, so a 4-byte colour moves the next
    // element on by 4.
    offset += size;
  }
  layout->SetNativeObject(table);
  return true;
}

void RenderDevice_OpenGL::DestroyInputLayout(InputLayout* layout) {
  if (layout == nullptr || layout->GetNativeObject() == nullptr) return;
  auto* table = static_cast<GLInputLayoutTable*>(layout->GetNativeObject());
  if (environment_ != nullptr) environment_->ForgetLayout(table);
  // The waiting batch reaches its attribute table through the layout, so it must be drawn while
  // the table still exists. Deleting first would leave FlushBatch reading freed memory.
  if (batchLayout_ == layout) FlushBatch();
  delete table;
  layout->SetNativeObject(nullptr);
}

// Points the bound vertex shader's attributes at one source. With a buffer the pointers are byte
// offsets into it; without one, buffer 0 is bound and they are real addresses, so `memory` must
// stay valid until the draw is made.
void RenderDevice_OpenGL::BindVertexSource(GLInputLayoutTable* table, GLBuffer* buffer, const uint8_t* memory) {
  if (environment_ == nullptr) return;
  environment_->BindArrayBuffer(buffer != nullptr ? buffer->GetGLName() : 0);
  GLShader* vs = runtime_ != nullptr ? runtime_->GetVertexShader() : nullptr;
  if (vs == nullptr || table == nullptr) return;
  // False means this table and buffer are already the current pair, so their pointers stand.
  // Caller memory never takes this shortcut, and FlushBatch resets the environment after using it
  // so that the shortcut cannot keep pointers into that memory.
  if (buffer != nullptr && !environment_->SetCurrentLayout(table, buffer)) return;
  int enabled[16];
  int count = 0;
  for (int i = 0; i < table->count; ++i) {
    const GLInputLayoutTable::Record& r = table->records[i];
    const int location = vs->GetAttributeIndex(r.usage, r.usageIndex);
    // An element the shader has no attribute for is passed over, so one layout can serve shaders
    // that read only part of the vertex.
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
  // Only the locations filled above are handed over. DescribeOpaqueDraw later compares their
  // number with the program's active attributes.
  environment_->SetEnabledAttributes(enabled, count);
}

// Draws from native buffers in a fixed order: the waiting batch, the alpha plan, the commit, the
// vertex source, PrepareDraw, the plan's OpenGL state, the draw, then both undone. The plan comes
// before the commit so that a draw which can change nothing costs no OpenGL work.
void RenderDevice_OpenGL::DrawIndexedPrimitive(InputLayout* layout, VertexBuffer* vb, int firstVertex, int vertexCount,
                                               IndexBuffer* ib, int startIndex, int indexCount) {
  if (runtime_ == nullptr || vb == nullptr) return;
  // Vertices still waiting in the batch were submitted earlier and must land on the screen first.
  FlushBatch();
  GLBuffer* native = NativeBuffer(vb);
  if (native == nullptr) return;
  // The buffers' shadow copies tell the alpha of the vertices drawn, as for the batch.
  int vertexBytes = 0, indexBytes = 0;
  const uint8_t* vertices = native->GetMirror(&vertexBytes);
  GLBuffer* indexNative = NativeBuffer(ib);
  const bool indexed = indexNative != nullptr && indexCount > 0;
  const uint8_t* indices = indexed ? indexNative->GetMirror(&indexBytes) : nullptr;
  // Mixed is the answer that permits no shortcut. It stays when the index copy is absent or too
  // short: startIndex 6 with 30 indices needs 72 bytes. The sum is made in 64 bits so that large
  // arguments cannot wrap past the test.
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
  DrawnVertices drawn;
  drawn.mode = mode;
  drawn.layout = layout;
  drawn.vertices = vertices;
  drawn.vertexBytes = vertexBytes;
  drawn.firstVertex = firstVertex;
  drawn.vertexCount = vertexCount;
  if (indexed) {
    // Indices the copy does not hold leave the draw undescribed.
    const bool held = indices != nullptr && startIndex >= 0 && (int64_t(startIndex) + indexCount) * 2 <= indexBytes;
    drawn.indices = held ? reinterpret_cast<const uint16_t*>(indices) + startIndex : nullptr;
    drawn.indexCount = indexCount;
    // DescribeOpaqueDraw refuses a draw without vertices. Null indices alone would instead be read
    // as a plain vertex range and describe the wrong draw.
    if (!held) drawn.vertices = nullptr;
  }
  DrawOrCopy(plan, drawn,
             [&] { DrawIndexedOrArrays(environment_, mode, ib, startIndex, indexCount, firstVertex, vertexCount); });
  FinishDraw();
  ApplyAlphaPlan(plan, false);
}

void RenderDevice_OpenGL::DrawPrimitive(InputLayout* layout, const DrawRecord* record) {
  if (record == nullptr) return;
  IndexBuffer* ib = record->GetIndexBuffer();
  // Without an index buffer the index start and count go in as 0, which makes DrawIndexedPrimitive
  // draw the vertex range.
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
  // No alpha is worked out for several streams, so the draw goes in as one that may write an alpha
  // other than 1, and blending and colour mask stay as the caller set them.
  PrepareDraw();
  DrawIndexedOrArrays(environment_, mode, ib, startIndex, indexCount, firstVertex, vertexCount);
  FinishDraw();
}

// The caller's vertices are needed only during this call: AddToBatch either copies them into the
// staging area or draws them before it returns.
void RenderDevice_OpenGL::DrawPrimitiveUP(InputLayout* layout, PrimitiveType type, int primitiveCount,
                                          const void* vertices) {
  if (layout == nullptr || vertices == nullptr) return;
  const int count = VertexCountFromPrimitives(type, primitiveCount);
  const GLenum mode = GLEnumLookup(kRowPrimitive, int(type));
  if (count <= 0 || mode == kGLNone) return;
  AddToBatch(layout, mode, vertices, count);
}

// Appends vertices to the staging area and writes list indices for them, so that successive calls
// with one layout and one list mode become a single indexed draw. The waiting batch is flushed
// first when the layout or list mode differs or the room is too small: with 65000 bytes waiting,
// 536 are free and a call of 600 flushes.
void RenderDevice_OpenGL::AddToBatch(InputLayout* layout, GLenum mode, const void* vertices, int n) {
  const int stride = layout->GetStride(0);
  if (stride <= 0 || n <= 0) return;
  const int64_t bytes64 = int64_t(n) * stride;
  const GLenum batched = BatchedMode(mode);
  if (batchBytes_ > 0 &&
      (kBatchBytes - batchBytes_ < bytes64 || batchLayout_ != layout || BatchedMode(batchMode_) != batched))
    FlushBatch();
  // Fewer than 65536 bytes at a stride of at least 1 also means that every vertex number in the
  // staging area fits a 16-bit index.
  if (bytes64 < kBatchBytes) {
    const int bytes = int(bytes64);
    // Indices that would overflow the index array go out with what is already there.
    const int64_t wanted = int64_t(n) * 3 + 2;
    if (batchIndexCount_ + wanted > kBatchIndices) FlushBatch();
    std::memcpy(staging_.get() + batchBytes_, vertices, size_t(bytes));
    // The first new vertex's number in the staging area, taken after any flush above, since a
    // flush moves the batch back to 0. All waiting vertices share one layout, so the division is
    // exact: 480 bytes at stride 24 give 20.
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
          // The closing line runs from the last vertex back to the first.
          out[k++] = uint16_t(f + n - 1);
          out[k++] = uint16_t(f);
        }
        break;
      case GL_TRIANGLE_STRIP:
        for (int j = 0; j + 2 < n; ++j) {
          // Every second triangle of a strip has the opposite winding, so its first two vertices
          // are swapped to keep all of them facing the same way for culling. Four vertices from f
          // = 10 give 10, 11, 12 and then 12, 11, 13.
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
  // The unmerged mode is kept, because FlushBatch draws this array without indices and OpenGL
  // takes strips, fans and loops as they are. Anything staged was already flushed above, since no
  // remaining room could hold this many bytes.
  batchMode_ = mode;
  batchBytes_ = int(std::min<int64_t>(bytes64, INT32_MAX));
  FlushBatch();
}

// Takes the lowest and highest colour alpha over the vertices drawn and then, if all are 255, asks
// the texture. Whatever cannot be established gives kMixed, which leaves the draw as the caller
// asked for it.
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
  // How many vertices have their whole colour inside the copy; the last one may be cut off after
  // it. With 100 bytes, stride 24 and colour offset 12 this is 84 / 24 + 1 = 4: vertex 3's colour
  // ends at byte 88, vertex 4's would end at 112.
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
  // Alpha 0 at every vertex stays 0 across each triangle, and multiplying by the texture's alpha
  // cannot raise it, so the texture need not be looked at.
  if (highest == 0) return BatchAlpha::kTransparent;
  if (lowest != 255) return BatchAlpha::kMixed;
  // Opaque vertices: the texture decides. Without a texture (or with one OpenGL has no
  // pixels for) the shader's texture alpha is 1.
  const Texture* texture = nullptr;
  for (const GLShaderRecord& record : ps->GetSamplers())
    if (record.reg == ps->GetAlphaSamplerRegister())
      texture = ps->FindSamplerTexture(record.name, runtime_->GetStage(false));
  const GLTexture* glTexture = NativeTexture(texture);
  if (glTexture == nullptr) return BatchAlpha::kOpaque;
  return glTexture->GetGLName() == 0 || glTexture->IsOpaque() ? BatchAlpha::kOpaque : BatchAlpha::kMixed;
}

// Decides from the device's states what a known alpha allows. A blend other than source alpha with
// one minus source alpha gets the empty plan, because neither alpha 0 nor alpha 1 has a simple
// result there.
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
  // At alpha 0 the blend gives source times 0 plus destination times 1, the pixel already there.
  // The draw must still be made if it could write depth or stencil, which do not depend on alpha.
  plan.skip = sourceAlphaBlend && alpha == BatchAlpha::kTransparent && !writesDepthOrStencil;
  plan.alphaOne = alpha == BatchAlpha::kOpaque;
  // At alpha 1 the blend gives the source colour alone, so turning blending off yields the same
  // pixel without reading the old one.
  plan.unblended = plan.alphaOne && blend;
  // Mask value 7 is the one ApplyAlphaPlan puts back as red, green and blue without alpha. Writing
  // alpha 1 over a screen whose alpha is 1 everywhere changes nothing, hence the tests for the
  // screen's framebuffer and its known alpha.
  plan.fullMask = plan.alphaOne && screenAlphaOne_ && states_[int(RenderState::ColorWriteEnable)] == 7 &&
                  BoundFramebuffer() == defaultFramebuffer_;
  return plan;
}

// Called with the same plan before and after the draw. It changes OpenGL directly and leaves
// `states_` alone, so the second call must follow or OpenGL would no longer match the states the
// device believes are set. Blending can simply be enabled again, since `unblended` is planned only
// where it was on.
void RenderDevice_OpenGL::ApplyAlphaPlan(const AlphaPlan& plan, bool before) {
  if (plan.unblended) before ? GL::Disable(GL_BLEND) : GL::Enable(GL_BLEND);
  if (plan.fullMask) GL::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, before ? GL_TRUE : GL_FALSE);
}

bool RenderDevice_OpenGL::s_keepOpaqueDraws = true;

namespace {

template <typename T>
void Append(std::vector<uint8_t>* key, const T* values, size_t count) {
  // The raw bytes go into the key, so T should be a plain number type: padding inside a struct
  // could make equal draws look different.
  const auto* bytes = reinterpret_cast<const uint8_t*>(values);
  key->insert(key->end(), bytes, bytes + sizeof(T) * count);
}

template <typename T>
void Append(std::vector<uint8_t>* key, T value) {
  Append(key, &value, 1);
}

// The number of values to read back for a uniform. DescribeOpaqueDraw's buffers rely on the
// largest results: 16 for floats and 4 for integers.
int UniformComponents(GLenum type) {
  switch (type) {
    case GL_FLOAT:
    case GL_INT:
    case GL_BOOL:
    case GL_SAMPLER_2D:
      return 1;
    case GL_FLOAT_VEC2:
    case GL_INT_VEC2:
    case GL_BOOL_VEC2:
      return 2;
    case GL_FLOAT_VEC3:
    case GL_INT_VEC3:
    case GL_BOOL_VEC3:
      return 3;
    case GL_FLOAT_VEC4:
    case GL_INT_VEC4:
    case GL_BOOL_VEC4:
    case GL_FLOAT_MAT2:
      return 4;
    case GL_FLOAT_MAT3:
      return 9;
    case GL_FLOAT_MAT4:
      return 16;
    default:
      // Another type (a cube's sampler among them, whose unit binding is not followed): the
      // program's draws are not described.
      return 0;
  }
}

// The vertex data to draw, bytes of the vertices used; at most this much is compared.
constexpr int kMaxDescribedVertexBytes = 4096;

}  // namespace

// Looks up a program's inputs by link id and asks OpenGL only the first time. The pointer leads
// into `programInputs_`, so it holds only until a later call adds an entry or clears the list,
// which happens when 64 are kept.
const RenderDevice_OpenGL::ProgramInputs* RenderDevice_OpenGL::InputsOf(const GLShaderProgram* program) {
  for (const ProgramInputs& p : programInputs_)
    if (p.linkId == program->GetLinkId()) return &p;
  if (programInputs_.size() >= 64) programInputs_.clear();
  ProgramInputs inputs;
  inputs.linkId = program->GetLinkId();
  const GLuint name = program->GetGLName();
  GL::GetProgramiv(name, GL_ACTIVE_ATTRIBUTES, &inputs.attributes);
  GLint count = 0;
  GL::GetProgramiv(name, GL_ACTIVE_UNIFORMS, &count);
  for (GLint i = 0; i < count; ++i) {
    char uniformName[256] = {};
    GLsizei length = 0;
    GLint size = 0;
    GLenum type = 0;
    GL::GetActiveUniform(name, GLuint(i), GLsizei(sizeof(uniformName)), &length, &size, &type, uniformName);
    ProgramInputs::Uniform u;
    u.components = UniformComponents(type);
    u.sampler = type == GL_SAMPLER_2D;
    // The enum values from GL_INT_VEC2 to GL_BOOL_VEC4 are consecutive and hold just the integer
    // vectors, GL_BOOL and the boolean vectors.
    u.integer = u.sampler || type == GL_INT || type == GL_BOOL || (type >= GL_INT_VEC2 && type <= GL_BOOL_VEC4);
    // A name of 255 characters fills the buffer and may have been cut short. An attribute count of
    // -1 marks the program as one whose draws are not described, and it is kept like any other
    // entry, so OpenGL is not asked again.
    if (u.components == 0 || length <= 0 || length >= GLsizei(sizeof(uniformName)) - 1) {
      inputs.uniforms.clear();
      inputs.attributes = -1;
      break;
    }
    // An array's elements have a location each; "name[0]" is given for the first.
    std::string base(uniformName, size_t(length));
    // For an array of two reported as "tint[0]", the base is "tint" and the loop looks up
    // "tint[0]" and "tint[1]".
    if (size > 1 && base.size() > 3 && base.compare(base.size() - 3, 3, "[0]") == 0) base.resize(base.size() - 3);
    for (GLint k = 0; k < std::max(size, 1); ++k) {
      const std::string element = size > 1 ? base + "[" + std::to_string(k) + "]" : base;
      u.location = GL::GetUniformLocation(name, element.c_str());
      // Built-in uniforms such as the depth range are active but have no location, so they cannot
      // be read back this way.
      if (u.location >= 0) inputs.uniforms.push_back(u);
    }
  }
  programInputs_.push_back(std::move(inputs));
  return &programInputs_.back();
}

// Refuses every draw whose pixels could depend on something the key does not hold, then writes the
// key. It must run between the two ApplyAlphaPlan calls, because it reads blending and the colour
// mask from OpenGL as the draw will use them. After a false return the key may be half written and
// must not be used.
bool RenderDevice_OpenGL::DescribeOpaqueDraw(const AlphaPlan& plan, const DrawnVertices& drawn,
                                             std::vector<uint8_t>* key) {
  // Every fragment of alpha 1, unblended, testing neither depth nor stencil: pixels made
  // from the draw's inputs alone.
  if (!plan.alphaOne || drawn.mode != GL_TRIANGLES || drawn.vertices == nullptr || drawn.layout == nullptr ||
      runtime_ == nullptr || environment_ == nullptr)
    return false;
  // What the device knows first (a frame's models test depth): OpenGL is asked below.
  if (glDepthTest_ || states_[int(RenderState::StencilEnable)] != 0 ||
      (states_[int(RenderState::AlphaBlendEnable)] != 0 && !plan.unblended))
    return false;
  const int stride = drawn.layout->GetStride(0);
  if (stride <= 0) return false;
  // The vertices used, and the indices counted from the first of them.
  int lowest = drawn.firstVertex, highest = drawn.firstVertex + drawn.vertexCount - 1;
  if (drawn.indices != nullptr) {
    if (drawn.indexCount <= 0) return false;
    const auto [low, high] = std::minmax_element(drawn.indices, drawn.indices + drawn.indexCount);
    lowest = *low;
    highest = *high;
  }
  if (lowest < 0 || highest < lowest) return false;
  // Counts the whole span from the lowest to the highest vertex, used or not: indices between 100
  // and 103 at stride 24 make 96 bytes. The second test below keeps the span inside the copy.
  const int64_t usedBytes = (int64_t(highest) - lowest + 1) * stride;
  if (usedBytes > kMaxDescribedVertexBytes || (int64_t(highest) + 1) * stride > drawn.vertexBytes) return false;

  // Starting at 1 means that a query OpenGL rejects, which writes nothing, refuses the draw.
  GLint enabled[4] = {1, 1, 1, 1};
  GL::GetIntegerv(GL_BLEND, &enabled[0]);
  GL::GetIntegerv(GL_DEPTH_TEST, &enabled[1]);
  GL::GetIntegerv(GL_STENCIL_TEST, &enabled[2]);
  GL::GetIntegerv(GL_SAMPLE_ALPHA_TO_COVERAGE, &enabled[3]);
  if (enabled[0] || enabled[1] || enabled[2] || enabled[3]) return false;
  GLint framebuffer = 0;
  GL::GetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
  if (GLuint(framebuffer) != defaultFramebuffer_) return false;
  // The format is asked once for each new screen framebuffer, and only here, after the test above
  // has shown that the screen is the one bound.
  if (screenFormatFramebuffer_ != defaultFramebuffer_) {
    screenFormatFramebuffer_ = defaultFramebuffer_;
    screenAlphaBits_ = OpaqueDrawCache::EightBitColourAlpha();
  }
  if (screenAlphaBits_ < 0) return false;
  // The copy writes every channel the screen has.
  GLint mask[4] = {};
  GL::GetIntegerv(GL_COLOR_WRITEMASK, mask);
  // A screen without alpha bits has no alpha channel to protect, so its alpha mask does not
  // matter.
  if (!mask[0] || !mask[1] || !mask[2] || (screenAlphaBits_ > 0 && !mask[3])) return false;

  GLShaderProgram* program = runtime_->GetProgram();
  if (program == nullptr || !program->IsLinked() || program->GetGLName() != environment_->GetProgram()) return false;
  const ProgramInputs* inputs = InputsOf(program);
  // An attribute the layout does not give would read OpenGL's current value.
  if (inputs->attributes < 0 || inputs->attributes != environment_->GetEnabledCount()) return false;

  key->clear();
  Append(key, program->GetLinkId());
  Append(key, defaultFramebuffer_);
  Append(key, renderWidth_);
  Append(key, renderHeight_);
  Append(key, mask, 4);
  // Where the draw lands and which of its pixels are kept.
  GLint state[12] = {};
  GL::GetIntegerv(GL_VIEWPORT, &state[0]);
  GL::GetIntegerv(GL_SCISSOR_TEST, &state[4]);
  GL::GetIntegerv(GL_SCISSOR_BOX, &state[5]);
  GL::GetIntegerv(GL_CULL_FACE, &state[9]);
  GL::GetIntegerv(GL_CULL_FACE_MODE, &state[10]);
  GL::GetIntegerv(GL_FRONT_FACE, &state[11]);
  Append(key, state, 12);
  GLfloat depthRange[2] = {};
  // Needed even without a depth test, since a shader can read the range through gl_DepthRange,
  // which the uniform list leaves out.
  GL::GetFloatv(GL_DEPTH_RANGE, depthRange);
  Append(key, depthRange, 2);

  // The uniforms as OpenGL holds them; a sampler also by the texture on its unit, which must
  // be one whose pixels the device follows.
  const GLuint name = program->GetGLName();
  for (const ProgramInputs::Uniform& u : inputs->uniforms) {
    if (!u.integer) {
      GLfloat values[16] = {};
      GL::GetUniformfv(name, u.location, values);
      Append(key, values, size_t(u.components));
      continue;
    }
    GLint values[4] = {};
    GL::GetUniformiv(name, u.location, values);
    Append(key, values, size_t(u.components));
    if (!u.sampler) continue;
    // A sampler's value is its texture unit. The texture found on that unit is then matched by GL
    // name with those the program's shaders have assigned, to reach the object that knows its
    // content.
    const GLuint bound = environment_->GetTexture2D(values[0]);
    const GLTexture* texture = nullptr;
    for (const GLShader* shader : {program->GetVertexShader(), program->GetPixelShader()}) {
      if (shader == nullptr) continue;
      const GLStageRegisters& registers = runtime_->GetStage(shader == program->GetVertexShader());
      for (const GLShaderRecord& record : shader->GetSamplers()) {
        const GLTexture* candidate = NativeTexture(shader->FindSamplerTexture(record.name, registers));
        if (candidate != nullptr && bound != 0 && candidate->GetGLName() == bound) texture = candidate;
      }
    }
    if (texture == nullptr || texture->GetTarget() != GL_TEXTURE_2D || texture->IsDrawnInto() || texture->IsLocked())
      return false;
    // The content id stands in for the pixels, so the texture's data need not be copied into the
    // key.
    Append(key, texture->GetContentId());
    const GLint sampling[4] = {texture->GetMinFilter(), texture->GetMagFilter(), texture->GetWrapS(),
                               texture->GetWrapT()};
    Append(key, sampling, 4);
  }

  // The vertices as the layout gives them to the program.
  const auto* table = static_cast<const GLInputLayoutTable*>(drawn.layout->GetNativeObject());
  if (table == nullptr) return false;
  Append(key, table->count);
  for (int i = 0; i < table->count; ++i) {
    const GLInputLayoutTable::Record& r = table->records[i];
    const GLint fields[7] = {r.count, GLint(r.type), GLint(r.normalized), r.stride, r.offset, r.usage, r.usageIndex};
    Append(key, fields, 7);
  }
  Append(key, stride);
  // The sign separates the two kinds of draw: 6 indices give 6, a range of 6 vertices gives -6.
  Append(key, drawn.indices != nullptr ? drawn.indexCount : -drawn.vertexCount);
  // Counted from the lowest vertex, so the same shape has the same key wherever it sits in the
  // batch: 40, 41, 42 become 0, 1, 2.
  if (drawn.indices != nullptr)
    for (int i = 0; i < drawn.indexCount; ++i) Append(key, uint16_t(drawn.indices[i] - lowest));
  Append(key, drawn.vertices + size_t(lowest) * size_t(stride), size_t(usedBytes));
  return true;
}

void RenderDevice_OpenGL::DrawOrCopy(const AlphaPlan& plan, const DrawnVertices& drawn,
                                     const std::function<void()>& draw) {
  // The order matters: the key is handed to the cache only once DescribeOpaqueDraw has completed
  // it. If any step says no, the draw is made directly below.
  const bool copied = s_keepOpaqueDraws && opaqueDraws_ != nullptr && DescribeOpaqueDraw(plan, drawn, &opaqueKey_) &&
                      opaqueDraws_->Draw(opaqueKey_, defaultFramebuffer_, draw);
  if (!copied) draw();
}

// Draws what waits, either the staged vertices with their indices or one large caller array, and
// empties the batch. States, shaders and textures are read here and not when the vertices were
// added, so changing one of them without flushing first would alter vertices already submitted.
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
        DrawnVertices drawn;
        drawn.mode = batchMode_;
        drawn.layout = batchLayout_;
        drawn.vertices = batchSource_;
        drawn.vertexBytes = batchBytes_;
        drawn.indices = batchIndices_.get();
        drawn.indexCount = batchIndexCount_;
        DrawOrCopy(plan, drawn, [this] {
          // The indices lie in the device's own memory, and OpenGL reads the last argument as an
          // address only while no element buffer is bound.
          environment_->BindElementBuffer(0);
          environment_->DrawElements(batchMode_, batchIndexCount_, GL_UNSIGNED_SHORT, batchIndices_.get());
        });
      } else if (stride > 0) {
        // An array drawn this way has at least 65536 bytes, far over the 4096 DescribeOpaqueDraw
        // accepts, so no description is tried.
        environment_->DrawArrays(batchMode_, 0, batchBytes_ / stride);
      }
      FinishDraw();
      ApplyAlphaPlan(plan, false);
      // The attribute pointers now lead into caller memory: the next buffer draw must set
      // them again even when its layout and buffer are the pair last drawn.
      environment_->Reset(false);
    }
  }
  // Done even when the draw was skipped or could not be made, so that old vertices never join the
  // next batch. Pointing back at the staging area is also what marks the next batch as staged.
  batchSource_ = staging_.get();
  batchBytes_ = 0;
  batchIndexCount_ = 0;
  batchMode_ = GL_POINTS;
  batchLayout_ = nullptr;
}

}  // namespace Quelm::RenderCore
