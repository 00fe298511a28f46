#pragma once
// Scripted input: a small text file of events at frame numbers, fed through the same
// platform stand-ins as real input (the window's touches, the game-controller stand-in,
// the accelerometer, the application's life cycle), so a run can be driven from the
// command line as a player would drive it.
//
// One event per line, "FRAME COMMAND ARGS..."; blank lines and lines starting with '#' are
// skipped. Frames count from 0 and need not be in order. Commands:
//   touch down|move|up FINGER X Y     a finger at pixel X, Y of the screen
//   controller connect [gamepad|extended]   (extended by default)
//   controller disconnect
//   button NAME down|up               a, b, x, y, l1, r1, l2, r2, up, down, left, right
//   pause                             the controller's pause button (it has no release)
//   stick left|right X Y              a thumbstick, each axis -1 .. 1
//   key NAME down|up                  the keyboard as a controller: up, down, left, right,
//                                     return (a), escape (b), x, y, space (pause; down only)
//   app resign|background|foreground|active|quit
//   tilt X Y Z                        one accelerometer sample in g
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zv::host {

struct ScriptEvent {
    uint64_t frame = 0;
    int line = 0;
    std::string command;
    std::vector<std::string> words; // the arguments, as written
    double numbers[3] = {};         // the numeric arguments, parsed
};

class InputScript {
public:
    // False with "FILE:LINE: reason" (or the file's own error) in *error; nothing is kept.
    bool Load(const std::string& path, std::string* error);
    bool Parse(const std::string& text, const std::string& name, std::string* error);
    // Adds the events of more lines to a running script (a driver that reacts to the game
    // writes its input this way); the devices already connected stay. Events of frames
    // already fed never run. False, with nothing added, as Parse.
    bool Add(const std::string& text, const std::string& name, std::string* error);

    const std::vector<ScriptEvent>& Events() const { return events_; }

    // Feeds the events of one frame, in file order.
    void RunFrame(uint64_t frame);
    // The end of the run: the script's controller and keyboard leave (on the next turn of
    // the main queue), so they do not outlive the run that connected them.
    void DisconnectDevices();

private:
    bool ParseLines(const std::string& text, const std::string& name, std::vector<ScriptEvent>* out,
                    std::string* error) const;
    std::vector<ScriptEvent> events_;
    struct Devices;
    std::shared_ptr<Devices> devices_;
};

} // namespace zv::host
