#pragma once
// The console's backup-memory interface over plain files: each backup file is one file of
// 512-byte blocks in the Documents folder, named by the game's file name in lower case.
// Every call completes at once; the drive number is accepted and ignored.
#include <cstddef>
#include <cstdint>

constexpr int kTlBackupBlockSize = 512;

// Results. The menus show the no-space screen for -255 and the no-file screen for -252;
// other negative codes are device errors ("could not be saved" / "could not be loaded").
constexpr int TL_BACKUP_OK = 0;
constexpr int TL_BACKUP_ERR_NO_FILE = -251;
// The file could not be opened, created or put in place.
constexpr int TL_BACKUP_ERR_ACCESS = -252;
// Fewer bytes reached the file than were written.
constexpr int TL_BACKUP_ERR_NO_SPACE = -255;
// The file could not be written for another reason than a full device.
constexpr int TL_BACKUP_ERR_DEVICE = -253;

// The disk information record; this layer writes bytes 32-55 only.
constexpr size_t kTlBackupDiskInfoSize = 56;
struct TlBackupDiskInfo {
    uint8_t bytes[kTlBackupDiskInfoSize];
};

// The file information record: 0 size in bytes (u32), 4 size in blocks (u16), 6 256 (u32),
// 10 2001 (u16), 12 7948 (u32), 16 256 (u16).
constexpr size_t kTlBackupFileInfoSize = 18;
struct TlBackupFileInfo {
    uint8_t bytes[kTlBackupFileInfoSize];
};

// The file description record filled by the game: the data pointer at 112, the data
// length (u32) at 120; the other fields are the game's.
constexpr size_t kTlBackupFileDescDataOffset = 112;
constexpr size_t kTlBackupFileDescLengthOffset = 120;
constexpr size_t kTlBackupFileDescSize = 128;
struct TlBackupFileDesc {
    uint8_t bytes[kTlBackupFileDescSize];
};
void* tlBackupFileDescGetData(const TlBackupFileDesc* desc);
void tlBackupFileDescSetData(TlBackupFileDesc* desc, void* data);
uint32_t tlBackupFileDescGetLength(const TlBackupFileDesc* desc);
void tlBackupFileDescSetLength(TlBackupFileDesc* desc, uint32_t length);

// Reads up to blockCount blocks into the buffer, stopping early at the end of the file.
// 0, or -251 when the file cannot be opened for reading.
int tlBackupLoad(int drive, const char* fileName, void* buffer, int blockCount);
// Writes blockCount blocks from data, the way every file the system keeps is written
// (platform/foundation/TemporaryFile.h): a plain save is replaced whole, so a crash leaves
// the old file or the new one. 0 once the new file is in place; -255 when the device is
// full (at any step), -253 on any other failure (bad arguments, a folder or file that may
// not be written, a FIFO with no reader, a loop of links).
int tlBackupSave(int drive, const char* fileName, const void* data, int blockCount);
// 0 when the file can be opened for reading, else -251. Something at the name that is no
// regular file (a FIFO, a device, a folder, a loop of links) counts as there: it is a file
// the game cannot use, which the block count (-251) refuses as a damaged save, never one it
// creates over. Nothing here ever waits for a FIFO's writer.
int tlBackupFileExists(int drive, const char* fileName);
// Moves a file the game cannot use out of the way, beside it under a name that says so:
// "<name>.damaged", or "<name>.damaged-2", "-3" ... when that is taken (an earlier backup is
// never replaced). 0 with the new name in keptName (when given); -251 when there is no such
// file; -252 when it cannot be moved.
int tlBackupKeepAside(int drive, const char* fileName, char* keptName, size_t keptNameSize);
// The file size / 512, or -251.
int tlBackupGetFileBlocks(int drive, const char* fileName);
// 0 with the record filled, or -251 with the record untouched.
int tlBackupGetFileInfo(int drive, const char* fileName, TlBackupFileInfo* info);
// Writes the fixed figures; 0.
int tlBackupGetDiskInfo(int drive, TlBackupDiskInfo* info);
// (length + 2176) / 512.
int tlBackupCalcBlocks(int unused1, int unused2, int dataLength);
// Copies the description's data to the start of the buffer (no header) and returns the
// block count for its length; 0 (nothing copied) for a description without data.
int tlBackupPackFile(void* blockBuffer, const TlBackupFileDesc* desc);
// Points the description's data at the start of the loaded buffer; 0.
int tlBackupGetFileData(TlBackupFileDesc* desc, void* loadedBuffer);
