// The name screens on scripted presses: a new name typed letter by letter (cycling at the
// ends of the letters and of the columns), a name that exists, deleting a slot of four,
// the records entry with two and four names, and a new registration that stores the
// result and writes the backup file.
#include "tests/game/menus/MenuEngineKit.h"

#include <string>

#include "game/menus/BackupScreens.h"
#include "game/menus/NameEntry.h"
#include "game/menus/NameRegister.h"

using menutest::FrontEndMenusFixture;

namespace {

class NameRegisterTest : public FrontEndMenusFixture {
protected:
    void SetUp() override {
        FrontEndMenusFixture::SetUp();
        SelectedNameSlot = 0;
        // The name register menu of the front end: play game, item 4.
        MenuPaths[kFrontEndPath].depth = 2;
        MenuPaths[kFrontEndPath].index[1] = 4;
    }
    static void Step() {
        Frame([] {
            UpdateMenuInput(1);
            RunOverlayMenu();
        });
    }
    static bool Showing(int type) { return OverlayRoot != nullptr && OverlayRoot == OverlayTreeRoot(type); }
    static bool At(MenuNodeCallback node) {
        return OverlayRoot != nullptr && MenuPaths[kOverlayPath].current != nullptr &&
               MenuPaths[kOverlayPath].current->callback == node;
    }
    // Frames until a node of the overlay is current and ready.
    static bool RunUntilReadyAt(MenuNodeCallback node, int limit = 200) {
        for (int i = 0; i < limit; ++i) {
            if (At(node) && (MenuPaths[kOverlayPath].flags & MENU_READY)) return true;
            Step();
        }
        return false;
    }
    static bool RunUntilClosed(int limit = 300) {
        for (int i = 0; i < limit && OverlayRoot != nullptr; ++i) Step();
        return OverlayRoot == nullptr;
    }
    static void Press(void (*press)()) {
        press();
        Step();
    }
    static void Register(std::initializer_list<const char*> names) {
        int n = 0;
        for (const char* name : names) std::memcpy(g_SaveData.playerBlock(n++), name, 4);
        g_SaveData.bytes[kSaveOptionsOffset + OPT_NAME_COUNT] = uint8_t(n);
    }
    static std::string Name(int block) {
        return std::string(reinterpret_cast<char*>(g_SaveData.playerBlock(block)), 3);
    }
    static int Count() { return g_SaveData.option(OPT_NAME_COUNT); }
};

TEST_F(NameRegisterTest, NewNameIsTypedConfirmedAndRegistered) {
    CurrentPlayer = 0;
    OpenNameEntryMenu();
    EXPECT_EQ(std::string(EditName), "AAA") << "a new name starts as AAA";
    ASSERT_TRUE(RunUntilReadyAt(NameEntryMenu));
    Press(PressUp);   // A -> B in the first column
    Press(PressLeft); // the cursor wraps from the first column to the last
    EXPECT_EQ(NameCursor, 2);
    Press(PressDown); // A -> the accented E, the last letter
    EXPECT_EQ(NameCharIndex, kNameEAcuteIndex);
    Press(PressUp); // and back over the end to A
    EXPECT_EQ(NameCharIndex, 0);
    Press(PressDown);
    Press(PressRight); // from the last column to the first
    EXPECT_EQ(NameCursor, 0);
    EXPECT_EQ(uint8_t(EditName[0]), 'B');
    EXPECT_EQ(uint8_t(EditName[2]), kNameByteEAcute);

    Press(PressDecide);
    ASSERT_TRUE(RunUntilReadyAt(ConfirmNameDialog));
    EXPECT_EQ(std::string(OldName), "---");
    Press(PressDecide); // Yes
    ASSERT_TRUE(RunUntilClosed());
    EXPECT_EQ(Count(), 1);
    const uint8_t* b = g_SaveData.playerBlock(0);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'A');
    EXPECT_EQ(b[2], kNameByteEAcute);
    EXPECT_EQ(b[3], 0);
    EXPECT_EQ(game_mode, GAME_MODE_FRONT_END);
}

TEST_F(NameRegisterTest, ANameThatExistsGoesBackToTheEntry) {
    Register({"ABC"});
    CurrentPlayer = 1;
    OpenNameEntryMenu();
    ASSERT_TRUE(RunUntilReadyAt(NameEntryMenu));
    std::memcpy(EditName, "ABC", 4);
    NameCursor = 0;
    NameCharIndex = 0;
    Press(PressDecide);
    ASSERT_TRUE(RunUntilReadyAt(NameExistsNotice));
    EXPECT_TRUE(Showing(14));
    Press(PressDecide);
    ASSERT_TRUE(RunUntilReadyAt(NameEntryMenu));
    EXPECT_TRUE(Showing(13));
    EXPECT_EQ(std::string(EditName), "ABC") << "the typed name stays for another try";
    EXPECT_EQ(Count(), 1);
}

TEST_F(NameRegisterTest, DeletingTheSecondOfFourMovesTheOthersUp) {
    Register({"AAA", "BBB", "CCC", "DDD"});
    SelectedNameSlot = 2;
    CurrentPlayer = 1;
    std::memcpy(EditName, "BBB", 4);
    OpenDeleteNameMenu();
    ASSERT_TRUE(RunUntilReadyAt(DeleteNameDialog));
    EXPECT_EQ(MenuPaths[kOverlayPath].index[0], 1) << "the question opens on No";
    Press(PressUp);
    Press(PressDecide);
    ASSERT_TRUE(RunUntilClosed());
    EXPECT_EQ(Count(), 3);
    EXPECT_EQ(Name(0), "AAA");
    EXPECT_EQ(Name(1), "CCC");
    EXPECT_EQ(Name(2), "DDD");
    EXPECT_EQ(Name(3), "---");
    EXPECT_EQ(g_SaveData.playerBlock(3)[kSavePlayerNameSize], 0xFF) << "the freed block's records are empty";
    EXPECT_EQ(SelectedNameSlot, 0);
}

TEST_F(NameRegisterTest, RecordsEntrySkipsTheSlotsItCannotOffer) {
    struct Case {
        int names;
        int from, step;
        int to;
    } cases[] = {
        {2, 1, 1, 4}, // slots 3 and 4 are empty
        {4, 3, 1, 5}, // four names: no new registration
        {4, 5, -1, 3},
        {0, 4, -1, 5}, // nothing to choose but a new name or none
    };
    for (const Case& c : cases) {
        SetUp();
        const char* names[4] = {"AAA", "BBB", "CCC", "DDD"};
        for (int i = 0; i < c.names; ++i) std::memcpy(g_SaveData.playerBlock(i), names[i], 4);
        g_SaveData.bytes[kSaveOptionsOffset + OPT_NAME_COUNT] = uint8_t(c.names);
        MenuPaths[kFrontEndPath].index[1] = 0;
        SetOverlayMenu(10);
        ASSERT_TRUE(RunUntilReadyAt(RecordsEntryMenu));
        MenuPaths[kOverlayPath].index[0] = c.from;
        Press(c.step > 0 ? PressDown : PressUp);
        EXPECT_EQ(MenuPaths[kOverlayPath].index[0], c.to) << c.names << " names from " << c.from;
        TearDown();
    }
}

TEST_F(NameRegisterTest, ANewNameFromTheRecordsEntryKeepsTheResultAndSaves) {
    Register({"AAA"});
    game_mode = GAME_MODE_IN_GAME;
    MenuPaths[kFrontEndPath].index[1] = 0; // an Arcade game
    MenuPaths[kFrontEndPath].index[2] = 0;
    LastGameScore = 12345;
    OpenRecordsEntryMenu(0);
    ASSERT_TRUE(Showing(10));
    ASSERT_TRUE(RunUntilReadyAt(RecordsEntryMenu));
    Press(PressDown); // slots 2-4 are empty: straight to "Register a new name."
    EXPECT_EQ(MenuPaths[kOverlayPath].index[0], 4);
    Press(PressDecide);
    ASSERT_TRUE(RunUntilReadyAt(NameEntryMenu));
    Press(PressUp); // BAA
    Press(PressDecide);
    ASSERT_TRUE(RunUntilReadyAt(ConfirmNameDialog));
    Press(PressDecide);
    ASSERT_TRUE(RunUntilReadyAt(BackupSaveScreen)) << "the result is written to the card";
    Press(PressDecide);
    ASSERT_TRUE(RunUntilClosed());
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(Name(1), "BAA");
    EXPECT_EQ(BackupWrites(), 1);
    const RecordRow best = ReadRecordRow(RuleRows(g_SaveData.playerBlock(1), 0, 0));
    EXPECT_EQ(best.value, 12345);
    EXPECT_EQ(ReadRecordRow(RuleRows(g_SaveData.playerBlock(0), 0, 0)).value, kEmptyRecordValue);
}

TEST_F(NameRegisterTest, CancellingTheEntryOfARecordsEntryGoesBack) {
    Register({"AAA"});
    MenuPaths[kFrontEndPath].index[1] = 1; // an Original game
    SetOverlayMenu(10);
    ASSERT_TRUE(RunUntilReadyAt(RecordsEntryMenu));
    MenuPaths[kOverlayPath].index[0] = 4;
    Press(PressDecide);
    ASSERT_TRUE(RunUntilReadyAt(NameEntryMenu));
    Press(PressCancel);
    ASSERT_TRUE(RunUntilReadyAt(RecordsEntryMenu));
    EXPECT_TRUE(Showing(10));
    EXPECT_EQ(Count(), 1);
}

} // namespace
