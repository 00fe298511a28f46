#pragma once
// XML documents of the kit (device table, file lists, layouts, focus maps): a small element
// tree written with a declaration, two-space indentation and escaped text, so whatever a
// name or value holds the document stays well formed.
#include <string>
#include <utility>
#include <vector>

namespace zvkit {

class XmlElement {
public:
    explicit XmlElement(std::string name) : name_(std::move(name)) {}

    XmlElement& Child(const std::string& name);
    // A child element holding only text: <name>text</name>.
    XmlElement& Value(const std::string& name, const std::string& text);
    XmlElement& Value(const std::string& name, long long number) { return Value(name, std::to_string(number)); }
    XmlElement& Attribute(const std::string& name, const std::string& value);
    void Text(std::string text) { text_ = std::move(text); }

    const std::string& Name() const { return name_; }
    std::string ToDocument() const;

private:
    void Write(std::string& out, int depth) const;

    std::string name_;
    std::string text_;
    std::vector<std::pair<std::string, std::string>> attributes_;
    std::vector<XmlElement> children_;
};

std::string XmlEscape(const std::string& text);

} // namespace zvkit
