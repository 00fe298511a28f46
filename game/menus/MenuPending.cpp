// Stand-ins for the menu screens and world helpers that land later; see MenuPending.h.
// Plain definitions: the landing module fails to link until its stand-in here is removed.
#include "game/menus/MenuPending.h"

bool AnotherDayFlag() { return false; }
void setPlayerDriverIndex(int) {}
int getLicenseGrade(int32_t total) { return total <= 0 ? 6 : 5; }
int drawPanelFrame(float, float, int, int, int) { return 1; }
void resetPanelFrames(int) {}
