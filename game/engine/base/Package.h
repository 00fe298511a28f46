#pragma once
// The package layer: files read out of mounted packages. The file object asks the mounted
// packages first whenever it opens for reading. Package kinds (a streamed PAK archive, ...)
// derive from PackageFile and are handed to MountPackage, which owns them from then on.
#include <cstdint>
#include <string>
#include <vector>

namespace Quelm::Base {

class PackageFile;

// One open file inside a package. The entry belongs to its package: closing it through
// the package deletes it.
struct PackageEntry {
    uint32_t size = 0;
    uint32_t dataOffset = 0; // absolute offset of the entry's bytes in the package file
    uint32_t position = 0;
    PackageFile* owner = nullptr;
    std::string name;

    // Each forwards to the owner with this entry; without an owner they answer 0 (IsEof true).
    int Close();
    int Read(void* buffer, uint32_t length, uint32_t* readCount);
    int Seek(long offset, int whence);
    long Tell();
    bool IsEof();
    long GetSize();
};

class PackageFile {
public:
    explicit PackageFile(const std::string& name = std::string()) : name_(name) {}
    virtual ~PackageFile() = default;
    PackageFile(const PackageFile&) = delete;
    PackageFile& operator=(const PackageFile&) = delete;

    // Null when the package does not hold the name.
    virtual PackageEntry* Open(const std::string& name) = 0;
    virtual int Close(PackageEntry* entry);
    virtual int Read(PackageEntry* entry, void* buffer, uint32_t length, uint32_t* readCount);
    virtual int Seek(PackageEntry* entry, long offset, int whence);
    virtual long Tell(PackageEntry* entry) = 0;
    virtual bool IsEof(PackageEntry* entry) = 0;
    virtual long GetSize(PackageEntry* entry) = 0;

    const std::string& GetName() const { return name_; }

protected:
    std::string name_;
};

// The mounted packages in mount order; owns them. One instance at most, made by the first
// mount and deleted by UnmountAllPackages.
class PackageManager {
public:
    PackageManager() = default;
    virtual ~PackageManager();
    PackageManager(const PackageManager&) = delete;
    PackageManager& operator=(const PackageManager&) = delete;

    void Add(PackageFile* package) { packages_.push_back(package); }
    const std::vector<PackageFile*>& GetPackages() const { return packages_; }

private:
    std::vector<PackageFile*> packages_;
};

// 0 for null; otherwise the manager takes the package and 1 is returned.
int MountPackage(PackageFile* package);
// A manager exists and holds at least one package.
bool HasPackages();
// Deletes the manager with every package; returns 1.
int UnmountAllPackages();
// The first mounted package (in mount order) that opens path serves it; null when none
// does or nothing is mounted (no manager is created by asking).
PackageEntry* OpenPackageEntry(const std::string& path);

} // namespace Quelm::Base
