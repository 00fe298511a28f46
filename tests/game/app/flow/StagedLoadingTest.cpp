// The course loader and the boot behind the loading screen on the fixed-step clock: their
// minimum times, the pictures of successive loading screens, and a stage load that finds
// the same course still loaded; the boot's pictures in the player's language.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/core/CourseTables.h"
#include "game/app/flow/GameModes.h"
#include "game/app/flow/RaceMode.h"
#include "game/app/flow/StageLoaders.h"
#include "game/app/flow/StagedLoading.h"
#include "game/core/DeviceProfile.h"
#include "game/core/WyxBridge.h"
#include "game/emulation/texpack/tlNewTexture.h"
#include "game/emulation/graphics/tlSystem.h"
#include "game/emulation/memory/MainMemory.h"
#include "game/emulation/storage/Adxf.h"
#include "game/menus/HelpOptions.h"
#include "game/world/CarWork.h"
#include "game/world/hud/ScreenFade.h"
#include "game/emulation/pad/TlPad.h"
#include "game/core/SaveData.h"
#include "platform/foundation/Paths.h"
#include "platform/time/HostClock.h"
#include "tests/support/FixedStepHost.h"
#include "tests/support/TempDir.h"
#include "tests/game/app/flow/StageBundleFixture.h"
#include "tools/afs/AfsWriter.h"

namespace {

// Drives the course loader, the boot loader and the loading display by hand, calling Step and Draw
// and then moving the fixed-step clock with BeginFrame, and checks on which frame they finish. The
// loaders work on globals such as loaded_course_kind, sprite_bank_state and g_FadeState, so a test
// sets or saves what it depends on first. The texture tests create the texture manager, run twenty
// boot steps, compare the loaded texture slots, then free the textures before shutting the library
// down.
class StagedLoadingTest : public flowtest::StageBundleTest {
protected:
    void SetUp() override {
        StageBundleTest::SetUp();
        // This global outlives a test, and the stage loader test leaves 2 in it. Without the reset
        // a later test could start with a course counted as loaded.
        loaded_course_kind = kNoCourseLoaded;
    }
};

TEST_F(StagedLoadingTest, ACourseLoadWaitsThreeSecondsAndThenForTheFullBar) {
    GameLoadWrapper loader;
    int stagesFrom = -1;
    int doneAt = -1;
    // The cap of 400 ends a load that never finishes; doneAt then stays -1 and fails the lower
    // bound below.
    for (int frame = 0; frame < 400 && doneAt < 0; ++frame) {
        loader.Step();
        loader.Draw();
        // Compares with >= so that the first frame past the wait is caught even if one Step moves
        // through more than one state.
        if (stagesFrom < 0 && loader.state >= 2) stagesFrom = frame;
        if (loader.IsDone()) doneAt = frame;
        // The clock moves after the checks, so frame n is stepped when n ticks of this loop have
        // passed. At 60 frames a second, 3000 ms is frame 180 and 3500 ms is frame 210, with a
        // little room on either side for rounding.
        zvp::HostClock::BeginFrame();
    }
    // Nothing to load here, and still: 3000 ms before the stages, 3500 ms for the bar.
    EXPECT_GE(stagesFrom, 179);
    EXPECT_LE(stagesFrom, 181);
    EXPECT_GE(doneAt, 209);
    EXPECT_LE(doneAt, 212);
    EXPECT_EQ(nullptr, loader.stageStep);
    EXPECT_EQ(nullptr, loader.modelLoader);
}

TEST_F(StagedLoadingTest, TheBarRisesAtMostOneStepPerFrame) {
    GameLoadWrapper loader;
    // A frame clock far ahead (a long stall) still fills the bar 0.015 per frame.
    zvp::HostClock::Advance(10.0);
    int frames = 0;
    while (loader.progress < 1.0f && frames < 200) {
        loader.Draw();
        ++frames;
    }
    // 66 steps of 0.015 reach only 0.99; the 67th gives 1.005 and ends the loop.
    EXPECT_EQ(67, frames);
}

TEST_F(StagedLoadingTest, TheBootIsNotDoneUntilTheBarIsFull) {
    // What the race's globals hold from before: the boot clears them.
    WorldStartFlag = 1;
    g_PlayerDriverIndex = 3;
    replay_flag = 1;
    BootLoader boot;
    int doneAt = -1;
    for (int frame = 0; frame < 400 && doneAt < 0; ++frame) {
        boot.Step();
        boot.Draw();
        // Frame 20 is the 21st Step. The work is over by then, so the rest of the wait up to about
        // frame 210 is for the bar alone.
        if (frame == 20) { EXPECT_EQ(17, boot.step) << "every boot step ran"; }
        if (boot.IsDone()) doneAt = frame;
        zvp::HostClock::BeginFrame();
    }
    // The elapsed time sets this moment, not the limit on the bar's rise: at 0.015 a frame the bar
    // could be full after 67 frames.
    EXPECT_GE(doneAt, 209);
    EXPECT_LE(doneAt, 212);
    EXPECT_EQ(SPRITE_BANKS_MENU, sprite_bank_state);
    // The value a display without a picture has, as loading_display(1) also shows below.
    EXPECT_EQ(-1, boot.display.pictureId);
    EXPECT_EQ(0, WorldStartFlag);
    EXPECT_EQ(0, g_PlayerDriverIndex);
    EXPECT_EQ(0, replay_flag);
}

// The boot chooses its display kind and the boot's loader lays the fade quads out for it:
// the kind this system ends with widens them once.
TEST_F(StagedLoadingTest, TheBootLaysTheFadeQuadsOutForTheDisplayItChose) {
    // Two copies are taken: this one, from before boot_game, is put back at the end for later
    // tests, while the one after boot_game is the baseline for the widening.
    const FadeState saved = g_FadeState;
    tlPadInit();
    init_save_data();
    boot_game();
    // The factors below hold for this display kind only, so another kind ends the test here.
    ASSERT_EQ(2, display_kind);
    const FadeState before = g_FadeState;
    BootLoader boot;
    for (int frame = 0; frame < 400 && !boot.IsDone(); ++frame) {
        boot.Step();
        boot.Draw();
        zvp::HostClock::BeginFrame();
    }
    // Tells a finished boot from a loop that ran into its 400 frame cap.
    ASSERT_TRUE(boot.IsDone());
    EXPECT_EQ(1, FadeLayoutWord);
    // One widening takes an x of 100 to 106.6; a second would make it 113.6 and fail.
    EXPECT_FLOAT_EQ(g_FadeState.quads[0][1].x, before.quads[0][1].x * 1.066f);
    EXPECT_FLOAT_EQ(g_FadeState.quads[0][1].depth, before.quads[0][1].depth) << "not halved";
    EXPECT_FLOAT_EQ(g_FadeState.quads[1][3].x, before.quads[1][3].x * 1.066f);
    g_FadeState = saved;
    tlPadFree();
}

TEST_F(StagedLoadingTest, TwoLoadingScreensInARowNeverShowTheSamePicture) {
    // Lies outside 202 to 208, so the first picture cannot count as a repeat.
    int previous = -1;
    // Free picks among seven pictures would get through 40 rounds without a repeat only about once
    // in 400 runs. Each display is a new object, so the last picture has to be remembered outside
    // it.
    for (int i = 0; i < 40; ++i) {
        loading_display display(0);
        EXPECT_GE(display.pictureId, 202);
        EXPECT_LE(display.pictureId, 208);
        EXPECT_NE(previous, display.pictureId) << i;
        previous = display.pictureId;
    }
    loading_display none(1);
    EXPECT_EQ(-1, none.pictureId);
}

TEST_F(StagedLoadingTest, TheSameCourseStillLoadedSkipsTheCourseLoad) {
    zvtools::AfsWriter afs;
    afs.Add(std::vector<uint8_t>(64, 1));
    afs.Add(std::vector<uint8_t>(64, 2));
    ASSERT_TRUE(zvtest::WriteBytes(dir_ / "data/binc3.afs", afs.Build()));
    course_kind = 2;
    play_mode = 2;
    struct Case {
        int32_t loaded;
        int expectedFiles; // files of partition 0 afterwards
    };
    // With 2 loaded and 2 wanted, the archive is not opened and partition 0 stays empty; with no
    // course loaded, its two files appear there.
    for (const Case c : {Case{2, 0}, Case{kNoCourseLoaded, 2}}) {
        // Empties the partitions so that the file count comes from this case alone.
        ADXF_FreeAllPartitions();
        sprite_bank_state = SPRITE_BANKS_ARENA;
        loaded_course_kind = c.loaded;
        int32_t step = 0;
        // Starts at 1 because the call that returns true ends the loop without being counted:
        // eight false returns and then true give 9. Skipping the course does not shorten the
        // sequence.
        int calls = 1;
        while (!run_stage_loader(&step) && calls < 50) ++calls;
        EXPECT_EQ(9, calls) << c.loaded;
        EXPECT_EQ(9, step);
        EXPECT_FALSE(run_stage_loader(&step)) << "true only once";
        EXPECT_EQ(c.expectedFiles, ADXF_GetPartitionFileCount(0)) << c.loaded;
        EXPECT_EQ(2, loaded_course_kind);
        EXPECT_EQ(1, stream_enabled);
    }
}

} // namespace

TEST_F(StagedLoadingTest, BootPicturesComeFromThePlayersLanguageFolder) {
    SetTextLanguage(1);       // English
    tlCreateManager(nullptr); // the texture slots; the files themselves are absent here
    RegisterBootTextures();
    BootLoader boot;
    for (int frame = 0; frame < 20; ++frame) boot.Step();
    loading_display picture(0);

    std::vector<int> ids = {50, picture.pictureId};
    // Five consecutive ids, 185 to 189 on an iPad and 190 to 194 elsewhere.
    for (int k = 0; k < 5; ++k) ids.push_back((IsDeviceIPad() ? 185 : 190) + k);
    for (int id : ids) {
        const auto it = tlGetLoadedNewTextures().find(id);
        ASSERT_NE(it, tlGetLoadedNewTextures().end()) << id;
        // A loaded texture's row plus its offset is the index its info is looked up by.
        const TlNewTextureInfo* info = tlGetNewTextureInfo(it->second.row + it->second.offset);
        ASSERT_NE(nullptr, info) << id;
        // Searching backwards from position 0 can match only at the start, so a result of 0 means
        // the name begins with this folder.
        EXPECT_EQ(0u, std::string(info->name).rfind("newtexture/eng/", 0)) << id << ": " << info->name;
    }
    for (int id : ids) tlFreeNewTexture(id);
    tlShutdownLibrary();
}

TEST_F(StagedLoadingTest, LoadingScreenTexturesReleasedForARaceComeBackWithTheNextLoadingScreen) {
    tlCreateManager(nullptr);
    BootLoader boot;
    for (int frame = 0; frame < 20; ++frame) boot.Step();
    const int ids[] = {kLoadingBackdropTexture, kLoadingLabelTexture, kLoadingBarTexture};
    // Holds copies, so the boot's slots can still be compared after the textures are released.
    std::map<int, TlNewTextureLoaded> booted;
    for (int id : ids) {
        ASSERT_EQ(1u, tlGetLoadedNewTextures().count(id)) << id;
        booted[id] = tlGetLoadedNewTextures().at(id);
    }

    FreeLoadingScreenTextures();
    EXPECT_EQ(0u, tlGetLoadedNewTextures().count(kLoadingBackdropTexture));
    EXPECT_EQ(0u, tlGetLoadedNewTextures().count(kLoadingBarTexture));
    // The label is the player's language's: it stays as the boot loaded it.
    EXPECT_EQ(1u, tlGetLoadedNewTextures().count(kLoadingLabelTexture));

    { const loading_display next(1); }
    // Even a display without a picture brings the released textures back, and to the same row and
    // offset.
    for (int id : ids) {
        const auto it = tlGetLoadedNewTextures().find(id);
        ASSERT_NE(it, tlGetLoadedNewTextures().end()) << id;
        EXPECT_EQ(booted[id].row, it->second.row) << id;
        EXPECT_EQ(booted[id].offset, it->second.offset) << id;
    }

    for (int id : ids) tlFreeNewTexture(id);
    tlShutdownLibrary();
}

TEST_F(StagedLoadingTest, HowToPlayPagesReleasedForARaceComeBackAsTheBootLoadedThem) {
    // Kept so that the language can be restored at the end for later tests.
    const int language = GetTextLanguage();
    SetTextLanguage(3); // French: the pictures of a language folder
    tlCreateManager(nullptr);
    BootLoader boot;
    for (int frame = 0; frame < 20; ++frame) boot.Step();
    std::map<int, TlNewTextureLoaded> booted;
    for (int page = 0; page <= kHowToPlayLastPage; ++page) {
        const int id = HowToPlayPageSlot(page);
        ASSERT_EQ(1u, tlGetLoadedNewTextures().count(id)) << id;
        booted[id] = tlGetLoadedNewTextures().at(id);
    }
    // A failed ASSERT in here leaves only the lambda, so the remaining pages are still checked.
    const auto sameAsBoot = [&](int id) {
        const auto it = tlGetLoadedNewTextures().find(id);
        ASSERT_NE(it, tlGetLoadedNewTextures().end()) << id;
        EXPECT_EQ(booted[id].row, it->second.row) << id;
        EXPECT_EQ(booted[id].offset, it->second.offset) << id;
    };

    FreeHowToPlayPictures();
    for (const auto& [id, loaded] : booted) EXPECT_EQ(0u, tlGetLoadedNewTextures().count(id)) << id;
    // A page drawn (the pause menu's pages) loads its own picture; opening the pages loads all.
    DrawHowToPlayPage(2, 0.0f);
    sameAsBoot(HowToPlayPageSlot(2));
    // Page 3 is still absent, which shows that drawing page 2 loaded that page alone.
    EXPECT_EQ(0u, tlGetLoadedNewTextures().count(HowToPlayPageSlot(3)));
    LoadHowToPlayPictures();
    // Page 2 was already loaded when the rest came in, and must still be in its boot slot.
    for (const auto& [id, loaded] : booted) sameAsBoot(id);

    for (const auto& [id, loaded] : booted) tlFreeNewTexture(id);
    tlShutdownLibrary();
    SetTextLanguage(language);
}
