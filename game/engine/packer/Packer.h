#pragma once
// The archive tool: opens, builds, saves and extracts PAK archives and can pass whole
// archives through a chain of byte filters.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/engine/base/DirectoryListing.h"

#include "game/engine/packer/PakFile.h"

namespace Quelm::Packer {

class IPacker {
public:
    virtual ~IPacker() = default;
    virtual PakFile* OpenPak(const char* path) = 0;
    virtual PakFile* OpenPak(const uint8_t* data, int length) = 0;
    virtual void ClosePak(PakFile* archive) = 0;
    virtual void AddFile(const char* path) = 0;
    virtual void AddDirectory(const char* directory, int flags) = 0;
    virtual void AddFiles(const char** paths, int count) = 0;
    virtual bool Save(const char* path) = 0;
    virtual bool Extract(const char* directory) = 0;
    virtual void PushFilter(IPakFilter* filter) = 0;
    virtual void PopFilter() = 0;
    virtual int GetFilterCount() = 0;
    virtual void SetLoadMode(int mode) = 0;
};

// AddDirectory flags.
constexpr int PACK_HIDDEN = 1;  // also take hidden files and folders
constexpr int PACK_RECURSE = 2; // descend into subfolders

class PackerImpl : public IPacker {
public:
    // Bytes on their way through the filter chain, and the filter whose output they are
    // (null when no filter produced anything and they are still the caller's input).
    struct Filtered {
        const uint8_t* data = nullptr;
        int length = 0;
        IPakFilter* producer = nullptr;
    };

    PackerImpl() = default;
    // Deletes the current archive; the filters belong to whoever pushed them.
    ~PackerImpl() override;
    PackerImpl(const PackerImpl&) = delete;
    PackerImpl& operator=(const PackerImpl&) = delete;

    // A null or empty path gives null and changes nothing; otherwise the current archive is
    // replaced by one loaded from path with the tool's load mode, which is returned (empty
    // when the file cannot be read or is damaged).
    PakFile* OpenPak(const char* path) override;
    PakFile* OpenPak(const uint8_t* data, int length) override;
    void ClosePak(PakFile* archive) override;
    // Adds the file under its bare file name with extension.
    void AddFile(const char* path) override;
    void AddDirectory(const char* directory, int flags) override;
    void AddFiles(const char** paths, int count) override;
    bool Save(const char* path) override;
    bool Extract(const char* directory) override;
    void PushFilter(IPakFilter* filter) override;
    void PopFilter() override;
    int GetFilterCount() override { return static_cast<int>(filters_.size()); }
    void SetLoadMode(int mode) override { loadMode_ = mode; }

    int GetLoadMode() const { return loadMode_; }
    PakFile* GetPak() const { return pak_; }

    using AttributeQuery = std::function<uint32_t(const std::string& path)>;
    // The walk of AddDirectory over a listing already read: files whose attributes carry
    // the hidden bit are skipped unless flags has PACK_HIDDEN; subfolders (named by full
    // path) are walked with PACK_RECURSE. Keys are relative to directory's parent folder.
    void AddListing(const std::string& directory, const Base::DirectoryListing& listing, int flags,
                    const AttributeQuery& attributes);

    // Passes bytes through the filters in push order. Each output stays valid until the
    // next filter has produced its own; the caller releases the last with ReleaseFiltered.
    Filtered RunFilters(const uint8_t* data, int length) const;
    static void ReleaseFiltered(const Filtered& filtered);

private:
    void AddListed(const std::string& directory, const Base::DirectoryListing& listing, const std::string& base,
                   int flags, const AttributeQuery& attributes);

    PakFile* pak_ = nullptr;
    std::vector<IPakFilter*> filters_;
    int loadMode_ = PAK_LOAD_WHOLE;
};

PackerImpl* CreatePacker();
void DestroyPacker(PackerImpl* packer);

} // namespace Quelm::Packer
