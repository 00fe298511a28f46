#pragma once
// The framework's text utilities: strict UTF-8/16/32 conversion, a printf-style formatter
// into one shared static buffer, number-to-text functions that answer from static buffers,
// substring replacement, Unicode white-space and CJK tests, and plain functions over
// zero-terminated 16-bit text.
//
// There is one converter in the framework: the runtime's (framework/netlib/ConvertUTF.h).
// The plain conversion names below forward to it, and every conversion here runs through
// netlib::StringUtils::utfConvert.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/netlib/ConvertUTF.h"
#include "framework/netlib/StringUtils.h"

// ---- Unicode conversion routines ------------------------------------------------------------

// The plain routines' own result and mode types (the runtime's have the same values), so
// that a call by plain name finds only the plain routine.
enum ConversionResult { conversionOK = 0, sourceExhausted = 1, targetExhausted = 2, sourceIllegal = 3 };
enum ConversionFlags { strictConversion = 0, lenientConversion = 1 };
using netlib::UTF16;
using netlib::UTF32;
using netlib::UTF8;

// The runtime's converter under the plain names hosts bind to; each only forwards.
ConversionResult ConvertUTF8toUTF16(const UTF8** sourceStart, const UTF8* sourceEnd, UTF16** targetStart,
                                    UTF16* targetEnd, ConversionFlags flags);
ConversionResult ConvertUTF8toUTF32(const UTF8** sourceStart, const UTF8* sourceEnd, UTF32** targetStart,
                                    UTF32* targetEnd, ConversionFlags flags);
ConversionResult ConvertUTF16toUTF8(const UTF16** sourceStart, const UTF16* sourceEnd, UTF8** targetStart,
                                    UTF8* targetEnd, ConversionFlags flags);
ConversionResult ConvertUTF16toUTF32(const UTF16** sourceStart, const UTF16* sourceEnd, UTF32** targetStart,
                                     UTF32* targetEnd, ConversionFlags flags);
ConversionResult ConvertUTF32toUTF8(const UTF32** sourceStart, const UTF32* sourceEnd, UTF8** targetStart,
                                    UTF8* targetEnd, ConversionFlags flags);
ConversionResult ConvertUTF32toUTF16(const UTF32** sourceStart, const UTF32* sourceEnd, UTF16** targetStart,
                                     UTF16* targetEnd, ConversionFlags flags);
// One sequence of exactly this length (1 to 4) passes the byte rules for that length.
bool isLegalUTF8(const UTF8* source, int length);
// The sequence at source is complete before sourceEnd and well-formed.
bool isLegalUTF8Sequence(const UTF8* source, const UTF8* sourceEnd);
// Every sequence up to sourceEnd is well-formed; *source stops at the first bad one.
bool isLegalUTF8String(const UTF8** source, const UTF8* sourceEnd);
unsigned getNumBytesForUTF8(UTF8 first);
// Code points of a zero-terminated text; 0 when it is empty or not wholly well-formed.
int getUTF8StringLength(const UTF8* utf8);

// ---- StringUtils ----------------------------------------------------------------------------

namespace StringUtils {

constexpr size_t kFormatBufferSize = 5120;
// Shared by every caller of format: not re-entrant, main thread only.
extern char buffer_temp[kFormatBufferSize];

// printf-style into buffer_temp; longer results are cut to 5,119 characters.
std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Replaces the first occurrence of from by to; false when from does not occur. An empty
// from is found at the front.
bool replace(std::string& s, const std::string& from, const std::string& to);

using netlib::StringUtils::getChar16VectorFromUTF16String;
using netlib::StringUtils::getCharacterCountInUTF8String;
using netlib::StringUtils::getIndexOfLastNotChar16;
using netlib::StringUtils::isCJKUnicode;
using netlib::StringUtils::isUnicodeSpace;
using netlib::StringUtils::trimUTF16Vector;
using netlib::StringUtils::trimUTF32Vector;
using netlib::StringUtils::UTF16ToUTF32;
using netlib::StringUtils::UTF16ToUTF8;
using netlib::StringUtils::UTF32ToUTF16;
using netlib::StringUtils::UTF32ToUTF8;
using netlib::StringUtils::UTF8ToUTF16;
using netlib::StringUtils::UTF8ToUTF32;

} // namespace StringUtils

namespace WyxExtension {
bool replace(std::string& s, const std::string& from, const std::string& to);
} // namespace WyxExtension

// ---- Plain functions with static results ------------------------------------------------------

// Each holds the last result of the function(s) that write it (main thread only).
extern std::u16string str16_temp;
extern std::string str8_temp;
extern std::string str_name_16_time;
extern std::string str_name_16;
extern std::string str_name;
extern std::string str_f_price;

// The text converted into str16_temp. Ill-formed input leaves str16_temp as it was, so the
// previous result comes back. A null text converts as the empty text.
const unsigned short* convertFrom8to16(const char* text);
// str8_temp set to "" and then to the converted text (so ill-formed input gives "").
const char* convertFrom16to8(const unsigned short* text);
// std::to_string of the value (six decimals) converted into str16_temp.
const unsigned short* convertFloatToStringtimeU16(float value);
const unsigned short* convertInToStringU16(int value);
int convertCharToInt(const char* text);
const char* convertIntToChar(int value);
// StringUtils::format of the format and its one argument, copied into str_f_price.
const char* formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
// True for the units 2 and 34 only (the game's own notion; not the space character).
bool isSpaceSymbol16(unsigned short unit);
// Units before the terminator; -1 for a null text.
int strlen16(const unsigned short* text);

// ---- Legacy plain functions over unsigned short text -------------------------------------

// The runtime's functions of the same names, under the plain names hosts bind to.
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

// ---- XXTEA -------------------------------------------------------------------------------------

// Results are malloc'd (free them with free()) and carry one zero byte after *out_len bytes.
// Encryption appends the data length as one more word; keys shorter than 16 bytes are
// zero-padded, longer ones cut. Decryption answers null for data shorter than two words or
// not a whole number of words, and when the stored length does not fit the data.
unsigned char* xxtea_encrypt(unsigned char* data, unsigned data_len, unsigned char* key, unsigned key_len,
                             unsigned* out_len);
unsigned char* xxtea_decrypt(unsigned char* data, unsigned data_len, unsigned char* key, unsigned key_len,
                             unsigned* out_len);
