/*
 * Turns vertex declarations into layouts and shares one layout among equal declarations. A pool
 * lookup compares packed element keys; on a miss the new layout copies the elements, adds up each
 * stream's stride and asks the device for a native table. The pool owns its layouts, so callers
 * only borrow the pointers.
 */
#include "game/engine/rendercore/InputLayout.h"

#include <algorithm>

#include "game/engine/rendercore/RenderDevice.h"

namespace Quelm::RenderCore {

// Fields are added without masks, so keys stay distinct only while offset is below 1024 and the
// four fields after it below 32. Stream 1, offset 12, type 2 and zeros elsewhere give 0x40C10000.
uint32_t VertexElementKey(const VertexElement& e) {
  return (uint32_t(e.stream) << 30) + (uint32_t(e.offset) << 20) + (uint32_t(e.type) << 15) +
         (uint32_t(e.method) << 10) + (uint32_t(e.usage) << 5) + uint32_t(e.usageIndex);
}

InputLayout::~InputLayout() { Destroy(); }

void InputLayout::Clear() {
  elements_.clear();
  std::fill(std::begin(strides_), std::end(strides_), 0);
  streamCount_ = 0;
}

bool InputLayout::Create(const VertexElement* elements) {
  if (elements == nullptr) return false;
  if (native_ != nullptr) Destroy();
  Clear();
  for (int i = 0; i < kMaxLayoutElements; ++i) {
    const VertexElement& e = elements[i];
    elements_.push_back(e);
    // The end element is already stored here, so the element count includes it.
    if (IsEndElement(e)) break;
    if (e.stream >= 0 && e.stream < kMaxStreams) strides_[e.stream] += DeclTypeSize(e.type);
  }
  // Counts the streams in use, not the highest index: data in streams 0 and 2 gives 2.
  for (int s : strides_)
    if (s > 0) ++streamCount_;
  RenderDevice* device = GetRenderDevice();
  if (device == nullptr || !device->CreateInputLayout(this, elements_.data())) {
    Clear();
    return false;
  }
  return true;
}

void InputLayout::Destroy() {
  Clear();
  if (native_ != nullptr) {
    if (RenderDevice* device = GetRenderDevice()) device->DestroyInputLayout(this);
    native_ = nullptr;
  }
}

InputLayoutPool::~InputLayoutPool() {
  for (Entry& e : entries_) delete e.layout;
}

void InputLayoutPool::ReleaseNativeTables() {
  for (Entry& e : entries_) e.layout->Destroy();
}

InputLayout* InputLayoutPool::GetLayout(const VertexElement* elements, int count) {
  if (elements == nullptr) return nullptr;
  int n = std::clamp(count, 0, kMaxLayoutElements);
  for (Entry& entry : entries_) {
    if (entry.count != count) continue;
    bool equal = true;
    for (int i = 0; i < n && equal; ++i) equal = VertexElementKey(entry.elements[i]) == VertexElementKey(elements[i]);
    if (equal) return entry.layout;
  }
  Entry entry{};
  entry.count = count;
  std::copy(elements, elements + n, entry.elements);
  entry.layout = new InputLayout();
  entry.layout->Create(elements);
  entries_.push_back(entry);
  return entry.layout;
}

}  // namespace Quelm::RenderCore
