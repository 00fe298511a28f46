#pragma once
// The console's file-partition interface over AFS archives read whole into memory: an
// archive is registered as a numbered partition, its files are opened by index and read in
// 2048-byte sectors. Reads complete at once.
#include <cstdint>

constexpr uint32_t kAdxfSectorSize = 2048;
// ADXF_GetStatus: a read has finished; callers treat ADXF_STATUS_ERROR as a failed read.
constexpr int ADXF_STATUS_DONE = 3;
constexpr int ADXF_STATUS_ERROR = 4;

// One open file of a partition; points into the partition's bytes, so the partition stays
// registered while the handle is in use.
struct AdxfFileHandle {
    uint32_t size = 0;             // file byte size
    int32_t sector = 0;            // current sector index
    const uint8_t* data = nullptr; // first byte of the file, null when the bytes were released
    uint32_t limit = 0;            // read limit in bytes (the file size)
};

// Registers the archive (a resource file name) as the partition; the work area and the file
// count are the console's and are ignored. Always 0.
int ADXF_LoadPartition(int partitionId, const char* archiveName, void* workArea, int fileCount);
// A new handle on file index of the partition; null for an unregistered id or an index
// outside the archive's table.
AdxfFileHandle* ADXF_OpenFile(int partitionId, int index);
void ADXF_CloseFile(AdxfFileHandle* handle);
// Copies sectorCount sectors from the current sector (0: the rest of the file) to the
// destination, a console address when translate is non-zero. A file without bytes marks
// the read as failed by storing -1 in the destination's first word. Always 1.
int ADXF_ReadNw32(AdxfFileHandle* handle, int sectorCount, void* destination, int translate);
int ADXF_GetFileSectors(const AdxfFileHandle* handle);
int ADXF_GetStatus();
int ADXF_GetPartitionFileCount(int partitionId);
// Frees the archive bytes of the partition, keeping its record; 0 for an unregistered id.
int ADXF_ReleasePartitionData(int partitionId);
void ADXF_FreeAllPartitions();
