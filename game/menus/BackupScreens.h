#pragma once
// The backup load and save screens: overlay menus over the emulated memory card that check
// the backup file, blink a wait text while the card works, ask before creating or
// overwriting the file and report device errors. The backup state word decides whether the
// game saves at all.
#include <cstdint>

// 0 given up (no saving until asked again), 1 check pending, 2 check or transfer running,
// 3 file in use.
extern int32_t BackupState;
// -1 unknown, 0 load, 1 save.
extern int32_t SaveMode;
extern int32_t BackupSlot;
extern int32_t BackupChanged;
// Frames to wait before the card transfer.
extern int32_t BackupDelay;
extern int32_t LastCheckResult;
extern int32_t SaveConfirm;
// 0-39; the wait text shows while it is below 30.
extern int32_t BlinkCounter;

constexpr int kBackupSlotNames = 8;
extern const wchar_t* const kBackupSlotNameTexts[kBackupSlotNames];
// The blocks a save needs, as the no-space and no-file screens print it.
constexpr const wchar_t* kBackupBlocksText = L"23";

// The card as the screens see it: the file check, the read and the write of the save
// record, and the move of a file the game refused out of the way (0 when moved; none means
// it cannot be moved). The game's own backup layer by default; tests script a device here.
struct BackupDevice {
    int (*fileExists)(int slot, const char* fileName);
    int (*read)(int drive);
    int (*write)(int drive);
    int (*keepAside)(int drive, const char* fileName) = nullptr;
};
extern BackupDevice g_BackupDevice;
BackupDevice DefaultBackupDevice();

// Set while a backup file the load refused (not a save record: the wrong size) is still in
// its place. No save is written over it: it is moved aside first.
extern int32_t RefusedFileInPlace;

void ResetBackupState();
void OpenBackupLoadMenu(int flag);
void RequestSave(int flag);
void NotifyBackupSlotChange(int slot);

void BackupLoadScreen();
void BackupSaveScreen();
void BackupErrorScreen();
// Whether the error screen's answer goes on with a fresh record in place of a refused file
// (the save question follows) rather than without saving; its advice says which.
bool BackupErrorOffersFreshRecord();
void BackupNoSpaceScreen();
void BackupNoFileScreen();
void BackupSkipNotice();
void DrawDimBackground();
