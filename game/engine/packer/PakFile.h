#pragma once
// The engine's ".pak" archive in memory: a tagged header, a table of named entries and the
// entries' bytes one after another. Opened whole (every entry's bytes in memory) or
// streamed (only the table, with each entry's absolute offset in the file).
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

namespace Quelm::Packer {

class PackerImpl;

// Load modes of an archive and of the archive tool.
constexpr int PAK_LOAD_STREAMED = 0;
constexpr int PAK_LOAD_WHOLE = 1;

struct PakEntry {
    std::string key;
    std::string path;
    uint32_t size = 0;
    // The stored size; after a streamed open, the entry's absolute offset in the archive.
    uint32_t stored = 0;
    uint8_t* data = nullptr; // owned by the archive; null after a streamed open
};

// What FindEntry hands out: a copy of the entry's fields (data still belongs to the archive).
struct PakEntryInfo {
    std::string key;
    std::string path;
    uint32_t size = 0;
    uint32_t stored = 0;
    uint8_t* data = nullptr;
};

// A byte filter the archive tool may hold in a chain; whole archives pass through it when
// they are loaded from memory or saved. Output stays the filter's until Release.
class IPakFilter {
public:
    virtual ~IPakFilter() = default;
    // True when the filter produced output (which then replaces the input).
    virtual bool Process(uint8_t** outData, int* outLength, const uint8_t* data, int length) = 0;
    // Frees the output produced last.
    virtual void Release() = 0;
};

class IPakFile {
public:
    virtual ~IPakFile() = default;
    virtual uint32_t GetEntryCount() const = 0;
    virtual uint32_t GetDataSize() const = 0;
    virtual uint32_t GetStoredSize() const = 0;
    virtual uint32_t GetHeaderWord3() const = 0;
    virtual bool FindEntry(const char* name, PakEntryInfo* out) const = 0;
    virtual size_t ListNames(std::list<std::string>* out) const = 0;
};

class PakFile : public IPakFile {
public:
    struct DataBlock {
        uint32_t length = 0; // in streamed mode the entry's offset
        uint8_t* data = nullptr;
    };

    PakFile() = default;
    ~PakFile() override;
    PakFile(const PakFile&) = delete;
    PakFile& operator=(const PakFile&) = delete;

    // Fills the archive from the file at path. A file that cannot be opened leaves it
    // empty; so does a damaged one (truncated, a table or entries reaching past the end,
    // counts that cannot fit): false then, and nothing of it is kept.
    bool Load(PackerImpl* tool, const std::string& path, int loadMode);
    // Parses an archive held in memory after passing it through the tool's filters.
    // Nothing for null data or length <= 0 (false). Same failures as Load.
    bool LoadFromMemory(PackerImpl* tool, const uint8_t* data, int length);
    // Appends the file at sourcePath (mounted packages first) under key. Nothing for an
    // empty key or path, or an unreadable source (false).
    bool AddFile(const std::string& key, const std::string& sourcePath);
    // Writes the archive, through the tool's filters when it holds any. False when it cannot
    // be written, or when the archive holds offsets instead of bytes (a streamed open).
    bool Save(PackerImpl* tool, const std::string& path) const;
    // Writes every entry under directory/<entry path>. Folders are not created on this
    // platform. False when any entry could not be written or would land outside directory.
    bool Extract(const std::string& directory) const;

    uint32_t GetEntryCount() const override { return header_[0]; }
    uint32_t GetDataSize() const override { return header_[1]; }
    uint32_t GetStoredSize() const override { return header_[2]; }
    uint32_t GetHeaderWord3() const override { return header_[3]; }
    bool FindEntry(const char* name, PakEntryInfo* out) const override;
    size_t ListNames(std::list<std::string>* out) const override;

    uint32_t GetHeaderWord(int index) const { return (index >= 0 && index < 5) ? header_[index] : 0; }
    const std::vector<PakEntry>& GetEntries() const { return entries_; }
    const std::vector<DataBlock>& GetDataBlocks() const { return blocks_; }
    const std::string& GetTag() const { return tag_; }
    int GetLoadMode() const { return loadMode_; }
    void SetLoadMode(int mode) { loadMode_ = mode; }

    // The lookup key FindEntry builds from a name: lower case, '\\' separators, runs of
    // separators collapsed.
    static std::string LookupKey(const std::string& name);

private:
    void Clear();
    // Takes over a parsed table (and the entry bytes it owns).
    void Adopt(const std::string& tag, const uint32_t (&header)[5], std::vector<PakEntry> entries);

    std::vector<DataBlock> blocks_;
    std::map<std::string, PakEntryInfo> map_;
    uint32_t header_[5] = {0, 0, 0, 0, 0};
    std::vector<PakEntry> entries_;
    int loadMode_ = PAK_LOAD_WHOLE;
    std::string tag_;
};

} // namespace Quelm::Packer
