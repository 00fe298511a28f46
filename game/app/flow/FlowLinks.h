#pragma once
// What the flow calls of modules that land later (title and demo, loaders, world, menus,
// framework bridge). Each has a stand-in in FlowLinks.cpp that does nothing (or the least
// the flow needs), so the flow's tables never have a silent gap. A module that lands with
// the real definition removes its stand-in (the link fails until it does).
#include <cstdint>

#include "game/app/shell/WyxBridge.h"
#include "game/menus/MenuEngine.h"
#include "game/world/CollisionBodies.h"
#include "game/world/CourseCollision.h"
#include "game/world/WorldMath.h"
#include "game/world/taxi/CarEffects.h"
#include "game/world/taxi/PlayerCar.h"
#include "game/world/taxi/PlayerDrive.h"
#include "game/world/rides/Customers.h"
#include "game/world/rides/GameClock.h"
#include "game/world/rides/SeatedPassenger.h"

// Title sequence and ending roll.
void run_title_sequence();
extern int32_t title_bike_flag;
extern int32_t title_course_toggle;
void reset_title_prompt();
void hide_title_screen();
void init_ending_roll();
void run_ending_roll();

// Demo and replay.
void start_replay(int flag);
int run_demo_timeline(int kind);
void init_demo_race(int unused, int lightPreset);
void run_demo_race_frame(int cameraType);
void select_demo_set(int kind);
extern int32_t demo_start_variant;

// What the boot and the stage loader call of the title, demo and world.
void init_title_screen();
extern int32_t title_motion_marker; // -1 until the title has read its motion file
extern int32_t title_start_armed;
void request_demo_start_areas();
// bindBuiltinModelTextures: the collision bodies (game/world/CollisionBodies.h).
void registerSceneModels();
void setAmbientLight(float intensity);
extern int32_t FadeLayoutWord;
void adjustFadeQuads(int value);
void initFontPrinter(int value);
void requestRoadsideRebuild();

// World.
void clearWorldStartFlag();
// initRaceWorld, updateDriverAndLandmarks, updateArcadeUnderwater: the people's reactions
// (game/world/people/Reactions.h).
void drawTrafficCars(int flag);
void updateTraffic(int flag);
void initCrowds(int count);
void updateCrowds();
void setCrowdGroundKind(int kind);
void initRoadsideObjects();
void activateRoadsideObjects();
void initCourseScenery(int course);
void drawCourse();
uint32_t getEnvFogColor();
float getEnvFogDensity();
void restoreLight();
void setUnderwaterTint(int on);
void setLightDirection(int a, int b);
void setLightMode(int mode);
void initFog();
const void* updateFog();
void updateWaterEnvironment();
int isUnderwaterEnvironment();
void updateUnderwaterObjects(const void* ground, float waterLevel);
extern const void* SceneTextureList;
void bindSceneTextures(const void* textureList);
void setCameraStartCounter(int count);
void initGameCamera(int type);
void initStartCamera();
void updateGameCamera(int type);
float getCameraHeight();
void setScriptedCamera(int type);
// The camera words the pad emulation writes and the mini-games' overlay flag bits (the
// clock's countdown word: getRaceCountdown, game/world/rides/GameClock.h).
uint32_t getBoxOverlayFlags();
extern int32_t CameraViewRequest; // 1 normal, 2 zoom, 3 toggle the alternate views
extern int32_t CameraViewRequestPosted;
extern int32_t WorldOptionFlag;
void initHud();
void drawHud();
void setPrintDepth(float depth);
void startFade();
void setFadeLevel(float level);
void setFadeColor(float r, float g, float b);
void drawCommonSprite(int sprite, float x, float y);
void initBoxGame();
void updateBoxGame();
void updateBoxUnderwaterTint();
void initVibration();
void sendVibration(uint8_t controllerType);
void resetDestinationPanel();
void initGameOverText();
void drawGameOverText();
void initResults(int driverIndex);
void updateResults();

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
void DrawPadSprite(float x, float y, float scaleX, float scaleY, int texX, int texY, int width, int height);

// What the player taxi calls of modules being built alongside it or later.
// Stunts and tips: reports a stunt (type 1 jump, 2 drift) with its level.
void awardTip(int type, int level);
// Vibration: ORs the level into the pending mask of the port.
void requestVibration(int port, uint32_t level, int pattern);
// Demo and replay: one recorder step (5), the demo start point, and whether a replay plays.
int replay_control(int command);
const TlVector* get_demo_start_position();
int isReplayPlayback();
// Mini-games: the start point of the current mini-game.
void getBoxStartPoint(TlVector* out);
// Game camera: its mode and view angles of the last update.
int getCameraMode();
void getCameraAngles(int16_t* pitch, int16_t* yaw, int16_t* roll);
// Traffic's special objects near a point; scenery's driver-model hook; tunnels; scene colour.
void checkSpecialObjects(int flag, const TlVector* position);
void drawPlayerShadow(int driverIndex);
void updateTunnelEnvironment(int flag, const TlVector* position);
void tintSceneColor(float r, float g, float b);
void applySceneColors();
// The font printer.
void setFont(int font);
void setFontScale(float x, float y);
void clearPrintBuffer();
void setFontColors(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3);
float getTextWidth(const char* text);
void printTextAt(float x, float y, const char* text);
// What the people on foot and the driver's reactions call of modules that land later.
struct PersonWork;
struct CustomerEvent;
// Game camera and cut-scene cameras (getCameraMode and the scene colours: above).
void getCameraEye(TlVector* out);
void startCutSceneCamera(PersonWork* person, int gettingOut);
void restoreCamera();
// HUD messages and destination panel (applyWheelLoad: the taxi; requestVibration: above).
void showRideRating(int rating);
void requestDestinationPanel(int request);
// Zorky Box mini-games.
int countBoxDelivery();
void placeBoxMarker(int index, int set, const TlVector* position);
void setGoalFigure();
void blinkNextGoal();
// Landmark figures and under-water life.
void drawLandmarkFigures();
void updateBalconyFigure();
void resetSwimmers();
void resetSeaCreature();
void updateSwimmers();
void updateSeaCreature();
// What the game clock calls of the HUD, the cameras and the mini-games.
void bindClockHud(int32_t* clock, int32_t* pendingBonus, int32_t* money, int32_t* rideEarnings, int32_t* gear);
void startRideTally();
void drawStartCountdown(int frames);
void showTimeUp();
void hideTimeUp();
void showPickUpHint();
void hidePickUpHint();
void setCameraMode(int mode);
void updateStartCamera();
void drawBoxCountdown(int frames);
int getBoxClockHold();
// What the customers and the seated passenger call of the HUD, the replay and the
// mini-games (the mini-games' current target zone and its phase check, the arena's target
// point, the goals-left voice).
void drawDestinationPanel(int destinationId);
void setRemainingDistance(float distance);
void drawDestinationSign(int phase, int japanese);
void showCustomerHintA();
void showCustomerHintB();
void hideCustomerHintA();
void hideCustomerHintB();
void bindRideHud(int32_t* rideTimer);
void setRideTimerPos(float x, float y);
void setRideTimerScale(float x, float y);
void setRideTimedOut();
extern int32_t NoArrowsOption;
extern int32_t NoDestMarkOption;
void set_replay_customer(int destinationId);
void add_replay_destination(int kind, int stopId, int deliveryCode, uint32_t seed, const TlVector* position);
int getBoxTarget();
int isBoxPhaseReady();
void getBoxTargetPoint(TlVector* out);
void playGoalsLeftVoice();
