/*
 * Writes sound effect rows as comma-separated text lines and parses such text back. Both
 * directions apply the same rules for channel, play kind and line length, and both use a line
 * starting with 0xFF as the end of the table. Each stops at the first bad row with a message; the
 * writer then leaves its output text untouched, while the parser leaves the rows read so far.
 */
#include "tools/kit/EffectTableWriter.h"

#include <cstdio>
#include <cstdlib>

namespace zvkit {

namespace {
// Counts the characters of a line without its line feed.
constexpr size_t kMaxLine = 254;
}

bool BuildEffectTable(const std::vector<EffectRow>& rows, std::string* text, std::string* error) {
    std::string out;
    for (const EffectRow& r : rows) {
        const std::string where = "effect " + std::to_string(r.id) + ": ";
        if (r.channel < 0 || r.channel > 9) {
            *error = where + "channel " + std::to_string(r.channel) + " outside 0-9";
            return false;
        }
        // These characters would split the row or be taken for the end mark when the text is read
        // back.
        if (r.sample.empty() || r.sample.find_first_of(",\n\r\xFF") != std::string::npos) {
            error->assign(where).append("sample name '").append(r.sample).append("' is empty or holds a separator");
            return false;
        }
        if (r.kind != 'P' && r.kind != 'L' && r.kind != 'O') {
            *error = where + "unknown play kind";
            return false;
        }
        char id[16];
        // Four digits is a minimum, not a limit: 0x12 is written as 0x0012, and a larger id simply
        // gets longer.
        std::snprintf(id, sizeof id, "0x%04X", r.id);
        std::string line = std::string(id) + "," + std::to_string(r.channel) + "," + r.sample;
        for (int v : r.values) line.append(",").append(std::to_string(v));
        line += ",";
        line += r.kind;
        if (line.size() > kMaxLine) {
            *error = where + "line longer than " + std::to_string(kMaxLine) + " characters";
            return false;
        }
        out += line + "\n";
    }
    out += "\xFF\n";
    *text = std::move(out);
    return true;
}

bool ParseEffectTable(const std::string& text, std::vector<EffectRow>* rows, std::string* error) {
    rows->clear();
    size_t at = 0;
    bool ended = false;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            *error = "the last line has no line feed";
            return false;
        }
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.empty()) continue;
        // Anything after the end mark is ignored, and the mark must be tested before the column
        // count, which it would fail.
        if (line[0] == '\xFF') {
            ended = true;
            break;
        }
        if (line.size() > kMaxLine) {
            *error = "line longer than 254 characters";
            return false;
        }
        std::vector<std::string> cols;
        size_t s = 0;
        for (;;) {
            // Empty columns are kept, so "a,,b" gives three, and the last column is stored before
            // the loop ends.
            size_t c = line.find(',', s);
            cols.push_back(line.substr(s, c == std::string::npos ? std::string::npos : c - s));
            if (c == std::string::npos) break;
            s = c + 1;
        }
        if (cols.size() != 8) {
            *error = "line '" + line + "' has " + std::to_string(cols.size()) + " columns, not 8";
            return false;
        }
        EffectRow r;
        // Ids without a hex prefix are read as decimal, so "0x10" is 16 but "10" is ten.
        if (cols[0].rfind("0x", 0) == 0 || cols[0].rfind("0X", 0) == 0)
            r.id = uint32_t(std::strtoul(cols[0].c_str() + 2, nullptr, 16));
        else
            r.id = uint32_t(std::atoi(cols[0].c_str()));
        r.channel = std::atoi(cols[1].c_str());
        r.sample = cols[2];
        // Text that is not a number becomes 0 here instead of being refused.
        for (int i = 0; i < 4; ++i) r.values[i] = std::atoi(cols[3 + i].c_str());
        // Only the first character counts. An empty column becomes a zero character, which the
        // check below rejects.
        r.kind = cols[7].empty() ? '\0' : cols[7][0];
        if (r.channel < 0 || r.channel > 9 || r.sample.empty() || (r.kind != 'P' && r.kind != 'L' && r.kind != 'O')) {
            *error = "line '" + line + "' has a bad channel, sample or kind";
            return false;
        }
        rows->push_back(r);
    }
    // Without the mark the text may have been cut short at a line boundary, which no other check
    // here would notice.
    if (!ended) {
        *error = "no end mark (a line starting with 0xFF)";
        return false;
    }
    return true;
}

} // namespace zvkit
