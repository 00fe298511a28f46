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

// Name register and records entry.
void NameSaveLoadMenu();
void NameSlotMenu();
void NameEntryMenu();
void ConfirmNameDialog();
void DeleteNameDialog();
void NameExistsNotice();
void RecordsEntryMenu();
void SkipEntryDialog();
void RegisterNameStep();
void DeleteNameStep();
void InitNameEntry();

// Backup screens.
void BackupLoadScreen();
void BackupSaveScreen();
void BackupErrorScreen();
void BackupNoSpaceScreen();
void BackupNoFileScreen();
void BackupSkipNotice();
void OpenBackupLoadMenu(int flag);
// The front end's first visit resets these (save state unknown, slot 0, nothing changed,
// state 1, load pending) and its shutdown notice waits on the delay counter.
void ResetBackupState();
extern int32_t BackupDelayCounter;
extern int32_t BackupBlinkCounter;

// Staff roll.
bool CreditsRollExists();
void CreditsRollRelease();

// Driver select (its voice flag silences the front end's greeting once).
extern int32_t DriverSelectVoiceFlag;
bool IsControllerConnected();

// World: the player car record's ANOTHER DAY flag and driver index (the animated panel
// frames are the mini-games'). The licence grade of a total is the results'.
bool AnotherDayFlag();
void setPlayerDriverIndex(int driver);
