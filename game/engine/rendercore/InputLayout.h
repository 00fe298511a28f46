#pragma once
// Vertex declarations and the pool that shares one layout per distinct description.

#include <vector>

#include "game/engine/rendercore/RenderTypes.h"

namespace Quelm::RenderCore {

inline constexpr int kMaxLayoutElements = 64;
inline constexpr int kMaxStreams = 3;

class InputLayout {
 public:
  InputLayout() = default;
  ~InputLayout();

  bool Create(const VertexElement* elements);
  void Destroy();

  // Null when the layout has no elements.
  const VertexElement* GetElements() const { return elements_.empty() ? nullptr : elements_.data(); }
  int GetElementCount() const { return int(elements_.size()); }
  int GetStride(int stream) const { return stream >= 0 && stream < kMaxStreams ? strides_[stream] : 0; }
  int GetStreamCount() const { return streamCount_; }
  void* GetNativeObject() const { return native_; }
  void SetNativeObject(void* native) { native_ = native; }

  InputLayout(const InputLayout&) = delete;
  InputLayout& operator=(const InputLayout&) = delete;

 private:
  void Clear();

  std::vector<VertexElement> elements_;
  void* native_ = nullptr;
  int streamCount_ = 0;
  int strides_[kMaxStreams] = {0, 0, 0};
};

class InputLayoutPool {
 public:
  InputLayoutPool() = default;
  ~InputLayoutPool();

  InputLayout* GetLayout(const VertexElement* elements, int count);
  int GetLayoutCount() const { return int(entries_.size()); }
  // Gives every layout's native table back to the device (device shutdown).
  void ReleaseNativeTables();

  InputLayoutPool(const InputLayoutPool&) = delete;
  InputLayoutPool& operator=(const InputLayoutPool&) = delete;

 private:
  struct Entry {
    int count;
    VertexElement elements[kMaxLayoutElements];
    InputLayout* layout;
  };
  std::vector<Entry> entries_;
};

// The 32-bit key two elements compare by.
uint32_t VertexElementKey(const VertexElement& e);

}  // namespace Quelm::RenderCore
