/*
 * Gives the shared host words their storage and their values before the host writes them.
 */
#include "game/hostlink/GameHostWords.h"

int32_t GameMode = 0;
int32_t InGameState = 0;
int32_t PauseRequestCountdown = -1;
Quelm::INPUT::Input* GameInput = nullptr;
int32_t FrameBufferWidth = 0;
int32_t FrameBufferHeight = 0;
int32_t ProfileScreenWidth = 0;
int32_t ProfileScreenHeight = 0;
