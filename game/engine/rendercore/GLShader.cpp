/*
 * Compiles shader sources, reads the register layout from annotations in their comments, links
 * shader pairs and sends constants and textures to the linked program. SetSource leads to
 * CompileShader, which fills the shader's record lists through ParseAnnotations; LinkProgram then
 * looks up each uniform record's location and stores it in the program at the record's own index.
 * UploadConstants and BindSamplers walk those lists, taking values from the shader's own slots
 * when a record has one and otherwise from the stage's registers, guarded by dirty flags. The
 * program must be current in OpenGL before either runs, because uniform calls act on the current
 * program.
 */
#include "game/engine/rendercore/GLShader.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/engine/base/Log.h"
#include "game/engine/base/Path.h"
#include "game/engine/rendercore/GLApi.h"
#include "game/engine/rendercore/GLTexture.h"
#include "game/engine/rendercore/RenderDevice_OpenGL.h"
#include "game/engine/rendercore/RenderResource.h"

namespace Quelm::RenderCore {

// ---------------------------------------------------------------- TextReaderMemory

bool TextReaderMemory::ReadLine(std::string& out) {
  // A longer line comes out in pieces of at most this many characters, each returned as a line of
  // its own.
  constexpr size_t kMaxLine = 1023;
  // The last byte of the buffer never enters a line: it is a source's terminating NUL.
  size_t end = size_ > 0 ? size_ - 1 : 0;
  while (pos_ < end) {
    out.clear();
    while (pos_ < end && out.size() < kMaxLine) {
      char c = data_[pos_];
      if (c == '\r' || c == '\n') break;
      out.push_back(c);
      ++pos_;
    }
    // After a full piece the line end is left unread; the next pass then finds an empty line and
    // skips it. The second character of a CR LF pair is passed over in the same way, so blank
    // lines are not returned.
    if (out.size() < kMaxLine && pos_ < end) ++pos_;  // the line end
    if (!out.empty()) return true;
  }
  out.clear();
  return false;
}

// ---------------------------------------------------------------- GLShader

namespace {

struct TypeName {
  const char* name;
  int constant;
};
constexpr TypeName kUniformTypes[] = {
    {"bool", GL_BOOL},
    {"bvec2", GL_BOOL_VEC2},
    {"bvec3", GL_BOOL_VEC3},
    {"bvec4", GL_BOOL_VEC4},
    {"int", GL_INT},
    {"ivec2", GL_INT_VEC2},
    {"ivec3", GL_INT_VEC3},
    {"ivec4", GL_INT_VEC4},
    {"float", GL_FLOAT},
    {"vec2", GL_FLOAT_VEC2},
    {"vec3", GL_FLOAT_VEC3},
    {"vec4", GL_FLOAT_VEC4},
    {"mat2", GL_FLOAT_MAT2},
    {"mat3", GL_FLOAT_MAT3},
    {"mat4", GL_FLOAT_MAT4},
    {"sampler2D", GL_SAMPLER_2D},
    {"samplerCube", GL_SAMPLER_CUBE},
};

// How a uniform type sits in the four-float registers.
struct UniformShape {
  int components;        // used components of each register
  int registersPerElem;  // registers per array element
  bool integer;          // uploaded with the integer calls
};

// Registers hold floats; an integer uniform takes them truncated. Values no int can hold
// (NaN, or beyond the range) must not reach the conversion, which is undefined for them.
GLint RegisterToInt(float v) {
  // The negated test also catches NaN, which fails every ordered comparison; v != v then tells it
  // apart and gives 0.
  if (!(v > -2147483648.0f)) return v != v ? 0 : INT32_MIN;
  // The bound is 2 to the power 31, since INT32_MAX itself has no exact float. The largest float
  // below it, 2147483520, still converts.
  if (!(v < 2147483648.0f)) return INT32_MAX;
  return GLint(v);
}

// Returns false for samplers and for the -1 of an unknown type name, which makes UploadUniform
// send nothing for them.
bool ShapeOf(int type, UniformShape* shape) {
  switch (type) {
    case GL_FLOAT:
      *shape = {1, 1, false};
      return true;
    case GL_FLOAT_VEC2:
      *shape = {2, 1, false};
      return true;
    case GL_FLOAT_VEC3:
      *shape = {3, 1, false};
      return true;
    case GL_FLOAT_VEC4:
      *shape = {4, 1, false};
      return true;
    case GL_INT:
    case GL_BOOL:
      *shape = {1, 1, true};
      return true;
    case GL_INT_VEC2:
    case GL_BOOL_VEC2:
      *shape = {2, 1, true};
      return true;
    case GL_INT_VEC3:
    case GL_BOOL_VEC3:
      *shape = {3, 1, true};
      return true;
    case GL_INT_VEC4:
    case GL_BOOL_VEC4:
      *shape = {4, 1, true};
      return true;
    case GL_FLOAT_MAT2:
      *shape = {2, 2, false};
      return true;
    case GL_FLOAT_MAT3:
      *shape = {3, 3, false};
      return true;
    case GL_FLOAT_MAT4:
      *shape = {4, 4, false};
      return true;
    default:
      return false;
  }
}

// Sends one uniform from `regs` consecutive registers. Each array element and matrix
// column takes the leading components of its own register, so arrays of scalars and
// vectors and 2x2/3x3 matrices read the values where the register calls put them.
void UploadUniform(GLint location, int type, int arrayCount, const float (*regs)[4]) {
  UniformShape shape;
  if (location < 0 || !ShapeOf(type, &shape)) return;
  // A mat3 array of 2 takes 2 * 3 = 6 registers and packs 6 * 3 = 18 floats; the fourth float of
  // each register is dropped.
  const int registers = arrayCount * shape.registersPerElem;
  const int n = registers * shape.components;
  if (shape.integer) {
    // OpenGL wants the elements tightly packed, while registers are four floats apart, so the used
    // components are gathered first. Bool uniforms go the same way, as the integer calls accept
    // them.
    std::vector<GLint> v(static_cast<size_t>(n));
    for (int r = 0, k = 0; r < registers; ++r)
      for (int c = 0; c < shape.components; ++c) v[k++] = RegisterToInt(regs[r][c]);
    switch (shape.components) {
      case 1:
        GL::Uniform1iv(location, arrayCount, v.data());
        break;
      case 2:
        GL::Uniform2iv(location, arrayCount, v.data());
        break;
      case 3:
        GL::Uniform3iv(location, arrayCount, v.data());
        break;
      default:
        GL::Uniform4iv(location, arrayCount, v.data());
        break;
    }
    return;
  }
  std::vector<GLfloat> v(static_cast<size_t>(n));
  for (int r = 0, k = 0; r < registers; ++r)
    for (int c = 0; c < shape.components; ++c) v[k++] = regs[r][c];
  switch (type) {
    case GL_FLOAT:
      GL::Uniform1fv(location, arrayCount, v.data());
      break;
    case GL_FLOAT_VEC2:
      GL::Uniform2fv(location, arrayCount, v.data());
      break;
    case GL_FLOAT_VEC3:
      GL::Uniform3fv(location, arrayCount, v.data());
      break;
    case GL_FLOAT_VEC4:
      GL::Uniform4fv(location, arrayCount, v.data());
      break;
    case GL_FLOAT_MAT2:
      // OpenGL ES 2 accepts only GL_FALSE for transpose, so each register is sent as a column.
      GL::UniformMatrix2fv(location, arrayCount, GL_FALSE, v.data());
      break;
    case GL_FLOAT_MAT3:
      GL::UniformMatrix3fv(location, arrayCount, GL_FALSE, v.data());
      break;
    case GL_FLOAT_MAT4:
      GL::UniformMatrix4fv(location, arrayCount, GL_FALSE, v.data());
      break;
    default:
      break;
  }
}

// "TEXCOORD2" with the word "TEXCOORD" stores 2. With no number after the word it returns false
// and leaves the output untouched.
bool ParseNumberAfter(const std::string& text, const char* word, int* out) {
  size_t n = std::strlen(word);
  if (text.compare(0, n, word) != 0) return false;
  return std::sscanf(text.c_str() + n, "%d", out) == 1;
}

}  // namespace

GLShader::GLShader() {
  // -1 marks a usage the shader has no attribute for, since 0 is a valid attribute position.
  for (auto& row : attributeTable_)
    for (int& cell : row) cell = -1;
}

GLShader::~GLShader() {
  if (shader_ != 0) GL::DeleteShader(shader_);
}

int GLShader::GetUniformType(const std::string& typeName) {
  for (const TypeName& t : kUniformTypes)
    if (typeName == t.name) return t.constant;
  return -1;
}

bool GLShader::SetSource(int kind, const char* source, int length) {
  // A shader takes its source once. A failed compile keeps the OpenGL name, so a second call is
  // refused after that too.
  if (shader_ != 0 || source == nullptr || length < 0) return false;
  kind_ = kind;
  source_.assign(source, size_t(length));
  // The extra NUL is counted in the string's size, and it is the byte ReadLine leaves out; without
  // it the last character of the source would be lost to the annotations.
  source_.push_back('\0');
  return RenderDevice_OpenGL::CompileShader(this);
}

int GLShader::GetAttributeIndex(int usage, int usageIndex) const {
  if (usage < 0 || usage >= kDeclUsageCount || usageIndex < 0 || usageIndex > 7) return -1;
  return attributeTable_[usage][usageIndex];
}

void GLShader::ParseAnnotations(const char* text, size_t length) {
  TextReaderMemory reader(text, length);
  std::string line;
  while (reader.ReadLine(line)) {
    if (line.find("//#") == std::string::npos) continue;
    std::vector<std::string> tokens;
    Base::Split(line, &tokens, " \t:/#", 1);
    // The tokens are the kind, the name, the semantic or register, and the type, with an optional
    // array count for uniforms. Lines with fewer than four are ignored.
    if (tokens.size() < 4) continue;
    if (tokens[0] == "Attribute") {
      GLShaderRecord record;
      record.name = tokens[1];
      record.type = GetUniformType(tokens[3]);
      // The position in the list becomes the attribute location: LinkProgram binds the name to it
      // and attributeTable_ returns it.
      record.reg = int(attributes_.size());
      const std::string& semantic = tokens[2];
      int usage = -1, index = 0;
      for (int u = 0; u < kDeclUsageCount; ++u)
        if (kDeclUsageNames[u] != nullptr && semantic == kDeclUsageNames[u]) usage = u;
      if (usage < 0) {
        if (ParseNumberAfter(semantic, "COLOR", &index))
          usage = DECLUSAGE_COLOR;
        else if (ParseNumberAfter(semantic, "TEXCOORD", &index))
          usage = DECLUSAGE_TEXCOORD;
      }
      // An attribute with an unknown semantic or an index above 7 still gets a record and a
      // location, but GetAttributeIndex cannot find it.
      if (usage >= 0 && index >= 0 && index <= 7) attributeTable_[usage][index] = record.reg;
      attributes_.push_back(record);
    } else if (tokens[0] == "Uniform") {
      const std::string& reg = tokens[2];
      if (reg.empty() || (reg[0] != 'c' && reg[0] != 's')) continue;
      GLShaderRecord record;
      record.name = tokens[1];
      record.type = GetUniformType(tokens[3]);
      // Clamping keeps the later sum of register and count from overflowing. A number too large
      // becomes 256, which UploadConstants and BindSamplers then reject as outside their ranges.
      record.reg = int(std::clamp<long>(std::strtol(reg.c_str() + 1, nullptr, 10), -1, kConstantRegisters));
      // No array can hold more than the register file.
      record.arrayCount =
          tokens.size() > 4 ? int(std::clamp<long>(std::strtol(tokens[4].c_str(), nullptr, 10), 1, kConstantRegisters))
                            : 1;
      int perElement = tokens[3] == "mat2" ? 2 : tokens[3] == "mat3" ? 3 : tokens[3] == "mat4" ? 4 : 1;
      // The tokens Uniform, bones, c10, mat4, 3 give register 10, 3 elements and 3 * 4 = 12
      // registers, so the record covers c10 to c21.
      record.registerCount = record.arrayCount * perElement;
      (reg[0] == 'c' ? constants_ : samplers_).push_back(record);
    }
  }
}

bool GLShader::SetLocalConstant(const char* name, int floatCount, const float* values) {
  if (name == nullptr || values == nullptr || floatCount < 1) return false;
  for (GLShaderRecord& record : constants_) {
    if (record.removed || record.name != name) continue;
    // Rounds up to whole registers: 5 floats need (5 + 3) / 4 = 2.
    int need = (floatCount + 3) / 4;
    if (record.ownSlot < 0) {
      // The slot is reserved once, on the first call for the record, and at least as large as the
      // uniform, since UploadConstants reads all its registers even if fewer floats were given.
      int size = std::max(need, record.registerCount);
      if (ownConstantsUsed_ + size > kConstantRegisters) return false;
      record.ownSlot = ownConstantsUsed_;
      ownConstantsUsed_ += size;
    }
    int capacity = std::max(record.registerCount, 1) * 4;
    // Floats beyond the uniform's own registers are dropped, so a vec4 given 8 floats takes the
    // first 4. The second limit stops the copy at the end of ownConstants_.
    int n = std::min(floatCount, std::min(capacity, (kConstantRegisters - record.ownSlot) * 4));
    std::memcpy(&ownConstants_[record.ownSlot][0], values, sizeof(float) * size_t(n));
    return true;
  }
  return false;
}

bool GLShader::SetLocalTexture(const char* name, Texture* texture, const SamplerState* state, int* slot) {
  for (GLShaderRecord& record : samplers_) {
    if (record.removed || name == nullptr || record.name != name) continue;
    if (record.ownSlot < 0) {
      if (ownTexturesUsed_ >= kSamplerSlots) break;
      record.ownSlot = ownTexturesUsed_++;
    }
    // The pointer stays in the slot until another call replaces it or ForgetTexture clears it, so
    // ForgetTexture has to run before the texture is destroyed.
    ownTextures_[record.ownSlot].texture = texture;
    ownTextures_[record.ownSlot].state = state != nullptr ? *state : SamplerState{};
    if (slot != nullptr) *slot = record.ownSlot;
    return true;
  }
  if (slot != nullptr) *slot = -1;
  return false;
}

void GLShader::SetAlphaSource(int colorIndex, int samplerRegister) {
  // Both members are set together or both become -1, so a half-valid pair is never stored.
  const bool valid = colorIndex >= 0 && colorIndex <= 7 && samplerRegister >= 0 && samplerRegister < kSamplerSlots;
  alphaColor_ = valid ? colorIndex : -1;
  alphaSampler_ = valid ? samplerRegister : -1;
}

Texture* GLShader::FindSamplerTexture(const std::string& name, const GLStageRegisters& registers) const {
  for (const GLShaderRecord& record : samplers_) {
    if (record.name != name) continue;
    // A record with its own slot ignores the register, even when its own texture is null, matching
    // what BindSamplers does.
    if (record.ownSlot >= 0) return ownTextures_[record.ownSlot].texture;
    if (record.reg < 0 || record.reg >= kSamplerSlots) return nullptr;
    return registers.samplers[record.reg].texture;
  }
  return nullptr;
}

void GLShader::ForgetTexture(const Texture* texture) {
  for (OwnTexture& own : ownTextures_)
    if (own.texture == texture) own.texture = nullptr;
}

void GLShader::UploadConstants(GLStageRegisters& registers, GLShaderProgram* program, bool all) {
  for (size_t i = 0; i < constants_.size(); ++i) {
    GLShaderRecord& record = constants_[i];
    // A shader can be linked into several programs with different locations, and record.location
    // holds only that of the latest link, so the program's own list is used when there is one.
    GLint location = program != nullptr ? program->ConstantLocation(this, i) : (record.removed ? -1 : record.location);
    const float(*values)[4] = nullptr;
    // Own values carry no dirty flag and are therefore sent on every call.
    if (record.ownSlot >= 0) {
      values = &ownConstants_[record.ownSlot];
      if (record.ownSlot + record.registerCount > kConstantRegisters) continue;
    } else {
      // A record reaching past the register file is skipped whole: two mat4 at c250 would need 250
      // + 8 = 258 registers.
      if (record.reg < 0 || record.reg + record.registerCount > kConstantRegisters) continue;
      bool dirty = false;
      // One dirty register is enough to resend the whole uniform, and the loop runs to the end so
      // that every flag in the range is cleared.
      for (int r = record.reg; r < record.reg + record.registerCount; ++r) {
        dirty |= registers.constantDirty[r] != 0;
        registers.constantDirty[r] = 0;
      }
      if (!dirty && !all) continue;
      values = &registers.constants[record.reg];
    }
    UploadUniform(location, record.type, record.arrayCount, values);
  }
}

void GLShader::BindSamplers(GLStageRegisters& registers, GLShaderProgram* program, bool all) {
  GLCacheEnvironment* env = GetGLEnvironment();
  if (env == nullptr) return;
  int unit = 0;
  for (size_t i = 0; i < samplers_.size(); ++i) {
    GLShaderRecord& record = samplers_[i];
    GLint location = program != nullptr ? program->SamplerLocation(this, i) : (record.removed ? -1 : record.location);
    // Units are handed out in list order to the samplers the program has.
    if (location < 0) continue;
    // The unit is counted before the dirty test, so a clean sampler keeps its place. If the second
    // of three samplers is missing from the program, the first gets unit 0 and the third unit 1.
    const int thisUnit = unit++;
    if (thisUnit >= kSamplerSlots) break;
    Texture* texture = nullptr;
    SamplerState state;
    if (record.ownSlot >= 0) {
      texture = ownTextures_[record.ownSlot].texture;
      state = ownTextures_[record.ownSlot].state;
    } else {
      if (record.reg < 0 || record.reg >= kSamplerSlots) continue;
      auto& slot = registers.samplers[record.reg];
      if (!slot.dirty && !all) continue;
      slot.dirty = 0;
      texture = slot.texture;
      state = slot.state;
    }
    // The texture bind and the sampler state below act on the active unit, so it is selected
    // first.
    env->SetActiveTexture(thisUnit);
    if (texture == nullptr) continue;
    int* given = program != nullptr ? program->SamplerUnit(this, i) : nullptr;
    // The sampler uniform keeps its unit inside the program, so it is sent only when the unit
    // differs from the last one given; LinkProgram starts the record at -1 to force the first
    // send.
    if (given != nullptr && *given != thisUnit) {
      GL::Uniform1i(location, thisUnit);
      *given = thisUnit;
    }
    if (GLTexture* glTexture = NativeTexture(texture)) {
      env->BindTexture(glTexture->GetGLName(), glTexture->GetTarget());
      glTexture->ApplySamplerState(state);
    } else {
      // A texture whose creation failed has no pixels: the unit must not go on showing
      // the texture an earlier draw left on it.
      env->BindTexture(0, GL_TEXTURE_2D);
    }
  }
}

// ---------------------------------------------------------------- GLShaderProgram

GLShaderProgram::~GLShaderProgram() {
  if (program_ != 0) {
    GLCacheEnvironment* env = GetGLEnvironment();
    // The cache must let go of the name before it is deleted, because OpenGL may give the same
    // name to a later program.
    if (env != nullptr && env->GetProgram() == program_) env->UseProgram(0);
    GL::DeleteProgram(program_);
  }
}

const GLShaderProgram::StageLocations* GLShaderProgram::For(const GLShader* shader) const {
  if (shader == nullptr) return nullptr;
  // Stage 0 is the vertex shader and stage 1 the pixel shader, matched by address; a shader of
  // another program gets null, which the callers turn into location -1 or a null unit.
  if (shader == vs_) return &stages_[0];
  if (shader == ps_) return &stages_[1];
  return nullptr;
}

GLint GLShaderProgram::ConstantLocation(const GLShader* shader, size_t record) const {
  const StageLocations* s = For(shader);
  // The index is the record's position in the shader's list, the order in which LinkProgram stored
  // the locations.
  return s != nullptr && record < s->constants.size() ? s->constants[record] : -1;
}

GLint GLShaderProgram::SamplerLocation(const GLShader* shader, size_t record) const {
  const StageLocations* s = For(shader);
  return s != nullptr && record < s->samplers.size() ? s->samplers[record] : -1;
}

int* GLShaderProgram::SamplerUnit(const GLShader* shader, size_t record) {
  auto* s = const_cast<StageLocations*>(For(shader));
  return s != nullptr && record < s->units.size() ? &s->units[record] : nullptr;
}

// ---------------------------------------------------------------- compile and link

bool RenderDevice_OpenGL::CompileShader(GLShader* shader) {
  if (shader->shader_ != 0) {
    GL::DeleteShader(shader->shader_);
    shader->shader_ = 0;
  }
  // ParseAnnotations only appends, so the lists, the attribute table and the counts of own slots
  // all start afresh; otherwise a recompile would keep records of the old source.
  shader->attributes_.clear();
  shader->constants_.clear();
  shader->samplers_.clear();
  for (auto& row : shader->attributeTable_)
    for (int& cell : row) cell = -1;
  shader->ownConstantsUsed_ = 0;
  shader->ownTexturesUsed_ = 0;

  shader->shader_ = GL::CreateShader(shader->kind_ == kGLVertexShader ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
  if (shader->shader_ == 0) return false;
  const GLchar* text = shader->source_.c_str();
  // With no lengths given, OpenGL reads the text up to its first NUL.
  GL::ShaderSource(shader->shader_, 1, &text, nullptr);
  GL::CompileShader(shader->shader_);
  GLint status = GL_FALSE;
  GL::GetShaderiv(shader->shader_, GL_COMPILE_STATUS, &status);
  // Annotations are read only from source that compiled, so a shader that failed has empty lists.
  if (status == GL_TRUE) {
    shader->ParseAnnotations(shader->source_.data(), shader->source_.size());
  } else {
    char log[1024] = {};
    GL::GetShaderInfoLog(shader->shader_, GLsizei(sizeof(log)), nullptr, log);
    Base::Log("RenderDevice_OpenGL::CompileShader", Base::LOG_ERROR, "%s", log);
  }
  return status == GL_TRUE;
}

bool RenderDevice_OpenGL::LinkProgram(GLShaderProgram* program, GLShader* vs, GLShader* ps) {
  if (program->program_ != 0) {
    GL::DeleteProgram(program->program_);
    program->program_ = 0;
  }
  program->linked_ = false;
  program->program_ = GL::CreateProgram();
  if (program->program_ == 0) return false;
  GL::AttachShader(program->program_, vs->shader_);
  GL::AttachShader(program->program_, ps->shader_);
  // Attribute locations take effect only at the next link, so they are bound before it.
  if (vs->kind_ == kGLVertexShader)
    for (const GLShaderRecord& a : vs->attributes_)
      GL::BindAttribLocation(program->program_, GLuint(a.reg), a.name.c_str());
  GL::LinkProgram(program->program_);
  GLint status = GL_FALSE;
  GL::GetProgramiv(program->program_, GL_LINK_STATUS, &status);
  if (status != GL_TRUE) {
    char log[1024] = {};
    GL::GetProgramInfoLog(program->program_, GLsizei(sizeof(log)), nullptr, log);
    Base::Log("RenderDevice_OpenGL::LinkProgram", Base::LOG_ERROR, "%s", log);
    // The program object stays allocated with linked_ false, and its destructor or the next link
    // deletes it.
    return false;
  }
  program->linked_ = true;
  static std::atomic<uint64_t> nextLink{0};
  // The counter is raised first, so ids start at 1 and each successful link, even of the same
  // object, gets a new one.
  program->linkId_ = ++nextLink;
  auto locate = [&](const GLShader* shader, std::vector<GLShaderRecord>& records, std::vector<GLint>& locations) {
    locations.clear();
    for (GLShaderRecord& r : records) {
      GLint location = GL::GetUniformLocation(program->program_, r.name.c_str());
      // Missing uniforms are stored as -1 too, which keeps this list in step with the records.
      locations.push_back(location);
      r.location = location;
      // A record counts as removed only while no link has found it. Missing in the first link sets
      // it, a location in the second clears it, and missing again in a third leaves it clear.
      r.removed = (shader->linkedPrograms_ == 0 || r.removed) && location == -1;
    }
  };
  GLShaderProgram::StageLocations* stages = program->stages_;
  locate(vs, vs->constants_, stages[0].constants);
  locate(vs, vs->samplers_, stages[0].samplers);
  locate(ps, ps->constants_, stages[1].constants);
  locate(ps, ps->samplers_, stages[1].samplers);
  // Raised only after all four lookups, since they read 0 as the sign of a shader's first link.
  ++vs->linkedPrograms_;
  ++ps->linkedPrograms_;
  stages[0].units.assign(stages[0].samplers.size(), -1);
  stages[1].units.assign(stages[1].samplers.size(), -1);
  return true;
}

}  // namespace Quelm::RenderCore
