#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "framework/netlib/FileUtils.h"
#include "framework/netlib/FileUtils_apple.h"
#include "framework/netlib/PropertyList.h"
#include "tests/framework/netlib/FileUtilsTestSupport.h"

using namespace netlib;

namespace {

class PropertyListTest : public fileutilstest::FileUtilsFixture {
protected:
    ValueMap fromText(const std::string& text)
    {
        return fu->getValueMapFromData(text.data(), static_cast<int>(text.size()));
    }

    zvtest::TempDir scratch;
};

std::string xmlPlist(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>\n";
}

// A number as `width` big-endian bytes.
std::string bigEndian(uint64_t v, int width)
{
    std::string out;
    for (int shift = 8 * (width - 1); shift >= 0; shift -= 8) {
        out += static_cast<char>((v >> shift) & 0xff);
    }
    return out;
}

// A binary property list from its objects (each already encoded, with references of
// refSize bytes), the first object at the top; one-byte references and two-byte offsets
// unless said otherwise.
std::string binaryPlist(const std::vector<std::string>& objects, uint64_t top = 0, int offsetSize = 2, int refSize = 1)
{
    std::string out = "bplist00";
    std::vector<size_t> offsets;
    for (const auto& object : objects) {
        offsets.push_back(out.size());
        out += object;
    }
    const size_t table = out.size();
    for (size_t offset : offsets) {
        out += bigEndian(offset, offsetSize);
    }
    std::string trailer(32, '\0');
    trailer[6] = static_cast<char>(offsetSize);
    trailer[7] = static_cast<char>(refSize);
    auto put64 = [&](size_t at, uint64_t v) {
        for (int i = 7; i >= 0; --i) {
            trailer[at + static_cast<size_t>(i)] = static_cast<char>(v & 0xff);
            v >>= 8;
        }
    };
    put64(8, objects.size());
    put64(16, top);
    put64(24, table);
    return out + trailer;
}

std::string bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int b : list) {
        s += static_cast<char>(b);
    }
    return s;
}

} // namespace

TEST_F(PropertyListTest, MapsRoundTripWithThePlatformsTypes)
{
    ValueMap inner;
    inner["gone"] = Value();
    inner["list"] = Value(ValueVector{Value(1), Value(), Value("two")});
    ValueMap map;
    map["byte"] = Value(static_cast<unsigned char>(200));
    map["int"] = Value(-7);
    map["unsigned"] = Value(4000000000u);
    map["float"] = Value(1.5f);
    map["double"] = Value(0.1);
    map["bool"] = Value(true);
    map["text"] = Value("a <b> & \"c\" \xc3\xa9");
    map["empty text"] = Value("");
    map["none"] = Value();
    map["inner"] = Value(inner);
    map["empty map"] = Value(ValueMap());

    const std::string path = documents / "round.plist";
    ASSERT_TRUE(fu->writeValueMapToFile(map, path));
    // Entries holding nothing left the caller's map too, at every depth.
    EXPECT_EQ(map.count("none"), 0u);
    EXPECT_EQ(map.at("inner").asValueMap().count("gone"), 0u);
    EXPECT_EQ(map.at("inner").asValueMap().at("list").asValueVector().size(), 2u);

    const ValueMap back = fu->getValueMapFromFile(path);
    const struct {
        const char* key;
        Value::Type type;
        std::string text;
    } cases[] = {
        {"byte", Value::Type::INTEGER, "200"},
        {"int", Value::Type::INTEGER, "-7"},
        {"unsigned", Value::Type::INTEGER, "-294967296"},
        {"float", Value::Type::DOUBLE, "1.5000000000000000"},
        {"double", Value::Type::DOUBLE, "0.1000000000000000"},
        {"bool", Value::Type::BOOLEAN, "true"},
        {"text", Value::Type::STRING, "a <b> & \"c\" \xc3\xa9"},
        {"empty text", Value::Type::STRING, ""},
    };
    EXPECT_EQ(back.size(), 10u);
    for (const auto& c : cases) {
        ASSERT_EQ(back.count(c.key), 1u) << c.key;
        EXPECT_EQ(back.at(c.key).getType(), c.type) << c.key;
        EXPECT_EQ(back.at(c.key).asString(), c.text) << c.key;
    }
    EXPECT_EQ(back.at("double").asDouble(), 0.1);
    const ValueVector& list = back.at("inner").asValueMap().at("list").asValueVector();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].asString(), "two");
    EXPECT_TRUE(back.at("empty map").asValueMap().empty());

    // writeToFile is the same writer.
    ValueMap small;
    small["k"] = Value(1);
    EXPECT_TRUE(fu->writeToFile(small, documents / "small.plist"));
    EXPECT_EQ(fu->getValueMapFromFile(documents / "small.plist").at("k").asInt(), 1);
}

TEST_F(PropertyListTest, TreesAPropertyListCannotHoldAreRefused)
{
    const std::string path = documents / "refused.plist";
    const struct {
        const char* name;
        Value value;
    } cases[] = {
        {"a 64-bit integer", Value(static_cast<long long>(5))},
        {"an unsigned 64-bit integer", Value(static_cast<unsigned long long>(5))},
        {"an integer-keyed map", Value(ValueMapIntKey{{1, Value(1)}})},
        {"a nested 64-bit integer", Value(ValueVector{Value(ValueMap{{"x", Value(static_cast<long long>(1))}})})},
        {"text that is not UTF-8", Value("\xff\xfe")},
    };
    for (const auto& c : cases) {
        ValueMap map{{"entry", c.value}};
        EXPECT_FALSE(fu->writeValueMapToFile(map, path)) << c.name;
        EXPECT_FALSE(fu->isFileExist(path)) << c.name;
    }
    ValueMap badKey{{"\xc0\x80", Value(1)}};
    EXPECT_FALSE(fu->writeValueMapToFile(badKey, path));
    EXPECT_FALSE(fu->writeValueVectorToFile(ValueVector{Value(1), Value()}, path));
    EXPECT_TRUE(fu->writeValueVectorToFile(ValueVector{Value(1), Value("x")}, path));
    EXPECT_EQ(fu->getValueVectorFromFile(path).size(), 2u);
}

// XML has no form for most control characters (not even as references): text holding one
// is refused rather than written into a file that no longer parses. Tab, line feed and
// carriage return are kept exactly, the carriage return as a reference so it reads back.
TEST_F(PropertyListTest, TextXmlCannotCarryIsRefusedAndTheRestRoundTrips)
{
    const std::string path = documents / "control.plist";
    const struct {
        const char* name;
        std::string text;
    } refused[] = {
        {"NUL", std::string("a\0b", 3)}, {"start of heading", "a\x01"}, {"vertical tab", "\x0b"},
        {"unit separator", "x\x1fy"},    {"U+FFFE", "a\xef\xbf\xbe"},   {"U+FFFF", "\xef\xbf\xbf"},
    };
    for (const auto& c : refused) {
        EXPECT_FALSE(fu->writeValueMapToFile(ValueMap{{"entry", Value(c.text)}}, path)) << c.name;
        EXPECT_FALSE(fu->writeValueMapToFile(ValueMap{{c.text, Value(1)}}, path)) << c.name << " in a key";
        EXPECT_FALSE(fu->writeValueVectorToFile(ValueVector{Value(ValueVector{Value(c.text)})}, path)) << c.name;
        EXPECT_FALSE(fu->isFileExist(path)) << c.name;
    }
    const std::string kept = "tab\there\nline\rreturn\r\nboth \x7f \xef\xbf\xbd \xef\xbf\xbd";
    ASSERT_TRUE(fu->writeValueMapToFile(ValueMap{{"text", Value(kept)}, {"key\r\n", Value(kept)}}, path));
    const ValueMap back = fu->getValueMapFromFile(path);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back.at("text").asString(), kept);
    EXPECT_EQ(back.at("key\r\n").asString(), kept);
}

TEST_F(PropertyListTest, WhitespaceOnlyStringsAndKeysRoundTrip)
{
    const std::string path = documents / "blank.plist";
    const ValueMap map{{" ", Value(" ")},
                       {"\t", Value("\t")},
                       {"", Value("")},
                       {"a", Value(" \t\n ")},
                       {"list", Value(ValueVector{Value(" "), Value("\t"), Value(" x ")})}};
    ASSERT_TRUE(fu->writeValueMapToFile(map, path));
    const ValueMap back = fu->getValueMapFromFile(path);
    ASSERT_EQ(back.size(), map.size());
    EXPECT_EQ(back.at(" ").asString(), " ");
    EXPECT_EQ(back.at("\t").asString(), "\t");
    EXPECT_EQ(back.at("").asString(), "");
    EXPECT_EQ(back.at("a").asString(), " \t\n ");
    const ValueVector& list = back.at("list").asValueVector();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].asString(), " ");
    EXPECT_EQ(list[1].asString(), "\t");
    EXPECT_EQ(list[2].asString(), " x ");

    // Written by hand: literal line ends fold as XML folds them; a comment or CDATA that
    // looks like a string is left as it is.
    const ValueMap hand =
        fromText(xmlPlist("<dict><key> </key><string>\r\n</string><key>\t</key><string>"
                          "<![CDATA[<string> </string>]]></string><!-- <key> </key> --></dict>"));
    ASSERT_EQ(hand.size(), 2u);
    EXPECT_EQ(hand.at(" ").asString(), "\n");
    EXPECT_EQ(hand.at("\t").asString(), "<string> </string>");
}

TEST_F(PropertyListTest, XmlFilesReadByTheirRootAndObjects)
{
    const std::string root = xmlPlist(
        "<dict><key>date</key><date>2020-01-01T00:00:00Z</date><key>data</key><data>AAEC</data>"
        "<key>big</key><integer>4294967298</integer><key>neg</key><integer>-3</integer>"
        "<key>real</key><real>2.5</real><key>no</key><false/><key>dup</key><integer>1</integer>"
        "<key>dup</key><integer>2</integer><key>arr</key><array><string>x</string><array/></array></dict>");
    const ValueMap map = fromText(root);
    ASSERT_EQ(map.size(), 8u);
    EXPECT_EQ(map.at("date").getType(), Value::Type::NONE);
    EXPECT_EQ(map.at("data").getType(), Value::Type::NONE);
    EXPECT_EQ(map.at("big").getType(), Value::Type::INTEGER);
    EXPECT_EQ(map.at("big").asInt(), 2);
    EXPECT_EQ(map.at("neg").asInt(), -3);
    EXPECT_EQ(map.at("real").getType(), Value::Type::DOUBLE);
    EXPECT_EQ(map.at("no").getType(), Value::Type::BOOLEAN);
    EXPECT_EQ(map.at("dup").asInt(), 2);
    EXPECT_EQ(map.at("arr").asValueVector().size(), 2u);

    const struct {
        const char* name;
        std::string text;
    } broken[] = {
        {"a root array", xmlPlist("<array><integer>1</integer></array>")},
        {"a key without its value", xmlPlist("<dict><key>a</key></dict>")},
        {"a value without its key", xmlPlist("<dict><integer>1</integer></dict>")},
        {"an integer that is not one", xmlPlist("<dict><key>a</key><integer>1x</integer></dict>")},
        {"an unknown element", xmlPlist("<dict><key>a</key><blob/></dict>")},
        {"unclosed XML", "<plist><dict><key>a</key>"},
        {"not XML at all", "\x01\x02garbage"},
        {"an empty plist element", "<plist></plist>"},
        // Text beside the one root is no part of any property list, wherever it stands.
        {"text before the root", "x<dict><key>a</key><string>b</string></dict>"},
        {"text between roots", "<dict><key>a</key><string>b</string></dict>y<dict/>"},
        {"a second root", "<dict><key>a</key><string>b</string></dict><dict/>"},
        {"a CDATA section beside the root", "<![CDATA[x]]><dict><key>a</key><string>b</string></dict>"},
        {"text in the plist element", xmlPlist("x<dict><key>a</key><string>b</string></dict>")},
        {"two objects in the plist element", xmlPlist("<dict><key>a</key><string>b</string></dict><dict/>")},
        {"text between a dictionary's elements", xmlPlist("<dict><key>a</key>x<string>b</string></dict>")},
        {"text between an array's elements", xmlPlist("<dict><key>a</key><array>x<true/></array></dict>")},
        // An old-style list whose comment holds XML is that list (here no dictionary).
        {"an old-style list ending in a comment", "( a, b ) // <dict><key>a</key><string>b</string></dict>"},
    };
    for (const auto& b : broken) {
        EXPECT_TRUE(fromText(b.text).empty()) << b.name;
    }
    for (const std::string text : {"x<true/>", "<true/>y<false/>", "<plist> x <true/></plist>"}) {
        Value parsed(7);
        EXPECT_FALSE(plist::parse(text.data(), text.size(), &parsed)) << text;
        EXPECT_EQ(parsed.getType(), Value::Type::NONE) << text;
    }
    EXPECT_TRUE(fu->getValueMapFromData(nullptr, 0).empty());

    bundle.Write("list.plist", xmlPlist("<array><integer>1</integer><date>2020-01-01T00:00:00Z</date></array>"));
    const ValueVector list = fu->getValueVectorFromFile("list.plist");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].getType(), Value::Type::NONE);
    bundle.Write("map.plist", xmlPlist("<dict/>"));
    EXPECT_TRUE(fu->getValueVectorFromFile("map.plist").empty());
    EXPECT_TRUE(fu->getValueVectorFromFile("missing.plist").empty());
    EXPECT_TRUE(fu->getValueMapFromFile("missing.plist").empty());
}

TEST_F(PropertyListTest, BinaryFilesFromAnIndependentWriter)
{
    const std::string path = documents / "binary.plist";
    ASSERT_TRUE(runPython(scratch, R"(
import sys, plistlib, datetime
value = {'text': 'hello', 'wide': 'caf\u00e9 \u65e5\u672c', 'int': 42, 'big': 2**33 + 5, 'neg': -9,
         'real': 0.25, 'yes': True, 'list': [1, 'two', [3]], 'inner': {'k': 'v'},
         'when': datetime.datetime(2020, 1, 2), 'blob': b'\x00\x01'}
with open(sys.argv[1], 'wb') as f:
    plistlib.dump(value, f, fmt=plistlib.FMT_BINARY)
)",
                          path));
    const ValueMap map = fu->getValueMapFromFile(path);
    ASSERT_EQ(map.size(), 11u);
    EXPECT_EQ(map.at("text").asString(), "hello");
    EXPECT_EQ(map.at("wide").asString(), "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac");
    EXPECT_EQ(map.at("int").asInt(), 42);
    EXPECT_EQ(map.at("big").asInt(), 5);
    EXPECT_EQ(map.at("neg").asInt(), -9);
    EXPECT_EQ(map.at("real").getType(), Value::Type::DOUBLE);
    EXPECT_EQ(map.at("real").asDouble(), 0.25);
    EXPECT_TRUE(map.at("yes").asBool());
    EXPECT_EQ(map.at("list").asValueVector().size(), 3u);
    EXPECT_EQ(map.at("inner").asValueMap().at("k").asString(), "v");
    EXPECT_EQ(map.at("when").getType(), Value::Type::NONE);
    EXPECT_EQ(map.at("blob").getType(), Value::Type::NONE);

    // Every cut of the file fails cleanly or, past the end, reads whole.
    const std::string whole = zvtest::TempDir::Read(path);
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        EXPECT_TRUE(fromText(whole.substr(0, cut)).empty()) << "cut at " << cut;
    }
}

TEST_F(PropertyListTest, DamagedBinaryFilesFailCleanly)
{
    // A 4-byte real reads as a float.
    const std::string single = binaryPlist({bytes({0xD1, 1, 2}), bytes({0x51, 'f'}), bytes({0x22, 0x3f, 0xc0, 0, 0})});
    const ValueMap map = fromText(single);
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map.at("f").getType(), Value::Type::FLOAT);
    EXPECT_EQ(map.at("f").asFloat(), 1.5f);

    // Doubling at every level: two references to the next array, forty levels deep.
    std::vector<std::string> doubling;
    for (int i = 0; i < 40; ++i) {
        doubling.push_back(bytes({0xA2, i + 1, i + 1}));
    }
    doubling.push_back(bytes({0x10, 7}));
    const struct {
        const char* name;
        std::string file;
    } cases[] = {
        {"a dictionary that holds itself", binaryPlist({bytes({0xD1, 1, 0}), bytes({0x51, 'a'})})},
        {"an array that holds itself", binaryPlist({bytes({0xD1, 1, 2}), bytes({0x51, 'a'}), bytes({0xA1, 2})})},
        {"a reference past the objects", binaryPlist({bytes({0xD1, 1, 9}), bytes({0x51, 'a'})})},
        {"a key that is not text", binaryPlist({bytes({0xD1, 1, 1}), bytes({0x10, 1})})},
        {"a string longer than the file", binaryPlist({bytes({0xD1, 1, 1}), bytes({0x5F, 0x10, 0xff})})},
        {"a count marker that is no integer", binaryPlist({bytes({0xDF, 0x51, 'a'})})},
        {"an unknown marker", binaryPlist({bytes({0xD1, 1, 2}), bytes({0x51, 'a'}), bytes({0x70})})},
        {"a top object past the objects", binaryPlist({bytes({0xD0})}, 5)},
        {"billions of values from a few bytes", binaryPlist([&] {
             std::vector<std::string> objects{bytes({0xD1, 1, 2}), bytes({0x51, 'a'})};
             for (const auto& o : doubling) {
                 std::string shifted = o;
                 if (shifted[0] == static_cast<char>(0xA2)) {
                     shifted[1] = static_cast<char>(shifted[1] + 2);
                     shifted[2] = static_cast<char>(shifted[2] + 2);
                 }
                 objects.push_back(shifted);
             }
             return objects;
         }())},
        {"only the header", "bplist00"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(fromText(c.file).empty()) << c.name;
    }
    // One 5,000-byte string behind 200 x 200 references: 40,000 copies, 200 MB from a file
    // of 5 KB. Refused by the bytes built, long before the count of values is reached.
    std::vector<std::string> fanOut{bytes({0xD1, 1, 2}), bytes({0x51, 'a'}), std::string(1, '\xA0'),
                                    std::string(1, '\xA0'), bytes({0x5F, 0x11, 0x13, 0x88}) + std::string(5000, 's')};
    for (int level : {2, 3}) {
        fanOut[static_cast<size_t>(level)] += bytes({0x10, 200});
        fanOut[static_cast<size_t>(level)][0] = static_cast<char>(0xAF);
        fanOut[static_cast<size_t>(level)] += std::string(200, static_cast<char>(level + 1));
    }
    EXPECT_TRUE(fromText(binaryPlist(fanOut)).empty());
    // Shared objects within the bound still read whole: 20 x 20 copies make 2 MB.
    for (int level : {2, 3}) {
        fanOut[static_cast<size_t>(level)] = bytes({0xAF, 0x10, 20}) + std::string(20, static_cast<char>(level + 1));
    }
    const ValueMap shared = fromText(binaryPlist(fanOut));
    ASSERT_EQ(shared.count("a"), 1u);
    const ValueVector& outer = shared.at("a").asValueVector();
    ASSERT_EQ(outer.size(), 20u);
    ASSERT_EQ(outer[19].asValueVector().size(), 20u);
    EXPECT_EQ(outer[19].asValueVector()[19].asString(), std::string(5000, 's'));

    // The offset table pointing into the trailer is refused too.
    std::string badTable = single;
    badTable[badTable.size() - 1] = static_cast<char>(0xff);
    EXPECT_TRUE(fromText(badTable).empty());
}

namespace {

// Lists at a bound of the reader, in each form it takes and as a tree: a dictionary whose "k"
// holds arrays nested down to one leaf at the given depth (the root is at depth 0), a chain
// of dictionaries whose innermost entry is a strings file's key alone, an array of empty
// strings that makes the list the given number of values, or a strings file (entries without
// braces) that does.
enum class Form { Xml, Binary, Text, TextKeyAlone, TextWithoutBraces };

std::string deepList(Form form, int depth)
{
    const size_t arrays = static_cast<size_t>(depth - 1);
    std::string out;
    switch (form) {
    case Form::Xml:
        out = "<dict><key>k</key>";
        for (size_t i = 0; i < arrays; ++i) out += "<array>";
        out += "<string>leaf</string>";
        for (size_t i = 0; i < arrays; ++i) out += "</array>";
        return xmlPlist(out + "</dict>");
    case Form::Text:
        return "{ k = " + std::string(arrays, '(') + "leaf" + std::string(arrays, ')') + "; }";
    case Form::TextWithoutBraces:
        return "k = " + std::string(arrays, '(') + "leaf" + std::string(arrays, ')') + ";";
    case Form::TextKeyAlone:
        for (size_t i = 0; i < arrays; ++i) out += "{ k = ";
        out += "{ leaf; }";
        for (size_t i = 0; i < arrays; ++i) out += "; }";
        return out;
    case Form::Binary: {
        std::vector<std::string> objects{bytes({0xD1, 1, 2}), bytes({0x51, 'k'})};
        for (size_t i = 0; i < arrays; ++i) objects.push_back(bytes({0xA1, static_cast<int>(objects.size()) + 1}));
        objects.push_back(bytes({0x54, 'l', 'e', 'a', 'f'}));
        return binaryPlist(objects);
    }
    }
    return out;
}

Value deepTree(Form form, int depth)
{
    if (form == Form::TextKeyAlone) {
        Value v(ValueMap{{"leaf", Value("leaf")}});
        for (int i = 1; i < depth; ++i) v = Value(ValueMap{{"k", v}});
        return v;
    }
    Value v("leaf");
    for (int i = 1; i < depth; ++i) v = Value(ValueVector{v});
    return Value(ValueMap{{"k", v}});
}

std::string entryKey(size_t i)
{
    char key[16];
    std::snprintf(key, sizeof key, "k%zx", i);
    return key;
}

// "k" holds values - 2 empty strings: the root, the array and the strings make the count.
// A strings file holds values - 1 entries instead: the root and its entries make it. Each
// is laid out as its writers lay it out, one value a line, and the binary one holds each
// string as an object of its own: a list that stands for more than its bytes is bound by
// what it builds (below).
std::string wideList(Form form, size_t values)
{
    const size_t n = values - 2;
    std::string out;
    switch (form) {
    case Form::Xml:
        out.reserve(n * 17 + 64);
        out = "<dict><key>k</key><array>";
        for (size_t i = 0; i < n; ++i) out += "<string></string>";
        return xmlPlist(out + "</array></dict>");
    case Form::Text:
    case Form::TextKeyAlone:
        out.reserve(n * 8 + 16);
        out = "{ k = (";
        for (size_t i = 0; i < n; ++i) out += "\n    \"\",";
        return out + "\n); }";
    case Form::TextWithoutBraces:
        out.reserve((n + 1) * 16);
        for (size_t i = 0; i <= n; ++i) out += entryKey(i) + " = \"\";\n";
        return out;
    case Form::Binary: {
        // Three-byte references and offsets reach a million objects.
        std::vector<std::string> objects{bytes({0xD1}) + bigEndian(1, 3) + bigEndian(2, 3), bytes({0x51, 'k'}),
                                         bytes({0xAF, 0x12}) + bigEndian(n, 4)};
        objects[2].reserve(objects[2].size() + 3 * n);
        for (size_t i = 0; i < n; ++i) objects[2] += bigEndian(3 + i, 3);
        objects.resize(n + 3, bytes({0x50}));
        return binaryPlist(objects, 0, 3, 3);
    }
    }
    return out;
}

Value wideTree(size_t values)
{
    return Value(ValueMap{{"k", Value(ValueVector(values - 2, Value("")))}});
}

// A binary list of `copies` references to one array (or dictionary) of 1,024 references to
// one 16-byte string: about two kilobytes (twelve with the dictionary's keys) that stand for
// a million strings, some hundred and seventy bytes each in memory.
std::string sharedList(size_t copies, bool dictionary)
{
    const size_t inner = 1024;
    std::vector<std::string> objects{bytes({0xAF, 0x11}) + bigEndian(copies, 2)};
    const int refSize = dictionary ? 2 : 1;
    for (size_t i = 0; i < copies; ++i) objects[0] += bigEndian(1, refSize);
    objects.push_back(bytes({dictionary ? 0xDF : 0xAF, 0x11}) + bigEndian(inner, 2));
    if (dictionary) {
        for (size_t i = 0; i < inner; ++i) objects[1] += bigEndian(3 + i, refSize);
    }
    for (size_t i = 0; i < inner; ++i) objects[1] += bigEndian(2, refSize);
    objects.push_back(bytes({0x5F, 0x10, 0x10}) + std::string(16, 's'));
    if (dictionary) {
        for (size_t i = 0; i < inner; ++i) {
            const std::string key = entryKey(0x1000 + i);
            objects.push_back(std::string(1, static_cast<char>(0x50 | key.size())) + key);
        }
    }
    return binaryPlist(objects, 0, 2, refSize);
}

Value sharedTree(size_t copies, bool dictionary)
{
    const Value text(std::string(16, 's'));
    Value inner;
    if (dictionary) {
        ValueMap entries;
        for (size_t i = 0; i < 1024; ++i) entries.emplace(entryKey(0x1000 + i), text);
        inner = Value(std::move(entries));
    } else {
        inner = Value(ValueVector(1024, text));
    }
    return Value(ValueVector(copies, inner));
}

Value Strings(std::initializer_list<const char*> items)
{
    ValueVector list;
    for (const char* item : items) {
        list.emplace_back(item);
    }
    return Value(list);
}

} // namespace

TEST_F(PropertyListTest, OldStyleTextListsRead)
{
    // Arrays in arrays, the innermost at the deepest depth a list may have.
    constexpr size_t kLevels = plist::kMaxDepth + 1;
    const struct {
        const char* name;
        std::string text;
        Value expected;
    } good[] = {
        {"a dictionary", "{ laps = 3; name = \"taxi\"; list = (1, 2); }",
         Value(ValueMap{{"laps", Value("3")}, {"name", Value("taxi")}, {"list", Strings({"1", "2"})}})},
        {"nested containers and empty ones", "{ a = { b = ( (), {}, c ); }; }",
         Value(ValueMap{{"a", Value(ValueMap{{"b", Value(ValueVector{Value(ValueVector{}), Value(ValueMap{}),
                                                                     Value("c")})}})}})},
        {"an array with a comma after its last element", "(a, b,)", Strings({"a", "b"})},
        {"a bare string at the top", "  taxi-1.2/$x:_y  ", Value("taxi-1.2/$x:_y")},
        {"a data block, read as none", "{ d = <0fbd 77\n 00>; e = <>; }",
         Value(ValueMap{{"d", Value()}, {"e", Value()}})},
        {"comments of both kinds", "// first\n{ /* a { b */ a = b; // c = d;\n e = /**/ f; }\r// last",
         Value(ValueMap{{"a", Value("b")}, {"e", Value("f")}})},
        {"escapes", R"(( "t\tq\"s\'b\\n\nz\a\b\f\r\v", "\101\60\0x", "\U00e9\U65e5\Ud83d\Ude95\U41", 'it"s' ))",
         Value(ValueVector{Value(std::string("t\tq\"s'b\\n\nz\a\b\f\r\v")), Value(std::string("A0\0x", 4)),
                           Value("\xc3\xa9\xe6\x97\xa5\xf0\x9f\x9a\x95" "A"), Value("it\"s")})},
        {"UTF-8 in a quoted string and a byte-order mark", "\xEF\xBB\xBF{ \"caf\xc3\xa9\" = \"\xe6\x97\xa5\"; }",
         Value(ValueMap{{"caf\xc3\xa9", Value("\xe6\x97\xa5")}})},
        {"a key given twice keeps the last value", "{ a = 1; a = 2; }", Value(ValueMap{{"a", Value("2")}})},
        {"a strings file: entries without braces", "/* menu */\n\"start\" = \"Go\";\nquit = \"Stop\";\n\"alone\";\n",
         Value(ValueMap{{"start", Value("Go")}, {"quit", Value("Stop")}, {"alone", Value("alone")}})},
        {"as deep as lists nest", std::string(kLevels, '(') + std::string(kLevels, ')'), [] {
             Value v(ValueVector{});
             for (size_t i = 1; i < kLevels; ++i) v = Value(ValueVector{v});
             return v;
         }()},
    };
    for (const auto& c : good) {
        Value parsed;
        ASSERT_TRUE(plist::parse(c.text.data(), c.text.size(), &parsed)) << c.name;
        EXPECT_TRUE(parsed == c.expected) << c.name;
    }

    const struct {
        const char* name;
        std::string text;
    } broken[] = {
        {"nothing but whitespace and comments", " // a\n/* b */ "},
        {"a dictionary never closed", "{ a = b;"},
        {"an entry without its semicolon", "{ a = b }"},
        {"an equals sign without a value", "{ b = ; }"},
        {"a key and value without an equals sign", "{ a b; }"},
        {"a key that is no string", "{ (a) = b; }"},
        {"an array never closed", "(a, b"},
        {"array elements without a comma", "(a b)"},
        {"two commas", "(a,, b)"},
        {"a string never closed", "( \"abc )"},
        {"a comment never closed", "{ a = b; } /* end"},
        {"an odd number of hex digits", "<0fb>"},
        {"data that is not hex", "{ d = <0g>; }"},
        {"data never closed", "{ d = <0f"},
        {"a low surrogate alone", "\"\\Udc00\""},
        {"a high surrogate without its low half", "\"\\Ud83d x\""},
        {"a \\U without digits", "\"\\Ug\""},
        {"an octal code past a byte", "\"\\400\""},
        {"the highest octal code", "( \"\\777\" )"},
        {"a quoted string that is not UTF-8", "\"caf\xe9\""},
        {"a character that starts nothing", "{ a = #; }"},
        {"a second value after the root", "{ a = b; } c"},
        {"a closing brace with no opening", "a = b; }"},
        {"text before XML", "x<true/>"},
        {"one level deeper", std::string(kLevels + 1, '(') + std::string(kLevels + 1, ')')},
        {"600 levels", std::string(600, '(') + std::string(600, ')')},
        {"a million levels", std::string(1000000, '(')},
    };
    for (const auto& b : broken) {
        Value parsed(7);
        EXPECT_FALSE(plist::parse(b.text.data(), b.text.size(), &parsed)) << b.name;
        EXPECT_EQ(parsed.getType(), Value::Type::NONE) << b.name;
    }

    // Read where the runtime reads property lists: a dictionary file, a list file, and what
    // is read written back as XML.
    bundle.Write("old.plist", "{ laps = 3; cars = (taxi, bus); }");
    const ValueMap map = fu->getValueMapFromFile("old.plist");
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.at("laps").asString(), "3");
    EXPECT_EQ(map.at("laps").asInt(), 3);
    bundle.Write("list.plist", "(taxi, \"bus\") // two");
    const ValueVector list = fu->getValueVectorFromFile("list.plist");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].asString(), "bus");
    const std::string path = documents / "written.plist";
    ASSERT_TRUE(fu->writeToFile(map, path));
    EXPECT_TRUE(fu->getValueMapFromFile(path) == map);
}

// One depth and one count of values for every form read and for the writer: whatever is read
// writes, whatever is written reads back, and a list one level deeper or one value larger is
// refused everywhere, the write too.
TEST_F(PropertyListTest, DepthAndValueCountAreOneBoundForEveryFormAndTheWriter)
{
    const std::string path = documents / "bound.plist";
    constexpr int depth = plist::kMaxDepth;
    constexpr size_t values = plist::kMaxValues;
    enum class Bound { Depth, Values, Built };
    const struct {
        const char* name;
        Form form;
        Bound bound;
        bool dictionaries = false; // what a shared list shares
    } cases[] = {
        {"XML depth", Form::Xml, Bound::Depth},
        {"binary depth", Form::Binary, Bound::Depth},
        {"text depth", Form::Text, Bound::Depth},
        {"text depth of a key alone", Form::TextKeyAlone, Bound::Depth},
        {"strings file depth", Form::TextWithoutBraces, Bound::Depth},
        {"XML values", Form::Xml, Bound::Values},
        {"binary values", Form::Binary, Bound::Values},
        {"text values", Form::Text, Bound::Values},
        {"strings file values", Form::TextWithoutBraces, Bound::Values},
        // The one over: 2,120 bytes that built 176 MiB, and 12 KB that built more.
        {"binary arrays shared", Form::Binary, Bound::Built},
        {"binary dictionaries shared", Form::Binary, Bound::Built, true},
    };
    // Built once: a million values take a while to make.
    const Value wide[] = {wideTree(values), wideTree(values + 1)};
    for (const auto& c : cases) {
        for (const bool over : {false, true}) {
            const std::string name = std::string(c.name) + (over ? ", one over the bound" : ", at the bound");
            std::string file;
            Value own;
            const Value* tree = &own;
            switch (c.bound) {
            case Bound::Depth:
                file = deepList(c.form, depth + over);
                own = deepTree(c.form, depth + over);
                break;
            case Bound::Values:
                file = wideList(c.form, values + over);
                tree = c.form == Form::TextWithoutBraces ? nullptr : &wide[over];
                break;
            case Bound::Built:
                // Within the bound: a few copies of the same still read whole.
                file = sharedList(over ? (c.dictionaries ? 1000 : 1023) : 32, c.dictionaries);
                own = over ? Value() : sharedTree(32, c.dictionaries);
                break;
            }
            Value read;
            ASSERT_EQ(plist::parse(file.data(), file.size(), &read), !over) << name;
            if (!over && tree != nullptr) {
                ASSERT_TRUE(read == *tree) << name;
            } else if (!over) {
                // A million entries of their own: their count and a few of them.
                ASSERT_EQ(read.getType(), Value::Type::MAP) << name;
                const ValueMap& entries = read.asValueMap();
                ASSERT_EQ(entries.size(), values - 1) << name;
                for (const size_t i : {size_t(0), values / 2, values - 2}) {
                    ASSERT_EQ(entries.count(entryKey(i)), 1u) << name << " " << i;
                    EXPECT_EQ(entries.at(entryKey(i)), Value("")) << name << " " << i;
                }
            }
            // The wide tree is written once, as XML holds it; what a small file stands for is no
            // bound of the writer's.
            if (c.bound == Bound::Built || (c.bound == Bound::Values && c.form != Form::Xml)) {
                continue;
            }
            std::remove(path.c_str());
            EXPECT_EQ(fu->writeValueMapToFile(tree->asValueMap(), path), !over) << name;
            EXPECT_EQ(fu->isFileExist(path), !over) << name;
            if (!over) {
                EXPECT_TRUE(Value(fu->getValueMapFromFile(path)) == *tree) << name;
            }
        }
    }
    // A list written as a list: its root is one value more.
    std::remove(path.c_str());
    std::string xml;
    EXPECT_FALSE(plist::writeXml(Value(ValueVector{deepTree(Form::Xml, depth)}), &xml));
    EXPECT_FALSE(fu->writeValueVectorToFile(ValueVector{deepTree(Form::Xml, depth)}, path));
    EXPECT_FALSE(fu->writeValueVectorToFile(ValueVector(values, Value("")), path));
    EXPECT_FALSE(fu->isFileExist(path));
    EXPECT_TRUE(fu->writeValueVectorToFile(ValueVector(values - 1, Value("")), path));
}

// An XML document is bounded before it is parsed, by what a list within the value budget
// holds: a flood of markup that makes no values is refused as a flood of values is, and a
// dictionary of as many entries as the budget allows still reads.
TEST_F(PropertyListTest, XmlMarkupIsBoundedBeforeItIsParsed)
{
    const size_t budget = size_t(1) << 20;
    auto repeated = [](const char* piece, size_t n) {
        std::string out;
        out.reserve(n * std::strlen(piece));
        for (size_t i = 0; i < n; ++i) out += piece;
        return out;
    };
    const struct {
        const char* name;
        std::string text;
    } refused[] = {
        {"comments beside one value", xmlPlist("<array>" + repeated("<!---->", 3 * budget) + "<true/></array>")},
        {"empty elements", xmlPlist("<array>" + repeated("<true/>", 3 * budget) + "</array>")},
    };
    for (const auto& r : refused) {
        Value parsed(7);
        EXPECT_FALSE(plist::parse(r.text.data(), r.text.size(), &parsed)) << r.name;
        EXPECT_EQ(parsed.getType(), Value::Type::NONE) << r.name;
    }

    std::string full = "<dict>";
    for (size_t i = 0; i + 1 < budget; ++i) {
        full += "<key>" + std::to_string(i) + "</key><true/>";
    }
    full = xmlPlist(full + "</dict>");
    Value parsed;
    ASSERT_TRUE(plist::parse(full.data(), full.size(), &parsed));
    EXPECT_EQ(parsed.asValueMap().size(), budget - 1);
}

// Octal escapes above \177 name characters of the platform's older 8-bit encoding: a few
// rows of its table, every code of it, and a strings file that uses them.
TEST_F(PropertyListTest, OldStyleOctalEscapesAboveAsciiReadAsTheOlderEncoding)
{
    const struct {
        const char* escape;
        const char* utf8;
    } rows[] = {
        {"\\200", "\u00a0"}, // no-break space
        {"\\201", "\u00c0"}, // A with grave
        {"\\207", "\u00c7"}, // C with cedilla
        {"\\235", "\u00b5"}, // micro sign
        {"\\244", "\u2044"}, // fraction slash
        {"\\256", "\ufb01"}, // fi ligature
        {"\\320", "\u2014"}, // em dash
        {"\\335", "\u00e9"}, // e with acute
        {"\\341", "\u00c6"}, // AE
        {"\\373", "\u00df"}, // sharp s
    };
    for (const auto& r : rows) {
        const std::string text = std::string("( \"") + r.escape + "\" )";
        Value parsed;
        ASSERT_TRUE(plist::parse(text.data(), text.size(), &parsed)) << r.escape;
        EXPECT_TRUE(parsed == Value(ValueVector{Value(r.utf8)})) << r.escape;
    }
    // Every code reads, to text that is UTF-8 and that the XML writer takes.
    for (int code = 0x80; code <= 0xFF; ++code) {
        const std::string text = "{ k = \"<\\" + std::to_string(code / 64) + std::to_string(code / 8 % 8) +
                                 std::to_string(code % 8) + ">\"; }";
        Value parsed;
        ASSERT_TRUE(plist::parse(text.data(), text.size(), &parsed)) << code;
        std::string xml;
        EXPECT_TRUE(plist::writeXml(parsed, &xml)) << code;
    }
    bundle.Write("menu.strings", "\"caf\\335\" = \"Caf\\335 \\320 open\";\n");
    const ValueMap strings = fu->getValueMapFromFile("menu.strings");
    ASSERT_EQ(strings.size(), 1u);
    EXPECT_EQ(strings.at("caf\u00e9").asString(), "Caf\u00e9 \u2014 open");
}

namespace {

// Text in UTF-16 of either byte order after its byte-order mark.
std::string utf16(const std::u16string& text, bool bigEndian)
{
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    }
    return out;
}

} // namespace

// A strings file is usually UTF-16 with a byte-order mark, and XML may be: both read, in
// either byte order; bytes that are no UTF-16 are refused cleanly.
TEST_F(PropertyListTest, TextListsInUtf16Read)
{
    const ValueMap expected{{"caf\u00e9", Value("\u65e5 \U0001f695")}, {"quit", Value("Stop")}};
    const struct {
        const char* name;
        std::u16string text;
    } lists[] = {
        {"a strings file", u"/* menu */\n\"caf\u00e9\" = \"\u65e5 \U0001f695\";\nquit = \"Stop\";\n"},
        {"an old-style dictionary", u"{ \"caf\\U00e9\" = \"\u65e5 \U0001f695\"; quit = Stop; }"},
        {"XML",
         u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<plist version=\"1.0\"><dict>"
         u"<key>caf\u00e9</key><string>\u65e5 \U0001f695</string><key>quit</key><string>Stop</string>"
         u"</dict></plist>\n"},
    };
    for (const auto& l : lists) {
        for (const bool bigEndian : {false, true}) {
            const std::string name = std::string(l.name) + (bigEndian ? ", big-endian" : ", little-endian");
            EXPECT_TRUE(fromText(utf16(l.text, bigEndian)) == expected) << name;
        }
    }
    bundle.Write("Localizable.strings", utf16(lists[0].text, false));
    EXPECT_TRUE(fu->getValueMapFromFile("Localizable.strings") == expected);

    const struct {
        const char* name;
        std::string bytes;
    } broken[] = {
        {"an odd number of bytes", utf16(u"{ a = b; }", true) + "x"},
        {"a byte-order mark alone", "\xFF\xFE"},
        {"half a byte-order mark", "\xFF"},
        {"a high surrogate without its low half",
         utf16(u"{ a = \"", false) + "\x3D\xD8" + utf16(u"\"; }", false).substr(2)},
        {"a high surrogate at the end", utf16(u"{ a = b; }", false) + "\x3D\xD8"},
        {"a low surrogate alone", utf16(u"{ a = \"", true) + "\xDE\x95" + utf16(u"\"; }", true).substr(2)},
    };
    for (const auto& b : broken) {
        Value parsed(7);
        EXPECT_FALSE(plist::parse(b.bytes.data(), b.bytes.size(), &parsed)) << b.name;
        EXPECT_EQ(parsed.getType(), Value::Type::NONE) << b.name;
    }
}
