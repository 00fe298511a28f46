/*
 * Implements the tree nodes of the data stream: a base node with a name, a type and children, and
 * int, float and string leaves. Each leaf has a text form (ToString, FromString) and a byte form
 * (Write, Read), and the two sides of a form must stay in step. Children are linked by raw pointer
 * and the base destructor deletes none of them, so ownership lies elsewhere, as with DVector's
 * elements. Write and Read pass on the stream's result, where zero means failure.
 */
#include "game/engine/datastream/DataNode.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace Quelm::DataStream {

DataNode::DataNode() : DataNode(NODE_PLAIN) {}

DataNode::DataNode(NodeType type) : name_("NULL"), type_(type) {}

DataNode::~DataNode() = default;

std::string DataNode::ToString() const { return std::string(); }

void DataNode::FromString(const std::string&) {}

// The comparison is exact and the lowest index wins among equal names. DVector overrides this to
// create an element instead of searching.
DataNode* DataNode::FindChild(const std::string& name) {
    for (DataNode* child : children_) {
        if (child->name_ == name) return child;
    }
    return nullptr;
}

// A plain node puts no bytes in the stream and does not visit its children, yet answers 1 for
// success.
int DataNode::Write(ByteStream*) const { return 1; }

int DataNode::Read(ByteStream*) { return 1; }

DataNode* DataNode::GetChild(int index) const {
    if (index < 0 || index >= static_cast<int>(children_.size())) return nullptr;
    return children_[static_cast<size_t>(index)];
}

void DataNode::InsertChild(DataNode* child, int index) {
    // An index equal to the size appends as well: with three children, -1, 3 and 9 append, while 0
    // to 2 insert before that child.
    if (index < 0 || index >= static_cast<int>(children_.size())) {
        children_.push_back(child);
    } else {
        children_.insert(children_.begin() + index, child);
    }
}

void DataNode::AddChild(const std::string& name, DataNode* child, int index) {
    child->SetName(name);
    InsertChild(child, index);
}

// ---- DInt

DInt::DInt() : DataNode(NODE_INT) {}

std::string DInt::ToString() const { return FormatInt(value_); }

// Conversion stops at the first character that does not fit: "12px" gives 12, and text without a
// leading number gives 0.
void DInt::FromString(const std::string& text) { value_ = std::atoi(text.c_str()); }

int DInt::Write(ByteStream* writer) const { return writer->Write(&value_, sizeof value_); }

int DInt::Read(ByteStream* reader) { return reader->Read(&value_, sizeof value_); }

// ---- DFloat

DFloat::DFloat() : DataNode(NODE_FLOAT) {}

// %g keeps six significant digits, so 1234567 becomes "1.23457e+06"; the text form can lose
// precision that the byte form keeps.
std::string DFloat::ToString() const { return StringFormat("%g", static_cast<double>(value_)); }

void DFloat::FromString(const std::string& text) { value_ = static_cast<float>(std::atof(text.c_str())); }

int DFloat::Write(ByteStream* writer) const { return writer->Write(&value_, sizeof value_); }

int DFloat::Read(ByteStream* reader) { return reader->Read(&value_, sizeof value_); }

// ---- DString

DString::DString() : DataNode(NODE_STRING) {}

std::string DString::ToString() const { return value_; }

void DString::FromString(const std::string& text) { value_ = text; }

int DString::Write(ByteStream* writer) const {
    int32_t length = static_cast<int32_t>(value_.size());
    int result = writer->Write(&length, sizeof length);
    if (!result) return result;
    // No terminator is stored: "abc" is the length 3 and three bytes, and an empty string is the
    // length 0 alone.
    if (length >= 1) return writer->Write(value_.data(), static_cast<uint32_t>(length));
    return result;
}

int DString::Read(ByteStream* reader) {
    value_.clear();
    int32_t length = 0;
    int result = reader->Read(&length, sizeof length);
    // A zero or negative length leaves the value empty and still returns the successful result of
    // the length read.
    if (!result || length < 1) return result;
    // The stored length is not trusted with one allocation: a damaged stream claiming
    // gigabytes fails at its real end instead of exhausting memory first.
    constexpr uint32_t kChunk = 4096;
    uint32_t left = static_cast<uint32_t>(length);
    char chunk[kChunk];
    while (left > 0) {
        // A length of 10000 is read as 4096, 4096 and 1808 bytes.
        uint32_t n = left < kChunk ? left : kChunk;
        result = reader->Read(chunk, n);
        if (!result) {
            // Pieces already appended are dropped, so a failed read leaves an empty value and not
            // half a text.
            value_.clear();
            return result;
        }
        value_.append(chunk, n);
        left -= n;
    }
    return result;
}

// ---- formatting

std::string FormatInt(int value) { return StringFormat("%d", value); }

std::string StringFormat(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses up args, so the second pass needs a copy taken beforehand.
    va_copy(again, args);
    int needed = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    std::string text;
    if (needed < 0) {
        text.clear();
    } else if (static_cast<size_t>(needed) < sizeof buffer) {
        text.assign(buffer, static_cast<size_t>(needed));
    } else {
        // Longer texts are formatted whole rather than cut at the buffer's end.
        text.resize(static_cast<size_t>(needed) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        // vsnprintf needs room for a terminator that its count leaves out, so the extra byte is
        // removed again. A text of 1023 characters still fits the stack buffer; 1024 takes this
        // path.
        text.resize(static_cast<size_t>(needed));
    }
    va_end(again);
    return text;
}

} // namespace Quelm::DataStream
