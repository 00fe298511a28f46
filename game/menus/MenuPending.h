#pragma once
// The menu screens that the front end's and the overlays' trees name, in one include: help,
// options and record tables; name register and records entry; backup screens; the staff
// roll; driver select.
#include "game/world/hud/Results.h"

#include "game/menus/HelpOptions.h"

#include "game/menus/NameRegister.h"
#include "game/menus/BackupScreens.h"
#include "game/menus/CreditsRoll.h"

#include "game/menus/DriverSelect.h"

// World: the player car record's ANOTHER DAY flag (game/world/CarWork.h).
#include "game/world/CarWork.h"
