/*
 * Table-driven checks of the path and text helpers: cleaning up separators, taking file name and
 * directory out of a path, trimming, lower-casing, number formatting and splitting. Both kinds of
 * slash count as separators when a path is taken apart. Each row carries a description that is
 * printed on a mismatch.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/engine/base/Path.h"

using namespace Quelm::Base;

TEST(Path, TextFunctions) {
    struct Case {
        const char* what;
        std::string got;
        std::string expected;
    };
    // The calls run while the table is built, so the loop only compares. Without the extension,
    // GetFileName cuts at the first dot, which is why arc.tar.gz gives arc. ToLower leaves the two
    // bytes of a UTF-8 letter as they are. The smallest int is written as a subtraction because
    // 2147483648 does not fit an int.
    const Case cases[] = {
        {"separator 0 turns two leading backslashes into one slash", ReplaceSeparators("\\\\a\\b", 0), "/a/b"},
        {"mixed runs collapse", ReplaceSeparators("a//b\\\\c/\\d", '/'), "a/b/c/d"},
        {"backslash separator", ReplaceSeparators("a/b//c", '\\'), "a\\b\\c"},
        {"trailing run keeps one", NormalizePath("dir\\sub\\\\"), "dir/sub/"},
        {"no separators", NormalizePath("plain.txt"), "plain.txt"},
        {"empty path", NormalizePath(""), ""},

        {"slash after an earlier backslash", GetFileName("a\\b/c.txt", true), "c.txt"},
        {"backslash after an earlier slash", GetFileName("a/b\\c.txt", true), "c.txt"},
        {"extension dropped", GetFileName("a/b/c.txt", false), "c"},
        {"two extensions both dropped", GetFileName("x/arc.tar.gz", false), "arc"},
        {"no separator is the whole path", GetFileName("name.dds", true), "name.dds"},
        {"trailing separator gives nothing", GetFileName("folder/", true), ""},

        {"two separators keep the text up to the last", GetDirectory("a/b/c.txt"), "a/b/"},
        {"backslashes normalised", GetDirectory("a\\b\\c.txt"), "a/b/"},
        {"no separator gives a slash", GetDirectory("c.txt"), "/"},
        {"root file", GetDirectory("/c.txt"), "/"},

        {"default trim set", Trim("\t\r\n"), ""},
        {"empty text", Trim(""), ""},
        {"both ends", Trim("  a b \n"), "a b"},
        {"own set", Trim("xxaxbxx", "x"), "axb"},
        {"empty set means default", Trim(" q ", ""), "q"},
        {"left only", TrimLeft(" \t a b  "), "a b  "},
        {"left only, all trimmed", TrimLeft("   "), ""},

        {"lower case", ToLower("NewTexture\\LOGO.PVR"), "newtexture\\logo.pvr"},
        {"high bytes untouched", ToLower("\xC3\x89"), "\xC3\x89"},
        {"int", IntToString(-2147483647 - 1), "-2147483648"},
        {"zero", IntToString(0), "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(Path, Split) {
    struct Case {
        const char* what;
        std::string text;
        const char* delimiters;
        int trim;
        std::vector<std::string> expected;
    };
    // Without trim an empty piece between delimiters is kept, but the empty rest after a final
    // delimiter is not: "a," gives one piece. With trim empty pieces are dropped, so delimiters
    // alone give none. A null or empty set selects the default one.
    const Case cases[] = {
        {"blanks with trim", "  a b  c ", " ", 1, {"a", "b", "c"}},
        {"commas without trim keep the empty piece", "a,,b", ",", 0, {"a", "", "b"}},
        {"leading delimiter without trim", ",a", ",", 0, {"", "a"}},
        {"trailing delimiter gives no trailing piece", "a,", ",", 0, {"a"}},
        {"nothing but delimiters with trim", " , ", " ,", 1, {}},
        {"empty text", "", ",", 0, {}},
        {"default set", "Hi, there! ok?", nullptr, 1, {"Hi", "there", "ok"}},
        {"empty set means default", "a;b", "", 1, {"a", "b"}},
        {"no delimiter", "whole", ",", 0, {"whole"}},
    };
    for (const Case& c : cases) {
        // Split appends and does not clear, so the entry put in beforehand must still come first.
        std::vector<std::string> out{"kept"};
        Split(c.text, &out, c.delimiters, c.trim);
        std::vector<std::string> expected{"kept"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(out, expected) << c.what;
    }
}
