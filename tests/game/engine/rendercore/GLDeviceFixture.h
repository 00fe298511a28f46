#pragma once
// A running OpenGL ES device on the headless context, with a few shader pairs and a quad.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "game/engine/rendercore/GLApi.h"
#include "game/engine/rendercore/InputLayout.h"
#include "game/engine/rendercore/RenderDevice.h"
#include "game/engine/rendercore/RenderDevice_OpenGL.h"
#include "game/engine/rendercore/RenderResource.h"
#include "tests/support/HeadlessGL.h"

namespace rendertest {

using namespace Quelm::RenderCore;

// Position in clip space scaled by a vertex constant; a colour varying from another.
inline const char kColorVS[] =
    "//# Attribute a_pos POSITION vec4\n"
    "attribute vec4 a_pos;\n"
    "//# Uniform u_scale c0 vec4\n"
    "uniform vec4 u_scale;\n"
    "//# Uniform u_extra c1 vec4\n"
    "uniform vec4 u_extra;\n"
    "varying vec4 v_extra;\n"
    "void main() {\n"
    "  v_extra = u_extra;\n"
    "  gl_Position = vec4(a_pos.xy * u_scale.xy, 0.0, 1.0);\n"
    "}\n";

// Shows the vertex shader's colour.
inline const char kVaryingPS[] =
    "precision mediump float;\n"
    "varying vec4 v_extra;\n"
    "void main() { gl_FragColor = v_extra; }\n";

// Shows its own constant; the vertex shader's colour is unused, so it leaves the program.
inline const char kConstantPS[] =
    "precision mediump float;\n"
    "varying vec4 v_extra;\n"
    "//# Uniform u_color c0 vec4\n"
    "uniform vec4 u_color;\n"
    "void main() { gl_FragColor = u_color; }\n";

// Picks a colour by an integer constant.
inline const char kIntPS[] =
    "precision mediump float;\n"
    "varying vec4 v_extra;\n"
    "//# Uniform u_mode c2 int\n"
    "uniform int u_mode;\n"
    "//# Uniform u_on c3 bool\n"
    "uniform bool u_on;\n"
    "void main() {\n"
    "  vec4 c = vec4(0.0, 0.0, 0.0, 1.0);\n"
    "  if (u_mode == 2) c.g = 1.0;\n"
    "  if (u_on) c.b = 1.0;\n"
    "  gl_FragColor = c;\n"
    "}\n";

// Textured quad.
inline const char kTextureVS[] =
    "//# Attribute a_pos POSITION vec4\n"
    "attribute vec4 a_pos;\n"
    "//# Attribute a_uv TEXCOORD vec2\n"
    "attribute vec2 a_uv;\n"
    "varying vec2 v_uv;\n"
    "void main() { v_uv = a_uv; gl_Position = vec4(a_pos.xy, 0.0, 1.0); }\n";

inline const char kTexturePS[] =
    "precision mediump float;\n"
    "varying vec2 v_uv;\n"
    "//# Uniform s_tex s0 sampler2D\n"
    "uniform sampler2D s_tex;\n"
    "void main() { gl_FragColor = texture2D(s_tex, v_uv); }\n";

struct PosVertex {
  float x, y, z;
};
struct TexVertex {
  float x, y, z, u, v;
};

// A full-screen strip, top-left first in the engine's sense (v = 0 at the top).
inline const PosVertex kQuad[4] = {{-1, 1, 0}, {-1, -1, 0}, {1, 1, 0}, {1, -1, 0}};
inline const TexVertex kTexQuad[4] = {{-1, 1, 0, 0, 0}, {-1, -1, 0, 0, 1}, {1, 1, 0, 1, 0}, {1, -1, 0, 1, 1}};

inline const VertexElement kPosElements[] = {{0, 0, DECLTYPE_FLOAT3, 0, DECLUSAGE_POSITION, 0}, kVertexElementEnd};
inline const VertexElement kTexElements[] = {{0, 0, DECLTYPE_FLOAT3, 0, DECLUSAGE_POSITION, 0},
                                             {0, 12, DECLTYPE_FLOAT2, 0, DECLUSAGE_TEXCOORD, 0},
                                             kVertexElementEnd};

inline uint32_t Rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  return (uint32_t(r) << 24) | (uint32_t(g) << 16) | (uint32_t(b) << 8) | a;
}

class GLDeviceTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 64;
  static constexpr int kHeight = 32;

  void SetUp() override {
    ASSERT_TRUE(gl.Init(kWidth, kHeight)) << gl.Error();
    DisplayModeDesc desc;
    desc.colorFormat = 3;
    desc.depthFormat = 21;
    desc.width = kWidth;
    desc.height = kHeight;
    desc.windowed = 0;
    desc.secondFlag = 1;
    video = CreateOpenGLVideoDevice();
    device = static_cast<RenderDevice_OpenGL*>(CreateOpenGLRenderDevice(&desc));
    ASSERT_TRUE(SetRenderDevice(device));
    ASSERT_GL_OK();
  }

  void TearDown() override {
    shaders.clear();
    ReleaseRenderDevice();
    DestroyRenderDevice(device);
    DestroyVideoDevice(video);
    EXPECT_GL_OK();
  }

  template <typename T>
  T* MakeShader(const char* source) {
    auto shader = std::make_unique<T>();
    if (!shader->Create(source, int(std::strlen(source)), 0)) return nullptr;
    T* raw = shader.get();
    shaders.push_back(std::move(shader));
    return raw;
  }

  // Draws with a pair made from these sources; one that does not compile fails the test.
  void UseShaders(const char* vsSource, const char* psSource) {
    auto* vs = MakeShader<VertexShader>(vsSource);
    auto* ps = MakeShader<PixelShader>(psSource);
    ASSERT_NE(vs, nullptr);
    ASSERT_NE(ps, nullptr);
    device->SetShaders(vs, ps);
  }

  void DrawQuad() {
    InputLayout* layout = device->GetInputLayout(kPosElements, 2);
    device->DrawPrimitiveUP(layout, PrimitiveType::TriangleStrip, 2, kQuad);
    device->Present();
  }

  void DrawTexturedQuad(Texture* texture, const SamplerState& state = SamplerState{}) {
    ASSERT_NO_FATAL_FAILURE(UseShaders(kTextureVS, kTexturePS));
    device->SetTexture(1, 0, texture, &state);
    InputLayout* layout = device->GetInputLayout(kTexElements, 3);
    device->DrawPrimitiveUP(layout, PrimitiveType::TriangleStrip, 2, kTexQuad);
    device->Present();
  }

  // A pixel in the engine's coordinates (origin top-left) as 0xRRGGBBAA.
  uint32_t ScreenPixel(int x, int y) const { return gl.PixelAt(x, kHeight - 1 - y); }

  zvt::HeadlessGL gl;
  VideoDevice* video = nullptr;
  RenderDevice_OpenGL* device = nullptr;
  std::vector<std::unique_ptr<Resource>> shaders;
};

// The device with both faces drawn, no depth test and the screen cleared to black.
class GLFlatDrawTest : public GLDeviceTest {
 protected:
  void SetUp() override {
    GLDeviceTest::SetUp();
    device->SetRenderState(RenderState::CullMode, 0);
    device->SetRenderState(RenderState::ZEnable, 0);
    device->Clear(1, 0xFF000000u, 1.0f, 0);
  }
};

}  // namespace rendertest
