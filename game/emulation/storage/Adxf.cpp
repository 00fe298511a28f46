#include "game/emulation/storage/Adxf.h"

#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "game/hostlink/ResourcePaths.h"
#include "game/emulation/memory/ConsoleBytes.h"
#include "game/emulation/memory/MainMemory.h"
#include "game/engine/base/Log.h"

namespace {

// An archive is mapped by its table; a file's bytes are read from the archive when they are
// asked for, so a partition costs its table and the files a caller holds, not the archive.
struct AdxfPartition {
    std::string name;
    bool mapped = false;   // the table was read and checked
    bool released = false; // ADXF_ReleasePartitionData: reads fail until it is registered again
    int32_t fileCount = 0;
    // A file that does not lie inside the archive has start UINT32_MAX and no bytes.
    std::vector<uint32_t> starts;
    std::vector<uint32_t> sizes;
    // The files handed out by ADXF_GetFileBytes, kept until the partition is released.
    std::vector<std::unique_ptr<uint8_t[]>> held;
};

std::map<int, AdxfPartition> g_partitions;

// Reads length bytes at offset of the archive; false when the archive cannot give them all.
bool ReadArchive(const std::string& name, uint64_t offset, void* to, uint32_t length) {
    alignas(Quelm::Base::File) unsigned char storage[sizeof(Quelm::Base::File)];
    auto* file = reinterpret_cast<Quelm::Base::File*>(storage);
    GameFileCreate(file);
    bool ok = false;
    if (GameFileOpen(file, name, Quelm::Base::FILE_MODE_READ)) {
        const long size = file->GetSize();
        if (size >= 0 && offset + length <= static_cast<uint64_t>(size) && offset <= LONG_MAX) {
            file->Seek(static_cast<long>(offset), 0);
            uint32_t got = 0;
            ok = file->Tell() == static_cast<long>(offset) &&
                 (length == 0 || (GameFileRead(file, to, length, &got) && got == length));
        }
        file->Close();
    }
    GameFileRelease(file);
    return ok;
}

void MapArchive(AdxfPartition* partition) {
    alignas(Quelm::Base::File) unsigned char storage[sizeof(Quelm::Base::File)];
    auto* file = reinterpret_cast<Quelm::Base::File*>(storage);
    GameFileCreate(file);
    long size = -1;
    std::vector<uint8_t> table;
    bool read = false;
    if (GameFileOpen(file, partition->name, Quelm::Base::FILE_MODE_READ)) {
        size = file->GetSize();
        uint8_t head[8] = {};
        uint32_t got = 0;
        if (size >= 8 && static_cast<unsigned long>(size) <= UINT32_MAX && GameFileRead(file, head, 8, &got) &&
            got == 8) {
            const uint64_t count = zv::emu::LoadLE32(head + 4);
            // The table must lie inside the archive.
            if (count <= (static_cast<uint64_t>(size) - 8) / 8 && count <= INT32_MAX) {
                table.resize(static_cast<size_t>(count) * 8);
                read = table.empty() || (GameFileRead(file, table.data(), static_cast<uint32_t>(table.size()), &got) &&
                                         got == table.size());
            }
        }
        file->Close();
    }
    GameFileRelease(file);
    if (size < 0) return;
    if (!read) {
        Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR, "AFS %s: file table does not fit in %ld bytes.",
                         partition->name.c_str(), size);
        return;
    }

    // Every file the table lists must lie inside the archive: one that does not is kept in
    // the count with no bytes, so that reading it reports the failure.
    const size_t count = table.size() / 8;
    partition->mapped = true;
    partition->fileCount = static_cast<int32_t>(count);
    partition->starts.resize(count);
    partition->sizes.resize(count);
    partition->held.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t start = zv::emu::LoadLE32(table.data() + 8 * i);
        const uint32_t length = zv::emu::LoadLE32(table.data() + 8 * i + 4);
        if (uint64_t{start} + length > static_cast<uint64_t>(size)) {
            Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR,
                             "AFS %s: file %zu (%u bytes at %u) lies outside the archive.", partition->name.c_str(), i,
                             length, start);
            partition->starts[i] = UINT32_MAX;
            partition->sizes[i] = 0;
            continue;
        }
        partition->starts[i] = start;
        partition->sizes[i] = length;
    }
}

AdxfPartition* Find(int partitionId) {
    auto it = g_partitions.find(partitionId);
    return it == g_partitions.end() ? nullptr : &it->second;
}

// The partition and file a handle reads, when its bytes can still be had.
const AdxfPartition* Readable(const AdxfFileHandle* handle) {
    const AdxfPartition* partition = Find(handle->partition);
    if (partition == nullptr || partition->released || !partition->mapped) return nullptr;
    if (handle->index < 0 || handle->index >= partition->fileCount) return nullptr;
    return partition->starts[handle->index] != UINT32_MAX ? partition : nullptr;
}

} // namespace

int ADXF_LoadPartition(int partitionId, const char* archiveName, void* /*workArea*/, int /*fileCount*/) {
    const std::string name = archiveName ? archiveName : "";
    if (AdxfPartition* existing = Find(partitionId)) {
        if (existing->name == name && existing->mapped && !existing->released) return 0;
        g_partitions.erase(partitionId);
    }
    AdxfPartition partition;
    partition.name = name;
    MapArchive(&partition);
    g_partitions[partitionId] = std::move(partition);
    return 0;
}

AdxfFileHandle* ADXF_OpenFile(int partitionId, int index) {
    AdxfPartition* partition = Find(partitionId);
    if (!partition || index < 0 || index >= partition->fileCount) return nullptr;
    auto* handle = new AdxfFileHandle;
    handle->size = partition->sizes[index];
    handle->sector = 0;
    handle->limit = handle->size;
    handle->partition = partitionId;
    handle->index = index;
    return handle;
}

void ADXF_CloseFile(AdxfFileHandle* handle) { delete handle; }

const uint8_t* ADXF_GetFileBytes(const AdxfFileHandle* handle) {
    if (!handle) return nullptr;
    AdxfPartition* partition = const_cast<AdxfPartition*>(Readable(handle));
    if (partition == nullptr) return nullptr;
    std::unique_ptr<uint8_t[]>& bytes = partition->held[static_cast<size_t>(handle->index)];
    if (!bytes) {
        const uint32_t size = partition->sizes[static_cast<size_t>(handle->index)];
        std::unique_ptr<uint8_t[]> read(new (std::nothrow) uint8_t[size > 0 ? size : 1]);
        if (!read ||
            !ReadArchive(partition->name, partition->starts[static_cast<size_t>(handle->index)], read.get(), size))
            return nullptr;
        bytes = std::move(read);
    }
    return bytes.get();
}

bool ADXF_FileHasBytes(const AdxfFileHandle* handle) { return handle != nullptr && Readable(handle) != nullptr; }

int ADXF_ReadNw32(AdxfFileHandle* handle, int sectorCount, void* destination, int translate) {
    if (!handle) return 1;
    const uint64_t start = static_cast<uint64_t>(handle->sector < 0 ? 0 : handle->sector) * kAdxfSectorSize;
    // Past the end of the file (the cursor advances by the whole request even when the last
    // read was shortened) there is nothing left to copy.
    const uint64_t left = start < handle->limit ? handle->limit - start : 0;
    uint64_t length = 0;
    if (sectorCount > 0) {
        length = static_cast<uint64_t>(sectorCount) * kAdxfSectorSize;
        if (length > left) length = left;
        const int64_t next = int64_t{handle->sector} + sectorCount;
        handle->sector = static_cast<int32_t>(next > INT32_MAX ? INT32_MAX : next);
    } else if (sectorCount == 0) {
        length = left;
        handle->sector = ADXF_GetFileSectors(handle);
    }

    uint8_t* to = static_cast<uint8_t*>(destination);
    const uint8_t* block = tlGetMainMemory();
    bool inMemory = block && to >= block && to <= block + kTlMainMemorySize;
    if (translate && !inMemory) {
        // A 32-bit value is a console address: outside the emulated memory it has nowhere
        // to go. Wider values are host pointers and pass through, as the translation does.
        if (reinterpret_cast<uintptr_t>(destination) <= UINT32_MAX) {
            to = static_cast<uint8_t*>(tlToHostAddressChecked(destination, 0));
            inMemory = to != nullptr;
        }
    }
    if (!to) return 1;
    // Into the emulated memory nothing may be written past its end; such a read fails the
    // way a read without data does. A host buffer is the caller's to size.
    const size_t room = inMemory ? static_cast<size_t>(block + kTlMainMemorySize - to) : SIZE_MAX;
    const AdxfPartition* partition = Readable(handle);
    bool read = partition != nullptr && length <= room;
    if (read && length) {
        const uint8_t* held = partition->held[static_cast<size_t>(handle->index)].get();
        if (held != nullptr)
            std::memcpy(to, held + start, static_cast<size_t>(length));
        else
            read = ReadArchive(partition->name, partition->starts[static_cast<size_t>(handle->index)] + start, to,
                               static_cast<uint32_t>(length));
    }
    if (!read && room >= 4) zv::emu::StoreLE32(to, 0xFFFFFFFFu);
    return 1;
}

int ADXF_GetFileSectors(const AdxfFileHandle* handle) {
    if (!handle) return 0;
    return static_cast<int>((uint64_t{handle->size} + kAdxfSectorSize - 1) / kAdxfSectorSize);
}

int ADXF_GetStatus() { return ADXF_STATUS_DONE; }

int ADXF_GetPartitionFileCount(int partitionId) {
    const AdxfPartition* partition = Find(partitionId);
    return partition ? partition->fileCount : 0;
}

int ADXF_ReleasePartitionData(int partitionId) {
    AdxfPartition* partition = Find(partitionId);
    if (!partition) return 0;
    partition->released = true;
    for (auto& bytes : partition->held) bytes.reset();
    return 1;
}

void ADXF_FreeAllPartitions() { g_partitions.clear(); }
