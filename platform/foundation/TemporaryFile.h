#pragma once
// Files written whole go through a temporary file beside the target, renamed over it when
// complete. The temporary file's name is unique (made with O_EXCL), so two writers of one
// target never share one and nothing the user keeps beside the target ("NAME.tmp" say) is
// opened, let alone truncated.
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

} // namespace zvp
