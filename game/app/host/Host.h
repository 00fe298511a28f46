#pragma once
// The host: turns the command line into the simulated device, starts the application
// stand-in and runs it, one frame per tick, until the frame limit; then writes the
// screenshot. main() only calls RunHost.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/app/host/HostOptions.h"
#include "platform/app/Application.h"

namespace zv::host {

// Makes the application delegate for a run; the default is the placeholder below.
using DelegateFactory = std::function<std::unique_ptr<zvp::ApplicationDelegate>(const HostOptions&)>;

class InputScript;

// A driver of a run from inside the process (tests): called around every tick. beforeTick
// runs before the tick's scripted input is fed and may add events to the run's script (an
// empty one when the command line gave none) for this tick or later ones.
struct RunHooks {
    std::function<void(zvp::Application&, uint64_t tick, InputScript& script)> beforeTick;
    std::function<void(zvp::Application&, uint64_t tick)> afterTick;
};

// Exit status: 0, 1 when the run failed (no GL, no display for the window, screenshot not
// written), 2 for a command line or folders the host cannot use (with a message on
// stderr). neededDataFiles: what the program's data folder must hold (see HostOptions).
int RunHost(int argc, char** argv, const DelegateFactory& factory = nullptr,
            const std::vector<std::string>& neededDataFiles = {});
int RunHost(const HostOptions& options, const DelegateFactory& factory = nullptr, const RunHooks& hooks = {});

// Until the game is hosted, each frame clears the screen to a colour that changes with
// the frame number (RGBA bytes), so a run visibly works.
std::array<uint8_t, 4> PlaceholderFrameColor(uint64_t frame);

// The placeholder delegate: builds the screen the way the shell's GL view does (an
// ES 2 context, a framebuffer whose colour renderbuffer takes its storage from the
// layer, a depth24/stencil8 renderbuffer) and draws one frame per tick from a 1 ms
// repeating timer.
std::unique_ptr<zvp::ApplicationDelegate> MakePlaceholderDelegate(const HostOptions& options);

} // namespace zv::host
