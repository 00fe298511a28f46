#pragma once
// TinyXML 1 parses a NUL-terminated text in place, and where the text ends inside a UTF-8
// sequence (a lead byte in text or in an attribute, once a declaration or byte order mark
// has made it read UTF-8) it steps over the terminator by the sequence's length and reads
// on. Every text handed to it goes through here: a copy followed by zero bytes enough that
// no read leaves the buffer.
#include <cstddef>
#include <string>
#include <string_view>

class TiXmlDocument;

namespace Quelm::DataStream {

// A sequence is at most four bytes, so a step from its lead byte lands at most three bytes
// past the terminator; the rest is margin for the parser's look-ahead there.
constexpr size_t kTinyXmlPadding = 16;

// The text up to its first NUL (where TinyXML stops), followed by kTinyXmlPadding zero
// bytes, which the returned string's size counts.
std::string PadForTinyXml(std::string_view text);

// Parses text into document, with TinyXML's default encoding detection, from a padded copy.
void ParseTinyXml(TiXmlDocument* document, std::string_view text);

} // namespace Quelm::DataStream
