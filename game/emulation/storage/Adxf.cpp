#include "game/emulation/storage/Adxf.h"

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

struct AdxfPartition {
    std::string name;
    std::unique_ptr<uint8_t[]> bytes;
    uint32_t size = 0;
    int32_t fileCount = 0;
    // Kept as offsets into the bytes, so that a released partition leaves nothing dangling.
    std::vector<uint32_t> starts;
    std::vector<uint32_t> sizes;
};

std::map<int, AdxfPartition> g_partitions;

void LoadArchive(AdxfPartition* partition) {
    alignas(Quelm::Base::File) unsigned char storage[sizeof(Quelm::Base::File)];
    auto* file = reinterpret_cast<Quelm::Base::File*>(storage);
    GameFileCreate(file);
    if (GameFileOpen(file, partition->name, Quelm::Base::FILE_MODE_READ)) {
        const long size = file->GetSize();
        if (size >= 0 && static_cast<unsigned long>(size) <= UINT32_MAX) {
            std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[size > 0 ? size : 1]);
            uint32_t got = 0;
            if (bytes && GameFileRead(file, bytes.get(), static_cast<uint32_t>(size), &got) &&
                got == static_cast<uint32_t>(size)) {
                partition->bytes = std::move(bytes);
                partition->size = static_cast<uint32_t>(size);
            } else {
                Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR, "AFS %s: read %u of %ld bytes.", partition->name.c_str(),
                                 got, size);
            }
        }
        file->Close();
    }
    GameFileRelease(file);
    if (!partition->bytes) return;

    // The table must lie inside the archive, and so must every file it lists: a file that
    // does not is kept in the count with no bytes, so that reading it reports the failure.
    const uint32_t size = partition->size;
    const uint64_t count = size >= 8 ? zv::emu::LoadLE32(partition->bytes.get() + 4) : 0;
    if (size < 8 || count > (size - 8) / 8 || count > INT32_MAX) {
        Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR, "AFS %s: file table does not fit in %u bytes.",
                         partition->name.c_str(), size);
        partition->bytes.reset();
        partition->size = 0;
        return;
    }
    partition->fileCount = static_cast<int32_t>(count);
    partition->starts.resize(count);
    partition->sizes.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t start = zv::emu::LoadLE32(partition->bytes.get() + 8 + 8 * i);
        const uint32_t length = zv::emu::LoadLE32(partition->bytes.get() + 12 + 8 * i);
        if (uint64_t{start} + length > size) {
            Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR, "AFS %s: file %u (%u bytes at %u) lies outside the archive.",
                             partition->name.c_str(), i, length, start);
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

} // namespace

int ADXF_LoadPartition(int partitionId, const char* archiveName, void* /*workArea*/, int /*fileCount*/) {
    const std::string name = archiveName ? archiveName : "";
    if (AdxfPartition* existing = Find(partitionId)) {
        if (existing->name == name && existing->bytes) return 0;
        g_partitions.erase(partitionId);
    }
    AdxfPartition partition;
    partition.name = name;
    LoadArchive(&partition);
    g_partitions[partitionId] = std::move(partition);
    return 0;
}

AdxfFileHandle* ADXF_OpenFile(int partitionId, int index) {
    AdxfPartition* partition = Find(partitionId);
    if (!partition || index < 0 || index >= partition->fileCount) return nullptr;
    auto* handle = new AdxfFileHandle;
    handle->size = partition->sizes[index];
    handle->sector = 0;
    const uint32_t start = partition->starts[index];
    handle->data = (partition->bytes && start != UINT32_MAX) ? partition->bytes.get() + start : nullptr;
    handle->limit = handle->size;
    return handle;
}

void ADXF_CloseFile(AdxfFileHandle* handle) { delete handle; }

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
    if (!handle->data || length > room) {
        if (room >= 4) zv::emu::StoreLE32(to, 0xFFFFFFFFu);
        return 1;
    }
    if (length) std::memcpy(to, handle->data + start, static_cast<size_t>(length));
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
    partition->bytes.reset();
    partition->size = 0;
    return 1;
}

void ADXF_FreeAllPartitions() { g_partitions.clear(); }
