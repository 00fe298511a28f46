#include "game/engine/datastream/XmlTree.h"

#include <cstring>
#include <memory>
#include <tinyxml.h>

#include "game/engine/base/MemoryFile.h"
#include "game/engine/datastream/DataNode.h"
#include "game/engine/datastream/TinyXmlText.h"

namespace Quelm::DataStream {

namespace {

// TinyXML parses (and frees) nested elements recursively, so a file nested deep enough
// overflows the stack. Our files nest a handful of levels; anything past this is refused
// as malformed before TinyXML sees it.
constexpr int kMaxNesting = 1000;

bool NestsDeeperThan(const std::string& s, int limit) {
    const size_t n = s.size();
    int depth = 0;
    size_t i = 0;
    auto skipPast = [&](const char* end, size_t from) {
        size_t e = s.find(end, from);
        return e == std::string::npos ? n : e + std::strlen(end);
    };
    while (i < n) {
        if (s[i] != '<') {
            ++i;
            continue;
        }
        if (s.compare(i, 4, "<!--") == 0) {
            i = skipPast("-->", i + 4);
        } else if (s.compare(i, 9, "<![CDATA[") == 0) {
            i = skipPast("]]>", i + 9);
        } else if (i + 1 < n && (s[i + 1] == '?' || s[i + 1] == '!')) {
            i = skipPast(">", i + 2);
        } else if (i + 1 < n && s[i + 1] == '/') {
            if (depth > 0) --depth;
            i = skipPast(">", i + 2);
        } else {
            // A start tag: its end is the first '>' outside quoted attribute values.
            size_t j = i + 1;
            char quote = 0;
            for (; j < n; ++j) {
                const char c = s[j];
                if (quote != 0) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            if (j >= n) return false; // unterminated: the parser reports it
            if (s[j - 1] != '/' && ++depth > limit) return true;
            i = j + 1;
        }
    }
    return false;
}

} // namespace

XmlTree::XmlTree(const std::string& name) : name_(name) {}

XmlTree::~XmlTree() { Clear(); }

void XmlTree::Clear() {
    name_.clear();
    text_.clear();
    for (XmlTree* child : children_) delete child;
    children_.clear();
}

void XmlTree::AddChild(XmlTree* child) {
    if (child == nullptr) return;
    children_.push_back(child);
    child->parent_ = this;
}

int XmlTree::BuildFromElement(const TiXmlElement* element) {
    Clear();
    if (element == nullptr) return 0;
    name_ = element->Value();
    if (const char* text = element->GetText()) text_ = text;

    for (const TiXmlAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next()) {
        XmlTree* item = new XmlTree(a->Name());
        item->text_ = a->Value();
        AddChild(item);
    }
    for (const TiXmlElement* e = element->FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
        XmlTree* item = new XmlTree();
        AddChild(item);
        item->BuildFromElement(e);
    }
    return 1;
}

int XmlTree::Parse(const char* text, int length) {
    if (text == nullptr || length <= 0) return 0;

    // Parsing from memory skips the line-end normalisation that loading a file does, and
    // the data was written on both kinds of systems: CR LF and lone CR become LF here.
    std::string normalised;
    normalised.reserve(static_cast<size_t>(length));
    for (int i = 0; i < length && text[i] != '\0'; ++i) {
        char c = text[i];
        if (c == '\r') {
            normalised.push_back('\n');
            if (i + 1 < length && text[i + 1] == '\n') ++i;
        } else {
            normalised.push_back(c);
        }
    }

    if (NestsDeeperThan(normalised, kMaxNesting)) return 0;

    TiXmlDocument document;
    ParseTinyXml(&document, normalised);
    if (document.Error()) return 0;
    const TiXmlElement* root = document.FirstChildElement();
    if (root == nullptr) return 0;
    return BuildFromElement(root);
}

void BindXmlTree(const XmlTree* tree, DataNode* node) {
    if (tree == nullptr || node == nullptr) return;
    node->FromString(tree->GetText());
    for (const XmlTree* item : tree->GetChildren()) {
        DataNode* target = node->FindChild(item->GetName());
        if (target != nullptr) BindXmlTree(item, target);
    }
}

int LoadXmlIntoNode(const std::string& path, DataNode* root) {
    Base::MemoryFile file;
    if (file.Load(path) != 1) return 0;

    uint32_t size = file.GetSize();
    // A file beyond what an int can count is not one of ours; refusing it keeps the
    // length from wrapping negative.
    if (size >= 0x7FFFFFFFu) return 0;
    std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(size) + 1]);
    if (size > 0 && file.GetData() != nullptr) std::memcpy(buffer.get(), file.GetData(), size);
    buffer[size] = '\0';

    XmlTree tree("");
    int result = tree.Parse(buffer.get(), static_cast<int>(size) + 1);
    if (result) BindXmlTree(&tree, root);
    return result;
}

} // namespace Quelm::DataStream
