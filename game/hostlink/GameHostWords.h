#pragma once
// Words of the game host that the emulation layer reads below it: where the game flow is,
// the pause-request countdown, the input object the touch pad lives behind, and the
// screen metrics that turn layout positions into pixels. The host and the flow write
// them; they live here because the emulation layer cannot reach up to the host's module.
#include <cstdint>

namespace Quelm::INPUT {
class Input;
}

// Top-level mode of the game flow (1 while a race runs); 0 until the boot sets it.
extern int32_t GameMode;
// The flow's sub-state; while GameMode is 1 it is the race's state.
extern int32_t InGameState;

// Counts frames down to raising the pause request: positive counts down, 0 raises the
// request at the next host update and becomes -1, -1 is idle.
extern int32_t PauseRequestCountdown;

// The facade around the touch pad's input implementation; null until the host creates it.
extern Quelm::INPUT::Input* GameInput;

// The frame buffer in pixels, and the screen size of the device profile (its aspect turns
// the 480-high layout space into pixels). 0 until the host knows them.
extern int32_t FrameBufferWidth;
extern int32_t FrameBufferHeight;
extern int32_t ProfileScreenWidth;
extern int32_t ProfileScreenHeight;
