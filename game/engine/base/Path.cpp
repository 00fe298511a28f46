/*
 * Cleans up path text and offers small string helpers. Both slash kinds count as separators, and
 * GetDirectory finishes through NormalizePath, so its result uses forward slashes only. Trim,
 * TrimLeft and Split take their character set through SetOr, which puts a default in place of a
 * null or empty one.
 */
#include "game/engine/base/Path.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace Quelm::Base {
namespace {

constexpr const char* kTrimDefault = " \t\r\n";
constexpr const char* kSplitDefault = " \t,.!?;'\"";

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

size_t LastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

const char* SetOr(const char* set, const char* fallback) { return (set && *set) ? set : fallback; }

} // namespace

std::string NormalizePath(const std::string& path) { return ReplaceSeparators(path, '/'); }

std::string ReplaceSeparators(const std::string& path, char separator) {
    if (separator == 0) separator = '/';
    std::string out;
    out.reserve(path.size());
    bool previousWasSeparator = false;
    for (char c : path) {
        // The chosen separator counts too: with ':' the text "a:/b" becomes "a:b".
        const bool isSeparator = IsSeparator(c) || c == separator;
        if (isSeparator) {
            if (!previousWasSeparator) out.push_back(separator);
        } else {
            out.push_back(c);
        }
        previousWasSeparator = isSeparator;
    }
    return out;
}

std::string GetFileName(const std::string& path, bool keepExtension) {
    const size_t cut = LastSeparator(path);
    std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    if (!keepExtension) {
        // The search runs from the front, so "a.tar.gz" gives "a" and ".cfg" gives an empty name.
        const size_t dot = name.find('.');
        if (dot != std::string::npos) name.resize(dot);
    }
    return name;
}

std::string GetDirectory(const std::string& path) {
    const size_t cut = LastSeparator(path);
    std::string directory = cut == std::string::npos ? std::string() : path.substr(0, cut);
    // Adding the slash before normalising covers each case: no directory gives "/", and "a//b" is
    // cut to "a/", grows to "a//" and ends as "a/".
    directory.push_back('/');
    return NormalizePath(directory);
}

std::string IntToString(int value) {
    char text[16];
    std::snprintf(text, sizeof(text), "%d", value);
    return text;
}

std::string ToLower(const std::string& text) {
    std::string out(text);
    // tolower is defined only for unsigned char values and EOF, so a negative char is converted
    // first.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string Trim(const std::string& text, const char* characters) {
    const char* set = SetOr(characters, kTrimDefault);
    const size_t first = text.find_first_not_of(set);
    if (first == std::string::npos) return std::string();
    const size_t last = text.find_last_not_of(set);
    return text.substr(first, last - first + 1);
}

std::string TrimLeft(const std::string& text, const char* characters) {
    const size_t first = text.find_first_not_of(SetOr(characters, kTrimDefault));
    return first == std::string::npos ? std::string() : text.substr(first);
}

void Split(const std::string& text, std::vector<std::string>* out, const char* delimiters, int trim) {
    if (!out) return;
    const char* set = SetOr(delimiters, kSplitDefault);
    size_t pos = 0;
    while (true) {
        // With the default set, "a, b" gives "a" and "b" when trimming, but "a", "" and "b"
        // without it.
        if (trim) {
            pos = text.find_first_not_of(set, pos);
            if (pos == std::string::npos) return;
        }
        // Without trim this ends the loop after a trailing delimiter: for "a,b," pos reaches 4,
        // the size, and nothing more is added.
        if (pos >= text.size()) return;
        const size_t delimiter = text.find_first_of(set, pos);
        if (delimiter == std::string::npos) {
            out->push_back(text.substr(pos));
            return;
        }
        out->push_back(text.substr(pos, delimiter - pos));
        pos = delimiter + 1;
    }
}

} // namespace Quelm::Base
