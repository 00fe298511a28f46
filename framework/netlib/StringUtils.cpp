/*
 * Converts text between UTF-8, UTF-16 and UTF-32, formats and trims it, and edits it by whole
 * characters. The six conversions differ only in the routine they hand to utfConvert, which leaves
 * the target alone on failure. StringUTF8 checks a text before splitting it into one entry per
 * character. The C-style functions at the end adapt 16-bit arrays to the same code, and the two
 * converters among them return new[] arrays that the caller owns.
 */
#include "framework/netlib/StringUtils.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace netlib {
namespace StringUtils {

namespace {
// 102,400 bytes with the terminator included, taken from the heap for each call.
constexpr size_t kFormatBufferSize = 100 * 1024;
} // namespace

// An empty result can mean an empty text, a failed allocation or a formatting error; callers
// cannot tell these apart.
std::string format(const char* fmt, ...)
{
    std::string result;
    char* buffer = static_cast<char*>(std::malloc(kFormatBufferSize));
    if (buffer == nullptr) {
        return result;
    }
    va_list args;
    va_start(args, fmt);
    int n = std::vsnprintf(buffer, kFormatBufferSize, fmt, args);
    va_end(args);
    // vsnprintf returns the length the full text would have had, which may exceed the buffer, so
    // only the sign of n is used. The copy stops at the terminator, which is written even when the
    // text was cut.
    if (n >= 0) {
        result = buffer;
    }
    std::free(buffer);
    return result;
}

bool UTF8ToUTF16(const std::string& utf8, std::u16string& outUtf16)
{
    return utfConvert(utf8, outUtf16, ConvertUTF8toUTF16);
}

bool UTF8ToUTF32(const std::string& utf8, std::u32string& outUtf32)
{
    return utfConvert(utf8, outUtf32, ConvertUTF8toUTF32);
}

bool UTF16ToUTF8(const std::u16string& utf16, std::string& outUtf8)
{
    return utfConvert(utf16, outUtf8, ConvertUTF16toUTF8);
}

bool UTF16ToUTF32(const std::u16string& utf16, std::u32string& outUtf32)
{
    return utfConvert(utf16, outUtf32, ConvertUTF16toUTF32);
}

bool UTF32ToUTF8(const std::u32string& utf32, std::string& outUtf8)
{
    return utfConvert(utf32, outUtf8, ConvertUTF32toUTF8);
}

bool UTF32ToUTF16(const std::u32string& utf32, std::u16string& outUtf16)
{
    return utfConvert(utf32, outUtf16, ConvertUTF32toUTF16);
}

int getIndexOfLastNotChar16(const std::vector<char16_t>& str, char16_t c)
{
    int len = static_cast<int>(str.size());
    int i = len - 1;
    for (; i >= 0; --i) {
        if (str[static_cast<size_t>(i)] != c) {
            return i;
        }
    }
    // Reached with i at -1, both for an empty vector and when every element equals c.
    return i;
}

namespace {
template <typename T>
void trimTrailingSpaces(std::vector<T>& str)
{
    size_t len = str.size();
    if (len == 0 || !isUnicodeSpace(str[len - 1])) {
        return;
    }
    // keep counts the elements that stay. The last one is already known to be white space, so for
    // 'a', space, space it starts at 2 and falls to 1; a vector of nothing but white space ends at
    // 0.
    size_t keep = len - 1;
    while (keep > 0 && isUnicodeSpace(str[keep - 1])) {
        --keep;
    }
    str.erase(str.begin() + static_cast<std::ptrdiff_t>(keep), str.end());
}
} // namespace

void trimUTF16Vector(std::vector<char16_t>& str)
{
    trimTrailingSpaces(str);
}

void trimUTF32Vector(std::vector<char32_t>& str)
{
    trimTrailingSpaces(str);
}

// Every value listed fits in one 16-bit unit, so UTF-16 callers can test single units without
// decoding surrogate pairs.
bool isUnicodeSpace(char32_t ch)
{
    return (ch >= 0x0009 && ch <= 0x000D) || ch == 0x0020 || ch == 0x0085 || ch == 0x00A0 || ch == 0x1680 ||
           (ch >= 0x2000 && ch <= 0x200A) || ch == 0x2028 || ch == 0x2029 || ch == 0x202F || ch == 0x205F ||
           ch == 0x3000;
}

// Both ends of each range are included. The last range lies above 0xFFFF, so it can match only a
// full 32-bit code point, never a unit passed through iscjk_unicode.
bool isCJKUnicode(char32_t ch)
{
    return (ch >= 0x4E00 && ch <= 0x9FBF) || (ch >= 0x2E80 && ch <= 0x2FDF) || (ch >= 0x2FF0 && ch <= 0x31BF) ||
           (ch >= 0x31C0 && ch <= 0x4DFF) || (ch >= 0xAC00 && ch <= 0xD7AF) || (ch >= 0xF900 && ch <= 0xFAFF) ||
           (ch >= 0xFE30 && ch <= 0xFE4F) || (ch >= 0x1F004 && ch <= 0x1F682);
}

std::vector<char16_t> getChar16VectorFromUTF16String(const std::u16string& utf16)
{
    return std::vector<char16_t>(utf16.begin(), utf16.end());
}

int getCharacterCountInUTF8String(const std::string& utf8)
{
    return getUTF8StringLength(reinterpret_cast<const UTF8*>(utf8.c_str()));
}

// ---- StringUTF8 ------------------------------------------------------------------------

StringUTF8::StringUTF8() = default;

StringUTF8::StringUTF8(const std::string& newStr)
{
    replace(newStr);
}

StringUTF8::~StringUTF8() = default;

// Counts characters, not bytes: "aé" is 3 bytes long and has length 2.
std::size_t StringUTF8::length() const
{
    return _str.size();
}

void StringUTF8::replace(const std::string& newStr)
{
    _str.clear();
    if (newStr.empty()) {
        return;
    }
    const UTF8* sequenceUtf8 = reinterpret_cast<const UTF8*>(newStr.c_str());
    // Well-formed up to the first zero byte, so every lead byte's length stays inside it.
    if (getUTF8StringLength(sequenceUtf8) == 0) {
        return;
    }
    // Each pass takes the sequence length from the lead byte and moves that far, so "aé€" is cut
    // into pieces of 1, 2 and 3 bytes. Text behind an embedded zero byte is not stored.
    while (*sequenceUtf8 != 0) {
        unsigned lengthChar = getNumBytesForUTF8(*sequenceUtf8);
        CharUTF8 charUTF8;
        charUTF8._char.append(reinterpret_cast<const char*>(sequenceUtf8), lengthChar);
        sequenceUtf8 += lengthChar;
        _str.push_back(std::move(charUTF8));
    }
}

std::string StringUTF8::getAsCharSequence() const
{
    std::string charSequence;
    for (const CharUTF8& c : _str) {
        charSequence.append(c._char);
    }
    return charSequence;
}

bool StringUTF8::deleteChar(std::size_t pos)
{
    if (pos < _str.size()) {
        _str.erase(_str.begin() + static_cast<std::ptrdiff_t>(pos));
        return true;
    }
    return false;
}

// Ill-formed text parses to no characters, so nothing is inserted and the answer depends on the
// position alone.
bool StringUTF8::insert(std::size_t pos, const std::string& insertStr)
{
    StringUTF8 utf8(insertStr);
    return insert(pos, utf8);
}

bool StringUTF8::insert(std::size_t pos, const StringUTF8& insertStr)
{
    if (pos <= _str.size()) {
        // A copy first: inserting a string into itself must not read what it is writing.
        CharUTF8Store chars = insertStr._str;
        _str.insert(_str.begin() + static_cast<std::ptrdiff_t>(pos), chars.begin(), chars.end());
        return true;
    }
    return false;
}

} // namespace StringUtils

// ---- C-style helpers -------------------------------------------------------------------

int nl_wcslen(const unsigned short* str)
{
    // -1 marks a null pointer, as an empty text gives 0. The count is in 16-bit units, so a
    // surrogate pair counts as 2.
    if (str == nullptr) {
        return -1;
    }
    int i = 0;
    while (str[i] != 0) {
        ++i;
    }
    return i;
}

void nl_utf8_trim_ws(std::vector<unsigned short>* str)
{
    if (str == nullptr) {
        return;
    }
    std::vector<char16_t> units(str->begin(), str->end());
    StringUtils::trimUTF16Vector(units);
    // The trimmed copy serves only to find the new length. Trimming removes elements from the end
    // alone, so shortening the original to that length gives the same text.
    str->resize(units.size());
}

bool isspace_unicode(unsigned short ch)
{
    return StringUtils::isUnicodeSpace(ch);
}

bool iscjk_unicode(unsigned short ch)
{
    return StringUtils::isCJKUnicode(ch);
}

long nl_utf8_strlen(const char* p, int /*max*/)
{
    if (p == nullptr) {
        return -1;
    }
    return getUTF8StringLength(reinterpret_cast<const UTF8*>(p));
}

int nl_utf8_find_last_not_char(const std::vector<unsigned short>& str, unsigned short c)
{
    std::vector<char16_t> units(str.begin(), str.end());
    return StringUtils::getIndexOfLastNotChar16(units, static_cast<char16_t>(c));
}

std::vector<unsigned short> nl_utf16_vec_from_utf16_str(const unsigned short* str)
{
    std::vector<unsigned short> out;
    int len = nl_wcslen(str);
    // Covers both the -1 of a null pointer and the 0 of an empty text.
    if (len <= 0) {
        return out;
    }
    out.assign(str, str + len);
    return out;
}

unsigned short* nl_utf8_to_utf16(const char* str_old, int length, int* rUtf16Size)
{
    if (str_old == nullptr) {
        return nullptr;
    }
    // Only -1 measures the text; other negative lengths count as 0 and give an array holding just
    // the terminator.
    size_t len = length == -1 ? std::strlen(str_old) : static_cast<size_t>(length < 0 ? 0 : length);
    std::u16string outUtf16;
    if (!StringUtils::UTF8ToUTF16(std::string(str_old, len), outUtf16)) {
        return nullptr;
    }
    unsigned short* ret = new (std::nothrow) unsigned short[outUtf16.length() + 1];
    if (ret == nullptr) {
        return nullptr;
    }
    std::memcpy(ret, outUtf16.data(), outUtf16.length() * sizeof(unsigned short));
    ret[outUtf16.length()] = 0;
    // The reported size leaves out the terminator and is written only on success.
    if (rUtf16Size != nullptr) {
        *rUtf16Size = static_cast<int>(outUtf16.length());
    }
    return ret;
}

char* nl_utf16_to_utf8(const unsigned short* str, int len, long* /*items_read*/, long* /*items_written*/)
{
    if (str == nullptr) {
        return nullptr;
    }
    // str is not null here, so nl_wcslen cannot return the -1 that would turn into a huge size_t.
    // An explicit len counts 16-bit units; one that splits a surrogate pair makes the text
    // ill-formed and the result null.
    size_t units = len < 0 ? static_cast<size_t>(nl_wcslen(str)) : static_cast<size_t>(len);
    std::u16string utf16(reinterpret_cast<const char16_t*>(str), units);
    std::string outUtf8;
    if (!StringUtils::UTF16ToUTF8(utf16, outUtf8)) {
        return nullptr;
    }
    char* ret = new (std::nothrow) char[outUtf8.length() + 1];
    if (ret == nullptr) {
        return nullptr;
    }
    std::memcpy(ret, outUtf8.data(), outUtf8.length());
    ret[outUtf8.length()] = 0;
    return ret;
}

} // namespace netlib
