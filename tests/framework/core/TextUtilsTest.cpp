// Text utilities: the strict conversions checked against glibc's iconv, the static-buffer
// functions, the formatter's buffer, replacement, trimming and XXTEA.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <unistd.h>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/TextUtils.h"

namespace {

// iconv's answer for a whole buffer: the converted bytes, or nothing when it refuses.
std::optional<std::string> Iconv(const char* to, const char* from, const std::string& in) {
    // The target encoding comes first and the source second, the order iconv_open itself uses. An
    // encoding pair it does not know ends in the same empty result as refused input.
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    // The largest growth needed here is ASCII to UTF-32, one byte to four, so four times the input
    // is enough; "taxi 42" becomes 28 bytes in a buffer of 44. The extra 16 keep the buffer
    // non-empty for empty input.
    std::string out(in.size() * 4 + 16, '\0');
    // iconv wants a non-const pointer that it can advance, though it only reads the bytes.
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    // The call without input flushes whatever the converter still holds. It is made only after a
    // successful conversion, so it cannot replace an earlier failure with its own result.
    if (r != static_cast<size_t>(-1)) r = iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    // Closing comes before the result is judged, so both returns below release the descriptor.
    iconv_close(cd);
    if (r == static_cast<size_t>(-1) || srcLeft != 0) return std::nullopt;
    // dstLeft counts the unused bytes, so the difference is what was written and the zero filling
    // is cut off.
    out.resize(out.size() - dstLeft);
    return out;
}

// Writes the low byte first whatever the host's byte order, which is what iconv's UTF-16LE reads
// and writes, without a byte order mark. 0xD83D becomes 3D D8.
std::string Bytes16(const std::u16string& s) {
    std::string b;
    for (char16_t u : s) {
        b.push_back(static_cast<char>(u & 0xFF));
        b.push_back(static_cast<char>(u >> 8));
    }
    return b;
}

// The same for 32-bit units, four bytes from the lowest up: 0x1F695 becomes 95 F6 01 00.
std::string Bytes32(const std::u32string& s) {
    std::string b;
    for (char32_t u : s)
        for (int k = 0; k < 4; ++k) b.push_back(static_cast<char>((u >> (8 * k)) & 0xFF));
    return b;
}

struct Utf8Case {
    const char* name;
    std::string bytes;
};

// Valid texts of each length, the code points on both sides of the surrogate range (U+D7FF and
// U+E000), then the ill-formed kinds. No verdict is stored, because iconv supplies it. The lone
// continuation is split into two literals, since a hex escape would otherwise take the following b
// as another digit.
const std::vector<Utf8Case>& Utf8Cases() {
    static const std::vector<Utf8Case> cases = {
        {"ascii", "taxi 42"},
        {"two-byte e acute", "\xC3\xA9"},
        {"three-byte CJK", "\xE4\xB8\xAD\xE6\x96\x87"},
        {"four-byte emoji", "\xF0\x9F\x9A\x95"},
        {"largest code point", "\xF4\x8F\xBF\xBF"},
        {"last before surrogates", "\xED\x9F\xBF"},
        {"first after surrogates", "\xEE\x80\x80"},
        {"overlong NUL C0 80", std::string("\xC0\x80", 2)},
        {"overlong slash E0 80 AF", "\xE0\x80\xAF"},
        {"overlong F0 80 80 80", "\xF0\x80\x80\x80"},
        {"surrogate ED A0 80", "\xED\xA0\x80"},
        {"low surrogate ED BF BF", "\xED\xBF\xBF"},
        {"beyond U+10FFFF F4 90 80 80", "\xF4\x90\x80\x80"},
        {"five-byte form", "\xF8\x88\x80\x80\x80"},
        {"lone continuation",
         "a\x80"
         "b"},
        {"truncated three-byte", "ab\xE4\xB8"},
        {"truncated four-byte at end", "\xF0\x9F\x9A"},
        {"FE byte", "\xFE"},
        {"FF byte", "\xFF"},
    };
    return cases;
}

// Both the verdict and the bytes come from iconv: the conversion must accept exactly what iconv
// accepts and produce the same text.
TEST(TextUtilsTest, Utf8ToUtf16And32AgreeWithIconv) {
    for (const auto& c : Utf8Cases()) {
        SCOPED_TRACE(c.name);
        const auto want16 = Iconv("UTF-16LE", "UTF-8", c.bytes);
        // A marker that no case converts to. If it is still there after a refusal, the function
        // left its output argument alone, without even a converted prefix.
        std::u16string got16 = u"unchanged";
        const bool ok16 = StringUtils::UTF8ToUTF16(c.bytes, got16);
        EXPECT_EQ(ok16, want16.has_value());
        // Both results are tested before want16 is dereferenced; a disagreement has already been
        // reported by the line above.
        if (ok16 && want16) { EXPECT_EQ(Bytes16(got16), *want16); }
        if (!ok16) { EXPECT_EQ(got16, u"unchanged"); }

        const auto want32 = Iconv("UTF-32LE", "UTF-8", c.bytes);
        std::u32string got32 = U"unchanged";
        const bool ok32 = StringUtils::UTF8ToUTF32(c.bytes, got32);
        EXPECT_EQ(ok32, want32.has_value());
        if (ok32 && want32) { EXPECT_EQ(Bytes32(got32), *want32); }
        if (!ok32) { EXPECT_EQ(got32, U"unchanged"); }
    }
}

TEST(TextUtilsTest, Utf16And32ToUtf8AgreeWithIconv) {
    struct Case16 {
        const char* name;
        std::u16string units;
    };
    // The units are given as numbers in braces because a lone surrogate cannot be written as a
    // universal character name in a literal. The pair D83D DE95 stands for U+1F695: 0x10000 +
    // (0x3D << 10) + 0x295.
    const Case16 cases16[] = {
        {"ascii", u"abc"},
        {"pair", std::u16string{0xD83D, 0xDE95}},
        {"lone high surrogate", std::u16string{0xD83D}},
        {"lone high then letter", std::u16string{0xD83D, 0x0041}},
        {"lone low surrogate", std::u16string{0xDE95, 0x0041}},
        {"reversed pair", std::u16string{0xDE95, 0xD83D}},
        {"BMP end", std::u16string{0xFFFD, 0xFFFF}},
    };
    for (const auto& c : cases16) {
        SCOPED_TRACE(c.name);
        const auto want = Iconv("UTF-8", "UTF-16LE", Bytes16(c.units));
        std::string got = "unchanged";
        const bool ok = StringUtils::UTF16ToUTF8(c.units, got);
        EXPECT_EQ(ok, want.has_value());
        if (ok && want) { EXPECT_EQ(got, *want); }
        if (!ok) { EXPECT_EQ(got, "unchanged"); }
        const auto want32 = Iconv("UTF-32LE", "UTF-16LE", Bytes16(c.units));
        std::u32string got32 = U"unchanged";
        const bool ok32 = StringUtils::UTF16ToUTF32(c.units, got32);
        EXPECT_EQ(ok32, want32.has_value());
        // One comparison covers both outcomes: iconv's bytes when both sides accept, the marker
        // otherwise. If only one side accepts, the verdict check above fails.
        EXPECT_EQ(Bytes32(got32), ok32 && want32 ? *want32 : Bytes32(U"unchanged"));
    }
    struct Case32 {
        const char* name;
        std::u32string points;
    };
    // 0x10FFFF is the last code point and 0x110000 the first value beyond it. 0xD800 fits in the
    // range but is reserved for surrogates, so it is no character by itself.
    const Case32 cases32[] = {
        {"ascii", U"abc"},
        {"astral", std::u32string{0x1F695}},
        {"largest", std::u32string{0x10FFFF}},
        {"beyond", std::u32string{0x110000}},
        {"surrogate value", std::u32string{0xD800}},
    };
    for (const auto& c : cases32) {
        SCOPED_TRACE(c.name);
        const auto want = Iconv("UTF-8", "UTF-32LE", Bytes32(c.points));
        std::string got = "unchanged";
        const bool ok = StringUtils::UTF32ToUTF8(c.points, got);
        EXPECT_EQ(ok, want.has_value());
        if (ok && want) { EXPECT_EQ(got, *want); }
        if (!ok) { EXPECT_EQ(got, "unchanged"); }
        const auto want16 = Iconv("UTF-16LE", "UTF-32LE", Bytes32(c.points));
        std::u16string got16 = u"unchanged";
        const bool ok16 = StringUtils::UTF32ToUTF16(c.points, got16);
        EXPECT_EQ(ok16, want16.has_value());
        EXPECT_EQ(Bytes16(got16), ok16 && want16 ? *want16 : Bytes16(u"unchanged"));
    }
}

// These routines take pointers to the caller's cursors and move them, so the caller can tell from
// the cursors how far a conversion got, as well as from the result code why it ended.
TEST(TextUtilsTest, ReferenceRoutinesReportWhereTheyStopped) {
    const UTF8 bad[] = {'a', 0xED, 0xA0, 0x80};
    const UTF8* src = bad;
    UTF16 out[8];
    UTF16* dst = out;
    // 'a' is converted, then ED A0 80 is refused as an encoded surrogate. The source cursor stays
    // on the first byte of the bad sequence, not behind it, and the target holds the one unit
    // written before it.
    EXPECT_EQ(ConvertUTF8toUTF16(&src, bad + 4, &dst, out + 8, strictConversion), sourceIllegal);
    EXPECT_EQ(src, bad + 1);
    EXPECT_EQ(dst, out + 1);

    // E4 announces three bytes and only two are present, which is reported as input that ended too
    // early and not as illegal input. A caller reading in pieces can then wait for more.
    const UTF8 cut[] = {0xE4, 0xB8};
    src = cut;
    dst = out;
    EXPECT_EQ(ConvertUTF8toUTF16(&src, cut + 2, &dst, out + 8, strictConversion), sourceExhausted);

    const UTF8 two[] = {'a', 'b'};
    src = two;
    dst = out;
    // The target ends after one unit: 'a' fills it and 'b' finds no room.
    EXPECT_EQ(ConvertUTF8toUTF16(&src, two + 2, &dst, out + 1, strictConversion), targetExhausted);
    EXPECT_EQ(dst, out + 1);

    const UTF16 lone[] = {0xD800, 'x'};
    const UTF16* s16 = lone;
    UTF8 out8[8];
    UTF8* d8 = out8;
    // In lenient mode an unpaired surrogate does not stop the conversion, whereas the StringUtils
    // conversions refuse one.
    EXPECT_EQ(ConvertUTF16toUTF8(&s16, lone + 2, &d8, out8 + 8, lenientConversion), conversionOK);

    // The length is read from the lead byte alone, before any continuation byte is looked at.
    EXPECT_EQ(getNumBytesForUTF8(0xC3), 2u);
    EXPECT_EQ(getNumBytesForUTF8(0xF0), 4u);
    EXPECT_TRUE(isLegalUTF8(reinterpret_cast<const UTF8*>("\xC3\xA9"), 2));
    EXPECT_FALSE(isLegalUTF8(reinterpret_cast<const UTF8*>("\xC0\x80"), 2));
    const UTF8 seq[] = {0xF0, 0x9F, 0x9A};
    EXPECT_FALSE(isLegalUTF8Sequence(seq, seq + 3));
}

TEST(TextUtilsTest, LegalUtf8TestsTheByteRulesOfTheGivenLength) {
    struct Case {
        const char* name;
        std::vector<UTF8> bytes;
        int length;
        bool legal;
    };
    // The second byte carries the special limits. E0 9F 80 would give U+07C0, which fits two
    // bytes, and F0 8F 80 80 would give U+F000, which fits three, so both are overlong. ED A0 80
    // would give the surrogate U+D800, and F4 90 80 80 would give 0x110000.
    const Case cases[] = {
        {"ASCII", {'A'}, 1, true},
        {"two-byte e acute", {0xC3, 0xA9}, 2, true},
        {"overlong NUL", {0xC0, 0x80}, 2, false},
        {"lead C1", {0xC1, 0xBF}, 2, false},
        {"continuation as lead", {0x80}, 1, false},
        {"bad continuation", {0xC3, 0x41}, 2, false},
        {"E0 needs A0 or more", {0xE0, 0x9F, 0x80}, 3, false},
        {"E0 A0", {0xE0, 0xA0, 0x80}, 3, true},
        {"ED surrogate", {0xED, 0xA0, 0x80}, 3, false},
        {"F0 needs 90 or more", {0xF0, 0x8F, 0x80, 0x80}, 4, false},
        {"F4 above U+10FFFF", {0xF4, 0x90, 0x80, 0x80}, 4, false},
        {"lead above F4", {0xF5, 0x80, 0x80, 0x80}, 4, false},
        {"five bytes", {0xF8, 0x88, 0x80, 0x80, 0x80}, 5, false},
        {"no length", {'A'}, 0, false},
        // The rules of the length asked, not of the lead byte's own length.
        {"ASCII lead, two bytes asked", {'A', 0x80}, 2, true},
        {"two-byte lead, one byte asked", {0xC3}, 1, true},
        {"three-byte lead, two bytes asked", {0xE4, 0xB8}, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(::isLegalUTF8(c.bytes.data(), c.length), c.legal);
    }
    // A text is still read by its lead bytes' lengths.
    const UTF8 cut[] = {0xE4, 0xB8};
    // The same two bytes pass in the table above when the caller asks for length 2. Here the
    // length comes from E4, which needs three bytes, so the sequence is refused.
    EXPECT_FALSE(::isLegalUTF8Sequence(cut, cut + 2));
    const UTF8 text[] = {'A', 0x80};
    const UTF8* cursor = text;
    EXPECT_FALSE(::isLegalUTF8String(&cursor, text + 2));
    // The cursor has passed 'A' and rests on the stray continuation byte, so it marks the first
    // error.
    EXPECT_EQ(cursor, text + 1);
    // An ill-formed text counts as 0 as a whole, not as the one good character in front of the
    // error.
    EXPECT_EQ(::getUTF8StringLength(reinterpret_cast<const UTF8*>("A\x80")), 0);
}

TEST(TextUtilsTest, StaticBufferConversions) {
    // The result points to a buffer the function owns, so it is not freed, and a later successful
    // call changes what it shows. The next check depends on this call having come first.
    const unsigned short* first = convertFrom8to16("taxi");
    EXPECT_EQ(strlen16(first), 4);
    // Ill-formed input leaves the buffer as it was: the previous text comes back.
    const unsigned short* again = convertFrom8to16("bad \xC0\x80");
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(again)), u"taxi");

    const unsigned short lone[] = {0xD83D, 0};
    // A refused conversion still returns a string that can be read, never a null pointer, in this
    // case an empty one.
    EXPECT_STREQ(convertFrom16to8(lone), "");
    const unsigned short ok[] = {0x00E9, 'x', 0};
    EXPECT_STREQ(convertFrom16to8(ok), "\xC3\xA9x");

    // The text has six decimals, as printf's %f gives. 1.5 is exact in binary, so no rounding can
    // disturb the comparison.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(convertFloatToStringtimeU16(1.5f))), u"1.500000");
    // The conversion just made also leaves its narrow text in this global, so the check must
    // follow that call directly.
    EXPECT_EQ(str_name_16_time, "1.500000");
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(convertInToStringU16(-17))), u"-17");
    EXPECT_STREQ(convertIntToChar(2024), "2024");
    // Leading blanks are skipped and reading ends at the first character that is not a digit.
    EXPECT_EQ(convertCharToInt("  42abc"), 42);
    EXPECT_STREQ(formatString("%.2f", 3.14159), "3.14");
    // Nine billion does not fit 32 bits, so this shows that the variable arguments keep their full
    // width on the way to the formatter.
    EXPECT_STREQ(formatString("%lld coins", 9000000000LL), "9000000000 coins");

    // 34 and 2 count here while 32, the ordinary ASCII space, does not, so this function cannot
    // serve as a test for blanks.
    EXPECT_TRUE(isSpaceSymbol16(34));
    EXPECT_TRUE(isSpaceSymbol16(2));
    EXPECT_FALSE(isSpaceSymbol16(32));
    // A null pointer is answered with -1, which no real length can equal.
    EXPECT_EQ(strlen16(nullptr), -1);
    EXPECT_EQ(nl_wcslen(nullptr), -1);
    EXPECT_EQ(nl_utf8_strlen(nullptr, 0), -1);
}

TEST(TextUtilsTest, FormatCutsAtTheStaticBuffer) {
    const std::string big(6000, 'x');
    const std::string out = StringUtils::format("%s", big.c_str());
    // 5119 characters and the closing zero make 5120. A longer result is cut to that size without
    // an error, so a caller can notice the loss only from the length.
    EXPECT_EQ(out.size(), 5119u);
    EXPECT_EQ(out, big.substr(0, 5119));
    // The four characters take indices 0 to 3, which makes index 4 the first one behind the text.
    EXPECT_EQ(StringUtils::format("%d-%s", 7, "ok"), "7-ok");
    // The buffer is cleared before each use: a shorter result leaves nothing behind.
    EXPECT_EQ(StringUtils::buffer_temp[4], '\0');
}

TEST(TextUtilsTest, ReplaceFirstOccurrence) {
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        bool result;
        const char* after;
    };
    // Only the first match is replaced. An empty search text matches at position 0, so the
    // replacement is put in front, even of an empty text. A search text longer than the subject is
    // not found, and the subject stays as it was.
    const Case cases[] = {
        {"a-b-c", "-", "+", true, "a+b-c"},
        {"a-b-c", "", "x", true, "xa-b-c"},
        {"a-b-c", "a-b-c-d", "y", false, "a-b-c"},
        {"", "", "z", true, "z"},
    };
    for (const auto& c : cases) {
        std::string s = c.text;
        EXPECT_EQ(StringUtils::replace(s, c.from, c.to), c.result) << c.text << " / " << c.from;
        EXPECT_EQ(s, c.after);
        // Each function edits its argument in place, so the second one needs a fresh copy of the
        // text.
        std::string w = c.text;
        EXPECT_EQ(WyxExtension::replace(w, c.from, c.to), c.result);
        EXPECT_EQ(w, c.after);
    }
}

TEST(TextUtilsTest, TrimsOnlyTrailingUnicodeSpace) {
    // Both the ASCII space and U+3000, the ideographic space, are removed at the end, while the
    // two leading spaces stay.
    std::vector<char16_t> v = {u' ', u' ', u'a', u'b', u' ', 0x3000};
    StringUtils::trimUTF16Vector(v);
    EXPECT_EQ(v, (std::vector<char16_t>{u' ', u' ', u'a', u'b'}));
    std::vector<char16_t> letters = {u'a', u' ', u'b'};
    StringUtils::trimUTF16Vector(letters);
    EXPECT_EQ(letters.size(), 3u);
    // A line separator and a tab, nothing but space: the trimming must stop at the front and leave
    // an empty vector.
    std::vector<char32_t> all = {0x2028, 0x0009};
    StringUtils::trimUTF32Vector(all);
    EXPECT_TRUE(all.empty());

    std::vector<unsigned short> legacy = {'x', 0x00A0};
    nl_utf8_trim_ws(&legacy);
    EXPECT_EQ(legacy.size(), 1u);
    // Nothing is asserted: the test passes by returning from the call, so a null vector has to be
    // tolerated.
    nl_utf8_trim_ws(nullptr);

    // The CJK test reaches beyond the basic plane, yet not to every pictograph there: U+1F004
    // counts and U+1F683 does not. Hangul, from U+AC00, counts as well. Of the two space checks
    // below, U+205F is a space and the zero-width U+200B is not.
    EXPECT_TRUE(StringUtils::isCJKUnicode(0x4E2D));
    EXPECT_TRUE(StringUtils::isCJKUnicode(0x1F004));
    EXPECT_FALSE(StringUtils::isCJKUnicode(0x1F683));
    EXPECT_TRUE(iscjk_unicode(0xAC00));
    EXPECT_TRUE(isspace_unicode(0x205F));
    EXPECT_FALSE(isspace_unicode(0x200B));
    // The scan runs back from the end over the given character. Adding one to the result gives the
    // length to keep: 1 for "abb", and 0 when everything matches and the result is -1.
    EXPECT_EQ(StringUtils::getIndexOfLastNotChar16({u'a', u'b', u'b'}, u'b'), 0);
    EXPECT_EQ(StringUtils::getIndexOfLastNotChar16({u'b'}, u'b'), -1);
}

TEST(TextUtilsTest, LengthsAndLegacyConversions) {
    EXPECT_EQ(getUTF8StringLength(reinterpret_cast<const UTF8*>("a\xC0\x80")), 0);
    // Five bytes hold three characters; the two accented letters take two bytes each.
    EXPECT_EQ(StringUtils::getCharacterCountInUTF8String("\xC3\xA9t\xC3\xA9"), 3);
    EXPECT_EQ(StringUtils::getCharacterCountInUTF8String(""), 0);

    int n = -1;
    // A length of -1 means that the text is read up to its closing zero. The result is a new
    // zero-terminated array that the caller releases with delete[], and n receives the number of
    // units without the terminator.
    unsigned short* u = nl_utf8_to_utf16("\xC3\xA9", -1, &n);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u[0], 0x00E9);
    EXPECT_EQ(u[1], 0);
    EXPECT_EQ(n, 1);
    delete[] u;
    // Null input and ill-formed input both give a null result, and the count pointer may be null
    // too when the caller has no use for it.
    EXPECT_EQ(nl_utf8_to_utf16(nullptr, -1, nullptr), nullptr);
    EXPECT_EQ(nl_utf8_to_utf16("\xED\xA0\x80", -1, nullptr), nullptr);

    const unsigned short text[] = {'o', 'k', 0x00E9, 0};
    char* c = nl_utf16_to_utf8(text, -1, nullptr, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c, "ok\xC3\xA9");
    delete[] c;
    EXPECT_TRUE(nl_utf16_vec_from_utf16_str(nullptr).empty());
    // Three units: the closing zero ends the scan and is not copied into the vector.
    EXPECT_EQ(nl_utf16_vec_from_utf16_str(text).size(), 3u);
    EXPECT_EQ(nl_utf8_find_last_not_char({'a', ' '}, ' '), 0);
}

TEST(TextUtilsTest, XxteaRoundTripsAndRefusesForgedInput) {
    // The array has eight bytes with its closing zero, but the calls pass 7, so only the letters
    // belong to the key.
    unsigned char key[] = "zipvane";
    // The initialiser sets the first seven bytes and the language zeroes the other nine.
    unsigned char padded[16] = {'z', 'i', 'p', 'v', 'a', 'n', 'e'};
    // The cipher works on 4-byte words, so the lengths lie below, on and just above a word
    // boundary, with some longer ones.
    for (unsigned len : {1u, 3u, 4u, 5u, 8u, 31u, 100u}) {
        SCOPED_TRACE(len);
        std::vector<unsigned char> plain(len);
        // The cast keeps the low eight bits, so the pattern wraps: i = 7 gives 270, stored as 14.
        for (unsigned i = 0; i < len; ++i) plain[i] = static_cast<unsigned char>(i * 37 + 11);
        unsigned cipherLen = 0;
        unsigned char* cipher = xxtea_encrypt(plain.data(), len, key, 7, &cipherLen);
        ASSERT_NE(cipher, nullptr);
        // The data is rounded up to whole words and one more word holds its true length. Five
        // bytes take two words and the length word, 12 bytes in all; one byte takes 8.
        EXPECT_EQ(cipherLen, ((len + 3) / 4 + 1) * 4);
        // One zero byte lies behind the reported length, so the allocation is larger than
        // cipherLen says.
        EXPECT_EQ(cipher[cipherLen], 0);
        EXPECT_NE(std::memcmp(cipher, plain.data(), len), 0);

        // A short key is the same key zero-padded to 16 bytes.
        unsigned padLen = 0;
        unsigned char* samePad = xxtea_encrypt(plain.data(), len, padded, 16, &padLen);
        ASSERT_EQ(padLen, cipherLen);
        EXPECT_EQ(std::memcmp(samePad, cipher, cipherLen), 0);
        // These buffers are released with free, unlike the arrays of the nl_ conversions, which
        // need delete[].
        std::free(samePad);

        unsigned backLen = 0;
        unsigned char* back = xxtea_decrypt(cipher, cipherLen, key, 7, &backLen);
        ASSERT_NE(back, nullptr);
        // The length word brings back the exact size, so the padding added for encryption is not
        // reported.
        EXPECT_EQ(backLen, len);
        EXPECT_EQ(std::memcmp(back, plain.data(), len), 0);
        EXPECT_EQ(back[len], 0);
        std::free(back);

        // The wrong key almost surely decodes a length that does not fit.
        unsigned char other[] = "another key!";
        unsigned wrongLen = 99;
        unsigned char* wrong = xxtea_decrypt(cipher, cipherLen, other, 12, &wrongLen);
        if (wrong != nullptr) {
            // Should the decoded length fit by chance, it still cannot exceed the bytes in front
            // of the length word.
            EXPECT_LE(wrongLen, cipherLen - 4);
            std::free(wrong);
        }
        std::free(cipher);
    }

    unsigned char junk[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    unsigned outLen = 77;
    // The cipher needs at least two whole words. Zero and 4 bytes are too few, and the others are
    // not multiples of four.
    for (unsigned bad : {0u, 4u, 7u, 9u, 10u, 11u}) {
        EXPECT_EQ(xxtea_decrypt(junk, bad, key, 7, &outLen), nullptr) << bad;
        // outLen starts at 77, so the zero shows that a refusal writes the length instead of
        // leaving the old value.
        EXPECT_EQ(outLen, 0u);
    }
    EXPECT_EQ(xxtea_decrypt(nullptr, 8, key, 7, &outLen), nullptr);
}

// An independent XXTEA in Python (Debian's interpreter): the cipher text must match byte
// for byte, which a round trip alone cannot show.
TEST(TextUtilsTest, XxteaMatchesAnIndependentImplementation) {
    // The script cuts or zero-pads the key to 16 bytes and masks each sum to 32 bits, because
    // Python's integers do not wrap. The number of rounds depends on the word count: 15 bytes of
    // data make four words, five with the length, so 6 + 52 // 5 = 16 rounds.
    const std::string script =
        "import sys\n"
        "M = 0xFFFFFFFF\n"
        "D = 0x9E3779B9\n"
        "def words(b):\n"
        "    b = b + bytes((-len(b)) % 4)\n"
        "    return [int.from_bytes(b[i:i+4], 'little') for i in range(0, len(b), 4)]\n"
        "def mx(s, y, z, p, e, k):\n"
        "    a = (((z >> 5) ^ ((y << 2) & M)) + ((y >> 3) ^ ((z << 4) & M))) & M\n"
        "    b = ((s ^ y) + (k[(p & 3) ^ e] ^ z)) & M\n"
        "    return a ^ b\n"
        "data = bytes.fromhex(sys.argv[1]); key = (bytes.fromhex(sys.argv[2]) + bytes(16))[:16]\n"
        "raw = len(sys.argv) > 3  # the words as given, without the length word\n"
        "v = words(data) + ([] if raw else [len(data)]); k = words(key); n = len(v)\n"
        "z = v[n-1]; s = 0\n"
        "for _ in range(6 + 52 // n):\n"
        "    s = (s + D) & M; e = (s >> 2) & 3\n"
        "    for p in range(n - 1):\n"
        "        y = v[p+1]; v[p] = (v[p] + mx(s, y, z, p, e, k)) & M; z = v[p]\n"
        "    y = v[0]; v[n-1] = (v[n-1] + mx(s, y, z, n - 1, e, k)) & M; z = v[n-1]\n"
        "print(b''.join(w.to_bytes(4, 'little') for w in v).hex())\n";
    // mkstemp replaces the X's in place, so this has to be a writable array.
    char path[] = "/tmp/zv_xxtea_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, script.data(), script.size()), static_cast<ssize_t>(script.size()));
    close(fd);

    // Data and key travel on the command line as hex digits, which lets zero bytes and non-ASCII
    // bytes through without quoting.
    auto hex = [](const unsigned char* p, size_t n) {
        static const char* digits = "0123456789abcdef";
        std::string h;
        for (size_t i = 0; i < n; ++i) {
            h += digits[p[i] >> 4];
            h += digits[p[i] & 15];
        }
        return h;
    };
    struct Case {
        std::string data;
        std::string key;
    };
    // The keys cover the three lengths that matter: 20 bytes, of which 16 are used, one byte that
    // is padded, and exactly 16. The explicit counts let std::string keep zero bytes.
    const Case cases[] = {
        {"Hello, Zipvane!", "0123456789abcdef0123"},
        {"x", "k"},
        {std::string(64, '\xA5'), std::string(16, '\x00')},
    };
    auto runPython = [&](const std::string& data, const std::string& key, bool raw) {
        // The added "raw" is a third argument, and the script tests only that it is present. Error
        // output is merged into the result, so a Python failure appears in the failed comparison.
        const std::string cmd = std::string("/usr/bin/python3 ") + path + " " +
                                hex(reinterpret_cast<const unsigned char*>(data.data()), data.size()) + " " +
                                hex(reinterpret_cast<const unsigned char*>(key.data()), key.size()) +
                                (raw ? " raw" : "") + " 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        std::string out;
        if (p == nullptr) return out;
        char buf[1024];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    };
    auto unhex = [](const std::string& h) {
        std::vector<unsigned char> bytes;
        // Two digits make one byte, and an odd last digit is dropped. Text that does not start
        // with a hex digit, such as most error messages, makes std::stoi throw.
        for (size_t i = 0; i + 1 < h.size(); i += 2)
            bytes.push_back(static_cast<unsigned char>(std::stoi(h.substr(i, 2), nullptr, 16)));
        return bytes;
    };
    for (const auto& c : cases) {
        unsigned outLen = 0;
        unsigned char* cipher =
            xxtea_encrypt(reinterpret_cast<unsigned char*>(const_cast<char*>(c.data.data())), c.data.size(),
                          reinterpret_cast<unsigned char*>(const_cast<char*>(c.key.data())), c.key.size(), &outLen);
        ASSERT_NE(cipher, nullptr);
        EXPECT_EQ(hex(cipher, outLen), runPython(c.data, c.key, false)) << c.data;
        std::free(cipher);
    }

    // Cipher text whose hidden length word lies outside what its words can hold: three words
    // hold 5 to 8 bytes of data, so 4 and 9 (and a huge value) are refused, the ends accepted.
    struct LengthCase {
        uint32_t lengthWord;
        bool accepted;
    };
    const LengthCase lengths[] = {{4, false}, {5, true}, {8, true}, {9, false}, {0xFFFFFFF0u, false}};
    const std::string key = "0123456789abcdef";
    for (const auto& l : lengths) {
        SCOPED_TRACE(l.lengthWord);
        std::string words = "ABCDEFGH";
        // The length is appended lowest byte first, the order in which the script reads its words:
        // 5 becomes 05 00 00 00.
        for (int k = 0; k < 4; ++k) words.push_back(static_cast<char>((l.lengthWord >> (8 * k)) & 0xFF));
        // Raw mode is needed because the words already end in the chosen length; otherwise the
        // script would add the true one behind it.
        std::vector<unsigned char> forged = unhex(runPython(words, key, true));
        // The decryption below is told 12 bytes outright, so a shorter result from the script must
        // end the test here.
        ASSERT_EQ(forged.size(), 12u);
        unsigned outLen = 77;
        unsigned char* plain = xxtea_decrypt(
            forged.data(), 12, reinterpret_cast<unsigned char*>(const_cast<char*>(key.data())), 16, &outLen);
        EXPECT_EQ(plain != nullptr, l.accepted);
        if (plain != nullptr) {
            EXPECT_EQ(outLen, l.lengthWord);
            // Only the announced bytes are compared: for length 5 that is "ABCDE", although two
            // full words were encrypted.
            EXPECT_EQ(std::memcmp(plain, "ABCDEFGH", l.lengthWord), 0);
        } else {
            EXPECT_EQ(outLen, 0u);
        }
        // free accepts null, so the refused cases need no branch of their own.
        std::free(plain);
    }
    // The script has to exist until the last runPython call, so it is removed only after both
    // loops.
    unlink(path);
}

} // namespace
