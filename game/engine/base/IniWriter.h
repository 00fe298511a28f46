#pragma once
// A small settings writer: {section&name, value} pairs kept in order and written as an INI
// file when the writer is destroyed. The engine keeps one for the process (GetIniWriter),
// flushed at exit; nothing fills it on this platform, so nothing is written.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Quelm::Base {

class IniWriter {
public:
    IniWriter() = default;
    ~IniWriter();
    IniWriter(const IniWriter&) = delete;
    IniWriter& operator=(const IniWriter&) = delete;

    void SetPath(const std::string& path) { path_ = path; }
    // Sets (or replaces) one value and marks the writer dirty.
    void SetValue(const std::string& section, const std::string& name, const std::string& value);
    const std::vector<std::pair<std::string, std::string>>& GetEntries() const { return entries_; }

private:
    // Writes the file when there is a target, a value and a change; then forgets both.
    void Flush();

    std::vector<std::pair<std::string, std::string>> entries_; // key = section + '&' + name
    std::string path_;
    uint8_t dirty_ = 0;
};

IniWriter& GetIniWriter();

} // namespace Quelm::Base
