#pragma once
// Movie files for tests of the media player stand-in: an MP4 container with a file-type box
// and a movie box whose movie header carries the given timescale and duration, written from
// the ISO base media file format's box layout (big-endian sizes and fields). No media data:
// the player refuses them as it refuses any movie without a picture it can decode.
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

// A movie the system's codecs can play, made by ffmpeg: width x height at 30 pictures a
// second, red for its first half and blue for the second, and with `sound` a 440 Hz tone
// under it. Without sound its length is exactly `seconds` (a whole number of pictures).
// `picturesPerSecond`, `soundRate` and `soundCodec` (an ffmpeg encoder) make long movies
// quick to write. False when ffmpeg could not make it.
bool WritePlayableMovie(const std::string& path, double seconds, bool sound = false, int width = 64, int height = 36,
                        int picturesPerSecond = 30, int soundRate = 44100, const char* soundCodec = "aac");

// A 64x36 movie whose pictures (30 a second) last `pictureSeconds` while its sound (a tone at
// 8 kHz, stereo) runs `soundSeconds`; with `jumpSeconds`, the pictures of its second half come
// that much later (the sound does not). False when ffmpeg could not make it.
bool WriteUnevenMovie(const std::string& path, double pictureSeconds, double soundSeconds, double jumpSeconds = 0);

// Rewrites the movie header of the movie file at `path` (a version 0 header, as ffmpeg writes)
// to claim `duration` units of `timescale` a second, whatever its streams hold. False when it
// has no such header or cannot be written.
bool SetMovieHeaderDuration(const std::string& path, uint32_t timescale, uint32_t duration);

// A copy of the movie at `from` with a stretch of its middle overwritten: the container
// still reads, its pictures do not all decode. False when it cannot be read or written.
bool WriteDamagedMovie(const std::string& from, const std::string& to);

} // namespace zvt
