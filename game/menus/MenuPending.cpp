// Stand-ins for the menu screens and world helpers that land later; see MenuPending.h.
// Plain definitions: the landing module fails to link until its stand-in here is removed.
#include "game/menus/MenuPending.h"

#include "game/menus/MenuEngine.h"
#include "game/menus/OverlayMenus.h"

namespace {
// A screen that is not built yet stands ready at once instead of sliding in.
void LeaveAtOnce(int path) {
    MenuPath& p = MenuPaths[path];
    if (p.flags & MENU_SLIDE_IN) p.flags = MENU_READY;
}
} // namespace

int32_t HowToPlayShowing = 0;
int32_t BackupDelayCounter = 0;
int32_t BackupBlinkCounter = 0;
int32_t DriverSelectVoiceFlag = 0;

void HelpAndOptionMenu() { LeaveAtOnce(OverlayRoot ? kOverlayPath : kFrontEndPath); }
void SettingsMenu() { LeaveAtOnce(OverlayRoot ? kOverlayPath : kFrontEndPath); }
void HowToPlayMenu() { LeaveAtOnce(OverlayRoot ? kOverlayPath : kFrontEndPath); }
void SpecialMenu() { LeaveAtOnce(kFrontEndPath); }
void CreditsMenu() { LeaveAtOnce(kFrontEndPath); }
void RecordsMenu() { LeaveAtOnce(kFrontEndPath); }
void RecordTableMenu() { LeaveAtOnce(kFrontEndPath); }
void RecordTableRows(int32_t, int32_t) {}
void SeVolumeRow(int32_t, int32_t) {}
void SettingsOptionRows(int32_t, int32_t) {}
void TurnHowToPlayPage(int) {}

void NameSaveLoadMenu() { LeaveAtOnce(kFrontEndPath); }
void NameSlotMenu() { LeaveAtOnce(kOverlayPath); }
void NameEntryMenu() { LeaveAtOnce(kOverlayPath); }
void ConfirmNameDialog() { LeaveAtOnce(kOverlayPath); }
void DeleteNameDialog() { LeaveAtOnce(kOverlayPath); }
void NameExistsNotice() { LeaveAtOnce(kOverlayPath); }
void RecordsEntryMenu() { LeaveAtOnce(kOverlayPath); }
void SkipEntryDialog() { LeaveAtOnce(kOverlayPath); }
void RegisterNameStep() { CloseOverlayLevel(); }
void DeleteNameStep() { CloseOverlayLevel(); }
void InitNameEntry() {}

void BackupLoadScreen() { CloseOverlayMenu(); }
void BackupSaveScreen() { CloseOverlayMenu(); }
void BackupErrorScreen() { CloseOverlayMenu(); }
void BackupNoSpaceScreen() { CloseOverlayMenu(); }
void BackupNoFileScreen() { CloseOverlayMenu(); }
void BackupSkipNotice() { CloseOverlayMenu(); }
void OpenBackupLoadMenu(int) {}
void ResetBackupState() {}

bool CreditsRollExists() { return false; }
void CreditsRollRelease() {}

bool AnotherDayFlag() { return false; }
void setPlayerDriverIndex(int) {}
bool IsControllerConnected() { return false; }
