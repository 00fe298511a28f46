#pragma once
// A package backed by a streamed PAK archive: only the table is read when it is made, and
// each open entry reads its bytes from the archive file on demand.
#include <string>
#include <vector>

#include "game/engine/base/Package.h"

namespace Quelm::Base {
class File;
}

namespace Quelm::Packer {

class PackerImpl;
class PakFile;

class PackagePAK : public Base::PackageFile {
public:
    // Opens the archive's table (streamed) and the archive file itself for reading. An
    // archive that cannot be read holds no entries and answers every Open with null.
    explicit PackagePAK(const std::string& path);
    ~PackagePAK() override;

    // Looked up as the archive stores names: lower case with '\\' separators.
    Base::PackageEntry* Open(const std::string& name) override;
    // Deletes the entry; one this package did not open is ignored. Answers 1.
    int Close(Base::PackageEntry* entry) override;
    // Reads at most the bytes left in the entry; the count says how many arrived.
    int Read(Base::PackageEntry* entry, void* buffer, uint32_t length, uint32_t* readCount) override;
    // whence 0 start, 1 current, 2 end (others leave the position). The position may go past
    // the end, never below 0.
    int Seek(Base::PackageEntry* entry, long offset, int whence) override;
    long Tell(Base::PackageEntry* entry) override;
    bool IsEof(Base::PackageEntry* entry) override;
    long GetSize(Base::PackageEntry* entry) override;

    PakFile* GetArchive() const { return archive_; }
    size_t GetOpenEntryCount() const { return entries_.size(); }

private:
    PackerImpl* tool_;
    PakFile* archive_ = nullptr;
    Base::File* file_;
    std::vector<Base::PackageEntry*> entries_;
};

} // namespace Quelm::Packer
