// The private heap's block rules and the event list's run order, read back through the
// heap's own walk of its boundary tags.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/EventList.h"

namespace {

// One block as the heap's walk reports it: its payload size as a positive number and whether it is
// taken. The tests compare whole lists of these in address order, lowest first, so a wrong split,
// a missed merge or a lost block shows up as a different list. The 16 bytes of tags around a
// payload are not counted in size, which is why an untouched heap reads as one free block of
// kEventHeapSize - 16.
struct Block {
    int32_t size;
    bool inUse;
    bool operator==(const Block& o) const { return size == o.size && inUse == o.inUse; }
};

// The lambda captures nothing and reaches the vector through the context pointer. A broken tag
// fails the test with EXPECT, not ASSERT, so the blocks gathered so far still come back; calling
// Blocks() and dropping the result is therefore a check of the tags alone.
std::vector<Block> Blocks() {
    std::vector<Block> blocks;
    const bool consistent = event_heap_walk(
        [](void* context, void*, int32_t size, bool inUse) {
            static_cast<std::vector<Block>*>(context)->push_back({size, inUse});
        },
        &blocks);
    EXPECT_TRUE(consistent) << "a boundary tag is broken";
    return blocks;
}

// Takes the payload of a block in use. Its header holds the size negated, so a tag of -24 gives
// 24; on a freed block the sign would come out wrong.
int32_t BlockSize(void* payload) {
    int32_t tag;
    std::memcpy(&tag, static_cast<uint8_t*>(payload) - kHeapHeaderSize, sizeof tag);
    return -tag;
}

class EventHeapTest : public ::testing::Test {
protected:
    // Heap and event list are globals, so they are reset on both sides of a test. The reset in
    // TearDown matters to a test that has moved the heap into a buffer of its own.
    void SetUp() override { reset_event_heap(); }
    void TearDown() override { reset_event_heap(); }
};

TEST_F(EventHeapTest, AFreshHeapIsOneFreeBlock) {
    EXPECT_EQ(std::vector<Block>({{int32_t(kEventHeapSize - 16), false}}), Blocks());
    // One byte above the largest payload must fail, while the exact size takes the whole heap and
    // leaves no free block, so that even a request for 1 byte then fails.
    EXPECT_EQ(nullptr, event_heap_alloc(kEventHeapSize - 15));
    void* all = event_heap_alloc(kEventHeapSize - 16);
    ASSERT_NE(nullptr, all);
    EXPECT_EQ(std::vector<Block>({{int32_t(kEventHeapSize - 16), true}}), Blocks());
    EXPECT_EQ(nullptr, event_heap_alloc(1));
    event_heap_free(all);
    EXPECT_EQ(std::vector<Block>({{int32_t(kEventHeapSize - 16), false}}), Blocks());
}

TEST_F(EventHeapTest, RequestSizesRoundUpToAPayloadThatHoldsTheFreeLinks) {
    // Sizes go up to the next multiple of 8 with a floor of 16: 17 becomes 24 and 100 becomes 104,
    // while 0 and 1 both take 16. The floor is the room the free list needs for its links once the
    // block is freed.
    struct Case {
        size_t request;
        int32_t taken;
    } cases[] = {{0, 16}, {1, 16}, {8, 16}, {16, 16}, {17, 24}, {24, 24}, {100, 104}};
    for (const Case& c : cases) {
        void* p = event_heap_alloc(c.request);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(c.taken, BlockSize(p)) << "request " << c.request;
        event_heap_free(p);
    }
    // A node size below sizeof(EventNode) is raised to it, so asking for 10 bytes still gives a
    // complete node of 40.
    EventNode* node = set_event(10, nullptr);
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(int32_t(sizeof(EventNode)), BlockSize(node));
    EXPECT_EQ(40, BlockSize(node));
}

TEST_F(EventHeapTest, SmallBlocksFreedNextToEachOtherKeepTheirTags) {
    // Eight- and sixteen-byte requests side by side: freeing one writes its free-list links
    // into its payload, which must not reach the neighbour's tags.
    std::vector<void*> blocks;
    for (size_t request : {8, 16, 8, 16, 8}) blocks.push_back(event_heap_alloc(request));
    // Blocks 1 and 3 have taken neighbours on both sides, so nothing merges and their links stay
    // in the smallest payload there is. The walk after each free would meet an overwritten tag.
    for (size_t i : {1, 3}) {
        event_heap_free(blocks[i]);
        Blocks();
    }
    // Blocks are cut from the upper end, so block 0 lies highest and block 4 borders the free
    // rest. Freeing 0 joins it to 1, freeing 4 joins 3 and the rest, and 2 then closes the gap
    // between the two free runs.
    for (size_t i : {0, 4, 2}) event_heap_free(blocks[i]);
    EXPECT_EQ(std::vector<Block>({{int32_t(kEventHeapSize - 16), false}}), Blocks());
}

TEST_F(EventHeapTest, FirstFitTakesTheUpperEndAndSplitsOnlyWhenAFreeBlockRemains) {
    // A heap of exactly one block of r + 24: taken whole.
    alignas(16) static uint8_t small[1024];
    // The split rule in numbers: a remainder must pay 16 bytes for its own tags and still hold a
    // payload of 16. Of r + 24 only 8 would be left after the tags, so the caller gets all 88
    // bytes; of r + 32 exactly 16 are left.
    const int32_t r = 64;
    init_event_heap(small, size_t(r + 24 + 16));
    void* whole = event_heap_alloc(size_t(r));
    ASSERT_NE(nullptr, whole);
    EXPECT_EQ(r + 24, BlockSize(whole));
    EXPECT_EQ(std::vector<Block>({{r + 24, true}}), Blocks());

    // One block of r + 32: split, a free block of 16 stays below.
    init_event_heap(small, size_t(r + 32 + 16));
    void* split = event_heap_alloc(size_t(r));
    ASSERT_NE(nullptr, split);
    EXPECT_EQ(r, BlockSize(split));
    EXPECT_EQ(std::vector<Block>({{16, false}, {r, true}}), Blocks());
    // The free block below takes 16 bytes of payload and 16 of tags, so the taken block's header
    // starts at offset 32 and its payload follows that header.
    EXPECT_EQ(small + 16 + 16 + kHeapHeaderSize, split);

    // First fit walks the free list from the most recently freed block.
    reset_event_heap();
    // The two small blocks keep a and b from merging with each other or with the rest of the heap
    // once they are freed.
    void* a = event_heap_alloc(200);
    void* keep1 = event_heap_alloc(8);
    void* b = event_heap_alloc(100);
    void* keep2 = event_heap_alloc(8);
    event_heap_free(a);
    event_heap_free(b);
    // b holds 104 bytes, and the 8 over are too few to split off, so the same address comes back.
    // A split would have returned an address further up.
    EXPECT_EQ(b, event_heap_alloc(96)) << "the last freed block fits first";
    EXPECT_EQ(a, event_heap_alloc(200));
    (void)keep1;
    (void)keep2;
}

TEST_F(EventHeapTest, FreeingThreeNeighboursInAnyOrderMergesThem) {
    // next_permutation needs the sorted start to run through the six orders of freeing; the heap
    // is remade for each.
    std::vector<int> order = {0, 1, 2};
    do {
        reset_event_heap();
        void* blocks[3] = {event_heap_alloc(40), event_heap_alloc(64), event_heap_alloc(24)};
        void* fence = event_heap_alloc(8); // keeps them apart from the rest of the heap
        const int32_t sum = BlockSize(blocks[0]) + BlockSize(blocks[1]) + BlockSize(blocks[2]);
        for (int i : order) event_heap_free(blocks[i]);
        const std::vector<Block> blocksNow = Blocks();
        ASSERT_EQ(3u, blocksNow.size());
        // The walk gives the free rest, the fence and then the merged block at the top. Two inner
        // borders vanish, each giving back 16 bytes of tags: 40 + 64 + 24 + 32 = 160.
        EXPECT_EQ((Block{sum + 32, false}), blocksNow[2]) << order[0] << order[1] << order[2];
        EXPECT_EQ(2, event_heap_free_count());
        event_heap_free(fence);
        EXPECT_EQ(std::vector<Block>({{int32_t(kEventHeapSize - 16), false}}), Blocks());
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(EventHeapTest, ExhaustionFailsAndEverythingComesBack) {
    std::vector<void*> taken;
    while (void* p = event_heap_alloc(1000)) taken.push_back(p);
    EXPECT_GT(taken.size(), 190u);
    EXPECT_EQ(nullptr, set_event(1000, nullptr));
    // Freeing every second block first leaves free blocks apart from each other, so the second
    // round has to merge on both sides.
    std::reverse(taken.begin(), taken.end());
    for (size_t i = 0; i < taken.size(); i += 2) event_heap_free(taken[i]);
    for (size_t i = 1; i < taken.size(); i += 2) event_heap_free(taken[i]);
    EXPECT_EQ(std::vector<Block>({{int32_t(kEventHeapSize - 16), false}}), Blocks());
    // Null is accepted by both calls and does nothing.
    event_heap_free(nullptr);
    kill_event(nullptr);
}

// ---- The event list

std::vector<std::string> g_ran;
EventNode* g_nodes[8];
// Turns a node into its slot number, so the expected run orders can be written as digits. It only
// compares addresses and does not read the node; -1 means the node is in no slot.
int NodeIndex(EventNode* node) {
    for (int i = 0; i < 8; ++i) {
        if (g_nodes[i] == node) return i;
    }
    return -1;
}
void Record(EventNode* node, void*) { g_ran.push_back(std::to_string(NodeIndex(node))); }

class EventListTest : public EventHeapTest {
protected:
    void SetUp() override {
        EventHeapTest::SetUp();
        g_ran.clear();
        // Clears the pointers left by the test before, whose nodes went with the heap reset.
        for (auto& node : g_nodes) node = nullptr;
    }
    // set_event appends at the tail, so slot numbers match list order.
    void Make(int count, EventCallback callback = Record) {
        for (int i = 0; i < count; ++i) g_nodes[i] = set_event(48, callback);
    }
};

TEST_F(EventListTest, NodesRunInListOrderAndNamesSayWhoMadeThem) {
    Make(3);
    // Inserted behind node 0, node 3 runs second although it was made last. A node inserted behind
    // the tail must also move event_tail, as the last check shows.
    g_nodes[3] = set_event_next(48, Record, g_nodes[0]);
    exec_events();
    EXPECT_EQ(std::vector<std::string>({"0", "3", "1", "2"}), g_ran);
    // The shorter name is padded with blanks to the 14 characters of the longer one.
    EXPECT_STREQ("set_event     ", g_nodes[0]->name);
    EXPECT_STREQ("set_event_next", g_nodes[3]->name);
    g_nodes[4] = set_event_next(48, Record, g_nodes[2]);
    EXPECT_EQ(g_nodes[4], event_tail);
}

// Together the cases pin down how a pass moves on: the successor is settled before the callback
// runs, so a node put directly behind the running one is passed over, yet killing that successor
// moves the pass to the one after it.
TEST_F(EventListTest, CallbacksThatKillAndAddNodes) {
    struct Case {
        const char* what;
        EventCallback node1;
        std::vector<std::string> firstPass;
        std::vector<std::string> secondPass;
    } cases[] = {
        {"killing itself continues with the successor",
         [](EventNode* n, void* u) {
             Record(n, u);
             kill_event(n);
         },
         {"0", "1", "2", "3"},
         {"0", "2", "3"}},
        {"killing the successor skips it",
         [](EventNode* n, void* u) {
             Record(n, u);
             kill_event(g_nodes[2]);
             // Clearing the slot turns the kill in the second pass into kill_event(nullptr), not a
             // second kill of a freed node.
             g_nodes[2] = nullptr;
         },
         {"0", "1", "3"},
         {"0", "1", "3"}},
        {"a node appended during the pass runs in it",
         [](EventNode* n, void* u) {
             Record(n, u);
             // The slot doubles as a guard, so the node is added once and not again in the second
             // pass.
             if (!g_nodes[5]) g_nodes[5] = set_event(48, Record);
         },
         {"0", "1", "2", "3", "5"},
         {"0", "1", "2", "3", "5"}},
        {"a node inserted after the running one waits for the next pass",
         [](EventNode* n, void* u) {
             Record(n, u);
             if (!g_nodes[5]) g_nodes[5] = set_event_next(48, Record, n);
         },
         {"0", "1", "2", "3"},
         {"0", "1", "5", "2", "3"}},
        {"a node inserted after one still to run runs in this pass",
         [](EventNode* n, void* u) {
             Record(n, u);
             if (!g_nodes[5]) g_nodes[5] = set_event_next(48, Record, g_nodes[2]);
         },
         {"0", "1", "2", "5", "3"},
         {"0", "1", "2", "5", "3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_event_heap();
        for (auto& node : g_nodes) node = nullptr;
        Make(4);
        // The nodes are made with Record first and only node 1 gets the callback under test, so
        // the others just log their turn.
        g_nodes[1]->callback = c.node1;
        g_ran.clear();
        exec_events();
        EXPECT_EQ(c.firstPass, g_ran);
        g_ran.clear();
        exec_events();
        EXPECT_EQ(c.secondPass, g_ran);
    }
}

TEST_F(EventListTest, AppendedWhileTheLastNodeRunsWaitsForTheNextPass) {
    Make(2, [](EventNode* n, void* u) {
        Record(n, u);
        // The running node had no successor when its turn began, so the pass ends there even
        // though the list has grown.
        if (n == g_nodes[1] && !g_nodes[5]) g_nodes[5] = set_event(48, Record);
    });
    exec_events();
    EXPECT_EQ(std::vector<std::string>({"0", "1"}), g_ran);
}

TEST_F(EventListTest, ChildBlocksGoWithTheirNode) {
    Make(3);
    // Two children on node 1, chained through their first word.
    void* first = event_heap_alloc(100);
    void* second = event_heap_alloc(300);
    std::memcpy(first, &second, sizeof second);
    // The node owns the chain through children: kill_event has to give back the child blocks too,
    // or the heap would not end as one free block below.
    g_nodes[1]->children = first;
    kill_event(g_nodes[1]);
    EXPECT_EQ(g_nodes[2], g_nodes[0]->next);
    EXPECT_EQ(g_nodes[0], g_nodes[2]->previous);
    kill_all_events();
    EXPECT_EQ(nullptr, event_head);
    EXPECT_EQ(nullptr, event_tail);
    EXPECT_EQ(std::vector<Block>({{int32_t(kEventHeapSize - 16), false}}), Blocks());
}

TEST_F(EventListTest, KillingTheHeadAndTailMendsTheList) {
    Make(3);
    kill_event(g_nodes[0]);
    EXPECT_EQ(g_nodes[1], event_head);
    EXPECT_EQ(nullptr, g_nodes[1]->previous);
    kill_event(g_nodes[2]);
    EXPECT_EQ(g_nodes[1], event_tail);
    EXPECT_EQ(nullptr, g_nodes[1]->next);
    kill_event(g_nodes[1]);
    EXPECT_EQ(nullptr, event_head);
    EXPECT_EQ(nullptr, event_tail);
}

} // namespace
