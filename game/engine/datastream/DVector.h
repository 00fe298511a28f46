#pragma once
// A list node: every XML item below it makes one new element of type T, so repeated
// elements of a parent become the list's entries. The vector owns its elements.
#include <cstdint>
#include <string>
#include <vector>

#include "game/engine/datastream/DataNode.h"

namespace Quelm::DataStream {

template <class T>
class DVector : public DataNode {
public:
    DVector() : DataNode(NODE_VECTOR) { SetName("Vector"); }
    ~DVector() override { Clear(); }

    std::string ToString() const override { return FormatInt(static_cast<int>(elements_.size())); }

    // Each occurrence of the list's element in the XML starts the list afresh, so a
    // repeated list element keeps only the entries of its last occurrence.
    void FromString(const std::string&) override { Clear(); }

    DataNode* FindChild(const std::string& name) override {
        T* element = new T();
        element->SetName(name);
        Append(element);
        return element;
    }

    // Only the count is stored; the entries are rebuilt with default values on Read.
    int Write(ByteStream* writer) const override {
        int32_t count = static_cast<int32_t>(elements_.size());
        return writer->Write(&count, sizeof count);
    }

    // The byte form carries only the count, so nothing else in the stream can vouch for it;
    // a damaged count beyond any list the data holds is refused (0, the vector kept as it
    // was) instead of building millions of elements.
    static constexpr int32_t kMaxReadCount = 65536;

    int Read(ByteStream* reader) override {
        int32_t count = 0;
        int result = reader->Read(&count, sizeof count);
        if (!result) return result;
        if (count > kMaxReadCount) return 0;
        Clear();
        for (int32_t i = 0; i < count; ++i) Append(new T());
        return result;
    }

    // Null is ignored. With an item name the element is renamed to it; otherwise it
    // keeps the name it was given.
    void Append(T* element) {
        if (element == nullptr) return;
        elements_.push_back(element);
        if (!itemName_.empty()) {
            AddChild(itemName_, element, -1);
        } else {
            InsertChild(element, -1);
        }
    }

    void Clear() {
        for (T* element : elements_) delete element;
        elements_.clear();
        ClearChildren();
    }

    void SetItemName(const std::string& name) { itemName_ = name; }
    const std::string& GetItemName() const { return itemName_; }

    int Size() const { return static_cast<int>(elements_.size()); }
    bool Empty() const { return elements_.empty(); }
    T* operator[](int index) const { return elements_[static_cast<size_t>(index)]; }
    T* At(int index) const {
        if (index < 0 || index >= Size()) return nullptr;
        return elements_[static_cast<size_t>(index)];
    }
    typename std::vector<T*>::const_iterator begin() const { return elements_.begin(); }
    typename std::vector<T*>::const_iterator end() const { return elements_.end(); }

private:
    std::vector<T*> elements_;
    std::string itemName_;
};

} // namespace Quelm::DataStream
