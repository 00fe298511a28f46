#pragma once
// The whole game under the host, on the kit the build generated, driven by a script in a
// test's own folder, on the fixed-step clock; what it logs is kept for the test to read.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "game/app/host/Host.h"
#include "game/app/shell/ZipvaneAppDelegate.h"
#include "game/emulation/pad/TlPad.h"
#include "tests/game/app/host/KitScreen.h"
#include "tests/support/TempDir.h"
#include "tests/tools/kit/KitRunFixture.h"

namespace kitscreen {

// Writes folder/road.txt: a finger down on each tap's layout rectangle (its .at) in its
// .frame, and up again three frames later.
template <class Taps>
void WriteTapScript(const std::string& folder, const Taps& taps) {
    std::ostringstream script;
    for (const auto& t : taps) {
        script << t.frame << " touch down 0 " << TapAt(t.at) << "\n";
        script << t.frame + 3 << " touch up 0 " << TapAt(t.at) << "\n";
    }
    zvtest::WriteFile(folder + "/road.txt", script.str());
}

// The host's default options for frames ticks of the script folder/road.txt, with the
// documents in folder/docs.
inline zv::host::HostOptions ScriptedRunOptions(const std::string& folder, uint64_t frames) {
    zv::host::HostOptions options = zv::host::DefaultHostOptions();
    options.documentsDir = folder + "/docs";
    options.fixedStep = true;
    options.frames = frames;
    options.script = folder + "/road.txt";
    return options;
}

// One press of the emulated pad for this frame's logic steps, as a controller's buttons
// give it: the kit runs' own.
using kittest::PressPad;

// Runs the game; its status, with all it wrote to stdout and stderr in *log.
inline int RunGameLogged(const zv::host::HostOptions& options, const zv::host::RunHooks& hooks, std::string* log) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = zv::host::RunHost(
        options,
        [](const zv::host::HostOptions&) {
            return std::unique_ptr<zvp::ApplicationDelegate>(std::make_unique<ZipvaneAppDelegate>());
        },
        hooks);
    *log = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    return status;
}

} // namespace kitscreen
