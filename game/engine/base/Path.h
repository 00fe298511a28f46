#pragma once
// Path and string utilities. Texts go in by reference and come back by value.
#include <string>
#include <vector>

namespace Quelm::Base {

// ReplaceSeparators with '/'.
std::string NormalizePath(const std::string& path);
// Every '/' and '\\' becomes separator (0 means '/'), and each run of separators becomes one.
std::string ReplaceSeparators(const std::string& path, char separator);
// The text after the last '/' or '\\'; without keepExtension cut at the first '.'.
std::string GetFileName(const std::string& path, bool keepExtension);
// The text up to and including the last separator, normalised; "/" when there is none.
std::string GetDirectory(const std::string& path);
std::string IntToString(int value);
std::string ToLower(const std::string& text);
// A null or empty character set means " \t\r\n".
std::string Trim(const std::string& text, const char* characters = nullptr);
std::string TrimLeft(const std::string& text, const char* characters = nullptr);
// Appends the pieces to out. A null or empty delimiter set means " \t,.!?;'\"". With trim
// set no empty pieces arise; without it two delimiters in a row give an empty piece. A
// trailing delimiter gives no trailing empty piece.
void Split(const std::string& text, std::vector<std::string>* out, const char* delimiters, int trim);

} // namespace Quelm::Base
