#pragma once
// What the flow calls of modules that land later (demo, loaders, world, menus, framework
// bridge). Each has a stand-in in FlowLinks.cpp that does nothing (or the least
// the flow needs), so the flow's tables never have a silent gap. A module that lands with
// the real definition removes its stand-in (the link fails until it does).
#include <cstdint>

#include "game/app/flow/TitleSequence.h"
#include "game/app/shell/WyxBridge.h"
#include "game/menus/MenuEngine.h"
#include "game/world/CollisionBodies.h"
#include "game/world/CourseCollision.h"
#include "game/world/WorldMath.h"
#include "game/world/citylife/Crowds.h"
#include "game/world/citylife/Roadside.h"
#include "game/world/citylife/UnderwaterLife.h"
#include "game/world/taxi/CarEffects.h"
#include "game/world/taxi/PlayerCar.h"
#include "game/world/taxi/PlayerDrive.h"
#include "game/world/hud/HudDraw.h"
#include "game/world/hud/HudMessages.h"
#include "game/world/hud/Printer.h"
#include "game/world/hud/RaceHud.h"
#include "game/world/hud/Results.h"
#include "game/world/hud/ScreenFade.h"
#include "game/world/hud/Vibration.h"
#include "game/world/rides/Customers.h"
#include "game/world/rides/GameClock.h"
#include "game/world/rides/RideTables.h"
#include "game/world/rides/SeatedPassenger.h"
#include "game/world/scene/CourseScenery.h"
#include "game/world/scene/GameCamera.h"
#include "game/world/scene/SceneLight.h"
#include "game/world/minigames/BoxGames.h"
#include "game/world/traffic/Traffic.h"
#include "game/world/rides/Customers.h"
#include "game/world/rides/GameClock.h"
#include "game/world/rides/SeatedPassenger.h"

// Title sequence and ending roll.

// Demo and replay (and what the boot and the stage loader call of it).
#include "game/app/flow/DemoReplay.h"

// bindBuiltinModelTextures: the collision bodies (game/world/CollisionBodies.h).

// World.
void clearWorldStartFlag();
// Sparks and wall scrapes (the collision pass reports contacts through them).
// initRaceWorld, updateDriverAndLandmarks, updateArcadeUnderwater: the people's reactions
// (game/world/people/Reactions.h).
void drawTrafficCars(int flag);
void updateTraffic(int flag);
// No part of the world says what a light mode changes; the flow names the modes it sets.
void setLightMode(int mode);
// The camera words the pad emulation writes, the clock's countdown word (the start
// countdown until the clock runs) and the mini-games' overlay flag bits.
void updateArcadeUnderwater();
// What the cut-scene cameras read of the people on foot: the person record stays the
// people module's; these accessors are all the cameras need of it.
struct PersonWork;
const TlVector* getPersonPosition(const PersonWork* person);
int getPersonState(const PersonWork* person);
int getPersonSubState(const PersonWork* person);
uint32_t getPersonFlags(const PersonWork* person);
uint32_t getPersonMotion(const PersonWork* person); // console address of the current motion
uint32_t getDoorActionFlags();                      // bit 0 getting in, bit 1 getting out
// The taxi's side and up vectors as the customer sees them (the driver code keeps them).
const TlVector* getCustomerSideVector();
const TlVector* getCustomerUpVector();
// Person drawing straight from a curve motion, with the current model matrix.
int drawPersonFromCurves(uintptr_t motion, int type, float frame);
// The passenger riding (null when none), its behaviour flags (reactions) and destination id.
PersonWork* getCurrentPassenger();
uint32_t getPassengerBehaviourFlags();
int getPassengerDestinationId();
// The controller triggers' special moves and the camera words the pad emulation writes.
// What the touch pad reads and sets of the taxi (gear 1 drive, 0 reverse), the clock's
// countdown word (the start countdown until the clock runs) and the mini-games' overlay
// flag bits.
// The camera words the pad emulation writes and the mini-games' overlay flag bits (the
// clock's countdown word: getRaceCountdown, game/world/rides/GameClock.h).
extern int32_t WorldOptionFlag;
// What the HUD calls of the title (a model at a design-space position), the seated
// passenger (the stunt cheer), the ride rules, the mini-games (the clock hold), the
// customers (destination names, the delivered count) and the people (the call-out).
const char* getDestinationName(int playMode, int id);
extern int32_t deliveredCount; // customers delivered this game

// Menus (RacePausedFlag is the menu engine's).
void RunRaceOverlayMenu();
void OpenRecordsEntryMenu(int flag);
void RequestSave(int flag);
int GetMenuPathIndex(int level);
void SetMenuPathDepth(int depth);
void FrontEndFrame();
void InitSystemOptions();
void ApplySoundOutputMode();
void ApplySeVolume();
void UpdateUnlockFlags();
void CarSelectInit();
void CarSelectFrame(int driverIndex);
void HowToPlayPagesFrame();
extern int32_t CarSelectState; // 4 how-to-play pages, 5 chosen
// One quad of the touch-pad sprite sheet at a 640 x 480 design position.

// What the player taxi calls of modules being built alongside it or later.
// Stunts and tips: reports a stunt (type 1 jump, 2 drift) with its level.
// Vibration: ORs the level into the pending mask of the port.
// Rules: the water level and effect set-up of a race, and the distance driven per frame.
// The water level the splash and bubble effects rise to.
// Mini-games: the start point of the current mini-game.
// Game camera: its mode and view angles of the last update.
// Traffic's special objects near a point; scenery's driver-model hook; tunnels; scene colour.
void checkSpecialObjects(int flag, const TlVector* position);
// The font printer.
// What the people on foot and the driver's reactions call of modules that land later.
struct PersonWork;
struct CustomerEvent;
// Game camera and cut-scene cameras, scene colours.
// Player taxi, vibration, HUD messages and destination panel.
// Seated passenger.
// Customers: the arena's five customers of mini-game 8, the zone test.
// What the people on foot and the driver's reactions call of modules that land later.
// Game camera and cut-scene cameras (getCameraMode and the scene colours: above).
// HUD messages and destination panel (applyWheelLoad: the taxi; requestVibration: above).
// Zorky Box mini-games.
// Landmark figures and under-water life.
// What the game clock calls of the HUD, the cameras and the mini-games.
// What the customers and the seated passenger call of the HUD, the replay and the
// mini-games (the mini-games' current target zone and its phase check, the arena's target
// point, the goals-left voice).
// Roadside breakables' mini-game queries (citylife).
void resetTargets();
int getRemainingTargets();
int isTargetBroken(int target);
void clearKnockedFlag();
int getKnockedFlag();
