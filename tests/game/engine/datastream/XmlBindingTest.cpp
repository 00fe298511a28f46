// XML files bound to node trees: which items reach which members, line ends and byte
// order marks, and files that must fail without touching the record.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "game/engine/datastream/DVector.h"
#include "game/engine/datastream/DataNode.h"
#include "game/engine/datastream/XmlTree.h"
#include "tests/support/TempDir.h"

using namespace Quelm::DataStream;
namespace fs = std::filesystem;

namespace {

// Records shaped like the game's screen layouts.
struct CoordData : DataNode {
    // The constructor hands AddChild the address of each member, so the node tree and the typed
    // fields are the same objects: whatever is bound to the child "X" can be read straight from x.
    DString name;
    DFloat x, y;
    CoordData() {
        AddChild("Name", &name);
        AddChild("X", &x);
        AddChild("Y", &y);
    }
};

// Same pattern as CoordData, with an integer id: its text goes through DInt::FromString, so
// "12abc" would give 12.
struct ButtonData : DataNode {
    DString name;
    DInt id;
    ButtonData() {
        AddChild("Name", &name);
        AddChild("Id", &id);
    }
};

// The two vectors are children like the scalar members, but build their own elements while items
// are bound to them. One file thus fills a tree of two levels: screen fields, then coordinate or
// button records.
struct ScreenData : DataNode {
    DInt id;
    DString title;
    DFloat scale;
    DVector<CoordData> coord;
    DVector<ButtonData> button;
    ScreenData() {
        AddChild("Id", &id);
        AddChild("Title", &title);
        AddChild("Scale", &scale);
        // With an item name set, each element the vector builds is called "CoordDatas", whatever
        // tag or attribute name the XML used for it.
        coord.SetItemName("CoordDatas");
        AddChild("Coord", &coord);
        button.SetItemName("ButtonDatas");
        AddChild("Button", &button);
    }
};

using zvtest::ReadFile;

class XmlFiles : public ::testing::Test {
protected:
    // The directory carries the name of the running test, so tests of this fixture that run at the
    // same time do not delete each other's files.
    void SetUp() override {
        const char* base = std::getenv("ZV_BUILD_DIR");
        dir_ = fs::path(base ? base : fs::temp_directory_path().string()) / "xml-binding-test" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Clears what an earlier run may have left behind if it ended before TearDown.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Binary mode keeps "\r\n", lone "\r" and NUL bytes exactly as given. The stream is closed
    // when the function returns, so the bytes are in the file before the caller loads the returned
    // path.
    std::string Write(const std::string& name, const std::string& bytes) {
        fs::path p = dir_ / name;
        std::ofstream out(p, std::ios::binary);
        out << bytes;
        return p.string();
    }

    static std::string Fixture(const std::string& name) {
        // Outside CTest the fixtures are found beside this source file.
        const char* f = std::getenv("ZV_FIXTURES");
        // Three steps up from this source file's directory is tests, so the fallback is
        // tests/fixtures, to which "xml" and the file name are added.
        fs::path base = f ? fs::path(f) : fs::path(__FILE__).parent_path() / "../../../fixtures";
        return (base / "xml" / name).string();
    }

    fs::path dir_;
};

// Holds the expected content of screen.xml in one place, so that each variant of the file is
// measured against the same values. A failed ASSERT leaves just this function; the calling test
// goes on.
void ExpectScreenFixture(const ScreenData& s) {
    EXPECT_EQ(s.id.Get(), 7);
    // TinyXML condenses runs of white space inside text.
    EXPECT_EQ(s.title.Get(), "Main menu");
    EXPECT_FLOAT_EQ(s.scale.Get(), 1.5f);

    // The size is asserted before indexing, because the lines below dereference the elements.
    ASSERT_EQ(s.coord.Size(), 2);
    EXPECT_EQ(s.coord[0]->name.Get(), "logo");
    EXPECT_FLOAT_EQ(s.coord[0]->x.Get(), 12.5f);
    EXPECT_FLOAT_EQ(s.coord[0]->y.Get(), -3.0f);
    EXPECT_EQ(s.coord[1]->name.Get(), "start");
    EXPECT_FLOAT_EQ(s.coord[1]->x.Get(), 100.0f);
    EXPECT_FLOAT_EQ(s.coord[1]->y.Get(), 200.25f);

    ASSERT_EQ(s.button.Size(), 2);
    EXPECT_EQ(s.button[0]->name.Get(), "ok");
    EXPECT_EQ(s.button[0]->id.Get(), 1);
    EXPECT_EQ(s.button[1]->name.Get(), "back");
    EXPECT_EQ(s.button[1]->id.Get(), 2);
}

TEST_F(XmlFiles, ScreenLayoutBindsAttributesAndElementsAlike) {
    ScreenData s;
    ASSERT_EQ(LoadXmlIntoNode(Fixture("screen.xml"), &s), 1);
    ExpectScreenFixture(s);
    // The item name renames every element, so a lookup by name finds the first one.
    EXPECT_EQ(s.coord.GetChild(0)->GetName(), "CoordDatas");
    EXPECT_EQ(s.coord.GetChild(1)->GetName(), "CoordDatas");
    // The qualified call picks the plain lookup of DataNode. DVector's own FindChild would append
    // a new element and return that instead of searching.
    EXPECT_EQ(s.coord.DataNode::FindChild("CoordDatas"), s.coord[0]);
    // The item name renames the elements, not the vector, which keeps the name it got from
    // AddChild.
    EXPECT_EQ(s.coord.GetName(), "Coord");
}

TEST_F(XmlFiles, LineEndsAndByteOrderMarkReadTheSame) {
    const std::string lf = ReadFile(Fixture("screen.xml"));
    // Without this stop, an unreadable fixture would turn the variants below into files with no
    // content.
    ASSERT_FALSE(lf.empty());
    std::string crlf, cr;
    // Builds both variants from the bare "\n" form: "a\nb" becomes "a\r\nb" in crlf and "a\rb" in
    // cr. The fixture has to be stored with "\n" line ends, since an existing "\r" would be copied
    // as well.
    for (char c : lf) {
        if (c == '\n') {
            crlf += "\r\n";
            cr += '\r';
        } else {
            crlf += c;
            cr += c;
        }
    }
    // The UTF-8 byte order mark. It goes in front of the first byte of the document and must not
    // end up in a name or value.
    const std::string bom = "\xEF\xBB\xBF";
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"crlf", crlf},
        {"lone cr", cr},
        {"bom", bom + lf},
        {"bom and crlf", bom + crlf},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenData s;
        ASSERT_EQ(LoadXmlIntoNode(Write(std::string(c.what) + ".xml", c.bytes), &s), 1);
        ExpectScreenFixture(s);
    }

    // A line end inside a text value is one white-space character, whichever kind it is.
    for (const char* text : {"<S><Title>a\r\nb</Title></S>", "<S><Title>a\rb</Title></S>"}) {
        ScreenData s;
        ASSERT_EQ(LoadXmlIntoNode(Write("text.xml", text), &s), 1);
        EXPECT_EQ(s.title.Get(), "a b");
    }
}

TEST_F(XmlFiles, BadFilesFailAndLeaveTheRecordAlone) {
    // The binary row gives its length, 6, because its first byte is NUL and a plain C string would
    // end there and repeat the empty case.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"only a declaration", "<?xml version=\"1.0\"?>"},
        {"only a comment", "<!-- nothing -->"},
        {"unclosed", "<Screen Id=\"3\"><Title>x</Title>"},
        {"mismatched", "<Screen><Title>x</Tilte></Screen>"},
        {"unterminated attribute", "<Screen Id=\"3/>"},
        {"binary", std::string("\x00\xff\xfe<\x01\x02", 6)},
        {"truncated inside a tag", "<Screen Id=\"3\"><Tit"},
        {"text only", "hello"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenData s;
        // The record is filled beforehand, text, number and vector alike, so a load that binds
        // part of a file before failing shows up. In the unclosed row, for example, an early bind
        // would turn 42 into 3 and "keep" into "x".
        s.id.Set(42);
        s.title.Set("keep");
        // The vector takes ownership of the element and frees it in its destructor.
        s.coord.Append(new CoordData());
        EXPECT_EQ(LoadXmlIntoNode(Write("bad.xml", c.bytes), &s), 0);
        EXPECT_EQ(s.id.Get(), 42);
        EXPECT_EQ(s.title.Get(), "keep");
        EXPECT_EQ(s.coord.Size(), 1);
    }

    ScreenData s;
    s.id.Set(42);
    // A path that does not exist and an empty path fail the same way as a malformed file: result
    // 0, record unchanged.
    EXPECT_EQ(LoadXmlIntoNode((dir_ / "missing.xml").string(), &s), 0);
    EXPECT_EQ(LoadXmlIntoNode("", &s), 0);
    EXPECT_EQ(s.id.Get(), 42);
}

TEST_F(XmlFiles, BindingRules) {
    // Each row gives the XML and the resulting id, title and vector sizes. Later items overwrite
    // earlier ones: Id="9" followed by an empty Id element ends at 0, because empty text converts
    // to 0. A repeated vector starts over, so three elements and then one leave 1, not 4.
    // Attributes count as vector items too: a, b and x make 3 buttons.
    const struct {
        const char* what;
        const char* xml;
        int id;
        const char* title;
        int coords;
        int buttons;
    } cases[] = {
        {"numeric prefix", "<S><Id>12abc</Id></S>", 12, "", 0, 0},
        {"not a number", "<S Id=\"abc\"/>", 0, "", 0, 0},
        {"element wins over attribute that came first", "<S Id=\"1\"><Id>5</Id></S>", 5, "", 0, 0},
        {"empty element sets empty text", "<S Id=\"9\"><Id/><Title/></S>", 0, "", 0, 0},
        {"string with only child elements is empty", "<S><Title><b>x</b></Title></S>", 0, "", 0, 0},
        {"text then element keeps the text", "<S><Title>head<b>x</b>tail</Title></S>", 0, "head", 0, 0},
        {"repeated vector keeps the last occurrence", "<S><Coord><C/><C/><C/></Coord><Coord><C/></Coord></S>", 0, "", 1,
         0},
        {"attributes on a vector become elements", "<S><Button a=\"1\" b=\"2\"><x/></Button></S>", 0, "", 0, 3},
        {"root name is not compared", "<Anything Id=\"4\"/>", 4, "", 0, 0},
        {"names compare byte for byte", "<S id=\"4\" ID=\"5\"/>", 0, "", 0, 0},
        {"comments add nothing", "<S><!-- c --><Id>3</Id><!-- d --></S>", 3, "", 0, 0},
        {"cdata is text", "<S><Title><![CDATA[<a&b>]]></Title></S>", 0, "<a&b>", 0, 0},
        {"entities are decoded", "<S Title=\"&lt;&amp;&gt;\"/>", 0, "<&>", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh record for each row, so that a 0 or an empty text cannot be a leftover of the
        // row before.
        ScreenData s;
        ASSERT_EQ(LoadXmlIntoNode(Write("case.xml", c.xml), &s), 1);
        EXPECT_EQ(s.id.Get(), c.id);
        EXPECT_EQ(s.title.Get(), c.title);
        EXPECT_EQ(s.coord.Size(), c.coords);
        EXPECT_EQ(s.button.Size(), c.buttons);
    }
}

TEST_F(XmlFiles, AttributeValuesOfVectorItemsNameTheirElements) {
    // Each attribute of the vector element is an item of its own: its value becomes the
    // new element's text and its attribute name the element's name when no item name is set.
    struct Plain : DataNode {
        // No SetItemName here, unlike in ScreenData, so the elements keep the names of the items
        // they came from.
        DVector<DString> list;
        Plain() { AddChild("List", &list); }
    } p;
    ASSERT_EQ(LoadXmlIntoNode(Write("plain.xml", "<R><List a=\"x\" b=\"y\"><c>z</c></List></R>"), &p), 1);
    // Two attributes and one child element make three entries, attributes first.
    ASSERT_EQ(p.list.Size(), 3);
    EXPECT_EQ(p.list[0]->GetName(), "a");
    EXPECT_EQ(p.list[0]->Get(), "x");
    EXPECT_EQ(p.list[1]->GetName(), "b");
    EXPECT_EQ(p.list[1]->Get(), "y");
    EXPECT_EQ(p.list[2]->GetName(), "c");
    EXPECT_EQ(p.list[2]->Get(), "z");
}

TEST(XmlTreeTest, AttributesComeBeforeElementsInDocumentOrder) {
    const char text[] = "<r z=\"1\" a=\"2\"><m>t</m><!-- c --><b/>tail</r>";
    XmlTree tree;
    // sizeof counts the terminating NUL as well; the scan ends there, so the extra byte does no
    // harm.
    ASSERT_EQ(tree.Parse(text, sizeof text), 1);
    EXPECT_EQ(tree.GetName(), "r");
    EXPECT_EQ(tree.GetText(), ""); // the first child is an element, not text
    // Attributes z and a plus elements m and b. The comment and the trailing text "tail" add no
    // child.
    ASSERT_EQ(tree.GetChildren().size(), 4u);
    const char* names[] = {"z", "a", "m", "b"};
    const char* texts[] = {"1", "2", "t", ""};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(tree.GetChildren()[i]->GetName(), names[i]);
        EXPECT_EQ(tree.GetChildren()[i]->GetText(), texts[i]);
        // The parent is the tree object itself: it stands for the root element r rather than for a
        // document around it.
        EXPECT_EQ(tree.GetChildren()[i]->GetParent(), &tree);
    }

    // Scanning stops at the first NUL even when the length says more.
    const char cut[] = "<a x=\"1\"/>\0<<<garbage";
    // The same tree is parsed into again. The name changes from "r" to "a", so a new parse
    // replaces the old content.
    EXPECT_EQ(tree.Parse(cut, sizeof cut), 1);
    EXPECT_EQ(tree.GetName(), "a");
    // A null buffer and a zero length are refused with 0 instead of being read.
    EXPECT_EQ(tree.Parse(nullptr, 10), 0);
    EXPECT_EQ(tree.Parse(cut, 0), 0);

    tree.Clear();
    EXPECT_EQ(tree.GetName(), "");
    EXPECT_TRUE(tree.GetChildren().empty());
}

TEST_F(XmlFiles, DeepNestingIsRefusedNotOverflowed) {
    // Every level carries "<" and ">" inside an attribute, a comment and a CDATA section. Code
    // that measures depth by counting angle brackets would take these for tags and get the depth
    // wrong. With closed false no end tag is written, so the nesting only grows.
    auto nested = [](int levels, bool closed) {
        std::string text = "<S Id=\"1\">";
        for (int i = 0; i < levels; ++i) text += "<a x=\"<>\"><!-- <b> --><![CDATA[<c>]]>";
        if (closed) {
            for (int i = 0; i < levels; ++i) text += "</a>";
        }
        return text + (closed ? "</S>" : "");
    };
    ScreenData s;
    // Ordinary depth, with markup characters in attributes, comments and CDATA.
    EXPECT_EQ(LoadXmlIntoNode(Write("ok.xml", nested(200, true)), &s), 1);
    EXPECT_EQ(s.id.Get(), 1);
    ScreenData t;
    t.id.Set(9);
    // Parsing that recurses once per level would run out of stack at 200000 levels. The load has
    // to return 0 instead, with the id still 9; the unclosed file must be turned down just the
    // same.
    EXPECT_EQ(LoadXmlIntoNode(Write("deep.xml", nested(200000, true)), &t), 0);
    EXPECT_EQ(LoadXmlIntoNode(Write("open.xml", nested(200000, false)), &t), 0);
    EXPECT_EQ(t.id.Get(), 9);
}

TEST(XmlTreeTest, BindSkipsUnknownItemsWithTheirSubtrees) {
    ScreenData s;
    XmlTree root;
    // The unknown item comes first and holds an Id of its own. That inner Id sits one level too
    // deep to belong to the record, and binding has to carry on to the Id directly below the root,
    // which gives 8.
    XmlTree* unknown = new XmlTree("Nope");
    XmlTree* inner = new XmlTree("Id");
    inner->SetText("5");
    unknown->AddChild(inner);
    root.AddChild(unknown);
    XmlTree* id = new XmlTree("Id");
    id->SetText("8");
    root.AddChild(id);
    BindXmlTree(&root, &s);
    EXPECT_EQ(s.id.Get(), 8);
    // A null tree or a null record makes the call do nothing; the test passes by returning.
    BindXmlTree(nullptr, &s);
    BindXmlTree(&root, nullptr);
}

} // namespace
