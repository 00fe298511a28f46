#pragma once
// The kit's manifest and its validator. The manifest lists every file of the kit, sorted,
// one per line: "<path> <size> <crc32 as 8 hex digits>". The validator checks that the
// folder holds exactly those files with those bytes, and then each file against its own
// format's rules (ADX headers and frames, AFS tables, PNG chunks, DDS/PVR headers, XML
// nesting, the effect table and the samples it names).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/kit/ByteWriter.h"

namespace zvkit {

struct ManifestEntry {
    uint64_t size = 0;
    uint32_t crc = 0;
};
using Manifest = std::map<std::string, ManifestEntry>;

uint32_t Crc32(const Bytes& bytes);
std::string FormatManifest(const Manifest& manifest);
bool ParseManifest(const std::string& text, Manifest* out, std::string* error);

// Files of a kit in memory, keyed by their path under the kit's root.
class KitFiles {
public:
    // False when the path is taken or not a plain relative lower-case path.
    bool Add(const std::string& path, Bytes bytes, std::string* error);
    const std::map<std::string, Bytes>& Files() const { return files_; }
    Manifest MakeManifest() const;
    // Writes every file and then the manifest under root.
    bool WriteTo(const std::string& root, std::string* error) const;

private:
    std::map<std::string, Bytes> files_;
};

// Per-format checks of one file's bytes; empty result when it passes.
std::string CheckFileFormat(const std::string& path, const Bytes& bytes, const std::map<std::string, Bytes>& all);

// Checks a kit folder; every problem found is one line of *problems.
bool ValidateKit(const std::string& root, std::vector<std::string>* problems);

} // namespace zvkit
