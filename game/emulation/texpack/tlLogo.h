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
// A logo held on the screen: true when this frame queued a logo whose picture (the loaded
// logo, its place and strength, the background colours) is the one the screen holds, so the
// frame driver may present the screen as it stands instead of drawing the same pixels again.
bool tlLogoPictureOnScreen();
// The frame driver's word at the end of each frame: whether the screen now holds this
// frame's logo picture and nothing else. Forgets the frame's queued logo.
void tlLogoFrameShown(bool logoAlone);
// The screen was made anew or drawn by other frames: it holds no logo picture.
void tlLogoForgetScreen();
// The two logo sprites as last set up or drawn.
const TlSprite& tlGetMiddlewareLogoSprite();
const TlSprite& tlGetMakerLogoSprite();
