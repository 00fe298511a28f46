#pragma once
// What the fuzz harnesses share: a check that aborts with a message (libFuzzer and the
// replay both report an abort as a found fault), a message of the same kind for an exception
// that leaves a harness, a set-up run once per process, a scratch folder for the parsers that
// read files (and a bundle in it), and little-endian reads of the input.
#include <cxxabi.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/foundation/Paths.h"

// The sanitizers' own report writer, when a sanitizer runtime is linked: libFuzzer's
// -close_fd_mask=3 closes the program's stderr but hands the sanitizers the stream it keeps
// for its own output, so a check's message written there reaches the fuzzer's log.
extern "C" void __sanitizer_report_error_summary(const char* summary) __attribute__((weak));

namespace zvfuzz {

// One line of a finding, where the fuzzer's log gets it.
inline void Report(const char* message) {
    if (__sanitizer_report_error_summary != nullptr) {
        __sanitizer_report_error_summary(message);
    } else {
        std::fprintf(stderr, "%s\n", message);
        std::fflush(stderr);
    }
}

[[noreturn]] inline void CheckFailed(const char* file, int line, const char* condition) {
    char message[512];
    std::snprintf(message, sizeof message, "%s:%d: fuzz check failed: %s", file, line, condition);
    Report(message);
    std::abort();
}

// An exception that leaves a harness ends the run through std::terminate, whose own line
// ("terminate called after throwing ...") goes to the stderr that -close_fd_mask=3 has closed:
// the log would show only the abort, as a deadly signal. Its type and message are reported the
// way a failed check's are, before the same abort.
[[noreturn]] inline void ReportUncaughtException() {
    char message[1024];
    std::snprintf(message, sizeof message, "std::terminate called without an active exception");
    if (const std::type_info* type = abi::__cxa_current_exception_type()) {
        int status = 0;
        char* demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
        const char* name = status == 0 && demangled != nullptr ? demangled : type->name();
        try {
            throw;
        } catch (const std::exception& e) {
            std::snprintf(message, sizeof message, "uncaught exception: %s: %s", name, e.what());
        } catch (...) { std::snprintf(message, sizeof message, "uncaught exception: %s", name); }
        std::free(demangled);
    }
    Report(message);
    std::abort();
}

// Installed when the harness is loaded, before libFuzzer runs any input.
inline const std::terminate_handler kPreviousTerminateHandler = std::set_terminate(ReportUncaughtException);

} // namespace zvfuzz

#define ZV_FUZZ_CHECK(condition)                                               \
    do {                                                                       \
        if (!(condition)) zvfuzz::CheckFailed(__FILE__, __LINE__, #condition); \
    } while (0)

namespace zvfuzz {

// Calls start on the first input only, for the set-up the whole run shares (each harness's
// lambda is a type of its own, so each call site keeps its own flag).
template <typename Start>
void Once(Start start) {
    static const bool started = (start(), true);
    (void)started;
}

// A folder of this process for the whole run, removed at exit.
inline const std::string& ScratchFolder() {
    static struct Folder {
        std::string path;
        Folder() {
            std::string pattern = (std::filesystem::temp_directory_path() / "zv-fuzz-XXXXXX").string();
            if (char* made = mkdtemp(pattern.data())) path = made;
            ZV_FUZZ_CHECK(!path.empty());
        }
        ~Folder() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    } folder;
    return folder.path;
}

// The data folder ("<bundle>/data/") of a bundle in the scratch folder, made the program's
// bundle on the first call.
inline const std::string& BundleDataFolder() {
    static const std::string data = [] {
        const std::string bundle = ScratchFolder() + "/bundle";
        zvp::Paths::SetBundleResourceDir(bundle);
        return bundle + "/data/";
    }();
    return data;
}

// Writes the input as the whole file at path (folders above it made first).
inline void WriteInput(const std::string& path, const uint8_t* data, size_t size) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    ZV_FUZZ_CHECK(out.good());
}

inline uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

} // namespace zvfuzz
