#pragma once
// A directory's files and subfolders. This platform has no directory reader for the
// engine: Read fills nothing and every file reports all attribute bits.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quelm::Base {

// Attribute bit of a hidden file (the packer skips such files unless asked).
constexpr uint32_t FILE_ATTRIBUTE_HIDDEN = 4;

class DirectoryListing {
public:
    struct FileEntry {
        std::string name;
        uint32_t attributes = 0;
    };
    struct Subdirectory {
        std::string name; // a full path
        std::unique_ptr<DirectoryListing> listing;
    };

    std::vector<FileEntry> files;
    std::vector<Subdirectory> subdirectories;

    static void Read(const std::string& directory, DirectoryListing* out);
};

uint32_t GetFileAttributes(const std::string& path);

// Creates one folder level; 0 on this platform, which makes no folders of its own (an
// archive is extracted into folders that already exist).
int CreateDirectory(const std::string& path);

} // namespace Quelm::Base
