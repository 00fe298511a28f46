#pragma once
// libpng reading from and writing to bytes in memory, for fixtures and benchmarks that
// never put their PNG files on disk.
#include <png.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace zvtest {

struct PngMemoryReader {
    const std::vector<uint8_t>* data;
    size_t pos;
};

// The read function for png_set_read_fn with a PngMemoryReader; running past the end is a
// libpng error, as a truncated file is.
inline void PngReadFromMemory(png_structp png, png_bytep out, png_size_t n) {
    auto* r = static_cast<PngMemoryReader*>(png_get_io_ptr(png));
    if (r->pos + n > r->data->size()) png_error(png, "short");
    std::memcpy(out, r->data->data() + r->pos, n);
    r->pos += n;
}

// The write and flush functions for png_set_write_fn with a std::vector<uint8_t>.
inline void PngWriteToMemory(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
inline void PngFlushNothing(png_structp) {}

} // namespace zvtest
