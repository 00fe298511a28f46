#pragma once
// The profiler's absolute clock, its sample accumulator and the node pools of its
// containers. No profiler items are created on this platform, so the pools stay empty.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Quelm::Base {

class SimpleProfiler {
public:
    // Milliseconds since the first call.
    static double GetAbsoluteTime();
};

struct ProfilerItem {
    std::string name;
    double totalMs = 0.0;
    uint32_t calls = 0;
};

// Hands out fixed-size nodes from blocks of 512; every block is freed when the pool dies.
template <typename Node>
class MemPool {
public:
    static constexpr size_t kBlockNodes = 512;

    MemPool() = default;
    ~MemPool() {
        for (Node* block : blocks_) ::operator delete(block);
    }
    MemPool(const MemPool&) = delete;
    MemPool& operator=(const MemPool&) = delete;

    Node* Alloc() {
        if (!free_) Grow();
        Slot* s = free_;
        free_ = s->next;
        return new (static_cast<void*>(s)) Node();
    }
    void Free(Node* node) {
        if (!node) return;
        node->~Node();
        Slot* s = reinterpret_cast<Slot*>(node);
        s->next = free_;
        free_ = s;
    }
    size_t BlockCount() const { return blocks_.size(); }

private:
    union Slot {
        Slot* next;
        alignas(Node) unsigned char bytes[sizeof(Node)];
    };
    void Grow() {
        Slot* block = static_cast<Slot*>(::operator new(sizeof(Slot) * kBlockNodes));
        blocks_.push_back(reinterpret_cast<Node*>(block));
        for (size_t i = kBlockNodes; i-- > 0;) {
            block[i].next = free_;
            free_ = &block[i];
        }
    }
    std::vector<Node*> blocks_;
    Slot* free_ = nullptr;
};

// A doubly linked list of item pointers with nodes from one static pool.
class OC_List {
public:
    struct Node {
        ProfilerItem* value = nullptr;
        Node* prev = nullptr;
        Node* next = nullptr;
    };
    using Position = Node*;
    // The position past the last node.
    static const Position End;

    OC_List() = default;
    ~OC_List() { Clear(); }
    OC_List(const OC_List&) = delete;
    OC_List& operator=(const OC_List&) = delete;

    void PushBack(ProfilerItem* value);
    void PushFront(ProfilerItem* value);
    // Removes the node at pos; returns the next position.
    Position Erase(Position pos);
    void Clear();
    Position Begin() const { return head_; }
    static Position Next(Position pos) { return pos ? pos->next : End; }
    size_t Size() const { return size_; }

    static MemPool<Node>& Pool();

private:
    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    size_t size_ = 0;
};

// A character trie from names to item pointers with nodes from one static pool.
class OC_Trie {
public:
    struct Node {
        char key = 0;
        ProfilerItem* value = nullptr;
        Node* child = nullptr;
        Node* sibling = nullptr;
    };

    OC_Trie() = default;
    ~OC_Trie() { Clear(); }
    OC_Trie(const OC_Trie&) = delete;
    OC_Trie& operator=(const OC_Trie&) = delete;

    // Sets (or replaces) the value of name; an empty name is refused.
    bool Insert(const std::string& name, ProfilerItem* value);
    ProfilerItem* Find(const std::string& name) const;
    void Clear();

    static MemPool<Node>& Pool();

private:
    void FreeNodes(Node* node);
    Node* root_ = nullptr;
};

} // namespace Quelm::Base

// Started at SimpleProfiler::GetAbsoluteTime(); either accumulator may be null.
struct TlProfileSample {
    double* accumulator1;
    double* accumulator2;
    double start;
};

// Adds the time since the sample's start to each accumulator that is not null.
void tlProfileSampleEnd(TlProfileSample* sample);
