#pragma once
// Files written whole go through a temporary file beside the target, renamed over it when
// complete. The temporary file's name is unique (made with O_EXCL), so two writers of one
// target never share one and nothing the user keeps beside the target ("NAME.tmp" say) is
// opened, let alone truncated.
#include <cstddef>
#include <string>

namespace zvp {

// Creates a new, empty file in the target's folder (so the rename stays on one file
// system), named ".<target's name>-XXXXXX", open for writing (O_CLOEXEC) with the mode a new
// file gets (0666 less the umask). Returns the descriptor and its path, or -1 with a
// one-line reason (errno's text) in *error.
int CreateTemporaryBeside(const std::string& target, std::string* path, std::string* error);

// Whether a new file can be made in the folder: one is created and removed again. The
// permission bits do not tell it for root, nor for read-only mounts or /proc. False with a
// one-line reason.
bool FolderTakesNewFiles(const std::string& folder, std::string* error);

// The file a write of `path` lands in: a final symbolic link (and the links it leads to) is
// followed, so renaming over the answer replaces the file the link names and keeps the link.
// A path that is no link comes back unchanged.
std::string ResolveFinalLink(const std::string& path);

// One whole-file write of a target, the way every file the system keeps is written: the
// bytes go to a temporary file beside the real file (a final symbolic link followed), which
// is flushed, checked for its full size and renamed over it, so a crash or a full device
// leaves the old file or the new one. A target that exists and is not a regular file (a
// device such as /dev/null, a FIFO) is written in place instead: renaming over it would
// replace the node with a plain file.
class FileReplacement {
public:
    FileReplacement() = default;
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    ~FileReplacement() { Discard(); }

    // Opens the descriptor to write through; -1 with a one-line reason. A regular file that
    // is replaced passes its permission bits on to the new one.
    int Open(const std::string& target, std::string* error);
    int Descriptor() const { return fd_; }
    bool InPlace() const { return inPlace_; }
    // The file the bytes end in (the link's target for a link).
    const std::string& FinalPath() const { return finalPath_; }

    // Writes every byte (a short write or an error is false, with a reason).
    bool WriteAll(const void* bytes, size_t size, std::string* error);
    // Flushes, checks that `expectedSize` bytes are on disk (a full device may only show at
    // the flush; pass -1 when the caller wrote through its own stream and checked it) and
    // puts the file in place. Closes the descriptor either way; on failure the target keeps
    // its old bytes (a special file excepted: what was written has gone to it). A caller
    // that writes through a stream gives the stream a dup() of the descriptor and closes it
    // first.
    bool Commit(long long expectedSize, std::string* error);
    // Drops the temporary file; the target is untouched.
    void Discard();
    // The errno of the last failure (ENOSPC for a file found short after the flush).
    int LastErrno() const { return lastErrno_; }

private:
    int fd_ = -1;
    bool inPlace_ = false;
    int lastErrno_ = 0;
    std::string finalPath_;
    std::string tempPath_;
};

// Open, WriteAll and Commit of one block.
bool WriteFileReplacing(const std::string& target, const void* bytes, size_t size, std::string* error);

} // namespace zvp
