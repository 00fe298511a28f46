#pragma once
// Sprites of the HUD sprite set (texture slots named by number) in the 640 x 480 design
// space: a sprite record filled for one slot, tinted draws through the model colour, and
// the scene colours put back afterwards.
#include <cstdint>

#include "game/emulation/graphics/TevraSpriteMgr.h"

// Slots from tables and arithmetic stay inside the texture table; others draw nothing.
bool isHudSlot(int slot);

// A sprite of the whole texture of a slot, centred on (x, y), scale 1, depth 1, opaque.
TlSprite makeHudSprite(int slot, float x, float y);
// Fills the slot and position into the record and draws it.
void drawSpriteAt(TlSprite* record, int sprite, float x, float y);
// A centred sprite multiplied by a colour (the model colour), then the scene colour back.
void drawTintedSprite(TlSprite sprite, float r, float g, float b);
void drawCommonSprite(int sprite, float x, float y);
// The model colour the world draws with outside the HUD's tints.
void restoreSceneColors();

// Digits of value, most significant first: the count lowest decimal digits.
void splitDigits(int32_t* out, int32_t value, int count);
