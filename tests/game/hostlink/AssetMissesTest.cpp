/*
 * Feeds the process-wide record of asset lookups with misses, watches and finds, then compares the
 * ids, counts and log text it gives back. The last test passes the same record through the check
 * used by whole runs, which turns it into a report that is empty when nothing needs attention.
 * Because the record outlives a single test, the tests that assert on misses clear it before they
 * note their own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/engine/base/Log.h"
#include "game/hostlink/AssetMisses.h"
#include "tests/support/AssetMissCheck.h"

namespace {

using zv::assets::AssetKind;

// Each id counts every lookup, is listed once in the order first missed and logged once
// (at the trace level, which only --verbose shows); ids of two kinds never merge.
TEST(AssetMissesTest, CountsEveryLookupAndLogsEachIdOnce) {
    zv::assets::ClearAssetMisses();
    const Quelm::Base::LogLevel threshold = Quelm::Base::GetLogThreshold();
    // The miss lines are logged at trace level, so the threshold is lowered for the capture and
    // put back afterwards, leaving other tests with the level they had.
    Quelm::Base::SetLogThreshold(Quelm::Base::LOG_TRACE);
    testing::internal::CaptureStdout();
    zv::assets::NoteAssetMiss(AssetKind::Picture, "menu sprite 16659");
    zv::assets::NoteAssetMiss(AssetKind::Sound, 12);
    zv::assets::NoteAssetMiss(AssetKind::Picture, "menu sprite 16659");
    zv::assets::NoteAssetMiss(AssetKind::Layout, "12");
    const std::string log = testing::internal::GetCapturedStdout();
    Quelm::Base::SetLogThreshold(threshold);
    std::vector<std::string> lines;
    // Each line is cut from "kit: " onward, which drops whatever prefix the logger puts before it.
    // Without a closing newline, end is npos: the rest is taken and the next find ends the loop.
    for (size_t at = 0; (at = log.find("kit: ", at)) != std::string::npos;) {
        const size_t end = log.find('\n', at);
        lines.push_back(log.substr(at, end - at));
        at = end;
    }

    const auto misses = zv::assets::AssetMisses();
    // An assertion rather than an expectation, since the indexing below needs three entries.
    ASSERT_EQ(misses.size(), 3u);
    EXPECT_EQ(misses[0].kind, AssetKind::Picture);
    EXPECT_EQ(misses[0].id, "menu sprite 16659");
    EXPECT_EQ(misses[0].count, 2);
    EXPECT_EQ(misses[1].kind, AssetKind::Sound);
    EXPECT_EQ(misses[1].id, "12");
    EXPECT_EQ(misses[2].kind, AssetKind::Layout);
    // The total counts lookups, not ids: 2 for the picture plus 1 each for the sound and the
    // layout gives 4, against three entries.
    EXPECT_EQ(zv::assets::AssetMissCount(), 4);
    EXPECT_EQ(lines,
              (std::vector<std::string>{"kit: no picture menu sprite 16659", "kit: no sound 12", "kit: no layout 12"}));
    zv::assets::ClearAssetMisses();
    EXPECT_EQ(zv::assets::AssetMissCount(), 0);
    EXPECT_TRUE(zv::assets::AssetMisses().empty());
}

TEST(AssetMissesTest, AWatchedIdIsReportedOnceWhenFound) {
    EXPECT_FALSE(zv::assets::WatchingAssets());
    zv::assets::NoteAssetFound(AssetKind::Picture, "menu sprite 1"); // nothing watched: nothing kept
    zv::assets::WatchAssetFound(AssetKind::Picture, "menu sprite 1");
    EXPECT_TRUE(zv::assets::WatchingAssets());
    // The id is the watched one but the kind is not, so this find must add nothing to the list.
    zv::assets::NoteAssetFound(AssetKind::Model, "menu sprite 1");
    zv::assets::NoteAssetFound(AssetKind::Picture, "menu sprite 1");
    zv::assets::NoteAssetFound(AssetKind::Picture, "menu sprite 1");
    EXPECT_EQ(zv::assets::WatchedAssetsFound(), std::vector<std::string>{"picture menu sprite 1"});
}

// The whole-program runs' check: a listed miss passes, anything else is named, and a listed
// asset that the kit now has asks for its entry to go.
TEST(AssetMissesTest, TheRunsCheckNamesUnlistedMissesAndListedAssetsFound) {
    const std::vector<zvtest::AllowedAssetMiss> allowed = {
        {AssetKind::Sound, "effect 169", "absent for good", false},
        {AssetKind::Sound, "effect 681", "until the kit has it", true},
    };
    zv::assets::ClearAssetMisses();
    // Only entries marked as waiting for the kit are watched: effect 681 is, effect 169 is not.
    for (const zvtest::AllowedAssetMiss& a : allowed)
        if (a.untilTheKitHasIt) zv::assets::WatchAssetFound(a.kind, a.id);
    zv::assets::NoteAssetMiss(AssetKind::Sound, "effect 169");
    EXPECT_EQ(zvtest::UnlistedAssetMisses(allowed), "");

    // One unlisted miss and one find of a watched id give one report line each, the miss first.
    zv::assets::NoteAssetMiss(AssetKind::Model, "at 0xc000000");
    zv::assets::NoteAssetFound(AssetKind::Sound, "effect 681");
    EXPECT_EQ(zvtest::UnlistedAssetMisses(allowed),
              "no model at 0xc000000 in the kit (1 lookups)\n"
              "the kit has the sound effect 681 now: drop its entry from the allowed misses\n");
    zv::assets::ClearAssetMisses();
}

} // namespace
