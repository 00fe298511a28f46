// The voice table: 699 names "SoundData/stream/<group>/<name>.raw", one per file of the
// voice archive. The table only accepts or refuses an index and labels the sound; the audio
// of voice i is file i of the voice partition. Entries 266, 267 and 274 are empty.
#include <array>
#include <cstdio>
#include <string>

#include "game/emulation/sound/Sound.h"

namespace {

// One run of consecutive voices: names are printf(format, major + k / perMajor,
// minor + k % perMajor) for the k-th voice of the run.
struct VoiceRun {
    int first;
    int count;
    const char* group;
    const char* format;
    int major;
    int minor;
    int perMajor;
};

constexpr VoiceRun kVoiceRuns[] = {
    {0, 40, "A", "A%03d_%02d", 34, 3, 4},         {40, 40, "B", "B%03d_%02d", 1, 1, 4},
    {80, 40, "C", "C%03d_%02d", 1, 1, 4},         {120, 30, "D", "D%03d_%02d", 1, 1, 3},
    {150, 50, "Dj", "DJ%02d_%02d", 2, 1, 2},      {200, 100, "Pmwy", "pmwy%02d_%02d", 1, 1, 5},
    {300, 100, "Pwwy", "pwwy%02d_%02d", 1, 1, 5}, {400, 80, "Pmby", "pmby%02d_%02d", 1, 1, 5},
    {480, 80, "Pbwo", "pbwo%02d_%02d", 1, 1, 5},  {560, 80, "Pwby", "pwby%02d_%02d", 1, 1, 5},
    {640, 36, "Hx", "hx%02d_%02d", 1, 1, 4},      {676, 23, "Hx", "box_%02d", 1, 0, 1},
};

constexpr int kEmptyVoices[] = {266, 267, 274};

const std::array<std::string, kVoiceCount>& VoiceTable() {
    static const std::array<std::string, kVoiceCount> table = [] {
        std::array<std::string, kVoiceCount> names;
        for (const VoiceRun& run : kVoiceRuns) {
            for (int k = 0; k < run.count; ++k) {
                char name[64];
                std::snprintf(name, sizeof(name), run.format, run.major + k / run.perMajor,
                              run.minor + k % run.perMajor);
                names[size_t(run.first + k)] = std::string("SoundData/stream/") + run.group + "/" + name + ".raw";
            }
        }
        for (int empty : kEmptyVoices) names[size_t(empty)].clear();
        return names;
    }();
    return table;
}

} // namespace

const char* tlsndGetVoiceName(int /*ignored*/, int index) {
    if (index < 0 || index >= kVoiceCount) return nullptr;
    const std::string& name = VoiceTable()[size_t(index)];
    return name.empty() ? nullptr : name.c_str();
}
