/*
 * Turns tricks into a growing combo, a tip that pops up and pays, and a label at the side of the
 * screen. awardTip raises comboCount and starts two event nodes, one for the tip and one for the
 * label, which then move, draw and end themselves frame by frame. The money reaches
 * g_RaceWork.tipTotal when the popup ends, not when the trick is awarded. The label's event also
 * carries the combo into g_HudState, from which drawMaxCombo draws the best one. At most one label
 * is tracked, through TrickTextEvent, while several popups may run together.
 */
#include "game/world/hud/Tips.h"

#include <cstring>

#include "game/core/GameLinks.h"
#include "game/world/CollisionBodies.h"
#include "game/world/citylife/Crowds.h"
#include "game/world/citylife/Roadside.h"
#include "game/world/rides/Customers.h"
#include "game/world/rides/SeatedPassenger.h"
#include "game/core/GameState.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/world/RaceWork.h"
#include "game/world/WorldSound.h"
#include "game/world/hud/HudDraw.h"
#include "game/world/hud/HudState.h"
#include "game/world/hud/Printer.h"

int32_t comboCount = 0;
int32_t TrickTextShown = 0;
TrickText* TrickTextEvent = nullptr;
// 99 matches no trick type, so the next label slides in.
int32_t TrickTextPreviousType = 99;

namespace {

// Indexed by trick type 0..3. A label may have at most 14 characters, the room trickTextEvent has
// for it.
const char* const kTrickLabels[4] = {"Zorky Through!", "Zorky Jump!", "Zorky Drift!", "Zorky Finish!"};

// In the arena only these tricks pop up and pay: near misses in mini-game 12, jumps in 14,
// drifts in 4 and 14.
bool ArenaPays(int type) {
    const int game = mini_game_number;
    if (type == TRICK_THROUGH) return game == 12;
    if (type == TRICK_JUMP) return game == 14;
    if (type == TRICK_DRIFT) return game == 4 || game == 14;
    return false;
}

// Digit sprites (slot 80 + digit) of a combo at y, tinted, the hundreds and tens only when
// they count.
void DrawComboDigits(int value, float slide, float y, float r, float g, float b) {
    const int margin = getSideMargin();
    int32_t d[3];
    splitDigits(d, value, 3);
    if (value >= 100) drawTintedSprite(makeHudSprite(80 + d[0], slide + 544.0f + float(margin), y), r, g, b);
    // The test on the hundreds keeps the middle zero of a number such as 105.
    if (value >= 100 || d[1] != 0)
        drawTintedSprite(makeHudSprite(80 + d[1], slide + 566.0f + float(margin), y), r, g, b);
    drawTintedSprite(makeHudSprite(80 + d[2], slide + 590.0f + float(margin), y), r, g, b);
}

} // namespace

// Forgets the label without killing its node.
void resetTrickText() {
    TrickTextShown = 0;
    TrickTextEvent = nullptr;
    TrickTextPreviousType = 99;
}

// A combo break just clears the count. Other tricks raise it before any test, so a level of 0, or
// a trick the arena doesn't pay, still makes the next tip larger. An unpaid arena trick also still
// cheers the passenger.
void awardTip(int type, int level) {
    if (type == TRICK_COMBO_BREAK) {
        comboCount = 0;
        return;
    }
    ++comboCount;
    if (level == 0) return;
    if (!is_real_game()) return;
    if (level > 4) level = 4;
    if (course_kind != COURSE_ARENA || ArenaPays(type)) {
        // The cast needs the EventNode to be the first member of TipPopup, as the event function
        // casts the same pointer back. With no node to be had the call returns, without label or
        // cheer.
        auto* tip = reinterpret_cast<TipPopup*>(set_event(sizeof(TipPopup), tipPopupEvent));
        if (tip == nullptr) return;
        tip->type = type;
        tip->level = level;
        // The combo is copied, so later tricks don't change what this popup shows and pays.
        tip->combo = comboCount;
        tip->vy = 12.0f;
        tip->dx = 5.0f + tlRandFloat();
        tip->scale = 0.75f;
        tip->x = 320.0f;
        tip->y = 240.0f;
        requestSE(66985, 1);
        showTrickText(type, comboCount);
    }
    cheerPassenger(level - 1);
}

// The label's node is freed with the heap when the heap is made again (a course load or a
// demo start need not pass through the HUD's reset): only a node still in the list is killed.
bool InEventList(const EventNode* node) {
    // Compares addresses without reading through the node asked about, so it can be given a
    // pointer whose memory is gone.
    for (const EventNode* e = event_head; e != nullptr; e = e->next)
        if (e == node) return true;
    return false;
}

// Replaces the label on screen. Its type is remembered first, so the same trick twice in a row
// changes the label in place instead of sliding it in again.
void showTrickText(int type, int combo) {
    if (TrickTextShown != 0 && TrickTextEvent != nullptr && InEventList(&TrickTextEvent->node)) {
        TrickTextPreviousType = TrickTextEvent->type;
        kill_event(&TrickTextEvent->node);
        TrickTextShown = 0;
        TrickTextEvent = nullptr;
    }
    auto* t = reinterpret_cast<TrickText*>(set_event(sizeof(TrickText), trickTextEvent));
    if (t == nullptr) return;
    t->slide = 100.0f;
    t->type = type;
    t->combo = combo;
    t->frames = 0;
    TrickTextShown = 1;
    TrickTextEvent = t;
}

// Moves and draws one tip and pays it at the end. The amount is in hundredths: level 2 with combo
// 3 gives 2 * 3 * 25 = 150, printed as $1.50.
void tipPopupEvent(EventNode* node, void*) {
    auto* tip = reinterpret_cast<TipPopup*>(node);
    const int32_t amount = tip->level * tip->combo * 25;
    // Ends the popup just past its peak. From y 240 and speed 12 it climbs to 102; the 25th call
    // leaves the speed at -0.5 and y at 102.5, so the 26th pays and kills it. A start that peaked
    // at 100 or higher on the screen would first fall back below that line.
    if (tip->vy < 0.0f && tip->y > 100.0f) {
        g_RaceWork.tipTotal += amount;
        kill_event(node);
        return;
    }
    tip->vy -= 0.5f;
    tip->x += tip->dx;
    tip->y -= tip->vy;
    tip->scale += 0.025f;

    float r = 1.0f, g = 0.7f, b = 0.3f;
    if (tip->level == 2) r = g = b = 0.9f;
    if (tip->level >= 3) r = g = 1.0f, b = 0.5f;
    tlSetColor(r, g, b);
    const int pushed = tlPushMatrix(nullptr);
    const float x = tip->level == 4 ? tip->x - 12.0f * tip->scale : tip->x;
    // The angle comes from the squared speed in steps of 2048, 32 to a full turn of 65536, so the
    // spin slows as the tip nears its peak. At speed 11.5 it is 132 steps, which wraps to 4, or
    // 8192.
    const uint16_t spin = uint16_t(int32_t(tip->vy * tip->vy) * 2048) & 0xF800u;
    g_GameLinks.draw_model_on_screen(x, tip->y, uint64_t(spin) << 16,
                                     reinterpret_cast<const void*>(BuiltinModels[kTipModel]), tip->scale);
    g_GameLinks.draw_model_on_screen(x, tip->y, 0, reinterpret_cast<const void*>(BuiltinModels[kTipBaseModel]),
                                     tip->scale);
    // Popped only if the push succeeded, which keeps the matrix stack balanced.
    if (pushed != 0) tlPopMatrix(1);
    restoreSceneColors();

    setFont(0);
    setFontColors(0xFFFFFF00u, 0xFFFFFF00u, 0xFFFFFF00u, 0xFFFFFF00u);
    // The text moves half as far as the model: y 190 at the start height of 240 and 121 at the
    // peak of 102.
    setPrintPos(320.0f, 140.0f + (tip->y - 140.0f) / 2.0f);
    clearPrintBuffer();
    appendPrintChar('$');
    appendPrintNumber(amount / 100, 0);
    appendPrintChar('.');
    setFontScale(1.5f, 1.5f);
    printText(getPrintBuffer());
    clearPrintBuffer();
    // The hundredths are a second print in a smaller scale, placed by where the first one ended.
    appendPrintNumber(amount % 100, 2);
    setFontScale(1.2f, 1.2f);
    printText(getPrintBuffer());
}

// Draws the label for 80 calls and then clears the shared pointer along with the node. Setting the
// previous type back to 99 makes even the same trick slide in again after a pause.
void trickTextEvent(EventNode* node, void*) {
    auto* t = reinterpret_cast<TrickText*>(node);
    if (t->frames >= 80) {
        TrickTextPreviousType = 99;
        kill_event(node);
        TrickTextShown = 0;
        TrickTextEvent = nullptr;
        return;
    }
    const float margin = float(getSideMargin());
    if (t->type >= 0 && t->type <= 3) {
        setFont(0);
        setFontColors(0xFFFFAA00u, 0xFFFFFF00u, 0xFFFFAA00u, 0xFFFFFF00u);
        setFontScale(1.0f, 1.0f);
        const char* label = kTrickLabels[t->type];
        float x = 530.0f - getTextWidth(label) / 2.0f - 20.0f + margin;
        // The combo digits below slide in either way, while the word COMBO stays put.
        if (t->type != TrickTextPreviousType) x += t->slide;
        // Padded with blanks to 14 characters; centred on the text alone.
        char padded[15];
        std::memset(padded, ' ', 14);
        padded[14] = 0;
        std::memcpy(padded, label, std::strlen(label));
        printTextAt(x, 136.0f, padded);
    }
    HudState& hud = g_HudState;
    hud.currentCombo = t->combo;
    // The best combo grows only while the game clock is at least 1.
    if (g_RaceWork.gameClock >= 1 && t->combo > hud.maxCombo) hud.maxCombo = t->combo;
    if (t->combo > 1) {
        // Three digits are all that can be drawn. The word shifts 24 to the left for each further
        // digit.
        if (t->combo > 999) t->combo = 999;
        setFontColors(0xFFFFFF00u, 0xFFFFFFFFu, 0xFFFFFF00u, 0xFFFFFFFFu);
        setFontScale(1.0f, 1.0f);
        const float x = margin + (t->combo >= 100 ? 460.0f : t->combo >= 10 ? 484.0f : 508.0f);
        printTextAt(x, 166.0f, "COMBO");
        DrawComboDigits(t->combo, t->slide, 166.0f, 1.0f, 1.0f, 0.0f);
    }
    // The offset shrinks by three tenths a frame, 100, 70, 49, and is under 3 after ten frames.
    t->slide *= 0.7f;
    ++t->frames;
}

void drawMaxCombo() {
    HudState& hud = g_HudState;
    if (hud.maxCombo >= 1000) hud.maxCombo = 999;
    const int32_t value = hud.maxCombo < 0 ? 0 : hud.maxCombo;
    // The colours change once the best combo reaches 20 in mini-game 12 or 10 in mini-game 4.
    const bool met = course_kind == COURSE_ARENA &&
                     ((mini_game_number == 12 && value >= 20) || (mini_game_number == 4 && value >= 10));
    const float margin = float(getSideMargin());
    setFont(0);
    setFontScale(1.0f, 1.0f);
    if (met)
        setFontColors(0xFF0088FFu, 0xFF88FFFFu, 0xFF0088FFu, 0xFF88FFFFu);
    else
        setFontColors(0xFFFFFF00u, 0xFFFFFFFFu, 0xFFFFFF00u, 0xFFFFFFFFu);
    // The hundreds are tested first, so 105 isn't placed as a single digit because of its zero
    // tens.
    const float x = margin + (value >= 100 ? 416.0f : (value / 10) % 10 == 0 ? 464.0f : 440.0f);
    printTextAt(x, 98.0f, "MAX COMBO");
    if (met)
        DrawComboDigits(value, 0.0f, 98.0f, 0.0f, 1.0f, 1.0f);
    else
        DrawComboDigits(value, 0.0f, 98.0f, 1.0f, 1.0f, 0.0f);
}
