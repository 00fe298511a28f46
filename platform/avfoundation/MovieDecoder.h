#pragma once
// Reads a movie file's pictures and sound with the system's codecs, a piece at a time and off
// the calling thread: a reader program of its own (ZvMovieReader, beside the platform
// library) reads and decodes the file and hands pictures and sound over a pipe as they are
// wanted, and a thread of this decoder takes a few pictures and about a second of sound ahead
// of what was last asked, whatever the pictures do (a second and a half more at most on the
// way to a picture that lies far ahead). Pictures come as the screen shows them (RGB, at the
// size that covers the screen where that is smaller or a little larger), converted by the
// reader. A file that cannot be opened, holds no video stream, has no decoder or
// pictures larger than the limits fails with a reason; so does one that the reader has not
// opened within the options' read bound (kReadBound seconds by default; the reader is then
// ended). A picture that cannot be decoded leaves the last good one, and a reader that stalls
// later ends the movie where it stalled. The calls below are for one thread (the main thread);
// `wait` makes a call block, at most the read bound, until the answer no longer depends on how
// fast the reading went (fixed-step runs, tools and tests).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/image/MoviePicture.h"
#include "platform/image/RgbaImage.h"

namespace zvp {

// Pictures read from movies that something still holds (a decoder's queue, a player's item,
// a layer's last picture), in this whole process: what stays of movies once they are done.
int64_t MoviePicturesAlive();

class MovieDecoder {
public:
    static constexpr double kReadBound = 5.0;
    // The read bound of options that do not set their own: kReadBound, unless a test that plays
    // whole screens on a loaded machine gives the reader more room (0 restores kReadBound).
    static double DefaultReadBound();
    static void SetDefaultReadBound(double seconds);

    struct Options {
        int soundRate = 44100; // the sound is given as 16-bit stereo at this rate
        int maxSide = 4096;    // pictures wider or higher than this are refused
        int64_t maxArea = int64_t(4096) * 4096;
        // How long the reader may take over any one answer before the movie counts as stalled.
        double readBound = DefaultReadBound();
        // The screen the pictures are drawn on, in pixels (landscape): pictures come at the
        // size that covers it, where that is smaller than theirs or at most a quarter larger
        // each way. 0 x 0: every picture at its own size.
        int screenWidth = 0, screenHeight = 0;
    };
    enum class Status { Closed, Opening, Ready, Failed };

    MovieDecoder();
    ~MovieDecoder();
    MovieDecoder(const MovieDecoder&) = delete;
    MovieDecoder& operator=(const MovieDecoder&) = delete;

    // Starts reading the file and returns at once.
    void Start(const std::string& path, const Options& options);
    // Start, then waits for the answer: false with a reason when the file has no picture this
    // decoder can read.
    bool Open(const std::string& path, std::string& error);
    bool Open(const std::string& path, std::string& error, const Options& options);
    Status Poll(bool wait);
    std::string Error() const;
    bool IsOpen() const;
    int Width() const;
    int Height() const;
    bool HasSound() const;

    // The picture on screen `seconds` into the movie (the last one at and after its end; the
    // first one from the start, whatever its time); null before one has been decoded.
    std::shared_ptr<const MoviePicture> Picture(double seconds, bool wait);
    // Whether the movie's streams have ended by `seconds` (the reader gave all there is, or
    // ended, or stalled), and then where they end (the last picture's time and its interval,
    // or the sound's end): a header may claim any length. With `wait`, as Picture.
    bool EndsBy(double seconds, double& end, bool wait);
    // The same as an image, top row first (waits); tools and tests.
    const RgbaImage* PictureAt(double seconds);

    // Appends the sound's stereo frames [from, to) as far as they are decoded (with `wait`,
    // all of them up to the track's end). Frames before `from` are let go for good.
    void TakeSound(int64_t from, int64_t to, bool wait, std::vector<int16_t>& stereo);
    // Frames of sound read and not yet let go; with `wait`, once the reading has gone as far
    // ahead as it will (tests).
    int64_t HeldSoundFrames(bool wait) const;
    // The whole sound track at `rate` (the options' rate); false (and nothing) when the movie
    // has no sound or it cannot be decoded.
    bool DecodeSound(int rate, std::vector<int16_t>& stereo, std::string& error);

    // Ends the reader and the decoding thread and lets go of everything they held.
    void Close();

    struct State; // shared with the decoding thread

private:
    std::shared_ptr<State> state_;
    RgbaImage converted_;
};

} // namespace zvp
