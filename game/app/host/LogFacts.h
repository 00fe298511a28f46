#pragma once
// Which of the game's log lines a default run leaves out. The game logs its start-up facts
// and other reports of a normal run at the levels it always has (many as errors or
// warnings); a user of a default run is shown only what must be acted on, so the host knows
// those lines by their module and format text and drops them unless --verbose is given.
#include "game/engine/base/Log.h"

namespace zv::host {

// True for a line that reports a fact of a normal run: a known (module, format text) pair,
// or any line logged inside a Quelm::Base::LogFactScope.
bool IsLogFact(const char* module, const char* format);

// The default run's log filter: every line but the facts.
bool ShownInDefaultRun(const char* module, Quelm::Base::LogLevel level, const char* format);

// Sets the engine's threshold and filter for a run: everything when verbose, else warnings
// and errors that are not facts.
void ChooseLogLines(bool verbose);

} // namespace zv::host
