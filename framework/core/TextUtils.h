#pragma once
// The framework's text utilities: strict UTF-8/16/32 conversion, a printf-style formatter
// into one shared static buffer, number-to-text functions that answer from static buffers,
// substring replacement, Unicode white-space and CJK tests, and plain functions over
// zero-terminated 16-bit text.
//
// There is one converter in the framework: the runtime's (framework/netlib/ConvertUTF.h).
// The plain conversion names below are that converter brought into the global namespace,
// and every conversion here runs through netlib::StringUtils::utfConvert.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/netlib/ConvertUTF.h"
#include "framework/netlib/StringUtils.h"

// ---- Unicode conversion routines ------------------------------------------------------------

using netlib::ConversionFlags;
using netlib::conversionOK;
using netlib::ConversionResult;
using netlib::lenientConversion;
using netlib::sourceExhausted;
using netlib::sourceIllegal;
using netlib::strictConversion;
using netlib::targetExhausted;
using netlib::UTF16;
using netlib::UTF32;
using netlib::UTF8;

using netlib::ConvertUTF16toUTF32;
using netlib::ConvertUTF16toUTF8;
using netlib::ConvertUTF32toUTF16;
using netlib::ConvertUTF32toUTF8;
using netlib::ConvertUTF8toUTF16;
using netlib::ConvertUTF8toUTF32;
using netlib::getNumBytesForUTF8;
using netlib::getUTF8StringLength;
using netlib::isLegalUTF8;
using netlib::isLegalUTF8Sequence;
using netlib::isLegalUTF8String;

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

using netlib::iscjk_unicode;
using netlib::isspace_unicode;
using netlib::nl_utf16_to_utf8;
using netlib::nl_utf16_vec_from_utf16_str;
using netlib::nl_utf8_find_last_not_char;
using netlib::nl_utf8_strlen;
using netlib::nl_utf8_to_utf16;
using netlib::nl_utf8_trim_ws;
using netlib::nl_wcslen;

// ---- XXTEA -------------------------------------------------------------------------------------

// Results are malloc'd (free them with free()) and carry one zero byte after *out_len bytes.
// Encryption appends the data length as one more word; keys shorter than 16 bytes are
// zero-padded, longer ones cut. Decryption answers null for data shorter than two words or
// not a whole number of words, and when the stored length does not fit the data.
unsigned char* xxtea_encrypt(unsigned char* data, unsigned data_len, unsigned char* key, unsigned key_len,
                             unsigned* out_len);
unsigned char* xxtea_decrypt(unsigned char* data, unsigned data_len, unsigned char* key, unsigned key_len,
                             unsigned* out_len);
