#include "game/world/hud/HudDraw.h"

#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/graphics/TevraTextureMgr.h"
#include "game/world/scene/SceneLight.h"

bool isHudSlot(int slot) { return slot >= 0 && slot < kTevraTextureSlots; }

TlSprite makeHudSprite(int slot, float x, float y) {
    TlSprite s{};
    s.textureSlot = slot;
    s.x = x;
    s.y = y;
    s.depth = 1.0f;
    s.scaleX = s.scaleY = 1.0f;
    // The sprite layer reads v from the bottom of the image: the top edge is v 1.
    s.u0 = 0.0f;
    s.v0 = 1.0f;
    s.u1 = 1.0f;
    s.v1 = 0.0f;
    s.alpha = 1.0f;
    s.flags = 10; // centred
    return s;
}

void drawSpriteAt(TlSprite* record, int sprite, float x, float y) {
    if (record == nullptr || !isHudSlot(sprite)) return;
    record->textureSlot = sprite;
    record->x = x;
    record->y = y;
    tlDrawSprite(record);
}

void drawTintedSprite(TlSprite sprite, float r, float g, float b) {
    if (!isHudSlot(sprite.textureSlot)) return;
    tlSetColor(r, g, b);
    sprite.flags |= TL_SPRITE_MODEL_COLOUR;
    tlDrawSprite(&sprite);
    restoreSceneColors();
}

void drawCommonSprite(int sprite, float x, float y) {
    TlSprite s = makeHudSprite(sprite, x, y);
    if (isHudSlot(sprite)) tlDrawSprite(&s);
}

// The HUD's models run before the course is drawn: putting back white instead of the scene's
// own colours would strip the under-water tint from the course for as long as one lives.
void restoreSceneColors() { applySceneColors(); }

void splitDigits(int32_t* out, int32_t value, int count) {
    uint32_t v = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
    for (int i = count - 1; i >= 0; --i) {
        out[i] = int32_t(v % 10u);
        v /= 10u;
    }
}
