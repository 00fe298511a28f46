#pragma once
// The runtime's variant: nothing, one scalar, one text or one container of further Values.
// The framework's save data is a string-keyed map of these, so conversions between kinds
// are part of what stored files rely on.
#include <string>
#include <unordered_map>
#include <vector>

namespace netlib {

class Value;

typedef std::vector<Value> ValueVector;
typedef std::unordered_map<std::string, Value> ValueMap;
typedef std::unordered_map<int, Value> ValueMapIntKey;

extern const ValueVector ValueVectorNull;
extern const ValueMap ValueMapNull;
extern const ValueMapIntKey ValueMapIntKeyNull;

class Value {
public:
    enum class Type {
        NONE = 0,
        BYTE,
        LONG,
        ULONG,
        INTEGER,
        UNSIGNED,
        FLOAT,
        DOUBLE,
        BOOLEAN,
        STRING,
        VECTOR,
        MAP,
        INT_KEY_MAP
    };

    static const Value Null;

    Value();
    explicit Value(unsigned char v);
    explicit Value(long long v);
    explicit Value(unsigned long long v);
    explicit Value(int v);
    explicit Value(unsigned int v);
    explicit Value(float v);
    explicit Value(double v);
    explicit Value(bool v);
    explicit Value(const char* v);
    explicit Value(const std::string& v);
    explicit Value(const ValueVector& v);
    explicit Value(ValueVector&& v);
    explicit Value(const ValueMap& v);
    explicit Value(ValueMap&& v);
    explicit Value(const ValueMapIntKey& v);
    explicit Value(ValueMapIntKey&& v);
    Value(const Value& other);
    Value(Value&& other) noexcept;
    ~Value();

    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;
    Value& operator=(unsigned char v);
    Value& operator=(long long v);
    Value& operator=(unsigned long long v);
    Value& operator=(int v);
    Value& operator=(unsigned int v);
    Value& operator=(float v);
    Value& operator=(double v);
    Value& operator=(bool v);
    Value& operator=(const char* v);
    Value& operator=(const std::string& v);
    Value& operator=(const ValueVector& v);
    Value& operator=(ValueVector&& v);
    Value& operator=(const ValueMap& v);
    Value& operator=(ValueMap&& v);
    Value& operator=(const ValueMapIntKey& v);
    Value& operator=(ValueMapIntKey&& v);

    bool operator!=(const Value& v);
    bool operator!=(const Value& v) const;
    bool operator==(const Value& v);
    bool operator==(const Value& v) const;

    unsigned char asByte() const;
    int asInt() const;
    unsigned int asUnsignedInt() const;
    long long asLong() const;
    unsigned long long asUnsignedLong() const;
    float asFloat() const;
    double asDouble() const;
    bool asBool() const;
    std::string asString() const;

    // These do not test the kind: the caller makes sure the Value holds that container.
    ValueVector& asValueVector();
    const ValueVector& asValueVector() const;
    ValueMap& asValueMap();
    const ValueMap& asValueMap() const;
    ValueMapIntKey& asIntKeyMap();
    const ValueMapIntKey& asIntKeyMap() const;

    Type getType() const { return _type; }

    std::string getDescription() const;

    // Releases the held text or container and leaves NONE. The flag is kept for callers
    // that pass it; a Value never keeps memory it no longer refers to, so both forms free.
    void clear(bool cleanup = true);
    // Changes the kind, releasing the old text or container; a new map starts with a
    // maximum load factor of 1.0. Nothing happens when the kind is already that one.
    void reset(Type type);

private:
    void zeroSlots();
    bool holdsContainer() const;
    // Takes over other's slot and kind and leaves it NONE; this Value must hold nothing.
    void stealFrom(Value& other) noexcept;
    // Exchanges the contents of two containers of this Value's kind.
    void swapContainer(Value& other);
    // Becomes a container of the kind holding what was taken: the container is made from the
    // argument before the reset, since the argument may be a container nested in this Value.
    template <class Container>
    Value& holdContainer(Container*& slot, Type type, Container taken);

    // One slot per kind, not shared; only the current kind's slot is non-zero.
    unsigned char _byteVal;
    long long _longVal;
    unsigned long long _ulongVal;
    int _intVal;
    unsigned int _unsignedVal;
    float _floatVal;
    double _doubleVal;
    bool _boolVal;
    std::string* _strVal;
    ValueVector* _vectorVal;
    ValueMap* _mapVal;
    ValueMapIntKey* _intKeyMapVal;

    Type _type;
};

namespace utils {
// Reads a decimal number from at most the first 255 characters of the text, ignoring the
// digits after the seventh decimal (they are cut, not rounded). 0.0 for a null text.
double atof(const char* str);
} // namespace utils

} // namespace netlib
