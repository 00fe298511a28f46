#pragma once
// What the fuzz harnesses share: a check that aborts with a message (libFuzzer and the
// replay both report an abort as a found fault), a set-up run once per process, a scratch
// folder for the parsers that read files (and a bundle in it), and little-endian reads of
// the input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/foundation/Paths.h"

#define ZV_FUZZ_CHECK(condition)                                                                    \
    do {                                                                                            \
        if (!(condition)) {                                                                         \
            std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                           \
        }                                                                                           \
    } while (0)

namespace zvfuzz {

// Calls start on the first input only, for the set-up the whole run shares (each harness's
// lambda is a type of its own, so each call site keeps its own flag).
template <typename Start>
void Once(Start start) {
    static const bool started = (start(), true);
    (void)started;
}

// A folder of this process for the whole run, removed at exit.
inline const std::string& ScratchFolder() {
    static struct Folder {
        std::string path;
        Folder() {
            std::string pattern = (std::filesystem::temp_directory_path() / "zv-fuzz-XXXXXX").string();
            if (char* made = mkdtemp(pattern.data())) path = made;
            ZV_FUZZ_CHECK(!path.empty());
        }
        ~Folder() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    } folder;
    return folder.path;
}

// The data folder ("<bundle>/data/") of a bundle in the scratch folder, made the program's
// bundle on the first call.
inline const std::string& BundleDataFolder() {
    static const std::string data = [] {
        const std::string bundle = ScratchFolder() + "/bundle";
        zvp::Paths::SetBundleResourceDir(bundle);
        return bundle + "/data/";
    }();
    return data;
}

// Writes the input as the whole file at path (folders above it made first).
inline void WriteInput(const std::string& path, const uint8_t* data, size_t size) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    ZV_FUZZ_CHECK(out.good());
}

inline uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

} // namespace zvfuzz
