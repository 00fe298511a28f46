// AFS archives registered as a file partition: the table read, then every listed file
// (the first few hundred of a long table) opened and read whole and sector by sector into
// a host buffer of the file's size.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/emulation/storage/Adxf.h"
#include "platform/foundation/Paths.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

void ReadFile(int partition, int index) {
    AdxfFileHandle* handle = ADXF_OpenFile(partition, index);
    ZV_FUZZ_CHECK(handle != nullptr);
    // A file without bytes marks the failure in the destination's first word.
    std::vector<uint8_t> buffer(std::max<size_t>(handle->size, 4));
    ADXF_ReadNw32(handle, 0, buffer.data(), 0);
    ADXF_CloseFile(handle);

    handle = ADXF_OpenFile(partition, index);
    const int sectors = std::min(ADXF_GetFileSectors(handle), 64);
    std::vector<uint8_t> sector(kAdxfSectorSize);
    for (int s = 0; s <= sectors; ++s) ADXF_ReadNw32(handle, 1, sector.data(), 0);
    ADXF_CloseFile(handle);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool folders = [] {
        zvp::Paths::SetBundleResourceDir(zvfuzz::ScratchFolder() + "/bundle");
        zvp::Paths::SetDocumentsDir(zvfuzz::ScratchFolder() + "/documents");
        return true;
    }();
    (void)folders;
    zvfuzz::WriteInput(zvfuzz::ScratchFolder() + "/bundle/data/fuzz.afs", data, size);
    ADXF_LoadPartition(0, "FUZZ.AFS", nullptr, 0);
    const int count = ADXF_GetPartitionFileCount(0);
    ZV_FUZZ_CHECK(count >= 0 && static_cast<uint64_t>(count) <= size / 8);
    for (int i = 0; i < std::min(count, 256); ++i) ReadFile(0, i);
    if (count > 256) ReadFile(0, count - 1);
    ZV_FUZZ_CHECK(ADXF_OpenFile(0, count) == nullptr);
    ADXF_FreeAllPartitions();
    return 0;
}
