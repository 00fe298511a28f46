// Stand-ins for the menu screens and world helpers that land later; see MenuPending.h.
// Plain definitions: the landing module fails to link until its stand-in here is removed.
#include "game/menus/MenuPending.h"

bool AnotherDayFlag() { return false; }
