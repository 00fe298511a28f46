// The whole game on the sample kit, as a player plays it, in fresh processes: this program
// runs itself once per game (the game keeps process-wide state), each run checking the
// rules from the game's own state; then the two runs' traces and replay buffers must be
// identical frame by frame, and the result must be in the backup file the run left, as this
// process (which never ran a game) reads it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/core/EventList.h"
#include "game/core/SaveData.h"
#include "game/menus/Records.h"
#include "platform/foundation/Paths.h"
#include "tests/e2e/GameRun.h"
#include "tools/kit/city/CityGeometry.h"
#include "tests/support/ChildRun.h"
#include "tests/support/ProcessMaps.h"
#include "tests/support/TempDir.h"
#include "tests/support/Sanitizers.h"

namespace {

constexpr const char* kRunDirVariable = "ZV_E2E_RUN_DIR";

// The runs of the other modes (Original, ending, pause, the standing title) are release
// only: under the sanitizers each game takes minutes, and the Arcade game below already
// takes the shared road there.

std::string KitDir() {
    const char* build = std::getenv("ZV_BUILD_DIR");
    return std::string(build != nullptr ? build : "build") + "/kit";
}

std::string Slurp(const std::string& path) { return zvtest::ReadFile(path); }

// This program again, for one test, with the run folder in its environment.
pid_t SpawnSelf(const std::string& filter, const std::string& runDir) {
    return zvtest::SpawnSelfTest(filter, runDir, {{kRunDirVariable, runDir}});
}

int Wait(pid_t pid) { return zvtest::WaitChild(pid); }

std::string Describe(const e2e::RunSummary& s) {
    std::ostringstream o;
    o << "boot ended at tick " << s.bootEndedAt << ", title at " << s.titleAt << ", front end " << s.frontEndEnteredAt
      << ", saved " << s.savedAt << ", main menu " << s.mainMenuAt << ", race from tick " << s.raceStartedAt
      << ": released at race frame " << s.releasedAtRaceFrame << ", clock started " << s.clockStartedAtRaceFrame
      << ", first clock tick " << s.firstClockTickAtRaceFrame << ", time up " << s.timeUpAtRaceFrame << ", results "
      << s.resultsAtRaceFrame << "; " << s.raceFrames << " race frames, " << s.resultsFrames << " results frames, "
      << s.gameOverFrames << " game-over frames, pause " << s.pausePressedAtTick << "/" << s.pauseMenuAtTick << "/"
      << s.resumedAtTick << " clock " << s.framesPlayedAtPause << "/" << s.framesPlayedAtResume << ", "
      << s.endingFrames << " ending frames (roll at " << s.rollAtEnd << "), front end at tick " << s.frontEndAtTick
      << ", " << s.ticks << " ticks; money " << s.money << " grade " << s.grade << " rank " << s.rank << " delivered "
      << s.deliveredCount << "; records entry steps " << s.recordsSteps << " left at tick " << s.recordsLeftAtTick
      << "; " << s.logicFrames << " logic frames\n";
    for (const e2e::RideRecord& r : s.rides) {
        o << "  ride: spot " << r.spot << " slot " << r.slot << " zone " << r.zone << " spawned " << r.spawnedAt
          << " picked up " << r.pickedUpAt << " dropped " << r.droppedAt << " counted " << r.countedAt << " trip "
          << r.tripDistance << " fare " << r.fare << " timer " << r.rideTimerAtPickup << " bonus " << r.rideTimeBonus
          << " rating " << r.rating << " states";
        for (int32_t st : r.spotStates) o << " " << st;
        o << "\n";
    }
    for (const std::string& f : s.failures) o << "  FAILED: " << f << "\n";
    return o.str();
}

// The licence grade of a total and its reveal frame.
struct Grade {
    int code, reveal;
};
Grade LicenceGrade(int32_t total) {
    if (total >= 600000) return {999, 325};
    if (total >= 500000) return {99, 325};
    if (total >= 350000) return {0, 325};
    if (total >= 250000) return {1, 315};
    if (total >= 200000) return {2, 305};
    if (total >= 150000) return {3, 295};
    if (total >= 100000) return {4, 285};
    if (total <= 0) return {6, 265};
    return {5, 275};
}

int32_t Le32(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// A row of a ranking table (1-based): its total and date word; the full rows also hold the
// customers, driver and name.
struct RankingRow {
    int32_t total = 0, date = 0;
    int customers = -1, driver = -1;
    std::string name;
};
RankingRow RowOf(const std::vector<uint8_t>& table, int rank) {
    RankingRow r;
    if (table.size() != 960 || rank < 1 || rank > 100) return r;
    if (rank <= 20) {
        const uint8_t* p = table.data() + (rank - 1) * 16;
        r.total = Le32(p);
        r.customers = p[4];
        r.driver = p[5];
        r.name.assign(reinterpret_cast<const char*>(p + 6), 3);
        r.date = Le32(p + 12);
    } else {
        const uint8_t* p = table.data() + 320 + (rank - 21) * 8;
        r.total = Le32(p);
        r.date = Le32(p + 4);
    }
    return r;
}

// One game, run only as the child of the tests below: the Arcade rule in the Arcade city or
// the Original rule (its first rule, which ranks and grades as the Arcade rule does) in the
// Original city.
// With special rows the player first switches them on the SPECIAL menu (their groups opened
// in the save record the run starts from); the summary is handed back for the mode's own
// checks.
void OneWholeGame(const char* dir, bool original, bool topGrade = false, int pauseAt = -1,
                  const std::vector<int>& specialRows = {}, e2e::RunSummary* out = nullptr) {
    e2e::RunOptions options;
    options.specialRows = specialRows;
    options.pauseAtRaceFrame = pauseAt;
    options.kitDir = KitDir();
    options.documentsDir = std::string(dir) + "/Documents";
    options.outDir = dir;
    options.original = original;
    options.topGrade = topGrade;
    e2e::RunSummary summary;
    std::string error;
    const bool ran = e2e::RunWholeGame(options, &summary, &error);
    const std::string described = Describe(summary);
    std::ofstream(std::string(dir) + "/summary.txt") << described;
    if (out != nullptr) *out = summary;
    ASSERT_TRUE(ran) << error << "\n" << described;
    EXPECT_TRUE(summary.failures.empty()) << described;
    // A game that never goes online never opens the network's libraries.
    for (const char* library : zvtest::kNetworkLibraries) EXPECT_FALSE(zvtest::LibraryIsMapped(library)) << library;
    // The SPECIAL menu's defaults (speedometer off) and the standard start, unless the
    // player switched them.
    if (specialRows.empty()) {
        EXPECT_EQ(summary.speedometerFlag, 0) << described;
        EXPECT_EQ(summary.speedometerFrames, 0) << described;
        EXPECT_EQ(summary.layoutVariant, 0) << described;
        EXPECT_EQ(summary.arrowEnabled, 1) << described;
    }
    // The how-to-play pages' ENTER holds the controller off the touch pad for five of its
    // updates, which run once the autopilot's controller is connected in the race.
    EXPECT_EQ(summary.holdOffAtPagesEnd, 5) << described;
    EXPECT_GT(summary.holdOffOutAtTick, summary.raceStartedAt) << described;
    // The road: the title, Yes to the first start's save question (the backup file is
    // written), the first visit's notice, the main menu, PLAY GAME, Arcade (or Original),
    // its first rule, driver 0 and the how-to-play pages' ENTER lead into the race.
    EXPECT_GE(summary.titleAt, 0) << described;
    EXPECT_GE(summary.mainMenuAt, summary.titleAt) << described;
    std::error_code ec;
    EXPECT_EQ(std::filesystem::file_size(options.documentsDir + "/zipvane_sys", ec), 23u * 512u) << ec.message();
    // After the game over the front end takes over again, with the records entry open.
    EXPECT_GE(summary.frontEndAtTick, 0) << described;
    EXPECT_EQ(summary.recordsEntryOverlay, 10) << described;
    // The player registered a new name for the result and saved it: the records entry, the
    // name entry, the name's confirmation and the save question each took a press, and
    // the main menu came back.
    EXPECT_EQ(summary.recordsSteps, 0xF) << described;
    EXPECT_GT(summary.recordsLeftAtTick, summary.frontEndAtTick) << described;

    if (pauseAt >= 0) {
        // The pause: the pause button opened the pause menu, RESUME GAME closed it and the
        // race went on from where it stood: neither the clock nor the taxi moved meanwhile.
        EXPECT_GT(summary.pauseMenuAtTick, summary.pausePressedAtTick) << described;
        EXPECT_GT(summary.resumedAtTick, summary.pauseMenuAtTick) << described;
        EXPECT_GE(summary.pauseSteps, 2) << described;
        EXPECT_GE(summary.framesPlayedAtPause, pauseAt - 384) << described;
        EXPECT_EQ(summary.framesPlayedAtResume, summary.framesPlayedAtPause) << described;
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(summary.carAtResume[k], summary.carAtPause[k], 0.01f) << k;
    }
    // The results: the grade of the total, revealed at its frame; a grade below the top
    // ones ends the results 390 frames after the reveal (the frame counter's last value),
    // then one game-over frame and 121 of the game-over text.
    const Grade grade = LicenceGrade(summary.money);
    EXPECT_EQ(summary.grade, grade.code) << described;
    ASSERT_LT(grade.code, 99);
    if (topGrade) {
        // A top grade under the first rule: the results end 510 frames after the reveal
        // and hand over to the ending replay, which sets itself up in one frame with the
        // replay flag set; the staff roll then runs until its counter reaches 2880, whose
        // frame hands over to the game over as after any game.
        ASSERT_EQ(grade.code, 0) << described;
        EXPECT_EQ(summary.resultsFrames, grade.reveal + 511) << described;
        EXPECT_EQ(summary.endingFrames, 1 + 1 + 2879) << described;
        EXPECT_EQ(summary.rollAtEnd, 2879.0f) << described;
        EXPECT_EQ(summary.replayFlagInEnding, 1) << described;
    } else {
        ASSERT_NE(grade.code, 0) << "a top grade leads to the ending replay";
        EXPECT_EQ(summary.resultsFrames, grade.reveal + 391) << described;
        EXPECT_EQ(summary.endingFrames, 0) << described;
    }
    EXPECT_EQ(summary.gameOverFrames, 1 + 121) << described;
    // The first rule ranks the total in the city's ranking: it is entered at its rank, the rows from there down
    // moved one down and the last lost; a short row (ranks 21 to 100) has the date word 0.
    ASSERT_GE(summary.rank, 1) << described;
    ASSERT_LE(summary.rank, 99) << described;
    const RankingRow row = RowOf(summary.rankingAfterResults, summary.rank);
    EXPECT_EQ(row.total, summary.money);
    EXPECT_EQ(row.date, 0);
    if (summary.rank <= 20) {
        EXPECT_EQ(row.customers, summary.deliveredCount);
        EXPECT_EQ(row.driver, 0);
        EXPECT_EQ(row.name, "***");
    }
    for (int k = 1; k < summary.rank; ++k)
        EXPECT_EQ(RowOf(summary.rankingAfterResults, k).total, RowOf(summary.rankingBefore, k).total) << k;
    for (int k = summary.rank; k < 100; ++k)
        EXPECT_EQ(RowOf(summary.rankingAfterResults, k + 1).total, RowOf(summary.rankingBefore, k).total) << k;
    if (summary.rank > 1) { EXPECT_GE(RowOf(summary.rankingBefore, summary.rank - 1).total, summary.money); }
    EXPECT_LE(RowOf(summary.rankingBefore, summary.rank).total, summary.money);
    // The start: the taxi is released when the countdown of 383 frames reaches 60, the
    // clock's phase changes on the countdown's last frame and the clock runs from the next.
    EXPECT_EQ(summary.releasedAtRaceFrame, 383 - 60) << described;
    EXPECT_EQ(summary.clockStartedAtRaceFrame, 383) << described;
    EXPECT_EQ(summary.firstClockTickAtRaceFrame, 384) << described;
    EXPECT_GE(summary.timeUpAtRaceFrame, 383 + 3000) << described;
    EXPECT_EQ(summary.resultsAtRaceFrame, summary.timeUpAtRaceFrame + 151) << described;
    // Each ride: the spot goes free, customer present, boarding asked, riding (boarded and
    // started in one frame), left, counted; the money holds every fare and time bonus.
    int delivered = 0;
    int32_t earned = 0;
    const std::vector<int32_t> states = {0, 1, 3, 5, 6, 7};
    for (const e2e::RideRecord& r : summary.rides) {
        if (r.pickedUpAt < 0) continue; // a customer that showed up and was passed by
        delivered += r.droppedAt >= 0 ? 1 : 0;
        earned += r.fare + r.rideTimeBonus;
        EXPECT_EQ(r.spotStates, states) << described;
        EXPECT_GE(r.rating, 0) << described;
        // The tally counted the seconds left at the drop-off down to nothing, two a frame.
        EXPECT_EQ(r.tallyFrom,
                  r.rideTimeBonus / 10 % 60 == 59 ? r.rideTimeBonus / 10 : (r.rideTimeBonus / 10 / 60 + 1) * 60 - 1)
            << described;
        EXPECT_GE(r.tallyFrom, 60) << "a delivery in time leaves seconds to count; " << described;
        EXPECT_GE(r.tallyFrames, r.tallyFrom / 60 / 2 - 1) << described;
        // The fare is the trip's distance (the Original city's by its route finder) at 2.5
        // a unit.
        EXPECT_GT(r.tripDistance, 0.0f) << described;
    }
    // The HUD read the car's own gear word on every race frame but the first; a paused race
    // does not step the HUD.
    EXPECT_GE(summary.gearFollowedFrames, summary.raceFrames - 1 - summary.raceFramesWhilePaused) << described;
    EXPECT_EQ(delivered, options.rides) << described;
    EXPECT_EQ(summary.deliveredCount, delivered) << described;
    // Tips for stunts are paid into the same tally; what is above the fares and time
    // bonuses can only be those.
    EXPECT_GE(summary.money, earned) << described;
}

TEST(EndToEndRun, OneWholeGame) {
    const char* dir = std::getenv(kRunDirVariable);
    if (dir == nullptr) GTEST_SKIP() << "run by EndToEnd.TwoRunsOfTheWholeGameAreIdentical";
    OneWholeGame(dir, false);
}

TEST(EndToEndRun, OneTopGradeGame) {
    const char* dir = std::getenv(kRunDirVariable);
    if (dir == nullptr) GTEST_SKIP() << "run by EndToEnd.TwoRunsOfATopGradeGameAreIdentical";
    OneWholeGame(dir, false, true);
}

TEST(EndToEndRun, OnePausedGame) {
    const char* dir = std::getenv(kRunDirVariable);
    if (dir == nullptr) GTEST_SKIP() << "run by EndToEnd.TwoRunsOfAPausedGameAreIdentical";
    OneWholeGame(dir, false, false, 600);
}

TEST(EndToEndRun, OneOriginalGame) {
    const char* dir = std::getenv(kRunDirVariable);
    if (dir == nullptr) GTEST_SKIP() << "run by EndToEnd.TwoRunsOfAnOriginalGameAreIdentical";
    OneWholeGame(dir, true);
}

// A fresh save record with the SPECIAL menu's three groups open (DISPLAY SPEED; ARROW and
// DESTINATION MARK; ANOTHER DAY), written with the save record's own writer into a new
// Documents folder. This process never runs a game.
bool WriteSaveWithOpenSpecials(const std::string& documents) {
    if (::mkdir(documents.c_str(), 0755) != 0) return false;
    const std::string savedDocuments = zvp::Paths::DocumentsDir();
    zvp::Paths::SetDocumentsDir(documents);
    reset_event_heap();
    init_save_data();
    set_option_bits(0x10 | 0x20 | 0x40, 1);
    const int written = write_save_data(0);
    zvp::Paths::SetDocumentsDir(savedDocuments);
    return written == 0;
}

// Runs the child test twice at once in the folders a and b (made here) and compares the
// two runs frame by frame and by the input they were given.
// With openSpecials each run starts from a save record whose three SPECIAL groups are open,
// as after clearing the Zorky Box games that open them.
void RunTwiceAndCompare(const std::string& child, const std::string& a, const std::string& b,
                        bool openSpecials = false) {
    ASSERT_EQ(::mkdir(a.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(b.c_str(), 0755), 0);
    if (openSpecials) {
        ASSERT_TRUE(WriteSaveWithOpenSpecials(a + "/Documents"));
        ASSERT_TRUE(WriteSaveWithOpenSpecials(b + "/Documents"));
    }
    // Both games at once: they share nothing but the kit, which they only read.
    const pid_t pa = SpawnSelf(child, a);
    const pid_t pb = SpawnSelf(child, b);
    const int sa = Wait(pa), sb = Wait(pb);
    ASSERT_EQ(sa, 0) << Slurp(a + "/stdout.txt") << Slurp(a + "/stderr.txt").substr(0, 4000);
    ASSERT_EQ(sb, 0) << Slurp(b + "/stdout.txt") << Slurp(b + "/stderr.txt").substr(0, 4000);
    std::printf("%s", Slurp(a + "/summary.txt").c_str());
    std::vector<e2e::TraceFrame> ta, tb;
    ASSERT_TRUE(e2e::ReadTrace(a + "/trace.bin", &ta));
    ASSERT_TRUE(e2e::ReadTrace(b + "/trace.bin", &tb));
    ASSERT_FALSE(ta.empty());
    EXPECT_EQ(e2e::CompareTraces(ta, tb), "");
    EXPECT_EQ(Slurp(a + "/input.txt"), Slurp(b + "/input.txt"));
}

// Runs the child test twice, compares the runs, their replay buffers and backup files, and
// reads the first run's backup file in this process: the result stands in the city's
// ranking (play mode 0 or 1) and in the new name's records of that city's first rule.
void TwoRunsAreIdentical(const std::string& child, int playMode, bool openSpecials = false) {
    zvtest::TempDir dir;
    const std::string a = dir.Path() + "/a", b = dir.Path() + "/b";
    RunTwiceAndCompare(child, a, b, openSpecials);
    if (::testing::Test::HasFatalFailure()) return;
    const std::string ra = Slurp(a + "/replay.bin"), rb = Slurp(b + "/replay.bin");
    ASSERT_EQ(ra.size(), 0x1C000u);
    EXPECT_TRUE(ra == rb) << "the replay buffers differ";
    const std::string fileA = Slurp(a + "/Documents/zipvane_sys"), fileB = Slurp(b + "/Documents/zipvane_sys");
    EXPECT_TRUE(fileA == fileB) << "the backup files differ";

    // The result as a fresh process finds it: this process never ran the game; it reads
    // the first run's backup file with the save record's own reader.
    const std::string summary = Slurp(a + "/summary.txt");
    int32_t money = 0, grade = 0, rank = 0;
    const size_t at = summary.find("; money ");
    ASSERT_NE(at, std::string::npos) << summary;
    ASSERT_EQ(std::sscanf(summary.c_str() + at, "; money %d grade %d rank %d", &money, &grade, &rank), 3) << summary;
    const std::string savedDocuments = zvp::Paths::DocumentsDir();
    zvp::Paths::SetDocumentsDir(a + "/Documents");
    reset_event_heap();
    init_save_data();
    const int read = read_save_data(0);
    zvp::Paths::SetDocumentsDir(savedDocuments);
    ASSERT_EQ(read, 0) << "the backup file was not read";
    const std::vector<uint8_t> ranking(g_SaveData.ranking(playMode), g_SaveData.ranking(playMode) + kSaveRankingSize);
    EXPECT_EQ(RowOf(ranking, rank).total, money) << "the ranking's row " << rank;
    if (rank > 1) { EXPECT_GE(RowOf(ranking, rank - 1).total, money); }
    EXPECT_LE(RowOf(ranking, rank + 1).total, money);
    // The name registered at the records entry holds the result as its record.
    EXPECT_EQ(g_SaveData.option(OPT_NAME_COUNT), 1);
    // Nobody touched the music switch: the first save keeps the record's default.
    EXPECT_EQ(g_SaveData.option(OPT_MUSIC), 8);
    uint8_t* player = g_SaveData.playerBlock(0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(player), 3), "AAA");
    const RecordRow best = ReadRecordRow(RuleRows(player, playMode, 0));
    EXPECT_EQ(best.value, money) << "the player's record of the city's first rule";
    EXPECT_EQ(best.driver, 0);
}

TEST(EndToEnd, TwoRunsOfTheWholeGameAreIdentical) {
    if (std::getenv(kRunDirVariable) != nullptr) GTEST_SKIP();
    TwoRunsAreIdentical("EndToEndRun.OneWholeGame", 0);
}

TEST(EndToEnd, TwoRunsOfAnOriginalGameAreIdentical) {
    if (std::getenv(kRunDirVariable) != nullptr) GTEST_SKIP();
    ZV_RELEASE_ONLY("a whole game takes minutes under the sanitizers");
    TwoRunsAreIdentical("EndToEndRun.OneOriginalGame", 1);
}

TEST(EndToEnd, TwoRunsOfATopGradeGameAreIdentical) {
    if (std::getenv(kRunDirVariable) != nullptr) GTEST_SKIP();
    ZV_RELEASE_ONLY("a whole game takes minutes under the sanitizers");
    TwoRunsAreIdentical("EndToEndRun.OneTopGradeGame", 0);
}

TEST(EndToEnd, TwoRunsOfAPausedGameAreIdentical) {
    if (std::getenv(kRunDirVariable) != nullptr) GTEST_SKIP();
    ZV_RELEASE_ONLY("a whole game takes minutes under the sanitizers");
    TwoRunsAreIdentical("EndToEndRun.OnePausedGame", 0);
}

// The title left standing for 1200 frames (longer than its 900-frame hold), then a touch.
// The attract demos keep their places in the title's states but nothing enters them: the
// title stays in its waiting state with the replay idle, and the touch opens the front end.
TEST(EndToEndRun, TitleLeftStanding) {
    const char* dir = std::getenv(kRunDirVariable);
    if (dir == nullptr) GTEST_SKIP() << "run by EndToEnd.TwoRunsOfTheStandingTitleAreIdentical";
    e2e::RunOptions options;
    options.kitDir = KitDir();
    options.documentsDir = std::string(dir) + "/Documents";
    options.outDir = dir;
    options.titleWaitTicks = 1200;
    options.stopAtMainMenu = true;
    e2e::RunSummary summary;
    std::string error;
    const bool ran = e2e::RunWholeGame(options, &summary, &error);
    const std::string described = Describe(summary) + "title: " + std::to_string(summary.titleTicks) +
                                  " ticks, sub-states " + std::to_string(summary.titleSubStates) + ", replay state " +
                                  std::to_string(summary.titleReplayState) + "\n";
    std::ofstream(std::string(dir) + "/summary.txt") << described;
    ASSERT_TRUE(ran) << error << "\n" << described;
    EXPECT_TRUE(summary.failures.empty()) << described;
    EXPECT_GE(summary.titleTicks, 1200) << described;
    EXPECT_EQ(summary.titleSubStates & 0x3Cu, 0u) << "an attract demo state ran: " << described;
    EXPECT_NE(summary.titleSubStates & (1u << 7), 0u) << described;
    EXPECT_EQ(summary.titleReplayState, 0) << described;
    EXPECT_EQ(summary.raceStartedAt, -1) << described;
    // The touch after the wait leaves the title for the front end and its main menu.
    EXPECT_GE(summary.frontEndEnteredAt, summary.titleAt + 1200) << described;
    EXPECT_GT(summary.mainMenuAt, summary.frontEndEnteredAt) << described;
}

TEST(EndToEnd, TwoRunsOfTheStandingTitleAreIdentical) {
    if (std::getenv(kRunDirVariable) != nullptr) GTEST_SKIP();
    ZV_RELEASE_ONLY("a whole game takes minutes under the sanitizers");
    zvtest::TempDir dir;
    RunTwiceAndCompare("EndToEndRun.TitleLeftStanding", dir.Path() + "/a", dir.Path() + "/b");
}

// The options: from a save with the SPECIAL groups open, the player switches DISPLAY SPEED
// on and ARROW off by touch (HELP & OPTIONS, SPECIAL, the two rows, EXIT, EXIT) before the
// Arcade game; the race set up after it carries the speedometer flag on every frame and
// its customers show no direction arrow, and the game is otherwise the whole game above, to
// its records entry and save.
TEST(EndToEndRun, OneGameWithChangedOptions) {
    const char* dir = std::getenv(kRunDirVariable);
    if (dir == nullptr) GTEST_SKIP() << "run by EndToEnd.TwoRunsOfAGameWithChangedOptionsAreIdentical";
    e2e::RunSummary s;
    OneWholeGame(dir, false, false, -1, {0, 1}, &s);
    if (::testing::Test::HasFatalFailure()) return;
    const std::string described = Describe(s);
    EXPECT_GT(s.specialAt, s.mainMenuAt) << described;
    EXPECT_LT(s.specialLeftAt, s.raceStartedAt) << described;
    EXPECT_EQ(s.specialSwitched, 3u) << "DISPLAY SPEED and ARROW alone switched; " << described;
    const int values[4] = {1, 0, 1, 0};
    for (int r = 0; r < 4; ++r) EXPECT_EQ(s.specialValues[r], values[r]) << "row " << r << "; " << described;
    EXPECT_EQ(s.speedometerFlag, 1) << described;
    EXPECT_EQ(s.speedometerFrames, s.raceFrames) << described;
    EXPECT_EQ(s.arrowEnabled, 0) << described;
    EXPECT_EQ(s.layoutVariant, 0) << described;
}

TEST(EndToEnd, TwoRunsOfAGameWithChangedOptionsAreIdentical) {
    if (std::getenv(kRunDirVariable) != nullptr) GTEST_SKIP();
    ZV_RELEASE_ONLY("a whole game takes minutes under the sanitizers");
    TwoRunsAreIdentical("EndToEndRun.OneGameWithChangedOptions", 0, true);
}

// "Another Day": the player switches it on in the SPECIAL menu; the Arcade race starts at the
// city's alternate start (beside the guide path's third point, facing 0xD000) with the
// alternate table of customer spots, where the autopilot carries a customer; the results
// are shown but not recorded: the ranking keeps its rows and the front end comes back
// without the records entry.
TEST(EndToEndRun, OneAnotherDayGame) {
    const char* dir = std::getenv(kRunDirVariable);
    if (dir == nullptr) GTEST_SKIP() << "run by EndToEnd.TwoRunsOfAnAnotherDayGameAreIdentical";
    e2e::RunOptions options;
    options.kitDir = KitDir();
    options.documentsDir = std::string(dir) + "/Documents";
    options.outDir = dir;
    options.specialRows = {3};
    options.anotherDay = true;
    e2e::RunSummary s;
    std::string error;
    const bool ran = e2e::RunWholeGame(options, &s, &error);
    const std::string described = Describe(s) + "start " + std::to_string(s.startAt[0]) + " " +
                                  std::to_string(s.startAt[1]) + " " + std::to_string(s.startAt[2]) + " yaw " +
                                  std::to_string(s.startYaw) + ", spots " + std::to_string(s.spotRows) + "\n";
    std::ofstream(std::string(dir) + "/summary.txt") << described;
    ASSERT_TRUE(ran) << error << "\n" << described;
    EXPECT_TRUE(s.failures.empty()) << described;
    EXPECT_EQ(s.specialSwitched, 8u) << "ANOTHER DAY alone switched; " << described;
    EXPECT_EQ(s.specialValues[3], 1) << described;
    EXPECT_EQ(s.layoutVariant, 1) << described;
    EXPECT_EQ(s.speedometerFlag, 0) << described;
    // The alternate start and spots.
    const zvkit::city::CityGeometry city = zvkit::city::BuildCity(zvkit::city::kArcadeCity);
    const zvkit::city::Vec3 p = city.paths[zvkit::city::kGuidePath].points.at(2);
    EXPECT_NEAR(s.startAt[0], p.x, 0.01f) << described;
    EXPECT_NEAR(s.startAt[2], p.z - 140.0f, 0.01f) << described;
    EXPECT_EQ(s.startYaw, 0xD000) << described;
    EXPECT_EQ(s.spotRows, int(city.spots[1].size())) << described;
    // The race runs by the same rules: the start, the clock, a ride and the results.
    EXPECT_EQ(s.releasedAtRaceFrame, 383 - 60) << described;
    EXPECT_EQ(s.clockStartedAtRaceFrame, 383) << described;
    EXPECT_EQ(s.resultsAtRaceFrame, s.timeUpAtRaceFrame + 151) << described;
    EXPECT_EQ(s.deliveredCount, 1) << described;
    EXPECT_GE(s.grade, 0) << described;
    // Not recorded: the ranking after the results is the ranking the race started with, and
    // the game over leads to the front end with no records entry.
    ASSERT_EQ(s.rankingBefore.size(), 960u) << described;
    EXPECT_TRUE(s.rankingAfterResults == s.rankingBefore) << described;
    EXPECT_EQ(s.gameOverFrames, 1 + 121) << described;
    EXPECT_GE(s.frontEndAtTick, 0) << described;
    EXPECT_EQ(s.recordsEntryOverlay, 0) << described;
    EXPECT_EQ(s.recordsSteps, 0) << described;
}

TEST(EndToEnd, TwoRunsOfAnAnotherDayGameAreIdentical) {
    if (std::getenv(kRunDirVariable) != nullptr) GTEST_SKIP();
    ZV_RELEASE_ONLY("a whole game takes minutes under the sanitizers");
    zvtest::TempDir dir;
    const std::string a = dir.Path() + "/a", b = dir.Path() + "/b";
    RunTwiceAndCompare("EndToEndRun.OneAnotherDayGame", a, b, true);
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_TRUE(Slurp(a + "/replay.bin") == Slurp(b + "/replay.bin")) << "the replay buffers differ";
    EXPECT_TRUE(Slurp(a + "/Documents/zipvane_sys") == Slurp(b + "/Documents/zipvane_sys"))
        << "the backup files differ";
    // The backup file as a fresh process reads it: the Arcade ranking is the default one and
    // no name was registered.
    reset_event_heap();
    init_save_data();
    const std::vector<uint8_t> fresh(g_SaveData.ranking(0), g_SaveData.ranking(0) + kSaveRankingSize);
    const std::string savedDocuments = zvp::Paths::DocumentsDir();
    zvp::Paths::SetDocumentsDir(a + "/Documents");
    const int read = read_save_data(0);
    zvp::Paths::SetDocumentsDir(savedDocuments);
    ASSERT_EQ(read, 0) << "the backup file was not read";
    EXPECT_TRUE(std::vector<uint8_t>(g_SaveData.ranking(0), g_SaveData.ranking(0) + kSaveRankingSize) == fresh)
        << "the Arcade ranking took the result";
    EXPECT_EQ(g_SaveData.option(OPT_NAME_COUNT), 0);
}

} // namespace
