#pragma once
// The host's command line: the simulated device and how to run it, not the game.
#include <cstdint>
#include <string>
#include <vector>

namespace zv::host {

struct HostOptions {
    std::string dataDir;      // the bundle's resource folder (the game's data is under data/)
    std::string documentsDir; // the application's Documents folder, created when missing
    int width = 1334;         // screen in pixels, landscape
    int height = 750;
    std::string model = "iPhone10,4";
    std::string language = "en-US";
    bool fixedStep = false;
    uint64_t frames = 0; // 0: until interrupted
    std::string screenshot;
    // The run's sound (what the speaker plays) as a 16-bit stereo WAV file; empty for none.
    std::string wav;
    // Links the game opens (http, https, mailto) go to the desktop's opener; off, they are
    // recorded and the game says they were not opened.
    bool openURLs = false;
    // Scripted input (see ScriptedInput.h); empty for none.
    std::string script;
    // Shows the screen in a desktop window that takes mouse, keyboard and controllers.
    bool window = false;
    // Every log line (the game's log from Trace up and the application's debug lines);
    // without it the program shows the game's Error lines only.
    bool verbose = false;
    // Not from the command line: files (below dataDir) the program cannot start without,
    // checked before the run; empty for a run that needs no data.
    std::vector<std::string> neededDataFiles;
};

enum class ParseResult { Run, Help, Error };

// Exit status of a command line the host cannot use.
inline constexpr int kUsageExitStatus = 2;

// Reads the arguments (without the program name) over the defaults already in *out.
// Error leaves a one-line message in *error.
ParseResult ParseHostOptions(const std::vector<std::string>& args, HostOptions* out, std::string* error);

// The defaults: data from the compiled-in bundle folder, Documents from the environment.
HostOptions DefaultHostOptions();

// The compiled-in bundle folder: the sample data kit the build generates.
std::string DefaultDataDir();

// "<XDG_DATA_HOME>/zipvane/Documents" when that variable holds an absolute path, else
// "<HOME>/.local/share/zipvane/Documents"; empty when neither is usable.
std::string DefaultDocumentsDir(const char* xdgDataHome, const char* home);

std::string HostUsage();

} // namespace zv::host
