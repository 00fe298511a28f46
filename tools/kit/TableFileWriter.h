#pragma once
// Writes program table files (data/tables/*.tbl, format in tools/kit/README.md): a header,
// a directory of (tag, row count, record size, offset) and the records of each table,
// little-endian. Written from the format alone, apart from the game's reader, so that one
// misreading of the format cannot hide in both.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace zvtools {

class TableFileWriter {
public:
    static constexpr uint32_t kMagic = 0x4254565Au; // "ZVTB"
    static constexpr uint32_t kVersion = 1;
    static constexpr uint32_t kHeaderSize = 16;
    static constexpr uint32_t kTagSize = 32;
    static constexpr uint32_t kEntrySize = 48;

    // One record's bytes, built field by field in little-endian order.
    class Record {
    public:
        Record& U8(uint8_t v) {
            bytes_.push_back(v);
            return *this;
        }
        Record& U16(uint16_t v) { return Le(v, 2); }
        Record& I16(int16_t v) { return Le(static_cast<uint16_t>(v), 2); }
        Record& U32(uint32_t v) { return Le(v, 4); }
        Record& I32(int32_t v) { return Le(static_cast<uint32_t>(v), 4); }
        Record& F32(float v) {
            uint32_t bits;
            std::memcpy(&bits, &v, 4);
            return Le(bits, 4);
        }
        Record& Bytes(const std::vector<uint8_t>& b) {
            bytes_.insert(bytes_.end(), b.begin(), b.end());
            return *this;
        }
        const std::vector<uint8_t>& bytes() const { return bytes_; }

    private:
        Record& Le(uint32_t v, int n) {
            for (int i = 0; i < n; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
            return *this;
        }
        std::vector<uint8_t> bytes_;
    };

    // Starts a table; the rows added next belong to it. The record size is fixed here, and
    // every row must have exactly that many bytes (a wrong row is padded or cut so that the
    // file stays well-formed, and Ok() turns false).
    void Begin(const std::string& tag, uint32_t recordSize) {
        Table t;
        t.tag = tag;
        t.recordSize = recordSize;
        if (tag.empty() || tag.size() >= kTagSize) ok_ = false;
        tables_.push_back(std::move(t));
    }
    void Row(const Record& r) { Row(r.bytes()); }
    void Row(std::vector<uint8_t> bytes) {
        if (tables_.empty()) {
            ok_ = false;
            return;
        }
        Table& t = tables_.back();
        if (bytes.size() != t.recordSize) ok_ = false;
        bytes.resize(t.recordSize, 0);
        t.data.insert(t.data.end(), bytes.begin(), bytes.end());
        ++t.rows;
    }
    // A table of 32-bit words (console addresses, entry numbers ...).
    void Words(const std::string& tag, const std::vector<uint32_t>& words) {
        Begin(tag, 4);
        for (uint32_t w : words) Row(Record().U32(w));
    }
    // A table of raw bytes (record size 1), such as a model image held by the program.
    void Blob(const std::string& tag, const std::vector<uint8_t>& bytes) {
        Begin(tag, 1);
        Table& t = tables_.back();
        t.data = bytes;
        t.rows = static_cast<uint32_t>(bytes.size());
    }

    bool Ok() const { return ok_; }

    std::vector<uint8_t> Build() const {
        std::vector<uint8_t> out;
        Put(out, kMagic);
        Put(out, kVersion);
        Put(out, static_cast<uint32_t>(tables_.size()));
        Put(out, 0);
        uint32_t offset = Align(kHeaderSize + kEntrySize * static_cast<uint32_t>(tables_.size()));
        std::vector<uint32_t> offsets;
        for (const Table& t : tables_) {
            offsets.push_back(offset);
            char tag[kTagSize] = {};
            std::memcpy(tag, t.tag.data(), t.tag.size() < kTagSize ? t.tag.size() : kTagSize - 1);
            out.insert(out.end(), tag, tag + kTagSize);
            Put(out, t.rows);
            Put(out, t.recordSize);
            Put(out, offset);
            Put(out, 0);
            offset = Align(offset + static_cast<uint32_t>(t.data.size()));
        }
        for (size_t i = 0; i < tables_.size(); ++i) {
            out.resize(offsets[i], 0);
            out.insert(out.end(), tables_[i].data.begin(), tables_[i].data.end());
        }
        out.resize(Align(static_cast<uint32_t>(out.size())), 0);
        return out;
    }

    bool WriteTo(const std::string& path) const {
        const std::vector<uint8_t> bytes = Build();
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return static_cast<bool>(f);
    }

private:
    struct Table {
        std::string tag;
        uint32_t recordSize = 0;
        uint32_t rows = 0;
        std::vector<uint8_t> data;
    };
    static uint32_t Align(uint32_t v) { return (v + 15u) & ~15u; }
    static void Put(std::vector<uint8_t>& out, uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    std::vector<Table> tables_;
    bool ok_ = true;
};

} // namespace zvtools
