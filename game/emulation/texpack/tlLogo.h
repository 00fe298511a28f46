#pragma once
// The two start-up logos: the sound middleware's and the maker's, each a centred sprite on
// slot 0x3FFF that fades in and out over its frames.
#include "game/emulation/graphics/TevraSpriteMgr.h"

constexpr const char* kTlMiddlewareLogoFile = "NewTexture\\criware512x512.pvr";
constexpr const char* kTlMakerLogoFile = "NewTexture\\KavoLogo.png";
constexpr const char* kTlMakerLogoFileOther = "NewTexture\\KavoLogo_e.png";

void tlLoadMiddlewareLogo();
void tlDrawMiddlewareLogo(int frame);
void tlFreeMiddlewareLogo();
void tlLoadMakerLogo();
void tlDrawMakerLogo(int frame);
void tlFreeMakerLogo();

// The fades, by frame.
float tlMiddlewareLogoAlpha(int frame);
float tlMakerLogoAlpha(int frame);
// The two logo sprites as last set up or drawn.
const TlSprite& tlGetMiddlewareLogoSprite();
const TlSprite& tlGetMakerLogoSprite();
