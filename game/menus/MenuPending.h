#pragma once
// Nodes and entry points of the menu screens that land later (help, options and record
// tables; name register and records entry; backup screens; the staff roll). The trees of
// the front end and the overlays name them; MenuPending.cpp holds plain stand-ins that the
// landing module deletes (a duplicate definition fails the link on purpose).
#include <cstdint>

#include "game/menus/HelpOptions.h"

#include "game/menus/NameRegister.h"
#include "game/menus/BackupScreens.h"
#include "game/menus/CreditsRoll.h"

#include "game/menus/DriverSelect.h"

// World: the player car record's ANOTHER DAY flag and driver index, the licence grade of
// a total, and the animated panel frames (slot 1-5; 6 resets all).
bool AnotherDayFlag();
void setPlayerDriverIndex(int driver);
int getLicenseGrade(int32_t total);
int drawPanelFrame(float x, float y, int growFrames, int holdFrames, int slot);
void resetPanelFrames(int slot);
