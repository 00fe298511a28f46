// Annotated shaders, programs and constants on Mesa.
#include "tests/game/engine/rendercore/GLDeviceFixture.h"

#include <cmath>

#include "game/engine/rendercore/GLCache.h"
#include "game/engine/rendercore/GLShader.h"
#include "game/engine/rendercore/Material.h"

namespace rendertest {
namespace {

using GL::Fn;

// Splits a buffer and collects its lines until the reader has no more. The reader is given exactly
// text.size() bytes and never returns the last of them, so a caller that wants its whole text back
// has to append a '\0' itself.
std::vector<std::string> ReadLines(const std::string& text) {
  TextReaderMemory reader(text.data(), text.size());
  std::vector<std::string> lines;
  std::string line;
  while (reader.ReadLine(line)) lines.push_back(line);
  return lines;
}

TEST(TextReaderMemory, SplitsAtCrAndLfSkipsEmptyLinesAndNeverReadsTheLastByte) {
  // The count 8 takes in every character up to and including c, and the added '\0' is the byte
  // that is dropped. The run \n\n\r between b and c yields no empty lines.
  EXPECT_EQ(ReadLines(std::string("a\r\nb\n\n\rc", 8) + '\0'), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(ReadLines("abc"), (std::vector<std::string>{"ab"}));  // the last byte is a source's NUL
  EXPECT_TRUE(ReadLines("").empty());
  const std::string longLine(1500, 'x');
  // A line longer than 1023 characters is cut, not truncated: the rest comes back as the next
  // line. Of the 1500 characters, 1023 land in the first piece and 1500 - 1023 = 477 in the
  // second, and y still starts a line of its own.
  const auto lines = ReadLines(longLine + "\ny" + '\0');
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].size(), 1023u);
  EXPECT_EQ(lines[1].size(), 477u);
  EXPECT_EQ(lines[2], "y");
}

TEST(ShaderAnnotations, DeclareAttributesConstantsAndSamplers) {
  const std::string source =
      "//# Attribute a_pos POSITION vec4\n"
      "//# Attribute a_uv1 TEXCOORD1 vec2\n"
      "//# Attribute a_col COLOR vec4\n"
      "//# Attribute a_c3 COLOR3 vec4\n"
      "//# Attribute a_odd WHATEVER vec4\n"
      "//# Attribute a_short POSITION\n"
      "// Uniform u_plain c0 vec4\n"
      "//# Uniform u_world c12 mat4\n"
      "//# Uniform u_bones c20 mat4 2\n"
      "//# Uniform u_tint c5 vec4 1\n"
      "//# Uniform u_weird c6 half4\n"
      "//# Uniform s_tex s3 sampler2D\n"
      "//# Uniform x_bad t1 vec4\n"
      "  //# Uniform u_indented c7 float\n"
      "uniform vec4 u; //# Uniform u_after c8 vec4\n"
      "//# Varying v c9 vec4\n"
      "//# Alpha COLOR0 times s_tex\n";
  GLShader shader;
  // The length includes the terminator of c_str(), because the line reader gives up the last byte
  // it is handed.
  shader.ParseAnnotations(source.c_str(), source.size() + 1);
  // Six attribute lines go in and five come out: a_short has no type and is dropped, while a_odd
  // is kept although its semantic is unknown.
  ASSERT_EQ(shader.GetAttributes().size(), 5u);
  EXPECT_EQ(shader.GetAttributeIndex(DECLUSAGE_POSITION, 0), 0);
  EXPECT_EQ(shader.GetAttributeIndex(DECLUSAGE_TEXCOORD, 1), 1);
  // A semantic without a trailing digit counts as index 0, so COLOR is found under 0 and COLOR3
  // under 3.
  EXPECT_EQ(shader.GetAttributeIndex(DECLUSAGE_COLOR, 0), 2);
  EXPECT_EQ(shader.GetAttributeIndex(DECLUSAGE_COLOR, 3), 3);
  // Only TEXCOORD1 was declared, and a lookup does not fall back to another index of the same
  // usage. The two lookups after it show that a usage or index with no attribute behind it also
  // answers -1.
  EXPECT_EQ(shader.GetAttributeIndex(DECLUSAGE_TEXCOORD, 0), -1);
  EXPECT_EQ(shader.GetAttributeIndex(13, 0), -1);
  EXPECT_EQ(shader.GetAttributeIndex(0, 8), -1);
  EXPECT_EQ(shader.GetAttributes()[4].name, "a_odd");

  struct Expect {
    const char* name;
    int reg, registers, array, type;
  };
  // Registers are those of one element times the array count: a mat4 takes 4, so u_bones with 2
  // elements takes 8 and covers c20 to c27. A type that is not recognised stays in the list as -1
  // with one register. Left out are u_plain, whose comment lacks the #, x_bad, which names a t
  // register, and u_after, whose annotation follows other code on its line. Leading spaces do no
  // harm.
  const Expect constants[] = {{"u_world", 12, 4, 1, GL_FLOAT_MAT4},
                              {"u_bones", 20, 8, 2, GL_FLOAT_MAT4},
                              {"u_tint", 5, 1, 1, GL_FLOAT_VEC4},
                              {"u_weird", 6, 1, 1, -1},
                              {"u_indented", 7, 1, 1, GL_FLOAT}};
  // This has to stop the test on a mismatch, since the loop below indexes GetConstants() by the
  // size of the table.
  ASSERT_EQ(shader.GetConstants().size(), std::size(constants));
  for (size_t i = 0; i < std::size(constants); ++i) {
    const GLShaderRecord& r = shader.GetConstants()[i];
    SCOPED_TRACE(constants[i].name);
    EXPECT_EQ(r.name, constants[i].name);
    EXPECT_EQ(r.reg, constants[i].reg);
    EXPECT_EQ(r.registerCount, constants[i].registers);
    EXPECT_EQ(r.arrayCount, constants[i].array);
    EXPECT_EQ(r.type, constants[i].type);
  }
  // An s register puts the uniform in the sampler list instead of the constants, and the number 3
  // is kept as its register.
  ASSERT_EQ(shader.GetSamplers().size(), 1u);
  EXPECT_EQ(shader.GetSamplers()[0].reg, 3);
  EXPECT_EQ(shader.GetSamplers()[0].type, GL_SAMPLER_2D);
  // Another keyword declares nothing, how the output alpha is formed included.
  EXPECT_EQ(shader.GetAlphaColorIndex(), -1);

  EXPECT_EQ(GLShader::GetUniformType("samplerCube"), GL_SAMPLER_CUBE);
  EXPECT_EQ(GLShader::GetUniformType("ivec3"), GL_INT_VEC3);
  // Type names match by exact case and as whole words, so neither Vec4 nor the prefix vec is
  // accepted.
  EXPECT_EQ(GLShader::GetUniformType("Vec4"), -1);
  EXPECT_EQ(GLShader::GetUniformType("vec"), -1);
}

TEST(GLRuntimeRegisters, OnlyChangedRegistersInRangeBecomeDirty) {
  GLRuntime runtime;
  const float v[8][4] = {{1, 2, 3, 4}};
  // Registers 250 to 257 run past the end of the file, and the whole call is refused instead of
  // being clipped: register 250 is in range and its row is not zero, yet it stays clean and 0.
  runtime.SetConstants(250, 8, v, true);
  EXPECT_EQ(runtime.GetStage(true).constantDirty[250], 0);
  EXPECT_EQ(runtime.GetStage(true).constants[250][0], 0.0f);
  runtime.SetConstants(10, 1, v, true);
  // The dirty flags are kept per stage, so a write to one stage leaves the same register of the
  // other clean.
  EXPECT_EQ(runtime.GetStage(true).constantDirty[10], 1);
  EXPECT_EQ(runtime.GetStage(false).constantDirty[10], 0);
  const float zero[1][4] = {};
  // Registers start at zero and a write is compared by value, so storing zeros in a fresh register
  // marks nothing.
  runtime.SetConstants(11, 1, zero, false);  // already zero
  EXPECT_EQ(runtime.GetStage(false).constantDirty[11], 0);
  // A negative first register and a null source are both ignored, and register 0 stays clean after
  // the two calls.
  runtime.SetConstants(-1, 2, v, true);
  runtime.SetConstants(0, 1, nullptr, true);
  EXPECT_EQ(runtime.GetStage(true).constantDirty[0], 0);
}

using GLShaderDeviceTest = GLFlatDrawTest;

TEST_F(GLShaderDeviceTest, ConstantsReachEveryProgramAcrossProgramSwitches) {
  auto* vs = MakeShader<VertexShader>(kColorVS);
  auto* psVarying = MakeShader<PixelShader>(kVaryingPS);
  auto* psConstant = MakeShader<PixelShader>(kConstantPS);
  ASSERT_TRUE(vs && psVarying && psConstant);
  const float scale[4] = {1, 1, 0, 0};
  const float red[4] = {1, 0, 0, 1};
  const float blue[4] = {0, 0, 1, 1};
  const float green[4] = {0, 1, 0, 1};

  // Constants set before the first program exists.
  device->SetShaderConstantVector(0, 0, scale);
  device->SetShaderConstantVector(0, 1, red);
  // The two values set above wait in the register file and are uploaded once there is a program to
  // receive them.
  device->SetShaders(vs, psVarying);
  DrawQuad();
  EXPECT_EQ(ScreenPixel(32, 16), Rgba(255, 0, 0));

  // Same vertex shader, new program: the scale kept its value and must still reach it.
  device->SetShaders(vs, psConstant);
  device->SetShaderConstantVector(1, 0, blue);
  DrawQuad();
  EXPECT_EQ(ScreenPixel(32, 16), Rgba(0, 0, 255));
  // OpenGL starts the uniforms of a newly linked program at zero. The blue corner shows that the
  // second program did get the scale, although it was not set again after the switch.
  EXPECT_EQ(ScreenPixel(0, 0), Rgba(0, 0, 255));

  // Back to the first program: its colour uniform was optimised out of the second one,
  // yet it is still uploaded into the first.
  device->SetShaders(vs, psVarying);
  device->SetShaderConstantVector(0, 1, green);
  DrawQuad();
  EXPECT_EQ(ScreenPixel(32, 16), Rgba(0, 255, 0));
  // Programs are cached per pair of shaders, so going back to the first pair reuses its program
  // and does not link a third.
  EXPECT_EQ(device->GetProgramCache()->GetCount(), 2u);
  EXPECT_GL_OK();
}

TEST_F(GLShaderDeviceTest, AnUnchangedConstantIsNotUploadedAgain) {
  auto* vs = MakeShader<VertexShader>(kColorVS);
  auto* ps = MakeShader<PixelShader>(kConstantPS);
  ASSERT_TRUE(vs && ps);
  const float scale[4] = {1, 1, 0, 0};
  const float white[4] = {1, 1, 1, 1};
  device->SetShaders(vs, ps);
  device->SetShaderConstantVector(0, 0, scale);
  device->SetShaderConstantVector(1, 0, white);
  DrawQuad();
  // The count is taken after the first draw, which has to upload everything. From here on, an
  // extra call can only come from a register whose value changed.
  const uint64_t uploads = GL::CallCount(Fn::Uniform4fv);
  device->SetShaderConstantVector(1, 0, white);
  DrawQuad();
  EXPECT_EQ(GL::CallCount(Fn::Uniform4fv), uploads);
  const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
  device->SetShaderConstantVector(1, 0, grey);
  DrawQuad();
  EXPECT_EQ(GL::CallCount(Fn::Uniform4fv), uploads + 1);
  EXPECT_GL_OK();
}

TEST_F(GLShaderDeviceTest, AProgramThatBecomesCurrentIsSentEveryConstantAgain) {
  auto* vs = MakeShader<VertexShader>(kColorVS);
  auto* ps = MakeShader<PixelShader>(kConstantPS);
  // Built from the same text as ps, but a separate shader object, so each of the two forms its own
  // program with vs and its own uniform values.
  auto* other = MakeShader<PixelShader>(kConstantPS);
  ASSERT_TRUE(vs && ps && other);
  const float scale[4] = {1, 1, 0, 0};
  const float red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 1, 1};
  device->SetShaderConstantVector(0, 0, scale);
  device->SetShaderConstantVector(1, 0, red);
  device->SetShaders(vs, ps);
  DrawQuad();
  device->SetShaders(vs, other);
  DrawQuad();
  EXPECT_EQ(ScreenPixel(32, 16), Rgba(255, 0, 0));
  // The vec4 constants each program has (u_extra may be optimised out of these pairs).
  auto active = [&](PixelShader* pixel) {
    auto* vsNative = static_cast<GLShader*>(vs->GetNativeObject());
    auto* psNative = static_cast<GLShader*>(pixel->GetNativeObject());
    GLShaderProgram* program = device->GetProgramCache()->GetProgram(vsNative, psNative);
    uint64_t n = 0;
    // A constant that was optimised out has a negative location and gets no upload. Each remaining
    // vec4 costs one glUniform4fv, which lets n serve as the number of calls expected after a
    // switch.
    for (size_t i = 0; i < vsNative->GetConstants().size(); ++i) n += program->ConstantLocation(vsNative, i) >= 0;
    for (size_t i = 0; i < psNative->GetConstants().size(); ++i) n += program->ConstantLocation(psNative, i) >= 0;
    return n;
  };
  // The least each pair needs is the scale and the colour. Without this check the comparisons
  // below could pass with nothing to upload.
  ASSERT_GE(active(ps), 2u);
  // Back and forth with the same values: every switch uploads all of the program's
  // constants, whatever it was given the time before.
  uint64_t uploads = GL::CallCount(Fn::Uniform4fv);
  device->SetShaders(vs, ps);
  DrawQuad();
  EXPECT_EQ(GL::CallCount(Fn::Uniform4fv), uploads + active(ps));
  uploads = GL::CallCount(Fn::Uniform4fv);
  device->SetShaders(vs, other);
  DrawQuad();
  EXPECT_EQ(GL::CallCount(Fn::Uniform4fv), uploads + active(other));
  EXPECT_EQ(ScreenPixel(32, 16), Rgba(255, 0, 0));
  // Without a switch only the changed register is sent.
  uploads = GL::CallCount(Fn::Uniform4fv);
  device->SetShaderConstantVector(1, 0, blue);
  DrawQuad();
  EXPECT_EQ(GL::CallCount(Fn::Uniform4fv), uploads + 1);
  EXPECT_EQ(ScreenPixel(32, 16), Rgba(0, 0, 255));
  // The change to blue was already sent to the other program by the draw above. This program last
  // saw red, so dirty flags alone would leave it stale; the full upload on a switch is what brings
  // it up to date.
  device->SetShaders(vs, ps);
  DrawQuad();
  EXPECT_EQ(ScreenPixel(32, 16), Rgba(0, 0, 255));
  EXPECT_GL_OK();
}

TEST_F(GLShaderDeviceTest, IntegerAndBooleanUniformsAreSetWithTheIntegerCalls) {
  auto* vs = MakeShader<VertexShader>(kColorVS);
  auto* ps = MakeShader<PixelShader>(kIntPS);
  ASSERT_TRUE(vs && ps);
  const float scale[4] = {1, 1, 0, 0};
  device->SetShaderConstantVector(0, 0, scale);
  const int mode = 2;
  device->SetShaderConstantI(1, 2, &mode, 1);
  const bool on = true;
  device->SetShaderConstantB(1, 3, &on, 1);
  device->SetShaders(vs, ps);
  // A glUniform1fv call on an int or bool register during the draw would raise this count, so it
  // must be unchanged afterwards.
  const uint64_t floats = GL::CallCount(Fn::Uniform1fv);
  DrawQuad();
  EXPECT_GL_OK();
  EXPECT_EQ(ScreenPixel(32, 16), Rgba(0, 255, 255));
  EXPECT_EQ(GL::CallCount(Fn::Uniform1fv), floats);
  EXPECT_GE(GL::CallCount(Fn::Uniform1iv), 2u);

  // Floats given to an integer register are truncated; values no int holds become 0 or the
  // nearest limit instead of an undefined conversion.
  const struct {
    float value;
    bool green;
  } cases[] = {{2.9f, true}, {-2.5f, false}, {std::nanf(""), false}, {1e20f, false}, {-1e20f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const float v[4] = {c.value, 0, 0, 0};
    // The last argument counts floats, not registers, so 4 fills just register 2. Green appears
    // only when that register converts to 2: 2.9 truncates to 2, while -2.5 gives -2, NaN gives 0
    // and the two huge values end at the limits of int. Blue stays on because register 3 is not
    // touched.
    device->SetShaderConstantF(1, 2, v, 4);
    DrawQuad();
    EXPECT_EQ(ScreenPixel(32, 16), Rgba(0, c.green ? 255 : 0, 255));
  }
  EXPECT_GL_OK();
}

TEST_F(GLShaderDeviceTest, ValuesSetByNameOverrideTheRegisterFile) {
  auto* vs = MakeShader<VertexShader>(kColorVS);
  auto* ps = MakeShader<PixelShader>(kConstantPS);
  ASSERT_TRUE(vs && ps);
  const float scale[4] = {1, 1, 0, 0};
  const float red[4] = {1, 0, 0, 1};
  const float yellow[4] = {1, 1, 0, 1};
  device->SetShaderConstantVector(0, 0, scale);
  device->SetShaderConstantVector(1, 0, red);
  device->SetShaders(vs, ps);
  // Starts at a value that the call does not report, so that 1 for found and 0 for not found both
  // prove it was written.
  int found = -1;
  device->SetUniformVector(ps, "u_color", yellow, &found);
  EXPECT_EQ(found, 1);
  device->SetUniformVector(ps, "u_nothing", yellow, &found);
  EXPECT_EQ(found, 0);
  DrawQuad();
  EXPECT_EQ(ScreenPixel(5, 5), Rgba(255, 255, 0));

  // A material commits its named values the same way.
  Material material;
  material.SetShaders(vs, ps, false);
  auto* entry = material.GetBlock(1).vectors.Add("u_color");
  entry->value = {0, 1, 1, 1};
  // The pixel shader has no such uniform. Committing must mark the entry as missing and still
  // deliver u_color.
  material.GetBlock(1).floats.Add("u_missing")->value = 1.0f;
  material.Apply();
  material.CommitParameters();
  EXPECT_EQ(entry->found, 1);
  EXPECT_TRUE(material.GetBlock(1).floats.Find("u_missing")->missing);
  DrawQuad();
  EXPECT_EQ(ScreenPixel(5, 5), Rgba(0, 255, 255));
  EXPECT_GL_OK();
}

TEST_F(GLShaderDeviceTest, AValueSetByNameReachesTheProgramsThatUseIt) {
  auto* vs = MakeShader<VertexShader>(kColorVS);
  auto* psVarying = MakeShader<PixelShader>(kVaryingPS);
  auto* psConstant = MakeShader<PixelShader>(kConstantPS);
  ASSERT_TRUE(vs && psVarying && psConstant);
  const float scale[4] = {1, 1, 0, 0};
  const float blue[4] = {0, 0, 1, 1};
  const float green[4] = {0, 1, 0, 1};
  device->SetShaderConstantVector(0, 0, scale);
  device->SetShaderConstantVector(1, 0, blue);
  // The vertex shader's colour is used by the first program and optimised out of the
  // second, which is linked last.
  device->SetShaders(vs, psVarying);
  DrawQuad();
  device->SetShaders(vs, psConstant);
  DrawQuad();
  EXPECT_EQ(ScreenPixel(32, 16), Rgba(0, 0, 255));

  device->SetShaders(vs, psVarying);
  int found = -1;
  // Whether the name is found must not depend on the program linked last, which has no location
  // for u_extra. The register behind this colour is not set in this test, so the green pixel can
  // only come from the value given by name.
  device->SetUniformVector(vs, "u_extra", green, &found);
  EXPECT_EQ(found, 1);
  DrawQuad();
  EXPECT_EQ(ScreenPixel(32, 16), Rgba(0, 255, 0));
  EXPECT_GL_OK();
}

TEST_F(GLShaderDeviceTest, ATextureSetByNameIsForgottenWhenItIsDestroyed) {
  auto* vs = MakeShader<VertexShader>(kTextureVS);
  auto* ps = MakeShader<PixelShader>(kTexturePS);
  ASSERT_TRUE(vs && ps);
  // Held by pointer so that the test can destroy the texture while the device still has it set.
  auto texture = std::make_unique<Texture>();
  ASSERT_TRUE(texture->Create(1, 1, 1, 1, 2, 1, 0, 0));
  LockedRect rect;
  ASSERT_TRUE(texture->Lock(0, &rect, nullptr));
  std::memcpy(rect.data, "\xFF\x00\x00\xFF", 4);  // blue in the engine's byte order
  ASSERT_TRUE(texture->Unlock());
  device->SetShaders(vs, ps);
  TextureBinding binding;
  binding.texture = texture.get();
  // The slot starts at -2 because -1 is itself an answer, the one given for a name that is not
  // found.
  int found = -1, slot = -2;
  device->SetUniformTexture(ps, "s_tex", &binding, &found, &slot);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(slot, 0);
  InputLayout* layout = device->GetInputLayout(kTexElements, 3);
  device->DrawPrimitiveUP(layout, PrimitiveType::TriangleStrip, 2, kTexQuad);
  device->Present();
  EXPECT_EQ(ScreenPixel(10, 10), Rgba(0, 0, 255));
  device->SetUniformTexture(ps, "s_missing", &binding, &found, &slot);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(slot, -1);

  // The device must drop its reference here, or the next draw would use a destroyed texture.
  texture.reset();
  // Clearing to green first means that a black pixel must come from the draw, not from what was on
  // the screen before.
  device->Clear(1, 0xFF00FF00u, 1.0f, 0);
  device->DrawPrimitiveUP(layout, PrimitiveType::TriangleStrip, 2, kTexQuad);
  device->Present();
  // Drawn with no texture at all: OpenGL samples opaque black.
  EXPECT_EQ(ScreenPixel(10, 10), Rgba(0, 0, 0));
  EXPECT_GL_OK();
}

TEST_F(GLShaderDeviceTest, ConstantCallsGroupValuesIntoRegisters) {
  const float m[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  GLRuntime* runtime = device->GetRuntime();
  // Sixteen floats are taken as a matrix and transposed: register 20 receives 0, 4, 8, 12 and
  // register 21 receives 1, 5, 9, 13.
  device->SetShaderConstantF(0, 20, m, 16);  // a matrix: transposed
  EXPECT_EQ(runtime->GetStage(true).constants[20][1], 4.0f);
  EXPECT_EQ(runtime->GetStage(true).constants[21][0], 1.0f);
  // Twelve floats fill registers 30 to 32 in the order given, so the last component of register 32
  // is m[11].
  device->SetShaderConstantF(0, 30, m, 12);  // not a matrix: as given
  EXPECT_EQ(runtime->GetStage(true).constants[30][1], 1.0f);
  EXPECT_EQ(runtime->GetStage(true).constants[32][3], 11.0f);
  device->SetShaderConstantMatrix(1, 40, m);
  EXPECT_EQ(runtime->GetStage(false).constants[40][1], 4.0f);
  EXPECT_EQ(runtime->GetStage(false).constants[43][0], 3.0f);
  const int ints[5] = {1, 2, 3, 4, 5};
  // Four values go to a register, so the fifth int opens register 51.
  device->SetShaderConstantI(1, 50, ints, 5);
  EXPECT_EQ(runtime->GetStage(false).constants[51][0], 5.0f);
  EXPECT_EQ(runtime->GetStage(false).constants[51][1], 0.0f);
  device->SetShaderConstantB(1, 60, nullptr, 4);
  EXPECT_EQ(runtime->GetStage(false).constantDirty[60], 0);
}

TEST_F(GLShaderDeviceTest, CompileAndLinkFailuresReportFailureAndLog) {
  // The log goes to stdout, so capturing starts before the call that is expected to fail.
  testing::internal::CaptureStdout();
  auto bad = std::make_unique<PixelShader>();
  const char broken[] = "void main() { gl_FragColor = undefined_thing; }\n";
  EXPECT_FALSE(bad->Create(broken, int(sizeof(broken) - 1), 0));
  EXPECT_FALSE(bad->IsCreated());
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("[RenderDevice_OpenGL::CompileShader.IOS][Error]"), std::string::npos) << out;

  // A vertex shader that compiles but whose varying the pixel shader reads as another type.
  const char vsText[] = "attribute vec4 a; varying vec3 v; void main() { v = a.xyz; gl_Position = a; }\n";
  const char psText[] = "precision mediump float; varying vec4 v; void main() { gl_FragColor = v; }\n";
  auto* vs = MakeShader<VertexShader>(vsText);
  auto* ps = MakeShader<PixelShader>(psText);
  ASSERT_TRUE(vs && ps);
  testing::internal::CaptureStdout();
  // Linking happens inside SetShaders and not at the first draw, so the error is in the captured
  // text although nothing is drawn. Each shader compiles alone; the mismatch between vec3 and vec4
  // only shows when they are linked.
  device->SetShaders(vs, ps);
  out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("[RenderDevice_OpenGL::LinkProgram.IOS][Error]"), std::string::npos) << out;
  // A pair that failed to link still takes an entry in the cache.
  EXPECT_EQ(device->GetProgramCache()->GetCount(), 1u);
  // Clears the pending errors so that EXPECT_GL_OK at the end judges only the calls made after
  // this point.
  zvt::PendingGLErrors();  // using the unlinked program is OpenGL's error

  // A pair with an uncompiled shader changes nothing.
  auto* good = MakeShader<PixelShader>(kConstantPS);
  auto* goodVs = MakeShader<VertexShader>(kColorVS);
  // A working pair is bound first, so that the refusal of the next call can be seen: the pixel
  // shader must still be the one set here.
  device->SetShaders(goodVs, good);
  device->SetShaders(goodVs, bad.get());
  EXPECT_EQ(device->GetPixelShader(), good);
  EXPECT_GL_OK();
}

TEST_F(GLShaderDeviceTest, PushedShadersStayBoundUntilPopped) {
  auto* vs = MakeShader<VertexShader>(kColorVS);
  auto* ps = MakeShader<PixelShader>(kConstantPS);
  auto* other = MakeShader<PixelShader>(kVaryingPS);
  ShaderPair pair{vs, ps};
  device->PushShaders(&pair);
  // While a pair is pushed, setting or resetting a shader has no effect. The request is dropped,
  // not postponed: after PopShaders the pixel shader is still ps, and other takes effect only when
  // it is set again.
  device->SetPixelShader(other);
  device->ResetVertexShader();
  EXPECT_EQ(device->GetPixelShader(), ps);
  EXPECT_EQ(device->GetVertexShader(), vs);
  device->PopShaders();
  EXPECT_EQ(device->GetPixelShader(), ps);
  device->SetPixelShader(other);
  EXPECT_EQ(device->GetPixelShader(), other);

  // Destroying the bound shader empties its slot.
  shaders.clear();
  EXPECT_EQ(device->GetVertexShader(), nullptr);
  EXPECT_EQ(device->GetPixelShader(), nullptr);
  EXPECT_EQ(device->GetProgramCache()->GetCount(), 0u);
  EXPECT_GL_OK();
}

TEST_F(GLShaderDeviceTest, TheSamplerAtPositionZeroGetsUnitZeroOncePerProgram) {
  Texture texture;
  ASSERT_TRUE(texture.Create(1, 4, 4, 1, 2, 1, 0, 0));
  const uint64_t before = GL::CallCount(Fn::Uniform1i);
  DrawTexturedQuad(&texture);
  // The unit of a sampler is stored in the program by OpenGL, so one glUniform1i is enough.
  // Unbinding and rebinding the texture below must not add another.
  EXPECT_EQ(GL::CallCount(Fn::Uniform1i), before + 1);
  device->SetTexture(1, 0, nullptr, nullptr);
  device->SetTexture(1, 0, &texture, nullptr);
  InputLayout* layout = device->GetInputLayout(kTexElements, 3);
  device->DrawPrimitiveUP(layout, PrimitiveType::TriangleStrip, 2, kTexQuad);
  device->Present();
  EXPECT_EQ(GL::CallCount(Fn::Uniform1i), before + 1);
  EXPECT_GL_OK();
}

TEST_F(GLShaderDeviceTest, ATextureWithoutPixelsDoesNotShowTheTextureOfTheDrawBefore) {
  Texture blue;
  ASSERT_TRUE(blue.Create(1, 1, 1, 1, 2, 1, 0, 0));
  LockedRect rect;
  ASSERT_TRUE(blue.Lock(0, &rect, nullptr));
  std::memcpy(rect.data, "\xFF\x00\x00\xFF", 4);  // blue in the engine's byte order
  ASSERT_TRUE(blue.Unlock());
  DrawTexturedQuad(&blue);
  // Stops the test unless the blue texture was really drawn, since the check at the end means
  // something only if there is an earlier texture that could show through.
  ASSERT_EQ(ScreenPixel(10, 10), Rgba(0, 0, 255));

  // What a failed load from file data leaves: a texture object with nothing created.
  Texture empty;
  const uint8_t junk[4] = {1, 2, 3, 4};
  ASSERT_FALSE(empty.CreateFromFileData(1, junk, 4, 2, 1, 512));
  ASSERT_FALSE(empty.IsCreated());
  device->Clear(1, 0xFF00FF00u, 1.0f, 0);
  // The texture object exists but has no image behind it. Skipping the bind for it would leave the
  // blue texture on the unit, so the draw has to replace that one with nothing.
  DrawTexturedQuad(&empty);
  // It samples as no texture at all (opaque black), not as the blue one.
  EXPECT_EQ(ScreenPixel(10, 10), Rgba(0, 0, 0));
  EXPECT_GL_OK();
}

}  // namespace
}  // namespace rendertest
