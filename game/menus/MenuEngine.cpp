#include "game/menus/MenuEngine.h"

MenuPath MenuPaths[kMenuPathCount];
int32_t MenuBranch = -1;
int32_t RacePausedFlag = 0;
int32_t BackToTitleRequested = 0;
int32_t ZorkyBoxSelection = 0;
int32_t ZorkyBoxEnterEnableRequest = 0;
int32_t ZorkyBoxButtonEnableRequest[2] = {};
int32_t BoxBikeOn = 0;
int32_t SpecialRow = 0;
int32_t SelectedNameSlot = 0;
int32_t CurrentPlayer = 0;
int32_t SlotChosenByTouch = 0;
int32_t NameCursor = 0;
int32_t NameCharIndex = 0;
int32_t NameLetterIndex[3] = {};
int32_t RecordTab = 0;
int32_t RecordPage = 0;
int32_t TouchedRecordTab = 0;
int32_t UnlockPageState[4] = {};
uint8_t UnlockPageByte = 0;
int32_t DriverSelectState = 0;
int32_t LoadingHowToPlayPage = 0;
int32_t LoadingHowToPlayPreviousPage = 0;
int32_t LoadingHowToPlayPageCount = 1;
int32_t LoadingHowToPlaySlideOffset = 0;
int32_t LoadingHowToPlaySliding = 0;
