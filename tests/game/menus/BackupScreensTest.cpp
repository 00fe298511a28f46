// The backup load and save screens against a scripted card: the first start without a
// file, the device error codes of the check, the read and the write, a busy card, files of
// the wrong size on the real backup layer, giving the card up, and the save that returns
// to the pause menu.
#include "tests/game/menus/MenuEngineKit.h"

#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <string>

#include "game/core/EventList.h"
#include "game/core/GameSound.h"
#include "game/emulation/sound/Sound.h"
#include "game/emulation/storage/BackupMemory.h"
#include "game/menus/BackupScreens.h"
#include "game/menus/GuiCallbacks.h"
#include "game/menus/OverlayMenus.h"
#include "game/menus/Records.h"
#include "platform/foundation/Paths.h"
#include "tests/support/TempDir.h"

using menutest::MenuEngineFixture;

namespace {

struct CardScript {
    std::deque<int> checks; // answers of the file check, then checkDefault
    int checkDefault = 0;
    int readCode = 0;
    int writeCode = 0;
    int checkCalls = 0;
    int reads = 0;
    int writes = 0;
};
CardScript g_Card;

int ScriptedCheck(int, const char*) {
    ++g_Card.checkCalls;
    if (g_Card.checks.empty()) return g_Card.checkDefault;
    const int code = g_Card.checks.front();
    g_Card.checks.pop_front();
    return code;
}
int ScriptedRead(int) {
    ++g_Card.reads;
    return g_Card.readCode;
}
int ScriptedWrite(int) {
    ++g_Card.writes;
    return g_Card.writeCode;
}

class BackupScreensTest : public MenuEngineFixture {
protected:
    void SetUp() override {
        MenuEngineFixture::SetUp();
        g_Card = CardScript();
        g_BackupDevice = {ScriptedCheck, ScriptedRead, ScriptedWrite};
        game_mode = GAME_MODE_FRONT_END;
        game_sub_state = 1;
        RefusedFileInPlace = 0;
        ResetBackupState();
    }
    static void Step() {
        Frame([] {
            UpdateMenuInput(1);
            RunOverlayMenu();
        });
    }
    static bool Showing(int type) { return OverlayRoot != nullptr && OverlayRoot == OverlayTreeRoot(type); }
    // Frames until the overlay of a type is up (or closed, for 0); false after the limit.
    static bool RunUntil(int type, int limit = 200) {
        for (int i = 0; i < limit; ++i) {
            if (type == 0 ? OverlayRoot == nullptr : Showing(type)) return true;
            Step();
        }
        return type == 0 ? OverlayRoot == nullptr : Showing(type);
    }
    static bool RunUntilReady(int limit = 100) {
        for (int i = 0; i < limit && !(MenuPaths[kOverlayPath].flags & MENU_READY); ++i) Step();
        return (MenuPaths[kOverlayPath].flags & MENU_READY) != 0;
    }
};

TEST_F(BackupScreensTest, FirstStartWithoutAFileAsksAndYesCreatesIt) {
    g_Card.checkDefault = TL_BACKUP_ERR_NO_FILE;
    OpenBackupLoadMenu(1);
    ASSERT_TRUE(Showing(4));
    ASSERT_TRUE(RunUntil(5)) << "a missing file turns into the save question";
    EXPECT_EQ(g_Card.reads, 0);
    ASSERT_TRUE(RunUntilReady());
    EXPECT_EQ(SaveConfirm, 1) << "Yes is offered first";
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_TRUE(Showing(5)) << "the question waits for an answer";
    EXPECT_EQ(g_Card.writes, 0);
    PressDecide();
    ASSERT_TRUE(RunUntil(0));
    EXPECT_EQ(g_Card.writes, 1);
    EXPECT_EQ(BackupState, 3);
}

TEST_F(BackupScreensTest, FirstStartAnsweredNoSkipsSavingUntilAskedAgain) {
    g_Card.checkDefault = TL_BACKUP_ERR_NO_FILE;
    OpenBackupLoadMenu(1);
    ASSERT_TRUE(RunUntil(5));
    ASSERT_TRUE(RunUntilReady());
    PressDown();
    Step();
    EXPECT_EQ(SaveConfirm, 0);
    PressDecide();
    ASSERT_TRUE(RunUntil(9)) << "No shows the skip notice";
    ASSERT_TRUE(RunUntil(0));
    EXPECT_EQ(BackupState, 0);
    EXPECT_EQ(g_Card.writes, 0);
    // No transfer is pending: the front end's notice waits for this counter to run out.
    EXPECT_EQ(BackupDelay, 0);

    // Given up: a settings change only updates the mirror ...
    g_SaveData.bytes[kSaveOptionsOffset + OPT_SE_VOLUME] = 1;
    RequestSave(1);
    EXPECT_EQ(OverlayRoot, nullptr);
    EXPECT_EQ(g_SaveMirror.bytes[kSaveOptionsOffset + OPT_SE_VOLUME], 1);
    // ... while a name change asks again.
    RequestSave(0);
    EXPECT_EQ(BackupState, 1);
    EXPECT_TRUE(Showing(5));
}

// The question of a first start comes over the front end's entry step; whichever the answer,
// the front end goes back to that step (which starts the title track) once it is over.
TEST_F(BackupScreensTest, EitherAnswerToTheFirstStartsQuestionReturnsToTheFrontEndsEntry) {
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        g_Card = CardScript();
        g_Card.checkDefault = TL_BACKUP_ERR_NO_FILE;
        ResetBackupState();
        game_mode = GAME_MODE_FRONT_END;
        game_sub_state = 0;
        OpenBackupLoadMenu(1);
        game_sub_state = 1; // the entry step ran under the load screen
        ASSERT_TRUE(RunUntil(5));
        game_sub_state = 1; // and again under the question
        ASSERT_TRUE(RunUntilReady());
        if (!yes) {
            PressDown();
            Step();
        }
        PressDecide();
        if (!yes) { ASSERT_TRUE(RunUntil(9)) << "No shows the skip notice"; }
        ASSERT_TRUE(RunUntil(0));
        EXPECT_EQ(game_mode, GAME_MODE_FRONT_END);
        EXPECT_EQ(game_sub_state, 0);
        EXPECT_EQ(g_Card.writes, yes ? 1 : 0);
    }
}

// Every error screen is answered by a tap anywhere or a controller's or the keyboard's OK
// (the full-screen button decides), by Start, or by a cancel; the answer gives the card up.
TEST_F(BackupScreensTest, DeviceErrorsOpenTheirScreensAndAnyAnswerGivesUp) {
    struct Case {
        const char* name;
        int check, read;
        int screen;
    } cases[] = {
        {"check busy", -1, 0, 6},
        {"check no space", TL_BACKUP_ERR_NO_SPACE, 0, 7},
        {"check access", TL_BACKUP_ERR_ACCESS, 0, 8},
        {"check other", -7, 0, 6},
        {"read no space", 0, TL_BACKUP_ERR_NO_SPACE, 7},
        {"read access", 0, TL_BACKUP_ERR_ACCESS, 8},
        {"read wrong size", 0, kSaveReadWrongSize, 6},
    };
    struct Answer {
        const char* name;
        void (*press)();
    } answers[] = {{"decide", PressDecide}, {"start", PressStart}, {"cancel", PressCancel}};
    for (const Case& c : cases) {
        for (const Answer& a : answers) {
            SetUp();
            g_Card.checkDefault = c.check;
            g_Card.readCode = c.read;
            OpenBackupLoadMenu(1);
            ASSERT_TRUE(RunUntil(c.screen)) << c.name;
            EXPECT_EQ(g_Card.reads, c.check == 0 ? 1 : 0) << c.name;
            ASSERT_TRUE(RunUntilReady()) << c.name;
            for (int i = 0; i < 5; ++i) Step();
            EXPECT_TRUE(Showing(c.screen)) << c.name << ": the screen waits for an answer";
            EXPECT_EQ(MenuBranch, 14) << c.name << ": the full-screen answer button is asked for";
            EXPECT_FALSE(BackupErrorOffersFreshRecord()) << c.name << ": the card gives up";
            a.press();
            ASSERT_TRUE(RunUntil(9)) << c.name << ", " << a.name;
            EXPECT_EQ(MenuBranch, -1) << c.name << ", " << a.name << ": the answer button went with the screen";
            ASSERT_TRUE(RunUntil(0)) << c.name << ", " << a.name;
            EXPECT_EQ(BackupState, 0) << c.name << ", " << a.name;
            EXPECT_EQ(g_Card.writes, 0) << c.name << ", " << a.name;
            TearDown();
        }
    }
}

// A refused file (the wrong size) that cannot be moved aside is never written over: the
// answer gives the card up, and a later save that would replace the file opens the save's
// device error instead of writing.
TEST_F(BackupScreensTest, ARefusedFileThatCannotBeMovedIsNeverWrittenOver) {
    g_BackupDevice.keepAside = [](int, const char*) { return TL_BACKUP_ERR_ACCESS; };
    g_Card.readCode = kSaveReadWrongSize;
    OpenBackupLoadMenu(1);
    ASSERT_TRUE(RunUntil(6));
    ASSERT_TRUE(RunUntilReady());
    PressDecide();
    ASSERT_TRUE(RunUntil(9));
    ASSERT_TRUE(RunUntil(0));
    EXPECT_EQ(BackupState, 0);
    EXPECT_EQ(RefusedFileInPlace, 1);
    RequestSave(0); // the name register asks for a save
    ASSERT_TRUE(RunUntil(6)) << "the file is in the way: the save error, not a write";
    EXPECT_EQ(g_Card.writes, 0);
    RefusedFileInPlace = 0;
}

// A save asked for from a game returns to the front end's first step when the all-mini-games
// announcement (unlock bit 0x1) waits, so the front end shows it; other unlocks keep the step.
TEST_F(BackupScreensTest, SaveFromAGameReturnsToTheAnnouncementWhenItWaits) {
    struct Case {
        uint8_t pending;
        int32_t returnSubState;
    } cases[] = {{0x1, 0}, {0x20, 7}, {0x0, 7}, {0x21, 0}};
    for (const Case& c : cases) {
        SetUp();
        BackupState = 0;
        game_mode = GAME_MODE_IN_GAME;
        game_sub_state = 7;
        UnlockPending = c.pending;
        RequestSave(1);
        EXPECT_EQ(ReturnMode, GAME_MODE_IN_GAME) << int(c.pending);
        EXPECT_EQ(ReturnSubState, c.returnSubState) << int(c.pending);
        UnlockPending = 0;
        TearDown();
    }
}

TEST_F(BackupScreensTest, AnErrorScreenRetriesWhenANewCheckIsAsked) {
    struct Case {
        int saveMode, screen;
    } cases[] = {{1, 5}, {0, 4}};
    for (const Case& c : cases) {
        SetUp();
        g_Card.checkDefault = TL_BACKUP_ERR_ACCESS;
        BackupState = 3;
        RequestSave(1);
        ASSERT_TRUE(RunUntil(8));
        ASSERT_TRUE(RunUntilReady());
        // A new check asked for while the notice is up (the front end's reset sets it).
        g_Card.checkDefault = 0;
        BackupState = 1;
        SaveMode = c.saveMode;
        Step();
        EXPECT_TRUE(Showing(c.screen)) << c.saveMode;
        EXPECT_EQ(BackupState, 2);
        TearDown();
    }
}

// A busy card is asked again once per frame, and the save goes on once it answers.
TEST_F(BackupScreensTest, BusyCheckIsRetriedOncePerFrame) {
    BackupState = 3;
    g_Card.checks = {-1, -1, -1, -1};
    RequestSave(1);
    ASSERT_TRUE(Showing(5));
    for (int frame = 1; frame <= 4; ++frame) {
        Step();
        EXPECT_EQ(g_Card.checkCalls, frame);
        EXPECT_TRUE(Showing(5));
        EXPECT_FALSE(MenuPaths[kOverlayPath].flags & MENU_READY);
    }
    ASSERT_TRUE(RunUntilReady());
    EXPECT_EQ(LastCheckResult, 0);
    EXPECT_EQ(g_Card.checkCalls, 5) << "the first answer that is not busy is kept for the slide-in";
    PressDecide();
    ASSERT_TRUE(RunUntil(0));
    EXPECT_EQ(g_Card.writes, 1);
}

// The question is a yes/no screen: its buttons select the overlay item (0 Yes, 1 No) and
// decide, as every yes/no screen's buttons do; a controller reaches them through the same
// buttons. The card is asked once by the load and once by the save's slide-in.
TEST_F(BackupScreensTest, TheQuestionsYesAndNoButtonsAnswerIt) {
    struct Case {
        const char* name;
        bool downFirst; // the cursor moved to No before the button is touched
        int button;     // overlay item the touched button selects
        int writes;
        int state;
    };
    const Case cases[] = {
        {"Yes", false, 0, 1, 3},
        {"No", false, 1, 0, 0},
        {"Yes after the cursor went to No", true, 0, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_Card = CardScript();
        g_Card.checkDefault = TL_BACKUP_ERR_NO_FILE;
        ResetBackupState();
        SetOverlayMenu(0);
        MenuBranch = -1;
        OpenBackupLoadMenu(1);
        ASSERT_TRUE(RunUntil(5));
        ASSERT_TRUE(RunUntilReady());
        Step();
        EXPECT_EQ(MenuBranch, 8) << "the yes/no screen is asked for";
        EXPECT_EQ(g_Card.checkCalls, 2);
        if (c.downFirst) {
            PressDown();
            Step();
            ASSERT_EQ(SaveConfirm, 0);
        }
        SetMenuPathIndex(1, c.button);
        PressDecide();
        Step();
        EXPECT_EQ(MenuBranch, -1) << "the answer gives the buttons up";
        ASSERT_TRUE(RunUntil(0));
        EXPECT_EQ(g_Card.writes, c.writes);
        EXPECT_EQ(BackupState, c.state);
        EXPECT_EQ(g_Card.checkCalls, 2) << "no check while the question stands";
    }
}

TEST_F(BackupScreensTest, WriteErrorsOpenTheirScreens) {
    struct Case {
        int code, screen;
    } cases[] = {{TL_BACKUP_ERR_NO_SPACE, 7}, {TL_BACKUP_ERR_ACCESS, 8}, {kSaveReadWrongSize, 6}};
    for (const Case& c : cases) {
        SetUp();
        BackupState = 3;
        g_Card.writeCode = c.code;
        RequestSave(1);
        ASSERT_TRUE(RunUntilReady()) << c.code;
        PressDecide();
        ASSERT_TRUE(RunUntil(c.screen)) << c.code;
        EXPECT_EQ(g_Card.writes, 1) << c.code;
        TearDown();
    }
}

// The real backup layer in a Documents folder of the test's own.
class BackupFileTest : public BackupScreensTest {
protected:
    void SetUp() override {
        BackupScreensTest::SetUp();
        saved_ = zvp::Paths::DocumentsDir();
        zvp::Paths::SetDocumentsDir(dir_.Path());
        g_BackupDevice = DefaultBackupDevice();
        if (!g_MusicHandle) g_MusicHandle = tlsndPlayerCreate(TLSND_PLAYER_MUSIC);
        reset_event_heap();
    }
    void TearDown() override {
        zvp::Paths::SetDocumentsDir(saved_);
        BackupScreensTest::TearDown();
    }
    void WriteCard(int blocks, uint8_t seVolume, uint8_t flags = 0) {
        GameSaveData record = g_SaveData;
        record.bytes[kSaveOptionsOffset + OPT_FLAGS] = flags;
        record.bytes[kSaveOptionsOffset + OPT_SE_VOLUME] = seVolume;
        std::string file(size_t(blocks) * 512, '\0');
        std::memcpy(file.data(), record.bytes, std::min(file.size(), kSaveDataSize));
        dir_.Write("zipvane_sys", file);
    }
    zvtest::TempDir dir_;
    std::string saved_;
};

TEST_F(BackupFileTest, FilesOfTheWrongSizeAreRefusedAndChangeNothing) {
    for (int blocks : {22, 24}) {
        SetUp();
        WriteCard(blocks, 0);
        const uint8_t before = g_SaveData.option(OPT_SE_VOLUME);
        OpenBackupLoadMenu(1);
        ASSERT_TRUE(RunUntil(6)) << blocks;
        EXPECT_EQ(g_SaveData.option(OPT_SE_VOLUME), before) << blocks;
        TearDown();
    }
}

TEST_F(BackupFileTest, MissingFileAsksToCreateIt) {
    OpenBackupLoadMenu(1);
    ASSERT_TRUE(RunUntil(5));
    ASSERT_TRUE(RunUntilReady());
    PressDecide();
    ASSERT_TRUE(RunUntil(0));
    EXPECT_EQ(tlBackupGetFileBlocks(0, kSaveFileName), kSaveFileBlocks);
    EXPECT_EQ(BackupState, 3);
}

// The settings a first start shows (no file: nothing is read) are those of the record its
// first save writes, so the next start, which reads that file, shows the same CONTROLS and
// VIBRATION; and a card that cannot even be checked leaves them following the record too.
TEST_F(BackupFileTest, TheFirstStartShowsTheSettingsItsSaveWritesAndTheNextStartReads) {
    // A fresh process's words.
    auto freshWords = [] {
        g_ControlType = 0;
        g_Vibration = 0;
    };
    freshWords();
    OpenBackupLoadMenu(1);
    ASSERT_TRUE(RunUntil(5));
    const int32_t firstControl = g_ControlType, firstVibration = g_Vibration;
    EXPECT_EQ(firstControl, test_option_bits(OPTF_TOUCH_TYPE_0) ? 0 : 1) << "CONTROLS as the record holds it";
    EXPECT_EQ(firstVibration, test_option_bits(OPTF_DEVICE_VIBRATION_OFF)) << "VIBRATION as the record holds it";
    ASSERT_TRUE(RunUntilReady());
    PressDecide(); // Yes
    ASSERT_TRUE(RunUntil(0));
    ASSERT_EQ(tlBackupGetFileBlocks(0, kSaveFileName), kSaveFileBlocks);

    // The second start: the default record, then the file read.
    BackupScreensTest::TearDown();
    BackupScreensTest::SetUp();
    g_BackupDevice = DefaultBackupDevice();
    freshWords();
    OpenBackupLoadMenu(1);
    ASSERT_TRUE(RunUntil(0));
    EXPECT_EQ(BackupState, 3) << "the file was read";
    EXPECT_EQ(g_ControlType, firstControl) << "CONTROLS changed between the starts";
    EXPECT_EQ(g_Vibration, firstVibration) << "VIBRATION changed between the starts";

    BackupScreensTest::TearDown();
    BackupScreensTest::SetUp();
    g_Card.checkDefault = TL_BACKUP_ERR_ACCESS;
    freshWords();
    OpenBackupLoadMenu(1);
    ASSERT_TRUE(RunUntil(8));
    EXPECT_EQ(g_ControlType, firstControl);
    EXPECT_EQ(g_Vibration, firstVibration);
}

// A damaged backup file (not a save record: the wrong size) shows the load error; the
// player's answer moves it aside under a name that says so, and the save question offers a
// fresh record in its place. An earlier kept file is never replaced.
TEST_F(BackupFileTest, ADamagedFileIsKeptAsideAndAFreshRecordSaved) {
    struct Case {
        int blocks;
        const char* keptAs;
    } cases[] = {{22, "zipvane_sys.damaged"}, {24, "zipvane_sys.damaged-2"}, {1, "zipvane_sys.damaged-3"}};
    std::vector<std::string> kept;
    for (const Case& c : cases) {
        BackupScreensTest::SetUp();
        g_BackupDevice = DefaultBackupDevice();
        std::string damaged(size_t(c.blocks) * 512, char('A' + c.blocks % 26));
        dir_.Write("zipvane_sys", damaged);
        kept.push_back(damaged);
        OpenBackupLoadMenu(1);
        ASSERT_TRUE(RunUntil(6)) << c.blocks;
        ASSERT_TRUE(RunUntilReady()) << c.blocks;
        EXPECT_EQ(dir_.Read(dir_.Path() + "/zipvane_sys"), damaged) << "nothing moves before the answer";
        EXPECT_TRUE(BackupErrorOffersFreshRecord()) << c.blocks << ": the screen offers a new file";
        PressDecide();
        ASSERT_TRUE(RunUntil(5)) << c.blocks << ": the save question follows";
        EXPECT_FALSE(std::filesystem::exists(dir_.Path() + "/zipvane_sys")) << c.blocks;
        EXPECT_EQ(dir_.Read(dir_.Path() + "/" + c.keptAs), damaged) << c.blocks;
        ASSERT_TRUE(RunUntilReady()) << c.blocks;
        PressDecide(); // Yes
        ASSERT_TRUE(RunUntil(0)) << c.blocks;
        EXPECT_EQ(tlBackupGetFileBlocks(0, kSaveFileName), kSaveFileBlocks) << c.blocks;
        EXPECT_EQ(BackupState, 3) << c.blocks;
        EXPECT_EQ(RefusedFileInPlace, 0) << c.blocks;
        BackupScreensTest::TearDown();
    }
    // Every kept file still holds what it held.
    EXPECT_EQ(dir_.Read(dir_.Path() + "/zipvane_sys.damaged"), kept[0]);
    EXPECT_EQ(dir_.Read(dir_.Path() + "/zipvane_sys.damaged-2"), kept[1]);
    EXPECT_EQ(dir_.Read(dir_.Path() + "/zipvane_sys.damaged-3"), kept[2]);
}

// A save that cannot be written (here the save is a link into a folder that is not there)
// tells the player it could not be saved: the device-error screen with its save row, not
// the no-file screen, whatever the reason, a full device aside.
TEST_F(BackupFileTest, AFailedWriteShowsTheCouldNotBeSavedScreen) {
    ASSERT_EQ(::symlink("missing/zipvane_sys", (dir_ / "zipvane_sys").c_str()), 0);
    OpenBackupLoadMenu(1);
    ASSERT_TRUE(RunUntil(5)) << "no file yet: the save question";
    ASSERT_TRUE(RunUntilReady());
    PressDecide(); // Yes
    ASSERT_TRUE(RunUntil(6)) << "the device-error screen";
    EXPECT_EQ(SaveMode, 1) << "its row is the save's (13)";
    EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "zipvane_sys"));
}

// A FIFO in place of the save is a damaged save: nothing waits for its peer, the load's
// error offers a fresh record, the FIFO is kept aside as it is, and Yes saves the record.
TEST_F(BackupFileTest, AFifoInPlaceOfTheSaveIsAnsweredAsADamagedSave) {
    ASSERT_EQ(::mkfifo((dir_ / "zipvane_sys").c_str(), 0600), 0);
    OpenBackupLoadMenu(1);
    ASSERT_TRUE(RunUntil(6)) << "the load's error";
    ASSERT_TRUE(RunUntilReady());
    EXPECT_TRUE(BackupErrorOffersFreshRecord());
    PressDecide();
    ASSERT_TRUE(RunUntil(5)) << "the save question";
    ASSERT_TRUE(RunUntilReady());
    PressDecide(); // Yes
    ASSERT_TRUE(RunUntil(0));
    EXPECT_EQ(tlBackupGetFileBlocks(0, kSaveFileName), kSaveFileBlocks);
    struct stat st;
    ASSERT_EQ(::lstat((dir_ / "zipvane_sys.damaged").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO is kept aside as it is";
}

// The music-on byte is a flag as the settings write it: "on" plays at full level (as the
// record's default 8 does), "off" is silent.
TEST_F(BackupFileTest, LoadReadsTheRecordAndTheMusicFlag) {
    struct Case {
        uint8_t musicOn;
        int db;
    } cases[] = {{1, 0}, {0, kSilentDb}, {8, 0}};
    for (const Case& c : cases) {
        SetUp();
        g_Vibration = 0;
        g_ControlType = 0;
        WriteCard(kSaveFileBlocks, 1, OPTF_DEVICE_VIBRATION_OFF);
        g_SaveData.bytes[kSaveOptionsOffset + OPT_MUSIC] = c.musicOn;
        OpenBackupLoadMenu(1);
        ASSERT_TRUE(RunUntil(0)) << int(c.musicOn);
        EXPECT_EQ(g_SaveData.option(OPT_SE_VOLUME), 1);
        EXPECT_EQ(g_Vibration, 1) << "device vibration off, as stored";
        EXPECT_EQ(g_ControlType, 1) << "touch buttons unless tilt is stored";
        EXPECT_EQ(g_tlsndMusicVolume, tlsndDecibelsToLinear(c.db)) << int(c.musicOn);
        EXPECT_EQ(BackupState, 3);
        TearDown();
    }
}

// Leaving the pause menu's settings saves and lands back on the pause's help page.
TEST_F(BackupScreensTest, SavingFromThePauseSettingsReturnsToThePause) {
    BackupState = 3;
    game_mode = GAME_MODE_IN_GAME;
    SetOverlayMenu(1);
    MenuPath& p = MenuPaths[kOverlayPath];
    p.depth = 2;
    p.index[0] = 1;
    p.index[1] = 1;
    p.index[2] = 0;
    p.flags = MENU_READY;
    PressCancel();
    ASSERT_TRUE(RunUntil(5, 60)) << "leaving the settings asks for a save";
    ASSERT_TRUE(RunUntilReady());
    PressDecide();
    ASSERT_TRUE(RunUntil(1, 100));
    EXPECT_EQ(g_Card.writes, 1);
    EXPECT_EQ(p.depth, 1);
    EXPECT_EQ(p.index[0], 1);
    EXPECT_EQ(p.index[1], 1);
    EXPECT_EQ(game_mode, GAME_MODE_IN_GAME);
}

} // namespace
