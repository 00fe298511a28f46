/*
 * Keeps a process-wide tally per sound id in one map, which all three functions reach only under
 * the same mutex, so they can be called from several threads.
 */
#include "platform/audio/SystemSound.h"

#include <map>
#include <mutex>

namespace zvp {
namespace {
std::mutex s_mutex;
std::map<uint32_t, int>& Counts() {
    static std::map<uint32_t, int> counts;
    return counts;
}
} // namespace

void AudioServicesPlaySystemSound(uint32_t soundId) {
    std::lock_guard<std::mutex> lock(s_mutex);
    ++Counts()[soundId];
}

int SystemSoundPlayCount(uint32_t soundId) {
    std::lock_guard<std::mutex> lock(s_mutex);
    // Looks up with find, since operator[] would add an entry for an unknown id.
    auto it = Counts().find(soundId);
    return it == Counts().end() ? 0 : it->second;
}

void ResetSystemSoundCounts() {
    std::lock_guard<std::mutex> lock(s_mutex);
    Counts().clear();
}

} // namespace zvp
