/*
 * Keeps one current device for the process and carries the parts of a device that need no graphics
 * library: the shader lock, the stencil bound, the default states and the life of the profiler and
 * the layout pool. A device is made current, which initialises it, and later released, which shuts
 * it down without deleting it. Steps that touch the graphics library go through virtual calls to
 * the device itself.
 */
#include "game/engine/rendercore/RenderDevice.h"

#include <algorithm>

#include "game/engine/rendercore/InputLayout.h"
#include "game/engine/rendercore/RenderResource.h"

namespace Quelm::RenderCore {

namespace {
RenderDevice* g_currentDevice = nullptr;
}

// The device is current before Init runs, so code called by Init can already find it through
// GetRenderDevice. A second device is refused until the first is released.
bool SetRenderDevice(RenderDevice* device) {
  if (g_currentDevice != nullptr) return false;
  g_currentDevice = device;
  if (device != nullptr) device->Init();
  return true;
}

RenderDevice* GetRenderDevice() { return g_currentDevice; }

void ReleaseRenderDevice() {
  if (g_currentDevice == nullptr) return;
  g_currentDevice->Shutdown();
  g_currentDevice = nullptr;
}

RenderDevice::RenderDevice() : profiler_(new ResourceProfiler()), layoutPool_(new InputLayoutPool()) {}

RenderDevice::~RenderDevice() {
  // A device deleted while still current must not stay reachable: resources destroyed
  // later ask for the current device and would call into freed memory.
  if (g_currentDevice == this) g_currentDevice = nullptr;
  delete layoutPool_;
  delete profiler_;
}

void RenderDevice::ReleaseLiveResources() {
  if (layoutPool_ != nullptr) layoutPool_->ReleaseNativeTables();
  if (profiler_ != nullptr) profiler_->ReleaseAll();
}

void RenderDevice::Shutdown() {
  ReleaseLiveResources();
  delete profiler_;
  // Nulled so that the destructor's deletes then do nothing.
  profiler_ = nullptr;
  delete layoutPool_;
  layoutPool_ = nullptr;
}

InputLayout* RenderDevice::GetInputLayout(const VertexElement* elements, int count) {
  return layoutPool_ != nullptr ? layoutPool_->GetLayout(elements, count) : nullptr;
}

// The pair goes in before the count rises, since a device's setters may refuse changes while the
// lock holds.
void RenderDevice::PushShaders(const ShaderPair* pair) {
  SetShaderPair(pair);
  ++shaderLockCount_;
}

void RenderDevice::PopShaders() {
  --shaderLockCount_;
  OnPopShaders();
}

bool RenderDevice::IsShaderLocked() { return shaderLockCount_ > 0; }

void RenderDevice::SetStencilWriteBound(const float* ndc) {
  hasStencilWriteBound_ = ndc != nullptr;
  if (ndc != nullptr) std::copy(ndc, ndc + 4, stencilWriteBound_);
}

void RenderDevice::SetDefaultRenderStates() {
  for (int id = 0; id < kRenderStateCount; ++id) SetRenderState(RenderState(id), kDefaultRenderStates[id]);
}

}  // namespace Quelm::RenderCore

using Quelm::RenderCore::RenderDevice;
using Quelm::RenderCore::VideoDevice;

void DestroyRenderDevice(RenderDevice* device) { delete device; }

VideoDevice* CreateOpenGLVideoDevice() { return new Quelm::RenderCore::OpenGL_VideoDevice(); }

void DestroyVideoDevice(VideoDevice* device) { delete device; }
