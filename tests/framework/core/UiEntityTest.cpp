/*
 * Feeds XML text to ui_entity::readDataXML and pins the result code for good, broken and extreme
 * input. The table of short texts goes through Parse, which gives each text a fresh entity, while
 * the length and null-buffer checks reuse one entity on the stack. The long inputs are built in
 * memory, so that depth and size are tested apart from syntax.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/core/UiEntity.h"

namespace {

struct Entity : WyxExtension::ui_entity {
    void onLoad() override {}
    void onUnload() override {}
};

// Releasing gives up the single reference a new entity starts with, so the result is copied out
// first and e is not used afterwards.
int Parse(const std::string& text) {
    Entity* e = new Entity;
    EXPECT_EQ(e->getReferenceCount(), 1u);
    const int r = e->readDataXML(text.data(), static_cast<uint32_t>(text.size()));
    e->release();
    return r;
}

TEST(UiEntityTest, ParseResults) {
    using E = WyxExtension::ui_entity;
    struct Case {
        const char* name;
        std::string text;
        int result;
    } cases[] = {
        {"element with attributes", "<panel x=\"1\" y=\"2\"><label text=\"a &amp; b\"/></panel>",
         E::XML_RESULT_SUCCESS},
        {"empty", "", E::XML_RESULT_EMPTY_DOCUMENT},
        {"only whitespace", "  \n\t ", E::XML_RESULT_EMPTY_DOCUMENT},
        {"mismatched close", "<a><b></a></b>", E::XML_RESULT_MISMATCHED_ELEMENT},
        {"broken attribute", "<a x=1/>", E::XML_RESULT_PARSING_ATTRIBUTE},
        {"unclosed element", "<a>", E::XML_RESULT_MISMATCHED_ELEMENT},
        {"text outside any element", "text only", E::XML_RESULT_PARSING_TEXT},
        {"text before the root", "x<a/>", E::XML_RESULT_PARSING_TEXT},
        {"text after the root", "<a/>y", E::XML_RESULT_PARSING_TEXT},
        {"text between elements at the top", "<a/>y<b/>", E::XML_RESULT_PARSING_TEXT},
        {"a CDATA section beside the root", "<![CDATA[x]]><a/>", E::XML_RESULT_PARSING_TEXT},
        {"whitespace and comments beside the root", " <!-- c -->\n<a/>\t<!-- d --> ", E::XML_RESULT_SUCCESS},
        {"broken comment", "<a/><!-- never ends", E::XML_RESULT_PARSING_COMMENT},
    };
    for (const Case& c : cases) EXPECT_EQ(Parse(c.text), c.result) << c.name;
}

TEST(UiEntityTest, OnlyTheGivenLengthIsReadAndTheBufferIsNotWritten) {
    const char text[] = "<a/>garbage<";
    Entity e;
    // The first 4 bytes are exactly "<a/>"; reading on would reach the stray text, which the table
    // above rejects beside a root.
    EXPECT_EQ(e.readDataXML(text, 4), 0);
    EXPECT_STREQ(text, "<a/>garbage<");
    EXPECT_EQ(e.readDataXML(nullptr, 0), WyxExtension::ui_entity::XML_RESULT_EMPTY_DOCUMENT);
    // A null buffer counts as empty only with length 0; with a length it is a parse error.
    EXPECT_EQ(e.readDataXML(nullptr, 5), WyxExtension::ui_entity::XML_RESULT_PARSING);
}

TEST(UiEntityTest, HostileDescriptionsFailCleanly) {
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "<a>";
    for (int i = 0; i < 100000; ++i) deep += "</a>";
    // The 100000 levels are all properly closed, so it is the nesting depth that is refused here.
    EXPECT_EQ(Parse(deep), WyxExtension::ui_entity::XML_RESULT_PARSING);
}

TEST(UiEntityTest, AValidDescriptionParsesWhateverItsLength) {
    // Past 4 MiB, in one attribute and in many elements.
    const std::string oneAttribute = "<a v=\"" + std::string((4u << 20) + 1, 'x') + "\"/>";
    EXPECT_EQ(Parse(oneAttribute), WyxExtension::ui_entity::XML_RESULT_SUCCESS);
    std::string manyElements = "<list>";
    while (manyElements.size() <= (5u << 20)) manyElements += "<item name=\"lap\" value=\"12345\"/>";
    manyElements += "</list>";
    EXPECT_EQ(Parse(manyElements), WyxExtension::ui_entity::XML_RESULT_SUCCESS);
    // A long one that is broken (an element never closed) is still a parse error.
    EXPECT_EQ(Parse(manyElements.substr(0, manyElements.size() - 7)), WyxExtension::ui_entity::XML_RESULT_PARSING);
}

} // namespace
