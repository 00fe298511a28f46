#pragma once
// Reads a movie file's pictures and sound with the system's codec libraries: the picture
// shown at a time (decoded forward from the last one asked, from the start when asked for an
// earlier time) as RGBA, and the whole sound track as 16-bit stereo. A file that cannot be
// opened, holds no video stream or whose codec is missing fails with a reason; a picture
// that cannot be decoded leaves the last good one. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/image/RgbaImage.h"

namespace zvp {

class MovieDecoder {
public:
    MovieDecoder();
    ~MovieDecoder();
    MovieDecoder(const MovieDecoder&) = delete;
    MovieDecoder& operator=(const MovieDecoder&) = delete;

    // False with a reason when the file has no picture this decoder can read.
    bool Open(const std::string& path, std::string& error);
    bool IsOpen() const;
    int Width() const;
    int Height() const;

    // The picture on screen `seconds` into the movie (the last one at and after its end);
    // null before the first picture could be decoded.
    const RgbaImage* PictureAt(double seconds);

    // The sound track resampled to interleaved 16-bit stereo at `rate`; false (and nothing)
    // when the movie has no sound or it cannot be decoded.
    bool DecodeSound(int rate, std::vector<int16_t>& stereo, std::string& error);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace zvp
