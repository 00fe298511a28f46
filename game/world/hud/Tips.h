#pragma once
// Stunts pay tips: every reported trick raises the combo counter; in a real race a tip
// pop-up rises from the middle of the screen and pays 25 cents x level x combo into the
// race's tips when it ends, and a trick label with the combo slides in at the right.
#include <cstdint>

#include "game/core/EventList.h"

enum TrickType : int32_t {
    TRICK_COMBO_BREAK = -1,
    TRICK_THROUGH = 0,
    TRICK_JUMP = 1,
    TRICK_DRIFT = 2,
    TRICK_FINISH = 3,
};

struct TipPopup {
    EventNode node;
    int32_t type;
    int32_t level;
    int32_t combo;
    float vy;
    float dx;
    float scale;
    float x, y;
};

struct TrickText {
    EventNode node;
    float slide;
    int32_t type;
    int32_t combo;
    int32_t frames;
};

extern int32_t comboCount;
// The label showing now (flag and pointer) and the type of the last one replaced.
extern int32_t TrickTextShown;
extern TrickText* TrickTextEvent;
extern int32_t TrickTextPreviousType;

// The built-in models of the pop-up: the spinning tip and its base.
constexpr int kTipModel = 3;
constexpr int kTipBaseModel = 2;

void awardTip(int type, int level);
void showTrickText(int type, int combo);
void tipPopupEvent(EventNode* node, void* unused);
void trickTextEvent(EventNode* node, void* unused);
void drawMaxCombo();
// Clears the label state (the HUD's reset; the event itself goes with the heap).
void resetTrickText();
