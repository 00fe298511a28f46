#pragma once
// Writes PAK archives byte by byte: a byte-order flag, a 32-byte tag, a header value, five
// header words, the entry count, one record per entry (key, path, size, stored size) and
// then every entry's bytes in table order. Used by the sample data kit and by the tests,
// and kept apart from the engine's reader so that one misreading of the format cannot hide
// in both. Every field can be overridden, so tests can forge archives a careful writer
// would never make (big-endian hosts, tags without a NUL, lying counts and sizes).
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace zvtools {

class PakWriter {
public:
    struct Entry {
        std::string key;
        std::string path;
        std::vector<uint8_t> bytes;
        std::optional<uint32_t> size;   // recorded size; the byte count when unset
        std::optional<uint32_t> stored; // recorded stored size; the byte count when unset
    };

    // A big-endian writer stores flag 0 and every u32 most significant byte first.
    void SetBigEndian(bool big) { bigEndian_ = big; }
    // Up to 32 raw tag bytes; shorter tags are NUL-padded.
    void SetTag(const std::string& tag) { tag_ = tag.substr(0, 32); }
    void SetHeaderValue(uint32_t value) { headerValue_ = value; }
    // Replaces the computed header words (count, total size, total stored size, 0, 0).
    void SetHeaderWords(const uint32_t (&words)[5]) { words_.assign(words, words + 5); }
    // Replaces the entry count written before the records.
    void SetRecordCount(uint32_t count) { recordCount_ = count; }

    Entry& Add(const std::string& key, const std::string& bytes) {
        return Add(key, key, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
    Entry& Add(const std::string& key, const std::string& path, std::vector<uint8_t> bytes) {
        entries_.push_back(Entry{key, path, std::move(bytes), std::nullopt, std::nullopt});
        return entries_.back();
    }

    // Offset of the first entry's bytes: where the table ends.
    size_t TableEnd() const {
        size_t at = 1 + 32 + 4 + 20 + 4;
        for (const auto& e : entries_) at += 4 + e.key.size() + 4 + e.path.size() + 4 + 4;
        return at;
    }

    std::vector<uint8_t> Build() const {
        std::vector<uint8_t> out;
        out.push_back(bigEndian_ ? 0 : 1);
        for (size_t i = 0; i < 32; ++i) out.push_back(i < tag_.size() ? static_cast<uint8_t>(tag_[i]) : 0);
        Put(out, headerValue_);
        if (words_.size() == 5) {
            for (uint32_t w : words_) Put(out, w);
        } else {
            uint32_t size = 0, stored = 0;
            for (const auto& e : entries_) {
                size += e.size.value_or(static_cast<uint32_t>(e.bytes.size()));
                stored += e.stored.value_or(static_cast<uint32_t>(e.bytes.size()));
            }
            Put(out, static_cast<uint32_t>(entries_.size()));
            Put(out, size);
            Put(out, stored);
            Put(out, 0);
            Put(out, 0);
        }
        Put(out, recordCount_.value_or(static_cast<uint32_t>(entries_.size())));
        for (const auto& e : entries_) {
            PutText(out, e.key);
            PutText(out, e.path);
            Put(out, e.size.value_or(static_cast<uint32_t>(e.bytes.size())));
            Put(out, e.stored.value_or(static_cast<uint32_t>(e.bytes.size())));
        }
        for (const auto& e : entries_) out.insert(out.end(), e.bytes.begin(), e.bytes.end());
        return out;
    }

    bool WriteTo(const std::string& path) const { return WriteBytes(path, Build()); }

    static bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
        std::ofstream stream(path, std::ios::binary | std::ios::trunc);
        stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return static_cast<bool>(stream);
    }

private:
    void Put(std::vector<uint8_t>& out, uint32_t v) const {
        for (int i = 0; i < 4; ++i) {
            const int shift = bigEndian_ ? 8 * (3 - i) : 8 * i;
            out.push_back(static_cast<uint8_t>(v >> shift));
        }
    }
    void PutText(std::vector<uint8_t>& out, const std::string& text) const {
        Put(out, static_cast<uint32_t>(text.size()));
        out.insert(out.end(), text.begin(), text.end());
    }

    bool bigEndian_ = false;
    std::string tag_ = "pak";
    uint32_t headerValue_ = 0;
    std::vector<uint32_t> words_;
    std::optional<uint32_t> recordCount_;
    std::vector<Entry> entries_;
};

} // namespace zvtools
