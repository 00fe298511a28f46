// The staff roll on the fixed-step clock: its own course load under the demo's mode words,
// the rolling and closing times, the scroll positions frame by frame, the lines' layout and
// the end picture that comes to rest at the top, the music paused and resumed.
#include "tests/game/menus/MenuEngineKit.h"

#include "game/app/flow/GameLinksSetup.h"
#include "game/emulation/graphics/tlBackground.h"
#include "game/emulation/sound/Sound.h"
#include "game/menus/CreditsRoll.h"

using menutest::MenuEngineFixture;

namespace {

class CreditsRollTest : public MenuEngineFixture {
protected:
    void SetUp() override {
        MenuEngineFixture::SetUp();
        // The roll loads the city and runs the demo through the flow's links.
        InstallGameLinks();
        ProfileScreenWidth = 1136;
        ProfileScreenHeight = 640;
        game_mode = GAME_MODE_FRONT_END;
        game_sub_state = 1;
        course_kind = 2;
        play_mode = 2;
        mini_game_number = 5;
        CreateCreditsRoll();
    }
    void TearDown() override {
        DeleteCreditsRoll();
        MenuEngineFixture::TearDown();
    }
    static bool ModeWordsKept() {
        return game_mode == GAME_MODE_FRONT_END && game_sub_state == 1 && course_kind == 2 && play_mode == 2 &&
               mini_game_number == 5;
    }
    // Frames until the roll's state changes; the count, or -1 past the limit.
    static int FramesToNextState(int limit) {
        const int from = g_CreditsRoll->state;
        for (int i = 1; i <= limit; ++i) {
            CreditsRollFrame(g_CreditsRoll);
            if (g_CreditsRoll->state != from) return i;
        }
        return -1;
    }
};

TEST_F(CreditsRollTest, StaffTableShape) {
    EXPECT_EQ(kCreditsStaffLineCount, 234);
    EXPECT_EQ(kCreditsStaffLines[0].kind, CREDITS_TITLE);
    EXPECT_EQ(kCreditsStaffLines[kCreditsStaffLineCount - 1].kind, CREDITS_END);
    int ends = 0;
    for (const CreditsLine& line : kCreditsStaffLines) {
        ASSERT_NE(line.text, nullptr);
        ASSERT_GE(line.kind, CREDITS_TITLE);
        ASSERT_LE(line.kind, CREDITS_SPACER);
        if (line.kind == CREDITS_END) ++ends;
    }
    EXPECT_EQ(ends, 1);
}

TEST_F(CreditsRollTest, LoadsThenRollsSixtySixSecondsUnderTheFrontEndsModeWords) {
    CreditsRoll* roll = g_CreditsRoll;
    EXPECT_FLOAT_EQ(roll->scroll, 630.0f) << "starts 10 below the screen height";
    ASSERT_TRUE(CreditsRollFrame(roll));
    EXPECT_EQ(roll->state, 1);
    EXPECT_EQ(g_tlsndSoundPaused, 1) << "the menu music is paused, not stopped";
    ASSERT_NE(roll->loader, nullptr);
    // The course loader finishes on its own clock; every frame gives the words back.
    for (int i = 0; i < 3000 && roll->state == 1; ++i) {
        Frame([roll] { CreditsRollFrame(roll); });
        ASSERT_TRUE(ModeWordsKept()) << "frame " << i;
    }
    ASSERT_EQ(roll->state, 2);
    EXPECT_EQ(roll->loader, nullptr);
    EXPECT_EQ(MenuBranch, 21);
    EXPECT_EQ(FramesToNextState(5), 1);
    EXPECT_EQ(FramesToNextState(5), 1);
    ASSERT_EQ(roll->state, 4);
    // Frames of 16.666666666666668 ms: 60 s are passed on frame 3600, 6 s only on frame 361.
    EXPECT_EQ(FramesToNextState(5000), 3600);
    EXPECT_EQ(FramesToNextState(1000), 361);
    EXPECT_EQ(roll->state, 6);
    EXPECT_FALSE(CreditsRollFrame(roll));
    EXPECT_TRUE(ModeWordsKept());
    DeleteCreditsRoll();
    EXPECT_EQ(g_tlsndSoundPaused, 0) << "released, the music goes on where it was";
    EXPECT_FALSE(CreditsRollExists());
}

// The menus' ground (the title's screen colour of the front end) is back once the roll,
// whose demo paints the screen black, is released.
TEST_F(CreditsRollTest, ReleasingTheRollGivesTheMenusTheirBackgroundBack) {
    DeleteCreditsRoll();
    const TlColor menus[3] = {0xFFE08020u, 0xFFD07010u, 0xFFC06000u};
    tlSetBackColor(menus[0], menus[1], menus[2]);
    CreateCreditsRoll();
    tlSetBackColor(0xFF000000u, 0xFF000000u, 0xFF000000u);
    DeleteCreditsRoll();
    TlColor now[3];
    tlGetBackColor(now);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(now[i], menus[i]) << i;
}

TEST_F(CreditsRollTest, ScrollFallsEveryFrameAfterTheFirst) {
    CreditsRoll* roll = g_CreditsRoll;
    roll->state = 4;
    const float step = 1.8666667f * (640.0f / 480.0f / 10.0f + 1.0f - 0.1f);
    EXPECT_FLOAT_EQ(CreditsScrollStep(640), step);
    EXPECT_FLOAT_EQ(CreditsScrollStep(480), 1.8666667f);
    float expected = roll->scroll;
    for (int frame = 0; frame < 600; ++frame) {
        CreditsRollFrame(roll);
        if (frame > 0) expected -= step;
        ASSERT_EQ(roll->scroll, expected) << "frame " << frame;
    }
}

TEST_F(CreditsRollTest, LinesAdvanceByKindAndTheEndPictureRestsAtTheTop) {
    static const CreditsLine kLines[] = {
        {L"TITLE", CREDITS_TITLE},  {L"NAME", CREDITS_NAME}, {L"HIDDEN", CREDITS_SKIPPED},
        {L"SUB", CREDITS_SUBTITLE}, {L"", CREDITS_SPACER},   {L"", CREDITS_END},
    };
    CreditsRoll* roll = g_CreditsRoll;
    roll->lines = kLines;
    roll->lineCount = 6;
    struct Case {
        float scroll;
        int endFlag;
        float endY;
    } cases[] = {
        {100.0f, 0, 100.0f + 35.0f + 20.0f + 35.0f + 20.0f},
        {-89.0f, 0, 21.0f},
        {-90.0f, 1, 20.0f},
        {-500.0f, 1, 20.0f},
    };
    for (const Case& c : cases) {
        roll->endFlag = 0;
        roll->scroll = c.scroll;
        CreditsRollDrawText(roll);
        EXPECT_EQ(roll->endFlag, c.endFlag) << c.scroll;
        EXPECT_FLOAT_EQ(roll->endPictureY, c.endY) << c.scroll;
        EXPECT_EQ(roll->endPictureShown, 1) << c.scroll;
    }
    // Once it rested it stays, wherever the marker scrolls to.
    roll->scroll = 300.0f;
    CreditsRollDrawText(roll);
    EXPECT_FLOAT_EQ(roll->endPictureY, 20.0f);
    // A marker below the screen is not reached and shows nothing.
    roll->endFlag = 0;
    roll->scroll = 600.0f;
    CreditsRollDrawText(roll);
    EXPECT_EQ(roll->endPictureShown, 0);
}

TEST_F(CreditsRollTest, TheEndPictureReachesTheTopBeforeTheRollCloses) {
    CreditsRoll* roll = g_CreditsRoll;
    roll->state = 4;
    for (int i = 0; i < 5000 && roll->state != 6; ++i) CreditsRollFrame(roll);
    EXPECT_EQ(roll->endFlag, 1) << "the staff lines are shorter than the roll";
    EXPECT_FLOAT_EQ(roll->endPictureY, 20.0f);
}

} // namespace
