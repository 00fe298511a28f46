/*
 * Turns the argument list into a HostOptions and refuses bad values before a run starts. RunHost
 * first takes the defaults, which come from the build and the environment, and ParseHostOptions
 * then overrides what the user named. The parser works on a copy of the options through a table of
 * setters keyed by option name, and the small checks above it decide whether a value is well
 * formed. The copy goes back to the caller only when the whole line was accepted, so an error or a
 * help request leaves the caller's options as they were.
 */
#include "game/app/host/HostOptions.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <map>

#include "game/app/host/Screenshot.h"
#include "game/app/host/ScriptedInput.h"
#include "platform/foundation/Paths.h"

#ifndef ZV_DEFAULT_BUNDLE_DIR
// Used when the build defines no folder of its own. The path is relative, so it is looked up from
// the working directory of the run.
#define ZV_DEFAULT_BUNDLE_DIR "bundle"
#endif

namespace zv::host {
namespace {

// Large enough for any screen, small enough that the drawable fits a renderbuffer.
constexpr int kMaxScreenSide = 16384;
// At the fixed 1/60 s step this many frames come to about 193 days of game time.
constexpr uint64_t kMaxFrames = 1000000000ull;
// The kernel's machine field is read into 100 bytes, terminator included.
constexpr size_t kMaxModelLength = 99;

// stat follows symlinks, so a link to a folder counts as a folder. A path that cannot be looked
// up, the empty one included, gives false.
bool IsDirectory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// True for anything stat can reach, whatever its kind; every failure of stat reads as absent. The
// --documents setter pairs it with IsDirectory to tell a missing folder from a file in its place.
bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Plain decimal digits only: no sign, space or prefix. On failure *out keeps its old value.
bool ParseUnsigned(const std::string& text, uint64_t max, uint64_t* out) {
    // Nineteen digits are at most 9999999999999999999, below the 64-bit limit of
    // 18446744073709551615, so the sum below cannot wrap before it is compared with max. Leading
    // zeros count towards the nineteen.
    if (text.empty() || text.size() > 19) return false;
    uint64_t v = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    if (v > max) return false;
    *out = v;
    return true;
}

// Splits at the first lower-case 'x': "1334x750" gives 1334 and 750, while "1x2x3" fails because
// "2x3" is not all digits. Both outputs are written together at the end, so a refused text changes
// neither.
bool ParseSize(const std::string& text, int* w, int* h) {
    const size_t x = text.find('x');
    // Without this test a lone "800" would pass as 800x800: npos + 1 wraps to 0, and both substr
    // calls would return the whole text.
    if (x == std::string::npos) return false;
    uint64_t a = 0, b = 0;
    if (!ParseUnsigned(text.substr(0, x), kMaxScreenSide, &a) || !ParseUnsigned(text.substr(x + 1), kMaxScreenSide, &b))
        return false;
    // ParseUnsigned has only an upper bound, so a side of zero is refused here.
    if (a == 0 || b == 0) return false;
    *w = static_cast<int>(a);
    *h = static_cast<int>(b);
    return true;
}

// A language tag: two or three letters, then subtags of 1-8 letters or digits ("en",
// "en-GB", "zh-Hans", "es-419").
bool IsLanguageTag(const std::string& t) {
    // For "en-GB" this stops at i = 2 on the dash; the loop below then measures "GB" from 3 to 5
    // and ends at the end of the text.
    size_t i = 0;
    while (i < t.size() && std::isalpha(static_cast<unsigned char>(t[i]))) ++i;
    if (i < 2 || i > 3) return false;
    while (i < t.size()) {
        if (t[i] != '-') return false;
        size_t j = ++i;
        while (j < t.size() && std::isalnum(static_cast<unsigned char>(t[j]))) ++j;
        // An empty subtag, as in "en-" or "en--GB", leaves j equal to i.
        if (j == i || j - i > 8) return false;
        i = j;
    }
    return true;
}

// The languages the game takes (its own seven, and the four it runs in English): the
// first subtag, or for Chinese the script, names one of them. Anything else would run in
// English without a word.
bool IsKnownLanguage(const std::string& t) {
    // The comparison is exact, so "EN" and "eng" have the form of a tag but are refused here. The
    // same languages are spelled out in the --lang message and in HostUsage, and the three lists
    // must change together.
    static const char* const kPrimary[] = {"en", "de", "fr", "es", "it", "pt", "ru", "ja", "ko"};
    const std::string first = t.substr(0, t.find('-'));
    for (const char* p : kPrimary) {
        if (first == p) return true;
    }
    // Chinese needs its script: "zh" and "zh-TW" are refused. For "zh-Hant-TW" the first 7
    // characters match and t[7] is a dash; that last test keeps a longer subtag such as "zh-Hantx"
    // out.
    for (const char* zh : {"zh-Hans", "zh-Hant"}) {
        const size_t n = std::char_traits<char>::length(zh);
        if (t.compare(0, n, zh) == 0 && (t.size() == n || t[n] == '-')) return true;
    }
    return false;
}

bool IsModelName(const std::string& m) {
    if (m.empty() || m.size() > kMaxModelLength) return false;
    for (char c : m) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && c != ',' && c != '.' && c != '_' && c != '-') return false;
    }
    return true;
}

} // namespace

std::string DefaultDocumentsDir(const char* xdgDataHome, const char* home) {
    return zvp::Paths::DefaultDocumentsDir(xdgDataHome, home, "zipvane");
}

// RunHost compares the chosen folder with this text to tell the default kit from another one, so
// the same folder spelled differently under --data does not count as the default.
std::string DefaultDataDir() { return ZV_DEFAULT_BUNDLE_DIR; }

HostOptions DefaultHostOptions() {
    HostOptions o;
    o.dataDir = DefaultDataDir();
    // getenv gives null for a variable that is not set, and that null is passed on. RunHost
    // refuses to start when the resulting folder name is empty.
    o.documentsDir = DefaultDocumentsDir(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    return o;
}

std::string HostUsage() {
    // The defaults and language names in this text are typed by hand, not taken from the code, so
    // a change to either has to be repeated here.
    return "Usage: Zipvane [options]\n"
           "Runs the game on a simulated phone, headless (OpenGL ES 2 on Mesa).\n"
           "\n"
           "  --data DIR          the data kit: the bundle's resource folder, the one holding\n"
           "                      data/ (default: the sample kit the build generates)\n"
           "  --documents DIR     the Documents folder, created when missing; it must take\n"
           "                      new files, and one run at a time uses it\n"
           "                      (default: $XDG_DATA_HOME/zipvane/Documents or\n"
           "                      ~/.local/share/zipvane/Documents)\n"
           "  --size WxH          screen size in pixels, landscape (default 1334x750)\n"
           "  --model NAME        device model identifier (default iPhone10,4)\n"
           "  --lang CODE         preferred language (default en-US): the game runs in\n"
           "                      en English, de German, fr French, es Spanish, it Italian,\n"
           "                      pt Portuguese or ru Russian; ja, ko, zh-Hans and zh-Hant\n"
           "                      run it in English; a region may follow (en-GB, pt-BR)\n"
           "  --fixed-step        run on a fixed 1/60 s clock instead of real time\n"
           "  --frames N          run N frames, then quit (default: until interrupted)\n"
           "  --screenshot FILE   write the last frame as a PNG when the run ends (a regular\n"
           "                      file or a new one; a symlink is followed)\n"
           "  --wav FILE          write the run's sound, what the speaker plays from the first\n"
           "                      frame to the last, as a 16-bit stereo WAV file at 44100 Hz\n"
           "                      when the run ends (a regular file or a new one, as with\n"
           "                      --screenshot); headless runs too\n"
           "  --open-urls         open the game's links (http, https, mailto) with the\n"
           "                      desktop's xdg-open, and its privacy policy and terms of\n"
           "                      use in the desktop's browser (default: links are not\n"
           "                      opened, the game says so and logs why, and the pages\n"
           "                      show in the game's own screen)\n"
           "  --script FILE       feed the input events of FILE at their frames (touches,\n"
           "                      controller, keys, life cycle, tilt); a bad line stops the run\n"
           "  --window            show the screen in a window: mouse and fingers touch, keys\n"
           "                      and game controllers play, closing the window quits; it opens\n"
           "                      at the --size (or the largest that fits the desktop) and can\n"
           "                      be resized, the picture kept whole in black bars; needs a\n"
           "                      display (DISPLAY or WAYLAND_DISPLAY), else the run fails;\n"
           "                      the sound plays on SDL's audio device (none: one line, and\n"
           "                      the game plays on silent)\n"
           "  --verbose           show every log line (default: the game's warnings and\n"
           "                      errors a user must act on, without the reports of a\n"
           "                      normal run such as the start-up facts, on standard\n"
           "                      output; the host's own messages, on standard error,\n"
           "                      start with 'Zipvane: ')\n"
           "  --help              show this text\n";
}

ParseResult ParseHostOptions(const std::vector<std::string>& args, HostOptions* out, std::string* error) {
    // The setters below capture this copy by reference and write into it. Options given earlier
    // may already have changed it when a later one fails.
    HostOptions o = *out;
    auto fail = [&](const std::string& message) {
        *error = message;
        return ParseResult::Error;
    };

    using Setter = std::function<bool(const std::string& value, std::string* why)>;
    // Each setter stores its value and returns true, or fills *why and returns false; the loop
    // below puts the option's name before the reason. An option given twice runs its setter twice,
    // so the last value stays.
    const std::map<std::string, Setter> withValue = {
        {"--data",
         [&](const std::string& v, std::string* why) {
             if (!IsDirectory(v)) {
                 *why = "no such folder: " + v;
                 return false;
             }
             o.dataDir = v;
             return true;
         }},
        {"--documents",
         [&](const std::string& v, std::string* why) {
             // A folder that does not exist yet is accepted, because RunHost creates it. Only an
             // empty name or something there that is not a folder is refused.
             if (v.empty() || (Exists(v) && !IsDirectory(v))) {
                 *why = v.empty() ? "empty folder name" : "not a folder: " + v;
                 return false;
             }
             o.documentsDir = v;
             return true;
         }},
        {"--size",
         [&](const std::string& v, std::string* why) {
             if (!ParseSize(v, &o.width, &o.height)) {
                 *why = "expected WxH with each side from 1 to " + std::to_string(kMaxScreenSide) + ", got '" + v + "'";
                 return false;
             }
             return true;
         }},
        {"--model",
         [&](const std::string& v, std::string* why) {
             if (!IsModelName(v)) {
                 *why =
                     "expected a model identifier such as iPhone10,4 (letters, digits, ',', '.', '_', '-', at most " +
                     std::to_string(kMaxModelLength) + "), got '" + v + "'";
                 return false;
             }
             o.model = v;
             return true;
         }},
        {"--lang",
         [&](const std::string& v, std::string* why) {
             if (!IsLanguageTag(v)) {
                 *why = "expected a language code such as en, ja or zh-Hans, got '" + v + "'";
                 return false;
             }
             // Comes after the form check, so a malformed tag and a well-formed but unknown
             // language get different messages.
             if (!IsKnownLanguage(v)) {
                 *why = "unknown language '" + v + "': expected en, de, fr, es, it, pt, ru, ja, ko, zh-Hans or " +
                        "zh-Hant (a region may follow, as in en-GB)";
                 return false;
             }
             o.language = v;
             return true;
         }},
        {"--frames",
         [&](const std::string& v, std::string* why) {
             uint64_t n = 0;
             // RunHost takes a frame count of 0 as no limit, so a typed 0 is refused instead of
             // starting an endless run.
             if (!ParseUnsigned(v, kMaxFrames, &n) || n == 0) {
                 *why = "expected a frame count from 1 to " + std::to_string(kMaxFrames) + ", got '" + v + "'";
                 return false;
             }
             o.frames = n;
             return true;
         }},
        {"--script",
         [&](const std::string& v, std::string* why) {
             // Read now, so a malformed line stops the run before it starts.
             InputScript script;
             // Load writes the reason itself. The parsed script is dropped here, and RunHost loads
             // the file again from the stored path.
             if (!script.Load(v, why)) return false;
             o.script = v;
             return true;
         }},
        {"--screenshot",
         [&](const std::string& v, std::string* why) {
             // Checked now, before the first frame, so a run never ends with a picture it
             // cannot put where it was asked to.
             std::string target;
             if (!ResolveScreenshotTarget(v, true, &target, why)) return false;
             // The path is kept as typed; the resolved target served only for the check.
             o.screenshot = v;
             return true;
         }},
        {"--wav",
         [&](const std::string& v, std::string* why) {
             std::string target;
             if (!ResolveOutputFileTarget(v, "the sound file", true, &target, why)) return false;
             o.wav = v;
             return true;
         }},
    };

    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string name = arg, value;
        bool inlineValue = false;
        if (arg.rfind("--", 0) == 0) {
            // The first '=' splits, so a value may hold more of them: "--data=a=b" gives the name
            // "--data" and the value "a=b".
            const size_t eq = arg.find('=');
            if (eq != std::string::npos) {
                name = arg.substr(0, eq);
                value = arg.substr(eq + 1);
                inlineValue = true;
            }
        } else {
            return fail("unexpected argument '" + arg + "'");
        }
        // A new switch without a value needs its name here and its assignment below. Left out of
        // this condition, it would be looked up in the table and reported as unknown.
        if (name == "--help" || name == "--fixed-step" || name == "--open-urls" || name == "--window" ||
            name == "--verbose") {
            if (inlineValue) return fail(name + " takes no value");
            // Help ends the parse at once: arguments after it are not looked at, but a bad one
            // before it has already been reported.
            if (name == "--help") return ParseResult::Help;
            if (name == "--verbose") o.verbose = true;
            if (name == "--fixed-step") o.fixedStep = true;
            if (name == "--open-urls") o.openURLs = true;
            if (name == "--window") o.window = true;
            continue;
        }
        auto it = withValue.find(name);
        if (it == withValue.end()) return fail("unknown option '" + name + "'");
        if (!inlineValue) {
            if (i + 1 >= args.size()) return fail(name + " needs a value");
            // Moves past the value so the next round does not take it for an option. The value is
            // used whatever it looks like: in "--data --verbose" the folder name is "--verbose".
            value = args[++i];
        }
        std::string why;
        if (!it->second(value, &why)) return fail(name + ": " + why);
    }
    *out = o;
    return ParseResult::Run;
}

} // namespace zv::host
