#pragma once
// Overlay menus: small trees shown over a running race, a finished game or the front end
// (pause, box retry, records entry, name dialogs, backup screens, notices). One is open at
// a time on path 1; it remembers the mode it interrupted and may queue a follow-up type.
#include <cstdint>

#include "game/emulation/graphics/TevraSpriteMgr.h"
#include "game/menus/MenuEngine.h"

extern const MenuTreeNode* OverlayRoot;
extern int32_t OverlayShown;
extern int32_t OverlayRunning;
extern int32_t ReturnMode;
extern int32_t ReturnSubState;
extern int32_t FollowUpOverlay;
struct SavedOverlayPathWords {
    int32_t depth;
    int32_t index0;
    int32_t index1;
};
extern SavedOverlayPathWords SavedOverlayPath;
extern int32_t FullScreenPageRan;
extern int32_t SnapshotReady;
extern float FadeCurrent;
extern float FadeTarget;
extern int32_t ReturnToBoxMenu;
extern int32_t ReturnToPlayGame;
extern int32_t AdviceVoiceIndex;
// The unlock notice's frame counter (240 down to 0).
extern int32_t UnlockNoticeCounter;
// The unlock notice's bike: its turn (16-bit angle) and how far behind its settled place.
extern int32_t UnlockBikeYaw;
extern float UnlockBikeOffset;
inline constexpr float kUnlockBikeStartOffset = 12.0f;
// The frozen race picture behind the pause overlays (texture slot 0x3FFD).
extern TlSprite SnapshotSprite;

void SetOverlayMenu(int type);
const MenuTreeNode* OverlayTreeRoot(int type);
void RunOverlayMenu();
void RunRaceOverlayMenu();

void OpenPauseMenu();
void OpenBoxRetryMenu();
void OpenRecordsEntryMenu(int flag);
void OpenNameEntryMenu();
void OpenDeleteNameMenu();
void OpenAdviceNotice();
void OpenBackupErrorMenu(int code);

void CloseOverlayLevel();
void CloseOverlayMenu();
void LeaveOverlayToFrontEnd();
void RetryGame();
void QuitToTitle();

void SetScreenFade(int kind);
void StepScreenFade();

struct MenuTextTable;

// The message lines of a yes/no dialog at their layout id, on the dialog's own panel, in the
// menus' face (every yes/no dialog draws its question this way).
void DrawDialogLines(const char* layout, const MenuTextTable& lines);

// Nodes of the pause family and the notices.
void PauseMenu();
void QuitConfirmDialog();
void RetryConfirmDialog();
void BoxRetryDialog();
void AdviceNotice();
void UnlockNotice();
