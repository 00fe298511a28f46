// Stand-ins for what later modules define; see FlowLinks.h.
#include "game/app/flow/FlowLinks.h"

#include "game/app/flow/GameModes.h"

// Plain definitions, not weak ones: a module that lands with the real function then fails
// to link until its stand-in here is removed, instead of one of the two being picked
// silently by the order the archive's objects happen to be pulled in.
#define ZV_PENDING

ZV_PENDING void run_title_sequence() {}
ZV_PENDING int32_t title_bike_flag = 0;
ZV_PENDING int32_t title_course_toggle = 0;
ZV_PENDING void reset_title_prompt() {}
ZV_PENDING void hide_title_screen() {}
ZV_PENDING void init_ending_roll() {}
// With no ending roll the replay ends at once.
ZV_PENDING void run_ending_roll() {
    game_sub_state = 2;
    replay_flag = 0;
}

ZV_PENDING void start_replay(int) {}
ZV_PENDING int run_demo_timeline(int) { return 0; }
ZV_PENDING void init_demo_race(int, int) {}
ZV_PENDING void run_demo_race_frame(int) {}
ZV_PENDING void select_demo_set(int) {}
ZV_PENDING int32_t demo_start_variant = 0;

ZV_PENDING void init_title_screen() {}
ZV_PENDING int32_t title_motion_marker = -1;
ZV_PENDING int32_t title_start_armed = 0;
ZV_PENDING void request_demo_start_areas() {}
ZV_PENDING void registerSceneModels() {}
ZV_PENDING void setAmbientLight(float) {}
ZV_PENDING int32_t FadeLayoutWord = 0;
ZV_PENDING void adjustFadeQuads(int) {}
ZV_PENDING void initFontPrinter(int) {}
ZV_PENDING void requestRoadsideRebuild() {}

ZV_PENDING void clearWorldStartFlag() {}
ZV_PENDING void spawnSparks(const TlVector*, const TlVector*, int) {}
ZV_PENDING void wallScrape(const TlVector*, const TlVector*, int) {}
ZV_PENDING void initPlayerCar() {}
// Taxi: the engine-sound loops of the player car.
ZV_PENDING void initEngineSound() {}
ZV_PENDING void updatePlayerCar() {}
ZV_PENDING int getPlayerDriverIndex() { return 0; }
ZV_PENDING void resetPlayerDriver() {}
ZV_PENDING void setPlayerUnderwater(int) {}
ZV_PENDING void resetFlyerEvent() {}
ZV_PENDING void updateFlyerEvent() {}
ZV_PENDING void skipSparkTrails() {}
ZV_PENDING void initGameClock() {}
ZV_PENDING void updateGameClock() {}
ZV_PENDING void resetDestMarker() {}
ZV_PENDING void initCustomers() {}
ZV_PENDING void updateCustomers() {}
ZV_PENDING void updateMarkerPulse() {}
ZV_PENDING void initRaceWorld() {}
ZV_PENDING void updateDriverAndLandmarks() {}
ZV_PENDING void drawTrafficCars(int) {}
ZV_PENDING void updateTraffic(int) {}
ZV_PENDING void initCrowds(int) {}
ZV_PENDING void updateCrowds() {}
ZV_PENDING void setCrowdGroundKind(int) {}
ZV_PENDING void initRoadsideObjects() {}
ZV_PENDING void activateRoadsideObjects() {}
ZV_PENDING void initCourseScenery(int) {}
ZV_PENDING void drawCourse() {}
ZV_PENDING uint32_t getEnvFogColor() { return 0; }
ZV_PENDING float getEnvFogDensity() { return 0.0f; }
ZV_PENDING void restoreLight() {}
ZV_PENDING void setUnderwaterTint(int) {}
ZV_PENDING void setLightDirection(int, int) {}
ZV_PENDING void setLightMode(int) {}
ZV_PENDING void initFog() {}
ZV_PENDING const void* updateFog() { return nullptr; }
ZV_PENDING void updateArcadeUnderwater() {}
ZV_PENDING void updateWaterEnvironment() {}
ZV_PENDING int isUnderwaterEnvironment() { return 0; }
ZV_PENDING void updateUnderwaterObjects(const void*, float) {}
ZV_PENDING const void* SceneTextureList = nullptr;
ZV_PENDING void bindSceneTextures(const void*) {}
ZV_PENDING void setCameraStartCounter(int) {}
ZV_PENDING void initGameCamera(int) {}
ZV_PENDING void initStartCamera() {}
ZV_PENDING void updateGameCamera(int) {}
ZV_PENDING float getCameraHeight() { return 0.0f; }
ZV_PENDING void setScriptedCamera(int) {}
ZV_PENDING void zorkyDash() {}
ZV_PENDING void superDrift() {}
ZV_PENDING void ultraDash() {}
ZV_PENDING float getPlayerSpeed() { return 0.0f; }
ZV_PENDING int getPlayerGear() { return 1; }
ZV_PENDING void setPlayerGear(int) {}
ZV_PENDING int isPlayerDashing() { return 0; }
ZV_PENDING void setTurnRateScale(float) {}
ZV_PENDING int32_t getRaceCountdown() { return 0; }
ZV_PENDING uint32_t getBoxOverlayFlags() { return 0; }
ZV_PENDING int32_t CameraViewRequest = 0;
ZV_PENDING int32_t CameraViewRequestPosted = 0;
ZV_PENDING int32_t WorldOptionFlag = 0;
ZV_PENDING void initHud() {}
// Hud: the printer's text background colour and the two expert flags.
ZV_PENDING void setPrintBackColor(uint32_t) {}
ZV_PENDING void setExpertFlags(int, int) {}
// Taxi: the layout variant word after the driver index.
ZV_PENDING void setPlayerLayoutVariant(int) {}
// Fog: the distance at which the scene fog closes in.
ZV_PENDING void setFogDistance(float) {}
// People and motions: the driver-select scene (four drivers, their taxis, its camera).
ZV_PENDING void initDriverSelectScene() {}
ZV_PENDING void drawDriverSelectScene(int, int, int, int, int, float) {}
ZV_PENDING int getDriverMotionFrames(int, int) { return 60; }
ZV_PENDING void drawHud() {}
ZV_PENDING void setPrintDepth(float) {}
ZV_PENDING void startFade() {}
ZV_PENDING void setFadeLevel(float) {}
ZV_PENDING void setFadeColor(float, float, float) {}
ZV_PENDING void drawCommonSprite(int, float, float) {}
ZV_PENDING void initBoxGame() {}
ZV_PENDING void updateBoxGame() {}
ZV_PENDING void updateBoxUnderwaterTint() {}
ZV_PENDING void initVibration() {}
ZV_PENDING void sendVibration(uint8_t) {}
ZV_PENDING void resetDestinationPanel() {}
ZV_PENDING void initGameOverText() {}
ZV_PENDING void drawGameOverText() {}
ZV_PENDING void initResults(int) {}
// With no results screen the results end at once.
ZV_PENDING void updateResults() { game_sub_state = 2; }

ZV_PENDING void DrawPadSprite(float, float, float, float, int, int, int, int) {}
