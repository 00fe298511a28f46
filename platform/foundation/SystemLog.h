#pragma once
// The device's console log, where the application's own debug lines go (one line per
// call, on standard error). Shown unless the host turns it off: the program shows it only
// when asked for every line.
namespace zvp {

void SystemLog(const char* text);
void SetSystemLogShown(bool shown);
bool IsSystemLogShown();

} // namespace zvp
