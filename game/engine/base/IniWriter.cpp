/*
 * Collects settings in memory and writes them out as INI text in one go when the writer is
 * destroyed. SetValue only changes the list and the dirty flag, so a path must be set before
 * destruction for a file to appear.
 */
#include "game/engine/base/IniWriter.h"

#include <cstring>

#include "game/engine/base/File.h"
#include "game/engine/base/Path.h"

namespace Quelm::Base {
namespace {

bool WriteText(File& file, const std::string& text) {
    // Asking for the count makes File::Write report success even on a short write, so the count is
    // compared as well.
    int written = 0;
    return file.Write(text.data(), static_cast<int>(text.size()), &written) && written == static_cast<int>(text.size());
}

} // namespace

IniWriter::~IniWriter() { Flush(); }

void IniWriter::SetValue(const std::string& section, const std::string& name, const std::string& value) {
    const std::string key = section + "&" + name;
    dirty_ = 1;
    for (auto& entry : entries_) {
        if (entry.first == key) {
            // A replaced value keeps its entry's original place in the file.
            entry.second = value;
            return;
        }
    }
    entries_.emplace_back(key, value);
}

void IniWriter::Flush() {
    if (!path_.empty() && !entries_.empty() && dirty_ == 1) {
        File file;
        if (file.Open(path_, FILE_MODE_CREATE)) {
            std::string previousSection;
            bool first = true;
            for (const auto& [key, value] : entries_) {
                const size_t amp = key.find('&');
                const std::string section = Trim(key.substr(0, amp));
                const std::string name = amp == std::string::npos ? std::string() : Trim(key.substr(amp + 1));
                // A header is written at each change of section, so entries A&x, A&y, B&z give [A]
                // with two lines, then [B] with one. The first flag forces a header even when the
                // first section is empty.
                if (first || section != previousSection) {
                    if (!WriteText(file, "[" + section + "]" + "\n")) break;
                }
                first = false;
                previousSection = section;
                if (!WriteText(file, name + "=" + value + "\n")) break;
            }
            file.Close();
        }
    }
    entries_.clear();
    path_.clear();
    dirty_ = 0;
}

IniWriter& GetIniWriter() {
    // Destroyed (and so flushed) at process exit.
    static IniWriter writer;
    return writer;
}

} // namespace Quelm::Base
