#pragma once
// The file object through which every engine and emulation-layer read and write goes:
// stdio underneath, or an entry of a mounted package for reads. It opens exactly the path
// it is given; where game files live is the callers' business.
#include <cstdint>
#include <cstdio>
#include <string>

namespace Quelm::Base {

struct PackageEntry;

// Open mode: an index into the stdio mode strings. Any other value opens nothing.
using FileMode = int32_t;
constexpr FileMode FILE_MODE_CREATE = 0; // "wb+"  create or truncate, read and write
constexpr FileMode FILE_MODE_READ = 1;   // "rb"   read; mounted packages first
constexpr FileMode FILE_MODE_WRITE = 2;  // "wb"   create or truncate, write
constexpr FileMode FILE_MODE_APPEND = 3; // "ab+"  append and read
constexpr FileMode FILE_MODE_UPDATE = 4; // "rb+"  read and write an existing file

// The stdio mode string of a mode; "" for any other value.
const char* FileModeString(FileMode mode);

// Owns one stdio stream (null when closed). Results are 1 success, 0 failure.
class StdioFile {
public:
    StdioFile() = default;
    ~StdioFile();
    StdioFile(const StdioFile&) = delete;
    StdioFile& operator=(const StdioFile&) = delete;

    // Closes a stream that is still open first.
    int Open(const std::string& path, FileMode mode);
    int Close();
    // 1 whenever a stream is open, also on a short read; the count tells. With no count
    // to look at, a short read answers 0.
    int Read(void* buffer, uint32_t length, uint32_t* readCount);
    // 1 whenever a stream is open, also on a short write; the count tells. With no count
    // to look at, a short write answers 0.
    int Write(const void* data, int length, int* written);
    // whence 0 start, 1 current, 2 end; any other value counts as 0.
    int Seek(long offset, int whence);
    long Tell();
    bool IsEof();
    // Size by seeking to the end and back; the position is kept. -1 without a stream.
    long GetSize();
    bool IsOpen() const { return stream_ != nullptr; }

private:
    FILE* stream_ = nullptr;
};

class File {
public:
    File();
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Mode 1 asks the mounted packages first; otherwise (or when none knows the path) the
    // same path is opened with stdio. 1 on success, 0 on failure (nothing left open).
    int Open(const std::string& path, FileMode mode);
    // 1 when something was open.
    int Close();
    // See StdioFile::Read; a package entry reads at most the bytes left in it.
    int Read(void* buffer, uint32_t length, uint32_t* readCount);
    // 0 for a file served by a package.
    int Write(const void* data, int length, int* written);
    int Seek(long offset, int whence);
    long Tell();
    bool IsEof();
    long GetSize();

    bool IsOpen() const { return entry_ != nullptr || stdio_->IsOpen(); }
    const std::string& GetPath() const { return path_; }
    PackageEntry* GetEntry() const { return entry_; }

private:
    StdioFile* stdio_;
    std::string path_;
    PackageEntry* entry_ = nullptr;
};

// A read-mode open (packages first) followed by a close; the open result.
int FileExists(const std::string& path);

} // namespace Quelm::Base
