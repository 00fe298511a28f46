#pragma once
// The one UTF-8/16/32 converter of the framework. Strict mode refuses ill-formed input
// (overlong forms, surrogate code points, values above U+10FFFF, sequences of more than four
// bytes, truncated sequences); lenient mode writes U+FFFD for a lone surrogate or an
// out-of-range value. Each routine advances both cursors past what it converted; on an error
// the source cursor is left at the start of the offending sequence.
#include <cstdint>

namespace netlib {

typedef uint32_t UTF32;
typedef uint16_t UTF16;
typedef uint8_t UTF8;

enum ConversionResult { conversionOK = 0, sourceExhausted = 1, targetExhausted = 2, sourceIllegal = 3 };

enum ConversionFlags { strictConversion = 0, lenientConversion = 1 };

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

// One sequence of exactly this length (1 to 4) passes the byte rules for that length (the
// continuation bytes, the second byte's limits after 0xE0, 0xED, 0xF0 and 0xF4, and a lead
// byte below 0x80 or from 0xC2 to 0xF4); the lead byte's own length is not asked.
bool isLegalUTF8(const UTF8* source, int length);
// The sequence at source is complete before sourceEnd and well-formed.
bool isLegalUTF8Sequence(const UTF8* source, const UTF8* sourceEnd);
// Every sequence up to sourceEnd is well-formed; *source stops at the first bad one.
bool isLegalUTF8String(const UTF8** source, const UTF8* sourceEnd);
// Length of the sequence the lead byte starts: 1 (0x00-0xBF), 2, 3, 4, 5 or 6 (0xFC-0xFF).
unsigned getNumBytesForUTF8(UTF8 first);
// Code points of a zero-terminated text; 0 when it is empty or not wholly well-formed.
int getUTF8StringLength(const UTF8* utf8);

} // namespace netlib
