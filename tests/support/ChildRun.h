#pragma once
// Long whole-game tests run their games as child processes of the test program itself (one
// test of it, chosen by filter), so that two runs of one game can be compared and several
// can run at once on a machine with cores to spare.
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace zvtest {

// This program again, running only the tests the filter names, with the given variables set
// in its environment (any earlier value of them dropped); its stdout and stderr go to
// stdout.txt and stderr.txt in runDir. -1 when it could not be started.
pid_t SpawnSelfTest(const std::string& filter, const std::string& runDir,
                    const std::vector<std::pair<std::string, std::string>>& variables);

// The child's exit status, 128 + the signal that ended it, or -1 when it cannot be waited for.
int WaitChild(pid_t pid);

} // namespace zvtest
