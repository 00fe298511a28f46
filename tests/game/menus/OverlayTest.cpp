// Overlay menus over a race and over the front end: opened and left with their return
// points, the pause family's answers, the box retry's follow-up and the fade.
#include "tests/game/menus/MenuEngineKit.h"

#include <array>

#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/world/scene/SceneLight.h"

using menutest::MenuEngineFixture;

namespace {

class OverlayTest : public MenuEngineFixture {
protected:
    static void RaceFrames(int n) {
        for (int i = 0; i < n; ++i) Frame([] { RunRaceOverlayMenu(); });
    }
    // Opens the pause menu with Start in a race and lets it slide in.
    static void PauseRace() {
        game_mode = GAME_MODE_IN_GAME;
        game_sub_state = 5;
        PressStart();
        RaceFrames(1);
        ASSERT_EQ(OverlayRoot, OverlayTreeRoot(1));
        ASSERT_EQ(OverlayShown, 1);
        RaceFrames(3);
        ASSERT_EQ(MenuPaths[1].flags, MENU_READY);
    }
    static void Choose(int item) {
        SetMenuPathIndex(1, item);
        PressDecide();
    }
};

TEST_F(OverlayTest, StartPausesAndResumesCancelAtTheRootDoesNothing) {
    PauseRace();
    EXPECT_EQ(RacePausedFlag, 1);
    EXPECT_EQ(ReturnMode, GAME_MODE_IN_GAME);
    EXPECT_EQ(ReturnSubState, 5);

    PressCancel();
    RaceFrames(3);
    EXPECT_EQ(OverlayRoot, OverlayTreeRoot(1));
    EXPECT_EQ(MenuPaths[1].depth, 0);
    EXPECT_EQ(MenuPaths[1].flags, MENU_READY) << "cancel at the pause root is ignored";

    PressStart();
    RaceFrames(1);
    EXPECT_EQ(RacePausedFlag, 0) << "Start resumes at once, without a slide";
    EXPECT_EQ(OverlayRoot, nullptr);
    EXPECT_EQ(OverlayShown, 0);
    EXPECT_EQ(game_mode, GAME_MODE_IN_GAME);
}

TEST_F(OverlayTest, ResumeItemClosesAndRestoresTheReturnPoint) {
    PauseRace();
    game_sub_state = 99; // whatever ran meanwhile
    Choose(0);
    RaceFrames(25);
    EXPECT_EQ(OverlayRoot, nullptr);
    EXPECT_EQ(RacePausedFlag, 0);
    EXPECT_EQ(game_mode, GAME_MODE_IN_GAME);
    EXPECT_EQ(game_sub_state, 5);
}

TEST_F(OverlayTest, RetryNoReturnsToThePauseRootYesRestartsTheRace) {
    PauseRace();
    Choose(3);
    RaceFrames(24);
    ASSERT_EQ(MenuPaths[1].depth, 1);
    EXPECT_EQ(MenuPaths[1].index[1], 1) << "the question opens on No";
    EXPECT_EQ(MenuPaths[1].flags, MENU_READY);

    PressDecide(); // No
    RaceFrames(24);
    EXPECT_EQ(MenuPaths[1].depth, 0) << "back at the pause root";
    EXPECT_EQ(OverlayRoot, OverlayTreeRoot(1));

    RaceFrames(3);
    Choose(3);
    RaceFrames(24);
    Choose(0); // Yes
    RaceFrames(24);
    EXPECT_EQ(OverlayRoot, nullptr);
    EXPECT_EQ(RacePausedFlag, 0);
    EXPECT_EQ(game_sub_state, 0) << "the race initialises again";
}

TEST_F(OverlayTest, MainMenuFromThePauseLeavesForTheFrontEnd) {
    PauseRace();
    MenuPaths[0].index[1] = 0; // an Arcade game was played
    MenuPaths[0].depth = 3;
    Choose(2);
    RaceFrames(24);
    Choose(0);
    RaceFrames(24);
    EXPECT_EQ(game_mode, GAME_MODE_FRONT_END);
    EXPECT_EQ(game_sub_state, 0);
    EXPECT_EQ(MenuPaths[0].depth, 0);
    EXPECT_EQ(OverlayRoot, nullptr);
}

TEST_F(OverlayTest, BoxRetryNoPlaysItsVoiceAndReturnsToTheFrontEnd) {
    game_mode = GAME_MODE_IN_GAME;
    MenuPaths[0].index[1] = 2;
    MenuPaths[0].depth = 3;
    OpenBoxRetryMenu();
    EXPECT_EQ(VoiceOnChannel0(), 629);
    EXPECT_EQ(RacePausedFlag, 1);
    RaceFrames(1);
    EXPECT_EQ(OverlayShown, 1) << "an overlay opened by the game takes over the same way";
    RaceFrames(3);
    initVoiceChannels();
    Choose(1);
    RaceFrames(1);
    EXPECT_EQ(VoiceOnChannel0(), 605);
    EXPECT_EQ(FollowUpOverlay, 3);
    RaceFrames(85);
    EXPECT_EQ(game_mode, GAME_MODE_IN_GAME) << "the slide runs 90 frames";
    RaceFrames(10);
    EXPECT_EQ(game_mode, GAME_MODE_FRONT_END);
    EXPECT_EQ(MenuPaths[0].depth, 2) << "back in the Zorky Box menu";
    EXPECT_EQ(ReturnToBoxMenu, 0);
}

TEST_F(OverlayTest, ClosingAnOverlayOpenedFromTheTitleResetsThePlayWords) {
    game_mode = GAME_MODE_TITLE;
    game_sub_state = 3;
    play_mode = 2;
    mini_game_number = 5;
    course_kind = 2;
    OpenAdviceNotice();
    EXPECT_EQ(game_mode, GAME_MODE_FRONT_END);
    EXPECT_EQ(OverlayRoot, OverlayTreeRoot(15));
    EXPECT_FLOAT_EQ(FadeTarget, 0.75f);
    CloseOverlayMenu();
    EXPECT_EQ(game_mode, GAME_MODE_TITLE);
    EXPECT_EQ(game_sub_state, 3);
    EXPECT_EQ(play_mode + mini_game_number + course_kind, 0);
    EXPECT_FLOAT_EQ(FadeTarget, 0.0f);
}

TEST_F(OverlayTest, FollowUpTypeOpensInsteadOfClosing) {
    OpenDeleteNameMenu();
    FollowUpOverlay = 14;
    CloseOverlayLevel();
    EXPECT_EQ(OverlayRoot, OverlayTreeRoot(14));
    EXPECT_EQ(FollowUpOverlay, 0);
    EXPECT_EQ(MenuPaths[1].flags, MENU_SLIDE_IN);
}

TEST_F(OverlayTest, BackupErrorCodesChooseTheirScreens) {
    const struct {
        int code;
        int type;
    } cases[] = {{-255, 7}, {-252, 8}, {-1, 6}, {-300, 6}};
    for (const auto& c : cases) {
        OpenBackupErrorMenu(c.code);
        EXPECT_EQ(OverlayRoot, OverlayTreeRoot(c.type)) << c.code;
    }
}

TEST_F(OverlayTest, FadeTargetMovesFiveHundredthsPerFrame) {
    SetScreenFade(0);
    SetScreenFade(6);
    EXPECT_FLOAT_EQ(FadeCurrent, 0.0f);
    int frames = 0;
    while (FadeCurrent != FadeTarget && frames < 100) {
        StepScreenFade();
        ++frames;
    }
    EXPECT_EQ(frames, 15);
    SetScreenFade(2);
    EXPECT_FLOAT_EQ(FadeCurrent, 1.0f);
    EXPECT_FLOAT_EQ(FadeTarget, 1.0f);
}

// A fade target set while a race runs (an overlay over it closing, a notice opening) is
// reached by the race's own frames, as the front end's reach it.
TEST_F(OverlayTest, TheRaceFrameStepsTheFadeToo) {
    game_mode = GAME_MODE_IN_GAME;
    game_sub_state = 1;
    SetScreenFade(0);
    SetScreenFade(6);
    RaceFrames(14);
    EXPECT_NEAR(FadeCurrent, 0.70f, 1e-4f);
    RaceFrames(1);
    EXPECT_FLOAT_EQ(FadeCurrent, 0.75f);
    SetScreenFade(4);
    RaceFrames(15);
    EXPECT_FLOAT_EQ(FadeCurrent, 0.0f);
}

// A race quit under water: the pause root and the fade over it keep the race's blue tint;
// the quit question sets the scene light itself to neutral, and so does the front end when
// a game reaches it with no dialog on the way, so no tint is left for the menus and demos.
TEST_F(OverlayTest, DialogsAndTheFrontEndClearTheSceneLightsTint) {
    // The colours the scene light hands the graphics layer, given back on every way out.
    struct Models {
        TevraModelMgr manager;
        TevraModelMgr* const saved = g_tevraModelMgr;
        Models() { g_tevraModelMgr = &manager; }
        ~Models() {
            setUnderwaterTint(0);
            g_tevraModelMgr = saved;
        }
    } installed;
    TevraModelMgr& models = installed.manager;
    using Colours = std::array<float, 6>;
    auto current = [&] {
        const float* c = models.GetColor();
        const float* o = models.GetColorOffset();
        return Colours{c[0], c[1], c[2], o[0], o[1], o[2]};
    };
    // What the scene light holds: what the next re-application hands over.
    auto stored = [&] {
        applySceneColors();
        return current();
    };
    const Colours tint{0.5f, 0.6f, 1.0f, 0.3f, 0.4f, 0.5f};
    const Colours neutral{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};

    setUnderwaterTint(1);
    SetScreenFade(3);
    PauseRace();
    EXPECT_EQ(current(), tint) << "the fade over the pause root re-applies the race's colours";
    Choose(2); // MAIN MENU: the quit question
    RaceFrames(24);
    ASSERT_EQ(MenuPaths[1].depth, 1);
    EXPECT_EQ(stored(), neutral) << "the quit question";

    setUnderwaterTint(1);
    SetOverlayMenu(0);
    game_mode = GAME_MODE_FRONT_END;
    game_sub_state = 0;
    FrontEndStarted = 1;
    Frame([] { FrontEndFrame(); });
    ASSERT_EQ(game_sub_state, 1);
    EXPECT_EQ(stored(), neutral) << "the front end";
}

TEST_F(OverlayTest, QuitToTitleClearsThePlayWords) {
    game_mode = GAME_MODE_FRONT_END;
    play_mode = 1;
    course_kind = 1;
    MenuPaths[0].depth = 2;
    MenuPaths[0].index[0] = 3;
    QuitToTitle();
    EXPECT_EQ(game_mode, GAME_MODE_TITLE);
    EXPECT_EQ(game_sub_state, 8);
    EXPECT_EQ(MenuPaths[0].depth, 0);
    EXPECT_EQ(MenuPaths[0].index[0], 0);
    EXPECT_EQ(play_mode + course_kind, 0);
}

} // namespace
