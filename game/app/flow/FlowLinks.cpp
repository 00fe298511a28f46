// Stand-ins for what later modules define; see FlowLinks.h.
#include "game/app/flow/FlowLinks.h"

#include "game/app/flow/GameModes.h"
#include "game/world/CarWork.h"
#include "game/world/RaceWork.h"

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
ZV_PENDING uint32_t getBoxOverlayFlags() { return 0; }
ZV_PENDING int32_t CameraViewRequest = 0;
ZV_PENDING int32_t CameraViewRequestPosted = 0;
ZV_PENDING int32_t WorldOptionFlag = 0;
ZV_PENDING void initHud() {}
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

ZV_PENDING void RequestSave(int) {}
ZV_PENDING void InitSystemOptions() {}
ZV_PENDING void ApplySoundOutputMode() {}
ZV_PENDING void ApplySeVolume() {}
ZV_PENDING void CarSelectInit() {}
ZV_PENDING void CarSelectFrame(int) {}
ZV_PENDING void HowToPlayPagesFrame() {}
ZV_PENDING int32_t CarSelectState = 0;
ZV_PENDING void DrawPadSprite(float, float, float, float, int, int, int, int) {}

// Stand-ins for the player taxi's calls; the lead removes each when its module lands.
ZV_PENDING void awardTip(int, int) {}                                                     // stunts and tips
ZV_PENDING void requestVibration(int, uint32_t, int) {}                                   // vibration requests
ZV_PENDING int replay_control(int) { return 0; }                                          // demo and replay
ZV_PENDING const TlVector* get_demo_start_position() { return nullptr; }                  // demo and replay
ZV_PENDING int isReplayPlayback() { return 0; }                                           // demo and replay
ZV_PENDING void getBoxStartPoint(TlVector* out) { *out = {0.0f, 0.0f, 0.0f}; }            // mini-games
ZV_PENDING int getCameraMode() { return 0; }                                              // game camera
ZV_PENDING void getCameraAngles(int16_t* p, int16_t* y, int16_t* r) { *p = *y = *r = 0; } // game camera
ZV_PENDING void checkSpecialObjects(int, const TlVector*) {}                              // traffic
ZV_PENDING void drawPlayerShadow(int) {}                                                  // course drawing
ZV_PENDING void updateTunnelEnvironment(int, const TlVector*) {}                          // fog and light
ZV_PENDING void tintSceneColor(float, float, float) {}                                    // fog and light
ZV_PENDING void applySceneColors() {}                                                     // fog and light
ZV_PENDING void setFont(int) {}                                                           // font printer
ZV_PENDING void setFontScale(float, float) {}                                             // font printer
ZV_PENDING void clearPrintBuffer() {}                                                     // font printer
ZV_PENDING void setFontColors(uint32_t, uint32_t, uint32_t, uint32_t) {}                  // font printer
ZV_PENDING float getTextWidth(const char*) { return 0.0f; }                               // font printer
ZV_PENDING void printTextAt(float, float, const char*) {}                                 // font printer
// The camera module's mode (0 chase) and eye.
ZV_PENDING void getCameraEye(TlVector* out) { *out = {0.0f, 0.0f, 0.0f}; }
ZV_PENDING void startCutSceneCamera(PersonWork*, int) {}
ZV_PENDING void restoreCamera() {}
ZV_PENDING void showRideRating(int) {}
ZV_PENDING void requestDestinationPanel(int) {}
ZV_PENDING int countBoxDelivery() { return 0; }
ZV_PENDING void placeBoxMarker(int, int, const TlVector*) {}
ZV_PENDING void setGoalFigure() {}
ZV_PENDING void blinkNextGoal() {}
ZV_PENDING void drawLandmarkFigures() {}
ZV_PENDING void updateBalconyFigure() {}
ZV_PENDING void resetSwimmers() {}
ZV_PENDING void resetSeaCreature() {}
ZV_PENDING void updateSwimmers() {}
ZV_PENDING void updateSeaCreature() {}
// What the game clock calls of the HUD, the cameras and the mini-games.
ZV_PENDING void bindClockHud(int32_t*, int32_t*, int32_t*, int32_t*, int32_t*) {} // race HUD
ZV_PENDING void startRideTally() {}                                               // race HUD
ZV_PENDING void drawStartCountdown(int) {}                                        // HUD messages
ZV_PENDING void showTimeUp() {}                                                   // HUD messages
ZV_PENDING void hideTimeUp() {}                                                   // HUD messages
ZV_PENDING void showPickUpHint() {}                                               // HUD messages
ZV_PENDING void hidePickUpHint() {}                                               // HUD messages
ZV_PENDING void setCameraMode(int) {}                                             // game camera
ZV_PENDING void updateStartCamera() {}                                            // game camera
ZV_PENDING void drawBoxCountdown(int) {}                                          // mini-games
ZV_PENDING int getBoxClockHold() { return 0; }                                    // mini-games
// What the customers and the seated passenger call of the HUD, the replay and the mini-games.
ZV_PENDING void drawDestinationPanel(int) {}                                        // HUD messages
ZV_PENDING void setRemainingDistance(float) {}                                      // HUD messages
ZV_PENDING void drawDestinationSign(int, int) {}                                    // HUD messages
ZV_PENDING void showCustomerHintA() {}                                              // HUD messages
ZV_PENDING void showCustomerHintB() {}                                              // HUD messages
ZV_PENDING void hideCustomerHintA() {}                                              // HUD messages
ZV_PENDING void hideCustomerHintB() {}                                              // HUD messages
ZV_PENDING void bindRideHud(int32_t*) {}                                            // race HUD
ZV_PENDING void setRideTimerPos(float, float) {}                                    // race HUD
ZV_PENDING void setRideTimerScale(float, float) {}                                  // race HUD
ZV_PENDING void setRideTimedOut() {}                                                // race HUD
ZV_PENDING int32_t NoArrowsOption = 0;                                              // race HUD
ZV_PENDING int32_t NoDestMarkOption = 0;                                            // race HUD
ZV_PENDING void set_replay_customer(int) {}                                         // demo and replay
ZV_PENDING void add_replay_destination(int, int, int, uint32_t, const TlVector*) {} // demo and replay
ZV_PENDING int getBoxTarget() { return -1; }                                        // mini-games
ZV_PENDING int isBoxPhaseReady() { return 0; }                                      // mini-games
ZV_PENDING void getBoxTargetPoint(TlVector* out) { *out = {0.0f, 0.0f, 0.0f}; }     // mini-games
ZV_PENDING void playGoalsLeftVoice() {}                                             // mini-games
