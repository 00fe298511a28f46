// HUD messages: the destination panel's states with the pad's X button (hold past the
// 180 frames, release, the big name, a picture that cannot be requested), the distance
// texts, the hints' rules, time up, the start countdown's words and the game-over letters.
#include <cmath>

#include "game/core/CourseTables.h"
#include "game/hostlink/AssetMisses.h"
#include "game/world/hud/HudMessages.h"
#include "game/world/hud/HudState.h"
#include "game/world/hud/RaceHud.h"
#include "game/world/RaceWork.h"
#include "game/world/rides/Customers.h"
#include "tests/game/world/hud/HudFixture.h"

namespace {

using namespace hudtest;

TEST(DestinationDistance, Texts) {
    const struct {
        float distance;
        const char* text;
    } cases[] = {{12345, "1.23km"}, {9999, "999m"}, {10000, "1.00km"}, {0, "0m"}, {-50, "0m"}, {1e12f, "200000.00km"}};
    for (const auto& c : cases) {
        buildDistanceText(c.distance);
        EXPECT_STREQ(getPrintBuffer(), c.text) << c.distance;
    }
}

class MessagesTest : public HudFixture {
protected:
    void SetUp() override {
        HudFixture::SetUp();
        StartRealRace();
        initHud();
        resetDestinationPanel();
        g_DestinationPanel.shownId = 4; // the picture of destination 4 is loaded
        land_entry = 4;
        g_PadState[0] = kPadStateDefault;
    }
    void TearDown() override {
        g_PadState[0] = kPadStateDefault;
        land_entry = -1;
        game_mode = 0;
        HudFixture::TearDown();
    }
    // One frame of the panel with the X button's held state; edges follow from the last.
    void Panel(bool held) {
        PadState& p = g_PadState[0];
        p.pressEdges[PAD_BUTTON_X] = held && !p.buttons[PAD_BUTTON_X];
        p.releaseEdges[PAD_BUTTON_X] = !held && p.buttons[PAD_BUTTON_X];
        p.buttons[PAD_BUTTON_X] = held;
        drawDestinationPanel(4);
    }
};

TEST_F(MessagesTest, TheSmallPanelStaysWhileTheButtonIsHeld) {
    requestDestinationPanel(1);
    Panel(false);
    EXPECT_EQ(g_DestinationPanel.state, 0);
    Panel(true);
    EXPECT_EQ(g_DestinationPanel.state, 1);
    int frames = 0;
    while (g_DestinationPanel.state == 1 && frames < 20) Panel(true), ++frames;
    EXPECT_EQ(frames, 7) << "from -300 to 16 by 48";
    EXPECT_EQ(g_DestinationPanel.x, 16.0f);
    for (int i = 0; i < 300; ++i) Panel(true);
    EXPECT_EQ(g_DestinationPanel.state, 2) << "held past its 180 frames";
    Panel(false);
    EXPECT_EQ(g_DestinationPanel.state, 3) << "the release hides it";
    while (g_DestinationPanel.state == 3) Panel(false);
    EXPECT_EQ(g_DestinationPanel.state, -1);
}

TEST_F(MessagesTest, UntouchedItGoesAfter180FramesAndTheBigNameComesAndGoes) {
    requestDestinationPanel(1);
    Panel(false);
    Panel(true);
    Panel(false); // the release within its first 20 frames does not end it
    int shown = 0;
    while (g_DestinationPanel.state != 3 && shown < 400) Panel(false), ++shown;
    EXPECT_EQ(g_DestinationPanel.hold, 0);
    requestDestinationPanel(2);
    while (g_DestinationPanel.state == 3) Panel(false);
    EXPECT_EQ(g_DestinationPanel.state, 4);
    for (int i = 0; i < 20; ++i) Panel(false);
    EXPECT_EQ(g_DestinationPanel.x, 320.0f);
    requestDestinationPanel(3);
    Panel(false);
    EXPECT_EQ(g_DestinationPanel.state, 5);
    while (g_DestinationPanel.state == 5) Panel(false);
    EXPECT_EQ(g_DestinationPanel.state, -1);
    // A Zorky Box game ignores requests.
    play_mode = 2;
    requestDestinationPanel(2);
    EXPECT_EQ(g_DestinationPanel.request, 3);
}

TEST_F(MessagesTest, APictureThatCannotBeRequestedKeepsThePanelIdle) {
    resetDestinationPanel();
    requestDestinationPanel(2);
    for (int i = 0; i < 3; ++i) {
        drawDestinationPanel(9); // no land archive here: the request answers -1
        EXPECT_EQ(g_DestinationPanel.state, -1);
        EXPECT_EQ(g_DestinationPanel.shownId, -1);
    }
    // Outside a running race the panel does not move.
    g_DestinationPanel.shownId = 4;
    game_sub_state = 2;
    drawDestinationPanel(4);
    EXPECT_EQ(g_DestinationPanel.state, -1);
}

TEST_F(MessagesTest, HintsAndTimeUp) {
    NoArrowsOption = 1;
    showCustomerHintA();
    showCustomerHintB();
    EXPECT_EQ(g_HudState.flags & (HUD_HINT_A | HUD_HINT_B), 0u) << "no hints without arrows";
    NoArrowsOption = 0;
    play_mode = 2;
    showPickUpHint();
    showRideRating(2);
    EXPECT_EQ(g_HudState.flags, 0u) << "a Zorky Box game shows neither";
    play_mode = 0;
    showPickUpHint();
    showCustomerHintA();
    EXPECT_EQ(g_VoiceChannels[0].script->voice, 187) << "each stops channel 0 before its own voice";
    for (int i = 0; i < 180; ++i) drawHintsAndTimeUp();
    EXPECT_EQ(g_HudState.flags & HUD_PICKUP_HINT, 0u) << "gone by itself after 180 frames";
    EXPECT_NE(g_HudState.flags & HUD_HINT_A, 0u);
    showTimeUp();
    EXPECT_EQ(g_HudState.flags, uint32_t(HUD_TIME_UP));
    stopAllVoices();
    for (int i = 0; i < 12; ++i) drawHintsAndTimeUp();
    EXPECT_EQ(g_HudState.timeUpCounter, 10);
    ASSERT_NE(g_VoiceChannels[0].script, nullptr);
    EXPECT_EQ(g_VoiceChannels[0].script->voice, 189);
    hideTimeUp();
    EXPECT_EQ(g_HudState.flags, 0u);
    EXPECT_EQ(g_VoiceChannels[0].script, nullptr);
}

TEST_F(MessagesTest, TheRatingMarkPulsesAndEnds) {
    for (int slot : {289, 290, 291, 292}) LoadTexture(slot, 8, 8);
    showRideRating(1);
    ClearSprites();
    drawRatingMark();
    const auto marks = SpritesOf(290);
    ASSERT_EQ(marks.size(), 2u) << "a black shadow and the coloured mark";
    // First frame: a quarter turn, amplitude 0.45: scale 1 + 0.45 x sin(-90 degrees).
    EXPECT_NEAR(g_HudState.ratingScale, 0.55f, 1e-5);
    for (int i = 0; i < 179; ++i) drawRatingMark();
    EXPECT_NE(g_HudState.flags & HUD_RATING, 0u);
    drawRatingMark();
    EXPECT_EQ(g_HudState.flags & HUD_RATING, 0u);
}

TEST_F(MessagesTest, CountdownWordsAndGameOverLetters) {
    for (int slot : {410, 411, 99}) LoadTexture(slot, 8, 8);
    resetStartCountdown();
    int firstOne = 0, firstThree = 0;
    float wordMiddle = NAN;
    for (int n = 1; n <= 396; ++n) {
        ClearSprites();
        drawStartCountdown(n);
        if (!SpritesOf(410).empty() && firstOne == 0) firstOne = n;
        if (!SpritesOf(99).empty() && firstThree == 0) firstThree = n;
        // Each word is two whole copies, as wide as each other, mirrored about the middle.
        const std::vector<Queued> word = SpritesOf(410);
        if (word.empty()) continue;
        ASSERT_EQ(word.size(), 2u) << n;
        for (const Queued& q : word) {
            EXPECT_FLOAT_EQ(q.c[0].u, 0.0f) << n;
            EXPECT_FLOAT_EQ(q.c[2].u, 1.0f) << n;
        }
        EXPECT_NEAR(word[0].c[2].x - word[0].c[0].x, word[1].c[2].x - word[1].c[0].x, 1e-3f) << n;
        const float middle = (word[0].c[0].x + word[0].c[2].x + word[1].c[0].x + word[1].c[2].x) / 4.0f;
        if (std::isnan(wordMiddle)) wordMiddle = middle;
        EXPECT_NEAR(middle, wordMiddle, 1e-2f) << n;
    }
    EXPECT_EQ(firstOne, 232);
    EXPECT_EQ(firstThree, 306);
    EXPECT_NEAR(g_StartCountdown.offsets[0], -320.0f * std::pow(0.8f, 35.0f), 0.01f);
    drawStartCountdown(0);
    drawStartCountdown(397);
    EXPECT_EQ(g_StartCountdown.calls, 396) << "other values do nothing";

    initGameOverText();
    for (int i = 0; i < 48; ++i) drawGameOverText();
    for (int k = 0; k < 8; ++k) {
        const TlSprite& s = g_GameOverText.letters[k];
        EXPECT_NEAR(s.x, 320.0f + (float(k) - 3.5f) * 64.0f, 1e-3) << k;
        EXPECT_NEAR(s.scaleX, 1.0f, 1e-5) << k;
        EXPECT_NEAR(s.alpha, 1.0f, 1e-5) << k;
        EXPECT_NEAR(s.depth, 1.0f, 1e-5) << k;
    }
    EXPECT_EQ(g_GameOverText.letters[3].textureSlot, 283);
    EXPECT_EQ(g_GameOverText.letters[6].textureSlot, 283);
}

// In the destination zone the customer's arrow blinks the sign: drawn 27 of every 32 frames,
// its second picture (phase 1) while the frame counter mod 128 is above 62 (frame 63 itself
// falls among the hidden frames).
TEST_F(MessagesTest, DestinationSignPhaseFollowsTheFrameCounter) {
    non_japanese_flag = 1;
    for (int slot : {472, 473}) LoadTexture(slot, 16, 16);
    const struct {
        int32_t frame;
        int slot; // -1 none
    } cases[] = {{0, 473},  {26, 473}, {27, -1},  {31, -1},   {62, -1},  {63, -1},
                 {64, 472}, {90, 472}, {127, -1}, {128, 473}, {200, 472}};
    for (const auto& c : cases) {
        ClearSprites();
        g_RaceWork.customerFrame = c.frame;
        drawDestArrow(0, 1, 100.0f);
        const bool on = !SpritesOf(472).empty(), off = !SpritesOf(473).empty();
        EXPECT_EQ(on, c.slot == 472) << c.frame;
        EXPECT_EQ(off, c.slot == 473) << c.frame;
    }
}

// The arena loads its own bank instead of the race text bank that holds the sign, so a
// Zorky Box game with a customer in the zone asks for neither picture (nothing is drawn, as
// before), while a city game still blinks it.
TEST_F(MessagesTest, TheArenaAsksNoSignOfTheRaceTextBank) {
    non_japanese_flag = 1;
    const int32_t savedMode = play_mode;
    for (int mode : {2, 0}) {
        play_mode = mode;
        zv::assets::ClearAssetMisses();
        ClearSprites();
        for (int32_t frame : {0, 64}) {
            g_RaceWork.customerFrame = frame;
            drawDestArrow(0, 1, 100.0f);
        }
        std::vector<std::string> asked;
        for (const zv::assets::AssetMiss& m : zv::assets::AssetMisses()) asked.push_back(m.id);
        if (mode == 2) {
            EXPECT_TRUE(asked.empty()) << asked.front();
        } else {
            EXPECT_EQ(asked, (std::vector<std::string>{"texture slot 473", "texture slot 472"}))
                << "a city game asks for both (this fixture loads neither)";
        }
    }
    play_mode = savedMode;
    zv::assets::ClearAssetMisses();
}

} // namespace
