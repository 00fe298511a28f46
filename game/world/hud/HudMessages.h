#pragma once
// The HUD's short messages: the start countdown, the destination panel with the picture,
// name and remaining distance of the destination, the time bonus, the rating mark, the
// hints, the destination sign, time up and the game-over text.
#include <cstdint>

#include "game/emulation/graphics/TevraSpriteMgr.h"

struct DestinationPanel {
    int32_t state;   // -1..5
    int32_t request; // 1..3
    float x;         // -300 off screen
    int32_t hold;
    int32_t shownId; // -1 none
    float distance;  // units of 0.1 m
};
extern DestinationPanel g_DestinationPanel;

struct StartCountdown {
    int32_t calls;
    float offsets[2];
    int32_t cycle;
    float scale;
    float alpha;
};
extern StartCountdown g_StartCountdown;

struct GameOverText {
    TlSprite letters[8];
    int32_t placing; // index of the letter being placed
    int32_t frames;
    int32_t started;
};
extern GameOverText g_GameOverText;

void resetMessageRecords();
void resetStartCountdown();

void resetDestinationPanel();
void requestDestinationPanel(int request);
void drawDestinationPanel(int destinationId);
void setRemainingDistance(float distance);
// The distance as the panel prints it ("1.23km", "999m") into the printer's line buffer.
void buildDistanceText(float distance);

void drawStartCountdown(int frames);

void showRideRating(int rating);
void showCustomerHintA();
void hideCustomerHintA();
void showPickUpHint();
void hidePickUpHint();
void showCustomerHintB();
void hideCustomerHintB();
void showTimeUp();
void hideTimeUp();

// Drawn by the race HUD in its order.
void drawTimeBonus();
void drawRatingMark();
void drawHintsAndTimeUp();

void drawDestinationSign(int phase, int japanese);

void initGameOverText();
void drawGameOverText();
