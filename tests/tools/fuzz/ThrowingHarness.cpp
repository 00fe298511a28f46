// A harness that throws, run as libFuzzer runs it under scripts/fuzz's -close_fd_mask=3: the
// program's stdout and stderr lead nowhere, and the fuzzer writes its own lines and the
// sanitizers' reports to a copy of stderr it kept; an abort is its "deadly signal". Built with
// the normal compiler, so that the summary's test needs no clang.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <stdexcept>

#include "tests/fuzz/FuzzSupport.h"

namespace {

int g_fuzzerOutput = 2;

void FuzzerLine(const char* line) {
    if (write(g_fuzzerOutput, line, std::strlen(line)) < 0 || write(g_fuzzerOutput, "\n", 1) < 0) _exit(3);
}

void DeadlySignal(int) {
    FuzzerLine("==1== ERROR: libFuzzer: deadly signal");
    _exit(1);
}

} // namespace

// What the sanitizer runtime gives a fuzzer: the report writer, on the kept stream. In a
// sanitized build the runtime's own writer may be the one called; the fuzzer points it at
// the kept stream, as libFuzzer does.
extern "C" void __sanitizer_report_error_summary(const char* summary) { FuzzerLine(summary); }
extern "C" void __sanitizer_set_report_fd(void* fd) __attribute__((weak));

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0 && data[0] == 'x') throw std::out_of_range("lap 7 is past the table");
    return 0;
}

int main(int argc, char** argv) {
    g_fuzzerOutput = dup(2);
    if (__sanitizer_set_report_fd != nullptr) {
        __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(g_fuzzerOutput)));
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-close_fd_mask=3") == 0) {
            const int nowhere = open("/dev/null", O_WRONLY);
            dup2(nowhere, 1);
            dup2(nowhere, 2);
        }
    }
    std::signal(SIGABRT, DeadlySignal);
    FuzzerLine("Running: x");
    const uint8_t input[] = {'x'};
    return LLVMFuzzerTestOneInput(input, sizeof input);
}
