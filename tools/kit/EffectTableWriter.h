#pragma once
// The effect table text file: one line per effect, "id,channel,sample,a,b,c,d,kind", ids
// in hexadecimal with "0x", lines ending in a line feed, and a line starting with the byte
// 0xFF that ends the entries. A line longer than the reader's 254 characters, a channel
// outside 0-9, a comma or line break inside a sample name or an unknown kind is refused,
// since the reader would split or misread it silently.
#include <cstdint>
#include <string>
#include <vector>

namespace zvkit {

struct EffectRow {
    uint32_t id = 0;
    int channel = 0;
    std::string sample; // relative to "SoundData/adx/"
    int values[4] = {0, 0, 0, 0};
    char kind = 'P'; // 'P' once, 'L' looped, 'O' stop
};

// False with *error set when a row cannot be written faithfully.
bool BuildEffectTable(const std::vector<EffectRow>& rows, std::string* text, std::string* error);

// Reads the table back by the file's own rules (for the validator and tests).
bool ParseEffectTable(const std::string& text, std::vector<EffectRow>* rows, std::string* error);

} // namespace zvkit
