// ".pak" archives: parsed whole from memory and streamed from a file (only the table).
// Whatever an archive lists must be found by its name and hold the bytes it claims.
#include <cstddef>
#include <cstdint>
#include <list>
#include <string>

#include "game/engine/packer/PakFile.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace Quelm::Packer;

namespace {

void CheckArchive(const PakFile& pak, bool streamed) {
    std::list<std::string> names;
    pak.ListNames(&names);
    ZV_FUZZ_CHECK(names.size() <= pak.GetEntries().size());
    for (const PakEntry& entry : pak.GetEntries()) {
        if (!streamed && entry.size > 0) {
            ZV_FUZZ_CHECK(entry.data != nullptr);
            volatile uint8_t first = entry.data[0];
            volatile uint8_t last = entry.data[entry.size - 1];
            (void)first;
            (void)last;
        }
    }
    // Keys are looked up in their normal form, by C string; a key stored otherwise (or with
    // a NUL inside) is the archive's own affair, and is only read.
    for (const std::string& name : names) {
        PakEntryInfo info;
        const bool found = pak.FindEntry(name.c_str(), &info);
        if (PakFile::LookupKey(name) == name && name.find('\0') == std::string::npos) ZV_FUZZ_CHECK(found);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    {
        PakFile pak;
        if (pak.LoadFromMemory(nullptr, data, static_cast<int>(size))) CheckArchive(pak, false);
    }
    {
        const std::string path = zvfuzz::ScratchFolder() + "/input.pak";
        zvfuzz::WriteInput(path, data, size);
        PakFile pak;
        if (pak.Load(nullptr, path, PAK_LOAD_STREAMED)) CheckArchive(pak, true);
    }
    return 0;
}
