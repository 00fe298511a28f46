#pragma once
// The name register of the front end and the records entry after a city game: the slot
// choice, the three-letter name entry, the register, change and delete confirmations, the
// name-exists notice and the steps that write a name and a result. Names are three bytes of
// the game's own character set and a zero.
#include <cstdint>

extern char EditName[4];
extern char OldName[4];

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
void NameEntryScreen(int active);
// The name entry's opening step (what OpenNameEntryMenu runs).
void InitNameEntry();
// Block p's name as a wide string of the name bytes (empty outside the blocks).
const wchar_t* PlayerNameText(int player);
// The name entry's request ("Please enter your name.") in the current language.
const wchar_t* NameEntryPrompt();
