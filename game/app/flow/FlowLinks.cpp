// Stand-ins for what later modules define; see FlowLinks.h.
#include "game/app/flow/FlowLinks.h"

#include "game/app/flow/GameModes.h"
#include "game/world/CarWork.h"
#include "game/world/RaceWork.h"

// Plain definitions, not weak ones: a module that lands with the real function then fails
// to link until its stand-in here is removed, instead of one of the two being picked
// silently by the order the archive's objects happen to be pulled in.
#define ZV_PENDING

ZV_PENDING void clearWorldStartFlag() {}
// Taxi: the engine-sound loops of the player car.
ZV_PENDING void setLightMode(int) {}
ZV_PENDING const void* SceneTextureList = nullptr;
ZV_PENDING int32_t WorldOptionFlag = 0;
// The HUD's calls into the title, passenger, rides, mini-games, customers and people.
// The taxi module defines the player car's layout-variant word.
// The rides module defines the game's RaceWork.
// Driver select hands the chosen driver's colour on as the text's background colour, but
// the printer keeps only a pen, a font, a scale, four corner colours and a depth: no
// background colour word, and no text it draws has a background. The colour has nowhere to
// go until the printer grows one.
ZV_PENDING void setPrintBackColor(uint32_t) {}
// Taxi: the layout variant word after the driver index.
// Fog: the distance at which the scene fog closes in.
// People and motions: the driver-select scene (four drivers, their taxis, its camera).
ZV_PENDING void initDriverSelectScene() {}
ZV_PENDING void drawDriverSelectScene(int, int, int, int, int, float) {}
ZV_PENDING int getDriverMotionFrames(int, int) { return 60; }
// The taxi module defines the player car's layout-variant word.
// The rides module defines the game's RaceWork.

// Stand-ins for the player taxi's calls; the lead removes each when its module lands.
ZV_PENDING void checkSpecialObjects(int, const TlVector*) {} // traffic
// The camera module's mode (0 chase) and eye.
// The taxi module defines the player taxi's record.
// The rides module defines the game's rules record.
// The camera module's mode (0 chase) and eye.
// The taxi module defines the player's car record.
// The people module owns the person record and the door-action flags.
// What the game clock calls of the HUD, the cameras and the mini-games.
// What the customers and the seated passenger call of the HUD, the replay and the mini-games.
// Roadside breakables' mini-game queries (citylife).
