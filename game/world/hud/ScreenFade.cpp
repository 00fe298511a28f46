#include "game/world/hud/ScreenFade.h"

#include "game/core/GameState.h"
#include "game/emulation/graphics/TevraSpriteMgr.h"

int32_t FadeLayoutWord = 0;

namespace {

FadeState InitialFade() {
    FadeState f{};
    f.quads[0][0] = {0.0f, 0.0f, 10.0f, 0.1875f, 0.0f};
    f.quads[0][1] = {320.0f, 0.0f, 10.0f, 0.8125f, 0.0f};
    f.quads[0][2] = {0.0f, 480.0f, 10.0f, 0.1875f, 0.9375f};
    f.quads[0][3] = {320.0f, 480.0f, 10.0f, 0.8125f, 0.9375f};
    f.quads[1][0] = {0.0f, 0.0f, 100.0f, 0.0f, 0.0f};
    f.quads[1][1] = {512.0f, 0.0f, 100.0f, 1.0f, 0.0f};
    f.quads[1][2] = {0.0f, 480.0f, 100.0f, 0.0f, 0.9375f};
    f.quads[1][3] = {512.0f, 480.0f, 100.0f, 1.0f, 0.9375f};
    f.quads[2][0] = {0.0f, 0.0f, 2.0f, 0.0f, 0.0f};
    f.quads[2][1] = {0.0f, 0.0f, 2.0f, 0.0f, 0.0f};
    f.quads[2][2] = {0.0f, 480.0f, 2.0f, 0.0f, 0.9375f};
    f.quads[2][3] = {0.0f, 480.0f, 2.0f, 0.0f, 0.9375f};
    return f;
}

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

} // namespace

FadeState g_FadeState = InitialFade();

void startFade() { g_FadeState.state = 1; }

void stopFade() {
    if (g_FadeState.state > 0) g_FadeState.state = -1;
}

void setFadeLevel(float level) {
    g_FadeState.level = Clamp01(level);
    if ((level <= 0.0f || level > 1.0f) && g_FadeState.state != 0) g_FadeState.state = -1;
}

void setFadeColor(float r, float g, float b) {
    FadeState& f = g_FadeState;
    f.r = Clamp01(r);
    f.g = Clamp01(g);
    f.b = Clamp01(b);
    f.packedColour = uint32_t(int(f.r * 255.0f)) << 16 | uint32_t(int(f.g * 255.0f)) << 8 | uint32_t(int(f.b * 255.0f));
}

void adjustFadeQuads(int half) {
    FadeState& f = g_FadeState;
    if (half != 0) {
        for (FadeVertex& v : f.quads[0]) {
            v.x *= 0.5f;
            v.depth *= 0.5f;
        }
    }
    // The boot's display kind, not the layout word: the boot sets that word to 1 just before
    // it calls here, so it could never ask for the wider quads.
    if (display_kind == 2)
        for (auto& quad : f.quads)
            for (FadeVertex& v : quad) v.x *= 1.066f;
}

// Both requests have no effect in the emulation layer; the boot still makes them.
void prepareBootScreen() {
    tlInitSprites(nullptr, 2);
    tlCreateSpriteTexture(nullptr, 120, 512, 512);
}
