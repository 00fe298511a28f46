/*
 * Formats, searches and converts text, and encrypts byte blocks with XXTEA; the plain converter
 * and legacy names only pass their arguments to netlib. The conversion and number functions answer
 * with pointers into file-level strings, so a result holds only until the next call that writes
 * the same string. The 16-bit number functions go through two of them, their own 8-bit string and
 * then str16_temp. The cipher packs bytes into little-endian words, mixes the words in place and
 * unpacks them into a malloc'd array, with an appended length word to check against when
 * decrypting.
 */
#include "framework/core/TextUtils.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// No argument may point into the buffer, because it is cleared before the arguments are read. The
// copy ends at the first zero byte, so a %c given 0 cuts the result there.
std::string VFormatInto(char* buffer, size_t size, const char* fmt, va_list args) {
    std::memset(buffer, 0, size);
    if (fmt == nullptr) return std::string();
    std::vsnprintf(buffer, size, fmt, args);
    return std::string(buffer);
}

} // namespace

namespace StringUtils {

char buffer_temp[kFormatBufferSize];

std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string out = VFormatInto(buffer_temp, sizeof buffer_temp, fmt, args);
    va_end(args);
    return out;
}

// Searches once, so "aa" with "a" replaced by "b" becomes "ba". An empty from inserts to at the
// front and still answers true, so a loop that repeats until false would not end.
bool replace(std::string& s, const std::string& from, const std::string& to) {
    const size_t pos = s.find(from);
    if (pos == std::string::npos) return false;
    s.replace(pos, from.length(), to);
    return true;
}

} // namespace StringUtils

namespace WyxExtension {
bool replace(std::string& s, const std::string& from, const std::string& to) {
    return StringUtils::replace(s, from, to);
}
} // namespace WyxExtension

std::u16string str16_temp;
std::string str8_temp;
std::string str_name_16_time;
std::string str_name_16;
std::string str_name;
std::string str_f_price;

namespace {
// Callers keep the pointer of an earlier result and see the next result through it, so the
// buffers are refilled in place: they keep one allocation for every text that fits in it.
constexpr size_t kStaticTextCapacity = 5120;

// Copies the characters instead of moving the string in, since a move could bring another
// allocation with it. Earlier pointers stay valid while the text fits the capacity; a longer text
// may reallocate and leave them dangling.
template <typename S>
void AssignInPlace(S& buffer, const S& text) {
    if (buffer.capacity() < kStaticTextCapacity) buffer.reserve(kStaticTextCapacity);
    buffer.assign(text);
}
} // namespace

// Converts into a local string first, so a failed conversion cannot leave half a text in the
// shared buffer.
const unsigned short* convertFrom8to16(const char* text) {
    std::u16string converted;
    if (StringUtils::UTF8ToUTF16(text ? std::string(text) : std::string(), converted))
        AssignInPlace(str16_temp, converted);
    return reinterpret_cast<const unsigned short*>(str16_temp.c_str());
}

const char* convertFrom16to8(const unsigned short* text) {
    std::string converted;
    // The null test has to come before strlen16, whose -1 would become a huge length as size_t.
    if (text != nullptr) {
        std::u16string units(reinterpret_cast<const char16_t*>(text), static_cast<size_t>(strlen16(text)));
        StringUtils::UTF16ToUTF8(units, converted);
    }
    AssignInPlace(str8_temp, converted);
    return str8_temp.c_str();
}

// 1.5f gives "1.500000". The answer lies in str16_temp, so the next convertInToStringU16 or
// convertFrom8to16 call replaces it.
const unsigned short* convertFloatToStringtimeU16(float value) {
    str_name_16_time = std::to_string(value);
    return convertFrom8to16(str_name_16_time.c_str());
}

const unsigned short* convertInToStringU16(int value) {
    str_name_16 = std::to_string(value);
    return convertFrom8to16(str_name_16.c_str());
}

// Reads a leading number and ignores the rest: "12px" gives 12. Text without one gives 0, which a
// caller cannot tell from a real zero.
int convertCharToInt(const char* text) { return text ? std::atoi(text) : 0; }

const char* convertIntToChar(int value) {
    str_name = std::to_string(value);
    return str_name.c_str();
}

const char* formatString(const char* fmt, ...) {
    // The argument goes through as it was passed (integer or floating), so the format sees
    // what the caller meant; the shared format buffer is used as format() uses it.
    va_list args;
    va_start(args, fmt);
    // The result is stored only after formatting is done, so an argument may be the pointer an
    // earlier formatString call returned.
    str_f_price = VFormatInto(StringUtils::buffer_temp, sizeof StringUtils::buffer_temp, fmt, args);
    va_end(args);
    return str_f_price.c_str();
}

bool isSpaceSymbol16(unsigned short unit) { return unit == 2 || unit == 34; }

// Counts 16-bit units, not characters: a surrogate pair counts as 2.
int strlen16(const unsigned short* text) {
    if (text == nullptr) return -1;
    int n = 0;
    while (text[n] != 0) ++n;
    return n;
}

// ---- XXTEA ------------------------------------------------------------------------------------

namespace {

constexpr uint32_t kDelta = 0x9E3779B9u;

// Mixes a word's neighbours, y after it and z before it, with the running sum and one key word.
// The key index stays within 0 to 3 because p & 3 and e are both below 4: p = 5 and e = 2 give 1 ^
// 2 = 3.
inline uint32_t Mx(uint32_t sum, uint32_t y, uint32_t z, uint32_t p, uint32_t e, const uint32_t* k) {
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
}

// Each round walks forward, so z is a word already changed in this round and y one still to
// change. Fewer than two words are left alone: there is no neighbour to mix with, and zero words
// would divide by zero below.
void EncryptWords(uint32_t* v, uint32_t n, const uint32_t* k) {
    if (n < 2) return;
    uint32_t z = v[n - 1], y, sum = 0;
    // Short data gets more rounds: 2 words give 6 + 26 = 32, 52 words give 7, and anything longer
    // gives 6.
    uint32_t q = 6 + 52 / n;
    while (q-- > 0) {
        sum += kDelta;
        const uint32_t e = (sum >> 2) & 3;
        uint32_t p;
        for (p = 0; p < n - 1; ++p) {
            y = v[p + 1];
            z = v[p] += Mx(sum, y, z, p, e, k);
        }
        // The last word wraps round to the first, which this round has already changed. p has
        // reached n - 1 here, so the key index is right for this word.
        y = v[0];
        z = v[n - 1] += Mx(sum, y, z, p, e, k);
    }
}

// Undoes EncryptWords by taking rounds and words in reverse order, so that each subtraction sees
// the same y and z as the matching addition did.
void DecryptWords(uint32_t* v, uint32_t n, const uint32_t* k) {
    if (n < 2) return;
    uint32_t z, y = v[0];
    const uint32_t q = 6 + 52 / n;
    // The sum the encryption ended with, modulo 2^32. Taking off kDelta once per round brings it
    // to zero after exactly q rounds, which ends the loop.
    uint32_t sum = q * kDelta;
    while (sum != 0) {
        const uint32_t e = (sum >> 2) & 3;
        uint32_t p;
        for (p = n - 1; p > 0; --p) {
            z = v[p - 1];
            y = v[p] -= Mx(sum, y, z, p, e, k);
        }
        z = v[n - 1];
        y = v[0] -= Mx(sum, y, z, p, e, k);
        sum -= kDelta;
    }
}

// Little-endian packing: byte i into word i / 4 at bit 8 * (i % 4).
std::vector<uint32_t> ToWords(const unsigned char* data, size_t len, bool appendLength) {
    // Rounds up to whole words: 5 bytes take 2 words, the last 3 bytes staying zero, and the
    // length word makes it 3.
    const size_t n = (len + 3) / 4;
    std::vector<uint32_t> words(n + (appendLength ? 1 : 0), 0);
    // The cast comes before the shift, as a byte shifted by 24 in a signed int could run into the
    // sign bit.
    for (size_t i = 0; i < len; ++i) words[i >> 2] |= static_cast<uint32_t>(data[i]) << ((i & 3) << 3);
    if (appendLength) words[n] = static_cast<uint32_t>(len);
    return words;
}

// byteCount must not exceed four times the number of words. If the allocation fails, *out_len is
// not touched and keeps the 0 both callers put there first.
unsigned char* ToBytes(const uint32_t* words, size_t byteCount, unsigned* out_len) {
    unsigned char* out = static_cast<unsigned char*>(std::malloc(byteCount + 1));
    if (out == nullptr) return nullptr;
    for (size_t i = 0; i < byteCount; ++i) out[i] = static_cast<unsigned char>(words[i >> 2] >> ((i & 3) << 3));
    out[byteCount] = 0;
    if (out_len) *out_len = static_cast<unsigned>(byteCount);
    return out;
}

// Copies at most 16 bytes into a zeroed block, so a 5-byte key fills k[0] and the low byte of
// k[1].
void KeyWords(const unsigned char* key, unsigned key_len, uint32_t k[4]) {
    unsigned char padded[16] = {0};
    if (key != nullptr) std::memcpy(padded, key, key_len < 16 ? key_len : 16);
    for (int i = 0; i < 4; ++i) {
        k[i] = static_cast<uint32_t>(padded[i * 4]) | static_cast<uint32_t>(padded[i * 4 + 1]) << 8 |
               static_cast<uint32_t>(padded[i * 4 + 2]) << 16 | static_cast<uint32_t>(padded[i * 4 + 3]) << 24;
    }
}

} // namespace

unsigned char* xxtea_encrypt(unsigned char* data, unsigned data_len, unsigned char* key, unsigned key_len,
                             unsigned* out_len) {
    if (out_len) *out_len = 0;
    if (data == nullptr && data_len > 0) return nullptr;
    uint32_t k[4];
    KeyWords(key, key_len, k);
    // The words are a copy, so the caller's data stays unchanged. The output is always whole
    // words: 5 bytes of data give 12 bytes.
    std::vector<uint32_t> v = ToWords(data, data_len, true);
    EncryptWords(v.data(), static_cast<uint32_t>(v.size()), k);
    return ToBytes(v.data(), v.size() * 4, out_len);
}

unsigned char* xxtea_decrypt(unsigned char* data, unsigned data_len, unsigned char* key, unsigned key_len,
                             unsigned* out_len) {
    if (out_len) *out_len = 0;
    // Cipher text is whole words, at least one of data and the length word; anything else
    // was never written by the encryption and would make the length check meaningless.
    if (data == nullptr || data_len < 8 || data_len % 4 != 0) return nullptr;
    uint32_t k[4];
    KeyWords(key, key_len, k);
    std::vector<uint32_t> v = ToWords(data, data_len, false);
    const size_t n = v.size();
    DecryptWords(v.data(), static_cast<uint32_t>(n), k);
    const uint32_t m = v[n - 1];
    // The stored length must end within the last data word: with n = 3 only 5 to 8 pass. This also
    // keeps ToBytes inside the vector, and n is at least 2 here, so n - 2 cannot wrap.
    if (m < 4 * (n - 2) + 1 || m > 4 * (n - 1)) return nullptr;
    return ToBytes(v.data(), m, out_len);
}

// ---- Plain names of the runtime's converter and legacy functions ------------------------------

// The six converters differ only in their unit types: one forwarder, written once.
#define WYX_PLAIN_CONVERTER(From, To)                                                                         \
    ConversionResult Convert##From##to##To(const From** sourceStart, const From* sourceEnd, To** targetStart, \
                                           To* targetEnd, ConversionFlags flags) {                            \
        return ConversionResult(netlib::Convert##From##to##To(sourceStart, sourceEnd, targetStart, targetEnd, \
                                                              netlib::ConversionFlags(flags)));               \
    }
// The macro casts results and flags by number, so the plain enums must keep the same values as
// netlib's.
WYX_PLAIN_CONVERTER(UTF8, UTF16)
WYX_PLAIN_CONVERTER(UTF8, UTF32)
WYX_PLAIN_CONVERTER(UTF16, UTF8)
WYX_PLAIN_CONVERTER(UTF16, UTF32)
WYX_PLAIN_CONVERTER(UTF32, UTF8)
WYX_PLAIN_CONVERTER(UTF32, UTF16)
#undef WYX_PLAIN_CONVERTER

bool isLegalUTF8(const UTF8* source, int length) { return netlib::isLegalUTF8(source, length); }
bool isLegalUTF8Sequence(const UTF8* source, const UTF8* sourceEnd) {
    return netlib::isLegalUTF8Sequence(source, sourceEnd);
}
bool isLegalUTF8String(const UTF8** source, const UTF8* sourceEnd) {
    return netlib::isLegalUTF8String(source, sourceEnd);
}
unsigned getNumBytesForUTF8(UTF8 first) { return netlib::getNumBytesForUTF8(first); }
int getUTF8StringLength(const UTF8* utf8) { return netlib::getUTF8StringLength(utf8); }

int nl_wcslen(const unsigned short* str) { return netlib::nl_wcslen(str); }
void nl_utf8_trim_ws(std::vector<unsigned short>* str) { netlib::nl_utf8_trim_ws(str); }
bool isspace_unicode(unsigned short ch) { return netlib::isspace_unicode(ch); }
bool iscjk_unicode(unsigned short ch) { return netlib::iscjk_unicode(ch); }
long nl_utf8_strlen(const char* p, int max) { return netlib::nl_utf8_strlen(p, max); }
int nl_utf8_find_last_not_char(const std::vector<unsigned short>& str, unsigned short c) {
    return netlib::nl_utf8_find_last_not_char(str, c);
}
std::vector<unsigned short> nl_utf16_vec_from_utf16_str(const unsigned short* str) {
    return netlib::nl_utf16_vec_from_utf16_str(str);
}
// The array from netlib goes to the caller as it is, and ownership with it.
unsigned short* nl_utf8_to_utf16(const char* str_old, int length, int* rUtf16Size) {
    return netlib::nl_utf8_to_utf16(str_old, length, rUtf16Size);
}
char* nl_utf16_to_utf8(const unsigned short* str, int len, long* items_read, long* items_written) {
    return netlib::nl_utf16_to_utf8(str, len, items_read, items_written);
}
