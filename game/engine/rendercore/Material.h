#pragma once
// A shader pair with named parameters per stage, committed by name to the bound shaders.

#include <array>
#include <map>
#include <string>
#include <vector>

#include "game/engine/rendercore/RenderResource.h"

namespace Quelm::RenderCore {

inline constexpr int kMaxMaterialParameters = 512;

template <typename T>
struct MaterialParameter {
  std::string name;
  T value{};
  int found = 0;
  bool missing = false;
  int slot = -1;  // texture parameters: the slot the device gave
};

template <typename T>
class MaterialParameterList {
 public:
  // Null when the list is full or the name is already present.
  MaterialParameter<T>* Add(const std::string& name) {
    if (int(entries_.size()) >= kMaxMaterialParameters || index_.count(name) != 0) return nullptr;
    index_[name] = int(entries_.size());
    entries_.push_back(MaterialParameter<T>{name});
    return &entries_.back();
  }
  MaterialParameter<T>* Find(const std::string& name) {
    auto it = index_.find(name);
    return it == index_.end() ? nullptr : &entries_[it->second];
  }
  void Clear() {
    entries_.clear();
    index_.clear();
  }
  std::vector<MaterialParameter<T>>& Entries() { return entries_; }
  const std::vector<MaterialParameter<T>>& Entries() const { return entries_; }

 private:
  std::vector<MaterialParameter<T>> entries_;
  std::map<std::string, int> index_;
};

struct MaterialParameterBlock {
  MaterialParameterList<bool> bools;
  MaterialParameterList<int> ints;
  MaterialParameterList<float> floats;
  MaterialParameterList<std::array<float, 4>> vectors;
  MaterialParameterList<std::array<float, 16>> matrices;
  MaterialParameterList<TextureBinding*> textures;  // bindings owned by the material
  void* committedShader = nullptr;
};

class Material : public Resource {
 public:
  Material();
  ~Material() override;

  void SetShaders(VertexShader* vs, PixelShader* ps, bool owned);
  void Apply();
  void CommitParameters();
  void End();

  int GetByteSize() const override;
  bool IsCreated() const override;

  VertexShader* GetVertexShader() const { return vs_; }
  PixelShader* GetPixelShader() const { return ps_; }
  // Block 0 is the vertex stage, 1 the pixel stage.
  MaterialParameterBlock& GetBlock(int stage) { return blocks_[stage]; }

 protected:
  void ReleaseForShutdown() override {}

 private:
  void ClearBlock(int stage);
  void CommitBlock(MaterialParameterBlock& block, ShaderStage* shader);

  VertexShader* vs_ = nullptr;
  bool vsOwned_ = false;
  PixelShader* ps_ = nullptr;
  bool psOwned_ = false;
  MaterialParameterBlock blocks_[2];
};

}  // namespace Quelm::RenderCore
