/*
 * Shadows OpenGL state on the CPU so that repeated settings cost no GL call, and holds shader
 * constants and samplers back until they are committed. GLCacheEnvironment compares each request
 * with its record of bindings, attributes and clear values; GLCacheShaderProgram keeps one linked
 * program for each pair of shaders. GLRuntime's shader, constant and sampler setters flush the
 * device's pending batch, store the change and raise flags, which Commit turns into uploads for
 * the program last given to SetProgram. The records compare GL names and raw addresses, so the
 * Delete, Forget, Unregister and ReleaseShader calls must come before an object's name or address
 * can be reused.
 */
#include "game/engine/rendercore/GLCache.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "game/engine/rendercore/GLApi.h"
#include "game/engine/rendercore/GLShader.h"
#include "game/engine/rendercore/RenderDevice_OpenGL.h"

namespace Quelm::RenderCore {

namespace {
// Neither pointer owns its object: the setters just overwrite it, and the getters return null
// until something has been set.
GLCacheEnvironment* g_environment = nullptr;
GLRuntime* g_runtime = nullptr;
}  // namespace

GLCacheEnvironment* GetGLEnvironment() { return g_environment; }
void SetGLEnvironment(GLCacheEnvironment* environment) { g_environment = environment; }
GLRuntime* GetGLRuntime() { return g_runtime; }
void SetGLRuntime(GLRuntime* runtime) { g_runtime = runtime; }

// ---------------------------------------------------------------- GLMemory

bool GLMemory::Resize(int n) {
  // Asking for the present length, or for 0, keeps the block and its contents. Any other size
  // frees the block first, so old bytes are not carried over, and a negative size or a failed
  // allocation leaves the memory empty.
  if (n == length_ || n == 0) return true;
  Free();
  if (n < 0) return false;
  data_ = static_cast<uint8_t*>(std::malloc(size_t(n)));
  if (data_ == nullptr) return false;
  length_ = n;
  return true;
}

void GLMemory::Free() {
  std::free(data_);
  data_ = nullptr;
  length_ = 0;
}

// ---------------------------------------------------------------- GLCacheEnvironment

void GLCacheEnvironment::Reset(bool full) {
  // Forgetting the layout makes the next SetCurrentLayout with a real table report a change. A
  // full reset also clears the recorded bindings without telling GL, so it suits a context in
  // which nothing is bound.
  currentTable_ = nullptr;
  currentBuffer_ = nullptr;
  if (!full) return;
  program_ = 0;
  arrayBuffer_ = elementBuffer_ = 0;
  activeUnit_ = 0;
  std::fill(std::begin(texture2D_), std::end(texture2D_), 0u);
  std::fill(std::begin(textureCube_), std::end(textureCube_), 0u);
  std::fill(std::begin(attribs_), std::end(attribs_), GLAttribPointer{});
  enabledCount_ = 0;
  clearColor_ = 0;
  clearDepth_ = 0.0f;
  clearStencil_ = 0;
}

void GLCacheEnvironment::SetClearColor(uint32_t argb) {
  if (argb == clearColor_) return;
  clearColor_ = argb;
  // The colour is packed as ARGB while GL takes RGBA floats: 0xFF336699 becomes red 0.2, green
  // 0.4, blue 0.6 and alpha 1.0.
  GL::ClearColor(float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f, float(argb & 0xFF) / 255.0f,
                 float((argb >> 24) & 0xFF) / 255.0f);
}

void GLCacheEnvironment::SetClearDepth(float depth) {
  if (depth == clearDepth_) return;
  clearDepth_ = depth;
  GL::ClearDepthf(depth);
}

void GLCacheEnvironment::SetClearStencil(int stencil) {
  if (stencil == clearStencil_) return;
  clearStencil_ = stencil;
  GL::ClearStencil(stencil);
}

void GLCacheEnvironment::UseProgram(GLuint program) {
  if (program == program_) return;
  // Attribute arrays belong to the outgoing program's layout. They are all switched off and the
  // layout is forgotten below, so the caller has to set the attributes up again after a program
  // change.
  SetEnabledAttributes(nullptr, 0);
  GL::UseProgram(program);
  program_ = program;
  currentTable_ = nullptr;
  currentBuffer_ = nullptr;
}

// Sends GL only the difference between the enabled list and the wanted one. With 0, 1, 2 enabled
// and 0, 2, 3 wanted, it disables 1 and enables 3. A null list is allowed with a count of 0 and
// disables everything.
void GLCacheEnvironment::SetEnabledAttributes(const int* indices, int count) {
  count = std::clamp(count, 0, kGLMaxAttributes);
  auto contains = [](const int* list, int n, int value) { return std::find(list, list + n, value) != list + n; };
  for (int i = 0; i < enabledCount_; ++i)
    if (!contains(indices, count, enabled_[i])) GL::DisableVertexAttribArray(GLuint(enabled_[i]));
  for (int i = 0; i < count; ++i)
    if (!contains(enabled_, enabledCount_, indices[i])) GL::EnableVertexAttribArray(GLuint(indices[i]));
  // Both loops above compare against the old list, so it may be replaced only now.
  if (count > 0) std::memcpy(enabled_, indices, sizeof(int) * size_t(count));
  enabledCount_ = count;
}

void GLCacheEnvironment::BindFramebuffer(GLuint name) {
  GLint bound = 0;
  // The binding is asked of GL instead of being recorded here, so it is right even after a
  // framebuffer was bound elsewhere.
  GL::GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  if (GLuint(bound) != name) GL::BindFramebuffer(GL_FRAMEBUFFER, name);
}

void GLCacheEnvironment::SetActiveTexture(int unit) {
  // An out-of-range unit is ignored and the previous unit stays active, so a following BindTexture
  // would act on that one.
  if (unit < 0 || unit >= kGLMaxTextureUnits || unit == activeUnit_) return;
  activeUnit_ = unit;
  GL::ActiveTexture(GLenum(GL_TEXTURE0 + unit));
}

void GLCacheEnvironment::BindTexture(GLuint name, GLenum target) {
  // Each unit has separate cube and 2D bindings, and the record is that of the active unit: call
  // SetActiveTexture first.
  GLuint& slot = target == GL_TEXTURE_CUBE_MAP ? textureCube_[activeUnit_] : texture2D_[activeUnit_];
  if (slot == name) return;
  slot = name;
  GL::BindTexture(target, name);
}

void GLCacheEnvironment::DeleteTexture(GLuint* name) {
  if (name == nullptr || *name == 0) return;
  // GL drops a deleted texture from the units it is bound to and may hand its name out again. A
  // stale record would make BindTexture skip the new texture of that name.
  for (int u = 0; u < kGLMaxTextureUnits; ++u) {
    if (texture2D_[u] == *name) texture2D_[u] = 0;
    if (textureCube_[u] == *name) textureCube_[u] = 0;
  }
  GL::DeleteTextures(1, name);
  *name = 0;
}

// Returns true only when the binding really changed.
bool GLCacheEnvironment::BindArrayBuffer(GLuint name) {
  if (name == arrayBuffer_) return false;
  arrayBuffer_ = name;
  GL::BindBuffer(GL_ARRAY_BUFFER, name);
  return true;
}

bool GLCacheEnvironment::BindElementBuffer(GLuint name) {
  if (name == elementBuffer_) return false;
  elementBuffer_ = name;
  GL::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
  return true;
}

void GLCacheEnvironment::DeleteArrayBuffer(GLuint* name) {
  if (name == nullptr || *name == 0) return;
  // Deleting a bound buffer returns GL's binding to 0, and the record has to follow.
  if (arrayBuffer_ == *name) arrayBuffer_ = 0;
  GL::DeleteBuffers(1, name);
  *name = 0;
}

void GLCacheEnvironment::DeleteElementBuffer(GLuint* name) {
  if (name == nullptr || *name == 0) return;
  if (elementBuffer_ == *name) elementBuffer_ = 0;
  GL::DeleteBuffers(1, name);
  *name = 0;
}

// Returns true when the table and buffer differ from the last pair, which tells the caller that
// the attributes need setting up.
bool GLCacheEnvironment::SetCurrentLayout(const void* table, const void* buffer) {
  if (table == currentTable_ && buffer == currentBuffer_) return false;
  currentTable_ = table;
  currentBuffer_ = buffer;
  return true;
}

// Layouts are compared by address, so a new table allocated where this one was would otherwise
// pass for the current one.
void GLCacheEnvironment::ForgetLayout(const void* table) {
  if (currentTable_ == table) {
    currentTable_ = nullptr;
    currentBuffer_ = nullptr;
  }
}

void GLCacheEnvironment::ForgetBuffer(const void* buffer) {
  // Null is what a cleared record holds, so it must not be treated as a match.
  if (buffer == nullptr) return;
  if (currentBuffer_ == buffer) {
    currentTable_ = nullptr;
    currentBuffer_ = nullptr;
  }
  // A new buffer may be given this object's address: its pointers must be set again.
  for (GLAttribPointer& a : attribs_)
    if (a.buffer == buffer) a = GLAttribPointer{};
}

void GLCacheEnvironment::SetAttribPointer(int index, const GLAttribPointer& record) {
  if (index < 0 || index >= kGLMaxAttributes || attribs_[index] == record) return;
  attribs_[index] = record;
  // GL stores the buffer bound to GL_ARRAY_BUFFER together with the pointer, so the right one must
  // be bound before this call.
  GL::VertexAttribPointer(GLuint(index), record.count, record.type, record.normalized, record.stride, record.pointer);
}

void GLCacheEnvironment::DrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
  GL::DrawElements(mode, count, type, indices);
}

void GLCacheEnvironment::DrawArrays(GLenum mode, GLint first, GLsizei count) { GL::DrawArrays(mode, first, count); }

// ---------------------------------------------------------------- GLCacheShaderProgram

GLCacheShaderProgram::~GLCacheShaderProgram() { programs_.clear(); }

// Links a pair on its first request and returns the stored program afterwards. Both shaders must
// be non-null. The map owns the result, which lives until either shader is released.
GLShaderProgram* GLCacheShaderProgram::GetProgram(GLShader* vs, GLShader* ps) {
  auto key = std::make_pair(vs->GetGLName(), ps->GetGLName());
  auto it = programs_.find(key);
  if (it != programs_.end()) return it->second.get();
  auto program = std::make_unique<GLShaderProgram>(vs, ps);
  RenderDevice_OpenGL::LinkProgram(program.get(), vs, ps);
  GLShaderProgram* result = program.get();
  programs_.emplace(key, std::move(program));
  return result;
}

void GLCacheShaderProgram::ReleaseShader(GLShader* shader) {
  // Programs are found by GL name, so this has to run while the shader still has the name it was
  // linked under.
  GLuint name = shader->GetGLName();
  GLRuntime* runtime = GetGLRuntime();
  for (auto it = programs_.begin(); it != programs_.end();) {
    if (it->first.first == name || it->first.second == name) {
      // The runtime holds a plain pointer to its program; it is cleared before the erase destroys
      // the object.
      if (runtime != nullptr && runtime->GetProgram() == it->second.get()) runtime->SetProgram(nullptr);
      it = programs_.erase(it);
    } else {
      ++it;
    }
  }
}

// ---------------------------------------------------------------- GLRuntime

GLRuntime::GLRuntime() = default;

// The list keeps a raw pointer, so the resource must be unregistered, with the same type, before
// it is destroyed. ForgetTexture casts the entries of the kGLShader list to GLShader without a
// check, so only shaders may be registered there.
void GLRuntime::Register(int type, const std::string& name, GLResource* resource) {
  if (type < 0 || type >= kGLResourceTypes || resource == nullptr) return;
  resource->SetRegistration(++idCounter_, name);
  lists_[type].push_back(resource);
}

void GLRuntime::Unregister(int type, GLResource* resource) {
  if (resource == nullptr || type < 0 || type >= kGLResourceTypes) return;
  auto& list = lists_[type];
  list.erase(std::remove(list.begin(), list.end(), resource), list.end());
  // Otherwise ReleasePending could call through a pointer to a destroyed resource.
  releaseSet_.erase(resource);
}

void GLRuntime::MarkForRelease(GLResource* resource) {
  if (resource != nullptr) releaseSet_.insert(resource);
}

void GLRuntime::ReleasePending() {
  for (GLResource* r : releaseSet_) r->FreeShadowCopy();
  releaseSet_.clear();
}

// Queued draws rely on the state as it stands, so the setters call this before they store a new
// value. With no device, or one that is not OpenGL, the cast gives null and nothing happens.
void GLRuntime::FlushPendingBatch() {
  // The runtime belongs to the current device (only an OpenGL device builds one, when it is
  // made current), so the pending batch is that device's, whatever other devices exist.
  if (auto* device = dynamic_cast<RenderDevice_OpenGL*>(GetRenderDevice())) device->FlushBatch();
}

void GLRuntime::SetVertexShader(GLShader* shader) {
  if (shader == vertexShader_) return;
  FlushPendingBatch();
  vertexShader_ = shader;
  flags_ |= kVertexConstants | kVertexSamplers;
  if (shader == nullptr) return;
  // The new shader's registers may have been written while another shader was bound, so each one
  // it reads is marked for upload. A record with reg 10 and registerCount 4 marks 10 to 13;
  // anything outside the register file is skipped.
  for (const GLShaderRecord& r : shader->GetConstants())
    for (int i = std::max(r.reg, 0); i < r.reg + r.registerCount && i < kConstantRegisters; ++i)
      vertexStage_.constantDirty[i] = 1;
  for (const GLShaderRecord& r : shader->GetSamplers())
    if (r.reg >= 0 && r.reg < kSamplerSlots) vertexStage_.samplers[r.reg].dirty = 1;
}

void GLRuntime::SetPixelShader(GLShader* shader) {
  if (shader == pixelShader_) return;
  FlushPendingBatch();
  pixelShader_ = shader;
  // Only the pixel stage's flags are raised, so Commit can leave the vertex stage untouched.
  flags_ |= kPixelConstants | kPixelSamplers;
  if (shader == nullptr) return;
  for (const GLShaderRecord& r : shader->GetConstants())
    for (int i = std::max(r.reg, 0); i < r.reg + r.registerCount && i < kConstantRegisters; ++i)
      pixelStage_.constantDirty[i] = 1;
  for (const GLShaderRecord& r : shader->GetSamplers())
    if (r.reg >= 0 && r.reg < kSamplerSlots) pixelStage_.samplers[r.reg].dirty = 1;
}

void GLRuntime::SetProgram(GLShaderProgram* program) {
  if (program == program_) return;
  program_ = program;
  // Only noted here; Commit reads it to upload everything to the new program. The GL call that
  // makes a program current is GLCacheEnvironment::UseProgram.
  programChanged_ = program != nullptr;
}

void GLRuntime::SetConstants(int start, int count, const float (*values)[4], bool vertex) {
  // A range that does not fit is refused whole, not cut short.
  if (start < 0 || count <= 0 || start + count > kConstantRegisters || values == nullptr) return;
  GLStageRegisters& stage = vertex ? vertexStage_ : pixelStage_;
  bool first = true;
  for (int i = 0; i < count; ++i) {
    float* reg = stage.constants[start + i];
    // Compared bit by bit, so 0.0 and -0.0 count as different. Unchanged registers neither break
    // the batch nor get marked: with start 4 and three values of which only the second differs,
    // just register 5 is copied.
    if (std::memcmp(reg, values[i], sizeof(float) * 4) == 0) continue;
    if (first) {
      // One flush before the first write is enough, since no draw can be queued while this loop
      // runs.
      FlushPendingBatch();
      flags_ |= vertex ? kVertexConstants : kPixelConstants;
      first = false;
    }
    std::memcpy(reg, values[i], sizeof(float) * 4);
    stage.constantDirty[start + i] = 1;
  }
}

void GLRuntime::SetSampler(int index, Texture* texture, const SamplerState* state, bool vertex) {
  if (index < 0 || index >= kSamplerSlots) return;
  GLStageRegisters::Sampler& slot = (vertex ? vertexStage_ : pixelStage_).samplers[index];
  // A null state stands for a default SamplerState, so passing null twice counts as no change.
  SamplerState wanted = state != nullptr ? *state : SamplerState{};
  if (slot.texture == texture && slot.state == wanted) return;
  FlushPendingBatch();
  flags_ |= vertex ? kVertexSamplers : kPixelSamplers;
  slot.texture = texture;
  slot.state = wanted;
  slot.dirty = 1;
}

bool GLRuntime::SetShaderUniform(GLShader* shader, const char* name, int floatCount, const float* values) {
  if (shader == nullptr) return false;
  // A value set by name is a constant like any other: pending draws keep the old one.
  FlushPendingBatch();
  // The shader keeps this value itself, not in the stage registers. The flush and the flag come
  // whether or not the name is found; only the result tells.
  bool found = shader->SetLocalConstant(name, floatCount, values);
  flags_ |= shader->GetKind() == kGLVertexShader ? kVertexConstants : kPixelConstants;
  return found;
}

bool GLRuntime::SetShaderTexture(GLShader* shader, const char* name, Texture* texture, const SamplerState* state,
                                 int* slot) {
  if (shader == nullptr) return false;
  FlushPendingBatch();
  bool found = shader->SetLocalTexture(name, texture, state, slot);
  flags_ |= shader->GetKind() == kGLVertexShader ? kVertexSamplers : kPixelSamplers;
  return found;
}

// Brings each stage up to date if its shader changed, its flags are raised or the program is new.
// The flags choose between constants and samplers, so changing one texture does not upload
// constants again.
void GLRuntime::Commit() {
  // A program that has just become current holds none of the values uploaded into the
  // previous one: give it every constant and sampler of both its shaders.
  const bool all = programChanged_;
  programChanged_ = false;
  // Locations come from the current program; a shader that is not part of it (bound
  // while shaders were locked) finds none there rather than another program's.
  GLShaderProgram* program = program_;
  auto programFor = [&](GLShader*) { return program; };
  if (vertexShader_ != committedVertexShader_ || all || (flags_ & (kVertexConstants | kVertexSamplers))) {
    if (vertexShader_ != nullptr) {
      if (all || (flags_ & kVertexConstants))
        vertexShader_->UploadConstants(vertexStage_, programFor(vertexShader_), all);
      if (all || (flags_ & kVertexSamplers)) vertexShader_->BindSamplers(vertexStage_, programFor(vertexShader_), all);
    }
    committedVertexShader_ = vertexShader_;
    // Clears this stage's bits alone; the pixel block below still needs its own. With no shader
    // bound they are cleared too, and SetVertexShader raises them again for the next one.
    flags_ &= ~uint32_t(kVertexConstants | kVertexSamplers);
  }
  if (pixelShader_ != committedPixelShader_ || all || (flags_ & (kPixelConstants | kPixelSamplers))) {
    if (pixelShader_ != nullptr) {
      if (all || (flags_ & kPixelConstants)) pixelShader_->UploadConstants(pixelStage_, programFor(pixelShader_), all);
      if (all || (flags_ & kPixelSamplers)) pixelShader_->BindSamplers(pixelStage_, programFor(pixelShader_), all);
    }
    committedPixelShader_ = pixelShader_;
    flags_ &= ~uint32_t(kPixelConstants | kPixelSamplers);
  }
}

void GLRuntime::ForgetShader(GLShader* shader) {
  // The committed pointers are cleared as well, since a new shader at the same address would look
  // already committed.
  if (vertexShader_ == shader) vertexShader_ = nullptr;
  if (committedVertexShader_ == shader) committedVertexShader_ = nullptr;
  if (pixelShader_ == shader) pixelShader_ = nullptr;
  if (committedPixelShader_ == shader) committedPixelShader_ = nullptr;
}

void GLRuntime::ForgetTexture(Texture* texture) {
  // SetSampler compares textures by address, so a stale pointer could match a new texture. Shaders
  // hold textures set by name, so every registered shader is told too.
  for (GLStageRegisters* stage : {&vertexStage_, &pixelStage_})
    for (auto& s : stage->samplers)
      if (s.texture == texture) s.texture = nullptr;
  for (GLResource* r : lists_[kGLShader]) static_cast<GLShader*>(r)->ForgetTexture(texture);
}

void GLRuntime::MarkAllDirty() {
  // Constant registers are not marked: uniform values live in the program object, whereas texture
  // bindings belong to the context.
  flags_ |= kAllFlags;
  for (GLStageRegisters* stage : {&vertexStage_, &pixelStage_})
    for (auto& s : stage->samplers) s.dirty = 1;
}

void GLRuntime::ResetAll() {
  // Every registered resource is told before the runtime drops its own pointers.
  for (auto& list : lists_)
    for (GLResource* r : list) r->OnStatesReset();
  flags_ |= kAllFlags;
  vertexShader_ = committedVertexShader_ = pixelShader_ = committedPixelShader_ = nullptr;
  // With no program recorded, the next SetProgram counts even the same program as new, and Commit
  // then uploads everything.
  program_ = nullptr;
  programChanged_ = false;
  for (GLStageRegisters* stage : {&vertexStage_, &pixelStage_}) {
    // The register values are kept and only marked, so they can be uploaded again without the
    // caller setting them.
    std::fill(std::begin(stage->constantDirty), std::end(stage->constantDirty), uint8_t(1));
    for (auto& s : stage->samplers) s.dirty = 1;
  }
}

}  // namespace Quelm::RenderCore
