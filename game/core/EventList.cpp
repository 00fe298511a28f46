/*
 * Keeps a doubly linked list of callbacks that are run in order, with their storage cut from one
 * fixed buffer. Each heap block carries its size at both ends, negative while in use and positive
 * while free, so a freed block can find and join its neighbours without a search. Free blocks form
 * a second list whose links lie in their own payloads. init_event_heap must run before an event
 * can be made; until then allocation returns null.
 */
#include "game/core/EventList.h"

#include <algorithm>
#include <cstring>
#include <new>

alignas(16) uint8_t g_EventHeapBuffer[kEventHeapSize];

EventNode* event_head = nullptr;
EventNode* event_tail = nullptr;
EventNode* event_cursor = nullptr;

namespace {

uint8_t* heap_start = nullptr;
uint8_t* heap_end_marker = nullptr; // the last block's trailer
uint8_t* free_head = nullptr;       // block start of the most recently freed block
void (*all_killed_listener)() = nullptr;

// Tags and links are read and written bytewise: the heap is raw storage.
int32_t ReadTag(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
void WriteTag(uint8_t* p, int32_t v) { std::memcpy(p, &v, sizeof v); }
uint8_t* ReadLink(const uint8_t* p) {
    uint8_t* v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
void WriteLink(uint8_t* p, uint8_t* v) { std::memcpy(p, &v, sizeof v); }

// A block: header at b, payload at b + 8, trailer at b + 8 + size.
uint8_t* Payload(uint8_t* block) { return block + kHeapHeaderSize; }
uint8_t* Trailer(uint8_t* block, int32_t size) { return block + kHeapHeaderSize + size; }
uint8_t* PrevFree(uint8_t* block) { return ReadLink(Payload(block)); }
uint8_t* NextFree(uint8_t* block) { return ReadLink(Payload(block) + sizeof(void*)); }
void SetPrevFree(uint8_t* block, uint8_t* v) { WriteLink(Payload(block), v); }
void SetNextFree(uint8_t* block, uint8_t* v) { WriteLink(Payload(block) + sizeof(void*), v); }

// Positive tags mean free. The trailer stores size + 8 so that event_heap_free can step from it
// straight back to the header: a block of size 40 has 40 in front and 48 behind.
void MarkFree(uint8_t* block, int32_t size) {
    WriteTag(block, size);
    WriteTag(Trailer(block, size), size + int32_t(kHeapHeaderSize));
}

// The block's own links are left stale, so the caller must push it again or tag it as used.
void Unlink(uint8_t* block) {
    uint8_t* prev = PrevFree(block);
    uint8_t* next = NextFree(block);
    if (prev) {
        SetNextFree(prev, next);
    } else {
        free_head = next;
    }
    if (next) SetPrevFree(next, prev);
}

void PushFree(uint8_t* block) {
    SetPrevFree(block, nullptr);
    SetNextFree(block, free_head);
    if (free_head) SetPrevFree(free_head, block);
    free_head = block;
}

// The next pointer has to be read before the free, because event_heap_free writes its list links
// over the start of the payload. Only this one chain is released; pointers held elsewhere in a
// child are not followed.
void FreeChildren(EventNode* node) {
    void* child = node->children;
    while (child) {
        void* next;
        std::memcpy(&next, child, sizeof next);
        event_heap_free(child);
        child = next;
    }
    node->children = nullptr;
}

const char kSetEventName[] = "set_event     ";
const char kSetEventNextName[] = "set_event_next";

EventNode* NewNode(size_t size, EventCallback callback, const char* name) {
    // A request smaller than EventNode is raised so that the node fits. Only the EventNode part is
    // cleared; extra data behind it may hold bytes of an earlier block and must be set by the
    // caller.
    void* payload = event_heap_alloc(std::max(size, sizeof(EventNode)));
    if (!payload) return nullptr;
    auto* node = new (payload) EventNode{};
    node->callback = callback;
    node->name = name;
    return node;
}

} // namespace

// Drops the old list and blocks without visiting them and turns the buffer into one free block.
// The size is rounded down to a multiple of 8 and 16 bytes go to the tags, so 0x30000 bytes give a
// payload of 196592. With a null or too small buffer the free list stays empty and allocations
// fail.
void init_event_heap(void* buffer, size_t size) {
    event_head = event_tail = event_cursor = nullptr;
    const size_t n = size & ~size_t(7);
    heap_start = static_cast<uint8_t*>(buffer);
    if (!heap_start || n < kHeapBlockOverhead + kHeapMinPayload) {
        heap_start = heap_end_marker = free_head = nullptr;
        return;
    }
    const int32_t blockSize = int32_t(n - kHeapBlockOverhead);
    MarkFree(heap_start, blockSize);
    heap_end_marker = heap_start + n - kHeapHeaderSize;
    free_head = nullptr;
    PushFree(heap_start);
}

void* event_heap_alloc(size_t size) {
    // Refusing large sizes before the rounding keeps the int32_t conversion below from
    // overflowing.
    if (size > kEventHeapSize) return nullptr;
    // The smallest payload must hold both free-list links once the block is freed again,
    // or the links would run over the block's own trailer.
    const int32_t r = int32_t((std::max(size, kHeapMinPayload) + 7) & ~size_t(7));
    uint8_t* block = free_head;
    while (block && ReadTag(block) < r) block = NextFree(block);
    if (!block) return nullptr;
    const int32_t size0 = ReadTag(block);
    uint8_t* taken;
    int32_t takenSize;
    // A remainder must have room for two tags and both links, or the whole block goes out. With
    // 8-byte pointers and r = 40, a block of 64 is below 72 and is handed out whole, while one of
    // 200 is split into a free 144 and a used 40.
    if (size0 < r + int32_t(kHeapBlockOverhead + kHeapMinPayload)) {
        Unlink(block);
        taken = block;
        takenSize = size0;
    } else {
        // Keep the lower part free in its place in the list; hand out the upper end.
        const int32_t rest = size0 - (r + int32_t(kHeapBlockOverhead));
        MarkFree(block, rest);
        taken = Trailer(block, rest) + kHeapHeaderSize;
        takenSize = r;
    }
    WriteTag(taken, -takenSize);
    WriteTag(Trailer(taken, takenSize), -takenSize - int32_t(kHeapHeaderSize));
    // Clears just the first 8 bytes, so a new child block starts with a null next pointer.
    std::memset(Payload(taken), 0, 8);
    return Payload(taken);
}

void event_heap_free(void* payload) {
    if (!payload) return;
    uint8_t* block = static_cast<uint8_t*>(payload) - kHeapHeaderSize;
    int32_t size = -ReadTag(block);
    // The lowest block has no trailer in front of it; looking further down would read outside the
    // buffer.
    if (block != heap_start) {
        const int32_t below = ReadTag(block - kHeapHeaderSize);
        if (below >= 0) {
            // The trailer holds size + 8: the distance from it back to its block's start.
            uint8_t* lower = block - kHeapHeaderSize - below;
            Unlink(lower);
            // Joining also wins back two tags: a free 144 below a freed 40 gives 200.
            size += ReadTag(lower) + int32_t(kHeapBlockOverhead);
            block = lower;
        }
    }
    uint8_t* trailer = Trailer(block, size);
    if (trailer != heap_end_marker) {
        uint8_t* upper = trailer + kHeapHeaderSize;
        const int32_t upperSize = ReadTag(upper);
        if (upperSize >= 0) {
            Unlink(upper);
            size += upperSize + int32_t(kHeapBlockOverhead);
        }
    }
    // Both neighbours are now in use or absent, so two free blocks never lie side by side.
    MarkFree(block, size);
    PushFree(block);
}

EventNode* set_event(size_t size, EventCallback callback) {
    EventNode* node = NewNode(size, callback, kSetEventName);
    if (!node) return nullptr;
    node->previous = event_tail;
    if (event_tail) {
        event_tail->next = node;
    } else {
        event_head = node;
    }
    event_tail = node;
    return node;
}

// A node inserted behind the running one waits for the next pass, since exec_events has already
// moved its cursor beyond that place.
EventNode* set_event_next(size_t size, EventCallback callback, EventNode* after) {
    if (!after) return set_event(size, callback);
    EventNode* node = NewNode(size, callback, kSetEventNextName);
    if (!node) return nullptr;
    node->previous = after;
    node->next = after->next;
    if (after->next) {
        after->next->previous = node;
    } else {
        event_tail = node;
    }
    after->next = node;
    return node;
}

void kill_event(EventNode* node) {
    if (!node) return;
    if (node->next) {
        node->next->previous = node->previous;
    } else {
        event_tail = node->previous;
    }
    if (node->previous) {
        node->previous->next = node->next;
    } else {
        event_head = node->next;
    }
    // If this node was due next in exec_events, the cursor moves on so that the loop does not read
    // a freed block.
    if (event_cursor == node) event_cursor = node->next;
    FreeChildren(node);
    event_heap_free(node);
}

void kill_all_events() {
    EventNode* node = event_head;
    while (node) {
        EventNode* next = node->next;
        FreeChildren(node);
        event_heap_free(node);
        node = next;
    }
    // Clearing the cursor also ends a pass of exec_events that is still running when a callback
    // kills everything.
    event_head = event_tail = event_cursor = nullptr;
    if (all_killed_listener) all_killed_listener();
}

void set_all_events_killed_listener(void (*listener)()) { all_killed_listener = listener; }

// Compares the addresses as integers, because p may point into an unrelated object. The range
// includes the tags between payloads but not the last trailer.
bool event_heap_owns(const void* p) {
    const auto at = reinterpret_cast<uintptr_t>(p);
    return heap_start != nullptr && at >= reinterpret_cast<uintptr_t>(heap_start) &&
           at < reinterpret_cast<uintptr_t>(heap_end_marker);
}

void exec_events() {
    event_cursor = event_head;
    while (event_cursor) {
        EventNode* node = event_cursor;
        // Stepping on before the call lets a callback kill its own node. A node appended by
        // set_event still runs in this pass, unless the last node added it, as the cursor is then
        // already null.
        event_cursor = node->next;
        if (node->callback) node->callback(node, nullptr);
    }
}

void reset_event_heap() {
    init_event_heap(g_EventHeapBuffer, kEventHeapSize);
    // The list is already empty here, so nothing is freed; the call serves to tell the listener.
    kill_all_events();
}

bool event_heap_walk(void (*visit)(void* context, void* payload, int32_t size, bool inUse), void* context) {
    if (!heap_start) return true;
    uint8_t* block = heap_start;
    for (;;) {
        const int32_t tag = ReadTag(block);
        const bool inUse = tag < 0;
        const int32_t size = inUse ? -tag : tag;
        // A zero size would not be a valid block, and the bounds test comes before the trailer is
        // read, so a damaged size cannot lead the walk out of the buffer.
        if (size <= 0 || block + kHeapBlockOverhead + size > heap_end_marker + kHeapHeaderSize) return false;
        const int32_t trailer = ReadTag(Trailer(block, size));
        if (trailer != (inUse ? -size - int32_t(kHeapHeaderSize) : size + int32_t(kHeapHeaderSize))) return false;
        if (visit) visit(context, Payload(block), size, inUse);
        if (Trailer(block, size) == heap_end_marker) return true;
        block = Trailer(block, size) + kHeapHeaderSize;
    }
}

int event_heap_free_count() {
    int count = 0;
    for (uint8_t* block = free_head; block; block = NextFree(block)) ++count;
    return count;
}
