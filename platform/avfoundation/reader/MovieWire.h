#pragma once
// What the movie reader (a small program of its own, ZvMovieReader) tells the player on its
// standard output: records of one kind byte and their fields, in this machine's byte order
// (the two ends are one build on one machine). The reader decodes: the player's process maps
// no codec library.
//   'S' the movie opened: picture width and height, and whether it has sound (int32s);
//   'V' a picture: its time in seconds (double), width and height (int32), then its pixels,
//       8-bit RGB, the bottom row first, packed (width x height x 3 bytes): the reader
//       converts the codec's planes once, at the size that covers the screen (see below),
//       so that the player shows them as they are;
//   'A' sound: a frame count (int32), then that many 16-bit stereo frames at the asked rate;
//   'D' the sound has ended (the pictures go on);
//   'P' the pictures have ended (the sound goes on);
//   'L' one of the codec libraries' log lines: its level (int32), its size (uint32), the text;
//   'F' the movie cannot be read: the reason's size (uint32) and text;
//   'E' the end of the file (or of what could be decoded of it).
#include <cstddef>
#include <cstdint>

namespace zvp::moviewire {

constexpr char kOpened = 'S', kPicture = 'V', kSound = 'A', kSoundEnd = 'D', kPicturesEnd = 'P', kLog = 'L',
               kFailure = 'F', kEnd = 'E';

// The reader writes the sound this far (in seconds) ahead of the pictures: the second the
// player keeps, and the half second an audio device takes ahead of the picture on screen.
constexpr double kSoundLeadSeconds = 1.5;

// Limits both ends hold to: no record may claim more.
constexpr int32_t kMaxSoundFrames = 1 << 20;
constexpr uint32_t kMaxTextBytes = 4096;

// The reader's name; it is installed beside the platform library, which finds it there.
// Usage: ZvMovieReader FILE SOUND_RATE MAX_SIDE MAX_AREA SCREEN_WIDTH SCREEN_HEIGHT PARENT_PID
// (the screen in pixels, landscape, 0 x 0 for none: pictures come at the size that covers it
// where that is smaller than theirs or at most a quarter larger each way; the reader ends with
// the process that started it)
constexpr const char* kReaderProgram = "ZvMovieReader";
// Tests only: the reader waits this many seconds (a decimal number) before it opens the file.
constexpr const char* kStallVariable = "ZV_MOVIE_READER_STALL_SECONDS";

} // namespace zvp::moviewire
