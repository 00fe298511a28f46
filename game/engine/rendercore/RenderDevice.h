/*
 * Builds the interface of a graphics device from one table of operations. The table is expanded
 * into virtual methods here and into overrides in a device, so a signature is written once for
 * both. Around it the base class keeps the state devices share: the shader lock count, the stencil
 * write bound, the resource profiler and the layout pool. A device is created, installed with
 * SetRenderDevice, which runs Init, used through GetRenderDevice, shut down by ReleaseRenderDevice
 * and then destroyed. The small video device beside it answers questions about the display and
 * takes no part in drawing.
 */
#pragma once
// The engine's abstract rendering device and the one current device of the process.

#include <string>

#include "game/engine/rendercore/RenderTypes.h"

namespace Quelm::RenderCore {

// Forward declarations are enough for the pointers held here; code that creates, deletes or calls
// these objects needs their full definitions, as RenderDevice.cpp does.
class ResourceProfiler;
class InputLayoutPool;

// Every operation of the device, in slot order after the two destructors:
//   X(kind, result, name, (parameters), (arguments))
// kind BASE: implemented by RenderDevice itself (a device may extend it);
// kind DEV: each device implements it.
#define ZV_RENDER_DEVICE_OPERATIONS(X)                                                                                \
  X(DEV, bool, Init, (), ())                                                                                          \
  X(BASE, void, Shutdown, (), ())                                                                                     \
  X(DEV, std::string, GetName, (), ())                                                                                \
  X(DEV, void*, GetNativeHandle, (), ())                                                                              \
  X(DEV, void, GetCaps, (DeviceCaps * caps), (caps))                                                                  \
  X(DEV, int, GetIntProperty0, (), ())                                                                                \
  X(DEV, int, GetIntProperty1, (), ())                                                                                \
  X(DEV, void, GetDisplayMode, (DisplayMode * mode), (mode))                                                          \
  X(DEV, void, SetDisplayMode, (const DisplayMode* mode), (mode))                                                     \
  X(DEV, void, BeginScene, (), ())                                                                                    \
  X(DEV, void, EndScene, (), ())                                                                                      \
  X(DEV, void, SetRenderTargets, (const RenderTargetDesc* desc), (desc))                                              \
  X(DEV, void, RestoreRenderTargets, (bool resolve), (resolve))                                                       \
  X(DEV, void, Present, (), ())                                                                                       \
  X(DEV, void, Clear, (int flags, uint32_t color, float depth, int stencil), (flags, color, depth, stencil))          \
  X(DEV, void, DrawPrimitive, (InputLayout * layout, const DrawRecord* record), (layout, record))                     \
  X(DEV, void, DrawIndexedPrimitive,                                                                                  \
    (InputLayout * layout, VertexBuffer * vb, int firstVertex, int vertexCount, IndexBuffer* ib, int startIndex,      \
     int indexCount),                                                                                                 \
    (layout, vb, firstVertex, vertexCount, ib, startIndex, indexCount))                                               \
  X(DEV, void, DrawMultiStream,                                                                                       \
    (InputLayout * layout, int streamCount, int unreadWord, VertexBuffer** buffers, int firstVertex, int vertexCount, \
     IndexBuffer* ib, int startIndex, int indexCount),                                                                \
    (layout, streamCount, unreadWord, buffers, firstVertex, vertexCount, ib, startIndex, indexCount))                 \
  X(DEV, void, DrawPrimitiveInstanced, (InputLayout * layout, const DrawRecord* record, VertexBuffer* extra),         \
    (layout, record, extra))                                                                                          \
  X(DEV, void, DrawIndexedPrimitiveInstanced,                                                                         \
    (InputLayout * layout, VertexBuffer * vb, int firstVertex, int vertexCount, IndexBuffer* ib, int startIndex,      \
     int indexCount, VertexBuffer* extra, int extraOffset, int extraStride, int extraCount),                          \
    (layout, vb, firstVertex, vertexCount, ib, startIndex, indexCount, extra, extraOffset, extraStride, extraCount))  \
  X(DEV, void, DrawPrimitiveUP, (InputLayout * layout, PrimitiveType type, int primitiveCount, const void* vertices), \
    (layout, type, primitiveCount, vertices))                                                                         \
  X(DEV, void, GetRenderState, (RenderState state, int* value), (state, value))                                       \
  X(DEV, void, SetRenderState, (RenderState state, int value), (state, value))                                        \
  X(DEV, void, GetRenderState, (int state, int* value), (state, value))                                               \
  X(DEV, void, SetRenderState, (int state, int value), (state, value))                                                \
  X(DEV, const float*, GetViewport, (), ())                                                                           \
  X(DEV, void, SetViewport, (const float* rect), (rect))                                                              \
  X(DEV, const float*, GetScissor, (), ())                                                                            \
  X(DEV, void, SetScissor, (const float* rect), (rect))                                                               \
  X(DEV, void, GetDepthStencilSurface, (Texture * holder), (holder))                                                  \
  X(DEV, void, SetDepthStencilSurface, (Texture * texture), (texture))                                                \
  X(DEV, void, ResolveDepthStencilSurface, (Texture * texture), (texture))                                            \
  X(DEV, void, RestoreDepthStencilSurface, (Texture * holder), (holder))                                              \
  X(DEV, void, GetRenderTarget, (int index, Texture* holder), (index, holder))                                        \
  X(DEV, void, SetRenderTarget, (int index, Texture* texture), (index, texture))                                      \
  X(DEV, void, SetRenderTargetFace, (int index, Texture* texture, int face), (index, texture, face))                  \
  X(DEV, void, ResolveRenderTarget, (int index, Texture* texture), (index, texture))                                  \
  X(DEV, void, RestoreRenderTarget, (int index, Texture* holder), (index, holder))                                    \
  X(BASE, InputLayout*, GetInputLayout, (const VertexElement* elements, int count), (elements, count))                \
  X(BASE, void, PushShaders, (const ShaderPair* pair), (pair))                                                        \
  X(BASE, void, PopShaders, (), ())                                                                                   \
  X(BASE, bool, IsShaderLocked, (), ())                                                                               \
  X(DEV, VertexShader*, GetVertexShader, (), ())                                                                      \
  X(DEV, void, SetVertexShader, (VertexShader * vs), (vs))                                                            \
  X(DEV, void, ResetVertexShader, (), ())                                                                             \
  X(DEV, PixelShader*, GetPixelShader, (), ())                                                                        \
  X(DEV, void, SetPixelShader, (PixelShader * ps), (ps))                                                              \
  X(DEV, void, ResetPixelShader, (), ())                                                                              \
  X(DEV, ShaderPair, GetShaders, (), ())                                                                              \
  X(DEV, void, SetShaders, (VertexShader * vs, PixelShader * ps), (vs, ps))                                           \
  X(DEV, void, SetShaderPair, (const ShaderPair* pair), (pair))                                                       \
  X(DEV, void, OnPopShaders, (), ())                                                                                  \
  X(DEV, void, SetShaderConstantB, (int stage, int reg, const bool* values, int count), (stage, reg, values, count))  \
  X(DEV, void, SetShaderConstantI, (int stage, int reg, const int* values, int count), (stage, reg, values, count))   \
  X(DEV, void, SetShaderConstantF, (int stage, int reg, const float* values, int count), (stage, reg, values, count)) \
  X(DEV, void, SetShaderConstantVector, (int stage, int reg, const float* vec4), (stage, reg, vec4))                  \
  X(DEV, void, SetShaderConstantMatrix, (int stage, int reg, const float* mat16), (stage, reg, mat16))                \
  X(DEV, void, SetTexture, (int stage, int sampler, Texture* texture, const SamplerState* state),                     \
    (stage, sampler, texture, state))                                                                                 \
  X(DEV, void, SetUniformBool, (ShaderStage * shader, const char* name, bool value, int* found),                      \
    (shader, name, value, found))                                                                                     \
  X(DEV, void, SetUniformInt, (ShaderStage * shader, const char* name, int value, int* found),                        \
    (shader, name, value, found))                                                                                     \
  X(DEV, void, SetUniformFloat, (ShaderStage * shader, const char* name, float value, int* found),                    \
    (shader, name, value, found))                                                                                     \
  X(DEV, void, SetUniformVector, (ShaderStage * shader, const char* name, const float* vec4, int* found),             \
    (shader, name, vec4, found))                                                                                      \
  X(DEV, void, SetUniformMatrix, (ShaderStage * shader, const char* name, const float* mat16, int* found),            \
    (shader, name, mat16, found))                                                                                     \
  X(DEV, void, SetUniformTexture,                                                                                     \
    (ShaderStage * shader, const char* name, TextureBinding* binding, int* found, int* slot),                         \
    (shader, name, binding, found, slot))                                                                             \
  X(DEV, bool, ResetStates, (void* context, bool resync), (context, resync))                                          \
  X(DEV, void, ReservedA, (int value), (value))                                                                       \
  X(DEV, void, GenerateMipmaps, (Texture * texture), (texture))                                                       \
  X(DEV, void, ReservedB, (int value), (value))                                                                       \
  X(DEV, bool, CreateInputLayout, (InputLayout * layout, const VertexElement* elements), (layout, elements))          \
  X(DEV, void, DestroyInputLayout, (InputLayout * layout), (layout))                                                  \
  X(DEV, bool, CreateVertexBuffer, (VertexBuffer * vb, const void* data, int count, int stride, int usage),           \
    (vb, data, count, stride, usage))                                                                                 \
  X(DEV, void, DestroyVertexBuffer, (VertexBuffer * vb), (vb))                                                        \
  X(DEV, bool, LockVertexBuffer, (VertexBuffer * vb, void** out, int offset, int size, int flags),                    \
    (vb, out, offset, size, flags))                                                                                   \
  X(DEV, void, UnlockVertexBuffer, (VertexBuffer * vb), (vb))                                                         \
  X(DEV, bool, CreateIndexBuffer, (IndexBuffer * ib, const void* data, int count, int indexSize, int usage),          \
    (ib, data, count, indexSize, usage))                                                                              \
  X(DEV, void, DestroyIndexBuffer, (IndexBuffer * ib), (ib))                                                          \
  X(DEV, bool, LockIndexBuffer, (IndexBuffer * ib, void** out, int offset, int size, int flags),                      \
    (ib, out, offset, size, flags))                                                                                   \
  X(DEV, void, UnlockIndexBuffer, (IndexBuffer * ib), (ib))                                                           \
  X(DEV, bool, CreateTexture,                                                                                         \
    (Texture * texture, int type, int* width, int* height, int* depth, int* format, int* levels, int* usage,          \
     int* flags),                                                                                                     \
    (texture, type, width, height, depth, format, levels, usage, flags))                                              \
  X(DEV, bool, CreateTextureFromFileData,                                                                             \
    (Texture * texture, int type, const void* data, int length, int* width, int* height, int* depth, int* format,     \
     int* levels, int* flags),                                                                                        \
    (texture, type, data, length, width, height, depth, format, levels, flags))                                       \
  X(DEV, void, DestroyTexture, (Texture * texture), (texture))                                                        \
  X(DEV, bool, LockTexture, (Texture * texture, int level, void** data, int* pitch, const int* rect),                 \
    (texture, level, data, pitch, rect))                                                                              \
  X(DEV, void, UnlockTexture, (Texture * texture), (texture))                                                         \
  X(DEV, int, GetTextureRowPitch, (Texture * texture, int width, int a, int b), (texture, width, a, b))               \
  X(DEV, bool, CreateVertexShader, (VertexShader * vs, const char* source, int length), (vs, source, length))         \
  X(DEV, void, DestroyVertexShader, (VertexShader * vs), (vs))                                                        \
  X(DEV, bool, CreatePixelShader, (PixelShader * ps, const char* source, int length), (ps, source, length))           \
  X(DEV, void, DestroyPixelShader, (PixelShader * ps), (ps))                                                          \
  X(DEV, bool, CopyBackBufferToTexture, (Texture * texture), (texture))                                               \
  X(DEV, int, ReservedQueryA, (), ())                                                                                 \
  X(DEV, int, StretchRect, (Texture * source, Texture * target), (source, target))                                    \
  X(DEV, int, ReservedQueryB, (), ())                                                                                 \
  X(DEV, bool, CreateDepthStencilSurface,                                                                             \
    (Texture * texture, int width, int height, int format, int* usage, int* flags),                                   \
    (texture, width, height, format, usage, flags))                                                                   \
  X(DEV, bool, CreateRenderTargetTexture,                                                                             \
    (Texture * texture, int width, int height, int format, int* usage, int* flags, bool cube),                        \
    (texture, width, height, format, usage, flags, cube))                                                             \
  X(DEV, void, ReservedC, (int value), (value))                                                                       \
  X(BASE, void, SetDefaultRenderStates, (), ())

// A BASE row becomes an ordinary virtual with its body in RenderDevice.cpp. A device that
// overrides one can still call it, as the OpenGL device does when its Shutdown ends with
// RenderDevice::Shutdown().
#define ZV_RD_DECLARE_BASE(result, name, params) virtual result name params;
// A DEV row becomes a pure virtual. A device that leaves one out stays abstract and cannot be
// created with new, so after a row is added the compiler asks for it in the devices.
#define ZV_RD_DECLARE_DEV(result, name, params) virtual result name params = 0;
// The kind is pasted onto the macro name to choose between the two forms above. For example,
// X(DEV, void, Present, (), ()) turns into virtual void Present() = 0; and the last column is
// dropped. Parameter lists keep their own parentheses, since the preprocessor would otherwise
// split them at their commas into several macro arguments.
#define ZV_RD_DECLARE(kind, result, name, params, args) ZV_RD_DECLARE_##kind(result, name, params)

// Helpers for devices: declare an override of every DEV operation.
#define ZV_RD_OVERRIDE_BASE(result, name, params)
// The override keyword makes the compiler compare the signature with the base class, so a row and
// a device cannot drift apart unnoticed. BASE rows expand to nothing for devices, which means a
// device that extends one, such as Shutdown, has to declare that override itself.
#define ZV_RD_OVERRIDE_DEV(result, name, params) result name params override;
// For example, the StretchRect row gives int StretchRect(Texture* source, Texture* target)
// override; while the PopShaders row leaves no declaration, and calls reach the base version.
#define ZV_RD_OVERRIDE(kind, result, name, params, args) ZV_RD_OVERRIDE_##kind(result, name, params)

// The object owns its profiler and layout pool: the constructor makes them and Shutdown or,
// failing that, the destructor deletes them. After Shutdown the object still exists, but both
// pointers are null and GetInputLayout answers null.
class RenderDevice {
 public:
  // Init is not run here, because a virtual call from a base constructor cannot reach the derived
  // device. SetRenderDevice runs it once the whole object exists.
  RenderDevice();
  // Virtual because DestroyRenderDevice deletes through this type. By the time the base destructor
  // runs the derived part is gone, so a device has to give back its native objects earlier; the
  // OpenGL one calls Shutdown from its own destructor when that has not yet happened.
  virtual ~RenderDevice();

  // The order of rows is the order of declaration, so a row put in the middle moves the virtual
  // slots after it, and code built against the old order must be rebuilt. GetRenderState and
  // SetRenderState stand twice, once for the enumeration and once for a plain int; a device that
  // declared just one of the pair would hide the other from calls made through its own type.
  ZV_RENDER_DEVICE_OPERATIONS(ZV_RD_DECLARE)

  ResourceProfiler* GetResourceProfiler() const { return profiler_; }
  // Null once Shutdown has run, as is the profiler above, so a caller that may run that late has
  // to test the result.
  InputLayoutPool* GetInputLayoutPool() const { return layoutPool_; }
  // The number of pushes not yet popped. After two pushes and one pop it is 1, and IsShaderLocked
  // still answers true.
  int GetShaderLockCount() const { return shaderLockCount_; }

  // What the caller knows of the draws that follow: their stencil writes stay inside this
  // rectangle of normalised device coordinates (left, bottom, right, top). A device may use
  // it to spare a software rasteriser the screen that the stencil test is bound to reject;
  // null withdraws it, and a draw without it may write the stencil anywhere.
  void SetStencilWriteBound(const float* ndc);
  // The pointer leads into the device's own array, so the four values behind it change with the
  // next rectangle given to SetStencilWriteBound; a caller that needs them longer copies them.
  const float* GetStencilWriteBound() const { return hasStencilWriteBound_ ? stencilWriteBound_ : nullptr; }

  // A copy would hold the same profiler and pool pointers, and the two destructors would delete
  // them twice.
  RenderDevice(const RenderDevice&) = delete;
  RenderDevice& operator=(const RenderDevice&) = delete;

 protected:
  // Gives back the native objects of every live resource and pooled layout while the
  // device can still free them; devices run it first thing in their Shutdown.
  void ReleaseLiveResources();

  // PushShaders adds one and PopShaders takes one away with no floor, so the calls must pair. One
  // pop too many leaves -1, and the next push then brings the count to 0, which does not lock.
  int shaderLockCount_ = 0;
  // Kept apart from the values because withdrawing the bound clears this flag and leaves the old
  // four numbers in the array.
  bool hasStencilWriteBound_ = false;
  // Left, bottom, right and top, where -1 -1 1 1 is the whole viewport and 0 0 1 1 its upper right
  // quarter. The OpenGL device reads it when a draw writes the stencil and turns it into window
  // pixels.
  float stencilWriteBound_[4] = {0, 0, 0, 0};
  // Owned. The constructor makes it before the pool because members are initialised in the order
  // they are declared here.
  ResourceProfiler* profiler_ = nullptr;
  // Owned. ReleaseLiveResources has the pool release its native tables before the profiler
  // releases the resources. It accepts null for both, so it may run again after Shutdown.
  InputLayoutPool* layoutPool_ = nullptr;
};

// True means the device was installed. While one is current the call answers false and leaves it
// in place, even for the same device passed again. Ownership stays with the caller, who still has
// to destroy the device after releasing it. A null device with none current is accepted and
// changes nothing.
bool SetRenderDevice(RenderDevice* device);
// Null before a device is installed, after ReleaseRenderDevice, and after the current device has
// been deleted, since its destructor withdraws it. Code that destroys resources late has to expect
// null.
RenderDevice* GetRenderDevice();
// Shutdown runs while the device is still current, so resources released during it can still find
// their device. The object itself is not deleted; a second call finds no device and returns.
void ReleaseRenderDevice();

// The video device carries no behaviour. Its getters line up with the display record
// (width, height, colour format code, depth format code, then a float, read as the refresh
// rate): the OpenGL one answers the colour buffer's format code 3 and leaves the rest zero
// for good, since the render device owns the real display mode.
class VideoDevice {
 public:
  virtual ~VideoDevice() = default;
  virtual int GetWidth() const = 0;
  virtual int GetHeight() const = 0;
  virtual int GetColorFormat() const = 0;
  virtual int GetDepthFormat() const = 0;
  virtual float GetRefreshRate() const = 0;
};

class OpenGL_VideoDevice : public VideoDevice {
 public:
  int GetWidth() const override { return width_; }
  int GetHeight() const override { return height_; }
  int GetColorFormat() const override { return 3; }
  int GetDepthFormat() const override { return depthFormat_; }
  float GetRefreshRate() const override { return refreshRate_; }

 private:
  // There is no field for the colour format, since its getter answers a constant.
  int32_t width_ = 0, height_ = 0, depthFormat_ = 0;
  float refreshRate_ = 0.0f;
};

}  // namespace Quelm::RenderCore

// The description may be null; the display record and render size then keep their initial values.
// The device comes back neither current nor initialised. The context has to be current from
// SetRenderDevice on, because Init queries it.
Quelm::RenderCore::RenderDevice* CreateOpenGLRenderDevice(const Quelm::RenderCore::DisplayModeDesc* desc);
// Null is accepted. A device that is still current is withdrawn on the way. An OpenGL device that
// was not shut down does so in its destructor, so the context must still be current at this point.
void DestroyRenderDevice(Quelm::RenderCore::RenderDevice* device);
Quelm::RenderCore::VideoDevice* CreateOpenGLVideoDevice();
void DestroyVideoDevice(Quelm::RenderCore::VideoDevice* device);
