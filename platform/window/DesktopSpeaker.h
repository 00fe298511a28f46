#pragma once
// The desktop's sound device (SDL2's audio, beside the window): an output sink of the audio
// middleware that plays the speaker's stream, 16-bit stereo at the speaker's rate.
//
// The stream is made on the main thread in step with the host clock and played by SDL's
// audio thread from a queue between them. Paced by the host clock (the fixed-step clock:
// its time is the game's, not the wall's) the device takes exactly the stream, waiting for
// each buffer, and a producer too far ahead waits for the device in turn (SDL opens the
// device paused and plays silence until it runs, so on a busy machine the device may begin
// with a buffer or two of silence before the stream). In real time the queue keeps a small
// lead: when the game falls behind, the device fades out to silence and fades back in once
// the lead is rebuilt; when the device falls behind, the oldest queued frames are dropped
// with a short cross-fade, so delay never builds up. Closing the device ends the stream with
// a short fade to silence and plays it out first, so it never stops with a click.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio/AudioMiddleware.h"

namespace zvp {

class DesktopSpeaker : public audio::OutputSink {
public:
    // Null with the reason when SDL has no audio device to open (none, or busy).
    static std::unique_ptr<DesktopSpeaker> Open(bool pacedByHostClock, std::string* error);
    ~DesktopSpeaker() override;
    DesktopSpeaker(const DesktopSpeaker&) = delete;
    DesktopSpeaker& operator=(const DesktopSpeaker&) = delete;

    void Write(const int16_t* frames, uint32_t count) override;
    // Plays what is queued, then closes the device.
    void Close();

    // Frames the device took from the queue, and times it found the queue empty while it
    // was playing (real time only) or dropped frames to catch up.
    uint64_t PlayedFrames() const;
    uint64_t Underruns() const;
    uint64_t DroppedFrames() const;

private:
    struct State;
    explicit DesktopSpeaker(std::unique_ptr<State> state);
    std::unique_ptr<State> s_;
};

} // namespace zvp
