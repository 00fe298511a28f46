#include "game/engine/base/File.h"

#include <fcntl.h>
#include <unistd.h>

#include "game/engine/base/Package.h"
#include "platform/foundation/TemporaryFile.h"

namespace Quelm::Base {
namespace {

constexpr const char* kModeStrings[] = {"wb+", "rb", "wb", "ab+", "rb+"};

int StdioWhence(int whence) {
    switch (whence) {
    case 1: return SEEK_CUR;
    case 2: return SEEK_END;
    default: return SEEK_SET;
    }
}

int NormalWhence(int whence) { return (whence == 1 || whence == 2) ? whence : 0; }

} // namespace

const char* FileModeString(FileMode mode) {
    if (mode < FILE_MODE_CREATE || mode > FILE_MODE_UPDATE) return "";
    return kModeStrings[mode];
}

// ---- StdioFile ---------------------------------------------------------------------------

StdioFile::~StdioFile() { Close(); }

int StdioFile::Open(const std::string& path, FileMode mode) {
    Close();
    const char* modeString = FileModeString(mode);
    if (!*modeString) return 0;
    // Opened the way fopen would, but never waiting: a FIFO in place of a file would hold
    // the open until a peer came (for good, at a save or a data file), so it is opened
    // without waiting; no file of the game is one, so reading refuses anything but a
    // regular file, and writing one with no reader fails at once.
    int fd = -1;
    if (mode == FILE_MODE_READ) {
        fd = zvp::OpenRegularForReading(path, nullptr);
    } else {
        static constexpr int kFlags[] = {O_RDWR | O_CREAT | O_TRUNC, 0, O_WRONLY | O_CREAT | O_TRUNC,
                                         O_RDWR | O_CREAT | O_APPEND, O_RDWR};
        fd = ::open(path.c_str(), kFlags[mode] | O_NONBLOCK | O_CLOEXEC, 0666);
        if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    if (fd < 0) return 0;
    stream_ = ::fdopen(fd, modeString);
    if (!stream_) ::close(fd);
    return stream_ ? 1 : 0;
}

int StdioFile::Close() {
    if (!stream_) return 0;
    std::fclose(stream_);
    stream_ = nullptr;
    return 1;
}

int StdioFile::Read(void* buffer, uint32_t length, uint32_t* readCount) {
    if (!stream_) {
        if (readCount) *readCount = 0;
        return 0;
    }
    size_t got = (length && buffer) ? std::fread(buffer, 1, length, stream_) : 0;
    if (readCount) {
        *readCount = static_cast<uint32_t>(got);
        return 1;
    }
    // A caller that takes no count can only learn of a short read from the result.
    return got == length ? 1 : 0;
}

int StdioFile::Write(const void* data, int length, int* written) {
    if (written) *written = 0;
    if (!stream_) return 0;
    // A negative length would reach fwrite as an enormous size.
    if (length < 0 || (length > 0 && !data)) return 0;
    size_t put = length ? std::fwrite(data, 1, static_cast<size_t>(length), stream_) : 0;
    if (written) {
        *written = static_cast<int>(put);
        return 1;
    }
    // As with reads: a caller that takes no count learns of a short write only here.
    return put == static_cast<size_t>(length) ? 1 : 0;
}

int StdioFile::Seek(long offset, int whence) {
    if (!stream_) return 0;
    return std::fseek(stream_, offset, StdioWhence(whence)) == 0 ? 1 : 0;
}

long StdioFile::Tell() { return stream_ ? std::ftell(stream_) : -1; }

bool StdioFile::IsEof() { return stream_ ? std::feof(stream_) != 0 : true; }

long StdioFile::GetSize() {
    if (!stream_) return -1;
    long current = std::ftell(stream_);
    if (current < 0) return -1;
    if (std::fseek(stream_, 0, SEEK_END) != 0) return -1;
    long size = std::ftell(stream_);
    std::fseek(stream_, current, SEEK_SET);
    return size;
}

// ---- File --------------------------------------------------------------------------------

File::File() : stdio_(new StdioFile()) {}

File::~File() {
    Close();
    delete stdio_;
}

int File::Open(const std::string& path, FileMode mode) {
    path_ = path;
    // A re-open starts from nothing: the previous entry goes back to its package.
    if (entry_) {
        entry_->Close();
        entry_ = nullptr;
    }
    if (mode == FILE_MODE_READ) {
        entry_ = OpenPackageEntry(path);
        if (entry_) {
            stdio_->Close();
            return 1;
        }
    }
    return stdio_->Open(path, mode);
}

int File::Close() {
    if (entry_) {
        entry_->Close();
        entry_ = nullptr;
        return 1;
    }
    return stdio_->Close();
}

int File::Read(void* buffer, uint32_t length, uint32_t* readCount) {
    if (!entry_) return stdio_->Read(buffer, length, readCount);
    uint32_t got = 0;
    int result = entry_->Read(buffer, length, &got);
    if (readCount) {
        *readCount = got;
        return result;
    }
    return (result && got == length) ? 1 : 0;
}

int File::Write(const void* data, int length, int* written) {
    if (entry_) {
        if (written) *written = 0;
        return 0;
    }
    return stdio_->Write(data, length, written);
}

int File::Seek(long offset, int whence) {
    if (entry_) return entry_->Seek(offset, NormalWhence(whence));
    return stdio_->Seek(offset, whence);
}

long File::Tell() { return entry_ ? entry_->Tell() : stdio_->Tell(); }

bool File::IsEof() { return entry_ ? entry_->IsEof() : stdio_->IsEof(); }

long File::GetSize() { return entry_ ? entry_->GetSize() : stdio_->GetSize(); }

int FileExists(const std::string& path) {
    File file;
    int result = file.Open(path, FILE_MODE_READ);
    file.Close();
    return result;
}

} // namespace Quelm::Base
