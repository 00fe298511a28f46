/*
 * Turns a table file's bytes into a map of checked tables. Load fetches the bytes and hands them
 * to Parse, which walks the directory, matches the entries with the caller's specs and gathers
 * faults as it goes, so one run can report several. A single fault empties the map. The tables
 * point into the byte buffer the object keeps, so they last only until the next Parse, Load or
 * Clear.
 */
#include "game/core/ProgramTables.h"

#include <cstdio>
#include <cstring>

#include "game/core/TableBytes.h"
#include "game/engine/base/Log.h"
#include "game/hostlink/ResourcePaths.h"

namespace {

constexpr uint32_t kMagic = 0x4254565Au; // "ZVTB"
constexpr uint32_t kVersion = 1;
constexpr size_t kHeaderSize = 16;
constexpr size_t kTagSize = 32;
// The tag takes bytes 0 to 31, then come row count at 32, record size at 36 and offset at 40; the
// last four bytes are not read.
constexpr size_t kEntrySize = 48;

using namespace TableBytes;

// fmt must take one %s and then two %llu, in that order; text beyond 159 characters is cut.
std::string Format(const char* fmt, const std::string& tag, uint64_t a, uint64_t b) {
    char text[160];
    std::snprintf(text, sizeof text, fmt, tag.c_str(), static_cast<unsigned long long>(a),
                  static_cast<unsigned long long>(b));
    return text;
}

// Built on first use, so a static TableClaim in another source file can register whatever order
// the files' statics are initialised in.
std::set<std::string>& Claims() {
    static std::set<std::string> claims;
    return claims;
}

} // namespace

TableClaim::TableClaim(const ProgramTableSpec* specs, size_t count) {
    for (size_t i = 0; i < count; ++i) Claims().insert(specs[i].tag);
}

TableClaim::TableClaim(std::initializer_list<const char*> tags) {
    for (const char* tag : tags) Claims().insert(tag);
}

bool TableClaim::Claimed(const std::string& tag) { return Claims().count(tag) != 0; }

void ProgramTableFile::Clear() {
    bytes_.clear();
    tables_.clear();
    errors_.clear();
    notices_.clear();
}

bool ProgramTableFile::Parse(std::vector<uint8_t> bytes, const ProgramTableSpec* specs, size_t specCount) {
    Clear();
    bytes_ = std::move(bytes);
    const size_t size = bytes_.size();
    // Taken after the move, since the tables found below keep pointers into bytes_.
    const uint8_t* b = bytes_.data();
    if (size < kHeaderSize || U32(b) != kMagic) {
        errors_.push_back("not a table file");
    } else if (U32(b + 4) != kVersion) {
        errors_.push_back("table file version " + std::to_string(U32(b + 4)) + ", 1 expected");
    } else {
        const uint64_t count = U32(b + 8);
        // In 64 bits no 32-bit count can wrap this; three entries give 16 + 3 * 48 = 160.
        const uint64_t directoryEnd = kHeaderSize + count * kEntrySize;
        if (directoryEnd > size) {
            errors_.push_back("table directory of " + std::to_string(count) + " entries runs past the file's end");
        } else {
            std::map<std::string, ProgramTable> found;
            for (uint64_t i = 0; i < count; ++i) {
                const uint8_t* e = b + kHeaderSize + i * kEntrySize;
                // A tag with no terminator comes out 32 long and is refused below, so the longest
                // valid tag has 31 characters.
                const std::string tag(reinterpret_cast<const char*>(e),
                                      strnlen(reinterpret_cast<const char*>(e), kTagSize));
                const uint64_t rows = U32(e + 32);
                const uint64_t recordSize = U32(e + 36);
                const uint64_t offset = U32(e + 40);
                const uint64_t length = rows * recordSize;
                // offset > size is tested before size - offset, which would otherwise wrap. In a
                // 200-byte file with its directory ending at 160, a table at 160 may hold 40 bytes
                // but not 41.
                if (tag.empty() || tag.size() == kTagSize) {
                    errors_.push_back("table entry " + std::to_string(i) + " has no valid tag");
                } else if (recordSize == 0) {
                    errors_.push_back("table \"" + tag + "\": record size 0");
                } else if (offset < directoryEnd || offset > size || length > size - offset) {
                    errors_.push_back(
                        Format("table \"%s\": %llu bytes at offset %llu lie outside the file", tag, length, offset));
                } else if (!found.emplace(tag, ProgramTable{b + offset, uint32_t(rows), uint32_t(recordSize)}).second) {
                    errors_.push_back("table \"" + tag + "\" appears twice");
                }
            }
            for (size_t s = 0; s < specCount; ++s) {
                const ProgramTableSpec& spec = specs[s];
                auto it = found.find(spec.tag);
                if (it == found.end()) {
                    if (spec.optional) continue;
                    errors_.push_back(std::string("table \"") + spec.tag + "\" missing");
                    continue;
                }
                const ProgramTable& t = it->second;
                // Record size is checked first and each table gets at most one fault, so a wrong
                // size hides a wrong row count.
                if (t.recordSize != spec.recordSize) {
                    errors_.push_back(Format("table \"%s\": record size %llu, %llu expected", spec.tag, t.recordSize,
                                             spec.recordSize));
                } else if (spec.rows != kAnyRowCount && t.rows < uint32_t(spec.rows)) {
                    errors_.push_back(
                        Format("table \"%s\" short: %llu rows, %llu expected", spec.tag, t.rows, spec.rows));
                } else if (spec.rows != kAnyRowCount && t.rows > uint32_t(spec.rows)) {
                    errors_.push_back(
                        Format("table \"%s\" oversized: %llu rows, %llu expected", spec.tag, t.rows, spec.rows));
                } else if (spec.rows == kAnyRowCount && t.rows < spec.minRows) {
                    errors_.push_back(Format("table \"%s\" short: %llu rows, at least %llu expected", spec.tag, t.rows,
                                             spec.minRows));
                } else {
                    tables_.emplace(it->first, t);
                }
                // Erased even when faulty, so what remains is what no spec names. A required tag
                // listed twice in the specs would therefore be reported missing the second time.
                found.erase(it);
            }
            for (const auto& [tag, t] : found)
                if (!TableClaim::Claimed(tag)) notices_.push_back("table \"" + tag + "\" unknown, ignored");
        }
    }
    for (const std::string& n : notices_) Quelm::Base::Log("ZV", Quelm::Base::LOG_WARNING_1, "%s", n.c_str());
    // Notices alone do not fail the parse. On errors the tables that passed are dropped too, while
    // errors_ stays for the caller to read.
    if (!errors_.empty()) {
        for (const std::string& e : errors_) Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR, "%s", e.c_str());
        tables_.clear();
        return false;
    }
    return true;
}

bool ProgramTableFile::Parse(std::vector<uint8_t> bytes, const ProgramTableSpec* specs, size_t specCount,
                             std::vector<std::string>* errorsOut) {
    if (Parse(std::move(bytes), specs, specCount)) return true;
    // Written only on failure; after a success the caller's list keeps what it held.
    if (errorsOut) *errorsOut = errors_;
    return false;
}

bool ProgramTableFile::Load(const std::string& resourceName, const ProgramTableSpec* specs, size_t specCount) {
    std::vector<uint8_t> bytes;
    if (!GameFileReadAll(resourceName, &bytes)) {
        // Parse is not reached here, so the tables of an earlier load are dropped by hand.
        Clear();
        errors_.push_back("table file \"" + resourceName + "\" missing");
        Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR, "%s", errors_.back().c_str());
        return false;
    }
    return Parse(std::move(bytes), specs, specCount);
}

const ProgramTable* ProgramTableFile::Find(const std::string& tag) const {
    auto it = tables_.find(tag);
    return it != tables_.end() ? &it->second : nullptr;
}

// On success both flags are left to the reader, which can set them through KeepTables. A failure
// sets tried, so later calls return false without reading the file again.
bool LoadTablesOnce(const bool& loaded, bool& tried, const char* fileName, TableSetReader read) {
    if (loaded || tried) return loaded;
    if (LoadTableFile(fileName, read)) return true;
    tried = true;
    return false;
}
