/*
 * Stores, copies, compares and converts a value whose kind is chosen at run time. The kind in
 * _type says which slot counts; text and containers sit on the heap and belong to exactly one
 * Value, so copying is deep and moving hands over the pointer. An assignment that changes the kind
 * frees the old content through clear before the new slot is filled. Because the source may live
 * inside the very container being replaced, assignments take its content out first and release
 * afterwards. The getters switch on the kind and convert without changing the Value, and
 * getDescription walks nested containers to build a readable dump.
 */
#include "framework/netlib/Value.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace netlib {

// These are built by constructors at program start, so an initialiser of a global in another
// source file may run before them.
const Value Value::Null;
const ValueVector ValueVectorNull;
const ValueMap ValueMapNull;
const ValueMapIntKey ValueMapIntKeyNull;

namespace {

// Rounds toward zero into I. The C++ cast is undefined outside I's range, so a value past a
// bound gives that bound and a NaN gives 0; stored save data can hold any of them.
template <typename I>
I truncateClamped(double v)
{
    // Tested first because a NaN fails every comparison below and would otherwise reach the cast.
    if (std::isnan(v)) {
        return 0;
    }
    // The minimum is zero or a negated power of two, so it converts to double without rounding.
    constexpr double lo = static_cast<double>(std::numeric_limits<I>::min());
    // max + 1 is a power of two and exact as a double; max itself may not be.
    constexpr double hiExclusive = (static_cast<double>(std::numeric_limits<I>::max() / 2 + 1)) * 2.0;
    // For int the bound is (1073741823 + 1) * 2.0 = 2147483648.0. That value and anything above it
    // gives 2147483647, while 2147483647.5 passes on and is truncated to the same number.
    if (v >= hiExclusive) {
        return std::numeric_limits<I>::max();
    }
    if (std::numeric_limits<I>::is_signed) {
        // Between min - 1 and min the truncation is min itself.
        if (v < lo) {
            return std::numeric_limits<I>::min();
        }
    } else if (v <= -1.0) {
        // Only -1.0 and below stop here. A value such as -0.5 goes on to the cast, which may
        // legally truncate it to 0.
        return 0;
    }
    return static_cast<I>(v);
}

// Prints with a fixed number of decimals, first into a stack buffer and only for long results into
// a heap string. A large double needs the second way: the greatest one has 309 digits before the
// point, which makes 326 characters with 16 decimals.
std::string formatFixed(double v, int decimals)
{
    char small[64];
    int n = std::snprintf(small, sizeof(small), "%.*f", decimals, v);
    if (n < 0) {
        return std::string();
    }
    // snprintf returns the full length without the terminator, even when it had to cut. So 63
    // characters still fit, and 64 or more mean that the buffer holds only a part.
    if (static_cast<size_t>(n) < sizeof(small)) {
        return std::string(small, static_cast<size_t>(n));
    }
    // The extra character gives snprintf room for its terminator; the resize below drops it again.
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), "%.*f", decimals, v);
    out.resize(static_cast<size_t>(n));
    return out;
}

// The match is exact and case-sensitive, so "False", "0.0" and an empty text do not count as
// false.
bool textIsFalse(const std::string& s)
{
    return s == "0" || s == "false";
}

void describe(const Value& v, int depth, std::string& out);

void tabs(int depth, std::string& out)
{
    out.append(static_cast<size_t>(depth), '\t');
}

// Writes one Value and ends it with a line break; a container calls this again for each child, one
// tab deeper. A vector holding the integer 7 comes out as an opening bracket, a line with a tab
// and "0: 7", and a closing bracket. Text is written as it is, without quotes or escapes.
void describe(const Value& v, int depth, std::string& out)
{
    switch (v.getType()) {
    case Value::Type::VECTOR: {
        // A nested container follows its "key: " on the same line, so it needs a break before its
        // bracket. At depth 0 getDescription has already written one.
        if (depth >= 1) {
            out += "\n";
        }
        tabs(depth, out);
        out += "[\n";
        int i = 0;
        for (const Value& child : v.asValueVector()) {
            tabs(depth + 1, out);
            out += std::to_string(i);
            out += ": ";
            describe(child, depth + 1, out);
            ++i;
        }
        tabs(depth, out);
        out += "]\n";
        break;
    }
    case Value::Type::MAP: {
        if (depth >= 1) {
            out += "\n";
        }
        tabs(depth, out);
        out += "{\n";
        // An unordered_map has no fixed iteration order, so two equal maps may print their entries
        // differently.
        for (const auto& entry : v.asValueMap()) {
            tabs(depth + 1, out);
            out += entry.first;
            out += ": ";
            describe(entry.second, depth + 1, out);
        }
        tabs(depth, out);
        out += "}\n";
        break;
    }
    case Value::Type::INT_KEY_MAP: {
        if (depth >= 1) {
            out += "\n";
        }
        tabs(depth, out);
        out += "{\n";
        for (const auto& entry : v.asIntKeyMap()) {
            tabs(depth + 1, out);
            out += std::to_string(entry.first);
            out += ": ";
            describe(entry.second, depth + 1, out);
        }
        tabs(depth, out);
        out += "}\n";
        break;
    }
    // Scalars and text share the asString form. NONE gives an empty string there, so only the line
    // break is written.
    default:
        out += v.asString();
        out += "\n";
        break;
    }
}

} // namespace

// ---- construction ----------------------------------------------------------------------

void Value::zeroSlots()
{
    // Frees nothing, so a caller must first have saved or handed over the pointers, or be a
    // constructor whose members are still uninitialised. The null pointers matter later: clear
    // deletes all four without looking at the kind, and the container assignments compare them
    // with the address of their argument.
    _byteVal = 0;
    _longVal = 0;
    _ulongVal = 0;
    _intVal = 0;
    _unsignedVal = 0;
    _floatVal = 0.0f;
    _doubleVal = 0.0;
    _boolVal = false;
    _strVal = nullptr;
    _vectorVal = nullptr;
    _mapVal = nullptr;
    _intKeyMapVal = nullptr;
}

Value::Value() : _type(Type::NONE)
{
    zeroSlots();
}
Value::Value(unsigned char v) : _type(Type::BYTE)
{
    zeroSlots();
    _byteVal = v;
}
Value::Value(long long v) : _type(Type::LONG)
{
    zeroSlots();
    _longVal = v;
}
Value::Value(unsigned long long v) : _type(Type::ULONG)
{
    zeroSlots();
    _ulongVal = v;
}
Value::Value(int v) : _type(Type::INTEGER)
{
    zeroSlots();
    _intVal = v;
}
Value::Value(unsigned int v) : _type(Type::UNSIGNED)
{
    zeroSlots();
    _unsignedVal = v;
}
Value::Value(float v) : _type(Type::FLOAT)
{
    zeroSlots();
    _floatVal = v;
}
Value::Value(double v) : _type(Type::DOUBLE)
{
    zeroSlots();
    _doubleVal = v;
}
Value::Value(bool v) : _type(Type::BOOLEAN)
{
    zeroSlots();
    _boolVal = v;
}

// A null pointer gives an empty text of kind STRING, not NONE. Without this overload a string
// literal would pick the bool constructor, since pointer to bool is a built-in conversion and
// std::string is not.
Value::Value(const char* v) : _type(Type::STRING)
{
    zeroSlots();
    _strVal = new std::string(v != nullptr ? v : "");
}

Value::Value(const std::string& v) : _type(Type::STRING)
{
    zeroSlots();
    _strVal = new std::string(v);
}

// Copying the vector copies every child Value in turn, so the new tree shares no memory with the
// source.
Value::Value(const ValueVector& v) : _type(Type::VECTOR)
{
    zeroSlots();
    _vectorVal = new ValueVector(v);
}

Value::Value(ValueVector&& v) : _type(Type::VECTOR)
{
    zeroSlots();
    _vectorVal = new ValueVector(std::move(v));
    v.clear();
}

Value::Value(const ValueMap& v) : _type(Type::MAP)
{
    zeroSlots();
    _mapVal = new ValueMap(v);
}

Value::Value(ValueMap&& v) : _type(Type::MAP)
{
    zeroSlots();
    _mapVal = new ValueMap(std::move(v));
    // A moved-from map is valid but its content is unspecified by the standard; clearing it makes
    // sure the caller gets an empty one back.
    v.clear();
}

Value::Value(const ValueMapIntKey& v) : _type(Type::INT_KEY_MAP)
{
    zeroSlots();
    _intKeyMapVal = new ValueMapIntKey(v);
}

Value::Value(ValueMapIntKey&& v) : _type(Type::INT_KEY_MAP)
{
    zeroSlots();
    _intKeyMapVal = new ValueMapIntKey(std::move(v));
    v.clear();
}

// Starting as NONE is required, not just tidy: copy assignment onto a container calls this
// constructor for its temporary, and only a target without a container takes the direct path that
// ends this recursion.
Value::Value(const Value& other) : _type(Type::NONE)
{
    zeroSlots();
    *this = other;
}

// Being noexcept lets std::vector move its Values when it grows; otherwise it would deep-copy
// them.
Value::Value(Value&& other) noexcept : _type(Type::NONE)
{
    zeroSlots();
    *this = std::move(other);
}

Value::~Value()
{
    clear(true);
}

// ---- assignment ------------------------------------------------------------------------

Value& Value::operator=(const Value& other)
{
    if (this == &other) {
        return *this;
    }
    if (holdsContainer()) {
        // The source may live inside this Value's own container (descending into stored
        // data: root = root.asValueMap()["sub"]); replacing the container would free it
        // before it is read. It is copied out first; a container of the same kind keeps
        // its identity and takes the copy's contents.
        Value copy(other);
        // With equal kinds the old contents move into copy and are destroyed when it goes out of
        // scope, after the source has been read. With different kinds the move assignment frees
        // the old container and takes the pointer from copy.
        if (copy._type == _type) {
            swapContainer(copy);
        } else {
            *this = std::move(copy);
        }
        return *this;
    }
    // From here this Value holds a scalar, a text or nothing, so the source cannot be nested in it
    // and may be read after the release. For text and containers reset also provides the object
    // that the cases below write into.
    reset(other._type);
    switch (other._type) {
    case Type::BYTE:
        _byteVal = other._byteVal;
        break;
    case Type::LONG:
        _longVal = other._longVal;
        break;
    case Type::ULONG:
        _ulongVal = other._ulongVal;
        break;
    case Type::INTEGER:
        _intVal = other._intVal;
        break;
    case Type::UNSIGNED:
        _unsignedVal = other._unsignedVal;
        break;
    case Type::FLOAT:
        _floatVal = other._floatVal;
        break;
    case Type::DOUBLE:
        _doubleVal = other._doubleVal;
        break;
    case Type::BOOLEAN:
        _boolVal = other._boolVal;
        break;
    case Type::STRING:
        *_strVal = *other._strVal;
        break;
    case Type::VECTOR:
        *_vectorVal = *other._vectorVal;
        break;
    case Type::MAP:
        // The map is fresh from reset, so the source's own load factor is set before the entries
        // arrive.
        _mapVal->max_load_factor(other._mapVal->max_load_factor());
        *_mapVal = *other._mapVal;
        break;
    case Type::INT_KEY_MAP:
        *_intKeyMapVal = *other._intKeyMapVal;
        break;
    case Type::NONE:
        break;
    }
    return *this;
}

Value& Value::operator=(Value&& other) noexcept
{
    // Without this test, moving a Value onto itself would clear the content it is meant to keep.
    if (this == &other) {
        return *this;
    }
    if (holdsContainer()) {
        // The source may live inside the container that clear frees: its content is taken
        // out (leaving it NONE) before anything of this Value is released.
        Value taken;
        taken.stealFrom(other);
        // If the source was nested in this container, it is destroyed here, so other must not be
        // touched after this line.
        clear(true);
        stealFrom(taken);
        return *this;
    }
    // No container means the source cannot be inside this Value. The clear frees a held text and
    // leaves the empty slots that stealFrom relies on.
    clear(true);
    stealFrom(other);
    return *this;
}

void Value::stealFrom(Value& other) noexcept
{
    // Text and containers change owner by pointer, without any allocation, which is what allows
    // the noexcept.
    switch (other._type) {
    case Type::BYTE:
        _byteVal = other._byteVal;
        break;
    case Type::LONG:
        _longVal = other._longVal;
        break;
    case Type::ULONG:
        _ulongVal = other._ulongVal;
        break;
    case Type::INTEGER:
        _intVal = other._intVal;
        break;
    case Type::UNSIGNED:
        _unsignedVal = other._unsignedVal;
        break;
    case Type::FLOAT:
        _floatVal = other._floatVal;
        break;
    case Type::DOUBLE:
        _doubleVal = other._doubleVal;
        break;
    case Type::BOOLEAN:
        _boolVal = other._boolVal;
        break;
    case Type::STRING:
        _strVal = other._strVal;
        break;
    case Type::VECTOR:
        _vectorVal = other._vectorVal;
        break;
    case Type::MAP:
        _mapVal = other._mapVal;
        break;
    case Type::INT_KEY_MAP:
        _intKeyMapVal = other._intKeyMapVal;
        break;
    case Type::NONE:
        break;
    }
    _type = other._type;
    // Both Values point at the same heap object until this line. If the source kept its pointer,
    // its destructor would free that object a second time.
    other.zeroSlots();
    other._type = Type::NONE;
}

bool Value::holdsContainer() const
{
    return _type == Type::VECTOR || _type == Type::MAP || _type == Type::INT_KEY_MAP;
}

void Value::swapContainer(Value& other)
{
    // Both sides must be of the same kind, which operator= has checked; otherwise the other slot
    // would be null. The container objects stay with their owners and only the contents trade
    // places, so a reference obtained from asValueMap still names this Value's map.
    switch (_type) {
    case Type::VECTOR:
        _vectorVal->swap(*other._vectorVal);
        break;
    // Swapping also exchanges the maximum load factor, which the copy took from its source.
    case Type::MAP:
        _mapVal->swap(*other._mapVal);
        break;
    case Type::INT_KEY_MAP:
        _intKeyMapVal->swap(*other._intKeyMapVal);
        break;
    default:
        break;
    }
}

// With an unchanged kind only the slot is overwritten; otherwise clear frees and zeroes the old
// one first. The argument is passed by value, so it survives the clear even when it was read from
// inside this Value's own container.
#define NETLIB_VALUE_ASSIGN_SCALAR(ARG, TYPE, SLOT) \
    Value& Value::operator=(ARG v)                  \
    {                                               \
        if (_type != TYPE) {                        \
            clear(true);                            \
            _type = TYPE;                           \
        }                                           \
        SLOT = v;                                   \
        return *this;                               \
    }

NETLIB_VALUE_ASSIGN_SCALAR(unsigned char, Type::BYTE, _byteVal)
NETLIB_VALUE_ASSIGN_SCALAR(long long, Type::LONG, _longVal)
NETLIB_VALUE_ASSIGN_SCALAR(unsigned long long, Type::ULONG, _ulongVal)
NETLIB_VALUE_ASSIGN_SCALAR(int, Type::INTEGER, _intVal)
NETLIB_VALUE_ASSIGN_SCALAR(unsigned int, Type::UNSIGNED, _unsignedVal)
NETLIB_VALUE_ASSIGN_SCALAR(float, Type::FLOAT, _floatVal)
NETLIB_VALUE_ASSIGN_SCALAR(double, Type::DOUBLE, _doubleVal)
NETLIB_VALUE_ASSIGN_SCALAR(bool, Type::BOOLEAN, _boolVal)

#undef NETLIB_VALUE_ASSIGN_SCALAR

Value& Value::operator=(const char* v)
{
    // Copied before reset: the text may be a key of this Value's own map.
    std::string copy(v != nullptr ? v : "");
    // This does nothing if the Value already holds text; the old characters then leave through
    // copy at the end of the function.
    reset(Type::STRING);
    _strVal->swap(copy);
    return *this;
}

Value& Value::operator=(const std::string& v)
{
    // A text holds no nested Values, so v is either an outside string or this very one, and
    // std::string handles assignment to itself.
    if (_type == Type::STRING) {
        *_strVal = v;
        return *this;
    }
    // The argument may be a key or a text stored inside the container that reset is about to free.
    std::string copy(v);
    reset(Type::STRING);
    _strVal->swap(copy);
    return *this;
}

template <class Container>
Value& Value::holdContainer(Container*& slot, Type type, Container taken)
{
    // slot is a reference to the member pointer, so the next line sees the container that reset
    // has just created, or the existing one if the kind was already right. In the second case the
    // old contents end up in taken and die on return.
    reset(type);
    slot->swap(taken);
    return *this;
}

Value& Value::operator=(const ValueVector& v)
{
    // Catches a Value being given its own container. When no vector is held the slot is null and
    // matches no argument.
    if (_vectorVal == &v) {
        return *this;
    }
    return holdContainer(_vectorVal, Type::VECTOR, ValueVector(v));
}

Value& Value::operator=(ValueVector&& v)
{
    if (_vectorVal == &v) {
        return *this;
    }
    ValueVector taken(std::move(v));
    // Must happen before holdContainer, whose reset may free the container that v itself lives in.
    v.clear();
    return holdContainer(_vectorVal, Type::VECTOR, std::move(taken));
}

Value& Value::operator=(const ValueMap& v)
{
    if (_mapVal == &v) {
        return *this;
    }
    return holdContainer(_mapVal, Type::MAP, ValueMap(v));
}

Value& Value::operator=(ValueMap&& v)
{
    if (_mapVal == &v) {
        return *this;
    }
    ValueMap taken(std::move(v));
    // As with the vector, v may be gone once holdContainer has run, so it is emptied beforehand.
    v.clear();
    return holdContainer(_mapVal, Type::MAP, std::move(taken));
}

Value& Value::operator=(const ValueMapIntKey& v)
{
    if (_intKeyMapVal == &v) {
        return *this;
    }
    return holdContainer(_intKeyMapVal, Type::INT_KEY_MAP, ValueMapIntKey(v));
}

Value& Value::operator=(ValueMapIntKey&& v)
{
    if (_intKeyMapVal == &v) {
        return *this;
    }
    ValueMapIntKey taken(std::move(v));
    v.clear();
    return holdContainer(_intKeyMapVal, Type::INT_KEY_MAP, std::move(taken));
}

void Value::reset(Type type)
{
    if (_type == type) {
        return;
    }
    // Leaves every slot zero, so the scalar kinds need no case of their own below and start as 0
    // or false.
    clear(true);
    switch (type) {
    case Type::STRING:
        _strVal = new std::string();
        break;
    case Type::VECTOR:
        _vectorVal = new ValueVector();
        break;
    case Type::MAP:
        _mapVal = new ValueMap();
        _mapVal->max_load_factor(1.0f);
        break;
    case Type::INT_KEY_MAP:
        _intKeyMapVal = new ValueMapIntKey();
        break;
    default:
        break;
    }
    // Set only after the allocation: if new throws, the Value remains a consistent NONE instead of
    // a kind with a null pointer.
    _type = type;
}

void Value::clear(bool /*cleanup*/)
{
    // Taken out of the slots first, so a nested Value that refers back cannot see a
    // half-freed container.
    std::string* str = _strVal;
    ValueVector* vec = _vectorVal;
    ValueMap* map = _mapVal;
    ValueMapIntKey* intMap = _intKeyMapVal;
    zeroSlots();
    _type = Type::NONE;
    // At most one of the four is non-null, and deleting a null pointer does nothing. Deleting a
    // container runs the destructor of each child, which comes back to clear for the nested
    // levels.
    delete str;
    delete vec;
    delete map;
    delete intMap;
}

// ---- comparison ------------------------------------------------------------------------

bool Value::operator!=(const Value& v)
{
    return !(*this == v);
}
bool Value::operator!=(const Value& v) const
{
    return !(*this == v);
}
bool Value::operator==(const Value& v)
{
    // The cast selects the const overload; without it this function would call itself without end.
    return static_cast<const Value&>(*this) == v;
}

bool Value::operator==(const Value& v) const
{
    if (this == &v) {
        return true;
    }
    // Kinds are never converted for a comparison, so an int 1 differs from a long long 1 and from
    // the text "1".
    if (v._type != _type) {
        return false;
    }
    switch (_type) {
    case Type::NONE:
        return true;
    case Type::BYTE:
        return _byteVal == v._byteVal;
    case Type::INTEGER:
        return _intVal == v._intVal;
    case Type::UNSIGNED:
        return _unsignedVal == v._unsignedVal;
    case Type::BOOLEAN:
        return _boolVal == v._boolVal;
    case Type::LONG:
        return _longVal == v._longVal;
    case Type::ULONG:
        return _ulongVal == v._ulongVal;
    case Type::STRING:
        return *_strVal == *v._strVal;
    case Type::FLOAT:
        // The tolerance is absolute, not relative. It treats 0.00000001 and 0.00000002 as equal,
        // but from 2.0 upward neighbouring floats lie further apart than it, so only identical
        // values match. A NaN equals no other Value.
        return std::fabs(_floatVal - v._floatVal) <= FLT_EPSILON;
    case Type::DOUBLE:
        return std::fabs(_doubleVal - v._doubleVal) <= DBL_EPSILON;
    case Type::VECTOR: {
        const ValueVector& a = *_vectorVal;
        const ValueVector& b = *v._vectorVal;
        // Equal sizes are also what makes indexing b in the loop valid.
        if (a.size() != b.size()) {
            return false;
        }
        for (size_t i = 0; i < a.size(); ++i) {
            if (a[i] != b[i]) {
                return false;
            }
        }
        return true;
    }
    case Type::MAP: {
        // Sizes are not compared: a left map whose entries all occur on the right is equal
        // to it. Stored data may rely on that, so it stays.
        const ValueMap& b = *v._mapVal;
        // A left side {a: 1} equals a right side {a: 1, b: 2}, but with the sides exchanged b is
        // not found and the result is false. The order of the operands therefore matters.
        for (const auto& entry : *_mapVal) {
            auto found = b.find(entry.first);
            if (found == b.end() || found->second != entry.second) {
                return false;
            }
        }
        return true;
    }
    case Type::INT_KEY_MAP: {
        const ValueMapIntKey& b = *v._intKeyMapVal;
        // Follows the same one-sided rule as MAP: extra keys on the right are ignored.
        for (const auto& entry : *_intKeyMapVal) {
            auto found = b.find(entry.first);
            if (found == b.end() || found->second != entry.second) {
                return false;
            }
        }
        return true;
    }
    }
    // Every listed kind returns inside the switch. It has no default, so a compiler can warn when
    // a new kind is added but not handled.
    return false;
}

// ---- getters ---------------------------------------------------------------------------

unsigned char Value::asByte() const
{
    switch (_type) {
    case Type::BYTE:
        return _byteVal;
    case Type::INTEGER:
        // Integers keep their low 8 bits and are not clamped: 300 gives 44 and -1 gives 255.
        return static_cast<unsigned char>(_intVal);
    case Type::UNSIGNED:
        return static_cast<unsigned char>(_unsignedVal);
    case Type::LONG:
        return static_cast<unsigned char>(_longVal);
    case Type::ULONG:
        return static_cast<unsigned char>(_ulongVal);
    case Type::STRING:
        // Reads leading decimal digits and stops at the first other character; text without a
        // number gives 0.
        return static_cast<unsigned char>(std::strtol(_strVal->c_str(), nullptr, 10));
    case Type::FLOAT:
        // Clamped to the int range first and then cut to 8 bits, so 300.7 becomes 300 and then 44,
        // while 1e10 becomes 2147483647 and then 255.
        return static_cast<unsigned char>(truncateClamped<int>(_floatVal));
    case Type::DOUBLE:
        return static_cast<unsigned char>(truncateClamped<int>(_doubleVal));
    case Type::BOOLEAN:
        return _boolVal ? 1 : 0;
    default:
        return 0;
    }
}

int Value::asInt() const
{
    switch (_type) {
    case Type::INTEGER:
        return _intVal;
    case Type::BYTE:
        return _byteVal;
    case Type::UNSIGNED:
        return static_cast<int>(_unsignedVal);
    case Type::LONG:
        // Wider integers are cut to the low 32 bits, so 4294967301 gives 5. The floating kinds
        // below clamp instead.
        return static_cast<int>(_longVal);
    case Type::ULONG:
        return static_cast<int>(_ulongVal);
    // atoi's own result past the int range; strtol keeps it defined.
    case Type::STRING:
        return static_cast<int>(std::strtol(_strVal->c_str(), nullptr, 10));
    case Type::FLOAT:
        // Drops the fraction toward zero: 3.9 gives 3 and -3.9 gives -3.
        return truncateClamped<int>(_floatVal);
    case Type::DOUBLE:
        return truncateClamped<int>(_doubleVal);
    case Type::BOOLEAN:
        return _boolVal ? 1 : 0;
    default:
        return 0;
    }
}

unsigned int Value::asUnsignedInt() const
{
    switch (_type) {
    case Type::UNSIGNED:
        return _unsignedVal;
    case Type::BYTE:
        return _byteVal;
    case Type::INTEGER:
        // A negative integer wraps, so -1 gives 4294967295, whereas a float or double of -1.0
        // gives 0 through truncateClamped.
        return static_cast<unsigned int>(_intVal);
    case Type::LONG:
        return static_cast<unsigned int>(_longVal);
    case Type::ULONG:
        return static_cast<unsigned int>(_ulongVal);
    case Type::STRING:
        // strtoull accepts a minus sign and negates in unsigned arithmetic, so "-1" also ends up
        // as 4294967295 after the cut.
        return static_cast<unsigned int>(std::strtoull(_strVal->c_str(), nullptr, 10));
    case Type::FLOAT:
        return truncateClamped<unsigned int>(_floatVal);
    case Type::DOUBLE:
        return truncateClamped<unsigned int>(_doubleVal);
    case Type::BOOLEAN:
        return _boolVal ? 1u : 0u;
    default:
        return 0u;
    }
}

long long Value::asLong() const
{
    switch (_type) {
    case Type::LONG:
        return _longVal;
    case Type::ULONG:
        // Values above the signed maximum wrap to negative ones; 18446744073709551615 gives -1.
        return static_cast<long long>(_ulongVal);
    case Type::BYTE:
        return _byteVal;
    case Type::INTEGER:
        return _intVal;
    case Type::UNSIGNED:
        return _unsignedVal;
    case Type::STRING:
        // Text past the range gives the nearest limit of long long, as strtoll defines it.
        return std::strtoll(_strVal->c_str(), nullptr, 10);
    case Type::FLOAT:
        return truncateClamped<long long>(_floatVal);
    case Type::DOUBLE:
        return truncateClamped<long long>(_doubleVal);
    case Type::BOOLEAN:
        return _boolVal ? 1 : 0;
    default:
        return 0;
    }
}

unsigned long long Value::asUnsignedLong() const
{
    switch (_type) {
    case Type::ULONG:
        return _ulongVal;
    case Type::LONG:
        return static_cast<unsigned long long>(_longVal);
    case Type::BYTE:
        return _byteVal;
    case Type::INTEGER:
        // Widened with its sign first, so -1 becomes 18446744073709551615 and not 4294967295.
        return static_cast<unsigned long long>(static_cast<long long>(_intVal));
    case Type::UNSIGNED:
        return _unsignedVal;
    case Type::STRING:
        return std::strtoull(_strVal->c_str(), nullptr, 10);
    case Type::FLOAT:
        return truncateClamped<unsigned long long>(_floatVal);
    case Type::DOUBLE:
        return truncateClamped<unsigned long long>(_doubleVal);
    case Type::BOOLEAN:
        return _boolVal ? 1u : 0u;
    default:
        return 0u;
    }
}

float Value::asFloat() const
{
    switch (_type) {
    case Type::FLOAT:
        return _floatVal;
    case Type::BYTE:
        return _byteVal;
    case Type::STRING:
        return static_cast<float>(utils::atof(_strVal->c_str()));
    case Type::INTEGER:
        return static_cast<float>(_intVal);
    case Type::UNSIGNED:
        return static_cast<float>(_unsignedVal);
    case Type::LONG:
        // A float has 24 significant bits, so larger integers may be rounded: 16777217 gives
        // 16777216.
        return static_cast<float>(_longVal);
    case Type::ULONG:
        return static_cast<float>(_ulongVal);
    case Type::DOUBLE:
        return static_cast<float>(_doubleVal);
    case Type::BOOLEAN:
        return _boolVal ? 1.0f : 0.0f;
    default:
        return 0.0f;
    }
}

double Value::asDouble() const
{
    switch (_type) {
    case Type::DOUBLE:
        return _doubleVal;
    case Type::BYTE:
        return _byteVal;
    case Type::STRING:
        // Text passes through the same seven-decimal cut as in asFloat, although a double could
        // hold more: "1.123456789" reads as 1.1234567.
        return utils::atof(_strVal->c_str());
    case Type::INTEGER:
        return _intVal;
    case Type::UNSIGNED:
        return _unsignedVal;
    case Type::LONG:
        // Exact only up to 2 to the power of 53; 9007199254740993 gives 9007199254740992.
        return static_cast<double>(_longVal);
    case Type::ULONG:
        return static_cast<double>(_ulongVal);
    case Type::FLOAT:
        return _floatVal;
    case Type::BOOLEAN:
        return _boolVal ? 1.0 : 0.0;
    default:
        return 0.0;
    }
}

bool Value::asBool() const
{
    switch (_type) {
    case Type::BOOLEAN:
        return _boolVal;
    case Type::BYTE:
        return _byteVal != 0;
    case Type::STRING:
        return !textIsFalse(*_strVal);
    case Type::INTEGER:
        return _intVal != 0;
    case Type::UNSIGNED:
        return _unsignedVal != 0;
    case Type::LONG:
        return _longVal != 0;
    case Type::ULONG:
        return _ulongVal != 0;
    // A NaN is not equal to 0, so it reads as true.
    case Type::FLOAT:
        return _floatVal != 0.0f;
    case Type::DOUBLE:
        return _doubleVal != 0.0;
    // NONE and containers read as false, even a container that has entries.
    default:
        return false;
    }
}

std::string Value::asString() const
{
    switch (_type) {
    case Type::STRING:
        return *_strVal;
    // The byte is the character code, not its digits.
    case Type::BYTE:
        // A byte of 65 gives "A", while an int of 65 gives "65".
        return std::string(1, static_cast<char>(_byteVal));
    case Type::INTEGER:
        return std::to_string(_intVal);
    case Type::UNSIGNED:
        return std::to_string(_unsignedVal);
    case Type::LONG:
        return std::to_string(_longVal);
    case Type::ULONG:
        return std::to_string(_ulongVal);
    case Type::FLOAT:
        // Always seven decimals, the number that utils::atof reads back: 0.5 gives "0.5000000".
        return formatFixed(_floatVal, 7);
    case Type::DOUBLE:
        // Writes more decimals than utils::atof reads, so a double that passes through text keeps
        // only its first seven.
        return formatFixed(_doubleVal, 16);
    case Type::BOOLEAN:
        return _boolVal ? "true" : "false";
    default:
        return std::string();
    }
}

// The slot is null for every other kind. The returned reference survives a copy assignment of the
// same kind, which swaps contents, but not clear, a change of kind or a move from another Value,
// which replaces the container object.
ValueVector& Value::asValueVector()
{
    return *_vectorVal;
}
const ValueVector& Value::asValueVector() const
{
    return *_vectorVal;
}
ValueMap& Value::asValueMap()
{
    return *_mapVal;
}
const ValueMap& Value::asValueMap() const
{
    return *_mapVal;
}
ValueMapIntKey& Value::asIntKeyMap()
{
    return *_intKeyMapVal;
}
const ValueMapIntKey& Value::asIntKeyMap() const
{
    return *_intKeyMapVal;
}

std::string Value::getDescription() const
{
    // The dump starts on a line of its own, so an int 5 gives a line break, "5" and another line
    // break.
    std::string out = "\n";
    describe(*this, 0, out);
    return out;
}

// ---- text to number --------------------------------------------------------------------

double utils::atof(const char* str)
{
    if (str == nullptr) {
        return 0.0;
    }
    constexpr size_t kBufferSize = 256;
    // A point at index 247 puts the cut at 247 + 8 = 255, the last index of the buffer. Any later
    // point leaves fewer than eight characters behind it, so nothing needs cutting.
    constexpr size_t kLastPointPosition = 247;
    char buf[kBufferSize];
    // Bounded: a longer text is read from its first 255 characters.
    std::strncpy(buf, str, kBufferSize - 1);
    // strncpy writes no terminator when the text has 255 characters or more; for a shorter one it
    // fills the rest with zeros.
    buf[kBufferSize - 1] = '\0';
    char* dot = std::strchr(buf, '.');
    if (dot != nullptr && static_cast<size_t>(dot - buf) <= kLastPointPosition) {
        // Keeps the point and seven digits and ends the text there, so whatever follows is not
        // read. With fewer decimals the cut falls on or behind the existing end and changes
        // nothing.
        dot[8] = '\0';
    }
    // The std:: is needed, because plain atof would find this function itself here. Text that does
    // not begin with a number gives 0.0.
    return std::atof(buf);
}

} // namespace netlib
