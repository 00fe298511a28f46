#pragma once
// The property-list formats of this platform, read into and written from Value trees: the
// XML form (read and written) and the binary "bplist00" form (read). Conversions follow the
// platform's objects: strings, booleans, integers (cut to 32 bits when read), reals (a
// 4-byte binary real reads as FLOAT, every other real as DOUBLE), dictionaries and arrays;
// dates and data blocks read as NONE. The old-style text form ("{ key = value; }") is not
// read: parse refuses it as bytes of no known form.
#include <cstddef>
#include <string>

#include "framework/netlib/Value.h"

namespace netlib {
namespace plist {

// False for bytes that are no property list of a known form, or that are damaged, nested
// too deeply or expand beyond a bound; *root is then left NONE.
bool parse(const char* bytes, size_t size, Value* root);

// An XML property list of the tree; false when the tree holds what a property list cannot
// (NONE, LONG, ULONG, INT_KEY_MAP) or a key or text that is not UTF-8 or that holds a
// character XML cannot carry (a control character other than tab, line feed and carriage
// return, or U+FFFE/U+FFFF).
bool writeXml(const Value& root, std::string* out);

} // namespace plist
} // namespace netlib
