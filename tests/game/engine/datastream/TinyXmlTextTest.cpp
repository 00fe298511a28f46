// Documents that end inside a UTF-8 sequence: TinyXML 1 steps over the terminator by the
// sequence's length and reads on. The library is not built with the sanitizers, so the
// buffer it is given is put at the very end of a readable page, before a page that cannot
// be read: a read past the padding ends the process.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <tinyxml.h>

#include "game/engine/datastream/TinyXmlText.h"
#include "game/engine/datastream/XmlTree.h"

using namespace Quelm::DataStream;

namespace {

// Parses bytes (the whole buffer, terminator and padding included) placed so that the
// byte after them cannot be read; exits 0 when the parse returns.
[[noreturn]] void ParseBeforeAGuardPage(const std::string& bytes) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    if (bytes.size() > page) std::exit(2);
    auto* map = static_cast<char*>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (map == MAP_FAILED || mprotect(map + page, page, PROT_NONE) != 0) std::exit(3);
    char* at = map + page - bytes.size();
    std::memcpy(at, bytes.data(), bytes.size());
    TiXmlDocument document;
    document.Parse(at, nullptr, TIXML_DEFAULT_ENCODING);
    std::exit(0);
}

const char* const kDeclarations[] = {"<?xml version=\"1.0\"?>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                                     "\xEF\xBB\xBF"};
const char* const kOpenings[] = {"<a>", "<a>text ", "<a b=\"", "<a b='x", "<a>&", "<a>x<b/>y"};
const char* const kCutSequences[] = {"\xC3", "\xE4", "\xE4\xB8", "\xEF", "\xEF\xBB", "\xF0", "\xF0\x9F\x98"};

} // namespace

TEST(TinyXmlText, PaddingHoldsEveryReadOfADocumentEndingInsideASequence) {
    for (const char* declaration : kDeclarations) {
        for (const char* opening : kOpenings) {
            for (const char* cut : kCutSequences) {
                const std::string text = std::string(declaration) + opening + cut;
                SCOPED_TRACE(::testing::PrintToString(text));
                EXPECT_EXIT(ParseBeforeAGuardPage(PadForTinyXml(text)), ::testing::ExitedWithCode(0), "");
                // The tree's own parse refuses these documents cleanly.
                XmlTree tree;
                EXPECT_EQ(tree.Parse(text.data(), static_cast<int>(text.size())), 0);
            }
        }
    }
}

TEST(TinyXmlText, PaddedCopyEndsAtTheFirstNul) {
    const struct {
        std::string text;
        std::string kept;
    } cases[] = {
        {"", ""},
        {"<a/>", "<a/>"},
        {std::string("<a/>\0<b>\xF0", 9), "<a/>"},
        {std::string("\0<a/>", 5), ""},
    };
    for (const auto& c : cases) {
        const std::string padded = PadForTinyXml(c.text);
        ASSERT_EQ(padded.size(), c.kept.size() + kTinyXmlPadding);
        EXPECT_EQ(padded.substr(0, c.kept.size()), c.kept);
        EXPECT_EQ(padded.find_first_not_of('\0', c.kept.size()), std::string::npos);
    }
    TiXmlDocument document;
    ParseTinyXml(&document, std::string("<a b=\"1\"/>\0<c/>", 15));
    ASSERT_FALSE(document.Error());
    ASSERT_NE(document.FirstChildElement("a"), nullptr);
    EXPECT_EQ(document.FirstChildElement("c"), nullptr);
}
