// The area stream on a synthetic area list and a course archive written by the kit's AFS
// writer: requests, reuse of idle runs, the least-recently-used room, overlapping runs,
// release of the archive's bytes and the bounded retries of entries that will not open.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/app/flow/StageLoaders.h"
#include "game/core/CourseTables.h"
#include "game/app/flow/GameModes.h"
#include "game/app/flow/DemoReplay.h"
#include "game/app/flow/GameLinksSetup.h"
#include "game/world/taxi/PlayerCar.h"
#include "game/emulation/memory/MainMemory.h"
#include "game/emulation/storage/Adxf.h"
#include "game/hostlink/ResourcePaths.h"
#include "platform/foundation/Paths.h"
#include "tests/support/FixedStepHost.h"
#include "tests/support/TempDir.h"
#include "tools/afs/AfsWriter.h"

namespace {

constexpr int kArchiveEntries = 600;

class CourseStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        zvtest::StartFixedStepHost();
        saved_ = zvp::Paths::BundleResourceDir();
        zvp::Paths::SetBundleResourceDir(dir_.Path());
        ResetResourcePathCache();
        zvtools::AfsWriter afs;
        for (int i = 0; i < kArchiveEntries; ++i) afs.Add(std::vector<uint8_t>(64, uint8_t(i + 1)));
        ASSERT_TRUE(zvtest::WriteBytes(dir_ / "data/binc1.afs", afs.Build()));
        ADXF_FreeAllPartitions();
        ASSERT_EQ(0, ADXF_LoadPartition(0, "BINC1.AFS", nullptr, kArchiveEntries));
        ASSERT_EQ(kArchiveEntries, ADXF_GetPartitionFileCount(0));
        clear_stream_prepared_models();
        read_error_count = 0;
        game_mode = GAME_MODE_IN_GAME;
        course_kind = 0;
        reset_area_streaming();
    }
    void TearDown() override {
        set_stream_area_list(0, nullptr, nullptr, 0);
        set_stream_area_list(1, nullptr, nullptr, 0);
        clear_stream_prepared_models();
        clear_stage_tables();
        ADXF_FreeAllPartitions();
        zvp::Paths::SetBundleResourceDir(saved_);
        ResetResourcePathCache();
        zvtest::EndFixedStepHost();
    }
    // count areas of the given block count; area i is archive entry entries[i].
    void UseAreas(int count, int blocks, std::vector<int32_t> entries = {}) {
        areas_.assign(size_t(count), AreaRecord());
        for (int i = 0; i < count; ++i) {
            areas_[size_t(i)].blocks = blocks;
            areas_[size_t(i)].radius = 10.0f;
            areas_[size_t(i)].centre[0] = 100.0f * float(i);
        }
        if (entries.empty())
            for (int i = 0; i < count; ++i) entries.push_back(i % kArchiveEntries);
        entries_ = entries;
        set_stream_area_list(0, areas_.data(), entries_.data(), count);
    }
    static int RunOf(int32_t key) {
        for (int b = 0; b < kStreamBlockCount; b += 1 + stream_blocks[b].run)
            if (stream_blocks[b].key == key) return b;
        return -1;
    }
    static int RunsOf(int32_t key) {
        int n = 0;
        for (int b = 0; b < kStreamBlockCount; b += 1 + stream_blocks[b].run) n += stream_blocks[b].key == key;
        return n;
    }
    zvtest::TempDir dir_;
    std::string saved_;
    std::vector<AreaRecord> areas_;
    std::vector<int32_t> entries_;
};

TEST_F(CourseStreamTest, RequestedAreaLoadsAndAnIdleRunIsDrawnAgainWithoutALoad) {
    UseAreas(4, 3);
    request_stream_area(2, 0, 0.0f);
    const int b = RunOf(2);
    ASSERT_EQ(0, b);
    EXPECT_EQ(STREAM_WANTED, stream_blocks[b].state);
    EXPECT_EQ(2, stream_blocks[b].run);
    for (int i = 1; i < 3; ++i) EXPECT_EQ(-1, stream_blocks[b + i].key);

    update_area_streaming();
    EXPECT_EQ(0, stream_loading);
    // Read at once; the repeated passes leave it idle until it is drawn.
    EXPECT_EQ(STREAM_IDLE, stream_blocks[b].state);
    const void* data = stream_blocks[b].data;
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(3, *static_cast<const uint8_t*>(data)); // entry 2's bytes

    // Drawn every frame it stays resident between updates.
    for (int frame = 0; frame < 3; ++frame) {
        draw_stream_area(2, 0, 50.0f);
        EXPECT_EQ(STREAM_RESIDENT, stream_blocks[b].state);
        update_area_streaming();
        EXPECT_EQ(STREAM_RESIDENT, stream_blocks[b].state) << frame;
    }
    // A frame without drawing: idle, data kept, drawn again with no new run.
    update_area_streaming();
    EXPECT_EQ(STREAM_IDLE, stream_blocks[b].state);
    draw_stream_area(2, 0, 50.0f);
    EXPECT_EQ(STREAM_RESIDENT, stream_blocks[b].state);
    EXPECT_EQ(data, stream_blocks[b].data);
    EXPECT_EQ(1, RunsOf(2));
    EXPECT_EQ(0, read_error_count);
}

TEST_F(CourseStreamTest, RoomIsTheBestScoredCandidateAndTiesGoToTheEarlierOne) {
    // 576 areas of two blocks fill the table exactly.
    const int kFill = kStreamBlockCount / 2;
    UseAreas(kFill + 2, 2);
    for (int i = 0; i < kFill; ++i) request_stream_area(i, 0, 0.0f);
    update_area_streaming();
    for (int i = 0; i < kFill; ++i) ASSERT_EQ(2 * i, RunOf(i)) << i;
    // Loaded and not drawn: idle runs, whose room may be reused.
    EXPECT_EQ(STREAM_IDLE, stream_blocks[0].state);

    // Every area but 7 is drawn for five frames; then one frame with nothing drawn.
    for (int frame = 0; frame < 5; ++frame) {
        for (int i = 0; i < kFill; ++i)
            if (i != 7) draw_stream_area(i, 0, 0.0f);
        update_area_streaming();
    }
    update_area_streaming();

    // Each idle run is one entry of wait and count: a candidate takes two runs (four blocks,
    // more than the need of two once the second is in), and scores their mean wait. The pair
    // of areas 6 and 7 scores highest, since area 7 waited a frame longer; the new run takes
    // the pair's first head, so area 6 goes and area 7 keeps its blocks.
    request_stream_area(kFill, 0, 0.0f);
    EXPECT_EQ(12, RunOf(kFill));
    EXPECT_EQ(-1, RunOf(6));
    EXPECT_EQ(14, RunOf(7));
    EXPECT_EQ(2, RunOf(1));
    EXPECT_EQ(4, RunOf(2));
    // The new run is wanted, a used run that closes the candidates beside it: area 7 now
    // starts the best pair and gives up its room.
    request_stream_area(kFill + 1, 0, 0.0f);
    EXPECT_EQ(14, RunOf(kFill + 1));
    EXPECT_EQ(-1, RunOf(7));
    EXPECT_EQ(0, RunOf(0));
}

TEST_F(CourseStreamTest, RoomNeverCrossesAUsedRunOrTheSentinel) {
    struct Case {
        const char* name;
        int usedAt;  // head of a used run (-1 none)
        int usedLen; // blocks of it
        int need;
        int expected;
    };
    const Case cases[] = {
        {"whole table free", -1, 0, kStreamBlockCount, 0},
        {"more than the table", -1, 0, kStreamBlockCount + 1, -1},
        {"used run in the middle", 500, 10, 700, -1},
        {"room after the used run", 500, 10, 600, 510},
        {"room before the used run", 600, 552, 600, 0},
        {"used run up to the sentinel", 10, kStreamBlockCount - 10, 11, -1},
    };
    for (const Case& c : cases) {
        reset_area_streaming();
        if (c.usedAt >= 0) {
            stream_blocks[c.usedAt].state = STREAM_RESIDENT;
            stream_blocks[c.usedAt].key = 77;
            stream_blocks[c.usedAt].run = c.usedLen - 1;
        }
        EXPECT_EQ(c.expected, find_area_blocks(c.need, 0)) << c.name;
    }
}

// A candidate closes only when it already holds more blocks than the need: it takes one
// block past the need, and its score is the mean wait of every block it holds.
TEST_F(CourseStreamTest, ACandidateClosesOnlyOnceItExceedsTheNeed) {
    struct Case {
        const char* name;
        std::vector<int32_t> waits; // blocks 0.. free with these waits; -1 a used block
        int need;
        int expected;
    };
    const Case cases[] = {
        // [0 1 2] scores 502 / 3; the last block alone is too small.
        {"the block past the need counts", {1, 1, 500, 500}, 2, 0},
        // [0 1 2] scores 420 / 3 = 140, above the second gap's 100.
        {"a gap one longer than the need is one candidate", {10, 10, 400, -1, 100, 100}, 2, 0},
        // [0 1 2] 3 / 3, then [3 4 5] 900 / 3: a strictly higher score replaces it.
        {"the next candidate starts at the block that found it full", {1, 1, 1, 300, 300, 300}, 2, 3},
        {"equal scores keep the earlier", {5, 5, 5, 5, 5, 5}, 2, 0},
    };
    for (const Case& c : cases) {
        reset_area_streaming();
        const int n = int(c.waits.size());
        for (int b = 0; b < n; ++b) {
            if (c.waits[size_t(b)] < 0) {
                stream_blocks[b].state = STREAM_RESIDENT;
                stream_blocks[b].key = 70 + b;
            } else {
                stream_blocks[b].wait = c.waits[size_t(b)];
            }
        }
        // Everything after the listed blocks is one used run up to the sentinel.
        stream_blocks[n].state = STREAM_RESIDENT;
        stream_blocks[n].key = 99;
        stream_blocks[n].run = kStreamBlockCount - n - 1;
        EXPECT_EQ(c.expected, find_area_blocks(c.need, 0)) << c.name;
    }
}

// An idle run is one entry of the walk for room: its blocks count towards the size, its one
// wait and one count towards the score, and no candidate starts inside it.
TEST_F(CourseStreamTest, AnIdleRunIsOneEntryOfTheWalkForRoom) {
    struct Run {
        int head;
        int blocks;
        int32_t wait;
    };
    struct Case {
        const char* name;
        std::vector<Run> idle; // idle runs (key 9 + i), the rest free single blocks of wait 1000
        int usedFrom;          // a used run from here to the sentinel
        int need;
        int expected;
    };
    const Case cases[] = {
        // [0..9] is one entry of wait 1 (score 1); [10 11] scores 500. Taking block 3 would
        // evict the area used one pass ago.
        {"the least recently used run wins over the inside of a fresh one", {{0, 10, 1}, {10, 2, 500}}, 12, 2, 10},
        // [0 1 2..5] holds three entries (1000 + 1000 + 4) / 3; [6 7] is too small.
        {"a candidate ends after a whole idle run", {{2, 4, 4}}, 8, 3, 0},
        {"an idle run alone fits its own size", {{0, 3, 7}}, 3, 3, 0},
        {"an idle run up to a used run is no room for more", {{0, 3, 7}}, 3, 4, -1},
    };
    for (const Case& c : cases) {
        reset_area_streaming();
        for (size_t i = 0; i < c.idle.size(); ++i) {
            const Run& r = c.idle[i];
            stream_blocks[r.head] = {STREAM_IDLE, int32_t(9 + i), r.blocks - 1, r.wait, 0, nullptr};
        }
        stream_blocks[c.usedFrom] = {STREAM_RESIDENT, 77, kStreamBlockCount - c.usedFrom - 1, 0, 1, nullptr};
        EXPECT_EQ(c.expected, find_area_blocks(c.need, 0)) << c.name;
    }

    // A new run whose tail covers an idle run's head: the idle run's remaining blocks become
    // single free blocks, and the table stays walkable run by run.
    UseAreas(2, 3, {5, 6});
    reset_area_streaming();
    stream_blocks[2] = {STREAM_IDLE, 9, 3, 4, 0, &areas_[0]};
    stream_blocks[8] = {STREAM_RESIDENT, 77, kStreamBlockCount - 9, 0, 1, nullptr};
    request_stream_area(0, 0, 0.0f);
    EXPECT_EQ(0, RunOf(5));
    EXPECT_EQ(-1, RunOf(9));
    for (int b = 3; b < 6; ++b) EXPECT_EQ(0, stream_blocks[b].run) << b;
    request_stream_area(0, 0, 0.0f);
    EXPECT_EQ(1, RunsOf(5));
}

TEST_F(CourseStreamTest, AnEntryThatWillNotOpenIsCountedAndSkipped) {
    UseAreas(3, 1, {1, 4000, 2}); // entry 4000 lies outside the archive
    request_stream_area(0, 0, 0.0f);
    request_stream_area(1, 0, 0.0f);
    request_stream_area(2, 0, 0.0f);
    update_area_streaming(); // returns although one entry never opens
    EXPECT_EQ(0, stream_loading);
    EXPECT_EQ(1, read_error_count);
    EXPECT_TRUE(stream_entry_failed(4000));
    EXPECT_EQ(-1, RunOf(4000));
    EXPECT_NE(nullptr, stream_blocks[RunOf(1)].data);
    EXPECT_NE(nullptr, stream_blocks[RunOf(2)].data);
    // Not asked for again until the next reset.
    request_stream_area(1, 0, 0.0f);
    EXPECT_EQ(-1, RunOf(4000));
    load_all_stream_areas();
    EXPECT_EQ(1, read_error_count);
    reset_area_streaming();
    EXPECT_FALSE(stream_entry_failed(4000));
}

TEST_F(CourseStreamTest, AfterTheArchiveIsReleasedARunKeepsThePointerItWasPreparedWith) {
    UseAreas(2, 2, {3, 4});
    AdxfFileHandle* h = ADXF_OpenFile(0, 3);
    ASSERT_NE(nullptr, h);
    const void* prepared = h->data;
    ASSERT_NE(nullptr, prepared);
    ADXF_CloseFile(h);
    set_stream_prepared_model(3, prepared);
    ADXF_ReleasePartitionData(0);
    set_stream_partition_released(1);

    request_stream_area(0, 0, 0.0f);
    request_stream_area(1, 0, 0.0f);
    update_area_streaming();
    EXPECT_EQ(prepared, stream_blocks[RunOf(3)].data);
    // Entry 4 was never prepared and its bytes are gone: given up, not read.
    EXPECT_EQ(-1, RunOf(4));
    EXPECT_EQ(1, read_error_count);
    // Drawn from the model cache only; with no cached model nothing reads the freed bytes.
    draw_stream_area(0, 0, 0.0f);
    EXPECT_EQ(STREAM_RESIDENT, stream_blocks[RunOf(3)].state);
}

TEST_F(CourseStreamTest, StopAbandonsALoadAndInViewRequestsSkipTheTitleAreas) {
    UseAreas(40, 1);
    request_stream_area(0, 0, 0.0f);
    stream_loading = 1;
    stream_loading_block = 0;
    stream_blocks[0].state = STREAM_READING;
    stop_area_streaming();
    EXPECT_EQ(0, stream_enabled);
    EXPECT_EQ(STREAM_WANTED, stream_blocks[0].state);
    EXPECT_EQ(0, stream_loading);

    // Areas 100 apart along x, radius 10: margin 2000 from the origin reaches areas 0..20.
    std::vector<int32_t> entries;
    for (int i = 0; i < 40; ++i) entries.push_back(500 + i);
    UseAreas(40, 1, entries);
    for (int kind = 0; kind < 2; ++kind) {
        reset_area_streaming();
        game_mode = GAME_MODE_TITLE;
        course_kind = kind;
        request_areas_in_view(0.0f, 0.0f, 0.0f, 2000.0f);
        for (int i = 0; i < 40; ++i) {
            const bool inRange = 100.0f * float(i) < 10.0f + 2000.0f;
            const bool skipped = kind == 1 && i >= 9 && i <= 28;
            EXPECT_EQ(inRange && !skipped, RunOf(500 + i) >= 0) << kind << " " << i;
        }
    }
}

TEST_F(CourseStreamTest, InViewRequestsTakeEveryAreaInReachInListOrder) {
    // Areas scattered over the city with radii up to 3000, one on the far side of a grid
    // cell's edge from the view by less than a unit, one without a finite box; requested
    // in order, the n-th request takes block n.
    constexpr int kAreas = 400;
    UseAreas(kAreas, 1);
    uint32_t seed = 12345;
    auto next = [&seed](float range) {
        seed = seed * 1103515245u + 12345u;
        return float((seed >> 8) & 0xFFFF) / 65535.0f * range;
    };
    for (AreaRecord& a : areas_) {
        a.centre[0] = next(40000.0f) - 20000.0f;
        a.centre[2] = next(40000.0f) - 20000.0f;
        a.radius = next(3000.0f);
    }
    areas_[7] = AreaRecord{10.0f, {1024.0f + 1810.0f - 0.001f, 0.0f, 1024.0f}, 1};
    areas_[8] = AreaRecord{std::nanf(""), {0.0f, 0.0f, 0.0f}, 1};
    areas_[9] = AreaRecord{1e30f, {0.0f, 0.0f, 0.0f}, 1};
    set_stream_area_list(0, areas_.data(), entries_.data(), kAreas);
    struct Case {
        const char* name;
        float x, z, margin;
    };
    const Case cases[] = {
        {"the race's look-ahead", 1024.0f, 1024.0f, 1800.0f},
        {"a short look-ahead", -7000.0f, 3000.0f, 50.0f},
        {"a view outside every area", 90000.0f, -90000.0f, 1800.0f},
        {"a margin over the whole city", 0.0f, 0.0f, 1e7f},
        {"an unbounded margin", 0.0f, 0.0f, INFINITY},
    };
    for (const Case& c : cases) {
        reset_area_streaming();
        request_areas_in_view(c.x, 0.0f, c.z, c.margin);
        int n = 0;
        for (int i = 0; i < kAreas; ++i) {
            const float dx = areas_[size_t(i)].centre[0] - c.x, dz = areas_[size_t(i)].centre[2] - c.z;
            if (!(std::sqrt(dx * dx + dz * dz) < areas_[size_t(i)].radius + c.margin)) continue;
            EXPECT_EQ(n, RunOf(i)) << c.name << ": area " << i;
            ++n;
        }
        EXPECT_EQ(-1, stream_blocks[n].key) << c.name << ": no further area taken";
        if (&c == &cases[0]) { EXPECT_GE(RunOf(7), 0) << "the area just past the cell's edge"; }
    }
}

TEST_F(CourseStreamTest, InViewRequestsFollowTheViewWithinACellAndAListSetAgain) {
    // Areas 100 apart along x, radius 10, on a grid of 1024-unit cells: every view below
    // covers only the first cell, so the later requests ask the same cells as the first.
    UseAreas(40, 1);
    struct Case {
        const char* name;
        float shift; // the areas moved in place along x, the list set again
        float x;
        int first, last; // the areas in reach
    };
    const Case cases[] = {
        {"the first view", 0.0f, 0.0f, 0, 5},
        {"the view moved within its cell", 0.0f, 200.0f, 0, 7},
        {"the areas moved under the same view", 150.0f, 200.0f, 0, 5},
        {"the areas moved back", 0.0f, 200.0f, 0, 7},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 40; ++i) {
            areas_[size_t(i)].centre[0] = 100.0f * float(i) + c.shift;
            entries_[size_t(i)] = i + (c.shift != 0.0f ? 100 : 0);
        }
        set_stream_area_list(0, areas_.data(), entries_.data(), 40);
        reset_area_streaming();
        request_areas_in_view(c.x, 0.0f, 0.0f, 500.0f);
        const int32_t base = c.shift != 0.0f ? 100 : 0;
        for (int i = 0; i < 40; ++i)
            EXPECT_EQ(i >= c.first && i <= c.last, RunOf(base + i) >= 0) << c.name << ": area " << i;
        EXPECT_EQ(-1, RunOf(base == 0 ? 100 : 0)) << c.name << ": no stale entry asked for";
    }
}

TEST_F(CourseStreamTest, StartAreasFollowTheCourseKind) {
    UseAreas(30, 1);
    g_StageTables.boxAreaRange[3] = {4, 3};
    g_StageTables.startPointsHX = {{0.0f, 0.0f, 0.0f}};
    demo_start_variant = 0;
    struct Case {
        int kind;
        int first;
        int last;
    };
    // Arena: challenge 3's range; Original city: margin 1700 around its start point;
    // Arcade city: margin 2000 around (375, 1696).
    for (const Case c : {Case{2, 4, 6}, Case{1, 0, 17}, Case{0, 0, 14}}) {
        reset_area_streaming();
        course_kind = c.kind;
        mini_game_number = 3;
        request_start_areas();
        for (int i = 0; i < 30; ++i) EXPECT_EQ(i >= c.first && i <= c.last, RunOf(i) >= 0) << c.kind << " " << i;
    }
}

// The Original city streams the start of the player's chosen start (the alternate one of
// "another day"), not the demo's start variant, which the bike sets to 2.
TEST_F(CourseStreamTest, OriginalCityStartAreasFollowThePlayersStartVariant) {
    InstallGameLinks();
    UseAreas(30, 1);
    g_StageTables.startPointsHX = {{0.0f, 0.0f, 0.0f}, {2900.0f, 0.0f, 0.0f}};
    course_kind = COURSE_ORIGINAL;
    struct Case {
        int layout;
        int demoVariant;
        int first;
        int last;
    };
    for (const Case c : {Case{0, 0, 0, 17}, Case{1, 0, 12, 29}, Case{0, 2, 0, 17}, Case{1, 2, 12, 29}}) {
        reset_area_streaming();
        setPlayerLayoutVariant(c.layout);
        demo_start_variant = c.demoVariant;
        request_start_areas();
        for (int i = 0; i < 30; ++i)
            EXPECT_EQ(i >= c.first && i <= c.last, RunOf(i) >= 0) << c.layout << " " << c.demoVariant << " " << i;
    }
    setPlayerLayoutVariant(0);
    demo_start_variant = 0;
    course_kind = 0;
}

TEST_F(CourseStreamTest, LandPicturesArriveInTheStagingArea) {
    tlInitLibraryHX();
    zvtools::AfsWriter land;
    for (int i = 0; i < 3; ++i) land.Add(std::vector<uint8_t>(16 * 2048, uint8_t(0xA0 + i)));
    ASSERT_TRUE(zvtest::WriteBytes(dir_ / "data/landhx1.afs", land.Build()));
    const auto* staging = static_cast<const uint8_t*>(tlToHostAddress(uintptr_t(0x0CE98000u)));

    init_land_streaming(0);
    EXPECT_EQ(0, land_entry);
    EXPECT_EQ(1, stream_enabled);
    EXPECT_EQ(0xA0, staging[0]);
    EXPECT_EQ(0xA0, staging[16 * 2048 - 1]);

    EXPECT_EQ(0, request_land_texture(2));
    EXPECT_EQ(1, land_read_pending);
    update_land_streaming();
    EXPECT_EQ(2, land_entry);
    EXPECT_EQ(0, land_read_pending);
    EXPECT_EQ(0xA2, staging[100]);
    EXPECT_EQ(-1, request_land_texture(99));

    // The Original city's archive is missing: counted, and the course load goes on.
    init_land_streaming(1);
    EXPECT_EQ(1, read_error_count);
    EXPECT_EQ(0, land_entry);
    EXPECT_EQ(1, stream_enabled);
}

} // namespace
