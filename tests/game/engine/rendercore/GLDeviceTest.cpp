// The OpenGL ES device on Mesa: start-up, render states and their cache, clear, viewport
// and scissor, read back as pixels.
#include "tests/game/engine/rendercore/GLDeviceFixture.h"

#include <algorithm>

#include "game/engine/rendercore/GLCache.h"
#include "game/engine/rendercore/GLEnums.h"
#include "game/engine/rendercore/GLFrameBuffer.h"

namespace rendertest {
namespace {

using GL::Fn;

// Asks OpenGL itself, so a test compares the driver's real state with the value the device keeps.
// The zero start gives a defined result when the query fails and writes nothing.
GLint GetInt(GLenum name) {
  GLint v = 0;
  glGetIntegerv(name, &v);
  return v;
}

// Looks at start-up from both sides: the values the device reports, and what OpenGL holds after
// the fixture's SetUp. The later tests rely on these defaults, for example on front faces being
// culled.
TEST_F(GLDeviceTest, StartsOnTheShellsFramebufferWithItsDefaults) {
  EXPECT_NE(gl.Framebuffer(), 0u);
  EXPECT_EQ(device->GetDefaultFramebuffer(), gl.Framebuffer());
  EXPECT_EQ(device->GetName(), "opengl_es2");
  EXPECT_EQ(device->GetNativeHandle(), nullptr);
  EXPECT_EQ(device->GetIntProperty0(), 512);
  EXPECT_EQ(device->GetIntProperty1(), 1);
  DisplayMode mode;
  device->GetDisplayMode(&mode);
  EXPECT_EQ(mode.width, 64u);
  EXPECT_EQ(mode.height, 32u);
  // The fixture asked for windowed = 0, which is reported the other way round as fullscreen = 1.
  EXPECT_EQ(mode.fullscreen, 1);
  EXPECT_EQ(mode.secondFlag, 1);
  for (int id = 0; id < kRenderStateCount; ++id) {
    // Starts from -1 so that a call which writes nothing does not pass for a default of 0.
    int v = -1;
    device->GetRenderState(id, &v);
    EXPECT_EQ(v, kDefaultRenderStates[id]) << id;
  }
  EXPECT_EQ(GetInt(GL_DEPTH_FUNC), GL_LEQUAL);
  EXPECT_EQ(GetInt(GL_CULL_FACE_MODE), GL_FRONT);
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_EQ(GetInt(GL_STENCIL_WRITEMASK), 255);
  EXPECT_EQ(GetInt(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
  EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
  const float* viewport = device->GetViewport();
  EXPECT_EQ(viewport[2], 64.0f);
  EXPECT_EQ(viewport[3], 32.0f);
  // Mesa packs depth and stencil; start-up stores it at the render size.
  ASSERT_NE(device->GetDepthStencilBuffer(), nullptr);
  EXPECT_EQ(device->GetDepthStencilBuffer()->GetWidth(), 64);
  EXPECT_EQ(device->GetDepthStencilBuffer()->GetHeight(), 32);

  DeviceCaps caps;
  device->GetCaps(&caps);
  EXPECT_GT(caps.maxTextureWidth, 0);
  EXPECT_EQ(caps.maxTextureWidth, caps.maxTextureHeight);
  EXPECT_EQ(caps.maxVolumeDepth, -1);
  EXPECT_GT(caps.maxVertexConstants, 0);
  // A null target must be accepted without a crash or an OpenGL error.
  device->GetCaps(nullptr);
  EXPECT_GL_OK();
}

// Each case sets a value twice. The first call must reach OpenGL and show in its state; the second
// must issue no call at all, while the device still returns the engine's value rather than the
// OpenGL enum.
TEST_F(GLDeviceTest, EachStateReachesOpenGLAndARedundantChangeIssuesNoCall) {
  struct Case {
    const char* what;
    RenderState id;
    int value;
    GLenum query;
    GLint expected;
  };
  // The values must differ from those in force, or the first call would itself be redundant and
  // the count would not rise. Function, reference and read mask of the stencil test go to OpenGL
  // together in glStencilFunc, so each has its own row and its own query.
  const Case cases[] = {
      {"depth func greater", RenderState::ZFunc, 4, GL_DEPTH_FUNC, GL_GREATER},
      {"depth writes off", RenderState::ZWriteEnable, 0, GL_DEPTH_WRITEMASK, GL_FALSE},
      {"source blend one", RenderState::SrcBlend, 1, GL_BLEND_SRC_RGB, GL_ONE},
      {"dest blend dest colour", RenderState::DestBlend, 8, GL_BLEND_DST_RGB, GL_DST_COLOR},
      {"stencil fail invert", RenderState::StencilFail, 5, GL_STENCIL_FAIL, GL_INVERT},
      {"stencil z-fail saturating incr", RenderState::StencilZFail, 3, GL_STENCIL_PASS_DEPTH_FAIL, GL_INCR},
      {"stencil pass wrapping decr", RenderState::StencilPass, 7, GL_STENCIL_PASS_DEPTH_PASS, GL_DECR},
      {"stencil func equal", RenderState::StencilFunc, 2, GL_STENCIL_FUNC, GL_EQUAL},
      {"stencil ref", RenderState::StencilRef, 9, GL_STENCIL_REF, 9},
      {"stencil read mask", RenderState::StencilMask, 15, GL_STENCIL_VALUE_MASK, 15},
      {"stencil write mask", RenderState::StencilWriteMask, 3, GL_STENCIL_WRITEMASK, 3},
      {"cull back faces", RenderState::CullMode, 1, GL_CULL_FACE_MODE, GL_BACK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint64_t before = GL::TotalCallCount();
    device->SetRenderState(c.id, c.value);
    EXPECT_GT(GL::TotalCallCount(), before);
    EXPECT_EQ(GetInt(c.query), c.expected);
    // Counted again after the query, so that only the repeated SetRenderState lies between the two
    // readings.
    const uint64_t after = GL::TotalCallCount();
    device->SetRenderState(c.id, c.value);
    EXPECT_EQ(GL::TotalCallCount(), after);
    int kept = -1;
    device->GetRenderState(c.id, &kept);
    EXPECT_EQ(kept, c.value);
  }
  const struct {
    RenderState id;
    int value;
    GLenum cap;
    bool on;
  } toggles[] = {
      {RenderState::AlphaBlendEnable, 1, GL_BLEND, true},
      {RenderState::StencilEnable, 1, GL_STENCIL_TEST, true},
      {RenderState::ZEnable, 0, GL_DEPTH_TEST, false},
  };
  // These states switch a capability on or off, so glIsEnabled is asked instead of an integer
  // query.
  for (const auto& t : toggles) {
    device->SetRenderState(t.id, t.value);
    EXPECT_EQ(glIsEnabled(t.cap) == GL_TRUE, t.on);
  }
  // One bit per channel, red lowest: 5 is binary 0101, so red and blue are written and green and
  // alpha are not.
  device->SetRenderState(RenderState::ColorWriteEnable, 5);
  GLboolean mask[4];
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  EXPECT_EQ(mask[0], GL_TRUE);
  EXPECT_EQ(mask[1], GL_FALSE);
  EXPECT_EQ(mask[2], GL_TRUE);
  EXPECT_EQ(mask[3], GL_FALSE);
  EXPECT_GL_OK();
}

// OpenGL ES 2 has no fixed alpha test, so such states are only remembered for whoever reads them
// back. A blend factor or compare function without a table entry must not be passed on either,
// since OpenGL would answer with an error.
TEST_F(GLDeviceTest, KeptStatesAndValuesWithoutCounterpartIssueNoCall) {
  const uint64_t before = GL::TotalCallCount();
  device->SetRenderState(RenderState::AlphaTestEnable, 1);
  device->SetRenderState(RenderState::AlphaRef, 128);
  device->SetRenderState(RenderState::Kept21, 77);
  device->SetRenderState(RenderState::SrcBlend, 12);  // no blend factor 12
  device->SetRenderState(RenderState::ZFunc, 9);      // no compare function 9
  EXPECT_EQ(GL::TotalCallCount(), before);
  int v = 0;
  device->GetRenderState(RenderState::Kept21, &v);
  EXPECT_EQ(v, 77);
  EXPECT_GL_OK();
}

// Switching culling off leaves OpenGL's choice of face as it was. Mode 2 is the front-face culling
// set at start-up, so coming back from 0 needs one glEnable and no glCullFace.
TEST_F(GLDeviceTest, CullingBackOnDoesNotRepeatTheFaceGivenLast) {
  device->SetRenderState(RenderState::CullMode, 0);
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  const uint64_t cullFace = GL::CallCount(Fn::CullFace);
  const uint64_t enables = GL::CallCount(Fn::Enable);
  device->SetRenderState(RenderState::CullMode, 2);
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  EXPECT_EQ(GL::CallCount(Fn::CullFace), cullFace);
  EXPECT_EQ(GL::CallCount(Fn::Enable), enables + 1);
  EXPECT_GL_OK();
}

// The first argument of Clear is a set of bits: 1 for colour, 2 for depth and 4 for stencil.
// glClear obeys the write masks, so the device has to open the colour mask for the clear and then
// put back the value the engine asked for.
TEST_F(GLDeviceTest, ClearFillsTheFramebufferAndRestoresTheWriteStates) {
  device->SetRenderState(RenderState::ColorWriteEnable, 0);
  device->Clear(1, 0xFF336699u, 1.0f, 0);
  // The clear colour is given as 0xAARRGGBB while ScreenPixel returns 0xRRGGBBAA, hence Rgba. Two
  // opposite corners show that the whole screen was filled.
  EXPECT_EQ(ScreenPixel(0, 0), Rgba(0x33, 0x66, 0x99));
  EXPECT_EQ(ScreenPixel(63, 31), Rgba(0x33, 0x66, 0x99));
  int v = -1;
  device->GetRenderState(RenderState::ColorWriteEnable, &v);
  EXPECT_EQ(v, 0);
  GLboolean mask[4];
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  EXPECT_EQ(mask[0], GL_FALSE);

  // Depth only: the colour and stencil masks are not touched, depth writes come back off.
  device->SetRenderState(RenderState::ColorWriteEnable, 15);
  device->SetRenderState(RenderState::ZWriteEnable, 0);
  device->SetRenderState(RenderState::StencilWriteMask, 7);
  // Read after the three state changes above, which issue mask calls of their own.
  const uint64_t colorMasks = GL::CallCount(Fn::ColorMask);
  const uint64_t stencilMasks = GL::CallCount(Fn::StencilMask);
  device->Clear(2, 0, 0.5f, 0);
  EXPECT_EQ(GL::CallCount(Fn::ColorMask), colorMasks);
  EXPECT_EQ(GL::CallCount(Fn::StencilMask), stencilMasks);
  EXPECT_EQ(GetInt(GL_DEPTH_WRITEMASK), GL_FALSE);
  device->GetRenderState(RenderState::ZWriteEnable, &v);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(ScreenPixel(10, 10), Rgba(0x33, 0x66, 0x99));

  // A second clear to the same colour does not set the clear colour again.
  const uint64_t clearColors = GL::CallCount(Fn::ClearColor);
  device->Clear(1, 0xFF336699u, 1.0f, 0);
  EXPECT_EQ(GL::CallCount(Fn::ClearColor), clearColors);
  EXPECT_GL_OK();
}

// The engine measures y from the top and OpenGL from the bottom, so the box {x 8, y 4, width 16,
// height 8} gets y = 32 - 4 - 8 = 20. GetScissor returns this converted value, not the one passed
// in.
TEST_F(GLDeviceTest, ScissorKeepsTheTopLeftOriginAndClipsTheClear) {
  device->Clear(1, 0xFF000000u, 1.0f, 0);
  const float box[4] = {8, 4, 16, 8};
  device->SetScissor(box);
  const float* kept = device->GetScissor();
  EXPECT_EQ(kept[1], 32.0f - 4.0f - 8.0f);
  GLint glBox[4];
  glGetIntegerv(GL_SCISSOR_BOX, glBox);
  EXPECT_EQ(glBox[1], 20);
  device->Clear(1, 0xFFFF0000u, 1.0f, 0);
  // The box covers columns 8 to 23 and rows 4 to 11 from the top. The first two points are its
  // opposite corners, the next three lie one pixel outside on the left, below and on the right.
  EXPECT_EQ(ScreenPixel(8, 4), Rgba(255, 0, 0));
  EXPECT_EQ(ScreenPixel(23, 11), Rgba(255, 0, 0));
  EXPECT_EQ(ScreenPixel(7, 4), Rgba(0, 0, 0));
  EXPECT_EQ(ScreenPixel(8, 12), Rgba(0, 0, 0));
  EXPECT_EQ(ScreenPixel(24, 11), Rgba(0, 0, 0));
  // The same rectangle again: OpenGL already has it.
  const uint64_t scissors = GL::CallCount(Fn::Scissor);
  device->SetScissor(box);
  EXPECT_EQ(GL::CallCount(Fn::Scissor), scissors);
  EXPECT_GL_OK();
}

TEST_F(GLDeviceTest, ViewportKeepsTheTopLeftOriginAndBoundsTheDraw) {
  auto* vs = MakeShader<VertexShader>(kColorVS);
  auto* ps = MakeShader<PixelShader>(kConstantPS);
  ASSERT_NE(vs, nullptr);
  ASSERT_NE(ps, nullptr);
  device->SetRenderState(RenderState::CullMode, 0);
  device->SetRenderState(RenderState::ZEnable, 0);
  device->Clear(1, 0xFF000000u, 1.0f, 0);
  // The top-left quarter of the 64 by 32 screen. Its y is converted like the scissor's: 32 - 0 -
  // 16 = 16.
  const float rect[4] = {0, 0, 32, 16};
  device->SetViewport(rect);
  EXPECT_EQ(device->GetViewport()[1], 16.0f);
  GLint glRect[4];
  glGetIntegerv(GL_VIEWPORT, glRect);
  EXPECT_EQ(glRect[0], 0);
  EXPECT_EQ(glRect[1], 16);
  EXPECT_EQ(glRect[2], 32);
  EXPECT_EQ(glRect[3], 16);
  const float scale[4] = {1, 1, 0, 0};
  const float white[4] = {1, 1, 1, 1};
  // The first argument selects the stage, 0 for vertex and 1 for pixel, and the second the
  // register. Both stages have their own c0: here the scale of the quad and the output colour. A
  // scale of 1 makes the quad fill the viewport exactly, so the pixels show its edges.
  device->SetShaderConstantVector(0, 0, scale);
  device->SetShaderConstantVector(1, 0, white);
  device->SetShaders(vs, ps);
  DrawQuad();
  EXPECT_EQ(ScreenPixel(0, 0), Rgba(255, 255, 255));
  EXPECT_EQ(ScreenPixel(31, 15), Rgba(255, 255, 255));
  EXPECT_EQ(ScreenPixel(32, 15), Rgba(0, 0, 0));
  EXPECT_EQ(ScreenPixel(31, 16), Rgba(0, 0, 0));
  EXPECT_GL_OK();
}

// Calls made directly to OpenGL bypass the device's cache, which still believes that its values
// are in force. Setting the same value again would be dropped as redundant, so ResetStates has to
// issue the kept states whether or not they look changed. Compare function 6 is GL_GEQUAL.
TEST_F(GLDeviceTest, ResetStatesGivesOpenGLTheKeptStateAgain) {
  device->SetRenderState(RenderState::ZFunc, 6);
  glDepthFunc(GL_NEVER);  // foreign code
  glDisable(GL_DEPTH_TEST);
  EXPECT_TRUE(device->ResetStates(nullptr, true));
  EXPECT_EQ(GetInt(GL_DEPTH_FUNC), GL_GEQUAL);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  int v = 0;
  device->GetRenderState(RenderState::ZFunc, &v);
  EXPECT_EQ(v, 6);
  EXPECT_GL_OK();
}

TEST_F(GLDeviceTest, AFramebufferWithoutImagesIsReportedByName) {
  GLFrameBuffer empty;
  // Check looks at whichever framebuffer is bound, so the empty one has to be bound first. Its
  // message goes to standard output, which is captured just around the call.
  glBindFramebuffer(GL_FRAMEBUFFER, empty.GetGLName());
  testing::internal::CaptureStdout();
  EXPECT_FALSE(GLFrameBuffer::Check());
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("[GLFrameBuffer::Check.IOS][Error][ERROR] Framebuffer incomplete: No image is attached to FBO."),
            std::string::npos)
      << out;
  // Goes back to the context's own framebuffer, which is complete, before the empty one is
  // destroyed.
  gl.Bind();
  EXPECT_TRUE(GLFrameBuffer::Check());
  EXPECT_GL_OK();
}

// Works on the cache below the device. Each part makes a change, repeats it, and compares the
// number of OpenGL calls to see whether the repeat was dropped.
TEST_F(GLDeviceTest, TheEnvironmentCacheKeepsRedundantBindingsAwayFromOpenGL) {
  GLCacheEnvironment* env = device->GetEnvironment();
  GLuint names[2];
  glGenTextures(2, names);
  env->SetActiveTexture(3);
  const uint64_t binds = GL::CallCount(Fn::BindTexture);
  env->BindTexture(names[0], GL_TEXTURE_2D);
  env->BindTexture(names[0], GL_TEXTURE_2D);
  EXPECT_EQ(GL::CallCount(Fn::BindTexture), binds + 1);
  env->BindTexture(names[1], GL_TEXTURE_CUBE_MAP);  // the unit's cube slot is separate
  EXPECT_EQ(GL::CallCount(Fn::BindTexture), binds + 2);
  // DeleteTexture sets the variable it is given to 0, so a copy is passed and names[0] keeps the
  // number. The cache must also forget that number: otherwise the next bind of it would look
  // redundant and never reach OpenGL.
  GLuint deleted = names[0];
  env->DeleteTexture(&deleted);
  EXPECT_EQ(deleted, 0u);
  env->BindTexture(names[0], GL_TEXTURE_2D);
  EXPECT_EQ(GL::CallCount(Fn::BindTexture), binds + 3);
  // Both slots are emptied through the cache before the direct delete, so it does not go on
  // holding a deleted name as bound.
  env->BindTexture(0, GL_TEXTURE_2D);
  env->BindTexture(0, GL_TEXTURE_CUBE_MAP);
  glDeleteTextures(1, &names[1]);
  env->SetActiveTexture(0);

  // The enabled arrays are compared as a set: {1, 0} after {0, 1} needs no call. Going to {1} then
  // disables array 0 alone.
  const int first[2] = {0, 1};
  const int swapped[2] = {1, 0};
  env->SetEnabledAttributes(first, 2);
  const uint64_t enables = GL::CallCount(Fn::EnableVertexAttribArray);
  const uint64_t disables = GL::CallCount(Fn::DisableVertexAttribArray);
  env->SetEnabledAttributes(swapped, 2);
  EXPECT_EQ(GL::CallCount(Fn::EnableVertexAttribArray), enables);
  EXPECT_EQ(GL::CallCount(Fn::DisableVertexAttribArray), disables);
  const int one[1] = {1};
  env->SetEnabledAttributes(one, 1);
  EXPECT_EQ(GL::CallCount(Fn::DisableVertexAttribArray), disables + 1);
  GLint enabled = 1;
  glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
  EXPECT_EQ(enabled, 0);
  env->SetEnabledAttributes(nullptr, 0);

  const uint64_t framebufferBinds = GL::CallCount(Fn::BindFramebuffer);
  // The device already has this framebuffer bound through the cache, so the bind is dropped.
  env->BindFramebuffer(gl.Framebuffer());
  EXPECT_EQ(GL::CallCount(Fn::BindFramebuffer), framebufferBinds);
  // A layout is known only by its address, so any variable will do here. The result is true when
  // it differs from the current one. After ForgetLayout the same address counts as new again,
  // which matters when a layout is destroyed and another is created in its place.
  EXPECT_TRUE(env->SetCurrentLayout(&enabled, nullptr));
  EXPECT_FALSE(env->SetCurrentLayout(&enabled, nullptr));
  env->ForgetLayout(&enabled);
  EXPECT_TRUE(env->SetCurrentLayout(&enabled, nullptr));
  EXPECT_GL_OK();
}

TEST_F(GLDeviceTest, AProgramChangeDisablesTheEnabledArraysAndForgetsTheLayout) {
  // An ASSERT inside a helper ends only the helper; this wrapper ends the test too, so it does not
  // go on without a program.
  ASSERT_NO_FATAL_FAILURE(UseShaders(kColorVS, kConstantPS));
  GLCacheEnvironment* env = device->GetEnvironment();
  const int arrays[2] = {0, 1};
  env->SetEnabledAttributes(arrays, 2);
  const int enabledBefore = env->GetEnabledCount();
  ASSERT_EQ(enabledBefore, 2);
  int table = 0;
  EXPECT_TRUE(env->SetCurrentLayout(&table, nullptr));
  const uint64_t disables = GL::CallCount(Fn::DisableVertexAttribArray);
  const uint64_t uses = GL::CallCount(Fn::UseProgram);

  env->UseProgram(env->GetProgram());  // no change: nothing at all
  EXPECT_EQ(GL::CallCount(Fn::UseProgram), uses);
  EXPECT_EQ(GL::CallCount(Fn::DisableVertexAttribArray), disables);
  EXPECT_EQ(env->GetEnabledCount(), enabledBefore);
  EXPECT_FALSE(env->SetCurrentLayout(&table, nullptr));

  // A real change costs one glUseProgram and one disable for each of the two enabled arrays. The
  // remembered layout is dropped as well, so the next SetCurrentLayout reports a change and the
  // attributes get set up for the new program.
  env->UseProgram(0);
  EXPECT_EQ(GL::CallCount(Fn::UseProgram), uses + 1);
  EXPECT_EQ(GL::CallCount(Fn::DisableVertexAttribArray), disables + uint64_t(enabledBefore));
  EXPECT_EQ(env->GetEnabledCount(), 0);
  GLint enabled = 1;
  glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
  EXPECT_EQ(enabled, 0);
  EXPECT_TRUE(env->SetCurrentLayout(&table, nullptr));
  // The address belongs to a local variable, so the cache must not keep it after the test.
  env->ForgetLayout(&table);
  EXPECT_GL_OK();
}

// Only a state change that reaches OpenGL before a draw counts: the device's caches keep a
// repeated program or render state away from the driver, and so from its per-frame state
// blocks.
TEST_F(GLDeviceTest, DrawsAfterAPixelStateChangeCountOnlyChangesThatReachOpenGL) {
  auto* vs = MakeShader<VertexShader>(kColorVS);
  auto* constant = MakeShader<PixelShader>(kConstantPS);
  auto* varying = MakeShader<PixelShader>(kVaryingPS);
  ASSERT_NE(vs, nullptr);
  ASSERT_NE(constant, nullptr);
  ASSERT_NE(varying, nullptr);
  const float scale[4] = {1, 1, 0, 0};
  device->SetShaderConstantVector(0, 0, scale);
  device->SetRenderState(RenderState::ZEnable, 0);
  device->SetShaders(vs, constant);
  DrawQuad();
  GL::ResetCallCounts();

  struct Step {
    const char* what;
    PixelShader* ps;
    int zFunc;
    // A running total since the last reset, not a count for the step: 0, 1, 1, 2, 2, 3. A step
    // that repeats the one before it leaves the total unchanged.
    uint64_t counted;
  };
  const Step steps[] = {
      {"the same program and states again", constant, 4, 0},
      {"another pixel program", varying, 4, 1},
      {"that program kept", varying, 4, 1},
      {"a new depth compare", varying, 2, 2},
      {"the compare given again", varying, 2, 2},
      {"back to the first program", constant, 2, 3},
  };
  // Puts the first step's state in place and draws once with it before the counts are reset.
  // Otherwise that step would count this change and every total would be one higher.
  device->SetRenderState(RenderState::ZFunc, 4);
  DrawQuad();
  GL::ResetCallCounts();
  for (const Step& step : steps) {
    device->SetShaders(vs, step.ps);
    device->SetRenderState(RenderState::ZFunc, step.zFunc);
    DrawQuad();
    EXPECT_EQ(GL::g_drawsAfterStateChange, step.counted) << step.what;
  }
  // Six steps must give at least six draws, as either kind of call; without this the totals could
  // stay low because nothing was drawn.
  EXPECT_GT(GL::CallCount(Fn::DrawArrays) + GL::CallCount(Fn::DrawElements), 5u);
  EXPECT_GL_OK();
}

// A frame of pictures never tests depth: its whole-screen depth and stencil clear waits
// until a draw tests them, and a "less or equal" test without writes against the clear's far
// value is not given to OpenGL. The pixels stay those of the test as asked.
TEST_F(GLDeviceTest, ADepthTestEveryFragmentPassesAndItsClearWaitForADrawThatNeedsThem) {
  static const char kDepthVS[] =
      "//# Attribute a_pos POSITION vec4\n"
      "attribute vec4 a_pos;\n"
      "//# Uniform u_scale c0 vec4\n"
      "uniform vec4 u_scale;\n"
      "void main() { gl_Position = vec4(a_pos.xy * u_scale.xy, u_scale.z, 1.0); }\n";
  ASSERT_NO_FATAL_FAILURE(UseShaders(kDepthVS, kConstantPS));
  device->SetRenderState(RenderState::CullMode, 0);
  device->SetRenderState(RenderState::ZEnable, 1);
  constexpr int kLessEqual = 3, kAlways = 7;
  // Draws the full-screen quad at clip depth z. With w = 1 and OpenGL's default depth range the
  // stored depth is (z + 1) / 2, so -1, 0 and 0.5 become 0, 0.5 and 0.75.
  auto draw = [&](float z, const float(&color)[4], int func, int writes) {
    const float scale[4] = {1, 1, z, 0};
    device->SetShaderConstantVector(0, 0, scale);
    device->SetShaderConstantVector(1, 0, color);
    device->SetRenderState(RenderState::ZFunc, func);
    device->SetRenderState(RenderState::ZWriteEnable, writes);
    // Drawn within the frame: Present would end the wait.
    device->DrawPrimitiveUP(device->GetInputLayout(kPosElements, 2), PrimitiveType::TriangleStrip, 2, kQuad);
    device->FlushBatch();
  };
  const float black[4] = {0, 0, 0, 1}, red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1}, blue[4] = {0, 0, 1, 1};
  // The depth buffer at its near end, written by a draw.
  draw(-1.0f, black, kAlways, 1);

  // The depth buffer now holds 0 everywhere, so a real test of the red quad at 0.5 would reject it
  // until the waiting clear to 1.0 has run. Red on the screen with only one more clear therefore
  // shows that the test was left out.
  const uint64_t clears = GL::CallCount(Fn::Clear);
  device->Clear(7, 0xFF000000u, 1.0f, 0);
  EXPECT_EQ(GL::CallCount(Fn::Clear), clears + 1) << "only the colour is cleared at once";
  draw(0.0f, red, kLessEqual, 0);
  EXPECT_EQ(ScreenPixel(5, 5), Rgba(255, 0, 0)) << "passes against the far value";
  EXPECT_EQ(GL::CallCount(Fn::Clear), clears + 1) << "the depth clear still waits";
  // Writing depth needs the cleared buffer, so the waiting clear runs first and makes the second
  // call. The quad then leaves 0.5 behind.
  draw(0.0f, green, kLessEqual, 1);
  EXPECT_EQ(ScreenPixel(5, 5), Rgba(0, 255, 0)) << "a depth-writing draw finds the clear done";
  EXPECT_EQ(GL::CallCount(Fn::Clear), clears + 2);
  // 0.75 is not less than or equal to 0.5, so blue is rejected and green stays. Leaving out the
  // test here as well would turn the pixel blue.
  draw(0.5f, blue, kLessEqual, 0);
  EXPECT_EQ(ScreenPixel(5, 5), Rgba(0, 255, 0)) << "behind what was written: the test runs again";
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  device->Present();

  // Nothing waits past the device: a waiting clear reaches OpenGL before Present ends the
  // frame and before ResetStates forgets it.
  for (const char* step : {"Present", "ResetStates"}) {
    device->Clear(6, 0, 1.0f, 0);
    // Read after Clear, so the one further call can only come from the step that follows.
    const uint64_t waiting = GL::CallCount(Fn::Clear);
    if (std::string(step) == "Present")
      device->Present();
    else
      device->ResetStates(nullptr, true);
    EXPECT_EQ(GL::CallCount(Fn::Clear), waiting + 1) << step;
  }
  EXPECT_GL_OK();
}

TEST_F(GLDeviceTest, ADrawTheClearedStencilRejectsIsScissoredToWhereTheStencilWasWritten) {
  // A small quad writes the stencil, with or without a bound from its caller; then, behind
  // the device's back, the whole stencil becomes 1, and a red full-screen quad tests it. Red
  // shows how far OpenGL was let draw: only the written bound when the test fails on the
  // cleared value and keeps the stencil there, the whole screen otherwise.
  ASSERT_NO_FATAL_FAILURE(UseShaders(kColorVS, kConstantPS));
  device->SetRenderState(RenderState::CullMode, 0);
  device->SetRenderState(RenderState::ZEnable, 0);
  constexpr int kLessEqual = 3, kAlways = 7, kKeep = 0, kZero = 1, kReplace = 2;
  struct Case {
    const char* name;
    bool bound;
    int func, ref, fail;
    bool limited;
  };
  // The rows below the first each change one condition. OpenGL passes "less or equal" when the
  // reference is not above the stored value: 1 against the cleared 0 fails, 0 against 0 passes.
  // Once the stencil is filled with 1 directly, every row would pass everywhere, so a limit on the
  // red area can only come from the scissor.
  const Case cases[] = {
      {"bound, fails on the cleared 0", true, kLessEqual, 1, kKeep, true},
      {"no bound for the write", false, kLessEqual, 1, kKeep, false},
      {"passes everywhere", true, kAlways, 1, kKeep, false},
      {"passes on the cleared 0", true, kLessEqual, 0, kKeep, false},
      {"zeroes where it fails", true, kLessEqual, 1, kZero, false},
  };
  for (const Case& c : cases) {
    device->Clear(7, 0xFF000000u, 1.0f, 0);
    device->SetRenderState(RenderState::StencilEnable, 1);
    device->SetRenderState(RenderState::StencilMask, 255);
    device->SetRenderState(RenderState::StencilWriteMask, 255);
    device->SetRenderState(RenderState::StencilFunc, kAlways);
    device->SetRenderState(RenderState::StencilRef, 1);
    device->SetRenderState(RenderState::StencilFail, kKeep);
    device->SetRenderState(RenderState::StencilZFail, kKeep);
    device->SetRenderState(RenderState::StencilPass, kReplace);
    device->SetRenderState(RenderState::ColorWriteEnable, 0);
    const float small[4] = {0.25f, 0.25f, 0, 0}, whole[4] = {1, 1, 0, 0}, red[4] = {1, 0, 0, 1};
    // Left, bottom, right and top in clip space, matching the small quad. Across, 0.25 of the half
    // width 32 is 8 pixels on each side of the centre, hence columns 24 to 39.
    const float ndc[4] = {-0.25f, -0.25f, 0.25f, 0.25f};
    device->SetShaderConstantVector(0, 0, small);
    device->SetStencilWriteBound(c.bound ? ndc : nullptr);
    DrawQuad();
    // Taken back at once so that it describes the small quad only and not the full-screen draw to
    // come.
    device->SetStencilWriteBound(nullptr);

    // These calls bypass the cache, so they must leave what it remembers true: the write mask
    // equals the 255 set above, and the clear value goes back to the 0 used by the device's clear.
    glStencilMask(0xFF);
    glClearStencil(1);
    glClear(GL_STENCIL_BUFFER_BIT);
    glClearStencil(0);

    device->SetRenderState(RenderState::ColorWriteEnable, 15);
    device->SetRenderState(RenderState::StencilFunc, c.func);
    device->SetRenderState(RenderState::StencilRef, c.ref);
    device->SetRenderState(RenderState::StencilFail, c.fail);
    device->SetRenderState(RenderState::StencilPass, kKeep);
    device->SetShaderConstantVector(0, 0, whole);
    device->SetShaderConstantVector(1, 0, red);
    // The narrower scissor may last for the draw only. Comparing the box on both sides of it shows
    // that the caller's own is back.
    GLint before[4] = {}, after[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, before);
    DrawQuad();
    glGetIntegerv(GL_SCISSOR_BOX, after);
    EXPECT_TRUE(std::equal(before, before + 4, after)) << c.name;
    device->SetRenderState(RenderState::StencilEnable, 0);
    EXPECT_GL_OK();

    // The small quad covers pixels 24..39 by 8..23; the bound gives a pixel more each side.
    int redPixels = 0, outside = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        if (ScreenPixel(x, y) != Rgba(255, 0, 0)) continue;
        ++redPixels;
        outside += x < 23 || x > 40 || y < 7 || y > 24;
      }
    // The centre lies inside the written bound, so it must be red in every case; a quad that was
    // not drawn at all cannot pass as limited.
    EXPECT_EQ(ScreenPixel(32, 16), Rgba(255, 0, 0)) << c.name;
    if (c.limited) {
      EXPECT_EQ(outside, 0) << c.name;
      EXPECT_EQ(ScreenPixel(2, 2), Rgba(0, 0, 0)) << c.name;
    } else {
      EXPECT_EQ(redPixels, kWidth * kHeight) << c.name;
    }
  }
}

// Asking for the same size keeps the block and its address, and 0 changes nothing while still
// reporting success. Another positive size replaces the block; a negative one frees it and reports
// failure.
TEST(GLMemoryBlock, ResizeKeepsReplacesOrFrees) {
  GLMemory m;
  EXPECT_TRUE(m.Resize(16));
  uint8_t* block = m.Data();
  EXPECT_TRUE(m.Resize(16));
  EXPECT_EQ(m.Data(), block);
  EXPECT_TRUE(m.Resize(0));
  EXPECT_EQ(m.Length(), 16);
  EXPECT_TRUE(m.Resize(32));
  EXPECT_EQ(m.Length(), 32);
  EXPECT_FALSE(m.Resize(-1));
  EXPECT_EQ(m.Data(), nullptr);
  EXPECT_EQ(m.Length(), 0);
}

// 0x501 is the answer when a lookup finds nothing: a negative index, one past the end such as
// blend factor 10, or a row that does not exist. It differs from 0, which is a proper entry, as
// for cull mode 0. Several engine values may share one enum, as stencil operations 3 and 6 do.
TEST(GLEnumTable, RowsReadBackAsTranscribed) {
  EXPECT_EQ(GLEnumLookup(kRowStencilOp, 3), unsigned(GL_INCR));
  EXPECT_EQ(GLEnumLookup(kRowStencilOp, 6), unsigned(GL_INCR));
  EXPECT_EQ(GLEnumLookup(kRowAddressMode, 3), 0x501u);
  EXPECT_EQ(GLEnumLookup(kRowAddressMode, -1), 0x501u);
  EXPECT_EQ(GLEnumLookup(kRowBlendFactor, 9), unsigned(GL_ONE_MINUS_DST_COLOR));
  EXPECT_EQ(GLEnumLookup(kRowBlendFactor, 10), 0x501u);
  EXPECT_EQ(GLEnumLookup(kRowCullMode, 0), 0u);
  EXPECT_EQ(GLEnumLookup(kRowDeclType, 4), unsigned(GL_UNSIGNED_INT));
  EXPECT_EQ(GLEnumLookup(kRowDeclType, 13), 0x501u);
  EXPECT_EQ(GLEnumLookup(kRowFormatChannels, 25), 2u);
  EXPECT_EQ(GLEnumLookup(kRowFormatChannels, 31), 0u);
  EXPECT_EQ(GLEnumLookup(kRowFormatChannels, 9), 0x501u);
  EXPECT_EQ(GLEnumLookup(kRowMipFilter, 2), unsigned(GL_LINEAR_MIPMAP_LINEAR));
  EXPECT_EQ(GLEnumLookup(3, 0), 0x501u);  // no such row
  // Pairs of row number and length, so an entry lost from or added to a row shows up even if no
  // lookup above touches it.
  const struct {
    int row, length;
  } lengths[] = {{1, 5}, {2, 39}, {4, 4}, {5, 4}, {6, 10}, {7, 6}, {8, 18}, {10, 3}, {11, 8}, {14, 8}};
  for (const auto& l : lengths) EXPECT_EQ(GLEnumRowLength(l.row), l.length) << l.row;
}

}  // namespace
}  // namespace rendertest
