#pragma once
// Writes an RGBA picture as an 8-bit RGBA PNG. The file is written to a new, uniquely named
// file in the target's folder and renamed over the target, so a failed write never leaves a
// half file under the target's name and no other file is touched.
#include <string>

#include "platform/image/RgbaImage.h"

namespace zvp {

// False with a message in *error (when given) on an invalid picture or a failed write.
bool WritePng(const std::string& path, const RgbaImage& image, std::string* error = nullptr);

} // namespace zvp
