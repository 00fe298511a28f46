#pragma once
// Files written whole go through a temporary file beside the target, renamed over it when
// complete. The temporary file's name is unique (made with O_EXCL), so two writers of one
// target never share one and nothing the user keeps beside the target ("NAME.tmp" say) is
// opened, let alone truncated.
#include <cstddef>
#include <cstdio>
#include <string>

namespace zvp {

// Creates a new, empty file in the target's folder (so the rename stays on one file
// system), named ".zv-XXXXXX" (a short fixed name, so a target's long name never makes it
// too long), open for writing (O_CLOEXEC) with the mode a new file gets (0666 less the
// umask). Returns the descriptor and its path, or -1 with errno set and a one-line reason
// (errno's text) in *error.
int CreateTemporaryBeside(const std::string& target, std::string* path, std::string* error);

// Opens a file the system keeps for reading, without ever waiting: the open does not wait
// for a FIFO's writer, and anything but a regular file (a FIFO, a device, a socket, a
// folder) is refused with EINVAL, since no file the system reads is one. -1 with errno set
// and a one-line reason in *error (when given).
int OpenRegularForReading(const std::string& path, std::string* error);
// The same as a "rb" stream; null with errno set.
std::FILE* OpenRegularStreamForReading(const std::string& path);

// Whether errno tells of a full device (no room, or the user's quota spent).
bool IsFullDeviceErrno(int err);

// Whether a new file can be made in the folder: one is created and removed again. The
// permission bits do not tell it for root, nor for read-only mounts or /proc. False with a
// one-line reason.
bool FolderTakesNewFiles(const std::string& folder, std::string* error);

// The file a write of `path` lands in: a final symbolic link (and the links it leads to) is
// followed, so renaming over the answer replaces the file the link names and keeps the link.
// A path that is no link comes back unchanged.
std::string ResolveFinalLink(const std::string& path);

// One whole-file write of a target, the way every file the system keeps is written. The
// bytes go to a temporary file beside the real file (a final symbolic link followed), which
// is flushed, checked for its full size and renamed over it, so a crash or a full device
// leaves the old file or the new one. The replace is used only where it keeps what a plain
// truncating write keeps: a regular file with one link, owned by the writer, in a folder
// that takes a new file (or no file yet). Any other target is written in place, truncated,
// with the same size check and flush: a hard-linked file stays one file under both names, a
// file of another user keeps its owner, a writable file in a folder the writer cannot add
// to is still written. A FIFO or a device takes the bytes in place and stays what it is; it
// is opened without waiting, so a FIFO with no reader fails (ENXIO) rather than hangs. A
// loop of links fails (ELOOP) and stays; so does a file the writer may not write (EACCES).
class FileReplacement {
public:
    FileReplacement() = default;
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    ~FileReplacement() { Discard(); }

    // Opens the descriptor to write through; -1 with a one-line reason (LastErrno tells
    // why). A regular file that is replaced passes its permission bits and group on to the
    // new one.
    int Open(const std::string& target, std::string* error);
    int Descriptor() const { return fd_; }
    bool InPlace() const { return inPlace_; }
    // The file the bytes end in (the link's target for a link).
    const std::string& FinalPath() const { return finalPath_; }

    // Writes every byte (a short write or an error is false, with a reason). A FIFO whose
    // reader takes nothing for a while fails (EAGAIN) rather than waits for ever.
    bool WriteAll(const void* bytes, size_t size, std::string* error);
    // Flushes, checks that `expectedSize` bytes are on disk (a full device may only show at
    // the flush; pass -1 when the caller wrote through its own stream and checked it) and
    // puts the file in place. Closes the descriptor either way; on failure the target keeps
    // its old bytes (a target written in place excepted: it was truncated at the open). A caller
    // that writes through a stream gives the stream a dup() of the descriptor and closes it
    // first.
    bool Commit(long long expectedSize, std::string* error);
    // Drops the temporary file; a replaced target is untouched.
    void Discard();
    // The errno of the last failure (ENOSPC for a file found short after the flush; see
    // IsFullDeviceErrno).
    int LastErrno() const { return lastErrno_; }

private:
    int OpenInPlace(int extraFlags, std::string* error);
    bool Fail(int err, std::string* error);

    int fd_ = -1;
    bool inPlace_ = false;
    bool special_ = false; // a FIFO or a device: no size to check, no flush
    int lastErrno_ = 0;
    std::string finalPath_;
    std::string tempPath_;
};

// Open, WriteAll and Commit of one block.
bool WriteFileReplacing(const std::string& target, const void* bytes, size_t size, std::string* error);

} // namespace zvp
