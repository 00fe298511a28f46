#include "game/emulation/texpack/tlLogo.h"

#include "game/hostlink/GameGlobals.h"
#include "game/emulation/graphics/TevraTextureMgr.h"
#include "game/emulation/graphics/tlBackground.h"
#include "game/emulation/texpack/tlTexPackLoad.h"

namespace {

constexpr TlColor kWhite = 0xFFFFFFFFu;
constexpr TlColor kOpaqueBlack = 0xFF000000u;

TlSprite LogoSprite() {
    TlSprite s{};
    s.textureSlot = kTevraLogoTextureSlot;
    s.x = -512.0f; // off screen until drawn
    s.y = 240.0f;
    s.depth = 1.0f;
    s.scaleX = 1.0f;
    s.scaleY = 1.0f;
    s.u0 = 0.0f;
    s.v0 = 1.0f;
    s.u1 = 1.0f;
    s.v1 = 0.0f;
    s.angle = 0;
    s.alpha = 1.0f;
    s.reserved = 2;
    s.flags = 0x80Au; // anchor 10: centred
    return s;
}

TlSprite g_middlewareSprite = LogoSprite();
TlSprite g_makerSprite = LogoSprite();
// Whether the slot holds the picture of the logo that was loaded last. A logo whose file is
// missing or does not decode is queued fully transparent: it shows nothing (an empty slot
// would draw a white square), and its frames still count as drawn frames, so the logo's
// time passes at the pace of the screen.
bool g_logoShown = false;

TevraTextureSlot* LogoSlot() {
    return g_tevraTextureMgr != nullptr ? g_tevraTextureMgr->GetSlot(kTevraLogoTextureSlot) : nullptr;
}

void LoadLogo(TlSprite* sprite, int side, const char* file, int format) {
    g_logoShown = false;
    TevraTextureSlot* slot = LogoSlot();
    if (slot == nullptr) return;
    g_tevraTextureMgr->DestroySlotTexture(&slot->texture);
    slot->texture = new Quelm::RenderCore::Texture();
    slot->width = side;
    slot->height = side;
    *sprite = LogoSprite();
    g_logoShown = TexPackCreateFromFile(slot->texture, file, format, 1, 512);
}

void DrawLogo(TlSprite* sprite, float alpha) {
    sprite->x = 320.0f;
    sprite->y = 240.0f;
    sprite->alpha = g_logoShown ? alpha : 0.0f;
    tlDrawSprite(sprite);
}

void FreeLogo() {
    TevraTextureSlot* slot = LogoSlot();
    if (slot != nullptr) g_tevraTextureMgr->DestroySlotTexture(&slot->texture);
    g_logoShown = false;
}

} // namespace

float tlMiddlewareLogoAlpha(int frame) {
    if (frame <= 14) return static_cast<float>(frame) / 14.0f;
    if (frame >= 165) return static_cast<float>(180 - frame) / 15.0f;
    return 1.0f;
}

// Before frame 120 the value is below 0: the sprite is queued fully transparent.
float tlMakerLogoAlpha(int frame) {
    if (frame <= 135) return static_cast<float>(frame - 120) / 15.0f;
    if (frame >= 255) return static_cast<float>(270 - frame) / 15.0f;
    return 1.0f;
}

const TlSprite& tlGetMiddlewareLogoSprite() { return g_middlewareSprite; }
const TlSprite& tlGetMakerLogoSprite() { return g_makerSprite; }

void tlLoadMiddlewareLogo() {
    LoadLogo(&g_middlewareSprite, 384, kTlMiddlewareLogoFile, 0);
    tlSetBackColor(kWhite, kWhite, kWhite);
}

void tlDrawMiddlewareLogo(int frame) { DrawLogo(&g_middlewareSprite, tlMiddlewareLogoAlpha(frame)); }

void tlFreeMiddlewareLogo() {
    FreeLogo();
    tlSetBackColor(kOpaqueBlack, kOpaqueBlack, kOpaqueBlack);
}

void tlLoadMakerLogo() {
    const char* file = GameLanguageIndex == GAME_LANGUAGE_JAP ? kTlMakerLogoFile : kTlMakerLogoFileOther;
    LoadLogo(&g_makerSprite, 320, file, 2);
}

void tlDrawMakerLogo(int frame) { DrawLogo(&g_makerSprite, tlMakerLogoAlpha(frame)); }

void tlFreeMakerLogo() { FreeLogo(); }
