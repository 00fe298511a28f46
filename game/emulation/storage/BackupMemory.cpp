#include "game/emulation/storage/BackupMemory.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "game/hostlink/ResourcePaths.h"
#include "game/emulation/memory/ConsoleBytes.h"
#include "game/engine/base/Log.h"
#include "game/engine/base/Path.h"
#include "platform/foundation/TemporaryFile.h"

using zv::emu::StoreLE16;
using zv::emu::StoreLE32;

namespace {

constexpr int kPackOverhead = 2176;
constexpr const char* kDamagedSuffix = ".damaged";
constexpr int kMaxKeptCopies = 999;

// The path SaveFileOpen resolves a name to, for the rename that SaveFileOpen cannot do.
std::string DocumentPathOf(const std::string& name) {
    return GetDocumentPath(Quelm::Base::NormalizePath(Quelm::Base::ToLower(name)));
}

void SyncDirectoryOf(const std::string& path) {
    const std::string dir = Quelm::Base::GetDirectory(path);
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool OpenForReading(Quelm::Base::File* file, const char* fileName) {
    return fileName && SaveFileOpen(file, fileName, Quelm::Base::FILE_MODE_READ);
}

// Something the save-file functions refuse to read stands at the name: a FIFO, a device,
// a folder or a loop of links (a dangling link is no file: a save creates the file it names).
bool UnusableNodeAt(const char* fileName) {
    if (fileName == nullptr || *fileName == '\0') return false;
    const std::string path = DocumentPathOf(fileName);
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return !S_ISREG(st.st_mode);
    return errno != ENOENT && ::lstat(path.c_str(), &st) == 0;
}

} // namespace

void* tlBackupFileDescGetData(const TlBackupFileDesc* desc) {
    void* data = nullptr;
    std::memcpy(&data, desc->bytes + kTlBackupFileDescDataOffset, sizeof(data));
    return data;
}

void tlBackupFileDescSetData(TlBackupFileDesc* desc, void* data) {
    std::memcpy(desc->bytes + kTlBackupFileDescDataOffset, &data, sizeof(data));
}

uint32_t tlBackupFileDescGetLength(const TlBackupFileDesc* desc) {
    return zv::emu::LoadLE32(desc->bytes + kTlBackupFileDescLengthOffset);
}

void tlBackupFileDescSetLength(TlBackupFileDesc* desc, uint32_t length) {
    StoreLE32(desc->bytes + kTlBackupFileDescLengthOffset, length);
}

int tlBackupLoad(int /*drive*/, const char* fileName, void* buffer, int blockCount) {
    Quelm::Base::File file;
    if (!OpenForReading(&file, fileName)) return TL_BACKUP_ERR_NO_FILE;
    file.Seek(0, 0);
    auto* to = static_cast<uint8_t*>(buffer);
    for (int block = 0; block < blockCount && to; ++block) {
        uint32_t got = 0;
        file.Read(to + static_cast<size_t>(block) * kTlBackupBlockSize, kTlBackupBlockSize, &got);
        if (got < static_cast<uint32_t>(kTlBackupBlockSize) || file.IsEof()) break;
    }
    file.Close();
    return TL_BACKUP_OK;
}

int tlBackupSave(int /*drive*/, const char* fileName, const void* data, int blockCount) {
    if (!fileName || blockCount < 0 || (blockCount > 0 && !data)) return TL_BACKUP_ERR_DEVICE;
    const std::string path = DocumentPathOf(fileName);
    // A temporary name of its own: two writers of one save (two runs, or a run and a
    // test) each fill a whole file, and the renames leave one of them, never a mix.
    zvp::FileReplacement file;
    std::string error;
    const size_t total = static_cast<size_t>(blockCount) * kTlBackupBlockSize;
    // A full device may show at any step: no room for the temporary file, a short write, or
    // only when the buffered blocks are flushed (Commit checks the size on disk).
    if (file.Open(path, &error) < 0 || !file.WriteAll(data, total, &error) ||
        !file.Commit(static_cast<long long>(total), &error)) {
        if (zvp::IsFullDeviceErrno(file.LastErrno())) {
            Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR, "Save file %s not written: the device is full",
                             path.c_str());
            return TL_BACKUP_ERR_NO_SPACE;
        }
        Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR, "Save file %s not written: %s", path.c_str(), error.c_str());
        return TL_BACKUP_ERR_DEVICE;
    }
    return TL_BACKUP_OK;
}

int tlBackupFileExists(int /*drive*/, const char* fileName) {
    Quelm::Base::File file;
    if (!OpenForReading(&file, fileName)) return UnusableNodeAt(fileName) ? TL_BACKUP_OK : TL_BACKUP_ERR_NO_FILE;
    file.Close();
    return TL_BACKUP_OK;
}

int tlBackupKeepAside(int /*drive*/, const char* fileName, char* keptName, size_t keptNameSize) {
    if (fileName == nullptr || *fileName == '\0') return TL_BACKUP_ERR_NO_FILE;
    const std::string path = DocumentPathOf(fileName);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return TL_BACKUP_ERR_NO_FILE;
    const std::string base = Quelm::Base::ToLower(fileName) + kDamagedSuffix;
    for (int n = 1; n <= kMaxKeptCopies; ++n) {
        const std::string name = n == 1 ? base : base + "-" + std::to_string(n);
        const std::string target = DocumentPathOf(name);
        // The kernel refuses to replace an existing name; where the file system cannot
        // promise that, a name that exists is passed over before the plain rename.
        int moved = ::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
        if (moved != 0 && errno == EEXIST) continue;
        if (moved != 0 && (errno == EINVAL || errno == ENOSYS)) {
            struct stat taken {};
            if (::lstat(target.c_str(), &taken) == 0) continue;
            moved = std::rename(path.c_str(), target.c_str());
        }
        if (moved != 0) return TL_BACKUP_ERR_ACCESS;
        SyncDirectoryOf(target);
        if (keptName != nullptr && keptNameSize > 0) {
            std::strncpy(keptName, name.c_str(), keptNameSize - 1);
            keptName[keptNameSize - 1] = '\0';
        }
        return TL_BACKUP_OK;
    }
    return TL_BACKUP_ERR_ACCESS;
}

int tlBackupGetFileBlocks(int /*drive*/, const char* fileName) {
    Quelm::Base::File file;
    if (!OpenForReading(&file, fileName)) return TL_BACKUP_ERR_NO_FILE;
    const long size = file.GetSize();
    file.Close();
    if (size < 0) return TL_BACKUP_ERR_NO_FILE;
    return static_cast<int>(size / kTlBackupBlockSize);
}

int tlBackupGetFileInfo(int /*drive*/, const char* fileName, TlBackupFileInfo* info) {
    Quelm::Base::File file;
    if (!OpenForReading(&file, fileName)) return TL_BACKUP_ERR_NO_FILE;
    const long size = file.GetSize();
    file.Close();
    if (size < 0) return TL_BACKUP_ERR_NO_FILE;
    if (info) {
        StoreLE32(info->bytes + 0, static_cast<uint32_t>(size));
        StoreLE16(info->bytes + 4, static_cast<uint16_t>(size / kTlBackupBlockSize));
        StoreLE32(info->bytes + 6, 256);
        StoreLE16(info->bytes + 10, 2001);
        StoreLE32(info->bytes + 12, 7948);
        StoreLE16(info->bytes + 16, 256);
    }
    return TL_BACKUP_OK;
}

int tlBackupGetDiskInfo(int /*drive*/, TlBackupDiskInfo* info) {
    if (!info) return TL_BACKUP_OK;
    static constexpr uint16_t kFigures[8] = {160, 20, 100, 100, 20, 20, 512, 0};
    for (int i = 0; i < 8; ++i) StoreLE16(info->bytes + 32 + 2 * i, kFigures[i]);
    StoreLE16(info->bytes + 48, 2000);
    StoreLE32(info->bytes + 50, 7948);
    StoreLE16(info->bytes + 54, 256);
    return TL_BACKUP_OK;
}

int tlBackupCalcBlocks(int /*unused1*/, int /*unused2*/, int dataLength) {
    // Wide enough that a length near the top of int cannot overflow on the way; the
    // quotient always fits again.
    return static_cast<int>((int64_t{dataLength} + kPackOverhead) / kTlBackupBlockSize);
}

int tlBackupPackFile(void* blockBuffer, const TlBackupFileDesc* desc) {
    if (!desc) return 0;
    const uint32_t length = tlBackupFileDescGetLength(desc);
    const void* data = tlBackupFileDescGetData(desc);
    if (length > 0) {
        // Nothing to copy from, or nowhere to copy to: report no blocks rather than a
        // block count for a buffer that was never filled.
        if (!data || !blockBuffer || length > INT32_MAX) return 0;
        std::memcpy(blockBuffer, data, length);
    }
    return tlBackupCalcBlocks(0, 0, static_cast<int>(length));
}

int tlBackupGetFileData(TlBackupFileDesc* desc, void* loadedBuffer) {
    if (desc) tlBackupFileDescSetData(desc, loadedBuffer);
    return TL_BACKUP_OK;
}
