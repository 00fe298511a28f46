/*
 * Builds a tree of elements that own their children by value, then writes it depth first as
 * indented text. Values and text are escaped only on output, so callers pass them raw; element and
 * attribute names go out as given.
 */
#include "tools/kit/XmlWriter.h"

namespace zvkit {

// A single pass, so the ampersands it adds are not escaped again.
std::string XmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

// The reference points into a vector, so adding another child to the same parent may invalidate
// it. Finish one child before adding the next.
XmlElement& XmlElement::Child(const std::string& name) {
    children_.emplace_back(name);
    return children_.back();
}

XmlElement& XmlElement::Value(const std::string& name, const std::string& text) {
    children_.emplace_back(name);
    children_.back().Text(text);
    // Returns the parent, not the new child, so calls chain as siblings.
    return *this;
}

XmlElement& XmlElement::Attribute(const std::string& name, const std::string& value) {
    attributes_.emplace_back(name, value);
    return *this;
}

void XmlElement::Write(std::string& out, int depth) const {
    out.append(size_t(depth) * 2, ' ');
    out += "<" + name_;
    for (const auto& [k, v] : attributes_) out += " " + k + "=\"" + XmlEscape(v) + "\"";
    if (children_.empty() && text_.empty()) {
        out += "/>\n";
        return;
    }
    out += ">";
    // Text without children stays on one line, so no indentation gets into the value.
    if (children_.empty()) {
        out += XmlEscape(text_) + "</" + name_ + ">\n";
        return;
    }
    out += XmlEscape(text_) + "\n";
    for (const XmlElement& c : children_) c.Write(out, depth + 1);
    out.append(size_t(depth) * 2, ' ');
    out += "</" + name_ + ">\n";
}

std::string XmlElement::ToDocument() const {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    Write(out, 0);
    return out;
}

} // namespace zvkit
