// The node tree itself: child lists, text conversions and the byte form.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/engine/datastream/DVector.h"
#include "game/engine/datastream/DataNode.h"

using namespace Quelm::DataStream;

namespace {

// A byte stream over a vector; reads past the end fail, and a write budget can make
// writes fail part way.
class MemoryStream : public ByteStream {
public:
    int Write(const void* data, uint32_t length) override {
        if (writesLeft == 0) return 0;
        if (writesLeft > 0) --writesLeft;
        const uint8_t* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + length);
        return 1;
    }
    int Read(void* data, uint32_t length) override {
        ++reads;
        if (bytes.size() - pos < length) return 0;
        std::memcpy(data, bytes.data() + pos, length);
        pos += length;
        return 1;
    }
    std::vector<uint8_t> bytes;
    size_t pos = 0;
    int writesLeft = -1;
    int reads = 0;
};

TEST(DataNodeTest, ConstructionDefaults) {
    DataNode plain;
    DInt i;
    DFloat f;
    DString s;
    DVector<DInt> v;
    EXPECT_EQ(plain.GetName(), "NULL");
    EXPECT_EQ(plain.GetType(), NODE_PLAIN);
    EXPECT_EQ(i.GetType(), NODE_INT);
    EXPECT_EQ(f.GetType(), NODE_FLOAT);
    EXPECT_EQ(s.GetType(), NODE_STRING);
    EXPECT_EQ(v.GetType(), NODE_VECTOR);
    EXPECT_EQ(v.GetName(), "Vector");
    EXPECT_EQ(i.Get(), 0);
    EXPECT_EQ(f.Get(), 0.0f);
    EXPECT_EQ(s.Get(), "");
    EXPECT_EQ(plain.ToString(), "");
}

TEST(DataNodeTest, ChildListInsertAndLookup) {
    DataNode root;
    DInt a, b, c, d;
    root.AddChild("a", &a);
    root.AddChild("c", &c);
    root.AddChild("b", &b, 1); // before c
    d.SetName("own");
    root.InsertChild(&d, 0); // keeps its name
    ASSERT_EQ(root.GetChildCount(), 4);
    EXPECT_EQ(root.GetChild(0), &d);
    EXPECT_EQ(root.GetChild(1), &a);
    EXPECT_EQ(root.GetChild(2), &b);
    EXPECT_EQ(root.GetChild(3), &c);
    EXPECT_EQ(root.GetChild(-1), nullptr);
    EXPECT_EQ(root.GetChild(4), nullptr);
    EXPECT_EQ(root.FindChild("own"), &d);
    EXPECT_EQ(root.FindChild("B"), nullptr);

    // Two children of one name: the first answers.
    DInt twin;
    root.AddChild("a", &twin);
    EXPECT_EQ(root.FindChild("a"), &a);
    // Past the end appends.
    DInt late;
    root.InsertChild(&late, 99);
    EXPECT_EQ(root.GetChild(root.GetChildCount() - 1), &late);
}

TEST(DataNodeTest, TextConversions) {
    const struct {
        const char* text;
        int asInt;
        float asFloat;
    } cases[] = {
        {"42", 42, 42.0f}, {"-7", -7, -7.0f},  {"12abc", 12, 12.0f}, {"abc", 0, 0.0f},   {"", 0, 0.0f},
        {"  3", 3, 3.0f},  {"1.75", 1, 1.75f}, {"1e3", 1, 1000.0f},  {"0x10", 0, 16.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        DInt i;
        DFloat f;
        DString s;
        i.FromString(c.text);
        f.FromString(c.text);
        s.FromString(c.text);
        EXPECT_EQ(i.Get(), c.asInt);
        EXPECT_FLOAT_EQ(f.Get(), c.asFloat);
        EXPECT_EQ(s.Get(), c.text);
        EXPECT_EQ(s.ToString(), c.text);
    }

    DInt i;
    i.Set(-123);
    EXPECT_EQ(i.ToString(), "-123");
    DFloat f;
    f.Set(0.1f);
    EXPECT_EQ(f.ToString(), "0.1");
    f.Set(1.0e20f);
    EXPECT_EQ(f.ToString(), "1e+20");
    f.Set(2.5f);
    EXPECT_EQ(f.ToString(), "2.5");
}

TEST(DataNodeTest, VectorBuildsAndOwnsElements) {
    DVector<DInt> v;
    DataNode* first = v.FindChild("anything");
    DataNode* second = v.FindChild("other");
    ASSERT_EQ(v.Size(), 2);
    EXPECT_EQ(first, v[0]);
    EXPECT_EQ(first->GetName(), "anything");
    EXPECT_EQ(second->GetName(), "other");
    EXPECT_EQ(v.ToString(), "2");
    v.Append(nullptr);
    EXPECT_EQ(v.Size(), 2);
    v.FromString("ignored");
    EXPECT_EQ(v.Size(), 0);
    EXPECT_EQ(v.GetChildCount(), 0);

    v.SetItemName("Item");
    v.FindChild("x");
    EXPECT_EQ(v[0]->GetName(), "Item");
    EXPECT_EQ(v.At(1), nullptr);
    EXPECT_EQ(v.At(-1), nullptr);
    // Elements left in the vector are freed by its destructor (checked under ASan).
}

TEST(DataNodeTest, ByteFormRoundTrips) {
    MemoryStream out;
    DInt i;
    i.Set(-5);
    DFloat f;
    f.Set(3.25f);
    DString s;
    s.Set("taxi");
    DString empty;
    DVector<DString> v;
    v.FindChild("a");
    v.FindChild("b");
    v.FindChild("c");
    DataNode plain;
    ASSERT_TRUE(i.Write(&out));
    ASSERT_TRUE(f.Write(&out));
    ASSERT_TRUE(s.Write(&out));
    ASSERT_TRUE(empty.Write(&out));
    ASSERT_TRUE(v.Write(&out));
    ASSERT_EQ(plain.Write(&out), 1);
    // 4 + 4 + (4 + 4) + 4 + 4: a vector writes only its count, an empty text only its length.
    EXPECT_EQ(out.bytes.size(), 24u);

    DInt i2;
    DFloat f2;
    DString s2, empty2;
    s2.Set("old");
    empty2.Set("old");
    DVector<DString> v2;
    v2.SetItemName("Item");
    v2.FindChild("stale");
    ASSERT_TRUE(i2.Read(&out));
    ASSERT_TRUE(f2.Read(&out));
    ASSERT_TRUE(s2.Read(&out));
    int readsBefore = out.reads;
    ASSERT_TRUE(empty2.Read(&out));
    EXPECT_EQ(out.reads - readsBefore, 1); // the length only
    ASSERT_TRUE(v2.Read(&out));
    EXPECT_EQ(i2.Get(), -5);
    EXPECT_EQ(f2.Get(), 3.25f);
    EXPECT_EQ(s2.Get(), "taxi");
    EXPECT_EQ(empty2.Get(), "");
    ASSERT_EQ(v2.Size(), 3);
    EXPECT_EQ(v2[0]->GetName(), "Item");
    EXPECT_EQ(v2[0]->Get(), "");
    EXPECT_EQ(out.pos, out.bytes.size());
}

TEST(DataNodeTest, FailedStepsEndTheByteForm) {
    // A text whose length arrives but whose bytes cannot be written.
    MemoryStream out;
    out.writesLeft = 1;
    DString s;
    s.Set("abc");
    EXPECT_EQ(s.Write(&out), 0);

    // A stream that ends early, or claims far more bytes than it holds.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"no length", {1, 0}},
        {"short text", {5, 0, 0, 0, 'a', 'b'}},
        {"huge length", {0xFF, 0xFF, 0xFF, 0x7F, 'a'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryStream in;
        in.bytes = c.bytes;
        DString t;
        t.Set("before");
        EXPECT_EQ(t.Read(&in), 0);
        EXPECT_EQ(t.Get(), "");
    }

    // A vector whose count cannot be read keeps its elements.
    MemoryStream in;
    DVector<DInt> v;
    v.FindChild("x");
    EXPECT_EQ(v.Read(&in), 0);
    EXPECT_EQ(v.Size(), 1);
    // A damaged count far beyond any list is refused and the elements are kept; the largest
    // accepted count still builds its elements.
    in.bytes = {0xFF, 0xFF, 0xFF, 0x7F};
    EXPECT_EQ(v.Read(&in), 0);
    EXPECT_EQ(v.Size(), 1);
    in.bytes = {0x01, 0x00, 0x01, 0x00}; // 65537
    in.pos = 0;
    EXPECT_EQ(v.Read(&in), 0);
    EXPECT_EQ(v.Size(), 1);
    in.bytes = {0x00, 0x00, 0x01, 0x00}; // 65536
    in.pos = 0;
    EXPECT_EQ(v.Read(&in), 1);
    EXPECT_EQ(v.Size(), 65536);
    // A negative count empties it.
    in.bytes = {0xFF, 0xFF, 0xFF, 0xFF};
    in.pos = 0;
    EXPECT_EQ(v.Read(&in), 1);
    EXPECT_EQ(v.Size(), 0);
}

TEST(DataNodeTest, Formatting) {
    EXPECT_EQ(FormatInt(-2147483647 - 1), "-2147483648");
    EXPECT_EQ(StringFormat("%s-%03d", "zv", 7), "zv-007");
    std::string longText(3000, 'q');
    EXPECT_EQ(StringFormat("<%s>", longText.c_str()), "<" + longText + ">");
}

} // namespace
