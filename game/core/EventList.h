#pragma once
// The event list and its private heap: everything in a race that lives a while and acts
// every frame is a node with a callback in one doubly linked list, allocated with its extra
// data from a fixed first-fit heap with boundary tags, emptied wholesale when a race, demo
// or course load starts. Main thread only; no system allocation during a race.
#include <cstddef>
#include <cstdint>

struct EventNode;
using EventCallback = void (*)(EventNode* node, void* unused);

struct EventNode {
    void* children; // child blocks: each payload starts with its next pointer
    EventNode* previous;
    EventNode* next;
    EventCallback callback;
    const char* name;
};

constexpr size_t kEventHeapSize = 0x30000;
// Heap blocks: an 8-byte header holding the int32 size, the payload, an 8-byte trailer.
constexpr size_t kHeapHeaderSize = 8;
constexpr size_t kHeapBlockOverhead = 16;
// A free block's payload holds two list pointers, so no payload may be smaller.
constexpr size_t kHeapMinPayload = 2 * sizeof(void*);

// The game's heap buffer, handed to init_event_heap each time it is made again.
extern uint8_t g_EventHeapBuffer[kEventHeapSize];

extern EventNode* event_head;
extern EventNode* event_tail;
extern EventNode* event_cursor;

void init_event_heap(void* buffer, size_t size);
void* event_heap_alloc(size_t size);
void event_heap_free(void* payload);

EventNode* set_event(size_t size, EventCallback callback);
EventNode* set_event_next(size_t size, EventCallback callback, EventNode* after);
void kill_event(EventNode* node);
void kill_all_events();
void exec_events();

// Whatever keeps pointers into event blocks beyond the list (the collision pool) must drop
// them when every event ends at once: kill_all_events calls this after freeing the blocks.
// One listener; null for none.
void set_all_events_killed_listener(void (*listener)());
// True when p lies inside the heap's blocks.
bool event_heap_owns(const void* p);

// Makes the heap again over the game's buffer and empties the list.
void reset_event_heap();

// The heap as a walk of its blocks, for tests and tools: calls visit(payload, size, inUse)
// for each block from the buffer start; false when a tag is inconsistent.
bool event_heap_walk(void (*visit)(void* context, void* payload, int32_t size, bool inUse), void* context);
// Free blocks in list order.
int event_heap_free_count();
