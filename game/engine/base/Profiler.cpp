/*
 * Supplies the profiling clock, a pooled list and a pooled character trie, and adds elapsed time
 * to samples. Lists share one node pool and tries another, so a node freed by one container can be
 * reused by the next. Both hold plain item pointers and free only their own nodes, never the
 * items. A sample's start must come from the same clock that tlProfileSampleEnd reads.
 */
#include "game/engine/base/Profiler.h"

#include <memory>

#include "game/engine/base/Timer.h"

namespace Quelm::Base {

double SimpleProfiler::GetAbsoluteTime() {
    // The timer is built on the first call, which becomes the zero point until the host clock
    // moves to a new time line.
    static Timer clock;
    return clock.GetElapsedMs();
}

// ---- OC_List -----------------------------------------------------------------------------

const OC_List::Position OC_List::End = nullptr;

MemPool<OC_List::Node>& OC_List::Pool() {
    static MemPool<Node> pool;
    return pool;
}

void OC_List::PushBack(ProfilerItem* value) {
    Node* node = Pool().Alloc();
    node->value = value;
    node->prev = tail_;
    if (tail_)
        tail_->next = node;
    else
        head_ = node;
    tail_ = node;
    ++size_;
}

void OC_List::PushFront(ProfilerItem* value) {
    Node* node = Pool().Alloc();
    node->value = value;
    node->next = head_;
    if (head_)
        head_->prev = node;
    else
        tail_ = node;
    head_ = node;
    ++size_;
}

OC_List::Position OC_List::Erase(Position pos) {
    if (pos == End) return End;
    // next is read before the node goes back to the pool, since Free reuses its bytes as a
    // free-list link.
    Node* next = pos->next;
    if (pos->prev)
        pos->prev->next = next;
    else
        head_ = next;
    if (next)
        next->prev = pos->prev;
    else
        tail_ = pos->prev;
    Pool().Free(pos);
    --size_;
    return next;
}

void OC_List::Clear() {
    while (head_) Erase(head_);
}

// ---- OC_Trie -----------------------------------------------------------------------------

MemPool<OC_Trie::Node>& OC_Trie::Pool() {
    static MemPool<Node> pool;
    return pool;
}

bool OC_Trie::Insert(const std::string& name, ProfilerItem* value) {
    if (name.empty()) return false;
    // level points at the link that heads the current sibling chain, so a new node can go in front
    // whether that link is root_ or a parent's child.
    Node** level = &root_;
    Node* node = nullptr;
    for (char c : name) {
        node = *level;
        while (node && node->key != c) node = node->sibling;
        if (!node) {
            node = Pool().Alloc();
            node->key = c;
            node->sibling = *level;
            *level = node;
        }
        level = &node->child;
    }
    node->value = value;
    return true;
}

ProfilerItem* OC_Trie::Find(const std::string& name) const {
    if (name.empty()) return nullptr;
    Node* level = root_;
    Node* node = nullptr;
    for (char c : name) {
        node = level;
        while (node && node->key != c) node = node->sibling;
        if (!node) return nullptr;
        level = node->child;
    }
    // A prefix that was never inserted itself also ends here: with only "ab" stored, "a" finds a
    // node whose value is null.
    return node->value;
}

void OC_Trie::FreeNodes(Node* node) {
    while (node) {
        Node* sibling = node->sibling;
        // Recursion follows child links only, so its depth grows with the longest name and not
        // with the number of names.
        FreeNodes(node->child);
        Pool().Free(node);
        node = sibling;
    }
}

void OC_Trie::Clear() {
    FreeNodes(root_);
    root_ = nullptr;
}

} // namespace Quelm::Base

void tlProfileSampleEnd(TlProfileSample* sample) {
    if (!sample) return;
    const double d = Quelm::Base::SimpleProfiler::GetAbsoluteTime() - sample->start;
    if (sample->accumulator1) *sample->accumulator1 += d;
    if (sample->accumulator2) *sample->accumulator2 += d;
}
