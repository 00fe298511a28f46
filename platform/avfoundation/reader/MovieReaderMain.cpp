// ZvMovieReader: reads a movie's container and writes its picture and sound packets to
// standard output (see MovieWire.h), one at a time as the player takes them. The container
// library lives in this short-lived program alone: the system's build of it maps the TLS and
// network libraries, which a game that never goes online must not keep mapped, and a file
// that hangs or crashes the library takes this program down, not the game.
//
// Usage: ZvMovieReader FILE
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/avfoundation/reader/MovieWire.h"

namespace wire = zvp::moviewire;

namespace {

bool Put(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = write(STDOUT_FILENO, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}
template <class T>
bool PutValue(T v) {
    return Put(&v, sizeof v);
}
bool PutText(char kind, const std::string& text) {
    const uint32_t size = uint32_t(std::min<size_t>(text.size(), wire::kMaxTextBytes));
    return PutValue(kind) && PutValue(size) && Put(text.data(), size);
}

// The library's diagnostics go to the player, which logs them where the host's trace goes,
// never raw on standard error.
void LogToPlayer(void* context, int level, const char* format, va_list args) {
    if (level > av_log_get_level()) return;
    char line[1024];
    int prefix = 1;
    av_log_format_line2(context, level, format, args, line, sizeof line, &prefix);
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text.empty()) return;
    PutValue(wire::kLog) && PutValue(int32_t(level)) && PutValue(uint32_t(std::min<size_t>(text.size(), 1000))) &&
        Put(text.data(), std::min<size_t>(text.size(), 1000));
}

std::string ErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

bool PutStream(const AVFormatContext* format, int index) {
    if (index < 0) return PutValue(uint8_t(0));
    const AVStream* s = format->streams[index];
    const AVCodecParameters* p = s->codecpar;
    const int32_t extra = p->extradata != nullptr && p->extradata_size > 0 && p->extradata_size <= wire::kMaxExtraBytes
                              ? p->extradata_size
                              : 0;
    int32_t fields[wire::kStreamFields] = {};
    fields[wire::kCodecId] = int32_t(p->codec_id);
    fields[wire::kWidth] = p->width;
    fields[wire::kHeight] = p->height;
    fields[wire::kFormat] = p->format;
    fields[wire::kSampleRate] = p->sample_rate;
    fields[wire::kChannels] = p->ch_layout.nb_channels;
    fields[wire::kTimeBaseNum] = s->time_base.num;
    fields[wire::kTimeBaseDen] = s->time_base.den;
    fields[wire::kExtraSize] = extra;
    return PutValue(uint8_t(1)) && Put(fields, sizeof fields) && (extra == 0 || Put(p->extradata, size_t(extra)));
}

int Read(const char* path) {
    AVFormatContext* format = nullptr;
    const int opened = avformat_open_input(&format, path, nullptr, nullptr);
    if (opened < 0)
        return PutText(wire::kFailure, "cannot open \"" + std::string(path) + "\": " + ErrorText(opened)) ? 0 : 1;
    struct Closer {
        AVFormatContext*& f;
        ~Closer() { avformat_close_input(&f); }
    } closer{format};
    const int found = avformat_find_stream_info(format, nullptr);
    if (found < 0) return PutText(wire::kFailure, "cannot read the streams: " + ErrorText(found)) ? 0 : 1;
    const int video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video < 0) return PutText(wire::kFailure, "no video stream that can be decoded") ? 0 : 1;
    const int sound = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, video, nullptr, 0);
    if (!PutValue(wire::kStreams) || !PutStream(format, video) || !PutStream(format, sound)) return 1;

    AVPacket* packet = av_packet_alloc();
    if (packet == nullptr) return 1;
    bool sent = true;
    // The end, or damage: what was read plays.
    while (sent && av_read_frame(format, packet) >= 0) {
        const uint8_t stream = packet->stream_index == video ? 0 : packet->stream_index == sound ? 1 : 2;
        if (stream < 2 && packet->size >= 0 && packet->size <= wire::kMaxPacketBytes) {
            const int64_t times[] = {packet->pts, packet->dts};
            const int32_t sizes[] = {packet->flags, packet->size};
            sent = PutValue(wire::kPacket) && PutValue(stream) && Put(times, sizeof times) &&
                   Put(sizes, sizeof sizes) && Put(packet->data, size_t(packet->size));
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    return sent && PutValue(wire::kEnd) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    if (const char* stall = std::getenv(wire::kStallVariable))
        std::this_thread::sleep_for(std::chrono::duration<double>(std::strtod(stall, nullptr)));
    av_log_set_callback(LogToPlayer);
    return Read(argv[1]);
}
