/*
 * Encodes a picture with libpng into a temporary file beside the target, pushes it to disk and
 * renames it into place. libpng reports a failure by jumping back into EncodeTo, and the text
 * travels in a PngErrorState that WritePng turns into the caller's message. Once the temporary
 * file is open, each failing path unlinks it.
 */
#include "platform/image/PngWriter.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/foundation/TemporaryFile.h"

namespace zvp {
namespace {

void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

// A plain array needs no destructor, so it can be filled just before a longjmp. Longer messages
// are cut to 255 characters.
struct PngErrorState {
    char message[256] = {0};
};

void OnPngError(png_structp png, png_const_charp msg) {
    auto* st = static_cast<PngErrorState*>(png_get_error_ptr(png));
    if (st) std::snprintf(st->message, sizeof st->message, "%s", msg ? msg : "libpng error");
    // libpng requires that its error handler not return; this lands at the setjmp in EncodeTo.
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Kept apart from WritePng so that no C++ object with a destructor lives in the frame
// that libpng may longjmp out of.
bool EncodeTo(FILE* f, const RgbaImage& image, PngErrorState* st) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, st, OnPngError, OnPngWarning);
    if (!png) {
        std::snprintf(st->message, sizeof st->message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(st->message, sizeof st->message, "out of memory");
        return false;
    }
    // Gives 0 when first reached and 1 when a libpng call below fails. It must come before those
    // calls, since the jump needs a filled buffer.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rows are packed without padding: at width 3 the stride is 12 bytes, so row 2 starts at byte
    // 24.
    const size_t stride = static_cast<size_t>(image.width) * 4u;
    for (int y = 0; y < image.height; ++y) {
        png_write_row(png, const_cast<png_bytep>(image.pixels.data() + stride * static_cast<size_t>(y)));
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool WritePng(const std::string& path, const RgbaImage& image, std::string* error) {
    if (!image.Valid()) {
        SetError(error, "invalid image " + std::to_string(image.width) + "x" + std::to_string(image.height));
        return false;
    }
    if (path.empty() || path.back() == '/') {
        SetError(error, path.empty() ? "empty file name" : "not a file name: " + path);
        return false;
    }
    std::string tmp;
    const int fd = CreateTemporaryBeside(path, &tmp, error);
    if (fd < 0) return false;
    FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        // The message is built before the cleanup calls, which may change errno. A failed fdopen
        // does not take over fd, so it is closed by hand.
        SetError(error, "cannot write " + tmp + ": " + std::strerror(errno));
        ::close(fd);
        ::unlink(tmp.c_str());
        return false;
    }
    PngErrorState st;
    bool ok = EncodeTo(f, image, &st);
    // fflush moves stdio's buffer to the kernel before fsync sends it to disk; both need the file
    // still open. They run even after a failed encode, whose message is then kept over theirs.
    if (std::fflush(f) != 0 || ::fsync(fd) != 0) {
        if (ok) std::snprintf(st.message, sizeof st.message, "%s", std::strerror(errno));
        ok = false;
    }
    // Closes fd as well, so fd must not be closed again.
    if (std::fclose(f) != 0) {
        if (ok) std::snprintf(st.message, sizeof st.message, "%s", std::strerror(errno));
        ok = false;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        SetError(error, "cannot write " + path + ": " + st.message);
        return false;
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        SetError(error, "cannot rename " + tmp + " to " + path + ": " + std::strerror(errno));
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

} // namespace zvp
