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
// Sparks and wall scrapes (the collision pass reports contacts through them).
void spawnSparks(const TlVector* point, const TlVector* velocity, int count);
void wallScrape(const TlVector* point, const TlVector* velocity, int soft);
void initPlayerCar();
void initEngineSound();
void updatePlayerCar();
int getPlayerDriverIndex();
void resetPlayerDriver(); // driver index and the word after it = 0
void setPlayerUnderwater(int value);
void resetFlyerEvent();
void updateFlyerEvent();
void skipSparkTrails();
void initGameClock();
void updateGameClock();
void resetDestMarker();
void initCustomers();
void updateCustomers();
void updateMarkerPulse();
void initRaceWorld();
void updateDriverAndLandmarks();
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
void updateArcadeUnderwater();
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
// The controller triggers' special moves and the camera words the pad emulation writes.
void zorkyDash();
void superDrift();
void ultraDash();
// What the touch pad reads and sets of the taxi (gear 1 drive, 0 reverse), the clock's
// countdown word (the start countdown until the clock runs) and the mini-games' overlay
// flag bits.
float getPlayerSpeed();
int getPlayerGear();
void setPlayerGear(int gear);
int isPlayerDashing();
void setTurnRateScale(float scale);
int32_t getRaceCountdown();
uint32_t getBoxOverlayFlags();
extern int32_t CameraViewRequest; // 1 normal, 2 zoom, 3 toggle the alternate views
extern int32_t CameraViewRequestPosted;
extern int32_t WorldOptionFlag;
void initHud();
void setPrintBackColor(uint32_t colour);
void setExpertFlags(int first, int second);
void setPlayerLayoutVariant(int variant);
void setFogDistance(float distance);
// The driver-select scene: the four drivers in their choosing or chosen motions, the row of
// taxis (the bike in the fourth place while shown) slid by the given offset, and its camera.
void initDriverSelectScene();
void drawDriverSelectScene(int driver, int selectState, int poseFrame, int blendFrames, int bikeShown,
                           float carRowOffset);
// Frames of a driver's choosing (0) or chosen (1) motion.
int getDriverMotionFrames(int driver, int chosen);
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
