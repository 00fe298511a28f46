#pragma once
// The OpenGL device's caches: the bindings and clear values OpenGL already has, the
// linked programs by shader pair, and the runtime that registers native objects and keeps
// the register files of the two shader stages with their dirty bits.

#include <GLES2/gl2.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/engine/rendercore/RenderTypes.h"

namespace Quelm::RenderCore {

class GLShader;
class GLShaderProgram;

enum GLResourceType : int {
  kGLFrameBuffer = 0,
  kGLRenderBuffer = 1,
  kGLVertexBuffer = 2,
  kGLIndexBuffer = 3,
  kGLTexture = 4,
  kGLShader = 5,
  kGLResourceTypes = 6,
};

class GLResource {
 public:
  virtual ~GLResource() = default;
  virtual int GetType() const = 0;
  virtual int GetByteSize() const { return 0; }
  virtual void FreeShadowCopy() {}
  virtual void OnContextReset() {}  // hook 5
  virtual void OnStatesReset() {}   // hook 6

  int GetId() const { return id_; }
  const std::string& GetName() const { return name_; }
  void SetRegistration(int id, const std::string& name) {
    id_ = id;
    name_ = name;
  }

 private:
  int id_ = 0;
  std::string name_;
};

// A heap block for CPU copies of buffers and texture levels.
class GLMemory {
 public:
  GLMemory() = default;
  ~GLMemory() { Free(); }
  GLMemory(const GLMemory&) = delete;
  GLMemory& operator=(const GLMemory&) = delete;

  // n equal to the length or 0 keeps the block; negative frees it and fails; any other
  // size replaces it with n uninitialised bytes.
  bool Resize(int n);
  void Free();
  uint8_t* Data() const { return data_; }
  int Length() const { return length_; }

 private:
  uint8_t* data_ = nullptr;
  int length_ = 0;
};

struct GLAttribPointer {
  GLint count = 0;
  GLenum type = 0;
  GLboolean normalized = GL_FALSE;
  GLsizei stride = 0;
  const void* pointer = nullptr;
  const void* buffer = nullptr;  // the native vertex buffer it came from; null for caller memory
  bool operator==(const GLAttribPointer&) const = default;
};

inline constexpr int kGLMaxTextureUnits = 16;
inline constexpr int kGLMaxAttributes = 16;

class GLCacheEnvironment {
 public:
  void Reset(bool full);
  void SetClearColor(uint32_t argb);
  void SetClearDepth(float depth);
  void SetClearStencil(int stencil);
  void UseProgram(GLuint program);
  GLuint GetProgram() const { return program_; }
  GLuint GetTexture2D(int unit) const { return unit >= 0 && unit < kGLMaxTextureUnits ? texture2D_[unit] : 0u; }
  void SetEnabledAttributes(const int* indices, int count);
  void BindFramebuffer(GLuint name);
  void SetActiveTexture(int unit);
  void BindTexture(GLuint name, GLenum target);
  void DeleteTexture(GLuint* name);
  bool BindArrayBuffer(GLuint name);
  bool BindElementBuffer(GLuint name);
  void DeleteArrayBuffer(GLuint* name);
  void DeleteElementBuffer(GLuint* name);
  bool SetCurrentLayout(const void* table, const void* buffer);
  void ForgetLayout(const void* table);
  // A native vertex buffer is going away: forget it as the current buffer and every
  // attribute pointer taken from it, since a new buffer may be given its address.
  void ForgetBuffer(const void* buffer);
  void SetAttribPointer(int index, const GLAttribPointer& record);
  void DrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices);
  void DrawArrays(GLenum mode, GLint first, GLsizei count);

  GLuint GetArrayBuffer() const { return arrayBuffer_; }
  GLuint GetElementBuffer() const { return elementBuffer_; }
  int GetEnabledCount() const { return enabledCount_; }

 private:
  GLuint program_ = 0;
  GLuint arrayBuffer_ = 0;
  GLuint elementBuffer_ = 0;
  int activeUnit_ = 0;
  GLuint texture2D_[kGLMaxTextureUnits] = {};
  GLuint textureCube_[kGLMaxTextureUnits] = {};
  GLAttribPointer attribs_[kGLMaxAttributes] = {};
  int enabled_[kGLMaxAttributes] = {};
  int enabledCount_ = 0;
  uint32_t clearColor_ = 0;
  float clearDepth_ = 0.0f;
  int clearStencil_ = 0;
  const void* currentTable_ = nullptr;
  const void* currentBuffer_ = nullptr;
};

class GLCacheShaderProgram {
 public:
  GLCacheShaderProgram() = default;
  ~GLCacheShaderProgram();
  GLCacheShaderProgram(const GLCacheShaderProgram&) = delete;
  GLCacheShaderProgram& operator=(const GLCacheShaderProgram&) = delete;

  // The program of the pair, linked on first use and kept whether or not it linked.
  GLShaderProgram* GetProgram(GLShader* vs, GLShader* ps);
  void ReleaseShader(GLShader* shader);
  size_t GetCount() const { return programs_.size(); }

 private:
  std::map<std::pair<GLuint, GLuint>, std::unique_ptr<GLShaderProgram>> programs_;
};

inline constexpr int kConstantRegisters = 256;
inline constexpr int kSamplerSlots = 16;

// One stage's register file and sampler slots.
struct GLStageRegisters {
  float constants[kConstantRegisters][4] = {};
  uint8_t constantDirty[kConstantRegisters] = {};
  struct Sampler {
    Texture* texture = nullptr;
    SamplerState state{};
    uint8_t dirty = 0;
  } samplers[kSamplerSlots];
};

class GLRuntime {
 public:
  enum Flags : uint32_t {
    kVertexConstants = 4,
    kPixelConstants = 8,
    kVertexSamplers = 16,
    kPixelSamplers = 32,
    kAllFlags = 4 | 8 | 16 | 32,
  };

  GLRuntime();
  ~GLRuntime() = default;
  GLRuntime(const GLRuntime&) = delete;
  GLRuntime& operator=(const GLRuntime&) = delete;

  void Register(int type, const std::string& name, GLResource* resource);
  void Unregister(int type, GLResource* resource);
  const std::vector<GLResource*>& GetRegistered(int type) const { return lists_[type]; }
  void MarkForRelease(GLResource* resource);
  void ReleasePending();

  void SetVertexShader(GLShader* shader);
  void SetPixelShader(GLShader* shader);
  GLShader* GetVertexShader() const { return vertexShader_; }
  GLShader* GetPixelShader() const { return pixelShader_; }
  // The program now current in OpenGL; a change uploads every constant and sampler of
  // the new program at the next commit, since uniform values live in each program.
  void SetProgram(GLShaderProgram* program);
  GLShaderProgram* GetProgram() const { return program_; }

  void SetConstants(int start, int count, const float (*values)[4], bool vertex);
  void SetSampler(int index, Texture* texture, const SamplerState* state, bool vertex);
  bool SetShaderUniform(GLShader* shader, const char* name, int floatCount, const float* values);
  bool SetShaderTexture(GLShader* shader, const char* name, Texture* texture, const SamplerState* state, int* slot);
  void Commit();
  void ForgetShader(GLShader* shader);
  void ForgetTexture(Texture* texture);
  // Texture work binds and unbinds on the active unit behind the sampler slots' back, so
  // every sampler is bound again at the next commit, not only the flags raised.
  void MarkAllDirty();
  void ResetAll();

  uint32_t GetFlags() const { return flags_; }
  const GLStageRegisters& GetStage(bool vertex) const { return vertex ? vertexStage_ : pixelStage_; }

 private:
  void FlushPendingBatch();

  std::vector<GLResource*> lists_[kGLResourceTypes];
  int idCounter_ = 0;
  std::set<GLResource*> releaseSet_;
  GLShader* vertexShader_ = nullptr;
  GLShader* committedVertexShader_ = nullptr;
  GLShader* pixelShader_ = nullptr;
  GLShader* committedPixelShader_ = nullptr;
  GLShaderProgram* program_ = nullptr;
  bool programChanged_ = false;
  GLStageRegisters vertexStage_;
  GLStageRegisters pixelStage_;
  uint32_t flags_ = kAllFlags;
};

// The process-wide environment cache and runtime of the device that is running.
GLCacheEnvironment* GetGLEnvironment();
void SetGLEnvironment(GLCacheEnvironment* environment);
GLRuntime* GetGLRuntime();
void SetGLRuntime(GLRuntime* runtime);

}  // namespace Quelm::RenderCore
