#pragma once
// Reads a PNG back for tests (screenshots, written pictures) with libpng, as 8-bit RGBA,
// top row first. Any colour type is expanded to RGBA.
#include <string>

#include "platform/image/RgbaImage.h"

namespace zvt {

bool ReadPng(const std::string& path, zvp::RgbaImage* out, std::string* error = nullptr);

} // namespace zvt
