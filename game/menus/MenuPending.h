#pragma once
// Nodes and entry points of the menu screens that land later (help, options and record
// tables; name register and records entry; backup screens; the staff roll). The trees of
// the front end and the overlays name them; MenuPending.cpp holds plain stand-ins that the
// landing module deletes (a duplicate definition fails the link on purpose).
#include <cstdint>

#include "game/world/hud/Results.h"

// Help, options and records.
void HelpAndOptionMenu();
void SettingsMenu();
void HowToPlayMenu();
void SpecialMenu();
void CreditsMenu();
void RecordsMenu();
void RecordTableMenu();
void RecordTableRows(int32_t isSelected, int32_t index);
void SeVolumeRow(int32_t isSelected, int32_t index);
void SettingsOptionRows(int32_t isSelected, int32_t index);
void TurnHowToPlayPage(int backwards);
extern int32_t HowToPlayShowing;
#include "game/menus/HelpOptions.h"

#include "game/menus/NameRegister.h"
#include "game/menus/BackupScreens.h"
#include "game/menus/CreditsRoll.h"

#include "game/menus/DriverSelect.h"

// World: the player car record's ANOTHER DAY flag (game/world/CarWork.h).
#include "game/world/CarWork.h"
