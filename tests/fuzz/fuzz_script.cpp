// The `--script` file of scripted input: read from a file, then every frame that has events
// fed through the stand-in devices (no window or application exists, so touches and life-cycle
// events find nothing to reach). A script read must come out sorted by frame, with the
// arguments its command takes; adding the same text again must double it and stay sorted.
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/app/host/ScriptedInput.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/gamecontroller/GameController.h"
#include "tests/fuzz/FuzzSupport.h"

using zv::host::InputScript;
using zv::host::ScriptEvent;

namespace {

void CheckSorted(const InputScript& script) {
    const auto& events = script.Events();
    for (size_t i = 1; i < events.size(); ++i) ZV_FUZZ_CHECK(events[i - 1].frame <= events[i].frame);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = zvfuzz::ScratchFolder() + "/script.txt";
    zvfuzz::WriteInput(path, data, size);
    InputScript script;
    std::string error;
    if (!script.Load(path, &error)) {
        ZV_FUZZ_CHECK(!error.empty());
        ZV_FUZZ_CHECK(script.Events().empty());
        return 0;
    }
    CheckSorted(script);
    const size_t count = script.Events().size();
    for (const ScriptEvent& e : script.Events()) {
        ZV_FUZZ_CHECK(e.frame <= 1000000000ull);
        ZV_FUZZ_CHECK(!e.command.empty());
        ZV_FUZZ_CHECK(e.words.size() <= 4);
    }
    // Each frame with events once, in order (a frame fed twice would repeat its events).
    uint64_t last = UINT64_MAX;
    for (const ScriptEvent& e : script.Events()) {
        if (e.frame == last) continue;
        last = e.frame;
        script.RunFrame(e.frame);
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    ZV_FUZZ_CHECK(script.Add(text, path, &error));
    ZV_FUZZ_CHECK(script.Events().size() == 2 * count);
    CheckSorted(script);
    // The connections the frames made take effect on the main queue, as in the host; then
    // the next input starts with none.
    zvp::MainQueue::Drain();
    zvp::GameController::RemoveAllForTests();
    return 0;
}
