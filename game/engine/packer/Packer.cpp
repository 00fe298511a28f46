/*
 * Drives one current archive and feeds it files, folders and filters. Opening an archive replaces
 * the current one, while adding a file creates an empty one if none exists; saving and extracting
 * then work on whatever is current and fail without it. Adding a folder becomes a recursive walk
 * that derives each stored key from the folder's path. The filter chain is separate from that
 * state: it hands back bytes that still belong to a filter, so a run must be paired with a
 * release.
 */
#include "game/engine/packer/Packer.h"

#include "game/engine/base/Path.h"

namespace Quelm::Packer {
namespace {

std::string StripTrailingSeparator(std::string path) {
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

} // namespace

PackerImpl* CreatePacker() { return new PackerImpl(); }

void DestroyPacker(PackerImpl* packer) { delete packer; }

PackerImpl::~PackerImpl() { delete pak_; }

PakFile* PackerImpl::OpenPak(const char* path) {
    if (!path || !*path) return nullptr;
    // The previous archive is deleted before the new one loads, so pointers from an earlier open
    // or GetPak die here, even if the load then fails.
    ClosePak(pak_);
    pak_ = new PakFile();
    pak_->Load(this, path, loadMode_);
    return pak_;
}

PakFile* PackerImpl::OpenPak(const uint8_t* data, int length) {
    if (!data || length <= 0) return nullptr;
    ClosePak(pak_);
    pak_ = new PakFile();
    pak_->SetLoadMode(loadMode_);
    pak_->LoadFromMemory(this, data, length);
    return pak_;
}

void PackerImpl::ClosePak(PakFile* archive) {
    if (!archive) return;
    // Clearing the member first keeps the destructor from deleting the archive again. An archive
    // other than the current one is deleted too, and the current one stays.
    if (archive == pak_) pak_ = nullptr;
    delete archive;
}

void PackerImpl::AddFile(const char* path) {
    if (!path || !*path) return;
    if (!pak_) pak_ = new PakFile();
    pak_->AddFile(Base::GetFileName(path, true), path);
}

void PackerImpl::AddFiles(const char** paths, int count) {
    if (!paths) return;
    for (int i = 0; i < count; ++i) AddFile(paths[i]);
}

void PackerImpl::AddDirectory(const char* directory, int flags) {
    if (!directory || !*directory) return;
    const std::string folder = StripTrailingSeparator(Base::NormalizePath(directory));
    Base::DirectoryListing listing;
    Base::DirectoryListing::Read(folder, &listing);
    AddListing(folder, listing, flags, Base::GetFileAttributes);
}

void PackerImpl::AddListing(const std::string& directory, const Base::DirectoryListing& listing, int flags,
                            const AttributeQuery& attributes) {
    if (directory.empty() || (listing.files.empty() && listing.subdirectories.empty())) return;
    const std::string folder = StripTrailingSeparator(Base::NormalizePath(directory));
    // Keys start below the folder's parent, so packing "a/b" stores "b/...". A folder
    // without a parent keeps its whole path.
    std::string base;
    if (folder.find('/') != std::string::npos) base = Base::GetDirectory(folder);
    AddListed(folder, listing, base, flags, attributes);
}

void PackerImpl::AddListed(const std::string& directory, const Base::DirectoryListing& listing, const std::string& base,
                           int flags, const AttributeQuery& attributes) {
    const bool takeHidden = (flags & PACK_HIDDEN) != 0;
    const auto hidden = [&](const std::string& path) {
        // Without an attribute query nothing counts as hidden.
        return attributes && (attributes(path) & Base::FILE_ATTRIBUTE_HIDDEN) != 0;
    };
    std::string prefix = directory;
    if (!base.empty()) {
        // The base is passed down the walk unchanged, so with top folder "a/b" a file in "a/b/c"
        // is keyed under "b/c". A subfolder path that doesn't contain the base keeps its whole
        // path as prefix.
        const size_t at = directory.find(base);
        if (at != std::string::npos) prefix = directory.substr(at + base.size());
    }

    for (const auto& file : listing.files) {
        const std::string full = Base::NormalizePath(directory + "/" + file.name);
        if (!takeHidden && hidden(full)) continue;
        if (!pak_) pak_ = new PakFile();
        pak_->AddFile(prefix + "/" + file.name, full);
    }
    if (!(flags & PACK_RECURSE)) return;
    for (const auto& sub : listing.subdirectories) {
        const std::string subFolder = StripTrailingSeparator(Base::NormalizePath(sub.name));
        // Skipping a hidden folder drops its whole subtree, including files that are not hidden
        // themselves.
        if (!takeHidden && hidden(subFolder)) continue;
        // A listing that came with the subfolder is used as it is; otherwise the folder is read
        // from disk when the walk reaches it.
        if (sub.listing) {
            AddListed(subFolder, *sub.listing, base, flags, attributes);
        } else {
            Base::DirectoryListing read;
            Base::DirectoryListing::Read(subFolder, &read);
            AddListed(subFolder, read, base, flags, attributes);
        }
    }
}

bool PackerImpl::Save(const char* path) {
    if (!path || !pak_) return false;
    return pak_->Save(this, path);
}

bool PackerImpl::Extract(const char* directory) {
    if (!directory || !pak_) return false;
    return pak_->Extract(directory);
}

void PackerImpl::PushFilter(IPakFilter* filter) {
    if (filter) filters_.push_back(filter);
}

void PackerImpl::PopFilter() {
    if (!filters_.empty()) filters_.pop_back();
}

PackerImpl::Filtered PackerImpl::RunFilters(const uint8_t* data, int length) const {
    // With no producer, ReleaseFiltered does nothing, so the caller's own input is left alone when
    // no filter takes part.
    Filtered current{data, length, nullptr};
    for (IPakFilter* filter : filters_) {
        uint8_t* out = nullptr;
        int outLength = 0;
        // A filter that answers false is passed over, and the next one gets the same bytes.
        if (!filter->Process(&out, &outLength, current.data, current.length)) continue;
        // The earlier output was this filter's input; it can go now that it is consumed.
        IPakFilter* earlier = current.producer;
        current = Filtered{out, (out && outLength > 0) ? outLength : 0, filter};
        // Release doesn't say which output it means, so a filter that has just consumed its own
        // output, as when pushed twice in a row, is not released here: that could drop the new
        // bytes as well.
        if (earlier && earlier != filter) earlier->Release();
    }
    return current;
}

void PackerImpl::ReleaseFiltered(const Filtered& filtered) {
    if (filtered.producer) filtered.producer->Release();
}

} // namespace Quelm::Packer
