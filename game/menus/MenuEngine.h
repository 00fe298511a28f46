#pragma once
// The ported menu engine: every menu is a node of a constant tree, the player's place in
// a tree is a selection path, and input reaches the menus only as pad-style flags. The
// widget callbacks never drive a menu themselves: they set the path's index and emulate
// pad presses, and the engine acts on them at its next step.
#include <cstdint>

#include "game/core/GameState.h"

struct MenuTreeNode;
using MenuNodeCallback = void (*)();
using MenuItemDrawCallback = void (*)(int32_t isSelected, int32_t index);

// One item of a node: the sub-menu it opens (null: the node callback acts on it itself)
// and the callback that draws or updates the item.
struct MenuTreeItem {
    const MenuTreeNode* child;
    MenuItemDrawCallback draw;
};

struct MenuTreeNode {
    MenuNodeCallback callback;
    int32_t count;
    const MenuTreeItem* items;
};

constexpr int kMenuPathLevels = 5;

struct MenuPath {
    int32_t depth = 0;
    int32_t index[kMenuPathLevels] = {};
    int32_t flags = 0;
    const MenuTreeNode* current = nullptr;
};

// Path flags.
constexpr int32_t MENU_BACK = 0x1;
constexpr int32_t MENU_SLIDE_IN = 0x2;
constexpr int32_t MENU_READY = 0x4;
constexpr int32_t MENU_SLIDE_OUT = 0x8;

// Menu input flags.
constexpr int32_t MENU_START = 0x1;
constexpr int32_t MENU_DECIDE = 0x2;
constexpr int32_t MENU_CANCEL = 0x4;
constexpr int32_t MENU_UP = 0x8;
constexpr int32_t MENU_DOWN = 0x10;
constexpr int32_t MENU_LEFT = 0x20;
constexpr int32_t MENU_RIGHT = 0x40;

struct MenuInput {
    int32_t pressed = 0;
    int32_t held = 0;
    int32_t repeat = 0;
};
extern MenuInput g_MenuInput;

// Menu sound effects.
constexpr int kSeMenuCursor = 263337;
constexpr int kSeMenuDecide = 394665;
constexpr int kSeMenuBack = 722089;
constexpr int kSeMenuValue = 328873;
constexpr int kSeMenuNameCursor = 525481;

// Frames of the front end's slides; the panel is out after ten of them.
constexpr int kMenuSlideFrames = 20;

// Path 0 the front end, path 1 the overlay menus.
constexpr int kMenuPathCount = 2;
constexpr int kFrontEndPath = 0;
constexpr int kOverlayPath = 1;
extern MenuPath MenuPaths[kMenuPathCount];
// One slide counter per path.
extern int32_t SlideCounter[kMenuPathCount];
// How far the front-end panel and its list items are moved out of the screen.
extern int32_t PanelOffset;
extern int32_t ItemOffset;
// Id of the menu state that last asked for a widget screen; -1 when none.
extern int32_t MenuBranch;
// RacePausedFlag (raised while an overlay menu holds the race): game/core/GameState.h.
// Set by MenuBack at the root of the front end; the host may end the program on it.
extern int32_t ExitRequestFlag;
// The next yes/no dialog opens with No selected.
extern int32_t DefaultToNoFlag;
// The main menu's Exit: back to the title at the next front-end step.
extern int32_t BackToTitleRequested;
// The Zorky Box menu's current row (2-17 mini-games, 18 Exit, 19 name and driver rows),
// its "ZBEnter" enable request and its two button-enable requests.
extern int32_t ZorkyBoxSelection;
extern int32_t ZorkyBoxEnterEnableRequest;
extern int32_t ZorkyBoxButtonEnableRequest[2];
extern int32_t BoxBikeOn;
// The special menu's row.
extern int32_t SpecialRow;
// Name screens.
extern int32_t SelectedNameSlot;
extern int32_t CurrentPlayer;
extern int32_t SlotChosenByTouch;
extern int32_t NameCursor;
extern int32_t NameCharIndex;
// The letters of the three-letter name being edited, as letter indices.
extern int32_t NameLetterIndex[3];
// Records view: course tab (0 Arcade, 1 Original, 2 Zorky Box, 3 leave), page, tab touched.
extern int32_t RecordTab;
extern int32_t RecordPage;
extern int32_t TouchedRecordTab;
// The unlock pages.
extern int32_t UnlockPageState[4];
extern uint8_t UnlockPageByte;
// Driver select's loading how-to-play pages and their slide.
extern int32_t LoadingHowToPlayPage;
extern int32_t LoadingHowToPlayPreviousPage;
extern int32_t LoadingHowToPlayPageCount;
extern int32_t LoadingHowToPlaySlideOffset;
extern int32_t LoadingHowToPlaySliding;

// The design width of the menus: 480 x screen width / screen height (640 while the
// screen size is unknown).
int32_t MenuDesignWidth();

void UpdateMenuInput(int enable);
// A direction counts when pressed this frame, or held while the repeat counter is 0.
bool MenuDirection(int32_t flag);
void WalkMenuTree(MenuPath* path, const MenuTreeNode* root);
// The current node's own item count: a cursor never leaves the node's children.
int32_t MenuChildCount(const MenuPath& path, int32_t count);
const MenuTreeNode* MenuCurrentChild(const MenuPath& path);
int RunListMenu(int path, int count, uint32_t disabledMask, MenuNodeCallback node);
int RunSettingsList(int path, int count);
int MenuSlideIn();
int MenuSlideOut();
int OverlaySlideOut(int frames);
// The slide-in of an overlay node with its arming value.
int OverlaySlideIn(int frames);
void DrawMenuPanel();
void MenuBack();
// Pushes a level (index 0) on a path; a path at its deepest level stays.
void MenuPushLevel(MenuPath* path);
int GetMenuPathIndex(int level);
void SetMenuPathDepth(int depth);
void SetMenuBranch(int branch);
// Asks for the widget screen of a menu state unless that state asked last.
void RequestMenuScreen(int branch, int screen, int flags);
// A voice line of the menus on voice channel 0.
void RequestMenuVoice(int voice);
