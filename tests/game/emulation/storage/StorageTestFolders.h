#pragma once
// A fresh temporary bundle and Documents folder per test, removed afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/foundation/Paths.h"

namespace zvtest {

class TempFolders {
public:
    TempFolders() {
        char pattern[] = "/tmp/zv_storage_XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) ADD_FAILURE() << "cannot make a temporary folder";
        root_ = made ? made : "/tmp/zv_storage_unavailable";
        std::filesystem::create_directories(root_ + "/bundle/data");
        std::filesystem::create_directories(root_ + "/documents");
        zvp::Paths::SetBundleResourceDir(root_ + "/bundle");
        zvp::Paths::SetDocumentsDir(root_ + "/documents");
    }
    ~TempFolders() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    const std::string& Root() const { return root_; }
    std::string Data(const std::string& name) const { return root_ + "/bundle/data/" + name; }
    std::string Documents(const std::string& name = "") const { return root_ + "/documents/" + name; }

private:
    std::string root_;
};

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Bytes that differ from position to position (and from seed to seed).
inline std::vector<uint8_t> Pattern(size_t size, uint32_t seed) {
    std::vector<uint8_t> bytes(size);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    return bytes;
}

} // namespace zvtest
