#pragma once
// The pad bridge: touches never change a menu directly, they emulate console pad presses
// (start, decide, cancel, directions) that the menu engine reads at its next step. Beside
// it live the menu settings words, the long-press repeat of held buttons and the device's
// back button.
#include <cstdint>

// Key codes the game host stores in the pad emulation's keyboard map.
constexpr int kKeyCodeUp = 120;
constexpr int kKeyCodeDown = 125;
constexpr int kKeyCodeLeft = 122;
constexpr int kKeyCodeRight = 123;
constexpr int kKeyCodeStart = 27;
constexpr int kKeyCodeCancel = 30;
constexpr int kKeyCodeDecide = 29;

// Menu sound effects.
constexpr int kSeChange = 328873;
constexpr int kSeDecide = 394665;
constexpr int kSePageTurn = 722089;

void PressStart();
// Start as the touch screen's start buttons give it: the touch pad's start input for this
// frame and the pad's Start press.
void PressStartButton();
void PressDecide();
void PressCancel();
void PressUp();
void PressDown();
void PressLeft();
void PressRight();
void SetMenuPathIndex(int path, int index);
void SetButtonHighlight(int32_t bits);

void SetControlType(int32_t type);
int32_t GetControlType();
void SetVibration(int32_t value);
int32_t GetVibration();
void SetMusicState(int32_t state);
void RestoreMusicState();
int32_t GetMusicState();
void PlayDecideSE();
void PlayChangeSE();

void SelectNameColumn(int column);
int32_t GetNameColumn();
void SetNameStepDirection(int direction);
int32_t GetNameStepDirection();
void SetArrowTouched(int side);
int32_t GetArrowTouched();
void ResetMenuBranch();
void GetRecordView(int32_t* tab, int32_t* page);
void SetRecordTab(int32_t tab);
void ResetRecordPage();
void SetTouchedRecordTab(int32_t tab);
uint32_t GetLockedBoxMask();
bool IsNewPlayerSlot();
int GetNameCount();
void SetEnterExitFocus(int32_t value);
int32_t GetEnterExitFocus();
void ToggleBike();
void SelectBoxItem(int item);
void HandleBackButton();

// Long press: once per GUI update while a button is held; direction 0 up or left, 1 down
// or right.
void LongPressStep(int direction);
void ResetLongPress();
// Lifts the touch that a controller's up (or down) holds on the name editor's arrow of the
// current column, once that button is released.
void EndPadArrowTouch(bool up);
extern int32_t LongPressCounter;
// 0 none, 1 step up or left, 2 step down or right.
extern int32_t NameArrowPressed;

// Settings words: control type (0 tilt, 1 touch buttons), vibration (0 on, 1 off), music
// (0 none, 1 game music, 2 the device's music).
extern int32_t g_ControlType;
extern int32_t g_Vibration;
extern int32_t g_MusicState;
extern int32_t g_LastMusicState;
// Set while the finger that pressed an empty name slot is still down.
extern bool g_NameSlotPressFlag;
// Time of the last accepted back press (ms).
extern double g_LastBackPressMs;
