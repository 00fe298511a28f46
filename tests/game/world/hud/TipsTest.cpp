// Tips and combos on the fixed-step frame loop: pop-ups pay 25 x level x combo on their
// 26th frame, levels are capped, the arena pays only its own tricks, replays and level 0
// only count, a full heap loses the pop-up but not the count; trick labels slide unless
// they replace one of their own type, show the combo digits and feed the max combo.
#include <string>

#include "game/world/RaceWork.h"
#include "game/world/hud/HudState.h"
#include "game/world/hud/RaceHud.h"
#include "game/world/hud/Tips.h"
#include "game/world/scene/SceneLight.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "tests/game/world/hud/HudFixture.h"

namespace {

using namespace hudtest;

class TipsTest : public HudFixture {
protected:
    void SetUp() override {
        HudFixture::SetUp();
        StartRealRace();
        initFontPrinter(0);
        for (int slot : {3, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89}) LoadTexture(slot, 16, 16);
        ASSERT_TRUE(GlyphTables().All(9).Install());
        initHud();
        comboCount = 0;
        g_RaceWork = RaceWork{};
        g_RaceWork.gameClock = 3600;
        ClearSprites();
    }
    void TearDown() override {
        setPrinterGlyphTables({});
        reset_event_heap();
        game_mode = 0;
        HudFixture::TearDown();
    }
    // One frame of the event list; the frame's sprites are those left in the queue.
    void Frame() {
        ClearSprites();
        exec_events();
    }
};

TEST_F(TipsTest, APopUpPaysOnItsTwentySixthFrame) {
    awardTip(TRICK_JUMP, 3);
    awardTip(TRICK_JUMP, 3);
    EXPECT_EQ(comboCount, 2);
    EXPECT_EQ(CountOf(TakeEffects(), 66985), 2);
    for (int frame = 1; frame <= 25; ++frame) {
        Frame();
        ASSERT_EQ(g_RaceWork.tipTotal, 0) << frame;
    }
    Frame();
    // Level 3 at combos 1 and 2: 75 and 150 cents.
    EXPECT_EQ(g_RaceWork.tipTotal, 225);
}

// The pop-ups, the trick label and the tally's sparkles run before the course is drawn: each
// gives back the scene's own colours, so the under-water tint survives them.
TEST_F(TipsTest, HudModelsKeepTheUnderWaterTint) {
    ASSERT_NE(g_tevraModelMgr, nullptr);
    setUnderwaterTint(1);
    awardTip(TRICK_JUMP, 3);
    auto* sparkle = reinterpret_cast<TallySparkle*>(set_event(sizeof(TallySparkle), tallySparkleEvent));
    ASSERT_NE(sparkle, nullptr);
    sparkle->x = 320.0f;
    sparkle->y = 240.0f;
    sparkle->vx = sparkle->vy = 1.0f;
    for (int frame = 0; frame < 3; ++frame) {
        Frame();
        const float* c = g_tevraModelMgr->GetColor();
        const float* o = g_tevraModelMgr->GetColorOffset();
        EXPECT_FLOAT_EQ(c[0], 0.5f) << frame;
        EXPECT_FLOAT_EQ(c[1], 0.6f) << frame;
        EXPECT_FLOAT_EQ(c[2], 1.0f) << frame;
        EXPECT_FLOAT_EQ(o[0], 0.3f) << frame;
        EXPECT_FLOAT_EQ(o[1], 0.4f) << frame;
        EXPECT_FLOAT_EQ(o[2], 0.5f) << frame;
    }
    setUnderwaterTint(0);
}

TEST_F(TipsTest, AmountsByLevelAndCombo) {
    const struct {
        int before, level, paid;
    } cases[] = {
        {0, 1, 25}, {1, 2, 100}, {0, 7, 100}, {1233, 1, 1234 * 25}, {4, 4, 500},
    };
    for (const auto& c : cases) {
        reset_event_heap();
        g_RaceWork.tipTotal = 0;
        comboCount = c.before;
        awardTip(TRICK_DRIFT, c.level);
        for (int i = 0; i < 26; ++i) Frame();
        EXPECT_EQ(g_RaceWork.tipTotal, c.paid) << c.before << " / " << c.level;
    }
}

TEST_F(TipsTest, WhatCountsWithoutPaying) {
    const struct {
        const char* what;
        int course, game, replay, mode, type, level;
        bool pays;
    } cases[] = {
        {"arena game 9 near miss", COURSE_ARENA, 9, 0, GAME_MODE_IN_GAME, TRICK_THROUGH, 2, false},
        {"arena game 12 near miss", COURSE_ARENA, 12, 0, GAME_MODE_IN_GAME, TRICK_THROUGH, 2, true},
        {"arena game 12 jump", COURSE_ARENA, 12, 0, GAME_MODE_IN_GAME, TRICK_JUMP, 2, false},
        {"arena game 4 drift", COURSE_ARENA, 4, 0, GAME_MODE_IN_GAME, TRICK_DRIFT, 2, true},
        {"arena game 14 jump", COURSE_ARENA, 14, 0, GAME_MODE_IN_GAME, TRICK_JUMP, 2, true},
        {"mini-game 15 in the city", COURSE_ARCADE, 15, 0, GAME_MODE_IN_GAME, TRICK_JUMP, 2, true},
        {"a replay", COURSE_ARCADE, 0, 1, GAME_MODE_IN_GAME, TRICK_JUMP, 2, false},
        {"the title", COURSE_ARCADE, 0, 0, GAME_MODE_TITLE, TRICK_JUMP, 2, false},
        {"level 0", COURSE_ARCADE, 0, 0, GAME_MODE_IN_GAME, TRICK_JUMP, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset_event_heap();
        course_kind = c.course;
        mini_game_number = c.game;
        replay_flag = c.replay;
        game_mode = c.mode;
        comboCount = 5;
        g_RaceWork.tipTotal = 0;
        awardTip(c.type, c.level);
        EXPECT_EQ(comboCount, 6) << "every trick counts";
        EXPECT_EQ(EventCount(), c.pays ? 2 : 0) << "a pop-up and a label";
        game_mode = GAME_MODE_IN_GAME;
        for (int i = 0; i < 26; ++i) Frame();
        EXPECT_EQ(g_RaceWork.tipTotal, c.pays ? 6 * 2 * 25 : 0);
    }
    awardTip(TRICK_COMBO_BREAK, 3);
    EXPECT_EQ(comboCount, 0);
}

TEST_F(TipsTest, AFullHeapLosesThePopUpButNotTheCount) {
    // Fill the heap with nodes that do nothing.
    while (set_event(4096, [](EventNode*, void*) {}) != nullptr) {}
    while (set_event(64, [](EventNode*, void*) {}) != nullptr) {}
    const int before = EventCount();
    awardTip(TRICK_JUMP, 2);
    EXPECT_EQ(comboCount, 1);
    EXPECT_EQ(EventCount(), before);
    EXPECT_TRUE(TakeEffects().empty()) << "no sound either";
}

TEST_F(TipsTest, LabelsSlideInUnlessTheyReplaceTheirOwnType) {
    const float margin = float(getSideMargin());
    auto labelX = [&] {
        float x = 1e9f;
        for (const Queued& q : SpritesOf(3))
            if (q.c[0].y == 136.0f) x = std::min(x, q.c[0].x); // the label's line, not the pop-up's amount
        return x;
    };
    awardTip(TRICK_JUMP, 1);
    Frame();
    const float unpadded = getTextWidth("Zorky Jump!");
    EXPECT_FLOAT_EQ(labelX(), 530.0f - unpadded / 2.0f - 20.0f + margin + 100.0f) << "slides in from 100";
    EXPECT_TRUE(SpritesOf(82).empty()) << "combo 1 has no COMBO line";
    awardTip(TRICK_JUMP, 1);
    Frame();
    EXPECT_FLOAT_EQ(labelX(), 530.0f - unpadded / 2.0f - 20.0f + margin) << "same type: in place";
    // Its combo 2: "COMBO" at 508 and the digit (slot 82) sliding in at 590 + 100.
    ASSERT_EQ(SpritesOf(82).size(), 1u);
    const Queued digit = SpritesOf(82)[0];
    EXPECT_FLOAT_EQ((digit.c[0].x + digit.c[3].x) / 2.0f, 590.0f + 100.0f + margin);
    awardTip(TRICK_DRIFT, 1);
    Frame();
    EXPECT_FLOAT_EQ(labelX(), 530.0f - getTextWidth("Zorky Drift!") / 2.0f - 20.0f + margin + 100.0f);
    EXPECT_EQ(g_HudState.maxCombo, 3);
    EXPECT_EQ(g_HudState.currentCombo, 3);
}

TEST_F(TipsTest, ComboLabelsCapAt999AndMaxComboStopsAtTimeUp) {
    comboCount = 1233;
    awardTip(TRICK_THROUGH, 1);
    Frame();
    EXPECT_EQ(TrickTextEvent->combo, 999);
    EXPECT_EQ(g_HudState.maxCombo, 1234) << "the max takes the count the label was given";
    // Digits 9, 9, 9 at the three places.
    EXPECT_EQ(SpritesOf(89).size(), 3u);

    initHud();
    g_RaceWork.gameClock = 0;
    comboCount = 0;
    awardTip(TRICK_THROUGH, 1);
    awardTip(TRICK_THROUGH, 1);
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(g_HudState.maxCombo, 0);
    // After 80 frames the label goes and the previous type resets.
    for (int i = 0; i < 80; ++i) Frame();
    EXPECT_EQ(TrickTextShown, 0);
    EXPECT_EQ(TrickTextPreviousType, 99);
}

TEST_F(TipsTest, MaxComboPanelMeetsTheArenaGoals) {
    course_kind = COURSE_ARENA;
    const struct {
        int game, value;
        bool met;
        float textX;
    } cases[] = {
        {12, 20, true, 440}, {12, 19, false, 440}, {4, 10, true, 440}, {4, 105, true, 416}, {4, 9, false, 464}};
    for (const auto& c : cases) {
        mini_game_number = c.game;
        g_HudState.maxCombo = c.value;
        ClearSprites();
        drawMaxCombo();
        float x = 1e9f;
        TlColor colour = 0;
        for (const Queued& q : SpritesOf(3))
            if (q.c[0].x < x) x = q.c[0].x, colour = q.c[0].colour;
        EXPECT_FLOAT_EQ(x, c.textX + float(getSideMargin())) << c.game << "/" << c.value;
        EXPECT_EQ(colour, c.met ? 0xFF0088FFu : 0xFFFFFF00u) << c.game << "/" << c.value;
    }
    g_HudState.maxCombo = 1500;
    drawMaxCombo();
    EXPECT_EQ(g_HudState.maxCombo, 999);
}

} // namespace
