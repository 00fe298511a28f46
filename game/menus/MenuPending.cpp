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

int32_t DriverSelectVoiceFlag = 0;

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

bool AnotherDayFlag() { return false; }
void setPlayerDriverIndex(int) {}
int getLicenseGrade(int32_t total) { return total <= 0 ? 6 : 5; }
int drawPanelFrame(float, float, int, int, int) { return 1; }
void resetPanelFrames(int) {}
