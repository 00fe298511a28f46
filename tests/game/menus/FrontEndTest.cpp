// The front end as a player drives it: from the title's start to a launched game on
// scripted presses through the pad bridge, the Zorky Box rows and the launch words.
#include "tests/game/menus/MenuEngineKit.h"

#include "game/app/flow/GameLinksSetup.h"
#include "game/app/flow/TitleSequence.h"
#include "game/core/GameLinks.h"
#include "game/core/GameState.h"
#include "game/menus/MenuPending.h"

using menutest::MenuEngineFixture;

namespace {

class FrontEndTest : public MenuEngineFixture {
protected:
    static void Frames(int n) {
        for (int i = 0; i < n && game_mode == GAME_MODE_FRONT_END; ++i) Frame([] { FrontEndFrame(); });
    }
    // From the title's sub-state 7 into a ready main menu.
    static void EnterFromTitle() {
        game_mode = GAME_MODE_TITLE;
        game_sub_state = 7;
        EnterFrontEnd();
        ASSERT_EQ(game_mode, GAME_MODE_FRONT_END);
        Frames(1);
        RunBackupLoad();
        ShutdownNoticePending = 0;
        Frames(22);
        ASSERT_EQ(MenuPaths[0].flags, MENU_READY);
    }
    static void Register(int names) {
        g_SaveData.bytes[kSaveOptionsOffset + OPT_NAME_COUNT] = uint8_t(names);
        for (int i = 0; i < names; ++i) std::memcpy(g_SaveData.playerBlock(i), "ABC", 4);
    }
};

TEST_F(FrontEndTest, FromTheTitleToAGameOnScriptedPresses) {
    game_mode = GAME_MODE_TITLE;
    game_sub_state = 7;
    EnterFrontEnd();
    EXPECT_EQ(ReturnMode, GAME_MODE_TITLE);
    Frames(1);
    EXPECT_EQ(FrontEndStarted, 1);
    // The load returns to the front end's entry, which runs again on the next frame.
    RunBackupLoad();
    Frames(1);
    EXPECT_EQ(game_sub_state, 1);

    // The end-of-service notice comes first; once confirmed the main menu takes over.
    ShutdownNoticePending = 1;
    Frames(22);
    ASSERT_EQ(MenuPaths[0].flags, MENU_READY);
    PressDecide();
    Frames(22);
    EXPECT_EQ(ShutdownNoticePending, 0);
    EXPECT_EQ(MenuPaths[0].depth, 0);
    EXPECT_EQ(MenuPaths[0].current, &kMainMenuNode);
    Frames(22);
    ASSERT_EQ(MenuPaths[0].flags, MENU_READY);

    PressDecide(); // PLAY GAME
    Frames(42);
    ASSERT_EQ(MenuPaths[0].depth, 1);
    ASSERT_EQ(MenuPaths[0].flags, MENU_READY);
    PressDecide(); // ARCADE
    Frames(42);
    ASSERT_EQ(MenuPaths[0].depth, 2);
    for (int i = 0; i < 2; ++i) {
        PressDown();
        Frames(20); // a touch direction counts again after 250 ms
    }
    EXPECT_EQ(MenuPaths[0].index[2], 2);
    PressDecide(); // WORK FOR 5 MINUTES
    Frames(1);
    EXPECT_EQ(VoiceOnChannel0(), 675);
    Frames(30);
    EXPECT_EQ(game_mode, GAME_MODE_START_LOADING);
    EXPECT_EQ(game_sub_state, 4);
    EXPECT_EQ(play_mode, 0);
    EXPECT_EQ(course_kind, COURSE_ARCADE);
    EXPECT_EQ(mini_game_number, 0);
    EXPECT_EQ(GetMenuPathIndex(1), 0);
    EXPECT_EQ(GetMenuPathIndex(2), 2) << "the rule stays in the path for the race rules";
}

// The name register's EXIT is a back step at depth 3: it pops to play game and writes the
// names to the backup file; backing out of the other menus at that depth writes nothing.
TEST_F(FrontEndTest, BackingOutOfTheNameRegisterAtDepthThreeSaves) {
    static int writes;
    writes = 0;
    g_BackupDevice = {[](int, const char*) { return 0; }, [](int) { return 0; },
                      [](int) {
                          ++writes;
                          return 0;
                      }};
    EnterFromTitle();
    struct Case {
        const char* name;
        int playItem; // play game's item
        int backItem; // the item of that menu whose leaf is the back step
        int saves;
    } cases[] = {{"name register", 4, 3, 1}, {"records", 3, 5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writes = 0;
        PressDecide(); // PLAY GAME
        Frames(42);
        ASSERT_EQ(MenuPaths[0].depth, 1);
        for (int i = 0; i < c.playItem; ++i) {
            PressDown();
            Frames(20);
        }
        ASSERT_EQ(MenuPaths[0].index[1], c.playItem);
        PressDecide();
        Frames(42);
        ASSERT_EQ(MenuPaths[0].depth, 2);
        for (int i = 0; i < 8 && MenuPaths[0].index[2] != c.backItem; ++i) {
            PressUp();
            Frames(20);
        }
        ASSERT_EQ(MenuPaths[0].index[2], c.backItem);
        PressDecide();
        Frames(45);
        EXPECT_EQ(OverlayRoot != nullptr && OverlayRoot == OverlayTreeRoot(5), c.saves == 1) << "the save screen";
        // The save screen asks first; Yes writes the file.
        for (int i = 0; i < 300 && OverlayRoot != nullptr; ++i) {
            if (MenuPaths[kOverlayPath].flags & MENU_READY) PressDecide();
            Frames(1);
        }
        EXPECT_EQ(MenuPaths[0].depth, 1) << "back in play game";
        EXPECT_EQ(writes, c.saves);
        // Back to the main menu for the next case.
        Frames(42);
        PressCancel();
        Frames(42);
        ASSERT_EQ(MenuPaths[0].depth, 0);
    }
}

TEST_F(FrontEndTest, LaterEntriesFromTheTitleGreetThePlayer) {
    // The first visit's reset forgets where it came from; later starts from the title's
    // sub-states 7 and 9 greet.
    const struct { int subState, voice; } cases[] = {{7, 672}, {9, 672}, {3, 0}};
    for (const auto& c : cases) {
        FrontEndStarted = 1;
        initVoiceChannels();
        game_mode = GAME_MODE_TITLE;
        game_sub_state = c.subState;
        EnterFrontEnd();
        Frames(1);
        EXPECT_EQ(VoiceOnChannel0(), c.voice) << c.subState;
    }
}

TEST_F(FrontEndTest, TheBikeUnlockIsAnnouncedAndLandsInPlayGame) {
    FrontEndStarted = 1;
    UnlockPending = 0x1;
    game_mode = GAME_MODE_IN_GAME;
    EnterFrontEnd();
    Frames(1);
    EXPECT_EQ(OverlayRoot, OverlayTreeRoot(16));
    EXPECT_EQ(UnlockPending, 0);
    EXPECT_EQ(UnlockPageState[0], 1);
    Frames(239);
    EXPECT_EQ(OverlayRoot, OverlayTreeRoot(16)) << "240 frames of the notice";
    Frames(70);
    EXPECT_EQ(OverlayRoot, nullptr);
    EXPECT_EQ(game_mode, GAME_MODE_FRONT_END);
    EXPECT_EQ(MenuPaths[0].depth, 2) << "the player lands in the play-game menu";
}

TEST_F(FrontEndTest, WidgetScreensReadRecordsThroughTheMenuLinks) {
    EnterFromTitle();
    Register(2);
    g_SaveData.bytes[kSaveOptionsOffset + OPT_UNLOCK] = 0x3;
    ASSERT_NE(g_MenuLinks.getNameCount, nullptr);
    EXPECT_EQ(g_MenuLinks.getNameCount(), 2);
    EXPECT_TRUE(g_MenuLinks.isBikeUnlocked());
    EXPECT_EQ(g_MenuLinks.getLockedMiniGames(), 0xF888u);
    EXPECT_STREQ(g_MenuLinks.mainMenuLayoutPath(), "mainmenunogamecenter");
}

// Back to the title, by cancel or by the main menu's title button: the title it returns to
// is held, and the start spot a bike race left for the demo is forgotten.
TEST_F(FrontEndTest, LeavingForTheTitleHoldsIt) {
    InstallGameLinks();
    const struct {
        const char* how;
        bool button;
    } cases[] = {{"cancel", false}, {"title button", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        EnterFromTitle();
        title_hold_counter = 0;
        demo_start_variant = 2;
        if (c.button) {
            BackToTitleRequested = 1;
        } else {
            PressCancel();
        }
        Frames(12);
        EXPECT_EQ(game_mode, GAME_MODE_TITLE);
        EXPECT_EQ(game_sub_state, 8);
        EXPECT_EQ(title_hold_counter, kTitleHoldFrames);
        EXPECT_EQ(demo_start_variant, 0);
        // The title's return keeps the hold running and its frame count at 5 meanwhile.
        for (int i = 0; i < 8; ++i) run_title_sequence();
        EXPECT_EQ(game_sub_state, 9);
        EXPECT_EQ(state_frames, 5);
        EXPECT_EQ(title_hold_counter, kTitleHoldFrames - 7);
    }
    g_GameLinks = GameLinks{};
}

TEST_F(FrontEndTest, CancelInPlayGameSlidesBackToTheMainMenu) {
    EnterFromTitle();
    PressDecide();
    Frames(42);
    ASSERT_EQ(MenuPaths[0].depth, 1);
    PressCancel();
    Frames(42);
    EXPECT_EQ(MenuPaths[0].depth, 0);
    EXPECT_EQ(MenuPaths[0].flags, MENU_READY);
    EXPECT_EQ(game_mode, GAME_MODE_FRONT_END);
}

TEST_F(FrontEndTest, LaunchWordsByChoice) {
    const struct {
        int choice, item;
        int subState, playMode, miniGame, courseKind;
    } cases[] = {
        {0, 3, 4, 0, 0, COURSE_ARCADE},  {1, 1, 4, 1, 0, COURSE_ORIGINAL}, {2, 2, 0, 2, 0, COURSE_ARENA},
        {2, 16, 0, 2, 14, COURSE_ARENA}, {2, 17, 0, 2, 15, COURSE_ARCADE}, // S-S is played in the city
    };
    for (const auto& c : cases) {
        MenuPaths[0].index[1] = c.choice;
        MenuPaths[0].index[2] = c.item;
        LastGameScore = 1234;
        LaunchGame();
        EXPECT_EQ(game_mode, GAME_MODE_START_LOADING);
        EXPECT_EQ(game_sub_state, c.subState) << c.choice << "/" << c.item;
        EXPECT_EQ(play_mode, c.playMode);
        EXPECT_EQ(mini_game_number, c.miniGame);
        EXPECT_EQ(course_kind, c.courseKind);
        EXPECT_EQ(LastGameScore, 0);
    }
}

// The Zorky Box menu at depth 2, ready, as the slides leave it.
class ZorkyBoxTest : public FrontEndTest {
protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        game_mode = GAME_MODE_FRONT_END;
        game_sub_state = 1;
        FrontEndStarted = 1;
        MenuPaths[0].depth = 2;
        MenuPaths[0].index[0] = 0;
        MenuPaths[0].index[1] = 2;
        MenuPaths[0].flags = MENU_READY;
    }
};

TEST_F(ZorkyBoxTest, WithoutANameOnlyTheNameRowCanBeChosen) {
    MenuPaths[0].index[2] = 4; // 1-3, disabled without a name
    PressDecide();
    Frames(30);
    EXPECT_EQ(game_mode, GAME_MODE_FRONT_END);
    EXPECT_EQ(MenuPaths[0].depth, 2);

    MenuPaths[0].index[2] = 0; // YOUR NAME: the ENTRY slot
    MenuPaths[0].flags = MENU_READY;
    PressDecide();
    Frames(1);
    EXPECT_EQ(OverlayRoot, OverlayTreeRoot(13)) << "the name entry opens";
}

TEST_F(ZorkyBoxTest, NameRowCyclesOverNamesAndTheEntrySlot) {
    const struct { int names, slots; } cases[] = {{1, 2}, {3, 4}, {4, 4}};
    for (const auto& c : cases) {
        Register(c.names);
        CurrentPlayer = 0;
        MenuPaths[0].index[2] = 0;
        std::vector<int> seen;
        for (int i = 0; i < c.slots; ++i) {
            PressRight();
            Frames(20);
            seen.push_back(CurrentPlayer);
        }
        EXPECT_EQ(seen.back(), 0) << c.names << " names cycle over " << c.slots << " slots";
        EXPECT_EQ(*std::max_element(seen.begin(), seen.end()), c.slots - 1);
    }
}

TEST_F(ZorkyBoxTest, OpenGamesLaunchWithTheirVoice) {
    Register(1);
    MenuPaths[0].index[2] = 2; // 1-1
    PressDecide();
    Frames(1);
    EXPECT_EQ(VoiceOnChannel0(), 606);
    Frames(30);
    EXPECT_EQ(game_mode, GAME_MODE_START_LOADING);
    EXPECT_EQ(mini_game_number, 0);
    EXPECT_EQ(course_kind, COURSE_ARENA);
}

TEST_F(ZorkyBoxTest, LockedGamesFollowTheClearedGrid) {
    Register(1);
    uint8_t* block = g_SaveData.playerBlock(0);
    save_write_s32(block + 4, 0x7); // 1-1, 1-2, 1-3 cleared
    MenuPaths[0].index[2] = 5;      // 1-S, open now
    PressDecide();
    Frames(30);
    EXPECT_EQ(game_mode, GAME_MODE_START_LOADING);
    EXPECT_EQ(mini_game_number, 3);
}

} // namespace

namespace {

class UnlockNoticeTest : public FrontEndTest {
protected:
    // The notice the Zorky Box menu shows now, and whether it waits for the next entry.
    static int Shown() {
        for (int page = 0; page < 4; ++page)
            if (UnlockPageState[page] == 2) return page;
        return -1;
    }
    // A player's tap on the shown notice (Return or A press the same button).
    static void Tap() {
        GuiScreenManager screens;
        screens.BranchClicked(nullptr);
    }
    // Back in the front end after a game, as the box game's end (or the save screen after it)
    // leaves it: the entry step runs on the next frame, the Zorky Box menu stands still after
    // its slide.
    static void ReturnFromAGame() {
        game_mode = GAME_MODE_FRONT_END;
        game_sub_state = 0;
        Frames(40);
    }
};

// The sixteenth mini-game cleared with the three special-option groups due: the bike's
// presentation, then on the Zorky Box menu the tricycle notice and the first group's, one at a
// time, each closed by its own press; the other two groups are announced by the entries that
// follow, one each, in their order. Nothing of it is lost, and the unlocks stay.
TEST_F(UnlockNoticeTest, NoticesDueTogetherComeOneAtATimeInTheirOrder) {
    FrontEndStarted = 1;
    Register(1);
    g_SaveData.bytes[kSaveOptionsOffset + OPT_UNLOCK] = 0x1;
    UnlockPending = 0x1;
    GroupPending = 0x70;
    MenuPaths[0].depth = 2;
    MenuPaths[0].index[1] = 2;
    MenuPaths[0].index[2] = 2;
    ReturnFromAGame();
    ASSERT_EQ(OverlayRoot, OverlayTreeRoot(16)) << "the bike's presentation";
    for (int i = 0; i < 400 && OverlayRoot != nullptr; ++i) Frames(1);
    Frames(40);
    ASSERT_EQ(game_mode, GAME_MODE_FRONT_END);
    ASSERT_EQ(MenuPaths[0].depth, 2) << "back on the Zorky Box menu";
    std::vector<int> seen;
    for (int visit = 0; visit < 3; ++visit) {
        for (int guard = 0; guard < 4 && Shown() >= 0; ++guard) {
            seen.push_back(Shown());
            Tap();
            Frames(20);
        }
        ReturnFromAGame();
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(GroupPending, 0);
    EXPECT_EQ(game_mode, GAME_MODE_FRONT_END) << "no press closing a notice started a game";
    EXPECT_EQ(g_SaveData.option(OPT_UNLOCK) & 0x1, 0x1);
}

// A press that closes a notice is the notice's: the Zorky Box menu under it does not take it
// as its own choice, so the mini-game chosen there does not start, nor does its advice open.
TEST_F(UnlockNoticeTest, APressOnANoticeIsNotTheMenusChoice) {
    game_mode = GAME_MODE_FRONT_END;
    game_sub_state = 1;
    FrontEndStarted = 1;
    Register(1);
    MenuPaths[0].depth = 2;
    MenuPaths[0].index[1] = 2;
    MenuPaths[0].index[2] = 2; // 1-1
    MenuPaths[0].flags = MENU_READY;
    UnlockPageState[0] = UnlockPageState[1] = 2;
    PressDecide();
    Frames(30);
    EXPECT_EQ(game_mode, GAME_MODE_FRONT_END);
    EXPECT_EQ(MenuPaths[0].depth, 2);
    PressStart();
    Frames(5);
    EXPECT_EQ(OverlayRoot, nullptr) << "the advice stays closed";
    PressCancel();
    Frames(30);
    EXPECT_EQ(MenuPaths[0].depth, 2) << "the menu stays under its notice";
}

} // namespace
