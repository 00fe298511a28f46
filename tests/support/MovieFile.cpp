/*
 * Makes the movie files the player tests open, in two ways. Small containers are assembled byte by
 * byte in memory and then written out, while movies with real pictures and sound come from an
 * ffmpeg command run through the shell, whose exit status decides the result. Two further
 * functions work on a finished movie: they load it whole, overwrite bytes without changing its
 * length, and write it back or to a second path. Nothing is shared between calls except the files
 * themselves.
 */
#include "tests/support/MovieFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace zvt {

namespace {
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    // Highest byte first, as the container wants: 0x200 becomes 00 00 02 00.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}
void Put64(std::vector<uint8_t>& out, uint64_t v) {
    Put32(out, static_cast<uint32_t>(v >> 32));
    Put32(out, static_cast<uint32_t>(v));
}
// Byte by byte: g++ 12 misreads a four-byte range insert into a small vector as an overflow.
void PutType(std::vector<uint8_t>& out, const char (&type)[5]) {
    // The array parameter admits only four-letter literals, and the loop stops before their
    // terminating zero, which must not reach the file.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(type[i]));
}
} // namespace

std::vector<uint8_t> MovieBytes(const MovieHeader& h) {
    std::vector<uint8_t> out;
    // ftyp: major brand, minor version, one compatible brand.
    Put32(out, 20);
    PutType(out, "ftyp");
    PutType(out, "isom");
    Put32(out, 0x200);
    PutType(out, "isom");

    std::vector<uint8_t> mvhd;
    mvhd.push_back(static_cast<uint8_t>(h.version));
    mvhd.insert(mvhd.end(), 3, 0); // flags
    if (h.version == 1) {
        Put64(mvhd, 0); // creation
        Put64(mvhd, 0); // modification
        Put32(mvhd, h.timescale);
        Put64(mvhd, h.duration);
    } else {
        Put32(mvhd, 0);
        Put32(mvhd, 0);
        Put32(mvhd, h.timescale);
        // A version 0 header has 32 bits here, so a longer duration keeps only its low 32 bits;
        // version 1 carries all 64.
        Put32(mvhd, static_cast<uint32_t>(h.duration));
    }
    Put32(mvhd, 0x00010000); // rate 1.0
    mvhd.push_back(1);       // volume 1.0
    mvhd.push_back(0);
    mvhd.insert(mvhd.end(), 10, 0); // reserved
    const uint32_t matrix[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000};
    for (uint32_t m : matrix) Put32(mvhd, m);
    mvhd.insert(mvhd.end(), 24, 0); // pre-defined
    Put32(mvhd, 2);                 // next track id

    std::vector<uint8_t> moovPayload;
    // A free box first, so that the reader has to walk the movie box's children.
    Put32(moovPayload, 8);
    PutType(moovPayload, "free");
    // A box's size counts its own 8-byte header. A version 0 payload is 100 bytes, so 108 is
    // written here; version 1 makes it 112 and 120.
    Put32(moovPayload, static_cast<uint32_t>(8 + mvhd.size()));
    PutType(moovPayload, "mvhd");
    moovPayload.insert(moovPayload.end(), mvhd.begin(), mvhd.end());

    if (h.largeSizeMoov) {
        // A size of 1 tells the reader that the real size follows the type as 64 bits, so the
        // header grows from 8 to 16 bytes and the total must count them.
        Put32(out, 1);
        PutType(out, "moov");
        Put64(out, 16 + moovPayload.size());
    } else {
        Put32(out, static_cast<uint32_t>(8 + moovPayload.size()));
        PutType(out, "moov");
    }
    out.insert(out.end(), moovPayload.begin(), moovPayload.end());
    return out;
}

bool WriteMovieFile(const std::string& path, const MovieHeader& header) {
    const std::vector<uint8_t> bytes = MovieBytes(header);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that the file is closed even after a short write; it also reports
    // bytes that could not be flushed.
    return std::fclose(f) == 0 && ok;
}

bool WritePlayableMovie(const std::string& path, double seconds, bool sound, int width, int height,
                        int picturesPerSecond, int soundRate, const char* soundCodec) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::string length = std::to_string(seconds), half = std::to_string(seconds / 2);
    std::string cmd = "/usr/bin/ffmpeg -nostdin -loglevel error -y -f lavfi -i color=c=red:s=" + size +
                      ":r=" + std::to_string(picturesPerSecond) + ":d=" + length;
    if (sound)
        cmd += " -f lavfi -i sine=frequency=440:sample_rate=" + std::to_string(soundRate) + ":duration=" + length;
    // The blue box covers the whole picture from the halfway time on: with 2 seconds, pictures at
    // t >= 1.000000 are blue.
    cmd += " -vf \"drawbox=x=0:y=0:w=iw:h=ih:color=blue:t=fill:enable='gte(t," + half +
           ")'\" -c:v mpeg4 -q:v 2 -pix_fmt yuv420p";
    if (sound) cmd += std::string(" -c:a ") + soundCodec + " -ac 2";
    cmd += " -f mp4 '" + path + "' </dev/null";
    return std::system(cmd.c_str()) == 0;
}

bool WriteUnevenMovie(const std::string& path, double pictureSeconds, double soundSeconds, double jumpSeconds) {
    // The index of the first picture to be delayed, counting from 0: 4 seconds give 4 * 30 / 2 =
    // 60.
    const int half = static_cast<int>(pictureSeconds * 30 / 2);
    std::string cmd = "/usr/bin/ffmpeg -nostdin -loglevel error -y -f lavfi -i color=c=red:s=64x36:r=30:d=" +
                      std::to_string(pictureSeconds) +
                      " -f lavfi -i sine=frequency=440:sample_rate=8000:duration=" + std::to_string(soundSeconds);
    // Dividing by TB turns seconds into timestamp ticks. Passthrough keeps the gap as it is;
    // otherwise ffmpeg could fill it with repeated pictures.
    if (jumpSeconds > 0)
        cmd += " -vf \"setpts='if(gte(N," + std::to_string(half) + "),PTS+" + std::to_string(jumpSeconds) +
               "/TB,PTS)'\" -fps_mode passthrough";
    cmd += " -c:v mpeg4 -q:v 2 -pix_fmt yuv420p -c:a mp2 -ac 2 -f mp4 '" + path + "' </dev/null";
    return std::system(cmd.c_str()) == 0;
}

bool SetMovieHeaderDuration(const std::string& path, uint32_t timescale, uint32_t duration) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The header's type, then version and flags, creation and modification times, timescale
    // and duration.
    const std::string type = "mvhd";
    const auto at = std::search(bytes.begin(), bytes.end(), type.begin(), type.end());
    // Past the type there must be 20 bytes: version and flags, two times, timescale and duration,
    // 4 each. Version 1 has wider times, which would shift the fields. An unreadable file leaves
    // no bytes and ends here too.
    if (at == bytes.end() || bytes.end() - at < 4 + 20 || *(at + 4) != 0) return false;
    const size_t fields = size_t(at - bytes.begin()) + 4 + 12;
    std::vector<uint8_t> values;
    Put32(values, timescale);
    Put32(values, duration);
    // Eight bytes replace eight, so every box size and offset in the file stays valid.
    std::copy(values.begin(), values.end(), bytes.begin() + std::ptrdiff_t(fields));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

bool WriteDamagedMovie(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in || bytes.size() < 4096) return false;
    // The media data lies between the file-type box and the movie box at the end (ffmpeg
    // writes the movie box last): a stretch from a fifth to two fifths of the file is in it.
    for (size_t i = bytes.size() / 5; i < bytes.size() * 2 / 5; ++i) bytes[i] = char((i * 131) ^ 0x5A);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

} // namespace zvt
