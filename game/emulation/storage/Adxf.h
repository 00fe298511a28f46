#pragma once
// The console's file-partition interface over AFS archives: an archive is registered as a
// numbered partition by its table, its files are opened by index and read in 2048-byte
// sectors from the archive. Reads complete at once.
#include <cstdint>

constexpr uint32_t kAdxfSectorSize = 2048;
// ADXF_GetStatus: a read has finished; callers treat ADXF_STATUS_ERROR as a failed read.
constexpr int ADXF_STATUS_DONE = 3;
constexpr int ADXF_STATUS_ERROR = 4;

// One open file of a partition.
struct AdxfFileHandle {
    uint32_t size = 0;      // file byte size
    int32_t sector = 0;     // current sector index
    uint32_t limit = 0;     // read limit in bytes (the file size)
    int32_t partition = -1; // the partition and file it reads
    int32_t index = -1;
};

// Registers the archive (a resource file name) as the partition; the work area and the file
// count are the console's and are ignored. Always 0.
int ADXF_LoadPartition(int partitionId, const char* archiveName, void* workArea, int fileCount);
// A new handle on file index of the partition; null for an unregistered id or an index
// outside the archive's table.
AdxfFileHandle* ADXF_OpenFile(int partitionId, int index);
void ADXF_CloseFile(AdxfFileHandle* handle);
// The whole file in memory, for a caller that keeps pointers into it (a course model): the
// partition holds it until released. Null when the file has no bytes or was released.
const uint8_t* ADXF_GetFileBytes(const AdxfFileHandle* handle);
// Whether the file has bytes to read: false outside its archive and after a release.
bool ADXF_FileHasBytes(const AdxfFileHandle* handle);
// Copies sectorCount sectors from the current sector (0: the rest of the file) to the
// destination, a console address when translate is non-zero. A file without bytes (outside
// its archive, released, or an archive cut short since) marks the read as failed by storing
// -1 in the destination's first word. Always 1.
int ADXF_ReadNw32(AdxfFileHandle* handle, int sectorCount, void* destination, int translate);
int ADXF_GetFileSectors(const AdxfFileHandle* handle);
int ADXF_GetStatus();
int ADXF_GetPartitionFileCount(int partitionId);
// Frees the files held of the partition, keeping its record (its reads fail from then on);
// 0 for an unregistered id.
int ADXF_ReleasePartitionData(int partitionId);
void ADXF_FreeAllPartitions();
