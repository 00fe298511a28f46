/*
 * Checks the small system services: named values, memory figures, the mutex, the thread wrapper
 * and the profiler's list and trie. The mutex and thread tests start real threads. List nodes come
 * from a pool that outlives a single list, so the block counts depend on how many nodes were taken
 * before.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "game/engine/base/Mutex.h"
#include "game/engine/base/Profiler.h"
#include "game/engine/base/SystemServices.h"
#include "game/engine/base/Thread.h"

using namespace Quelm::Base;

TEST(SystemServices, NamedValuesAreZero) {
    EXPECT_EQ(GetNamedValue(nullptr), 0);
    EXPECT_EQ(GetNamedValue("Instance"), 0);
    EXPECT_EQ(GetNamedValue("Wnd"), 0);
    EXPECT_EQ(GetNamedValue("Instance"), 0);
}

TEST(SystemServices, MemoryStatusComesFromTheSystem) {
    MemoryStatus status{1, 2, 3};
    ASSERT_EQ(GetMemoryStatus(&status), 1);
    // Both factors are widened to 64 bits before multiplying, since the byte count can exceed 32
    // bits.
    const uint64_t total =
        static_cast<uint64_t>(sysconf(_SC_PHYS_PAGES)) * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    EXPECT_EQ(status.physicalMB, total / 1048576u);
    EXPECT_GT(status.physicalMB, 0u);
    EXPECT_LE(status.freeMB, status.physicalMB);
    EXPECT_LE(status.residentMB, status.physicalMB);
    EXPECT_EQ(GetMemoryStatus(nullptr), 0);
}

TEST(Mutex, GuardsAQueueAcrossThreads) {
    Mutex* mutex = nullptr;
    Mutex::Create(&mutex);
    ASSERT_NE(mutex, nullptr);
    std::vector<int> queue;
    auto producer = [&](int base) {
        for (int i = 0; i < 2000; ++i) {
            mutex->Lock();
            queue.push_back(base + i);
            mutex->Unlock();
        }
    };
    // Each thread pushes 2000 values. Unlocked, pushes running at the same time could lose values
    // or damage the vector.
    std::thread a(producer, 0), b(producer, 10000);
    a.join();
    b.join();
    EXPECT_EQ(queue.size(), 4000u);
    Mutex::Destroy(mutex);
    Mutex::Destroy(nullptr);
}

namespace {

class CountingRunnable : public Runnable {
public:
    void Run() override { ++runs; }
    std::atomic<int> runs{0};
};

} // namespace

TEST(Thread, EntryObjectRunsTheRunnable) {
    CountingRunnable body;
    Thread thread(&body);
    ASSERT_TRUE(thread.Start());
    thread.Join();
    EXPECT_EQ(body.runs, 1);
    // Called directly, ThreadFunc runs the body on the calling thread, so the count is 2 without a
    // Join.
    ThreadMainFunc(&thread).ThreadFunc();
    EXPECT_EQ(body.runs, 2);
    Thread empty(nullptr);
    // A thread without a runnable and a null thread must both do nothing.
    ThreadMainFunc(&empty).ThreadFunc();
    ThreadMainFunc(nullptr).ThreadFunc();
}

TEST(ProfilerContainers, NodesComeFromPooledBlocks) {
    ProfilerItem a{"a"}, b{"b"}, c{"c"};
    OC_List list;
    list.PushBack(&a);
    list.PushBack(&b);
    list.PushFront(&c);
    std::vector<ProfilerItem*> order;
    for (auto pos = list.Begin(); pos != OC_List::End; pos = OC_List::Next(pos)) order.push_back(pos->value);
    EXPECT_EQ(order, (std::vector<ProfilerItem*>{&c, &a, &b}));
    // Erase returns the node after the removed one: c goes, a follows.
    EXPECT_EQ(list.Erase(list.Begin())->value, &a);
    EXPECT_EQ(list.Size(), 2u);
    EXPECT_EQ(OC_List::Pool().BlockCount(), 1u);
    // With the two nodes left this makes 602, more than one block holds and no more than two do.
    for (int i = 0; i < 600; ++i) list.PushBack(&a);
    EXPECT_EQ(OC_List::Pool().BlockCount(), 2u);
    list.Clear();
    EXPECT_EQ(list.Size(), 0u);

    OC_Trie trie;
    EXPECT_TRUE(trie.Insert("model", &a));
    // This key is a prefix of the one before, so a node in the middle of a path carries a value as
    // well. "mod" ends on a node without one and "models" runs off the path; both find nothing.
    EXPECT_TRUE(trie.Insert("mode", &b));
    EXPECT_TRUE(trie.Insert("sprite", &c));
    EXPECT_FALSE(trie.Insert("", &c));
    EXPECT_EQ(trie.Find("model"), &a);
    EXPECT_EQ(trie.Find("mode"), &b);
    EXPECT_EQ(trie.Find("mod"), nullptr);
    EXPECT_EQ(trie.Find("models"), nullptr);
    // Inserting a key again replaces its value and still returns true.
    EXPECT_TRUE(trie.Insert("mode", &c));
    EXPECT_EQ(trie.Find("mode"), &c);
}
