#pragma once
// What the movie reader (a small program of its own, ZvMovieReader) tells the player on its
// standard output: records of one kind byte and their fields, in this machine's byte order
// (the two ends are one build on one machine).
//   'S' the streams: for the picture and then the sound, a presence byte and, when present,
//       the codec's fields (kStreamFields int32s) then its extra data;
//   'P' a packet: the stream (0 picture, 1 sound), pts and dts (int64), flags and size (int32),
//       then the bytes;
//   'L' one of the container library's log lines: its level (int32), its size (uint32), the text;
//   'F' the movie cannot be read: the reason's size (uint32) and text;
//   'E' the end of the file (or of what could be read of it).
#include <cstddef>
#include <cstdint>

namespace zvp::moviewire {

constexpr char kStreams = 'S', kPacket = 'P', kLog = 'L', kFailure = 'F', kEnd = 'E';

// codec id, width, height, format, sample rate, channels, time base num and den, extra size
constexpr int kStreamFields = 9;
enum StreamField { kCodecId, kWidth, kHeight, kFormat, kSampleRate, kChannels, kTimeBaseNum, kTimeBaseDen, kExtraSize };

// Limits both ends hold to: no record may claim more.
constexpr int32_t kMaxExtraBytes = 1 << 20;
constexpr int32_t kMaxPacketBytes = 64 << 20;
constexpr uint32_t kMaxTextBytes = 4096;

// The reader's name; it is installed beside the platform library, which finds it there.
constexpr const char* kReaderProgram = "ZvMovieReader";
// Tests only: the reader waits this many seconds (a decimal number) before it opens the file.
constexpr const char* kStallVariable = "ZV_MOVIE_READER_STALL_SECONDS";

} // namespace zvp::moviewire
