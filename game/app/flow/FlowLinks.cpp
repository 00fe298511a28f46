// Stand-ins for what later modules define; see FlowLinks.h.
#include "game/app/flow/FlowLinks.h"

#include "game/app/flow/GameModes.h"
#include "game/world/CarWork.h"
#include "game/world/RaceWork.h"

// Plain definitions, not weak ones: a module that lands with the real function then fails
// to link until its stand-in here is removed, instead of one of the two being picked
// silently by the order the archive's objects happen to be pulled in.
#define ZV_PENDING

ZV_PENDING void start_replay(int) {}
ZV_PENDING int run_demo_timeline(int) { return 0; }
ZV_PENDING void init_demo_race(int, int) {}
ZV_PENDING void run_demo_race_frame(int) {}
ZV_PENDING void select_demo_set(int) {}
ZV_PENDING int32_t demo_start_variant = 0;

ZV_PENDING void request_demo_start_areas() {}
// The menus' drawing helpers have no banner yet: the title shows its colour and prompt.
ZV_PENDING void DrawTitleBanner(const TitleOverlay*, float) {}
ZV_PENDING void requestRoadsideRebuild() {}

ZV_PENDING void clearWorldStartFlag() {}
ZV_PENDING void initCrowds(int) {}
ZV_PENDING void updateCrowds() {}
ZV_PENDING void setCrowdGroundKind(int) {}
ZV_PENDING void initRoadsideObjects() {}
ZV_PENDING void activateRoadsideObjects() {}
ZV_PENDING void setLightMode(int) {}
ZV_PENDING void updateUnderwaterObjects(const void*, float) {}
ZV_PENDING const void* SceneTextureList = nullptr;
ZV_PENDING void bindSceneTextures(const void*) {}
ZV_PENDING uint32_t getBoxOverlayFlags() { return 0; }
ZV_PENDING int32_t WorldOptionFlag = 0;
// The HUD's calls into the title, passenger, rides, mini-games, customers and people.
ZV_PENDING void draw_model_on_screen(float, float, uint64_t, uintptr_t, float) {}
ZV_PENDING int getBoxClockHold() { return 0; }
// The taxi module defines the player car's layout-variant word.
// The rides module defines the game's RaceWork.
ZV_PENDING void initBoxGame() {}
ZV_PENDING void updateBoxGame() {}
ZV_PENDING void updateBoxUnderwaterTint() {}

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
ZV_PENDING int replay_control(int) { return 0; }                               // demo and replay
ZV_PENDING const TlVector* get_demo_start_position() { return nullptr; }       // demo and replay
ZV_PENDING int isReplayPlayback() { return 0; }                                // demo and replay
ZV_PENDING void getBoxStartPoint(TlVector* out) { *out = {0.0f, 0.0f, 0.0f}; } // mini-games
ZV_PENDING void checkSpecialObjects(int, const TlVector*) {}                   // traffic
// The camera module's mode (0 chase) and eye.
// The taxi module defines the player taxi's record.
// The rides module defines the game's rules record.
// The camera module's mode (0 chase) and eye.
ZV_PENDING int countBoxDelivery() { return 0; }
ZV_PENDING void placeBoxMarker(int, int, const TlVector*) {}
ZV_PENDING void setGoalFigure() {}
ZV_PENDING void blinkNextGoal() {}
ZV_PENDING void resetSwimmers() {}
ZV_PENDING void resetSeaCreature() {}
ZV_PENDING void updateSwimmers() {}
ZV_PENDING void updateSeaCreature() {}
// The taxi module defines the player's car record.
// The people module owns the person record and the door-action flags.
// The crowds module keeps the car's surface class.
ZV_PENDING int getCarSurfaceClass() { return 0; }
// What the game clock calls of the HUD, the cameras and the mini-games.
ZV_PENDING void drawBoxCountdown(int) {} // mini-games
// What the customers and the seated passenger call of the HUD, the replay and the mini-games.
ZV_PENDING void set_replay_customer(int) {}                                         // demo and replay
ZV_PENDING void add_replay_destination(int, int, int, uint32_t, const TlVector*) {} // demo and replay
ZV_PENDING int getBoxTarget() { return -1; }                                        // mini-games
ZV_PENDING int isBoxPhaseReady() { return 0; }                                      // mini-games
ZV_PENDING void getBoxTargetPoint(TlVector* out) { *out = {0.0f, 0.0f, 0.0f}; }     // mini-games
ZV_PENDING void playGoalsLeftVoice() {}                                             // mini-games
