/*
 * Pins down the behaviour of netlib::Value: what each getter returns for each kind of held value,
 * and how construction, assignment, equality and description work. The conversion and equality
 * tests run tables of named cases, so a new rule there is usually a new row. The assignment tests
 * concentrate on ownership: copies must be deep, a moved-from Value becomes NONE, and a source may
 * live inside the very container that the assignment replaces. Several of those cases hold
 * references into a Value's own storage, so their order of statements matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "framework/netlib/Value.h"

using netlib::Value;
using netlib::ValueMap;
using netlib::ValueMapIntKey;
using netlib::ValueVector;

namespace {

// One row per held value: what every getter gives for it.
struct ConversionCase {
    const char* name;
    Value value;
    // In each row this equals the low eight bits of asInt. 300 is 256 + 44, so it gives 44, and -3
    // gives 253. The double 1e12 gives 255 because its int is first clamped to 2147483647, whose
    // low eight bits are all set.
    unsigned char asByte;
    int asInt;
    // Out-of-range sources differ by kind. Integers and numeric strings wrap, so "5000000000"
    // gives 5000000000 - 4294967296 = 705032704, while floats and doubles clamp, so 1e12 gives
    // 4294967295 and -2.5f gives 0.
    unsigned int asUnsignedInt;
    // The signedness of the source decides how it widens: Value(-1) stays -1, but
    // Value(4294967295u) stays 4294967295 although both hold the same 32 bits.
    long long asLong;
    unsigned long long asUnsignedLong;
    float asFloat;
    // Strings go through a parse that keeps seven decimals, so "1.123456789" is expected as
    // 1.1234567 here and as 1.1234567f in asFloat.
    double asDouble;
    // For strings the text decides, not the number: exactly "0" and "false" read false, while
    // "00", " 0", "False" and "abc" read true. NaN reads true because it does not compare equal to
    // zero. Containers read false even when they hold entries.
    bool asBool;
    // Floats print seven decimals and doubles sixteen, so 1.5f gives "1.5000000" and 2.0 gives
    // "2.0000000000000000". Byte 0 gives a string of length one that holds a zero byte, which is
    // why its row builds the text with a count.
    std::string asString;
};

// Builds the table anew on each call. The numeric suffixes and casts in the rows choose the Value
// constructor, so removing one changes the kind under test: Value(300LL) and Value(300) are
// separate rows.
std::vector<ConversionCase> conversionCases()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A separate float NaN lets the row hold a Value of the float kind; passing the double NaN
    // would test the double kind twice.
    const float fnan = std::numeric_limits<float>::quiet_NaN();
    return {
        {"none", Value(), 0, 0, 0u, 0, 0u, 0.0f, 0.0, false, ""},
        {"byte 65 is the letter A", Value(static_cast<unsigned char>(65)), 65, 65, 65u, 65, 65u, 65.0f, 65.0, true,
         "A"},
        {"byte 0", Value(static_cast<unsigned char>(0)), 0, 0, 0u, 0, 0u, 0.0f, 0.0, false, std::string(1, '\0')},
        {"long 300 keeps low bits", Value(300LL), 44, 300, 300u, 300, 300u, 300.0f, 300.0, true, "300"},
        {"long -1", Value(-1LL), 255, -1, 4294967295u, -1, 18446744073709551615ull, -1.0f, -1.0, true, "-1"},
        {"long 2^32+5", Value(4294967301LL), 5, 5, 5u, 4294967301LL, 4294967301ull, 4294967301.0f, 4294967301.0, true,
         "4294967301"},
        {"ulong max", Value(18446744073709551615ull), 255, -1, 4294967295u, -1, 18446744073709551615ull,
         18446744073709551615.0f, 18446744073709551615.0, true, "18446744073709551615"},
        {"integer 300", Value(300), 44, 300, 300u, 300, 300u, 300.0f, 300.0, true, "300"},
        {"integer -1 sign-extends", Value(-1), 255, -1, 4294967295u, -1, 18446744073709551615ull, -1.0f, -1.0, true,
         "-1"},
        {"unsigned max zero-extends", Value(4294967295u), 255, -1, 4294967295u, 4294967295LL, 4294967295ull,
         4294967295.0f, 4294967295.0, true, "4294967295"},
        {"float 1.5", Value(1.5f), 1, 1, 1u, 1, 1u, 1.5f, 1.5, true, "1.5000000"},
        {"float -2.5 to unsigned clamps to 0", Value(-2.5f), 254, -2, 0u, -2, 0u, -2.5f, -2.5, true, "-2.5000000"},
        {"float 0", Value(0.0f), 0, 0, 0u, 0, 0u, 0.0f, 0.0, false, "0.0000000"},
        {"float 3e9 clamps", Value(3e9f), 255, 2147483647, 3000000000u, 3000000000LL, 3000000000ull, 3e9f,
         static_cast<double>(3e9f), true, "3000000000.0000000"},
        {"float NaN converts to 0 and reads true", Value(fnan), 0, 0, 0u, 0, 0u, fnan, nan, true, "nan"},
        {"double 3.99 truncates", Value(3.99), 3, 3, 3u, 3, 3u, 3.99f, 3.99, true, "3.9900000000000002"},
        {"double -3.99 truncates", Value(-3.99), 253, -3, 0u, -3, 0u, -3.99f, -3.99, true, "-3.9900000000000002"},
        {"double 1e12 clamps to int", Value(1e12), 255, 2147483647, 4294967295u, 1000000000000LL, 1000000000000ull,
         1e12f, 1e12, true, "1000000000000.0000000000000000"},
        {"double -1e30 clamps low", Value(-1e30), 0, std::numeric_limits<int>::min(), 0u,
         std::numeric_limits<long long>::min(), 0u, -1e30f, -1e30, true,
         "-1000000000000000019884624838656.0000000000000000"},
        {"double 1e30 clamps high", Value(1e30), 255, 2147483647, 4294967295u, std::numeric_limits<long long>::max(),
         18446744073709551615ull, 1e30f, 1e30, true, "1000000000000000019884624838656.0000000000000000"},
        {"double 0.1", Value(0.1), 0, 0, 0u, 0, 0u, 0.1f, 0.1, true, "0.1000000000000000"},
        {"double 2.0", Value(2.0), 2, 2, 2u, 2, 2u, 2.0f, 2.0, true, "2.0000000000000000"},
        {"double NaN", Value(nan), 0, 0, 0u, 0, 0u, fnan, nan, true, "nan"},
        {"bool true", Value(true), 1, 1, 1u, 1, 1u, 1.0f, 1.0, true, "true"},
        {"bool false", Value(false), 0, 0, 0u, 0, 0u, 0.0f, 0.0, false, "false"},
        {"string 5000000000", Value("5000000000"), 0, 705032704, 705032704u, 5000000000LL, 5000000000ull, 5e9f, 5e9,
         true, "5000000000"},
        {"string 300", Value("300"), 44, 300, 300u, 300, 300u, 300.0f, 300.0, true, "300"},
        {"string with trailing text", Value("12abc"), 12, 12, 12u, 12, 12u, 12.0f, 12.0, true, "12abc"},
        {"string not a number", Value("abc"), 0, 0, 0u, 0, 0u, 0.0f, 0.0, true, "abc"},
        {"string 0 is false", Value("0"), 0, 0, 0u, 0, 0u, 0.0f, 0.0, false, "0"},
        {"string false is false", Value("false"), 0, 0, 0u, 0, 0u, 0.0f, 0.0, false, "false"},
        {"string False is true", Value("False"), 0, 0, 0u, 0, 0u, 0.0f, 0.0, true, "False"},
        {"string 00 is true", Value("00"), 0, 0, 0u, 0, 0u, 0.0f, 0.0, true, "00"},
        {"string blank 0 is true", Value(" 0"), 0, 0, 0u, 0, 0u, 0.0f, 0.0, true, " 0"},
        {"empty string is true", Value(""), 0, 0, 0u, 0, 0u, 0.0f, 0.0, true, ""},
        {"string -1 as unsigned", Value("-1"), 255, -1, 4294967295u, -1, 18446744073709551615ull, -1.0f, -1.0, true,
         "-1"},
        {"string 1.123456789 keeps seven decimals", Value("1.123456789"), 1, 1, 1u, 1, 1u, 1.1234567f, 1.1234567, true,
         "1.123456789"},
        {"vector", Value(ValueVector{Value(1)}), 0, 0, 0u, 0, 0u, 0.0f, 0.0, false, ""},
        {"map", Value(ValueMap{{"a", Value(1)}}), 0, 0, 0u, 0, 0u, 0.0f, 0.0, false, ""},
        {"int key map", Value(ValueMapIntKey{{1, Value(1)}}), 0, 0, 0u, 0, 0u, 0.0f, 0.0, false, ""},
    };
}

// Compares exactly, without a tolerance. Float arguments widen to double without loss, so two
// floats match here only if they matched as floats.
void expectSameFloat(double expected, double actual, const char* what, const char* name)
{
    // NaN is unequal to itself, so EXPECT_EQ would fail even on the right result.
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << name << ": " << what;
    } else {
        EXPECT_EQ(expected, actual) << name << ": " << what;
    }
}

} // namespace

TEST(ValueConversion, EveryGetterForEveryKind)
{
    for (const ConversionCase& c : conversionCases()) {
        // Adds the row's name to a failure of the plain EXPECT_EQ lines, which otherwise show only
        // the two values.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.asByte, c.value.asByte());
        EXPECT_EQ(c.asInt, c.value.asInt());
        EXPECT_EQ(c.asUnsignedInt, c.value.asUnsignedInt());
        EXPECT_EQ(c.asLong, c.value.asLong());
        EXPECT_EQ(c.asUnsignedLong, c.value.asUnsignedLong());
        expectSameFloat(c.asFloat, c.value.asFloat(), "asFloat", c.name);
        expectSameFloat(c.asDouble, c.value.asDouble(), "asDouble", c.name);
        EXPECT_EQ(c.asBool, c.value.asBool());
        EXPECT_EQ(c.asString, c.value.asString());
    }
}

TEST(ValueConversion, AtofCutsAfterSevenDecimalsAndIsBounded)
{
    EXPECT_EQ(0.0, netlib::utils::atof(nullptr));
    // The surplus digits are cut, not rounded: rounding to seven decimals would give 0.1234568.
    EXPECT_DOUBLE_EQ(0.1234567, netlib::utils::atof("0.123456789"));
    EXPECT_DOUBLE_EQ(-2.5, netlib::utils::atof("-2.5"));
    EXPECT_DOUBLE_EQ(42.0, netlib::utils::atof("42"));

    // A text longer than the 256-byte work buffer reads from its first 255 characters.
    std::string longDigits(300, '1');
    double v = netlib::utils::atof(longDigits.c_str());
    // The expected value comes from 255 digits because the last byte of the 256-byte buffer is
    // needed for the terminating zero.
    EXPECT_DOUBLE_EQ(std::atof(std::string(255, '1').c_str()), v);

    // A point beyond position 247 is not cut (there is no room for seven decimals after it).
    std::string late(250, '0');
    late += ".123456789";
    // The point is at index 250, so seven decimals would end at index 257, past the buffer. What
    // remains is the first 255 characters: 250 zeros and ".1234", which read as 0.1234.
    EXPECT_DOUBLE_EQ(std::atof(late.substr(0, 255).c_str()), netlib::utils::atof(late.c_str()));
}

TEST(ValueConstruction, NullTextGivesEmptyString)
{
    // The cast selects the const char* constructor. Null text still makes a STRING, not a NONE.
    Value fromNull(static_cast<const char*>(nullptr));
    EXPECT_EQ(Value::Type::STRING, fromNull.getType());
    EXPECT_EQ("", fromNull.asString());

    Value assigned(5);
    // Assignment follows the same rule, and the kind changes from INTEGER to STRING.
    assigned = static_cast<const char*>(nullptr);
    EXPECT_EQ(Value::Type::STRING, assigned.getType());
    EXPECT_EQ("", assigned.asString());
}

// Fixes the numbers behind the enumerators. The other tests use the names alone, so they would
// still pass if the enum were reordered.
TEST(ValueConstruction, KindsNumbered)
{
    EXPECT_EQ(0, static_cast<int>(Value::Type::NONE));
    EXPECT_EQ(4, static_cast<int>(Value::Type::INTEGER));
    EXPECT_EQ(9, static_cast<int>(Value::Type::STRING));
    EXPECT_EQ(12, static_cast<int>(Value::Type::INT_KEY_MAP));
    // The shared null objects must stay empty, since a change to one would be seen by everything
    // that refers to it.
    EXPECT_EQ(Value::Type::NONE, Value::Null.getType());
    EXPECT_TRUE(netlib::ValueVectorNull.empty());
    EXPECT_TRUE(netlib::ValueMapNull.empty());
    EXPECT_TRUE(netlib::ValueMapIntKeyNull.empty());
}

TEST(ValueAssignment, MoveLeavesSourceNone)
{
    Value source("text");
    Value target(std::move(source));
    // Reading the source after the move is deliberate: it is defined to be NONE, which converts to
    // an empty text, rather than to be left in an unspecified state.
    EXPECT_EQ(Value::Type::NONE, source.getType());
    EXPECT_EQ("", source.asString());
    EXPECT_EQ("text", target.asString());

    Value other(3);
    other = std::move(target);
    EXPECT_EQ("text", other.asString());
    EXPECT_EQ(Value::Type::NONE, target.getType());
}

TEST(ValueAssignment, CopyIsDeepAndReplacesContainerKind)
{
    Value map(ValueMap{{"k", Value(1)}});
    ValueVector inner{Value(1), Value("x")};
    Value vec(ValueVector{Value(inner), Value(2.0)});

    // The destination holds a map and the source a vector, so the assignment has to dispose of one
    // container kind and create the other.
    map = vec;
    ASSERT_EQ(Value::Type::VECTOR, map.getType());
    EXPECT_TRUE(map == vec);
    // Changing the copy leaves the original alone: nested Values were copied, not shared.
    map.asValueVector()[0].asValueVector()[1] = "changed";
    EXPECT_EQ("x", vec.asValueVector()[0].asValueVector()[1].asString());

    Value self(ValueMap{{"a", Value(1)}});
    const Value& alias = self;
    // Copies an object onto itself through a reference. An assignment that released its map before
    // reading the source would lose the entry "a".
    self = alias;
    EXPECT_EQ(1, self.asValueMap().at("a").asInt());
    // A self-move keeps the value, as an exception to the rule that a moved-from Value becomes
    // NONE.
    self = std::move(self);
    EXPECT_EQ(1, self.asValueMap().at("a").asInt());

    // Assigning a Value's own container to it changes nothing.
    self = self.asValueMap();
    EXPECT_EQ(1u, self.asValueMap().size());
}

TEST(ValueAssignment, SourceNestedInTheDestination)
{
    // Descending into stored data assigns a part of a Value to that Value: the part must be
    // read before the container holding it is released (ASan checks every case).
    Value root(ValueMap{{"sub", Value(ValueVector{Value(1), Value("x")})}});
    // at() returns a reference into root's own map, so releasing that map first would destroy the
    // source. The kind also changes from map to vector.
    root = root.asValueMap().at("sub");
    ASSERT_EQ(Value::Type::VECTOR, root.getType());
    ASSERT_EQ(2u, root.asValueVector().size());
    EXPECT_EQ("x", root.asValueVector()[1].asString());

    // The same kind: the container keeps its identity, so a reference taken before stays good.
    Value vec(ValueVector{Value(ValueVector{Value(7), Value(8)}), Value(2)});
    ValueVector& held = vec.asValueVector();
    // Source and destination are both vectors here, and element 0 lives in the vector that is
    // being overwritten.
    vec = vec.asValueVector()[0];
    ASSERT_EQ(2u, held.size());
    EXPECT_EQ(7, held[0].asInt());
    // The address check shows that the contents were replaced inside the existing vector object; a
    // new vector would leave held dangling.
    EXPECT_EQ(&held, &vec.asValueVector());

    Value maps(ValueMap{{"inner", Value(ValueMap{{"a", Value(1)}})}});
    // Gives the inner map a setting that differs from the standard default of 1.0, so the later
    // check can tell that it travelled with the contents.
    maps.asValueMap().at("inner").asValueMap().max_load_factor(3.0f);
    maps = maps.asValueMap().at("inner");
    EXPECT_EQ(1, maps.asValueMap().at("a").asInt());
    EXPECT_EQ(3.0f, maps.asValueMap().max_load_factor());

    Value intKeys(ValueMapIntKey{{1, Value(ValueMapIntKey{{2, Value("two")}})}});
    intKeys = intKeys.asIntKeyMap().at(1);
    EXPECT_EQ("two", intKeys.asIntKeyMap().at(2).asString());

    // Moves of a nested Value, of the same kind and of another.
    Value moved(ValueVector{Value(ValueMap{{"k", Value(5)}})});
    moved = std::move(moved.asValueVector()[0]);
    EXPECT_EQ(5, moved.asValueMap().at("k").asInt());
    Value movedSame(ValueVector{Value(ValueVector{Value(6)})});
    // The moved element belongs to the vector that receives it, so its contents must be taken out
    // before the old elements are destroyed.
    movedSame = std::move(movedSame.asValueVector()[0]);
    EXPECT_EQ(6, movedSame.asValueVector().at(0).asInt());

    // Raw containers nested in the destination, by copy and by move.
    Value fromMap(ValueMap{{"list", Value(ValueVector{Value(3)})}});
    fromMap = fromMap.asValueMap().at("list").asValueVector();
    EXPECT_EQ(3, fromMap.asValueVector().at(0).asInt());
    Value fromVector(ValueVector{Value(ValueVector{Value(4)})});
    fromVector = std::move(fromVector.asValueVector()[0].asValueVector());
    EXPECT_EQ(4, fromVector.asValueVector().at(0).asInt());
    Value mapFromVector(ValueVector{Value(ValueMap{{"m", Value(9)}})});
    mapFromVector = mapFromVector.asValueVector()[0].asValueMap();
    EXPECT_EQ(9, mapFromVector.asValueMap().at("m").asInt());
    Value intFromMap(ValueMap{{"i", Value(ValueMapIntKey{{1, Value(1)}})}});
    intFromMap = std::move(intFromMap.asValueMap().at("i").asIntKeyMap());
    EXPECT_EQ(1, intFromMap.asIntKeyMap().at(1).asInt());

    // A key of the Value's own map, as a text.
    Value keyed(ValueMap{{"the key", Value(1)}});
    // The key is a string owned by the map that this assignment releases, so its text must be
    // secured first.
    keyed = keyed.asValueMap().begin()->first;
    EXPECT_EQ("the key", keyed.asString());
    Value keyedC(ValueMap{{"c key", Value(1)}});
    // Here the source is a bare pointer into the key's buffer, with no string object to move from
    // or copy later.
    keyedC = keyedC.asValueMap().begin()->first.c_str();
    EXPECT_EQ("c key", keyedC.asString());
}

TEST(ValueAssignment, ScalarAssignmentChangesKind)
{
    Value v("text");
    v = 7;
    EXPECT_EQ(Value::Type::INTEGER, v.getType());
    v = 2.5f;
    EXPECT_EQ(Value::Type::FLOAT, v.getType());
    v = static_cast<unsigned char>(9);
    EXPECT_EQ(Value::Type::BYTE, v.getType());
    v = true;
    EXPECT_EQ(Value::Type::BOOLEAN, v.getType());
    ValueVector vec{Value(1)};
    v = std::move(vec);
    EXPECT_EQ(Value::Type::VECTOR, v.getType());
    // The raw vector is emptied by the move, which shows that its contents were taken over and not
    // copied.
    EXPECT_TRUE(vec.empty());
    v.clear();
    EXPECT_EQ(Value::Type::NONE, v.getType());
}

TEST(ValueEquality, Rules)
{
    struct Case {
        const char* name;
        Value left;
        Value right;
        bool equal;
    };
    // Both epsilon rows differ by exactly one machine epsilon, since 1.0000001f is stored as 1 +
    // 2^-23, so the limit itself counts as equal. 1.000001f lies about eight such steps away and
    // is unequal.
    const Case cases[] = {
        {"none equals none", Value(), Value(), true},
        {"long 7 equals long 7", Value(7LL), Value(7LL), true},
        {"long 7 is not integer 7", Value(7LL), Value(7), false},
        {"float within epsilon", Value(1.0f), Value(1.0000001f), true},
        {"float beyond epsilon", Value(1.0f), Value(1.000001f), false},
        {"double within epsilon", Value(1.0), Value(1.0 + 2.220446049250313e-16), true},
        {"double beyond epsilon", Value(1.0), Value(1.000001), false},
        {"NaN never equal", Value(std::nan("")), Value(std::nan("")), false},
        {"strings bytewise", Value("ab"), Value("ab"), true},
        {"strings differ", Value("ab"), Value("abc"), false},
        {"vectors elementwise", Value(ValueVector{Value(1), Value("x")}), Value(ValueVector{Value(1), Value("x")}),
         true},
        {"vectors of different size", Value(ValueVector{Value(1)}), Value(ValueVector{Value(1), Value(1)}), false},
        // Map sizes are not compared: a left map whose entries all occur on the right is
        // equal to it, and the reverse is not.
        {"map subset on the left", Value(ValueMap{{"a", Value(1)}}), Value(ValueMap{{"a", Value(1)}, {"b", Value(2)}}),
         true},
        {"map superset on the left", Value(ValueMap{{"a", Value(1)}, {"b", Value(2)}}),
         Value(ValueMap{{"a", Value(1)}}), false},
        {"map value differs", Value(ValueMap{{"a", Value(1)}}), Value(ValueMap{{"a", Value(2)}}), false},
        {"int key map subset", Value(ValueMapIntKey{{1, Value(1)}}),
         Value(ValueMapIntKey{{1, Value(1)}, {2, Value(2)}}), true},
        {"int key map missing key", Value(ValueMapIntKey{{3, Value(1)}}), Value(ValueMapIntKey{{1, Value(1)}}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.equal, c.left == c.right);
        // Checks != separately, so that the two operators cannot drift apart.
        EXPECT_EQ(!c.equal, c.left != c.right);
    }
    // The table compares two distinct NaN objects. Comparing one object with itself must succeed,
    // so identity has to be tested before the contents.
    Value nan(std::nan(""));
    EXPECT_TRUE(nan == nan) << "the same object is equal to itself";
}

TEST(ValueDescription, Layout)
{
    // An empty text between the opening and the closing line break leaves just the two breaks.
    EXPECT_EQ("\n\n", Value().getDescription());
    EXPECT_EQ("\n[\n\t0: 1\n\t1: x\n]\n", Value(ValueVector{Value(1), Value("x")}).getDescription());
    EXPECT_EQ("\n{\n\ta: 1\n}\n", Value(ValueMap{{"a", Value(1)}}).getDescription());
    EXPECT_EQ("\n{\n\t7: true\n}\n", Value(ValueMapIntKey{{7, Value(true)}}).getDescription());
    // A nested container starts on a new line and is indented by its depth.
    EXPECT_EQ("\n[\n\t0: \n\t[\n\t\t0: 2\n\t]\n]\n", Value(ValueVector{Value(ValueVector{Value(2)})}).getDescription());
}
