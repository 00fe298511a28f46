/*
 * Cuts a text at its first NUL, appends the zero padding and has TinyXML parse that copy, which
 * lives until Parse returns.
 */
#include "game/engine/datastream/TinyXmlText.h"

#include <tinyxml.h>

namespace Quelm::DataStream {

std::string PadForTinyXml(std::string_view text) {
    const size_t end = text.find('\0');
    if (end != std::string_view::npos) text = text.substr(0, end);
    std::string padded;
    padded.reserve(text.size() + kTinyXmlPadding);
    padded.append(text);
    // "abc" comes back with size 19: three characters and sixteen zeros.
    padded.append(kTinyXmlPadding, '\0');
    return padded;
}

void ParseTinyXml(TiXmlDocument* document, std::string_view text) {
    if (document == nullptr) return;
    const std::string padded = PadForTinyXml(text);
    document->Parse(padded.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
}

} // namespace Quelm::DataStream
