#pragma once
// The screenshot file of a run. The host only ever replaces a regular file: a path that
// names a device, FIFO, socket or folder is refused (as root, renaming over /dev/full
// would replace the device node), and a symlink is followed to the regular file it names.
#include <string>

#include "platform/image/RgbaImage.h"

namespace zv::host {

// The file a screenshot at `path` is written to: the path itself, or the regular file a
// symlink names. False with a one-line reason when the path exists and is not a regular
// file, when its folder is missing, or when `probeFolder` is set and the folder refuses a
// new file (tried for real: the permission bits do not say it for root or for /proc).
bool ResolveScreenshotTarget(const std::string& path, bool probeFolder, std::string* target, std::string* why);

// The same for any file the run writes at its end (`what` names it in the reason).
bool ResolveOutputFileTarget(const std::string& path, const char* what, bool probeFolder, std::string* target,
                             std::string* why);

// Resolves `path` again (it may have changed during the run) and writes the picture
// through a new temporary file in the target's folder, renamed over the target.
bool WriteScreenshot(const std::string& path, const zvp::RgbaImage& image, std::string* why);

} // namespace zv::host
