#pragma once
// The fog entry points: the values are kept in the render front end, which no draw reads
// (the game's shaders carry no fog). tlSetFogMode and tlLoadFogTable are among the set-up
// calls without effect (tlSystem.h).
#include "game/emulation/graphics/TlTypes.h"

void tlSetFogColor(TlColor colour);
void tlSetFogColorA(TlColor colour);
void tlSetFogColorB(TlColor colour);
// Returns 1.
int tlSetFogDensity(float density);
