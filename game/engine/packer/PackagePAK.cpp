#include "game/engine/packer/PackagePAK.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "game/engine/base/File.h"
#include "game/engine/packer/Packer.h"
#include "game/engine/packer/PakFile.h"

namespace Quelm::Packer {

PackagePAK::PackagePAK(const std::string& path)
    : Base::PackageFile(path), tool_(CreatePacker()), file_(new Base::File()) {
    tool_->SetLoadMode(PAK_LOAD_STREAMED);
    archive_ = tool_->OpenPak(path.c_str());
    file_->Open(path, Base::FILE_MODE_READ);
}

PackagePAK::~PackagePAK() {
    for (Base::PackageEntry* entry : entries_) delete entry;
    entries_.clear();
    delete file_;
    DestroyPacker(tool_);
}

Base::PackageEntry* PackagePAK::Open(const std::string& name) {
    PakEntryInfo info;
    if (!archive_ || !archive_->FindEntry(name.c_str(), &info)) return nullptr;
    auto* entry = new Base::PackageEntry();
    entry->size = info.size;
    entry->dataOffset = info.stored; // a streamed open keeps the offset here
    entry->position = 0;
    entry->owner = this;
    entry->name = name;
    entries_.push_back(entry);
    return entry;
}

int PackagePAK::Close(Base::PackageEntry* entry) {
    auto found = std::find(entries_.begin(), entries_.end(), entry);
    if (found != entries_.end()) {
        entries_.erase(found);
        delete entry;
    }
    return 1;
}

int PackagePAK::Read(Base::PackageEntry* entry, void* buffer, uint32_t length, uint32_t* readCount) {
    if (readCount) *readCount = 0;
    if (!entry) return 0;
    uint32_t want = 0;
    if (entry->position < entry->size) want = std::min<uint32_t>(length, entry->size - entry->position);
    uint32_t got = 0;
    if (want && buffer) {
        // Entries share the archive file, so every read finds its own place first.
        const uint64_t at = uint64_t(entry->dataOffset) + entry->position;
        if (at <= uint64_t(std::numeric_limits<long>::max()) && file_->Seek(static_cast<long>(at), 0)) {
            file_->Read(buffer, want, &got);
        }
    }
    // Only what arrived counts: an archive cut short since it was mounted must not pass off
    // untouched buffer bytes as entry data.
    entry->position += got;
    if (readCount) *readCount = got;
    return 1;
}

int PackagePAK::Seek(Base::PackageEntry* entry, long offset, int whence) {
    if (!entry) return 0;
    int64_t target;
    switch (whence) {
    case 0: target = offset; break;
    case 1: target = int64_t(entry->position) + offset; break;
    case 2: target = int64_t(entry->size) + offset; break;
    default: return 1;
    }
    // Before the start, or beyond what a position holds, is refused as stdio refuses it,
    // instead of wrapping round to a huge position and answering success.
    if (target < 0 || target > int64_t(std::numeric_limits<uint32_t>::max())) return 0;
    entry->position = static_cast<uint32_t>(target);
    return 1;
}

long PackagePAK::Tell(Base::PackageEntry* entry) { return entry ? static_cast<long>(entry->position) : 0; }

bool PackagePAK::IsEof(Base::PackageEntry* entry) { return entry ? entry->position >= entry->size : true; }

long PackagePAK::GetSize(Base::PackageEntry* entry) { return entry ? static_cast<long>(entry->size) : 0; }

} // namespace Quelm::Packer
