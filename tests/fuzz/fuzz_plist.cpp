// Property lists, XML, binary "bplist00" and old-style text: the reader, and the XML writer
// on whatever the reader made. Every tree read keeps the bounds the writer keeps (depth and
// count of values), and every tree read that the writer accepts must come back whole from
// what it wrote (maps have no order; a 4-byte real comes back as a double of the same value).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/netlib/PropertyList.h"
#include "tests/fuzz/FuzzSupport.h"

using netlib::Value;

namespace {

bool SameTree(const Value& a, const Value& b) {
    using Type = Value::Type;
    const bool realA = a.getType() == Type::FLOAT || a.getType() == Type::DOUBLE;
    const bool realB = b.getType() == Type::FLOAT || b.getType() == Type::DOUBLE;
    if (realA && realB) {
        const double x = a.getType() == Type::FLOAT ? double(a.asFloat()) : a.asDouble();
        const double y = b.getType() == Type::FLOAT ? double(b.asFloat()) : b.asDouble();
        return x == y || (std::isnan(x) && std::isnan(y));
    }
    if (a.getType() != b.getType()) return false;
    switch (a.getType()) {
    case Type::VECTOR: {
        const auto& x = a.asValueVector();
        const auto& y = b.asValueVector();
        if (x.size() != y.size()) return false;
        for (size_t i = 0; i < x.size(); ++i) {
            if (!SameTree(x[i], y[i])) return false;
        }
        return true;
    }
    case Type::MAP: {
        const auto& x = a.asValueMap();
        const auto& y = b.asValueMap();
        if (x.size() != y.size()) return false;
        for (const auto& [key, value] : x) {
            const auto it = y.find(key);
            if (it == y.end() || !SameTree(value, it->second)) return false;
        }
        return true;
    }
    case Type::STRING: return a.asString() == b.asString();
    case Type::BOOLEAN: return a.asBool() == b.asBool();
    case Type::NONE: return true;
    default: return a.asInt() == b.asInt();
    }
}

// The deepest value's depth (the root at 0) and the count of values, keys not counted.
void Measure(const Value& v, int depth, int* deepest, size_t* values) {
    *deepest = std::max(*deepest, depth);
    ++*values;
    if (v.getType() == Value::Type::VECTOR) {
        for (const Value& item : v.asValueVector()) Measure(item, depth + 1, deepest, values);
    } else if (v.getType() == Value::Type::MAP) {
        for (const auto& entry : v.asValueMap()) Measure(entry.second, depth + 1, deepest, values);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Value root;
    if (!netlib::plist::parse(reinterpret_cast<const char*>(data), size, &root)) {
        ZV_FUZZ_CHECK(root.getType() == Value::Type::NONE);
        return 0;
    }
    int deepest = 0;
    size_t values = 0;
    Measure(root, 0, &deepest, &values);
    ZV_FUZZ_CHECK(deepest <= netlib::plist::kMaxDepth);
    ZV_FUZZ_CHECK(values <= netlib::plist::kMaxValues);
    std::string xml;
    if (!netlib::plist::writeXml(root, &xml)) return 0;
    Value again;
    ZV_FUZZ_CHECK(netlib::plist::parse(xml.data(), xml.size(), &again));
    ZV_FUZZ_CHECK(SameTree(root, again));
    return 0;
}
