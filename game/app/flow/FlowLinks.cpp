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
// The mini-games' overlay flag bits that the pad emulation writes.
ZV_PENDING int32_t WorldOptionFlag = 0;
// Traffic: its special objects near the player taxi.
ZV_PENDING void checkSpecialObjects(int, const TlVector*) {} // traffic
