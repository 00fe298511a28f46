#pragma once
// Small helpers shared by the archive tests: byte strings, the PAK fixture writer and
// zlib filters for the archive tool's filter chain.
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/engine/packer/PakFile.h"
#include "tools/pak/PakWriter.h"

namespace zvtest {

using Bytes = std::vector<uint8_t>;

inline Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

inline std::string EntryText(const Quelm::Packer::PakEntryInfo& info) {
    return info.data ? std::string(reinterpret_cast<const char*>(info.data), info.stored) : std::string();
}

// Whole-archive compression through the filter chain. Counts its releases so tests can see
// that every output it produced is given back exactly once.
class DeflateFilter : public Quelm::Packer::IPakFilter {
public:
    bool Process(uint8_t** outData, int* outLength, const uint8_t* data, int length) override {
        uLongf size = compressBound(static_cast<uLong>(length));
        out_.resize(size);
        if (compress2(out_.data(), &size, data, static_cast<uLong>(length), 9) != Z_OK) return false;
        out_.resize(size);
        *outData = out_.data();
        *outLength = static_cast<int>(size);
        ++produced;
        return true;
    }
    void Release() override {
        Bytes().swap(out_);
        ++released;
    }
    int produced = 0;
    int released = 0;

private:
    Bytes out_;
};

class InflateFilter : public Quelm::Packer::IPakFilter {
public:
    // False (and so the input passes on unchanged) for data that is not a whole zlib stream.
    bool Process(uint8_t** outData, int* outLength, const uint8_t* data, int length) override {
        out_.clear();
        z_stream stream{};
        if (inflateInit(&stream) != Z_OK) return false;
        stream.next_in = const_cast<Bytef*>(data);
        stream.avail_in = static_cast<uInt>(length);
        uint8_t chunk[4096];
        int status = Z_OK;
        while (status == Z_OK) {
            stream.next_out = chunk;
            stream.avail_out = sizeof(chunk);
            status = inflate(&stream, Z_NO_FLUSH);
            if (status == Z_OK || status == Z_STREAM_END) {
                out_.insert(out_.end(), chunk, chunk + (sizeof(chunk) - stream.avail_out));
            }
            if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) status = Z_DATA_ERROR;
        }
        inflateEnd(&stream);
        if (status != Z_STREAM_END) {
            out_.clear();
            return false;
        }
        *outData = out_.data();
        *outLength = static_cast<int>(out_.size());
        ++produced;
        return true;
    }
    void Release() override {
        Bytes().swap(out_);
        ++released;
    }
    int produced = 0;
    int released = 0;

private:
    Bytes out_;
};

inline Bytes Deflate(const Bytes& bytes) {
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    Bytes out(size);
    compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), 6);
    out.resize(size);
    return out;
}

inline Bytes Inflate(const Bytes& bytes, size_t expected) {
    Bytes out(expected + 1);
    uLongf size = static_cast<uLongf>(out.size());
    if (uncompress(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size())) != Z_OK) return {};
    out.resize(size);
    return out;
}

} // namespace zvtest
