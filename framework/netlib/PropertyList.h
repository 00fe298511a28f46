#pragma once
// The property-list formats of this platform, read into and written from Value trees: the
// XML form (read and written), the binary "bplist00" form (read) and the old-style text form
// (read): "{ key = value; }" dictionaries, "( a, b )" arrays, quoted and bare strings,
// "<0fbd>" data and comments, or a strings file's entries without braces. Conversions follow
// the platform's objects: strings, booleans, integers (cut to 32 bits when read), reals (a
// 4-byte binary real reads as FLOAT, every other real as DOUBLE), dictionaries and arrays;
// dates and data blocks read as NONE. The old-style form holds only strings, so its numbers
// read as STRING; its octal escapes above \177 name characters of the platform's older 8-bit
// encoding. An XML list is its one root element (or the one element of <plist>): text
// beside it, a second one, or text between a container's elements is refused. A text list
// (XML or old-style) is UTF-8, or UTF-16 of either byte order after a byte-order mark.
#include <cstddef>
#include <string>

#include "framework/netlib/Value.h"

namespace netlib {
namespace plist {

// How deep values may nest, in every form read and in what is written: the root is at depth
// 0 and each value inside a dictionary or an array one deeper than its container.
constexpr int kMaxDepth = 64;

// How many values one list may hold, in every form read and in what is written: the root
// and every value inside a dictionary or an array; keys are no values.
constexpr size_t kMaxValues = size_t(1) << 20;

// False for bytes that are no property list of a known form, or that are damaged, nested
// deeper than kMaxDepth or expand beyond a bound; *root is then left NONE.
bool parse(const char* bytes, size_t size, Value* root);

// An XML property list of the tree; false when the tree holds what a property list cannot
// (NONE, LONG, ULONG, INT_KEY_MAP), a value nested deeper than kMaxDepth, more than
// kMaxValues values, or a key or text that is not UTF-8 or that holds a character XML cannot
// carry (a control character other than tab, line feed and carriage return, or
// U+FFFE/U+FFFF).
bool writeXml(const Value& root, std::string* out);

} // namespace plist
} // namespace netlib
