#pragma once
// The background drawn before the scene: a clear of the whole screen, or a four-colour
// gradient when the colours differ.
#include "game/emulation/graphics/TlTypes.h"

void tlSetBackColor(TlColor first, TlColor second, TlColor third);
// Top left first, top right second, the bottom third.
void tlDrawBackground();
// The three colours as last set.
void tlGetBackColor(TlColor out[3]);
// Corners (0, 0), (0, height), (width, 0), (width, height) of the device.
void tlDrawBackGradient(TlColor c0, TlColor c1, TlColor c2, TlColor c3);
