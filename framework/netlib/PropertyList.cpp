#include "framework/netlib/PropertyList.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include <tinyxml2.h>

#include "framework/netlib/ConvertUTF.h"

namespace netlib {
namespace plist {

namespace {

// Bounds on what one file may make: values nested kMaxDepth deep, kMaxValues values in all,
// and what the reader holds while it builds them. A binary list may refer to one object from
// many places and each reference gets its own copy, so a few hundred bytes could otherwise
// stand for billions of values, and a few kilobytes for gigabytes. What is counted is what
// the values take in memory, as they are built: a value's slot in its list (a list's block
// of slots, which doubles as the list grows and is held twice while it moves) or in its
// dictionary's node (with the key and the node's share of the buckets), a string's heap
// text, a container's own object, each as the allocator hands it out. A value costs the
// reader a hundred bytes and more, so a count of a few bytes a value let a 2 KB file build
// 176 MiB. A file may make the reader hold 16 MiB, and 32 bytes more for each of its own
// bytes: a list under a megabyte stays under 48 MiB, and a list of kMaxValues values laid
// out as the XML writer or a text editor lays it out still reads.
//
// The depth and the count of values bind the writer as they bind every form read, so that
// whatever is written reads back. The XML parser refuses a document whose elements nest
// about a hundred deep (98 elements with text in the innermost read; the limit is fixed when
// that library is built), and a written list puts the <plist> element above its root: a
// value at depth 64 lies in the 66th element, well inside the parser's reach.
//
// What an XML document may hold before it is parsed: the parser builds a node of about a
// hundred and fifty bytes for every element, comment, declaration and text run, some twenty
// times the bytes of a short element, and a document is only read into values after the
// whole of it has been parsed. A document within the value budget holds one element for
// every value, one for every key and the <plist> element; room is left for a few comments
// and declarations beside them. Text runs lie between markup, so they are bounded too.
constexpr size_t kMaxXmlMarkup = 2 * kMaxValues + 1 + 64;
constexpr uint64_t kMaxBuiltBytes = uint64_t(16) << 20;
constexpr uint64_t kBuiltBytesPerFileByte = 32;

// What the allocator hands out for n bytes: a header word, rounded up to 16, never less
// than 32.
constexpr uint64_t heapBlock(uint64_t n)
{
    return std::max<uint64_t>(32, (n + 8 + 15) & ~uint64_t(15));
}

class Budget {
public:
    explicit Budget(size_t fileSize) : _bytesLeft(kMaxBuiltBytes + kBuiltBytesPerFileByte * uint64_t(fileSize)) {}

    // One more value; false once the file has made too many. Where the value lies is
    // counted by its container (or is the caller's, for the root).
    bool value() { return ++_values <= kMaxValues; }

    // A string of n bytes, taken before it is built: its own object, and its text once
    // the text no longer fits inside it.
    bool text(uint64_t n) { return take(heapBlock(sizeof(std::string)) + (n > kInPlaceText ? heapBlock(n + 1) : 0)); }

    // A list read whole at once: its object and its n slots.
    bool list(uint64_t n)
    {
        return n <= UINT64_MAX / sizeof(Value) &&
               take(heapBlock(sizeof(ValueVector)) + (n > 0 ? heapBlock(n * sizeof(Value)) : 0));
    }

    // A list that grows as it is read: its object, taken when it starts.
    bool growingList() { return take(heapBlock(sizeof(ValueVector))); }

    // Room for one more slot in a growing list: when full it moves into a block twice as
    // large, holding the old one until it has moved.
    bool room(ValueVector* list)
    {
        if (list->size() < list->capacity()) {
            return true;
        }
        const size_t held = list->capacity();
        const size_t grown = held == 0 ? 4 : held * 2;
        if (grown > list->max_size() || !take(heapBlock(uint64_t(grown) * sizeof(Value)))) {
            return false;
        }
        list->reserve(grown);
        if (held > 0) {
            give(heapBlock(uint64_t(held) * sizeof(Value)));
        }
        return true;
    }

    // A dictionary's object.
    bool map() { return take(heapBlock(sizeof(ValueMap))); }

    // One entry of a dictionary, its key n bytes long: the node that holds the key and the
    // value's slot, the key's text once it no longer fits in place, and the node's share of
    // the buckets (twice as many as entries at most, and held twice while they grow).
    bool entry(uint64_t n)
    {
        return take(heapBlock(sizeof(ValueMap::value_type) + 2 * sizeof(void*)) +
                    (n > kInPlaceText ? heapBlock(n + 1) : 0) + 3 * sizeof(void*));
    }

    // n bytes more held, taken before they are built; false once the file has made the
    // reader hold too much.
    bool take(uint64_t n)
    {
        if (n > _bytesLeft) {
            _bytesLeft = 0;
            return false;
        }
        _bytesLeft -= n;
        return true;
    }
    // n bytes no longer held (a list's old block, the references of a container read).
    void give(uint64_t n) { _bytesLeft += n; }

private:
    // The longest text a string keeps inside its own object.
    static inline const size_t kInPlaceText = std::string().capacity();

    size_t _values = 0;
    uint64_t _bytesLeft;
};

// Integers are stored 64 bits wide; what the platform's int answer keeps is the low half.
Value integerValue(uint64_t bits)
{
    return Value(static_cast<int>(static_cast<uint32_t>(bits)));
}

bool isUtf8(const std::string& text)
{
    const UTF8* p = reinterpret_cast<const UTF8*>(text.data());
    return isLegalUTF8String(&p, p + text.size());
}

// ---- XML ----------------------------------------------------------------------------------

std::string trimmed(const char* text)
{
    std::string s = text != nullptr ? text : "";
    const char* space = " \t\r\n";
    const size_t first = s.find_first_not_of(space);
    if (first == std::string::npos) {
        return std::string();
    }
    return s.substr(first, s.find_last_not_of(space) - first + 1);
}

std::string allText(const tinyxml2::XMLElement* element)
{
    std::string text;
    for (const tinyxml2::XMLNode* node = element->FirstChild(); node != nullptr; node = node->NextSibling()) {
        if (const tinyxml2::XMLText* part = node->ToText()) {
            text += part->Value();
        }
    }
    return text;
}

bool parseXmlInteger(const std::string& text, Value* out)
{
    if (text.empty()) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    uint64_t bits = 0;
    if (text[0] == '-') {
        bits = static_cast<uint64_t>(std::strtoll(text.c_str(), &end, 10));
    } else {
        bits = std::strtoull(text.c_str(), &end, 10);
    }
    if (errno != 0 || end != text.c_str() + text.size()) {
        return false;
    }
    *out = integerValue(bits);
    return true;
}

bool parseXmlReal(const std::string& text, Value* out)
{
    if (text == "nan" || text == "NaN") {
        *out = Value(std::nan(""));
        return true;
    }
    if (text == "+infinity" || text == "infinity" || text == "inf" || text == "+inf") {
        *out = Value(HUGE_VAL);
        return true;
    }
    if (text == "-infinity" || text == "-inf") {
        *out = Value(-HUGE_VAL);
        return true;
    }
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    const double d = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size()) {
        return false;
    }
    *out = Value(d);
    return true;
}

// Whether a node is text where a property list has only elements: beside the root, in the
// plist element, or between the elements of an array or a dictionary. The parser keeps such
// text as nodes of its own, so "x<true/>" or "junk // <dict>...</dict>" would otherwise read
// as the element after it. Whitespace between elements is layout.
bool isStrayText(const tinyxml2::XMLNode* node)
{
    const tinyxml2::XMLText* text = node->ToText();
    if (text == nullptr) {
        return false;
    }
    if (text->CData()) {
        return true;
    }
    for (const char* c = text->Value(); *c != 0; ++c) {
        if (*c != ' ' && *c != '\t' && *c != '\r' && *c != '\n') {
            return true;
        }
    }
    return false;
}

// The one element among the node's children, with nothing but whitespace, comments and
// declarations beside it; null when there is none, more than one, or stray text.
const tinyxml2::XMLElement* onlyElement(const tinyxml2::XMLNode* parent)
{
    const tinyxml2::XMLElement* found = nullptr;
    for (const tinyxml2::XMLNode* node = parent->FirstChild(); node != nullptr; node = node->NextSibling()) {
        if (isStrayText(node)) {
            return nullptr;
        }
        if (const tinyxml2::XMLElement* element = node->ToElement()) {
            if (found != nullptr) {
                return nullptr;
            }
            found = element;
        }
    }
    return found;
}

bool holdsStrayText(const tinyxml2::XMLElement* element)
{
    for (const tinyxml2::XMLNode* node = element->FirstChild(); node != nullptr; node = node->NextSibling()) {
        if (isStrayText(node)) {
            return true;
        }
    }
    return false;
}

class XmlReader {
public:
    explicit XmlReader(size_t fileSize) : _budget(fileSize) {}

    bool read(const tinyxml2::XMLElement* element, int depth, Value* out)
    {
        if (depth > kMaxDepth || !_budget.value()) {
            return false;
        }
        const char* name = element->Name();
        if (std::strcmp(name, "string") == 0) {
            std::string text = allText(element);
            if (!_budget.text(text.size())) {
                return false;
            }
            *out = Value(std::move(text));
            return true;
        }
        if (std::strcmp(name, "true") == 0 || std::strcmp(name, "false") == 0) {
            *out = Value(name[0] == 't');
            return true;
        }
        if (std::strcmp(name, "integer") == 0) {
            return parseXmlInteger(trimmed(allText(element).c_str()), out);
        }
        if (std::strcmp(name, "real") == 0) {
            return parseXmlReal(trimmed(allText(element).c_str()), out);
        }
        if (std::strcmp(name, "date") == 0 || std::strcmp(name, "data") == 0) {
            *out = Value();
            return true;
        }
        if ((std::strcmp(name, "array") == 0 || std::strcmp(name, "dict") == 0) && holdsStrayText(element)) {
            return false;
        }
        if (std::strcmp(name, "array") == 0) {
            ValueVector list;
            if (!_budget.growingList()) {
                return false;
            }
            for (const tinyxml2::XMLElement* e = element->FirstChildElement(); e; e = e->NextSiblingElement()) {
                Value item;
                if (!_budget.room(&list) || !read(e, depth + 1, &item)) {
                    return false;
                }
                list.push_back(std::move(item));
            }
            *out = Value(std::move(list));
            return true;
        }
        if (std::strcmp(name, "dict") == 0) {
            ValueMap map;
            if (!_budget.map()) {
                return false;
            }
            for (const tinyxml2::XMLElement* e = element->FirstChildElement(); e; e = e->NextSiblingElement()) {
                // Keys and values alternate; a key without its value spoils the file.
                const tinyxml2::XMLElement* valueElement = e->NextSiblingElement();
                if (std::strcmp(e->Name(), "key") != 0 || valueElement == nullptr) {
                    return false;
                }
                Value item;
                std::string key = allText(e);
                if (!_budget.entry(key.size()) || !read(valueElement, depth + 1, &item)) {
                    return false;
                }
                map[std::move(key)] = std::move(item);
                e = valueElement;
            }
            *out = Value(std::move(map));
            return true;
        }
        return false;
    }

private:
    Budget _budget;
};

// The XML parser drops text made only of whitespace, but a string or key of a property list
// keeps it (" " and "\t" are strings of their own, and two such keys are two keys). Such text
// is spelled as character references before parsing, which the parser keeps and resolves.
// Line ends are folded as XML folds them. Comments and CDATA sections are left alone.
std::string keepWhitespaceOnlyText(const char* bytes, size_t size)
{
    const std::string_view in(bytes, size);
    std::string out;
    out.reserve(size);
    size_t i = 0;
    auto skipPast = [&](const char* end) {
        const size_t e = in.find(end, i);
        const size_t stop = e == std::string_view::npos ? in.size() : e + std::strlen(end);
        out.append(in.substr(i, stop - i));
        i = stop;
    };
    while (i < in.size()) {
        if (in.compare(i, 4, "<!--") == 0) {
            skipPast("-->");
            continue;
        }
        if (in.compare(i, 9, "<![CDATA[") == 0) {
            skipPast("]]>");
            continue;
        }
        const char* close = nullptr;
        size_t open = 0;
        if (in.compare(i, 8, "<string>") == 0) {
            close = "</string>";
            open = 8;
        } else if (in.compare(i, 5, "<key>") == 0) {
            close = "</key>";
            open = 5;
        }
        if (close == nullptr) {
            out += in[i++];
            continue;
        }
        out.append(in.substr(i, open));
        i += open;
        size_t k = i;
        while (k < in.size() && (in[k] == ' ' || in[k] == '\t' || in[k] == '\n' || in[k] == '\r')) {
            ++k;
        }
        if (k == i || in.compare(k, std::strlen(close), close) != 0) {
            continue;
        }
        for (; i < k; ++i) {
            if (in[i] == '\r') {
                if (i + 1 < k && in[i + 1] == '\n') {
                    ++i;
                }
                out += "&#10;";
            } else {
                out += in[i] == ' ' ? "&#32;" : in[i] == '\t' ? "&#9;" : "&#10;";
            }
        }
    }
    return out;
}

// How many nodes the markup of an XML document opens: elements, comments, CDATA sections,
// declarations and processing instructions (closing tags open none). Counting stops once
// past limit.
size_t xmlMarkupCount(const char* bytes, size_t size, size_t limit)
{
    const std::string_view in(bytes, size);
    size_t count = 0;
    size_t i = in.find('<');
    while (i != std::string_view::npos && count <= limit) {
        size_t next = i + 1;
        if (in.compare(i, 4, "<!--") == 0) {
            const size_t end = in.find("-->", i + 4);
            next = end == std::string_view::npos ? in.size() : end + 3;
        } else if (in.compare(i, 9, "<![CDATA[") == 0) {
            const size_t end = in.find("]]>", i + 9);
            next = end == std::string_view::npos ? in.size() : end + 3;
        }
        if (i + 1 < in.size() && in[i + 1] != '/') {
            ++count;
        }
        i = in.find('<', next);
    }
    return count;
}

bool parseXml(const char* bytes, size_t size, Value* root)
{
    if (xmlMarkupCount(bytes, size, kMaxXmlMarkup) > kMaxXmlMarkup) {
        return false;
    }
    const std::string text = keepWhitespaceOnlyText(bytes, size);
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    if (doc.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
        return false;
    }
    const tinyxml2::XMLElement* top = onlyElement(&doc);
    if (top == nullptr) {
        return false;
    }
    if (std::strcmp(top->Name(), "plist") == 0) {
        top = onlyElement(top);
        if (top == nullptr) {
            return false;
        }
    }
    XmlReader reader(size);
    return reader.read(top, 0, root);
}

// ---- binary -------------------------------------------------------------------------------

class BinaryReader {
public:
    BinaryReader(const uint8_t* bytes, size_t size) : _d(bytes), _n(size), _budget(size) {}

    bool read(Value* root)
    {
        if (_n < 8 + 32 || std::memcmp(_d, "bplist00", 8) != 0) {
            return false;
        }
        const size_t trailer = _n - 32;
        _offsetSize = _d[trailer + 6];
        _refSize = _d[trailer + 7];
        const uint64_t objects = be(trailer + 8, 8);
        const uint64_t top = be(trailer + 16, 8);
        const uint64_t table = be(trailer + 24, 8);
        if (_offsetSize < 1 || _offsetSize > 8 || _refSize < 1 || _refSize > 8) {
            return false;
        }
        if (objects == 0 || top >= objects || table < 8 || table > trailer ||
            objects > (trailer - table) / _offsetSize) {
            return false;
        }
        _objects = objects;
        _table = static_cast<size_t>(table);
        _end = _table;
        _onPath.assign(static_cast<size_t>(objects), false);
        return readObject(top, 0, root);
    }

private:
    uint64_t be(size_t at, size_t width) const
    {
        uint64_t v = 0;
        for (size_t i = 0; i < width; ++i) {
            v = (v << 8) | _d[at + i];
        }
        return v;
    }

    // Reads the count that follows a marker, inline or as a following integer object; *at
    // moves past it.
    bool count(size_t* at, unsigned info, uint64_t* out) const
    {
        if (info != 0xF) {
            *out = info;
            *at += 1;
            return true;
        }
        if (*at + 2 > _end) {
            return false;
        }
        const uint8_t marker = _d[*at + 1];
        if ((marker >> 4) != 0x1 || (marker & 0xF) > 3) {
            return false;
        }
        const size_t width = size_t(1) << (marker & 0xF);
        if (*at + 2 + width > _end) {
            return false;
        }
        *out = be(*at + 2, width);
        *at += 2 + width;
        return true;
    }

    bool bytesFit(size_t at, uint64_t n, uint64_t unit) const { return at <= _end && n <= (_end - at) / unit; }

    bool readRefs(size_t at, uint64_t n, std::vector<uint64_t>* refs) const
    {
        if (!bytesFit(at, n, _refSize)) {
            return false;
        }
        refs->reserve(static_cast<size_t>(n));
        for (uint64_t i = 0; i < n; ++i) {
            refs->push_back(be(at + static_cast<size_t>(i) * _refSize, _refSize));
        }
        return true;
    }

    // A dictionary's keys are objects of their own here, but no values in the other forms
    // or the writer: a key takes only its bytes from the budget, so that a list holds as
    // many values in every form.
    bool readObject(uint64_t ref, int depth, Value* out, bool isKey = false)
    {
        if (ref >= _objects || depth > kMaxDepth || (!isKey && !_budget.value())) {
            return false;
        }
        const uint64_t offset = be(_table + static_cast<size_t>(ref) * _offsetSize, _offsetSize);
        if (offset < 8 || offset >= _end) {
            return false;
        }
        // A container that holds itself, at any depth, has no tree form.
        if (_onPath[static_cast<size_t>(ref)]) {
            return false;
        }
        _onPath[static_cast<size_t>(ref)] = true;
        const bool ok = readAt(static_cast<size_t>(offset), depth, out);
        _onPath[static_cast<size_t>(ref)] = false;
        return ok;
    }

    bool readAt(size_t at, int depth, Value* out)
    {
        const uint8_t marker = _d[at];
        const unsigned info = marker & 0xF;
        switch (marker >> 4) {
        case 0x0:
            if (info == 0x8 || info == 0x9) {
                *out = Value(info == 0x9);
                return true;
            }
            if (info == 0x0 || info == 0xF) {
                *out = Value();
                return true;
            }
            return false;
        case 0x1: {
            if (info > 4) {
                return false;
            }
            const size_t width = size_t(1) << info;
            if (!bytesFit(at + 1, width, 1)) {
                return false;
            }
            // A 16-byte integer keeps its value in the low 8 bytes.
            const size_t skip = width > 8 ? width - 8 : 0;
            *out = integerValue(be(at + 1 + skip, width - skip));
            return true;
        }
        case 0x2: {
            if (info == 2 && bytesFit(at + 1, 4, 1)) {
                const uint32_t bits = static_cast<uint32_t>(be(at + 1, 4));
                float f;
                std::memcpy(&f, &bits, sizeof(f));
                *out = Value(f);
                return true;
            }
            if (info == 3 && bytesFit(at + 1, 8, 1)) {
                const uint64_t bits = be(at + 1, 8);
                double d;
                std::memcpy(&d, &bits, sizeof(d));
                *out = Value(d);
                return true;
            }
            return false;
        }
        case 0x3:
            if (info != 3 || !bytesFit(at + 1, 8, 1)) {
                return false;
            }
            *out = Value();
            return true;
        case 0x4:
        case 0x8:
        case 0xC: {
            // Data blocks, identifiers and sets have no Value form; they are still checked
            // to lie inside the file.
            uint64_t n = 0;
            size_t pos = at;
            if ((marker >> 4) == 0x8) {
                n = info + 1;
                pos += 1;
            } else if (!count(&pos, info, &n)) {
                return false;
            }
            if (!bytesFit(pos, n, (marker >> 4) == 0xC ? _refSize : 1)) {
                return false;
            }
            *out = Value();
            return true;
        }
        case 0x5:
        case 0x6:
            return readString(at, out);
        case 0xA: {
            uint64_t n = 0;
            size_t pos = at;
            std::vector<uint64_t> refs;
            if (!count(&pos, info, &n) || !readRefs(pos, n, &refs) || !_budget.take(heapBlock(n * sizeof(uint64_t))) ||
                !_budget.list(n)) {
                return false;
            }
            ValueVector list;
            list.reserve(refs.size());
            for (uint64_t r : refs) {
                Value item;
                if (!readObject(r, depth + 1, &item)) {
                    return false;
                }
                list.push_back(std::move(item));
            }
            _budget.give(heapBlock(n * sizeof(uint64_t)));
            *out = Value(std::move(list));
            return true;
        }
        case 0xD: {
            uint64_t n = 0;
            size_t pos = at;
            std::vector<uint64_t> refs;
            if (!count(&pos, info, &n) || n > UINT64_MAX / 2 || !readRefs(pos, n * 2, &refs) ||
                !_budget.take(heapBlock(n * 2 * sizeof(uint64_t))) || !_budget.map()) {
                return false;
            }
            ValueMap map;
            for (uint64_t i = 0; i < n; ++i) {
                Value key;
                Value item;
                if (!readObject(refs[i], depth + 1, &key, true) || key.getType() != Value::Type::STRING ||
                    !_budget.entry(key.asString().size()) || !readObject(refs[n + i], depth + 1, &item)) {
                    return false;
                }
                map[key.asString()] = std::move(item);
            }
            _budget.give(heapBlock(n * 2 * sizeof(uint64_t)));
            *out = Value(std::move(map));
            return true;
        }
        default:
            return false;
        }
    }

    bool readString(size_t at, Value* out)
    {
        const bool wide = (_d[at] >> 4) == 0x6;
        uint64_t n = 0;
        size_t pos = at;
        if (!count(&pos, _d[at] & 0xF, &n) || !bytesFit(pos, n, wide ? 2 : 1)) {
            return false;
        }
        const size_t length = static_cast<size_t>(n);
        // Taken before anything is built: UTF-16 text needs up to three bytes a unit here.
        if (!_budget.text(wide ? uint64_t(length) * 3 : length)) {
            return false;
        }
        if (!wide) {
            std::string text(reinterpret_cast<const char*>(_d + pos), length);
            for (unsigned char c : text) {
                if (c >= 0x80) {
                    return false;
                }
            }
            *out = Value(text);
            return true;
        }
        std::vector<UTF16> units(length);
        for (size_t i = 0; i < length; ++i) {
            units[i] = static_cast<UTF16>(be(pos + 2 * i, 2));
        }
        std::string text(length * 3, '\0');
        const UTF16* source = units.data();
        UTF8* target = reinterpret_cast<UTF8*>(&text[0]);
        UTF8* const start = target;
        if (length > 0 && ConvertUTF16toUTF8(&source, source + length, &target, start + text.size(),
                                             strictConversion) != conversionOK) {
            return false;
        }
        text.resize(static_cast<size_t>(target - start));
        *out = Value(text);
        return true;
    }

    const uint8_t* _d;
    size_t _n;
    size_t _offsetSize = 0;
    size_t _refSize = 0;
    uint64_t _objects = 0;
    size_t _table = 0;
    size_t _end = 0;
    Budget _budget;
    std::vector<bool> _onPath;
};

// ---- old-style text -----------------------------------------------------------------------

// The upper half of the platform's older 8-bit text encoding, from 0x80 on, as Unicode: what
// an octal escape from \200 to \377 stands for. Its last two codes name no character and
// read as U+FFFD.
constexpr uint16_t kNextStepHigh[128] = {
    /* 0x80 */ 0x00A0, 0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C7,
    /* 0x88 */ 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
    /* 0x90 */ 0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D9,
    /* 0x98 */ 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00B5, 0x00D7, 0x00F7,
    /* 0xA0 */ 0x00A9, 0x00A1, 0x00A2, 0x00A3, 0x2044, 0x00A5, 0x0192, 0x00A7,
    /* 0xA8 */ 0x00A4, 0x2019, 0x201C, 0x00AB, 0x2039, 0x203A, 0xFB01, 0xFB02,
    /* 0xB0 */ 0x00AE, 0x2013, 0x2020, 0x2021, 0x00B7, 0x00A6, 0x00B6, 0x2022,
    /* 0xB8 */ 0x201A, 0x201E, 0x201D, 0x00BB, 0x2026, 0x2030, 0x00AC, 0x00BF,
    /* 0xC0 */ 0x00B9, 0x02CB, 0x00B4, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9,
    /* 0xC8 */ 0x00A8, 0x00B2, 0x02DA, 0x00B8, 0x00B3, 0x02DD, 0x02DB, 0x02C7,
    /* 0xD0 */ 0x2014, 0x00B1, 0x00BC, 0x00BD, 0x00BE, 0x00E0, 0x00E1, 0x00E2,
    /* 0xD8 */ 0x00E3, 0x00E4, 0x00E5, 0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB,
    /* 0xE0 */ 0x00EC, 0x00C6, 0x00ED, 0x00AA, 0x00EE, 0x00EF, 0x00F0, 0x00F1,
    /* 0xE8 */ 0x0141, 0x00D8, 0x0152, 0x00BA, 0x00F2, 0x00F3, 0x00F4, 0x00F5,
    /* 0xF0 */ 0x00F6, 0x00E6, 0x00F9, 0x00FA, 0x00FB, 0x0131, 0x00FC, 0x00FD,
    /* 0xF8 */ 0x0142, 0x00F8, 0x0153, 0x00DF, 0x00FE, 0x00FF, 0xFFFD, 0xFFFD,
};

// The text form of property lists older than XML: dictionaries "{ key = value; }", arrays
// "( a, b )", strings quoted with " or ' (with C escapes, \ooo octal and \Uxxxx UTF-16 units)
// or bare ("a-z A-Z 0-9 _ $ / : . -"), data "<0fbd 77>", and // and /* */ comments. Every
// scalar is a string: the form has no numbers or booleans. A file may also be a dictionary's
// entries with no braces around them, as strings files are. The text is UTF-8 here (a file
// in UTF-16 is converted before it is read).
class OldStyleReader {
public:
    OldStyleReader(const char* bytes, size_t size) : _begin(bytes), _p(bytes), _end(bytes + size), _budget(size) {}

    bool read(Value* root)
    {
        if (_end - _p >= 3 && std::memcmp(_p, "\xEF\xBB\xBF", 3) == 0) {
            _p += 3;
            _begin = _p;
        }
        Value top;
        if (!skipBlank() || _p == _end || !value(0, &top) || !skipBlank()) {
            return false;
        }
        if (_p == _end) {
            *root = std::move(top);
            return true;
        }
        // More after one value: the entries of a dictionary without its braces, when the value
        // was the first key.
        if (top.getType() != Value::Type::STRING || (*_p != '=' && *_p != ';')) {
            return false;
        }
        _p = _begin;
        _budget = Budget(static_cast<size_t>(_end - _begin));
        // The dictionary the entries make is the root: a value, as it is with braces.
        ValueMap map;
        if (!_budget.value() || !_budget.map() || !entries(0, &map) || _p != _end) {
            return false;
        }
        *root = Value(std::move(map));
        return true;
    }

private:
    static bool isBare(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
               c == '/' || c == ':' || c == '.' || c == '-';
    }

    static int hexDigit(char c)
    {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    }

    // Skips whitespace and comments; false for a comment that never ends.
    bool skipBlank()
    {
        while (_p != _end) {
            const char c = *_p;
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
                ++_p;
            } else if (c == '/' && _end - _p >= 2 && _p[1] == '/') {
                while (_p != _end && *_p != '\n' && *_p != '\r') {
                    ++_p;
                }
            } else if (c == '/' && _end - _p >= 2 && _p[1] == '*') {
                const std::string_view rest(_p + 2, static_cast<size_t>(_end - _p - 2));
                const size_t close = rest.find("*/");
                if (close == std::string_view::npos) {
                    return false;
                }
                _p += 2 + close + 2;
            } else {
                break;
            }
        }
        return true;
    }

    bool value(int depth, Value* out)
    {
        if (depth > kMaxDepth || !_budget.value() || _p == _end) {
            return false;
        }
        const char c = *_p;
        if (c == '{') {
            ++_p;
            ValueMap map;
            if (!_budget.map() || !entries(depth, &map) || _p == _end || *_p != '}') {
                return false;
            }
            ++_p;
            *out = Value(std::move(map));
            return true;
        }
        if (c == '(') {
            ++_p;
            return array(depth, out);
        }
        if (c == '<') {
            ++_p;
            return data(out);
        }
        std::string text;
        if (!string(&text, false)) {
            return false;
        }
        *out = Value(std::move(text));
        return true;
    }

    // "key = value;" entries up to a "}" or the end of the text, neither taken.
    bool entries(int depth, ValueMap* map)
    {
        for (;;) {
            if (!skipBlank()) {
                return false;
            }
            if (_p == _end || *_p == '}') {
                return true;
            }
            std::string key;
            if (!string(&key, true) || !skipBlank() || _p == _end) {
                return false;
            }
            Value item;
            if (*_p == ';') {
                // "key;" alone, as strings files write a text that is its own translation. Its
                // value stands where "key = value;" puts one, so it is bound as deep.
                if (depth + 1 > kMaxDepth || !_budget.value() || !_budget.text(key.size())) {
                    return false;
                }
                item = Value(key);
            } else {
                if (*_p != '=') {
                    return false;
                }
                ++_p;
                if (!skipBlank() || !value(depth + 1, &item) || !skipBlank() || _p == _end || *_p != ';') {
                    return false;
                }
            }
            ++_p;
            (*map)[std::move(key)] = std::move(item);
        }
    }

    bool array(int depth, Value* out)
    {
        ValueVector list;
        if (!_budget.growingList()) {
            return false;
        }
        for (;;) {
            if (!skipBlank() || _p == _end) {
                return false;
            }
            if (*_p == ')') {
                break;
            }
            Value item;
            if (!_budget.room(&list) || !value(depth + 1, &item) || !skipBlank() || _p == _end) {
                return false;
            }
            list.push_back(std::move(item));
            if (*_p == ',') {
                ++_p;
            } else if (*_p != ')') {
                return false;
            }
        }
        ++_p;
        *out = Value(std::move(list));
        return true;
    }

    // Pairs of hex digits up to ">", whitespace between them; read as a data block (NONE).
    bool data(Value* out)
    {
        size_t digits = 0;
        for (; _p != _end && *_p != '>'; ++_p) {
            const char c = *_p;
            if (hexDigit(c) >= 0) {
                ++digits;
            } else if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
                return false;
            }
        }
        if (_p == _end || digits % 2 != 0) {
            return false;
        }
        ++_p;
        *out = Value();
        return true;
    }

    // A quoted or bare string, a dictionary's key or a value; what it takes is taken from
    // the budget before it is built (for a key, the whole entry).
    bool string(std::string* out, bool isKey)
    {
        auto take = [&](uint64_t n) { return isKey ? _budget.entry(n) : _budget.text(n); };
        if (*_p != '"' && *_p != '\'') {
            const char* start = _p;
            while (_p != _end && isBare(*_p)) {
                ++_p;
            }
            if (_p == start || !take(static_cast<uint64_t>(_p - start))) {
                return false;
            }
            out->assign(start, static_cast<size_t>(_p - start));
            return true;
        }
        const char quote = *_p++;
        const char* start = _p;
        const char* close = _p;
        while (close != _end && *close != quote) {
            close += *close == '\\' && close + 1 != _end ? 2 : 1;
        }
        if (close == _end || !take(static_cast<uint64_t>(close - start))) {
            return false;
        }
        std::string text;
        text.reserve(static_cast<size_t>(close - start));
        while (_p != close) {
            if (*_p != '\\') {
                text += *_p++;
                continue;
            }
            ++_p;
            if (!escape(close, &text)) {
                return false;
            }
        }
        ++_p;
        if (!isUtf8(text)) {
            return false;
        }
        *out = std::move(text);
        return true;
    }

    // The escape after a backslash, up to the closing quote at close.
    bool escape(const char* close, std::string* text)
    {
        const char c = *_p++;
        switch (c) {
        case 'a':
            *text += '\a';
            return true;
        case 'b':
            *text += '\b';
            return true;
        case 'f':
            *text += '\f';
            return true;
        case 'n':
            *text += '\n';
            return true;
        case 'r':
            *text += '\r';
            return true;
        case 't':
            *text += '\t';
            return true;
        case 'v':
            *text += '\v';
            return true;
        case 'U': {
            const uint32_t unit = hexUnit(close);
            if (unit == kNoUnit) {
                return false;
            }
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                return false;
            }
            uint32_t code = unit;
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                // The low half must follow at once as an escape of its own.
                if (close - _p < 2 || _p[0] != '\\' || _p[1] != 'U') {
                    return false;
                }
                _p += 2;
                const uint32_t low = hexUnit(close);
                if (low < 0xDC00 || low > 0xDFFF) {
                    return false;
                }
                code = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            }
            appendUtf8(code, text);
            return true;
        }
        default:
            break;
        }
        if (c >= '0' && c <= '7') {
            unsigned code = static_cast<unsigned>(c - '0');
            for (int i = 1; i < 3 && _p != close && *_p >= '0' && *_p <= '7'; ++i) {
                code = code * 8 + static_cast<unsigned>(*_p++ - '0');
            }
            // Octal codes above 127 name characters of the platform's older 8-bit
            // encoding, not of Unicode. Three digits reach \777, past any byte: damage.
            if (code > 0xFF) {
                return false;
            }
            if (code > 0x7F) {
                appendUtf8(kNextStepHigh[code - 0x80], text);
                return true;
            }
            *text += static_cast<char>(code);
            return true;
        }
        // Any other character stands for itself: \" \' \\ and a backslash before a line end.
        *text += c;
        return true;
    }

    static constexpr uint32_t kNoUnit = 0xFFFFFFFF;

    // One to four hex digits of a \U escape.
    uint32_t hexUnit(const char* close)
    {
        uint32_t unit = 0;
        int n = 0;
        for (; n < 4 && _p != close && hexDigit(*_p) >= 0; ++n) {
            unit = unit * 16 + static_cast<uint32_t>(hexDigit(*_p++));
        }
        return n == 0 ? kNoUnit : unit;
    }

    static void appendUtf8(uint32_t code, std::string* text)
    {
        if (code < 0x80) {
            *text += static_cast<char>(code);
        } else if (code < 0x800) {
            *text += static_cast<char>(0xC0 | (code >> 6));
            *text += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            *text += static_cast<char>(0xE0 | (code >> 12));
            *text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            *text += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            *text += static_cast<char>(0xF0 | (code >> 18));
            *text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            *text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            *text += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    const char* _begin;
    const char* _p;
    const char* _end;
    Budget _budget;
};

// Whether text (after a byte-order mark and whitespace) opens as XML: a "<" that does not
// start an old-style data block of hex digits.
bool looksLikeXml(const char* bytes, size_t size)
{
    std::string_view in(bytes, size);
    if (in.substr(0, 3) == "\xEF\xBB\xBF") {
        in.remove_prefix(3);
    }
    const size_t first = in.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos || in[first] != '<') {
        return false;
    }
    for (size_t i = first + 1; i < in.size() && in[i] != '>'; ++i) {
        const char c = in[i];
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex && c != ' ' && c != '\t' && c != '\r' && c != '\n') {
            return true;
        }
    }
    return false;
}

// ---- XML writer ---------------------------------------------------------------------------

// Whether XML can carry the text at all. Control characters other than tab, line feed and
// carriage return (NUL first of all) and U+FFFE/U+FFFF are no XML characters, not even as
// character references: written out they made a file that no longer parses, and a NUL
// could never come back through the reader. Such text is refused, not altered.
bool xmlCarries(const std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            return false;
        }
        if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
            (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
            return false;
        }
    }
    return true;
}

void escapeInto(const std::string& text, std::string* out)
{
    for (char c : text) {
        switch (c) {
        case '\r':
            // A raw carriage return reads back as a line feed; the reference keeps it.
            *out += "&#13;";
            break;
        case '&':
            *out += "&amp;";
            break;
        case '<':
            *out += "&lt;";
            break;
        case '>':
            *out += "&gt;";
            break;
        default:
            *out += c;
            break;
        }
    }
}

void realInto(double d, std::string* out)
{
    if (std::isnan(d)) {
        *out += "nan";
        return;
    }
    if (std::isinf(d)) {
        *out += d > 0 ? "+infinity" : "-infinity";
        return;
    }
    char buf[64];
    const auto result = std::to_chars(buf, buf + sizeof(buf), d);
    out->append(buf, result.ptr);
}

// The writer keeps the reader's bounds, so that whatever is written reads back: the depth,
// and the count of values (the root and every value in a container; keys are no values).
// The bytes a reader may build need no count of their own: an XML list takes at least half
// as many bytes as its text and values cost the reader.
bool writeValue(const Value& v, int depth, size_t* values, std::string* out)
{
    if (depth > kMaxDepth || ++*values > kMaxValues) {
        return false;
    }
    const std::string indent(static_cast<size_t>(depth), '\t');
    switch (v.getType()) {
    case Value::Type::BYTE:
    case Value::Type::INTEGER:
        *out += indent + "<integer>" + std::to_string(v.asInt()) + "</integer>\n";
        return true;
    case Value::Type::UNSIGNED:
        *out += indent + "<integer>" + std::to_string(v.asUnsignedInt()) + "</integer>\n";
        return true;
    case Value::Type::FLOAT:
    case Value::Type::DOUBLE:
        *out += indent + "<real>";
        realInto(v.getType() == Value::Type::FLOAT ? static_cast<double>(v.asFloat()) : v.asDouble(), out);
        *out += "</real>\n";
        return true;
    case Value::Type::BOOLEAN:
        *out += indent + (v.asBool() ? "<true/>\n" : "<false/>\n");
        return true;
    case Value::Type::STRING: {
        const std::string text = v.asString();
        if (!isUtf8(text) || !xmlCarries(text)) {
            return false;
        }
        *out += indent + "<string>";
        escapeInto(text, out);
        *out += "</string>\n";
        return true;
    }
    case Value::Type::VECTOR: {
        const ValueVector& list = v.asValueVector();
        if (list.empty()) {
            *out += indent + "<array/>\n";
            return true;
        }
        *out += indent + "<array>\n";
        for (const Value& item : list) {
            if (!writeValue(item, depth + 1, values, out)) {
                return false;
            }
        }
        *out += indent + "</array>\n";
        return true;
    }
    case Value::Type::MAP: {
        const ValueMap& map = v.asValueMap();
        if (map.empty()) {
            *out += indent + "<dict/>\n";
            return true;
        }
        *out += indent + "<dict>\n";
        for (const auto& entry : map) {
            if (!isUtf8(entry.first) || !xmlCarries(entry.first)) {
                return false;
            }
            *out += indent + "\t<key>";
            escapeInto(entry.first, out);
            *out += "</key>\n";
            if (!writeValue(entry.second, depth + 1, values, out)) {
                return false;
            }
        }
        *out += indent + "</dict>\n";
        return true;
    }
    default:
        // NONE, LONG, ULONG and INT_KEY_MAP have no property-list object.
        return false;
    }
}

// A text list in UTF-16 opens with its byte-order mark, in either byte order (strings files
// are usually written so, and XML may be); it is read as the same text in UTF-8. An odd
// number of bytes or a surrogate without its other half makes no text: false.
bool isUtf16(const char* bytes, size_t size)
{
    return size >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'));
}

bool utf16ToUtf8(const char* bytes, size_t size, std::string* out)
{
    if (size % 2 != 0) {
        return false;
    }
    const bool bigEndian = bytes[0] == '\xFE';
    const size_t length = size / 2 - 1;
    std::vector<UTF16> units(length);
    for (size_t i = 0; i < length; ++i) {
        const auto first = static_cast<unsigned char>(bytes[2 + 2 * i]);
        const auto second = static_cast<unsigned char>(bytes[3 + 2 * i]);
        units[i] = static_cast<UTF16>(bigEndian ? (first << 8) | second : (second << 8) | first);
    }
    std::string text(length * 3, '\0');
    const UTF16* source = units.data();
    UTF8* target = reinterpret_cast<UTF8*>(text.data());
    UTF8* const start = target;
    if (length > 0 &&
        ConvertUTF16toUTF8(&source, source + length, &target, start + text.size(), strictConversion) != conversionOK) {
        return false;
    }
    text.resize(static_cast<size_t>(target - start));
    *out = std::move(text);
    return true;
}

} // namespace

bool parse(const char* bytes, size_t size, Value* root)
{
    *root = Value();
    if (bytes == nullptr || size == 0) {
        return false;
    }
    std::string converted;
    if (isUtf16(bytes, size)) {
        if (!utf16ToUtf8(bytes, size, &converted) || converted.empty()) {
            return false;
        }
        bytes = converted.data();
        size = converted.size();
    }
    Value parsed;
    bool ok = false;
    if (size >= 8 && std::memcmp(bytes, "bplist00", 8) == 0) {
        BinaryReader reader(reinterpret_cast<const uint8_t*>(bytes), size);
        ok = reader.read(&parsed);
    } else if (looksLikeXml(bytes, size)) {
        ok = parseXml(bytes, size, &parsed);
    } else {
        OldStyleReader reader(bytes, size);
        ok = reader.read(&parsed);
    }
    if (ok) {
        *root = std::move(parsed);
    }
    return ok;
}

bool writeXml(const Value& root, std::string* out)
{
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    size_t values = 0;
    if (!writeValue(root, 0, &values, &xml)) {
        return false;
    }
    xml += "</plist>\n";
    *out = std::move(xml);
    return true;
}

} // namespace plist
} // namespace netlib
