#include "game/engine/base/MemoryFile.h"

#include <algorithm>
#include <limits>

#include "game/engine/base/ByteBuffer.h"
#include "game/engine/base/File.h"

namespace Quelm::Base {

MemoryFile::MemoryFile() : buffer_(new ByteBuffer()) {}

MemoryFile::~MemoryFile() { delete buffer_; }

int MemoryFile::Load(const std::string& path) {
    if (path.empty()) return 0;
    delete buffer_;
    buffer_ = nullptr;
    path_ = path;

    File file;
    if (!file.Open(path, FILE_MODE_READ)) return 0;

    const long size = file.GetSize();
    // A size the buffer's 32-bit capacity cannot hold (or none at all) fails cleanly
    // instead of being cut down and read past.
    if (size < 0 ||
        static_cast<unsigned long>(size) > static_cast<unsigned long>(std::numeric_limits<int32_t>::max())) {
        file.Close();
        return 0;
    }
    const uint32_t total = static_cast<uint32_t>(size);
    buffer_ = new ByteBuffer(total);

    uint32_t loaded = 0;
    while (loaded < total) {
        if (progress_ && !progress_(path_, 1, loaded, total)) break;
        uint32_t request = total - loaded;
        if (chunkSize_ != 0) request = std::min(request, chunkSize_);
        // Never more than the buffer holds, should the reservation have failed.
        request = std::min(request, buffer_->GetFreeSize());
        if (request == 0) break;
        uint32_t got = 0;
        if (!file.Read(buffer_->GetWritePtr(), request, &got) || got == 0) break;
        buffer_->CommitWrite(got);
        loaded += got;
    }
    file.Close();
    return loaded >= total ? 1 : 0;
}

uint8_t* MemoryFile::GetData() { return buffer_ ? buffer_->GetData() : nullptr; }

uint32_t MemoryFile::GetSize() const { return buffer_ ? buffer_->GetSize() : 0; }

} // namespace Quelm::Base
