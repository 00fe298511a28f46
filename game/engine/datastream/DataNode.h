#pragma once
// Typed configuration records as trees of named nodes. A record class derives from
// DataNode, holds its value nodes as members and registers each one under its XML name
// in its constructor; the XML binder (XmlTree.h) then fills the tree by name.
#include <cstdint>
#include <string>
#include <vector>

namespace Quelm::DataStream {

enum NodeType : int32_t {
    NODE_PLAIN = 0,
    NODE_INT = 3,
    NODE_FLOAT = 7,
    NODE_STRING = 9,
    NODE_VECTOR = 12,
};

// The byte form of a node goes through any object that can write and read raw bytes;
// each call answers non-zero on success.
class ByteStream {
public:
    virtual ~ByteStream() = default;
    virtual int Write(const void* data, uint32_t length) = 0;
    virtual int Read(void* data, uint32_t length) = 0;
};

class DataNode {
public:
    DataNode();
    virtual ~DataNode();
    // Children are pointers to members of the owning record; a copy would point into
    // the original.
    DataNode(const DataNode&) = delete;
    DataNode& operator=(const DataNode&) = delete;

    virtual std::string ToString() const;
    virtual void FromString(const std::string& text);
    // The node an XML item of that name binds to; null to skip the item.
    virtual DataNode* FindChild(const std::string& name);
    virtual int Write(ByteStream* writer) const;
    virtual int Read(ByteStream* reader);

    // Null outside 0 .. count-1.
    DataNode* GetChild(int index) const;
    int GetChildCount() const { return static_cast<int>(children_.size()); }
    // index -1 appends; an index past the end appends too.
    void InsertChild(DataNode* child, int index);
    // Names the child, then inserts it: how a record declares its bound members.
    void AddChild(const std::string& name, DataNode* child, int index = -1);

    const std::string& GetName() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }
    NodeType GetType() const { return type_; }

protected:
    explicit DataNode(NodeType type);
    void ClearChildren() { children_.clear(); }

private:
    std::vector<DataNode*> children_;
    std::string name_;
    NodeType type_;
};

class DInt : public DataNode {
public:
    DInt();
    std::string ToString() const override;
    void FromString(const std::string& text) override;
    int Write(ByteStream* writer) const override;
    int Read(ByteStream* reader) override;

    int32_t Get() const { return value_; }
    void Set(int32_t value) { value_ = value; }
    operator int32_t() const { return value_; }

private:
    int32_t value_ = 0;
};

class DFloat : public DataNode {
public:
    DFloat();
    std::string ToString() const override;
    void FromString(const std::string& text) override;
    int Write(ByteStream* writer) const override;
    int Read(ByteStream* reader) override;

    float Get() const { return value_; }
    void Set(float value) { value_ = value; }
    operator float() const { return value_; }

private:
    float value_ = 0.0f;
};

class DString : public DataNode {
public:
    DString();
    std::string ToString() const override;
    void FromString(const std::string& text) override;
    int Write(ByteStream* writer) const override;
    int Read(ByteStream* reader) override;

    const std::string& Get() const { return value_; }
    void Set(const std::string& value) { value_ = value; }
    operator const std::string&() const { return value_; }

private:
    std::string value_;
};

std::string FormatInt(int value);
std::string StringFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace Quelm::DataStream
