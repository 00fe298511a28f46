#pragma once
// Words of the ported menu engine that the widget screens read and write. The widget
// callbacks never drive a menu themselves: they set these and emulate pad presses, and
// the menu engine acts on them at its next step.
#include <cstdint>

struct MenuTreeNode;

struct MenuPath {
    int32_t depth = 0;
    int32_t index[5] = {};
    int32_t flags = 0;
    MenuTreeNode* current = nullptr;
};

// Path 0 the front end, path 1 the overlay menus.
constexpr int kMenuPathCount = 2;
extern MenuPath MenuPaths[kMenuPathCount];
// Id of the menu state that last asked for a widget screen; -1 when none.
extern int32_t MenuBranch;
// Raised while an overlay menu holds the race.
extern int32_t RacePausedFlag;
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
// Driver select: its state, the loading how-to-play pages and their slide.
extern int32_t DriverSelectState;
extern int32_t LoadingHowToPlayPage;
extern int32_t LoadingHowToPlayPreviousPage;
extern int32_t LoadingHowToPlayPageCount;
extern int32_t LoadingHowToPlaySlideOffset;
extern int32_t LoadingHowToPlaySliding;
