#pragma once
// Movie files for tests of the media player stand-in: an MP4 container with a file-type box
// and a movie box whose movie header carries the given timescale and duration, written from
// the ISO base media file format's box layout (big-endian sizes and fields). No media data.
#include <cstdint>
#include <string>
#include <vector>

namespace zvt {

struct MovieHeader {
    uint32_t timescale = 600;
    uint64_t duration = 1200;   // in timescale units
    int version = 0;            // 0: 32-bit times and duration, 1: 64-bit
    bool largeSizeMoov = false; // the movie box with a 64-bit size field
};

std::vector<uint8_t> MovieBytes(const MovieHeader& header);
// False when the file cannot be written.
bool WriteMovieFile(const std::string& path, const MovieHeader& header);

} // namespace zvt
