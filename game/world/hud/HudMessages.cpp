/*
 * Runs the messages laid over a race, from the start countdown to the game-over text. A show
 * function sets a flag in g_HudState and restarts that message's counter; the matching draw
 * advances the counter and, for messages of limited life, clears the flag. The destination panel
 * is a small state machine stepped by its own draw. The countdown and the game-over text keep
 * their own records and must be reset before they run again. Times are counted in draw calls, and
 * in play mode 2 several of the messages stay off.
 */
#include "game/world/hud/HudMessages.h"

#include <algorithm>
#include <cmath>

#include "game/core/CourseTables.h"
#include "game/world/rides/RideTables.h"
#include "game/core/GameState.h"
#include "game/world/people/Reactions.h"
#include "game/core/DeviceProfile.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/graphics/tlBackground.h"
#include "game/hostlink/GameGlobals.h"
#include "game/menus/MenuEngine.h"
#include "game/world/WorldSound.h"
#include "game/world/hud/HudDraw.h"
#include "game/world/hud/HudState.h"
#include "game/world/hud/Printer.h"
#include "game/world/hud/RaceHud.h"

DestinationPanel g_DestinationPanel = {-1, 3, -300.0f, 0, -1, 0.0f};
StartCountdown g_StartCountdown = {};
GameOverText g_GameOverText = {};

namespace {

const VoiceScriptEntry kVoiceCountdown[] = {{186, 0, 600}, {0, 0, 0}};
const VoiceScriptEntry kVoiceTimeBonus[] = {{166, 0, 600}, {0, 0, 0}};
const VoiceScriptEntry kVoiceHint[] = {{187, 0, 600}, {0, 0, 0}};
const VoiceScriptEntry kVoicePickUp[] = {{188, 0, 600}, {0, 0, 0}};
const VoiceScriptEntry kVoiceTimeUp[] = {{189, 0, 600}, {0, 0, 0}};
const VoiceScriptEntry kVoiceGameOver[] = {{194, 0, 600}, {0, 0, 0}};

const int kGameOverLetters[8] = {284, 282, 285, 283, 286, 288, 283, 287};
const float kRatingColour[4][3] = {
    {0.686f, 0.098f, 0.561f}, {0.988f, 0.0f, 0.0f}, {1.0f, 0.902f, 0.0f}, {0.0f, 1.0f, 0.0f}};

// Stops voice 0 before the request, so the newest message takes the place of one still being
// spoken.
void Voice(const VoiceScriptEntry* script) {
    stopVoice(0);
    requestVoice(script, 0, 127, 0);
}

bool BoxGame() { return play_mode == 2; }
bool Japanese() { return GameLanguageIndex == GAME_LANGUAGE_JAP; }
float Margin() { return float(getSideMargin()); }

// The pulse of the rating mark: a quarter turn per frame, the swing dying by 0.9.
float Pulse(uint16_t* angle, float* amplitude) {
    *angle = uint16_t(*angle + 0x4000);
    *amplitude *= 0.9f;
    // From 0.5 the swing falls under 0.1 on the 16th call and stops dead, leaving the mark at
    // scale 1. The first three calls give scales of 0.55, 1 and about 1.36.
    if (*amplitude < 0.1f) *amplitude = 0.0f;
    const float radians = float(-int(*angle)) * 6.28318530718f / 65536.0f;
    return *amplitude * std::sin(radians);
}

void Tinted(int slot, float x, float y, float r, float g, float b, float scale = 1.0f, float depth = 1.0f) {
    TlSprite s = makeHudSprite(slot, x, y);
    s.scaleX = s.scaleY = scale;
    s.depth = depth;
    drawTintedSprite(s, r, g, b);
}

void Plain(int slot, float x, float y) {
    TlSprite s = makeHudSprite(slot, x, y);
    if (isHudSlot(slot)) tlDrawSprite(&s);
}

void DrawSmallPanel() {
    const DestinationPanel& p = g_DestinationPanel;
    const float m = Margin();
    if (!BoxGame()) {
        TlSprite picture = makeHudSprite(122, p.x + 30.0f - m, 128.0f);
        picture.flags = 0;
        picture.depth = 0.3f;
        tlDrawSprite(&picture);
    }
    setFont(0);
    setFontScale(1.0f, 1.0f);
    setFontColors(0xFFFFFF00u, 0xFFFFFF00u, 0xFFFFFF00u, 0xFFFFFF00u);
    printTextAt(p.x + 30.0f - m, 258.0f, getDestinationName(play_mode, p.shownId));
    setFontColors(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
    buildDistanceText(p.distance);
    const std::string text = getPrintBuffer();
    // Right-aligned: the text's width is taken off, so the unit ends at the same column however
    // long the number is.
    printTextAt(p.x + 94.0f - m - getTextWidth(text.c_str()), 274.0f, text.c_str());
}

void DrawBigDestinationName() {
    const DestinationPanel& p = g_DestinationPanel;
    setFont(2);
    setFontScale(1.0f, 1.0f);
    setPrintDepth(0.1f);
    setFontColors(0xFFFFFF7Fu, 0xFF7F7F00u, 0xFFFFFF00u, 0xFF7F7F00u);
    printTextCentered(p.x, 360.0f, getDestinationName(play_mode, p.shownId));
}

// Two whole copies slide in from either side, faint while they are far apart, and meet as
// one word in the middle: while they pass over each other the word shows twice.
void CountdownWord(int slot, int n, int first, float* offset) {
    // Open for 35 calls, counted from first. The offset starts at -320 and keeps 0.8 of itself per
    // call, so the copies first stand at 64 and 576; on the 18th call it passes -6 and they turn
    // opaque.
    if (n < first || n > first + 34) return;
    *offset += (0.0f - *offset) * 0.2f;
    const float alpha = *offset < -6.0f ? 0.5f : 1.0f;
    for (float x : {320.0f + *offset, 320.0f - *offset}) {
        TlSprite s = makeHudSprite(slot, x, 240.0f);
        s.alpha = alpha;
        drawTintedSprite(s, 1.0f, 0.643f, 0.161f);
    }
}

} // namespace

void resetMessageRecords() {
    HudState& h = g_HudState;
    h.timeBonusSprite = makeHudSprite(412, 240.0f, 106.0f);
    h.ratingSprite = makeHudSprite(291, 320.0f, 320.0f);
    h.hintSprite = makeHudSprite(471, 320.0f, 180.0f);
    h.timeUpSprite = makeHudSprite(419, 320.0f, 240.0f);
    h.timeBonusFrames = h.ratingFrames = h.hintAFrames = h.hintBFrames = h.pickUpFrames = 0;
    h.timeUpCounter = 0;
    h.timeUpVoiced = 0;
    h.ratingAngle = 0;
    h.ratingAmplitude = 0.5f;
    h.ratingScale = 1.0f;
}

// Must run before each countdown: the calls are counted in the record, and past the last window
// nothing more is drawn. Offsets of -320 start the copies from the screen's two edges.
void resetStartCountdown() { g_StartCountdown = {0, {-320.0f, -320.0f}, 0, 1.0f, 1.0f}; }

// ---- destination panel

void resetDestinationPanel() {
    DestinationPanel& p = g_DestinationPanel;
    p.state = -1;
    p.request = 3;
    p.shownId = -1;
    p.x = -300.0f;
    p.hold = 0;
}

// Request 1 lets the button open the small panel, 2 brings in the big name and 3 sends it away.
// Both 2 and 3 also push out a small panel that is sliding in or standing; a big name is left to
// the panel's own step.
void requestDestinationPanel(int request) {
    if (BoxGame()) return;
    DestinationPanel& p = g_DestinationPanel;
    p.request = request;
    if ((request == 2 || request == 3) && (p.state == 1 || p.state == 2)) p.state = 3;
}

void setRemainingDistance(float distance) { g_DestinationPanel.distance = distance; }

// The distance is in tenths of a metre: 9999 prints 999m and 12345 prints 1.23km, cut off and not
// rounded. Zero, negative and NaN inputs print 0m; the cap at 2.0e9 keeps the cast inside 32 bits.
void buildDistanceText(float distance) {
    const int32_t d = distance > 0.0f ? int32_t(std::min(distance, 2.0e9f)) : 0;
    clearPrintBuffer();
    if (d >= 10000) {
        appendPrintNumber(d / 10000, 0);
        appendPrintChar('.');
        appendPrintNumber(d / 100 % 100, 2);
        appendPrintText("km");
    } else {
        appendPrintNumber(d / 10, 0);
        appendPrintChar('m');
    }
}

void drawDestinationPanel(int destinationId) {
    if (game_mode != GAME_MODE_IN_GAME || game_sub_state != 1) return;
    DestinationPanel& p = g_DestinationPanel;
    const PadState& pad = g_PadState[0];
    const bool press = pad.pressEdges[PAD_BUTTON_X] != 0;
    const bool release = pad.releaseEdges[PAD_BUTTON_X] != 0;
    const bool held = pad.buttons[PAD_BUTTON_X] != 0;
    // Before anything shows, the destination's picture is requested, retried on later frames while
    // the request returns -1, and awaited until land_entry names it. The id is not looked at again
    // until the panel is back in this state, so a new destination does not change a panel that is
    // out.
    if (p.state == -1) {
        if (destinationId != p.shownId) {
            if (request_land_texture(destinationId) != -1) p.shownId = destinationId;
            return;
        }
        if (land_entry != destinationId) return;
        p.state = 0;
    }
    bool drawSmall = false;
    switch (p.state) {
    case 0:
        if (p.request == 2) {
            p.state = 4;
            p.x = -300.0f;
        } else if (p.request == 1 && press) {
            p.state = 1;
            p.x = -300.0f;
        }
        break;
    case 1:
        p.x += 48.0f;
        if (p.x >= 16.0f) {
            p.x = 16.0f;
            p.hold = 180;
            p.state = 2;
        }
        drawSmall = true;
        break;
    case 2: {
        const int32_t before = p.hold--;
        // During the first 20 frames a release is ignored and a press restarts the hold, so
        // letting go after a short tap does not close the panel. After that a press or a release
        // closes it.
        if (before > 160) {
            if (press) p.hold = 180;
        } else if (press || release) {
            p.state = 3;
        }
        // While the button stays down the hold may run below 0; the panel then waits for the
        // release.
        if (p.state == 2 && p.hold <= 0 && !held) p.state = 3;
        drawSmall = true;
        break;
    }
    case 3:
        if (p.request == 1 && press) {
            p.state = 1;
        } else {
            p.x -= 48.0f;
            if (p.x <= -300.0f) {
                p.x = -300.0f;
                // A pending big name starts from the left edge just reached; otherwise the panel
                // goes back to waiting, where a new destination is taken up.
                p.state = p.request == 2 ? 4 : -1;
            }
        }
        drawSmall = true;
        break;
    case 4:
        // The big name takes 13 frames to reach the middle and stays there until request 3.
        p.x = std::min(320.0f, p.x + 48.0f);
        if (p.request == 3) p.state = 5;
        DrawBigDestinationName();
        break;
    case 5:
        p.x -= 48.0f;
        if (p.x <= -300.0f) {
            p.x = -300.0f;
            p.state = -1;
            drawSmall = true;
        } else {
            DrawBigDestinationName();
        }
        break;
    default: break;
    }
    if (drawSmall) DrawSmallPanel();
}

// ---- start countdown

void drawStartCountdown(int frames) {
    if (frames < 1 || frames > 396) return;
    StartCountdown& c = g_StartCountdown;
    // The frames argument only decides whether the countdown runs; its timing comes from the calls
    // counted here since the reset.
    const int n = ++c.calls;
    if (n == 1) Voice(kVoiceCountdown);
    const bool slow = IsFrameRate20();
    // When IsFrameRate20 holds, all three windows open 20 calls earlier. Otherwise the words show
    // on calls 232-266 and 269-303 and the last picture on 306-341, so no two overlap.
    CountdownWord(410, n, slow ? 212 : 232, &c.offsets[0]);
    CountdownWord(411, n, slow ? 249 : 269, &c.offsets[1]);
    const int first = slow ? 286 : 306;
    if (n >= first && n <= first + 35) {
        // Over its 36 calls the picture grows from scale 1.1 to 4.6 while fading to an alpha of
        // 0.28.
        c.scale += 0.1f;
        c.alpha = std::max(0.0f, c.alpha - 0.02f);
        TlSprite s = makeHudSprite(99, 320.0f, 240.0f);
        s.scaleX = s.scaleY = c.scale;
        s.alpha = c.alpha;
        drawTintedSprite(s, 0.996f, 0.286f, 0.0f);
    }
}

// ---- messages

void showRideRating(int rating) {
    if (BoxGame()) return;
    HudState& h = g_HudState;
    h.flags |= HUD_RATING;
    // The rating mark and the time bonus read this later; it must stay within -1 to 2, since the
    // mark's tables are indexed by rating + 1.
    h.rideRating = std::clamp(rating, -1, 2);
    h.ratingFrames = 0;
    h.ratingAngle = 0;
    h.ratingAmplitude = 0.5f;
    h.ratingScale = 1.0f;
    h.ratingSprite.scaleX = h.ratingSprite.scaleY = 1.0f;
    requestSE(263593, 0);
}

void showCustomerHintA() {
    if (BoxGame() || NoArrowsOption != 0) return;
    g_HudState.flags |= HUD_HINT_A;
    g_HudState.hintAFrames = 0;
    g_HudState.hintSprite.scaleX = g_HudState.hintSprite.scaleY = 1.0f;
    Voice(kVoiceHint);
}

void hideCustomerHintA() { g_HudState.flags &= ~uint32_t(HUD_HINT_A); }

void showPickUpHint() {
    if (BoxGame()) return;
    g_HudState.flags |= HUD_PICKUP_HINT;
    g_HudState.pickUpFrames = 0;
    Voice(kVoicePickUp);
}

void hidePickUpHint() { g_HudState.flags &= ~uint32_t(HUD_PICKUP_HINT); }

void showCustomerHintB() {
    if (BoxGame() || NoArrowsOption != 0) return;
    g_HudState.flags |= HUD_HINT_B;
    g_HudState.hintBFrames = 0;
    g_HudState.hintSprite.scaleX = g_HudState.hintSprite.scaleY = 1.0f;
    Voice(kVoiceHint);
}

void hideCustomerHintB() { g_HudState.flags &= ~uint32_t(HUD_HINT_B); }

void showTimeUp() {
    HudState& h = g_HudState;
    h.flags &= ~uint32_t(HUD_HINT_A | HUD_PICKUP_HINT | HUD_HINT_B);
    h.flags |= HUD_TIME_UP;
    h.timeUpCounter = 0;
    h.timeUpVoiced = 0;
    h.timeUpSprite.scaleX = h.timeUpSprite.scaleY = 1.0f;
}

void hideTimeUp() {
    g_HudState.flags &= ~uint32_t(HUD_TIME_UP);
    stopAllVoices();
}

void drawTimeBonus() {
    HudState& h = g_HudState;
    // Rating 2 earns 5 seconds and rating 1 earns 2; any other drops the message before a frame is
    // counted.
    const int seconds = h.rideRating == 2 ? 5 : h.rideRating == 1 ? 2 : 0;
    if (seconds == 0) {
        h.flags &= ~uint32_t(HUD_TIME_BONUS);
        return;
    }
    // Counted, voiced and expired before the tests that hide it, so a hidden bonus still ends
    // after 180 calls. When drawn it blinks, 30 calls on and 30 off.
    const int frame = h.timeBonusFrames++;
    if (frame == 1) Voice(kVoiceTimeBonus);
    if (h.timeBonusFrames >= 180) h.flags &= ~uint32_t(HUD_TIME_BONUS);
    if (BoxGame() || GetMenuPathIndex(2) != 0) return;
    if (frame % 60 >= 30) return;
    const float m = Margin();
    Tinted(413, 205.0f - m, 78.0f, 1.0f, 0.5f, 0.0f);
    Tinted(414, 272.0f - m, 84.0f, 1.0f, 0.5f, 0.0f);
    Tinted(412, 240.0f - m, 106.0f, 1.0f, 0.5f, 0.0f);
    Tinted(seconds == 2 ? 7 : 10, 214.0f - m, 54.0f, 1.0f, 0.5f, 0.0f);
}

void drawRatingMark() {
    HudState& h = g_HudState;
    h.ratingScale = 1.0f + Pulse(&h.ratingAngle, &h.ratingAmplitude);
    static const int kMarks[4] = {289, 291, 290, 292};
    const int r = std::clamp(h.rideRating, -1, 2);
    const int slot = kMarks[r + 1];
    // A black copy, 2 units off and deeper, makes a shadow behind the coloured mark.
    Tinted(slot, 320.0f, 320.0f, 0.0f, 0.0f, 0.0f, h.ratingScale, 0.2f);
    const float* c = kRatingColour[r + 1];
    Tinted(slot, 318.0f, 318.0f, c[0], c[1], c[2], h.ratingScale, 0.1f);
    if (++h.ratingFrames > 180) h.flags &= ~uint32_t(HUD_RATING);
}

void drawHintsAndTimeUp() {
    HudState& h = g_HudState;
    if ((h.flags & HUD_HINT_A) != 0) {
        // Hints A and B blink 60 calls on and 60 off and have no time limit of their own; they
        // stay until hidden or until time up replaces them.
        if (h.hintAFrames++ % 120 < 60) Plain(Japanese() ? 460 : 471, 320.0f, 180.0f);
    }
    if ((h.flags & HUD_PICKUP_HINT) != 0) {
        const int frame = h.pickUpFrames++;
        // Shown for 50 calls and hidden for 11. The call to hurryFromHud below comes once per
        // showing, on the 106th draw.
        if (frame % 61 <= 49) {
            if (Japanese()) {
                Plain(462, 280.0f, 240.0f);
                Plain(463, 440.0f, 240.0f);
                Plain(464, 480.0f, 240.0f);
            } else {
                Plain(470, 320.0f, 240.0f);
            }
        }
        if (frame == 105) hurryFromHud();
        if (h.pickUpFrames >= 180) h.flags &= ~uint32_t(HUD_PICKUP_HINT);
    }
    if ((h.flags & HUD_HINT_B) != 0) {
        if (h.hintBFrames++ % 120 < 60) Plain(Japanese() ? 461 : 471, 320.0f, 180.0f);
    }
    if ((h.flags & HUD_TIME_UP) != 0) {
        // Grows over 10 calls and then holds. The two pictures part from the middle to 288 and
        // 448, and the voice comes once, when they have arrived.
        if (h.timeUpCounter < 10) ++h.timeUpCounter;
        const float scale = float(h.timeUpCounter) / 10.0f;
        Tinted(419, 320.0f - 32.0f * scale, 240.0f, 1.0f, 1.0f, 0.7f, scale, 0.2f);
        Tinted(420, 320.0f + 128.0f * scale, 240.0f, 1.0f, 1.0f, 0.7f, scale, 0.2f);
        if (h.timeUpCounter == 10 && h.timeUpVoiced == 0) {
            Voice(kVoiceTimeUp);
            h.timeUpVoiced = 1;
        }
    }
}

void drawDestinationSign(int phase, int japanese) {
    // The sign's pictures are the race text bank's; a Zorky Box game loads the arena bank in
    // its stead, so the sign has nothing to show there, and asking for the absent slots would
    // only count them as missing from the data.
    if (BoxGame()) return;
    const int slot = japanese != 0 ? (phase == 1 ? 465 : 466) : (phase == 1 ? 472 : 473);
    Tinted(slot, 320.0f, 70.0f, 1.0f, 0.0f, 0.0f, 0.8f);
}

// ---- game over

void initGameOverText() {
    GameOverText& g = g_GameOverText;
    for (int k = 0; k < 8; ++k) {
        TlSprite& s = g.letters[k];
        s = makeHudSprite(kGameOverLetters[k], 320.0f, 240.0f);
        s.depth = 2.0f;
        s.scaleX = s.scaleY = 0.0f;
        s.alpha = 0.0f;
    }
    g.placing = 0;
    g.frames = 0;
    g.started = 0;
}

void drawGameOverText() {
    GameOverText& g = g_GameOverText;
    tlSetBackColor(0xFF000000u, 0xFF000000u, 0xFF000000u);
    if (g.started == 0) {
        g.started = 1;
        Voice(kVoiceGameOver);
    }
    for (const TlSprite& s : g.letters)
        if (isHudSlot(s.textureSlot)) tlDrawSprite(&s);
    if (g.placing < 8) {
        TlSprite& s = g.letters[g.placing];
        // One letter moves at a time, for 6 calls, so the text is complete after 48. Letter 0
        // travels -3.5 * 64 = -224 to x 96 and letter 7 travels +224 to 544, leaving them 64
        // apart; size, alpha and depth all end at 1.
        s.x += (float(g.placing) - 3.5f) * 64.0f / 6.0f;
        s.scaleX += 1.0f / 6.0f;
        s.scaleY += 1.0f / 6.0f;
        s.alpha += 1.0f / 6.0f;
        s.depth -= 1.0f / 6.0f;
        if (++g.frames >= 6) {
            g.frames = 0;
            ++g.placing;
        }
    }
}
