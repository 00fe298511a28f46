#pragma once
// The screen-fade record the flow sets around demos and replays: a level, a colour, a
// state and three quads in the 640 x 480 space. No one draws it; the flow's calls only
// store their values.
#include <cstdint>

struct FadeVertex {
    float x, y, depth, u, v;
};

struct FadeState {
    float level;
    float r, g, b;
    uint32_t packedColour; // 0x00RRGGBB
    int32_t state;         // 0 idle, 1 running, -1 ended
    // Corners top-left, top-right, bottom-left, bottom-right of each quad.
    FadeVertex quads[3][4];
};
extern FadeState g_FadeState;

// The display-mode value the boot flow sets (2 stretches the quads for its screen).
extern int32_t FadeLayoutWord;

void startFade();
void stopFade();
void setFadeLevel(float level);
void setFadeColor(float r, float g, float b);
void adjustFadeQuads(int half);
void prepareBootScreen();
