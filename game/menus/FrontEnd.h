#pragma once
// The front end: top-level mode 3, the main menu and every menu below it, from which the
// player starts an Arcade or Original game or a Zorky Box challenge.
#include <cstdint>

#include "game/menus/MenuEngine.h"

extern int32_t FrontEndStarted;
extern int32_t ShutdownNoticePending;
extern int32_t NoticeDimmed;
extern int32_t BoxDriver;
extern int32_t ExitConfirmChoice;
extern int32_t ShutdownReturnArmed;

// Nodes shared by the front-end and the overlay trees.
extern const MenuTreeNode kHowToPlayNode;
extern const MenuTreeNode kSettingsNode;
extern const MenuTreeNode kMainMenuNode;
extern const MenuTreeNode kShutdownNoticeNode;

// Fills the menu-link entries this module answers (records, layout name, cursor sprite,
// page turn); the first front-end frame runs it.
void InstallMenuEngineLinks();
void EnterFrontEnd();
void FrontEndFrame();
void FrontEndReset();
void FrontEndEnter();
// Puts the renderer's scene texture in slot 0x3FFD, sized for the pause overlay's frozen
// race picture (the front end's entry does this).
void KeepSceneTextureForPause();
void RunFrontEndMenu();

void MainMenu();
void PlayGameMenu();
void RuleSelectMenu();
void ZorkyBoxMenu();
// Start from the keys or a controller (Space, P, the pause button) on the Zorky Box: while a
// game is chosen it is the pad's Start, which opens that game's advice, as a tap on the
// game's rule does; true when taken.
bool ZorkyBoxTakesStart();
void ExitConfirmMenu();
void ShutdownNoticeMenu();
void BoxNameRow(int32_t isSelected, int32_t index);
void BoxDriverRow(int32_t isSelected, int32_t index);
void BoxMiniGameRow(int32_t isSelected, int32_t index);
// The Zorky Box's enter button, lit while a game that can be played is chosen (disabled:
// the menu's mask of items), and while no name is registered the side panel's word on why
// the games cannot be chosen.
void DrawBoxEnter(uint32_t disabled);
void LaunchGame();
void DrawFrontEndBackground();

int MainMenuVariant();
const char* MainMenuLayoutPath(int item);
const struct MenuTextTable& GetMainMenuTexts();
// Four lines of a notice 30 design units apart from (x, y).
struct NoticeLayoutRow;
// Four lines of a notice 30 design units apart from the row's point, centred, black unless
// a colour is given.
void DrawNoticeLines(const NoticeLayoutRow& row, const wchar_t* const lines[4], uint32_t colour);
// Left/right step a value over count entries (wrapping); true when it moved.
bool CycleWithLeftRight(int32_t* value, int count);
