// Stand-ins for what later modules define; see FlowLinks.h.
#include "game/app/flow/FlowLinks.h"

#include "game/app/flow/GameModes.h"
#include "game/world/CarWork.h"
#include "game/world/RaceWork.h"

// Plain definitions, not weak ones: a module that lands with the real function then fails
// to link until its stand-in here is removed, instead of one of the two being picked
// silently by the order the archive's objects happen to be pulled in.
#define ZV_PENDING

// World: the start flag that the race's reset clears has no owner yet.
ZV_PENDING void clearWorldStartFlag() {}
// No part of the world says what a light mode changes; the flow names the modes it sets.
ZV_PENDING void setLightMode(int) {}
// No scene texture list: the stage loader and the first frame bind none.
ZV_PENDING const void* SceneTextureList = nullptr;
// The mini-games' overlay flag bits that the pad emulation writes.
ZV_PENDING int32_t WorldOptionFlag = 0;
// Driver select hands the chosen driver's colour on as the text's background colour, but
// the printer keeps only a pen, a font, a scale, four corner colours and a depth: no
// background colour word, and no text it draws has a background. The colour has nowhere to
// go until the printer grows one.
ZV_PENDING void setPrintBackColor(uint32_t) {}
// Traffic: its special objects near the player taxi.
ZV_PENDING void checkSpecialObjects(int, const TlVector*) {} // traffic
