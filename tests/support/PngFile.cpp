/*
 * Decodes a PNG file through libpng's simplified API, which reads the header first and the pixels
 * second. ReadPng owns the file handle and closes it whether or not ReadInto succeeds.
 */
#include "tests/support/PngFile.h"

#include <png.h>

#include <cstdio>
#include <cstring>

namespace zvt {
namespace {

bool ReadInto(FILE* f, zvp::RgbaImage* out, std::string* error) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_stdio(&img, f)) {
        if (error) *error = img.message;
        return false;
    }
    // The format must be set before PNG_IMAGE_SIZE, which derives the buffer size from it: 4 bytes
    // a pixel, so 64x36 needs 9216.
    img.format = PNG_FORMAT_RGBA;
    out->width = static_cast<int>(img.width);
    out->height = static_cast<int>(img.height);
    out->pixels.assign(PNG_IMAGE_SIZE(img), 0);
    if (!png_image_finish_read(&img, nullptr, out->pixels.data(), 0, nullptr)) {
        if (error) *error = img.message;
        png_image_free(&img);
        *out = zvp::RgbaImage();
        return false;
    }
    return true;
}

} // namespace

bool ReadPng(const std::string& path, zvp::RgbaImage* out, std::string* error) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        if (error) *error = "cannot open " + path;
        return false;
    }
    bool ok = ReadInto(f, out, error);
    std::fclose(f);
    return ok;
}

} // namespace zvt
