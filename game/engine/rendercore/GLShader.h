#pragma once
// Native shaders with their "//#" annotations, and linked programs.

#include <GLES2/gl2.h>

#include <string>
#include <vector>

#include "game/engine/rendercore/GLCache.h"

namespace Quelm::RenderCore {

// A line reader over text in memory.
class TextReaderMemory {
 public:
  TextReaderMemory(const char* data, size_t size) : data_(data), size_(size) {}
  // The next non-empty line; false when none is left.
  bool ReadLine(std::string& out);

 private:
  const char* data_;
  size_t size_;
  size_t pos_ = 0;
};

// One annotated attribute, constant or sampler.
struct GLShaderRecord {
  std::string name;
  int type = -1;  // OpenGL type constant of the type name; -1 when unknown
  int registerCount = 1;
  int arrayCount = 1;
  int reg = -1;         // register number; for attributes the attribute index
  int ownSlot = -1;     // slot in the shader's own store
  GLint location = -1;  // location in the program linked last
  // Absent from every program linked with the shader. Locations are kept per program, so a
  // uniform optimised out of one program still takes values by name for another.
  bool removed = false;
};

enum GLShaderKind : int { kGLFragmentShader = 0, kGLVertexShader = 1 };

class GLShaderProgram;

class GLShader : public GLResource {
 public:
  GLShader();
  ~GLShader() override;

  int GetType() const override { return kGLShader; }
  int GetByteSize() const override { return int(source_.size() > 0 ? source_.size() - 1 : 0); }

  bool SetSource(int kind, const char* source, int length);
  void ParseAnnotations(const char* text, size_t length);
  int GetAttributeIndex(int usage, int usageIndex) const;
  bool SetLocalConstant(const char* name, int floatCount, const float* values);
  bool SetLocalTexture(const char* name, Texture* texture, const SamplerState* state, int* slot);
  // Uploads the constants the register file marks (all of them when `all`) into the
  // current program, whose locations are those of `program`.
  void UploadConstants(GLStageRegisters& registers, GLShaderProgram* program, bool all);
  void BindSamplers(GLStageRegisters& registers, GLShaderProgram* program, bool all);
  static int GetUniformType(const std::string& typeName);
  // A texture is going away: values set by name must not keep pointing at it.
  void ForgetTexture(const Texture* texture);

  GLuint GetGLName() const { return shader_; }
  int GetKind() const { return kind_; }
  const std::string& GetSource() const { return source_; }
  const std::vector<GLShaderRecord>& GetAttributes() const { return attributes_; }
  const std::vector<GLShaderRecord>& GetConstants() const { return constants_; }
  const std::vector<GLShaderRecord>& GetSamplers() const { return samplers_; }
  std::vector<GLShaderRecord>& Constants() { return constants_; }
  std::vector<GLShaderRecord>& Samplers() { return samplers_; }

  // How the output alpha of a pixel shader is formed, where the one who draws with it knows:
  // the vertex colour's alpha (COLOR usage index) times the alpha of the texture on a sampler
  // register. The device then knows, from a batch's vertices and texture, a draw whose every
  // fragment is transparent or opaque. -1 when nobody told (the sources' annotations do not
  // say it).
  void SetAlphaSource(int colorIndex, int samplerRegister);
  int GetAlphaColorIndex() const { return alphaColor_; }
  int GetAlphaSamplerRegister() const { return alphaSampler_; }
  // The texture the next draw samples through the named sampler (its own slot, or the
  // register it is declared on); null when none is bound or the name is unknown.
  Texture* FindSamplerTexture(const std::string& name, const GLStageRegisters& registers) const;

 private:
  friend class RenderDevice_OpenGL;

  GLuint shader_ = 0;
  int kind_ = kGLVertexShader;
  std::string source_;  // with its terminating NUL
  int attributeTable_[kDeclUsageCount][8];
  std::vector<GLShaderRecord> attributes_;
  std::vector<GLShaderRecord> constants_;
  std::vector<GLShaderRecord> samplers_;
  float ownConstants_[kConstantRegisters][4] = {};
  int ownConstantsUsed_ = 0;
  struct OwnTexture {
    Texture* texture = nullptr;
    SamplerState state{};
  } ownTextures_[kSamplerSlots];
  int ownTexturesUsed_ = 0;
  int linkedPrograms_ = 0;  // programs linked with it so far
  int alphaColor_ = -1;
  int alphaSampler_ = -1;
};

// A linked program. Uniform locations and the sampler units given are kept per program:
// a uniform can be active in one program and optimised out of another sharing a shader.
class GLShaderProgram {
 public:
  GLShaderProgram(GLShader* vs, GLShader* ps) : vs_(vs), ps_(ps) {}
  ~GLShaderProgram();
  GLShaderProgram(const GLShaderProgram&) = delete;
  GLShaderProgram& operator=(const GLShaderProgram&) = delete;

  GLShader* GetVertexShader() const { return vs_; }
  GLShader* GetPixelShader() const { return ps_; }
  GLuint GetGLName() const { return program_; }
  bool IsLinked() const { return linked_; }
  // Another value for every link; no two programs ever share one.
  uint64_t GetLinkId() const { return linkId_; }

  // Location of a constant or sampler record of the given shader; -1 when absent.
  GLint ConstantLocation(const GLShader* shader, size_t record) const;
  GLint SamplerLocation(const GLShader* shader, size_t record) const;
  // The unit a sampler uniform of this program was last given; -1 when none.
  int* SamplerUnit(const GLShader* shader, size_t record);

 private:
  friend class RenderDevice_OpenGL;
  struct StageLocations {
    std::vector<GLint> constants;
    std::vector<GLint> samplers;
    std::vector<int> units;
  };
  const StageLocations* For(const GLShader* shader) const;

  GLShader* vs_;
  GLShader* ps_;
  GLuint program_ = 0;
  bool linked_ = false;
  uint64_t linkId_ = 0;
  StageLocations stages_[2];  // 0 vertex, 1 pixel
};

}  // namespace Quelm::RenderCore
