#pragma once
// Whole-file loading into a ByteBuffer, sized to the file beforehand and read with one
// request per chunk (one request in all when the chunk size is 0).
#include <cstdint>
#include <functional>
#include <string>

namespace Quelm::Base {

class ByteBuffer;

class MemoryFile {
public:
    // Called before every chunk with (path, 1, bytes loaded so far, total); false stops.
    using ProgressCallback = std::function<bool(const std::string& path, int, uint32_t loaded, uint32_t total)>;

    MemoryFile();
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    // Reads the whole file (mounted packages first). 1 when every byte arrived; 0 for an
    // empty path (nothing changes), a failed open (no buffer afterwards), a stop from the
    // progress callback, a read that delivered nothing early, or a file too large for a
    // buffer. A zero-length file loads with an empty buffer.
    int Load(const std::string& path);

    // The buffer's bytes; null without a buffer or block.
    uint8_t* GetData();
    // 0 without a buffer.
    uint32_t GetSize() const;
    // For callers that parse with the buffer's read cursor; null after a failed open.
    ByteBuffer* GetBuffer() { return buffer_; }
    void SetChunkSize(uint32_t size) { chunkSize_ = size; }
    uint32_t GetChunkSize() const { return chunkSize_; }
    void SetProgressCallback(ProgressCallback callback) { progress_ = std::move(callback); }
    const std::string& GetPath() const { return path_; }

private:
    ByteBuffer* buffer_;
    uint32_t chunkSize_ = 0;
    ProgressCallback progress_;
    std::string path_;
};

} // namespace Quelm::Base
