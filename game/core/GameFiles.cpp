/*
 * Loads a data file into emulated memory after checking that its size is known, its address maps
 * to host memory and the bytes fit. Each completed load records under its start address how many
 * bytes arrived. Failures and short reads go into one running count that stays until it is reset.
 */
#include "game/core/GameFiles.h"

#include <map>
#include <new>
#include <string>

#include "game/engine/base/File.h"
#include "game/engine/base/Log.h"
#include "game/hostlink/ResourcePaths.h"

namespace {

int g_readErrors = 0;
std::map<TlConsoleAddress, uint32_t> g_loadedBytes;

int Refuse(const std::string& name, const char* why, TlConsoleAddress address, uint64_t bytes) {
    ++g_readErrors;
    Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR, "LoadGameFile %s: %s (0x%08X, %llu bytes)", name.c_str(), why,
                     address, static_cast<unsigned long long>(bytes));
    return 1;
}

} // namespace

int LoadGameFile(TlConsoleAddress address, const char* name, uint32_t byteCount) {
    const std::string fileName = std::string("data_little\\") + (name != nullptr ? name : "");
    alignas(Quelm::Base::File) unsigned char storage[sizeof(Quelm::Base::File)];
    auto* file = reinterpret_cast<Quelm::Base::File*>(storage);
    GameFileCreate(file);
    if (name == nullptr || !GameFileOpen(file, fileName, Quelm::Base::FILE_MODE_READ)) {
        // The file is released here and at the end of the function, so a new early return needs
        // its own release.
        GameFileRelease(file);
        ++g_readErrors;
        return 1;
    }

    int result = 0;
    const long size = file->GetSize();
    // Only a console address of the memory window may be written: a host pointer or a
    // stray value would make the read land anywhere.
    const bool inWindow = address >= kTlConsoleMemoryBase && address <= kTlConsoleMemoryEnd;
    uint8_t* target =
        inWindow ? static_cast<uint8_t*>(tlToHostAddressChecked(static_cast<uintptr_t>(address), 0)) : nullptr;
    const uint64_t room = target != nullptr ? tlHostBytesAvailable(target) : 0;
    // An unknown size counts as 0 here, so the cast cannot turn a negative number into a huge one;
    // the load is refused just below.
    const uint64_t wanted = byteCount != 0 ? byteCount : static_cast<uint64_t>(size < 0 ? 0 : size);
    if (size < 0) {
        result = Refuse(fileName, "size unknown", address, 0);
    } else if (target == nullptr) {
        result = Refuse(fileName, "address outside emulated memory", address, wanted);
    } else if (wanted > room) {
        result = Refuse(fileName, "does not fit the room at its address", address, wanted);
    } else {
        // A file shorter than the count is read as far as it goes; what lies beyond keeps
        // its old bytes, so the short read is reported.
        const uint64_t available = static_cast<uint64_t>(size);
        // With a count of 4096 and a file of 1000 bytes, 1000 are read, the shortfall is logged
        // and counted, and the result is still 0.
        const uint32_t toRead = static_cast<uint32_t>(wanted < available ? wanted : available);
        uint32_t got = 0;
        if (toRead > 0) GameFileRead(file, target, toRead, &got);
        // A later load to the same address replaces this entry, while a refused one leaves it in
        // place.
        g_loadedBytes[address] = got;
        if (got < wanted) {
            ++g_readErrors;
            Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR, "LoadGameFile %s: read %u of %llu bytes", fileName.c_str(),
                             got, static_cast<unsigned long long>(wanted));
        }
    }
    GameFileRelease(file);
    return result;
}

uint32_t GetLoadedGameFileBytes(TlConsoleAddress address) {
    // The lookup is by start address: an address inside an image gives 0 unless a load began
    // there.
    auto it = g_loadedBytes.find(address);
    return it != g_loadedBytes.end() ? it->second : 0;
}

int GetGameFileReadErrors() { return g_readErrors; }

void ResetGameFileReadErrors() { g_readErrors = 0; }
