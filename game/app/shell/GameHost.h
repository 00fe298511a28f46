#pragma once
// The plain functions through which the shell starts, steps and tears down the game host,
// the bridges through which game code reaches back into the view controller, and the
// shell's process-wide words. Main thread only.
#include <cstdint>

namespace Quelm::INPUT {
class Input;
}

// Start-up of the game host once the GL view exists; width and height are the landscape
// screen in pixels; the layer is always null.
void GameHostInit(void* layer, int width, int height);
// One game frame, unless the framework shows its splash video or holds the game paused.
void GameHostFrame();
// Teardown in the fixed order of the game's owners; a second call finds nothing to free.
void GameHostShutdown();
// The last step of every game frame: the game audio system's update (when it exists),
// then PresentFrame.
void UpdateAudioAndPresent();
// Presents through the current view controller; nothing when there is none.
void PresentFrame();
// While a movie layer is on a view (the framework's splash), draws its picture over the
// screen and presents it; false, drawing nothing, when no such layer is shown.
bool PresentPlayerLayers();
// resume non-zero: musicResume with kind, else musicPause with kind.
void MusicPauseResumeBridge(int resume, int kind);
void ResetTouchBridge();

// 1 when the player asked to pause the race (the application resigned active, the
// countdown ran out, the pause control was clicked); the touch pad consumes it.
extern uint8_t PauseRequestFlag;
// A game controller's pause button: 2 pressed (the next frame reports a press of code 7),
// 1 release pending (the frame after reports the release), 0 idle.
extern int32_t ControllerPausePress;
// 1 when the controller's menu buttons asked for the back button; the frame driver
// consumes it.
extern uint8_t BackButtonRequest;
// -1 while no music picker is shown, 0 while one is being presented, 1 on screen.
extern int32_t MusicPickerState;
// 1 after the first game frame that the framework let run.
extern uint8_t GameHostFirstFrameDone;
