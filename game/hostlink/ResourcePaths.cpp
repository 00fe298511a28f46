#include "game/hostlink/ResourcePaths.h"

#include <filesystem>
#include <mutex>
#include <new>
#include <system_error>
#include <utility>
#include <vector>

#include "game/engine/base/Log.h"
#include "game/engine/base/Package.h"
#include "game/engine/base/Path.h"
#include "game/engine/packer/PackagePAK.h"
#include "platform/foundation/Paths.h"

namespace {

// No package files ship on this platform: every resource comes from the data folder.
const std::vector<std::string> kPackageFiles;

std::string ResolveName(const std::string& name) { return Quelm::Base::NormalizePath(Quelm::Base::ToLower(name)); }

bool OpenLogged(Quelm::Base::File* file, const std::string& path, int mode) {
    if (file && file->Open(path, mode)) return true;
    Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR, "File %s not exists.", path.c_str());
    return false;
}

// The bundle's resource folder, asked of the main bundle once and kept. A string rather than
// a fixed buffer: a fixed one would cut a long folder short and send every read elsewhere.
struct ResourceFolder {
    std::mutex lock;
    std::string path;
    bool known = false;
};

ResourceFolder& TheResourceFolder() {
    static ResourceFolder* folder = new ResourceFolder();
    return *folder;
}

// The save file whose failure to open was last shown.
struct SaveFault {
    std::mutex lock;
    std::string path;
};

SaveFault& TheSaveFault() {
    static SaveFault* fault = new SaveFault();
    return *fault;
}

} // namespace

std::string GetResourcePath(const std::string& name) {
    if (Quelm::Base::HasPackages()) return Quelm::Base::NormalizePath("data/" + name);
    ResourceFolder& folder = TheResourceFolder();
    std::lock_guard<std::mutex> guard(folder.lock);
    if (!folder.known) {
        folder.path = zvp::Paths::BundleResourceDir();
        folder.known = true;
    }
    return folder.path + "/data/" + name;
}

void ResetResourcePathCache() {
    ResourceFolder& folder = TheResourceFolder();
    std::lock_guard<std::mutex> guard(folder.lock);
    folder.path.clear();
    folder.known = false;
}

std::string GetDocumentPath(const std::string& name) { return zvp::Paths::DocumentsDir() + "/" + name; }

void MountPackages() {
    for (const std::string& name : kPackageFiles) {
        if (Quelm::Base::FileExists(name)) {
            Quelm::Base::MountPackage(new Quelm::Packer::PackagePAK(name));
        } else {
            Quelm::Base::Log("Zipvane", Quelm::Base::LOG_ERROR, "Package file not found!!! %s", name.c_str());
        }
    }
}

void UnmountPackages() { Quelm::Base::UnmountAllPackages(); }

void GameFileCreate(Quelm::Base::File* file) {
    if (file) new (file) Quelm::Base::File();
}

void GameFileRelease(Quelm::Base::File* file) {
    if (file) file->~File();
}

bool GameFileOpen(Quelm::Base::File* file, const std::string& name, int mode) {
    return OpenLogged(file, GetResourcePath(ResolveName(name)), mode);
}

bool GameFileRead(Quelm::Base::File* file, void* buffer, uint32_t length, uint32_t* count) {
    if (!file) {
        if (count) *count = 0;
        return false;
    }
    return file->Read(buffer, length, count) != 0;
}

bool GameFileReadAll(const std::string& name, std::vector<uint8_t>* out) {
    alignas(Quelm::Base::File) unsigned char storage[sizeof(Quelm::Base::File)];
    auto* file = reinterpret_cast<Quelm::Base::File*>(storage);
    GameFileCreate(file);
    bool ok = false;
    if (GameFileOpen(file, name, Quelm::Base::FILE_MODE_READ)) {
        const long size = file->GetSize();
        if (size >= 0 && size <= 0x7FFFFFD0) {
            out->resize(size_t(size));
            uint32_t got = 0;
            ok = size == 0 || (GameFileRead(file, out->data(), uint32_t(size), &got) && got == uint32_t(size));
        }
    }
    GameFileRelease(file);
    return ok;
}

bool SaveFileOpen(Quelm::Base::File* file, const std::string& name, int mode) {
    const std::string path = GetDocumentPath(ResolveName(name));
    // A save file that is not there yet (every first start looks) is a fact of a normal run,
    // which the host need not show; one that is there but does not open, or cannot be
    // created or written, is a fault.
    std::error_code ec;
    if (mode == Quelm::Base::FILE_MODE_READ && !std::filesystem::exists(path, ec)) {
        Quelm::Base::LogFactScope fact;
        return OpenLogged(file, path, mode);
    }
    // The game's load retries a save that will not open a score of times in a second; the
    // user is told of the fault once, and the same fault again on the same file is a fact
    // until that file opens or another one fails.
    SaveFault& fault = TheSaveFault();
    std::unique_lock<std::mutex> guard(fault.lock);
    const bool again = fault.path == path;
    guard.unlock();
    bool opened;
    if (again) {
        Quelm::Base::LogFactScope repeat;
        opened = OpenLogged(file, path, mode);
    } else {
        opened = OpenLogged(file, path, mode);
    }
    guard.lock();
    if (opened) {
        if (fault.path == path) fault.path.clear();
    } else {
        fault.path = path;
    }
    return opened;
}

void SaveFileRelease(Quelm::Base::File* file) { GameFileRelease(file); }

void MemoryFileCreate(Quelm::Base::MemoryFile* memoryFile) {
    if (memoryFile) new (memoryFile) Quelm::Base::MemoryFile();
}

void MemoryFileRelease(Quelm::Base::MemoryFile* memoryFile) {
    if (memoryFile) memoryFile->~MemoryFile();
}

int MemoryFileLoad(Quelm::Base::MemoryFile* memoryFile, const std::string& name) {
    if (memoryFile) memoryFile->Load(GetResourcePath(ResolveName(name)));
    return 1;
}

bool ReadTableFile(const char* name, std::vector<uint8_t>* out) {
    if (GameFileReadAll(name, out)) return true;
    Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR, "table file \"%s\" missing", name);
    return false;
}

bool LoadTableFile(const char* name, bool (*set)(std::vector<uint8_t> bytes, std::vector<std::string>* errors)) {
    std::vector<uint8_t> bytes;
    if (!ReadTableFile(name, &bytes)) return false;
    std::vector<std::string> errors;
    if (set(std::move(bytes), &errors)) return true;
    Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR, "table file \"%s\": %s", name,
                     errors.empty() ? "unreadable" : errors[0].c_str());
    return false;
}
