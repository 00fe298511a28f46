/*
 * Converts text between UTF-8, UTF-16 and UTF-32 and checks UTF-8 for well-formedness. The six
 * conversion routines share one loop that reads a single code point from the source form and
 * writes it in the target form, so each routine merely pairs a reader with a writer. On return
 * both cursors have moved past what was converted, which lets a caller supply more input or room
 * and continue. Flags choose between stopping at bad UTF-16 or UTF-32 and replacing it, while bad
 * UTF-8 stops the conversion in either case.
 */
#include "framework/netlib/ConvertUTF.h"

#include <cstring>

namespace netlib {

namespace {

constexpr UTF32 kReplacementChar = 0xFFFD;
constexpr UTF32 kMaxLegalUTF32 = 0x10FFFF;
constexpr UTF32 kMaxBMP = 0xFFFF;
constexpr UTF32 kSurHighStart = 0xD800;
constexpr UTF32 kSurHighEnd = 0xDBFF;
constexpr UTF32 kSurLowStart = 0xDC00;
constexpr UTF32 kSurLowEnd = 0xDFFF;

bool isSurrogate(UTF32 ch)
{
    return ch >= kSurHighStart && ch <= kSurLowEnd;
}

// Decodes a sequence already found well-formed by isLegalUTF8.
UTF32 decodeUTF8(const UTF8* s, unsigned length)
{
    switch (length) {
    case 1:
        return s[0];
    case 2:
        return (UTF32(s[0] & 0x1F) << 6) | (s[1] & 0x3F);
    case 3:
        // The lead byte's mask drops its length marker and each later byte adds six bits: E2 82 AC
        // gives 2 << 12, 2 << 6 and 0x2C, together U+20AC.
        return (UTF32(s[0] & 0x0F) << 12) | (UTF32(s[1] & 0x3F) << 6) | (s[2] & 0x3F);
    default:
        return (UTF32(s[0] & 0x07) << 18) | (UTF32(s[1] & 0x3F) << 12) | (UTF32(s[2] & 0x3F) << 6) | (s[3] & 0x3F);
    }
}

// ch must already be a valid code point, as 4 is the answer for anything from 0x10000 up. The
// readers see to that before a writer runs.
unsigned utf8Length(UTF32 ch)
{
    if (ch < 0x80)
        return 1;
    if (ch < 0x800)
        return 2;
    if (ch < 0x10000)
        return 3;
    return 4;
}

void encodeUTF8(UTF32 ch, unsigned length, UTF8* out)
{
    switch (length) {
    case 1:
        out[0] = UTF8(ch);
        break;
    case 2:
        out[0] = UTF8(0xC0 | (ch >> 6));
        out[1] = UTF8(0x80 | (ch & 0x3F));
        break;
    case 3:
        out[0] = UTF8(0xE0 | (ch >> 12));
        out[1] = UTF8(0x80 | ((ch >> 6) & 0x3F));
        out[2] = UTF8(0x80 | (ch & 0x3F));
        break;
    default:
        out[0] = UTF8(0xF0 | (ch >> 18));
        out[1] = UTF8(0x80 | ((ch >> 12) & 0x3F));
        out[2] = UTF8(0x80 | ((ch >> 6) & 0x3F));
        out[3] = UTF8(0x80 | (ch & 0x3F));
        break;
    }
}

// Reads one code point from UTF-8. Returns conversionOK and advances on success.
ConversionResult readUTF8(const UTF8*& s, const UTF8* end, UTF32& ch)
{
    unsigned n = getNumBytesForUTF8(*s);
    // The length comes from the lead byte alone. 5 and 6 are possible and are then refused by
    // isLegalUTF8, provided that many bytes remain; with fewer, the result is sourceExhausted.
    if (n > static_cast<unsigned>(end - s)) {
        return sourceExhausted;
    }
    if (!isLegalUTF8(s, static_cast<int>(n))) {
        return sourceIllegal;
    }
    ch = decodeUTF8(s, n);
    s += n;
    return conversionOK;
}

// Reads one code point from UTF-16, joining surrogate pairs.
ConversionResult readUTF16(const UTF16*& s, const UTF16* end, UTF32& ch, ConversionFlags flags)
{
    const UTF16* p = s;
    UTF32 c = *p++;
    if (c >= kSurHighStart && c <= kSurHighEnd) {
        // A high surrogate at the very end is reported as exhausted whatever the flags, because
        // its partner may come with the next block.
        if (p >= end) {
            return sourceExhausted;
        }
        UTF32 c2 = *p;
        if (c2 >= kSurLowStart && c2 <= kSurLowEnd) {
            // Each half carries ten bits of the offset from 0x10000: D83D DE00 gives 0xF400 +
            // 0x200 + 0x10000 = U+1F600.
            c = ((c - kSurHighStart) << 10) + (c2 - kSurLowStart) + 0x10000;
            ++p;
        } else if (flags == strictConversion) {
            return sourceIllegal;
        } else {
            // Only the high surrogate is consumed, so the unit after it is read on its own next.
            c = kReplacementChar;
        }
    } else if (c >= kSurLowStart && c <= kSurLowEnd) {
        if (flags == strictConversion) {
            return sourceIllegal;
        }
        c = kReplacementChar;
    }
    ch = c;
    s = p;
    return conversionOK;
}

ConversionResult readUTF32(const UTF32*& s, UTF32& ch, ConversionFlags flags)
{
    UTF32 c = *s;
    if (isSurrogate(c) || c > kMaxLegalUTF32) {
        if (flags == strictConversion) {
            return sourceIllegal;
        }
        c = kReplacementChar;
    }
    ch = c;
    ++s;
    return conversionOK;
}

ConversionResult writeUTF8(UTF32 ch, UTF8*& t, UTF8* end)
{
    unsigned n = utf8Length(ch);
    // Checked for the whole sequence before the first byte is written, so the target never ends in
    // a partial character.
    if (n > static_cast<unsigned>(end - t)) {
        return targetExhausted;
    }
    encodeUTF8(ch, n, t);
    t += n;
    return conversionOK;
}

ConversionResult writeUTF16(UTF32 ch, UTF16*& t, UTF16* end)
{
    if (ch <= kMaxBMP) {
        if (t >= end) {
            return targetExhausted;
        }
        *t++ = UTF16(ch);
        return conversionOK;
    }
    if (end - t < 2) {
        return targetExhausted;
    }
    // The reverse of the joining in readUTF16: 0x1F600 leaves 0xF600, whose upper ten bits 0x3D
    // give D83D and whose lower ten bits 0x200 give DE00.
    ch -= 0x10000;
    *t++ = UTF16((ch >> 10) + kSurHighStart);
    *t++ = UTF16((ch & 0x3FF) + kSurLowStart);
    return conversionOK;
}

ConversionResult writeUTF32(UTF32 ch, UTF32*& t, UTF32* end)
{
    if (t >= end) {
        return targetExhausted;
    }
    *t++ = ch;
    return conversionOK;
}

// The one loop behind all six routines: read a code point, write it, and on any failure
// leave the source cursor at the start of the code point that did not go through.
template <typename Src, typename Dst, typename Reader, typename Writer>
ConversionResult convertLoop(const Src** sourceStart, const Src* sourceEnd, Dst** targetStart, Dst* targetEnd,
                             Reader read, Writer write)
{
    const Src* s = *sourceStart;
    Dst* t = *targetStart;
    ConversionResult result = conversionOK;
    while (s < sourceEnd) {
        const Src* before = s;
        UTF32 ch = 0;
        result = read(s, sourceEnd, ch);
        if (result != conversionOK) {
            s = before;
            break;
        }
        result = write(ch, t, targetEnd);
        if (result != conversionOK) {
            // The read has already advanced s, so without this reset a full target would lose the
            // character when the caller resumes.
            s = before;
            break;
        }
    }
    *sourceStart = s;
    *targetStart = t;
    return result;
}

} // namespace

// length must not exceed the bytes available, since it isn't checked against an end here.
bool isLegalUTF8(const UTF8* source, int length)
{
    if (length < 1 || length > 4) {
        return false;
    }
    const UTF8 first = source[0];
    for (int i = length - 1; i >= 2; --i) {
        if (source[i] < 0x80 || source[i] > 0xBF) {
            return false;
        }
    }
    if (length >= 2) {
        const UTF8 second = source[1];
        if (second < 0x80 || second > 0xBF) {
            return false;
        }
        // Some lead bytes narrow the range of the second byte. E0 below A0 and F0 below 90 would
        // be longer forms than needed, ED above 9F would encode a surrogate, and F4 above 8F would
        // pass U+10FFFF.
        switch (first) {
        case 0xE0:
            if (second < 0xA0)
                return false;
            break;
        case 0xED:
            if (second > 0x9F)
                return false;
            break;
        case 0xF0:
            if (second < 0x90)
                return false;
            break;
        case 0xF4:
            if (second > 0x8F)
                return false;
            break;
        default:
            break;
        }
    }
    // Lead bytes 80 to BF are continuation bytes, and C0 and C1 could only start two-byte forms of
    // characters below 0x80.
    if (first >= 0x80 && first < 0xC2) {
        return false;
    }
    // Only the byte rules for the given length: the callers that read a text take the length
    // from the lead byte themselves.
    return first <= 0xF4;
}

bool isLegalUTF8Sequence(const UTF8* source, const UTF8* sourceEnd)
{
    if (source >= sourceEnd) {
        return false;
    }
    unsigned n = getNumBytesForUTF8(*source);
    if (n > static_cast<unsigned>(sourceEnd - source)) {
        return false;
    }
    return isLegalUTF8(source, static_cast<int>(n));
}

// On false, *source is left at the first sequence that failed; on true it equals sourceEnd. It
// must not start beyond sourceEnd, as the loop ends on equality.
bool isLegalUTF8String(const UTF8** source, const UTF8* sourceEnd)
{
    while (*source != sourceEnd) {
        unsigned n = getNumBytesForUTF8(**source);
        if (n > static_cast<unsigned>(sourceEnd - *source) || !isLegalUTF8(*source, static_cast<int>(n))) {
            return false;
        }
        *source += n;
    }
    return true;
}

// Judges by the lead byte alone without vouching for it: a continuation byte such as 0x80 gives 1,
// and isLegalUTF8 then rejects it.
unsigned getNumBytesForUTF8(UTF8 first)
{
    if (first < 0xC0)
        return 1;
    if (first < 0xE0)
        return 2;
    if (first < 0xF0)
        return 3;
    if (first < 0xF8)
        return 4;
    if (first < 0xFC)
        return 5;
    return 6;
}

// Counts code points, not bytes: C3 A9 41 gives 2. Null, empty and malformed text all give 0, so
// that result alone doesn't tell them apart.
int getUTF8StringLength(const UTF8* utf8)
{
    if (utf8 == nullptr) {
        return 0;
    }
    const UTF8* end = utf8 + std::strlen(reinterpret_cast<const char*>(utf8));
    int count = 0;
    for (const UTF8* p = utf8; p < end; ++count) {
        unsigned n = getNumBytesForUTF8(*p);
        if (n > static_cast<unsigned>(end - p) || !isLegalUTF8(p, static_cast<int>(n))) {
            return 0;
        }
        p += n;
    }
    return count;
}

ConversionResult ConvertUTF8toUTF16(const UTF8** sourceStart, const UTF8* sourceEnd, UTF16** targetStart,
                                    UTF16* targetEnd, ConversionFlags)
{
    return convertLoop(
        sourceStart, sourceEnd, targetStart, targetEnd,
        [](const UTF8*& s, const UTF8* e, UTF32& ch) { return readUTF8(s, e, ch); }, writeUTF16);
}

ConversionResult ConvertUTF8toUTF32(const UTF8** sourceStart, const UTF8* sourceEnd, UTF32** targetStart,
                                    UTF32* targetEnd, ConversionFlags)
{
    return convertLoop(
        sourceStart, sourceEnd, targetStart, targetEnd,
        [](const UTF8*& s, const UTF8* e, UTF32& ch) { return readUTF8(s, e, ch); }, writeUTF32);
}

ConversionResult ConvertUTF16toUTF8(const UTF16** sourceStart, const UTF16* sourceEnd, UTF8** targetStart,
                                    UTF8* targetEnd, ConversionFlags flags)
{
    return convertLoop(
        sourceStart, sourceEnd, targetStart, targetEnd,
        [flags](const UTF16*& s, const UTF16* e, UTF32& ch) { return readUTF16(s, e, ch, flags); }, writeUTF8);
}

ConversionResult ConvertUTF16toUTF32(const UTF16** sourceStart, const UTF16* sourceEnd, UTF32** targetStart,
                                     UTF32* targetEnd, ConversionFlags flags)
{
    return convertLoop(
        sourceStart, sourceEnd, targetStart, targetEnd,
        [flags](const UTF16*& s, const UTF16* e, UTF32& ch) { return readUTF16(s, e, ch, flags); }, writeUTF32);
}

ConversionResult ConvertUTF32toUTF8(const UTF32** sourceStart, const UTF32* sourceEnd, UTF8** targetStart,
                                    UTF8* targetEnd, ConversionFlags flags)
{
    // readUTF32 needs no end pointer, as one unit is a whole code point and the loop has checked
    // that one is left.
    return convertLoop(
        sourceStart, sourceEnd, targetStart, targetEnd,
        [flags](const UTF32*& s, const UTF32*, UTF32& ch) { return readUTF32(s, ch, flags); }, writeUTF8);
}

ConversionResult ConvertUTF32toUTF16(const UTF32** sourceStart, const UTF32* sourceEnd, UTF16** targetStart,
                                     UTF16* targetEnd, ConversionFlags flags)
{
    return convertLoop(
        sourceStart, sourceEnd, targetStart, targetEnd,
        [flags](const UTF32*& s, const UTF32*, UTF32& ch) { return readUTF32(s, ch, flags); }, writeUTF16);
}

} // namespace netlib
