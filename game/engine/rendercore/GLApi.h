#pragma once
// Every OpenGL ES function the device calls, in one list. Each is reached through a thin
// wrapper that counts its calls, so that the caches can be shown to keep redundant calls
// away from OpenGL.

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
// The context is OpenGL ES 3 where the system gives one: a copy between framebuffers.
#include <GLES3/gl3.h>

#include <cstdint>

// One entry a line: the formatter would stagger a list of macro calls.
// clang-format off
#define ZV_GL_FUNCTIONS(X)                \
  X(ActiveTexture)                        \
  X(AttachShader)                         \
  X(BindAttribLocation)                   \
  X(BindBuffer)                           \
  X(BindFramebuffer)                      \
  X(BindRenderbuffer)                     \
  X(BindTexture)                          \
  X(BlendFunc)                            \
  X(BlitFramebuffer)                      \
  X(BufferData)                           \
  X(BufferSubData)                        \
  X(CheckFramebufferStatus)               \
  X(Clear)                                \
  X(ClearColor)                           \
  X(ClearDepthf)                          \
  X(ClearStencil)                         \
  X(ColorMask)                            \
  X(CompileShader)                        \
  X(CompressedTexImage2D)                 \
  X(CopyTexImage2D)                       \
  X(CreateProgram)                        \
  X(CreateShader)                         \
  X(CullFace)                             \
  X(DeleteBuffers)                        \
  X(DeleteFramebuffers)                   \
  X(DeleteProgram)                        \
  X(DeleteRenderbuffers)                  \
  X(DeleteShader)                         \
  X(DeleteTextures)                       \
  X(DepthFunc)                            \
  X(DepthMask)                            \
  X(Disable)                              \
  X(DisableVertexAttribArray)             \
  X(DrawArrays)                           \
  X(DrawElements)                         \
  X(Enable)                               \
  X(EnableVertexAttribArray)              \
  X(FramebufferRenderbuffer)              \
  X(FramebufferTexture2D)                 \
  X(GenBuffers)                           \
  X(GenFramebuffers)                      \
  X(GenRenderbuffers)                     \
  X(GenTextures)                          \
  X(GenerateMipmap)                       \
  X(GetActiveUniform)                     \
  X(GetFloatv)                            \
  X(GetFramebufferAttachmentParameteriv)  \
  X(GetIntegerv)                          \
  X(GetProgramInfoLog)                    \
  X(GetProgramiv)                         \
  X(GetRenderbufferParameteriv)           \
  X(GetShaderInfoLog)                     \
  X(GetShaderiv)                          \
  X(GetString)                            \
  X(GetUniformLocation)                   \
  X(GetUniformfv)                         \
  X(GetUniformiv)                         \
  X(LinkProgram)                          \
  X(PixelStorei)                          \
  X(ReadPixels)                           \
  X(RenderbufferStorage)                  \
  X(Scissor)                              \
  X(ShaderSource)                         \
  X(StencilFunc)                          \
  X(StencilMask)                          \
  X(StencilOp)                            \
  X(TexImage2D)                           \
  X(TexParameteri)                        \
  X(TexSubImage2D)                        \
  X(Uniform1fv)                           \
  X(Uniform1i)                            \
  X(Uniform1iv)                           \
  X(Uniform2fv)                           \
  X(Uniform2iv)                           \
  X(Uniform3fv)                           \
  X(Uniform3iv)                           \
  X(Uniform4fv)                           \
  X(Uniform4iv)                           \
  X(UniformMatrix2fv)                     \
  X(UniformMatrix3fv)                     \
  X(UniformMatrix4fv)                     \
  X(UseProgram)                           \
  X(VertexAttribPointer)                  \
  X(Viewport)
// clang-format on

namespace Quelm::RenderCore::GL {

enum class Fn : int {
#define ZV_GL_ENUM(name) name,
  ZV_GL_FUNCTIONS(ZV_GL_ENUM)
#undef ZV_GL_ENUM
      Count
};

extern uint64_t g_callCounts[int(Fn::Count)];

const char* FnName(Fn fn);
inline uint64_t CallCount(Fn fn) { return g_callCounts[int(fn)]; }
uint64_t TotalCallCount();
void ResetCallCounts();

// The calls that change what the rasteriser runs for each pixel: the program, a texture or
// its sampling, blending, the depth, stencil and colour-mask states, the enables.
// A software rasteriser that bins a whole frame keeps a copy of that state with the frame
// for every draw made after such a change (Mesa's llvmpipe: about one 64 KiB block each), so the
// draws counted below are a frame's driver memory as much as its cost. Uniforms are left
// out: the wrapper cannot tell a pixel program's from a vertex program's.
constexpr bool ChangesPixelState(Fn fn) {
  switch (fn) {
    case Fn::BindTexture:
    case Fn::BlendFunc:
    case Fn::ColorMask:
    case Fn::DepthFunc:
    case Fn::DepthMask:
    case Fn::Disable:
    case Fn::Enable:
    case Fn::StencilFunc:
    case Fn::StencilMask:
    case Fn::StencilOp:
    case Fn::TexParameteri:
    case Fn::UseProgram:
      return true;
    default:
      return false;
  }
}

extern bool g_pixelStateChanged;
// Draws made after a pixel-state change, since the last ResetCallCounts().
extern uint64_t g_drawsAfterStateChange;

#define ZV_GL_WRAP(name)                                                        \
  template <typename... A>                                                      \
  inline auto name(A... args) {                                                 \
    ++g_callCounts[int(Fn::name)];                                              \
    if constexpr (ChangesPixelState(Fn::name)) g_pixelStateChanged = true;      \
    if constexpr (Fn::name == Fn::DrawArrays || Fn::name == Fn::DrawElements) { \
      g_drawsAfterStateChange += g_pixelStateChanged ? 1 : 0;                   \
      g_pixelStateChanged = false;                                              \
    }                                                                           \
    return ::gl##name(args...);                                                 \
  }
ZV_GL_FUNCTIONS(ZV_GL_WRAP)
#undef ZV_GL_WRAP

}  // namespace Quelm::RenderCore::GL
