/*
 * Checks conversion between UTF-8, UTF-16 and UTF-32 at three levels: the cursor-based routines,
 * the StringUtils functions on strings, and the C-style helpers that return arrays. Well-formed
 * text must survive the round trip, and ill-formed text must be refused without touching the
 * target. The remaining tests cover formatting, the classes of space and CJK characters, trimming,
 * and StringUTF8, which is edited by character index and not by byte.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/netlib/ConvertUTF.h"
#include "framework/netlib/StringUtils.h"

using namespace netlib;
using netlib::StringUtils::StringUTF8;

TEST(Utf8Validity, MalformedSequencesAreRefused)
{
    struct Case {
        const char* name;
        std::string bytes;
        int length; // getUTF8StringLength: 0 for ill-formed
    };
    const Case cases[] = {
        {"ascii", "abc", 3},
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 3},
        {"largest code point", "\xF4\x8F\xBF\xBF", 1},
        {"overlong NUL", "a\xC0\x80", 0},
        {"overlong slash, three bytes", "\xE0\x80\xAF", 0},
        {"overlong four bytes", "\xF0\x80\x80\x80", 0},
        {"surrogate D800", "\xED\xA0\x80", 0},
        {"surrogate DFFF", "\xED\xBF\xBF", 0},
        {"above U+10FFFF", "\xF4\x90\x80\x80", 0},
        {"lead byte F5", "\xF5\x80\x80\x80", 0},
        {"five-byte form", "\xF8\x88\x80\x80\x80", 0},
        {"lone continuation", "\x80", 0},
        {"truncated at the end", "ab\xE2\x82", 0},
        {"continuation missing", "\xC3\x41", 0},
        {"empty", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.length, getUTF8StringLength(reinterpret_cast<const UTF8*>(c.bytes.c_str())));
        EXPECT_EQ(c.length, StringUtils::getCharacterCountInUTF8String(c.bytes));
        // Both targets start with known text, so a failed conversion that cleared or partly filled
        // them would be noticed.
        std::u16string out16 = u"kept";
        std::u32string out32 = U"kept";
        bool ok = StringUtils::UTF8ToUTF16(c.bytes, out16);
        EXPECT_EQ(ok, StringUtils::UTF8ToUTF32(c.bytes, out32));
        // Empty input must be tested before the zero length: both have length 0, but converting an
        // empty string succeeds while an ill-formed one fails.
        if (c.bytes.empty()) {
            EXPECT_TRUE(ok);
            EXPECT_TRUE(out16.empty()) << "an empty source clears the target";
        } else if (c.length == 0) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(u"kept", out16) << "the target is unchanged on ill-formed input";
            EXPECT_EQ(U"kept", out32);
        } else {
            EXPECT_TRUE(ok);
            // One UTF-32 unit holds one code point, so the sizes agree. UTF-16 would not do here:
            // the row with two, three and four bytes has 3 code points but 4 UTF-16 units.
            EXPECT_EQ(static_cast<size_t>(c.length), out32.size());
        }
    }
}

TEST(UtfConversion, RoundTripsAndRefusesBadUnits)
{
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    std::u16string u16;
    ASSERT_TRUE(StringUtils::UTF8ToUTF16(text, u16));
    // U+1F600 needs a surrogate pair: less 0x10000 it is 0xF600, whose upper ten bits 0x3D give
    // 0xD83D and whose lower ten bits 0x200 give 0xDE00.
    EXPECT_EQ((std::u16string{u'a', 0x00E9, 0x20AC, 0xD83D, 0xDE00}), u16);
    std::u32string u32;
    ASSERT_TRUE(StringUtils::UTF16ToUTF32(u16, u32));
    EXPECT_EQ((std::u32string{U'a', 0xE9, 0x20AC, 0x1F600}), u32);
    std::string back;
    ASSERT_TRUE(StringUtils::UTF32ToUTF8(u32, back));
    EXPECT_EQ(text, back);
    std::u16string u16b;
    ASSERT_TRUE(StringUtils::UTF32ToUTF16(u32, u16b));
    EXPECT_EQ(u16, u16b);
    // The target still holds the text from the earlier conversion, so this also shows that the
    // result replaces old content and is not appended.
    ASSERT_TRUE(StringUtils::UTF16ToUTF8(u16, back));
    EXPECT_EQ(text, back);
    ASSERT_TRUE(StringUtils::UTF8ToUTF32(text, u32));
    EXPECT_EQ(4u, u32.size());

    struct Bad16 {
        const char* name;
        std::u16string units;
    };
    const Bad16 bad16[] = {
        {"lone high surrogate at the end", std::u16string{u'a', 0xD800}},
        {"high surrogate before a letter", std::u16string{0xD800, u'a'}},
        {"lone low surrogate", std::u16string{0xDC00}},
    };
    for (const Bad16& c : bad16) {
        SCOPED_TRACE(c.name);
        std::string out8 = "kept";
        std::u32string out32 = U"kept";
        EXPECT_FALSE(StringUtils::UTF16ToUTF8(c.units, out8));
        EXPECT_FALSE(StringUtils::UTF16ToUTF32(c.units, out32));
        EXPECT_EQ("kept", out8);
        EXPECT_EQ(U"kept", out32);
    }
    // The two ends of the surrogate range, the first value above U+10FFFF and the largest 32-bit
    // value.
    for (char32_t bad : {char32_t(0xD800), char32_t(0xDFFF), char32_t(0x110000), char32_t(0xFFFFFFFF)}) {
        std::string out8 = "kept";
        std::u16string out16 = u"kept";
        // A valid letter comes before the bad unit, so output written before the error is found
        // would show in the target.
        EXPECT_FALSE(StringUtils::UTF32ToUTF8(std::u32string{U'a', bad}, out8))
            << std::hex << static_cast<uint32_t>(bad);
        EXPECT_FALSE(StringUtils::UTF32ToUTF16(std::u32string{bad}, out16)) << std::hex << static_cast<uint32_t>(bad);
        EXPECT_EQ("kept", out8);
    }
}

TEST(UtfConversion, RoutinesReportCursorsAndLenientReplacement)
{
    // The source cursor stops at the start of the bad sequence.
    const UTF8 src[] = {'a', 'b', 0xED, 0xA0, 0x80, 'c'};
    const UTF8* s = src;
    UTF16 out[8];
    UTF16* t = out;
    // The letters a and b are converted before the encoded surrogate is met, so both cursors have
    // moved by two.
    EXPECT_EQ(sourceIllegal, ConvertUTF8toUTF16(&s, src + sizeof(src), &t, out + 8, strictConversion));
    EXPECT_EQ(src + 2, s);
    EXPECT_EQ(out + 2, t);

    // A full target stops before the code point that does not fit.
    const UTF8 emoji[] = {'x', 0xF0, 0x9F, 0x98, 0x80};
    s = emoji;
    t = out;
    // The target has room for two units. The letter x takes one and the emoji needs a pair, so
    // half a pair must not be written and both cursors stay at 1.
    EXPECT_EQ(targetExhausted, ConvertUTF8toUTF16(&s, emoji + 5, &t, out + 2, strictConversion));
    EXPECT_EQ(emoji + 1, s);
    EXPECT_EQ(out + 1, t);

    const UTF8 cut[] = {'x', 0xE2, 0x82};
    s = cut;
    t = out;
    // The lead byte E2 asks for two more bytes and only one is there. That is reported as an
    // exhausted source, apart from an illegal one, with the cursor at the start of the cut
    // sequence.
    EXPECT_EQ(sourceExhausted, ConvertUTF8toUTF16(&s, cut + 3, &t, out + 8, strictConversion));
    EXPECT_EQ(cut + 1, s);

    const UTF16 lone[] = {'a', 0xDC00, 'b'};
    const UTF16* s16 = lone;
    UTF32 out32[4];
    UTF32* t32 = out32;
    // Lenient mode puts U+FFFD in place of the lone low surrogate and goes on, so three units give
    // three code points.
    EXPECT_EQ(conversionOK, ConvertUTF16toUTF32(&s16, lone + 3, &t32, out32 + 4, lenientConversion));
    ASSERT_EQ(out32 + 3, t32);
    EXPECT_EQ(0xFFFDu, out32[1]);

    // The count comes from the first byte alone and does not judge it: the continuation byte 0xBF
    // gives 1, and lead bytes of the five- and six-byte forms still give 5 and 6.
    EXPECT_EQ(1u, getNumBytesForUTF8(0x00));
    EXPECT_EQ(1u, getNumBytesForUTF8(0xBF));
    EXPECT_EQ(2u, getNumBytesForUTF8(0xC0));
    EXPECT_EQ(3u, getNumBytesForUTF8(0xEF));
    EXPECT_EQ(4u, getNumBytesForUTF8(0xF7));
    EXPECT_EQ(5u, getNumBytesForUTF8(0xFB));
    EXPECT_EQ(6u, getNumBytesForUTF8(0xFF));

    const UTF8 mixed[] = {'a', 0xC3, 0xA9, 0xC0, 0x80};
    const UTF8* cursor = mixed;
    EXPECT_FALSE(isLegalUTF8String(&cursor, mixed + 5));
    // The letter takes one byte and the next character two, so the cursor rests at offset 3, where
    // the overlong C0 80 begins.
    EXPECT_EQ(mixed + 3, cursor);
    EXPECT_TRUE(isLegalUTF8Sequence(mixed + 1, mixed + 3));
    // The range ends after the lead byte C3, so its continuation byte is out of reach.
    EXPECT_FALSE(isLegalUTF8Sequence(mixed + 1, mixed + 2));
}

TEST(StringUtilsFormat, OwnBufferPerCallAndLongOutputCut)
{
    EXPECT_EQ("a:b", StringUtils::format("%s:%s", "a", "b"));
    std::string big(200000, 'x');
    std::string out = StringUtils::format("%s", big.c_str());
    // Longer output is cut without an error, to one character less than 100 * 1024.
    EXPECT_EQ(102399u, out.size());
    // Nested use is safe: each call has its own buffer.
    EXPECT_EQ("[x1]", StringUtils::format("[%s]", StringUtils::format("x%d", 1).c_str()));
}

TEST(StringUtilsText, SpacesCjkAndTrimming)
{
    for (char32_t ch : {0x09, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000}) {
        EXPECT_TRUE(StringUtils::isUnicodeSpace(ch)) << std::hex << static_cast<uint32_t>(ch);
    }
    // Values just outside the accepted ranges: 0x08 and 0x0E enclose 0x09 to 0x0D, and 0x200B
    // follows 0x200A. The zero-width space therefore does not count as a space.
    for (char32_t ch : {0x08, 0x0E, 0x21, 0x200B, 0x3001}) {
        EXPECT_FALSE(StringUtils::isUnicodeSpace(ch)) << std::hex << static_cast<uint32_t>(ch);
    }
    for (char32_t ch : {0x2E80, 0x2FDF, 0x2FF0, 0x4E00, 0x9FBF, 0xAC00, 0xF900, 0xFE4F, 0x1F004, 0x1F682}) {
        EXPECT_TRUE(StringUtils::isCJKUnicode(ch)) << std::hex << static_cast<uint32_t>(ch);
    }
    // Near misses again: 0x2E7F lies just below the accepted 0x2E80, 0x9FC0 just above 0x9FBF and
    // 0x1F683 just above 0x1F682.
    for (char32_t ch : {0x2E7F, 0x2FE0, 0x9FC0, 0xD7B0, 0x1F683}) {
        EXPECT_FALSE(StringUtils::isCJKUnicode(ch)) << std::hex << static_cast<uint32_t>(ch);
    }

    std::vector<char16_t> v{u' ', u' ', u'a', u'b', u' ', 0x3000};
    StringUtils::trimUTF16Vector(v);
    // Trimming works on the end only: the two leading spaces stay, while the plain space and the
    // ideographic space U+3000 at the end go.
    EXPECT_EQ((std::vector<char16_t>{u' ', u' ', u'a', u'b'}), v);
    StringUtils::trimUTF16Vector(v);
    EXPECT_EQ(4u, v.size()) << "ends in a letter: unchanged";
    std::vector<char32_t> all{U' ', 0x3000};
    StringUtils::trimUTF32Vector(all);
    EXPECT_TRUE(all.empty());

    // The result is a zero-based index, here that of the b. With nothing but the given character,
    // or no characters, it is -1.
    EXPECT_EQ(1, StringUtils::getIndexOfLastNotChar16({u'a', u'b', u'x', u'x'}, u'x'));
    EXPECT_EQ(-1, StringUtils::getIndexOfLastNotChar16({}, u'x'));
    EXPECT_EQ(-1, StringUtils::getIndexOfLastNotChar16({u'x', u'x'}, u'x'));
    EXPECT_EQ((std::vector<char16_t>{u'h', u'i'}), StringUtils::getChar16VectorFromUTF16String(u"hi"));
}

TEST(StringUtilsText, CStyleHelpers)
{
    const unsigned short hi[] = {'h', 'i', 0};
    EXPECT_EQ(2, nl_wcslen(hi));
    EXPECT_EQ(-1, nl_wcslen(nullptr));
    EXPECT_EQ(-1, nl_utf8_strlen(nullptr, 0));
    // The given length of 99 is more than the three bytes present; counting still ends with the
    // string, at two characters.
    EXPECT_EQ(2, nl_utf8_strlen("\xC3\xA9z", 99));
    EXPECT_EQ((std::vector<unsigned short>{'h', 'i'}), nl_utf16_vec_from_utf16_str(hi));
    EXPECT_TRUE(nl_utf16_vec_from_utf16_str(nullptr).empty());
    EXPECT_EQ(0, nl_utf8_find_last_not_char({'a', ' '}, ' '));
    EXPECT_TRUE(isspace_unicode(0x3000));
    EXPECT_TRUE(iscjk_unicode(0x4E00));

    std::vector<unsigned short> ws{'a', ' ', '\t'};
    nl_utf8_trim_ws(&ws);
    EXPECT_EQ(1u, ws.size());
    nl_utf8_trim_ws(nullptr);

    int len = -7;
    // A length of -1 takes the whole string. The result is a zero-terminated array that the caller
    // must release with delete[], and len receives the number of units without the terminator.
    unsigned short* u16 = nl_utf8_to_utf16("\xC3\xA9", -1, &len);
    ASSERT_NE(nullptr, u16);
    EXPECT_EQ(1, len);
    EXPECT_EQ(0x00E9, u16[0]);
    EXPECT_EQ(0, u16[1]);
    delete[] u16;
    // A length of 2 converts only the first two bytes, and the pointer for the resulting length
    // may be null.
    u16 = nl_utf8_to_utf16("abc", 2, nullptr);
    ASSERT_NE(nullptr, u16);
    EXPECT_EQ(2, nl_wcslen(u16));
    delete[] u16;
    // Ill-formed or null input gives a null pointer, so there is no array to release.
    EXPECT_EQ(nullptr, nl_utf8_to_utf16("\xC0\x80", -1, &len));
    EXPECT_EQ(nullptr, nl_utf8_to_utf16(nullptr));

    const unsigned short e[] = {0x00E9, 'x', 0};
    char* u8 = nl_utf16_to_utf8(e, -1, nullptr, nullptr);
    ASSERT_NE(nullptr, u8);
    EXPECT_STREQ("\xC3\xA9x", u8);
    delete[] u8;
    const unsigned short loneHigh[] = {0xD800, 0};
    EXPECT_EQ(nullptr, nl_utf16_to_utf8(loneHigh, -1, nullptr, nullptr));
}

TEST(StringUTF8, EditsByCharacter)
{
    StringUTF8 bad("ok\xC0\x80");
    // One bad sequence empties the whole string; the valid start "ok" is not kept.
    EXPECT_EQ(0u, bad.length());
    EXPECT_EQ("", bad.getAsCharSequence());

    StringUTF8 s("a\xC3\xA9\xE2\x82\xAC"); // 1, 2 and 3 bytes
    ASSERT_EQ(3u, s.length());
    // Deleting accepts indices 0 to length - 1, so 3 is refused on three characters and nothing
    // changes.
    EXPECT_FALSE(s.deleteChar(3));
    EXPECT_EQ(3u, s.length());
    // Index 1 is a character position: both bytes of the second character are removed together.
    EXPECT_TRUE(s.deleteChar(1));
    EXPECT_EQ("a\xE2\x82\xAC", s.getAsCharSequence());

    // Unlike deleting, inserting accepts an index equal to the length, which appends. One past
    // that, 4 on three characters, is refused below.
    EXPECT_TRUE(s.insert(2, "z"));
    EXPECT_EQ(
        "a\xE2\x82\xAC"
        "z",
        s.getAsCharSequence());
    EXPECT_FALSE(s.insert(4, "q"));
    EXPECT_EQ(3u, s.length());
    EXPECT_TRUE(s.insert(0, StringUTF8("\xF0\x9F\x98\x80")));
    EXPECT_EQ(4u, s.length());
    // Source and target are the same object here, so the insert must not be upset by its source
    // changing: 4 characters become 8.
    EXPECT_TRUE(s.insert(1, s));
    EXPECT_EQ(8u, s.length());

    s.replace("");
    EXPECT_EQ(0u, s.length());
    StringUTF8 empty;
    EXPECT_EQ(0u, empty.length());
    EXPECT_TRUE(empty.insert(0, "x"));
    EXPECT_EQ("x", empty.getAsCharSequence());
}
