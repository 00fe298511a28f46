#pragma once
// The run's sound as a 16-bit stereo WAV file (`--wav`): what the speaker plays, from the
// run's first frame to its end, in step with the host clock. It is written as the run goes
// to a new temporary file beside the target and renamed over it at the end, so a failed run
// leaves the old file; like the screenshot, only a regular file (or a new one) is replaced.
#include <memory>
#include <string>

namespace zv::host {

class SoundFile {
public:
    // Null with a one-line reason when the target cannot take the file.
    static std::unique_ptr<SoundFile> Open(const std::string& path, std::string* why);
    ~SoundFile();
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    // Ends the stream and puts the file in place; false with a reason (the target is then
    // left as it was).
    bool Finish(std::string* why);
    // Ends the stream and removes what was written.
    void Discard();

private:
    struct State;
    explicit SoundFile(std::unique_ptr<State> state);
    std::unique_ptr<State> s_;
};

} // namespace zv::host
