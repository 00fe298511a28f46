#pragma once
// The runtime's text utilities: UTF conversions (one strict converter, shared with the
// framework core), white-space and CJK tests, a formatter with a buffer of its own per call,
// and an editable string of UTF-8 characters.
#include <string>
#include <vector>

#include "framework/netlib/ConvertUTF.h"

namespace netlib {
namespace StringUtils {

// printf-style; the result is cut at 102,399 characters. Each call has its own buffer, so
// it is safe on any thread and when nested.
std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Runs one of the strict conversion routines over a whole string. An empty source clears
// the target; an ill-formed source leaves the target as it was and answers false.
template <typename From, typename To, typename SrcUnit, typename DstUnit>
bool utfConvert(const std::basic_string<From>& from, std::basic_string<To>& to,
                ConversionResult (*cvtfunc)(const SrcUnit**, const SrcUnit*, DstUnit**, DstUnit*, ConversionFlags))
{
    static_assert(sizeof(From) == sizeof(SrcUnit), "source unit size");
    static_assert(sizeof(To) == sizeof(DstUnit), "target unit size");
    if (from.empty()) {
        to.clear();
        return true;
    }
    // Four bytes per source unit always hold the result.
    std::basic_string<To> working(from.length() * 4 / sizeof(To), To());
    const SrcUnit* src = reinterpret_cast<const SrcUnit*>(from.data());
    const SrcUnit* srcEnd = src + from.length();
    DstUnit* dst = reinterpret_cast<DstUnit*>(working.data());
    DstUnit* dstBegin = dst;
    DstUnit* dstEnd = dst + working.length();
    if (cvtfunc(&src, srcEnd, &dst, dstEnd, strictConversion) != conversionOK) {
        return false;
    }
    working.resize(static_cast<size_t>(dst - dstBegin));
    to = std::move(working);
    return true;
}

bool UTF8ToUTF16(const std::string& utf8, std::u16string& outUtf16);
bool UTF8ToUTF32(const std::string& utf8, std::u32string& outUtf32);
bool UTF16ToUTF8(const std::u16string& utf16, std::string& outUtf8);
bool UTF16ToUTF32(const std::u16string& utf16, std::u32string& outUtf32);
bool UTF32ToUTF8(const std::u32string& utf32, std::string& outUtf8);
bool UTF32ToUTF16(const std::u32string& utf32, std::u16string& outUtf16);

// Index of the last element that differs from c, or -1.
int getIndexOfLastNotChar16(const std::vector<char16_t>& str, char16_t c);
// Removes the run of Unicode white space at the end; leading white space stays.
void trimUTF16Vector(std::vector<char16_t>& str);
void trimUTF32Vector(std::vector<char32_t>& str);
bool isUnicodeSpace(char32_t ch);
bool isCJKUnicode(char32_t ch);
std::vector<char16_t> getChar16VectorFromUTF16String(const std::u16string& utf16);
int getCharacterCountInUTF8String(const std::string& utf8);

class StringUTF8 {
public:
    struct CharUTF8 {
        std::string _char;
    };
    typedef std::vector<CharUTF8> CharUTF8Store;

    StringUTF8();
    explicit StringUTF8(const std::string& newStr);
    ~StringUTF8();

    std::size_t length() const;
    // Empty when the text is empty or not well-formed UTF-8.
    void replace(const std::string& newStr);
    std::string getAsCharSequence() const;
    // False, and nothing changes, when the position is not below the length.
    bool deleteChar(std::size_t pos);
    // Before the position (at the end when it equals the length); false, and nothing
    // changes, when it is beyond the length.
    bool insert(std::size_t pos, const std::string& insertStr);
    bool insert(std::size_t pos, const StringUTF8& insertStr);

private:
    CharUTF8Store _str;
};

} // namespace StringUtils

// C-style helpers over zero-terminated 16-bit text.
int nl_wcslen(const unsigned short* str);
void nl_utf8_trim_ws(std::vector<unsigned short>* str);
bool isspace_unicode(unsigned short ch);
bool iscjk_unicode(unsigned short ch);
// -1 for a null text; the length argument is not used.
long nl_utf8_strlen(const char* p, int max);
int nl_utf8_find_last_not_char(const std::vector<unsigned short>& str, unsigned short c);
std::vector<unsigned short> nl_utf16_vec_from_utf16_str(const unsigned short* str);
// A new[] array of zero-terminated UTF-16 (the caller frees it with delete[]); null for a null
// or ill-formed text. A length of -1 reads up to the terminator.
unsigned short* nl_utf8_to_utf16(const char* str_old, int length = -1, int* rUtf16Size = nullptr);
// A new[] zero-terminated UTF-8 text; null for a null or ill-formed text. A negative length
// reads up to the terminator; the two counters are not written.
char* nl_utf16_to_utf8(const unsigned short* str, int len = -1, long* items_read = nullptr,
                       long* items_written = nullptr);

} // namespace netlib
