/*
 * Answers two kinds of query: named numbers from a process-wide map, and memory sizes in whole
 * megabytes. GetMemoryStatus combines sysconf with two /proc readers. Each reader returns false on
 * failure, which leaves the matching field at zero.
 */
#include "game/engine/base/SystemServices.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace Quelm::Base {
namespace {

std::unique_ptr<std::map<std::string, long>> g_namedValues;

// "MemFree:" of /proc/meminfo, in bytes; false when it cannot be read.
bool ReadFreeBytes(uint64_t* bytes) {
    FILE* f = std::fopen("/proc/meminfo", "r");
    if (!f) return false;
    char line[256];
    bool found = false;
    while (std::fgets(line, sizeof(line), f)) {
        unsigned long long kb = 0;
        // Lines with another label fail to match the literal text and convert nothing, so the loop
        // moves on to the next.
        if (std::sscanf(line, "MemFree: %llu kB", &kb) == 1) {
            *bytes = static_cast<uint64_t>(kb) * 1024u;
            found = true;
            break;
        }
    }
    std::fclose(f);
    return found;
}

// The resident pages of /proc/self/statm, in bytes.
bool ReadResidentBytes(uint64_t* bytes, uint64_t pageSize) {
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return false;
    unsigned long long total = 0, resident = 0;
    // The first number is the total size; it is read only to get past it to the resident count.
    const bool ok = std::fscanf(f, "%llu %llu", &total, &resident) == 2;
    std::fclose(f);
    if (ok) *bytes = static_cast<uint64_t>(resident) * pageSize;
    return ok;
}

} // namespace

long GetNamedValue(const char* name) {
    if (!name) return 0;
    if (!g_namedValues) g_namedValues = std::make_unique<std::map<std::string, long>>();
    return (*g_namedValues)[name];
}

int GetMemoryStatus(MemoryStatus* out) {
    if (!out) return 0;
    std::memset(out, 0, sizeof(*out));
    const long page = sysconf(_SC_PAGESIZE);
    const long pages = sysconf(_SC_PHYS_PAGES);
    const uint64_t pageSize = page > 0 ? static_cast<uint64_t>(page) : 4096u;
    uint64_t bytes = 0;
    // The shift divides by 1048576 and drops the remainder, so 1.9 MB is reported as 1.
    if (ReadFreeBytes(&bytes)) out->freeMB = bytes >> 20;
    if (ReadResidentBytes(&bytes, pageSize)) out->residentMB = bytes >> 20;
    // With 4096-byte pages, 262144 pages give 1024.
    if (pages > 0) out->physicalMB = static_cast<uint64_t>(pages) * pageSize / 1048576u;
    return 1;
}

} // namespace Quelm::Base
