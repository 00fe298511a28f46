#include "game/engine/packer/PakFile.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "game/engine/base/DirectoryListing.h"
#include "game/engine/base/File.h"
#include "game/engine/base/MemoryFile.h"
#include "game/engine/base/Path.h"
#include "game/engine/packer/Packer.h"
#include "platform/foundation/TemporaryFile.h"

namespace Quelm::Packer {
namespace {

constexpr uint8_t kHostFlag = 1; // this platform is little-endian
constexpr size_t kTagBytes = 32;
// Flag, tag, header value, five header words, record count.
constexpr size_t kFixedHeaderBytes = 1 + kTagBytes + 4 + 20 + 4;
// The smallest record: two empty texts, a size and a stored size.
constexpr uint64_t kMinRecordBytes = 16;

// The archive code has always switched the process locale while it reads or writes. That
// locale name exists on no system here, so the switch fails and nothing changes; should it
// ever succeed, the locale the process had is put back rather than the environment's
// default, so loading an archive never changes how the rest of the program formats numbers.
class LocaleScope {
public:
    LocaleScope() {
        const char* current = std::setlocale(LC_ALL, nullptr);
        previous_ = current ? current : "C";
        changed_ = std::setlocale(LC_ALL, "Chinese-simplified") != nullptr;
    }
    ~LocaleScope() {
        if (changed_) std::setlocale(LC_ALL, previous_.c_str());
    }
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;

private:
    std::string previous_;
    bool changed_ = false;
};

// Where the parser takes its bytes from. Every read is checked against what is left, so a
// damaged archive ends in a failed read, never in a read past its end.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual bool Read(void* dst, uint32_t length) = 0;
    uint64_t Consumed() const { return consumed_; }
    uint64_t Remaining() const { return total_ - consumed_; }
    uint64_t Total() const { return total_; }

protected:
    uint64_t consumed_ = 0;
    uint64_t total_ = 0;
};

class MemorySource : public ByteSource {
public:
    MemorySource(const uint8_t* data, uint64_t length) : data_(data) { total_ = data ? length : 0; }
    bool Read(void* dst, uint32_t length) override {
        if (length > Remaining()) return false;
        if (length) std::memcpy(dst, data_ + consumed_, length);
        consumed_ += length;
        return true;
    }

private:
    const uint8_t* data_;
};

// Reads the table straight from the archive file (a streamed open); the entries' bytes stay
// where they are.
class FileSource : public ByteSource {
public:
    explicit FileSource(Base::File& file) : file_(file) {
        const long size = file.GetSize();
        total_ = size > 0 ? static_cast<uint64_t>(size) : 0;
    }
    bool Read(void* dst, uint32_t length) override {
        if (length > Remaining()) return false;
        uint32_t got = 0;
        if (length && (!file_.Read(dst, length, &got) || got != length)) return false;
        consumed_ += length;
        return true;
    }

private:
    Base::File& file_;
};

struct ParsedArchive {
    std::string tag;
    uint32_t header[5] = {0, 0, 0, 0, 0};
    std::vector<PakEntry> entries;

    ~ParsedArchive() {
        for (PakEntry& entry : entries) delete[] entry.data;
    }
};

bool ReadU32(ByteSource& source, bool swap, uint32_t* out) {
    uint8_t b[4];
    if (!source.Read(b, 4)) return false;
    // Archives carry the writer's byte order; the flag says whether it was ours.
    *out = swap ? (uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3])
                : (uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0]);
    return true;
}

bool ReadText(ByteSource& source, bool swap, std::string* out) {
    uint32_t length = 0;
    if (!ReadU32(source, swap, &length)) return false;
    if (length > source.Remaining()) return false;
    out->resize(length);
    return source.Read(out->data(), length);
}

// The header and the table.
bool ParseTable(ByteSource& source, ParsedArchive* out) {
    uint8_t flag = 0;
    if (!source.Read(&flag, 1)) return false;
    const bool swap = flag != kHostFlag;

    char tag[kTagBytes + 1] = {};
    if (!source.Read(tag, kTagBytes)) return false;
    tag[kTagBytes - 1] = '\0'; // a tag without a NUL keeps its first 31 characters
    out->tag = tag;

    uint32_t headerValue = 0; // written as 0 and never looked at
    if (!ReadU32(source, swap, &headerValue)) return false;
    for (uint32_t& word : out->header) {
        if (!ReadU32(source, swap, &word)) return false;
    }
    uint32_t count = 0;
    if (!ReadU32(source, swap, &count)) return false;
    // Reserving for a count the remaining bytes cannot hold would let one forged word
    // ask for gigabytes before the first record is read.
    if (count > source.Remaining() / kMinRecordBytes) return false;

    out->entries.clear();
    out->entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        PakEntry entry;
        if (!ReadText(source, swap, &entry.key) || !ReadText(source, swap, &entry.path) ||
            !ReadU32(source, swap, &entry.size) || !ReadU32(source, swap, &entry.stored)) {
            return false;
        }
        out->entries.push_back(std::move(entry));
    }
    return true;
}

// After the table: the entries' bytes (whole) or their offsets (streamed).
bool ParseEntries(ByteSource& source, int loadMode, ParsedArchive* archive) {
    if (loadMode == PAK_LOAD_STREAMED) {
        uint64_t offset = source.Consumed();
        for (PakEntry& entry : archive->entries) {
            // Offsets are 32-bit in the entry record, and every entry must lie inside the
            // archive, or a package would later read past its end.
            if (offset > std::numeric_limits<uint32_t>::max() || offset + entry.size > source.Total()) return false;
            entry.stored = static_cast<uint32_t>(offset);
            offset += entry.size;
        }
        return true;
    }
    for (PakEntry& entry : archive->entries) {
        if (entry.stored > source.Remaining()) return false;
        // Readers of a whole archive take size bytes from the entry's data; a size beyond
        // the bytes actually kept would send them past the end.
        if (entry.size > entry.stored) return false;
        if (entry.stored) {
            entry.data = new uint8_t[entry.stored];
            if (!source.Read(entry.data, entry.stored)) return false;
        }
    }
    return true;
}

bool Parse(ByteSource& source, int loadMode, ParsedArchive* out) {
    return ParseTable(source, out) && ParseEntries(source, loadMode, out);
}

// Little-endian at an offset; returns the offset after it.
size_t PutU32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
    return at + 4;
}

size_t PutText(std::vector<uint8_t>& out, size_t at, const std::string& text) {
    at = PutU32(out, at, static_cast<uint32_t>(text.size()));
    if (!text.empty()) std::memcpy(&out[at], text.data(), text.size());
    return at + text.size();
}

// Written beside the target and renamed over it, so a failed save keeps the old archive.
bool WriteWhole(const std::string& path, const uint8_t* data, size_t length) {
    return zvp::WriteFileReplacing(path, data, length, nullptr);
}

bool EscapesDirectory(const std::string& relative) {
    std::vector<std::string> parts;
    Base::Split(Base::NormalizePath(relative), &parts, "/", 1);
    for (const std::string& part : parts) {
        if (part == "..") return true;
    }
    return false;
}

} // namespace

PakFile::~PakFile() { Clear(); }

void PakFile::Clear() {
    for (PakEntry& entry : entries_) delete[] entry.data;
    entries_.clear();
    blocks_.clear();
    map_.clear();
    for (uint32_t& word : header_) word = 0;
    tag_.clear();
}

std::string PakFile::LookupKey(const std::string& name) { return Base::ReplaceSeparators(Base::ToLower(name), '\\'); }

void PakFile::Adopt(const std::string& tag, const uint32_t (&header)[5], std::vector<PakEntry> entries) {
    tag_ = tag;
    std::memcpy(header_, header, sizeof(header_));
    entries_ = std::move(entries);
    for (const PakEntry& entry : entries_) {
        blocks_.push_back(DataBlock{entry.stored, entry.data});
        map_[entry.key] = PakEntryInfo{entry.key, entry.path, entry.size, entry.stored, entry.data};
    }
}

bool PakFile::Load(PackerImpl* tool, const std::string& path, int loadMode) {
    Clear();
    loadMode_ = loadMode;
    if (path.empty()) return false;

    if (tool && tool->GetFilterCount() > 0) {
        Base::MemoryFile whole;
        if (!whole.Load(path) || whole.GetSize() == 0) return false;
        return LoadFromMemory(tool, whole.GetData(), static_cast<int>(whole.GetSize()));
    }

    LocaleScope locale;
    ParsedArchive parsed;
    bool ok = false;
    if (loadMode == PAK_LOAD_STREAMED) {
        Base::File file;
        if (!file.Open(path, Base::FILE_MODE_READ)) return false;
        FileSource source(file);
        ok = Parse(source, loadMode, &parsed);
    } else {
        Base::MemoryFile whole;
        whole.SetChunkSize(0);
        if (!whole.Load(path)) return false;
        MemorySource source(whole.GetData(), whole.GetSize());
        ok = Parse(source, loadMode, &parsed);
    }
    if (!ok) return false;

    Adopt(parsed.tag, parsed.header, std::move(parsed.entries));
    parsed.entries.clear();
    return true;
}

bool PakFile::LoadFromMemory(PackerImpl* tool, const uint8_t* data, int length) {
    if (!data || length <= 0) return false;
    Clear();

    PackerImpl::Filtered filtered{data, length, nullptr};
    if (tool) filtered = tool->RunFilters(data, length);

    bool ok = false;
    ParsedArchive parsed;
    {
        LocaleScope locale;
        MemorySource source(filtered.data, filtered.length > 0 ? static_cast<uint64_t>(filtered.length) : 0);
        ok = Parse(source, loadMode_, &parsed);
    }
    PackerImpl::ReleaseFiltered(filtered);
    if (!ok) return false;

    Adopt(parsed.tag, parsed.header, std::move(parsed.entries));
    parsed.entries.clear();
    return true;
}

bool PakFile::AddFile(const std::string& key, const std::string& sourcePath) {
    if (key.empty() || sourcePath.empty()) return false;
    Base::MemoryFile source;
    if (!source.Load(sourcePath)) return false;

    PakEntry entry;
    // Stored with the separators lookups use, so a packed name is found again.
    entry.key = LookupKey(key);
    entry.path = entry.key;
    entry.size = entry.stored = source.GetSize();
    if (entry.size) {
        entry.data = new uint8_t[entry.size];
        std::memcpy(entry.data, source.GetData(), entry.size);
    }
    blocks_.push_back(DataBlock{entry.stored, entry.data});
    header_[0] += 1;
    header_[1] += entry.size;
    header_[2] += entry.size;
    map_[entry.key] = PakEntryInfo{entry.key, entry.path, entry.size, entry.stored, entry.data};
    entries_.push_back(std::move(entry));
    return true;
}

bool PakFile::Save(PackerImpl* tool, const std::string& path) const {
    if (path.empty()) return false;
    // A streamed archive holds offsets into its file, not bytes to write.
    for (const DataBlock& block : blocks_) {
        if (block.length && !block.data) return false;
    }

    LocaleScope locale;
    // Sized first and filled by offset.
    size_t total = kFixedHeaderBytes;
    for (const PakEntry& entry : entries_) total += 4 + entry.key.size() + 4 + entry.path.size() + 8;
    for (const DataBlock& block : blocks_) total += block.length;
    std::vector<uint8_t> bytes(total, 0);
    size_t at = 0;
    bytes[at++] = kHostFlag;
    std::memcpy(&bytes[at], "pak", 3); // NUL-padded to the tag's 32 bytes
    at += kTagBytes;
    at = PutU32(bytes, at, 0);
    for (uint32_t word : header_) at = PutU32(bytes, at, word);
    at = PutU32(bytes, at, static_cast<uint32_t>(entries_.size()));
    for (const PakEntry& entry : entries_) {
        at = PutText(bytes, at, entry.key);
        at = PutText(bytes, at, entry.path);
        at = PutU32(bytes, at, entry.size);
        at = PutU32(bytes, at, entry.stored);
    }
    for (const DataBlock& block : blocks_) {
        if (block.length) std::memcpy(&bytes[at], block.data, block.length);
        at += block.length;
    }

    if (!tool || tool->GetFilterCount() == 0) return WriteWhole(path, bytes.data(), bytes.size());
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return false;
    PackerImpl::Filtered filtered = tool->RunFilters(bytes.data(), static_cast<int>(bytes.size()));
    const bool ok = WriteWhole(path, filtered.data, filtered.length > 0 ? static_cast<size_t>(filtered.length) : 0);
    PackerImpl::ReleaseFiltered(filtered);
    return ok;
}

bool PakFile::Extract(const std::string& directory) const {
    // An empty folder would put every entry at the root of the file system.
    if (directory.empty()) return false;
    bool ok = true;
    for (const PakEntry& entry : entries_) {
        // Entry paths come from the archive: one that climbs out of the folder is refused.
        if (EscapesDirectory(entry.path) || (entry.stored && !entry.data)) {
            ok = false;
            continue;
        }
        const std::string target = Base::NormalizePath(directory + "/" + entry.path);
        for (size_t slash = target.find('/', 1); slash != std::string::npos; slash = target.find('/', slash + 1))
            Base::CreateDirectory(target.substr(0, slash));
        Base::File file;
        if (!file.Open(target, Base::FILE_MODE_WRITE)) {
            ok = false;
            continue;
        }
        int written = 0;
        if (!file.Write(entry.data, static_cast<int>(entry.stored), &written) ||
            written != static_cast<int>(entry.stored)) {
            ok = false;
        }
        file.Close();
    }
    return ok;
}

bool PakFile::FindEntry(const char* name, PakEntryInfo* out) const {
    if (!name) return false;
    const std::string key = LookupKey(name);
    auto found = map_.find(key);
    if (found == map_.end()) {
        // A name given with a leading separator matches the key stored without one.
        std::string bare = key;
        if (!bare.empty() && bare[0] == '\\') bare.erase(0, 1);
        if (bare.empty()) return false;
        for (auto it = map_.begin(); it != map_.end(); ++it) {
            if (it->first == bare) {
                found = it;
                break;
            }
        }
        if (found == map_.end()) return false;
    }
    if (out) *out = found->second;
    return true;
}

size_t PakFile::ListNames(std::list<std::string>* out) const {
    if (!out) return 0;
    for (const PakEntry& entry : entries_) out->push_back(entry.key);
    return out->size();
}

} // namespace Quelm::Packer
