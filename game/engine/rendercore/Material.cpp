/*
 * Carries a shader pair with named values for each stage and sends those values to the device.
 * Apply binds the pair, CommitParameters then uploads to the shaders the device has bound, and End
 * tells the device the pair is done with. Each entry remembers how the lookup of its name went,
 * which holds as long as the stage's native shader object stays the same.
 */
#include "game/engine/rendercore/Material.h"

#include "game/engine/rendercore/RenderDevice.h"

namespace Quelm::RenderCore {

Material::Material() { Register(kResourceMaterial); }

Material::~Material() {
  ClearBlock(0);
  ClearBlock(1);
  if (vsOwned_) delete vs_;
  if (psOwned_) delete ps_;
}

void Material::ClearBlock(int stage) {
  MaterialParameterBlock& b = blocks_[stage];
  // The list holds raw pointers, so the bindings must be deleted before Clear drops them.
  for (auto& entry : b.textures.Entries()) delete entry.value;
  b.bools.Clear();
  b.ints.Clear();
  b.floats.Clear();
  b.vectors.Clear();
  b.matrices.Clear();
  b.textures.Clear();
}

// A stage whose shader changes loses its parameters; an unchanged one keeps both its parameters
// and its ownership flag, whatever owned says.
void Material::SetShaders(VertexShader* vs, PixelShader* ps, bool owned) {
  if (vs != vs_) {
    ClearBlock(0);
    if (vsOwned_) delete vs_;
    vs_ = vs;
    vsOwned_ = owned;
  }
  if (ps != ps_) {
    ClearBlock(1);
    if (psOwned_) delete ps_;
    ps_ = ps;
    psOwned_ = owned;
  }
}

void Material::Apply() {
  if (RenderDevice* device = GetRenderDevice()) device->SetShaders(vs_, ps_);
}

void Material::End() {
  if (RenderDevice* device = GetRenderDevice()) device->OnPopShaders();
}

void Material::CommitBlock(MaterialParameterBlock& block, ShaderStage* shader) {
  RenderDevice* device = GetRenderDevice();
  // Another native object makes the earlier lookups useless, so entries go back to found 0 and not
  // missing, and textures to slot -1.
  if (block.committedShader != shader->GetNativeObject()) {
    auto reset = [](auto& list) {
      for (auto& e : list.Entries()) {
        e.found = 0;
        e.missing = false;
      }
    };
    reset(block.bools);
    reset(block.ints);
    reset(block.floats);
    reset(block.vectors);
    reset(block.matrices);
    reset(block.textures);
    for (auto& e : block.textures.Entries()) e.slot = -1;
  }
  for (auto& e : block.bools.Entries()) {
    if (e.missing) continue;
    device->SetUniformBool(shader, e.name.c_str(), e.value, &e.found);
    // The device left found at 0, so this name is skipped until the native object changes.
    if (e.found == 0) e.missing = true;
  }
  for (auto& e : block.ints.Entries()) {
    if (e.missing) continue;
    device->SetUniformInt(shader, e.name.c_str(), e.value, &e.found);
    if (e.found == 0) e.missing = true;
  }
  for (auto& e : block.floats.Entries()) {
    if (e.missing) continue;
    device->SetUniformFloat(shader, e.name.c_str(), e.value, &e.found);
    if (e.found == 0) e.missing = true;
  }
  for (auto& e : block.vectors.Entries()) {
    if (e.missing) continue;
    device->SetUniformVector(shader, e.name.c_str(), e.value.data(), &e.found);
    if (e.found == 0) e.missing = true;
  }
  for (auto& e : block.matrices.Entries()) {
    if (e.missing) continue;
    device->SetUniformMatrix(shader, e.name.c_str(), e.value.data(), &e.found);
    if (e.found == 0) e.missing = true;
  }
  for (auto& e : block.textures.Entries()) {
    if (e.missing) continue;
    device->SetUniformTexture(shader, e.name.c_str(), e.value, &e.found, &e.slot);
    if (e.found == 0) e.missing = true;
  }
  block.committedShader = shader->GetNativeObject();
}

void Material::CommitParameters() {
  RenderDevice* device = GetRenderDevice();
  if (device == nullptr) return;
  ShaderStage* bound[2] = {device->GetVertexShader(), device->GetPixelShader()};
  for (ShaderStage* shader : bound) {
    if (shader == nullptr || !shader->IsCreated() || device->IsShaderLocked()) continue;
    int kind = shader->GetStageKind();
    // The bound shader's own kind picks the block, 0 for vertex and 1 for pixel; other kinds would
    // index past blocks_.
    if (kind < 0 || kind > 1) continue;
    CommitBlock(blocks_[kind], shader);
  }
}

int Material::GetByteSize() const {
  // A texture bound under two names is counted twice.
  int size = 0;
  for (const auto& block : blocks_)
    for (const auto& e : block.textures.Entries())
      if (e.value != nullptr && e.value->texture != nullptr) size += e.value->texture->GetByteSize();
  if (vs_ != nullptr) size += vs_->GetByteSize();
  if (ps_ != nullptr) size += ps_->GetByteSize();
  return size;
}

bool Material::IsCreated() const {
  // Bindings without a texture and absent shaders don't hold the material back, so an empty
  // material counts as created.
  for (const auto& block : blocks_)
    for (const auto& e : block.textures.Entries())
      if (e.value != nullptr && e.value->texture != nullptr && !e.value->texture->IsCreated()) return false;
  if (vs_ != nullptr && !vs_->IsCreated()) return false;
  if (ps_ != nullptr && !ps_->IsCreated()) return false;
  return true;
}

}  // namespace Quelm::RenderCore
