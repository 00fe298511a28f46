/*
 * Captures the audio output by attaching a sink, State, whose writer appends each block of frames
 * to a WAV file. Open attaches it; Finish and Discard detach it before they end the file. Write
 * has no way to report a failure, so it leaves a flag that Finish turns into an error.
 */
#include "game/app/host/SoundFile.h"

#include "game/app/host/Screenshot.h"
#include "platform/audio/AudioMiddleware.h"
#include "platform/audio/WavFileWriter.h"

namespace zv::host {

struct SoundFile::State : zvp::audio::OutputSink {
    std::string path;
    std::string target;
    zvp::WavFileWriter wav;
    bool full = false;

    void Write(const int16_t* frames, uint32_t count) override {
        // After one failed append all later blocks are dropped, so no sound is ever written after
        // a gap.
        if (!full && !wav.Append(frames, count)) full = true;
    }
};

SoundFile::SoundFile(std::unique_ptr<State> state) : s_(std::move(state)) {}

SoundFile::~SoundFile() { Discard(); }

std::unique_ptr<SoundFile> SoundFile::Open(const std::string& path, std::string* why) {
    auto state = std::make_unique<State>();
    if (!ResolveOutputFileTarget(path, "the sound file", true, &state->target, why)) return nullptr;
    if (!state->wav.Open(state->target, zvp::audio::kSpeakerSamplingRate, 2)) {
        *why = "cannot create a file beside " + state->target;
        return nullptr;
    }
    state->path = path;
    // The sink is attached by raw address; moving the unique_ptr leaves the State where it is, so
    // the pointer holds until the detach.
    zvp::audio::AttachOutputSink(state.get());
    return std::unique_ptr<SoundFile>(new SoundFile(std::move(state)));
}

bool SoundFile::Finish(std::string* why) {
    if (!s_->wav.IsOpen()) {
        *why = "the sound file is already closed";
        return false;
    }
    zvp::audio::DetachOutputSink(s_.get());
    // The target may have changed during the run.
    std::string target;
    if (!ResolveOutputFileTarget(s_->path, "the sound file", false, &target, why)) {
        s_->wav.Discard();
        return false;
    }
    if (target != s_->target) {
        *why = s_->path + " now names " + target + ", not the file the run wrote beside " + s_->target;
        s_->wav.Discard();
        return false;
    }
    if (s_->full) {
        *why = s_->path + ": the run's sound did not fit (a WAV file holds at most 4 GiB)";
        s_->wav.Discard();
        return false;
    }
    // Close comes last because it puts the file in place; the checks above discard instead.
    if (!s_->wav.Close()) {
        *why = "cannot write " + s_->path;
        return false;
    }
    return true;
}

void SoundFile::Discard() {
    if (!s_) return;
    zvp::audio::DetachOutputSink(s_.get());
    s_->wav.Discard();
}

} // namespace zv::host
