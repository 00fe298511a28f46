#pragma once
// Writes AFS archives: the signature "AFS\0", the file count, one (offset, size) pair per
// file, then each file starting on a 2048-byte boundary. Used by the sample data kit and by
// the tests, and deliberately kept apart from the game's reader so that one misreading of
// the format cannot hide in both.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace zvtools {

class AfsWriter {
public:
    static constexpr uint32_t kAlignment = 2048;

    void Add(std::vector<uint8_t> file) { files_.push_back(std::move(file)); }

    // The whole archive as bytes.
    std::vector<uint8_t> Build() const {
        std::vector<uint8_t> out;
        Put(out, 'A' | ('F' << 8) | ('S' << 16));
        Put(out, static_cast<uint32_t>(files_.size()));
        uint32_t offset = Align(8 + 8 * static_cast<uint32_t>(files_.size()));
        std::vector<uint32_t> offsets;
        for (const auto& f : files_) {
            offsets.push_back(offset);
            Put(out, offset);
            Put(out, static_cast<uint32_t>(f.size()));
            offset = Align(offset + static_cast<uint32_t>(f.size()));
        }
        for (size_t i = 0; i < files_.size(); ++i) {
            out.resize(offsets[i], 0);
            out.insert(out.end(), files_[i].begin(), files_[i].end());
        }
        out.resize(Align(static_cast<uint32_t>(out.size())), 0);
        return out;
    }

    bool WriteTo(const std::string& path) const {
        const auto bytes = Build();
        std::ofstream stream(path, std::ios::binary | std::ios::trunc);
        stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return static_cast<bool>(stream);
    }

private:
    static uint32_t Align(uint32_t v) { return (v + kAlignment - 1) / kAlignment * kAlignment; }
    static void Put(std::vector<uint8_t>& out, uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }

    std::vector<std::vector<uint8_t>> files_;
};

} // namespace zvtools
