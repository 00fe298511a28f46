// The characters of names: both symbol sets both ways, the letter wheel's cursor with and
// without three letters entered, the unwanted-name rule, and the editor's accented byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/menus/NameEntry.h"

namespace {

// Indexes 0 to 39 give the same symbol in both sets. From 40 the sets part: set 40 has only the
// space left, while set 42 has '@' at 40 and '*' at 41. An index outside the set, such as -1,
// reads as a space.
TEST(NameEntryTest, SymbolSetsConvertBothWays) {
    struct Case {
        int index;
        char c40, c42;
    } cases[] = {{0, 'A', 'A'},  {25, 'Z', 'Z'}, {26, '0', '0'}, {35, '9', '9'}, {36, '.', '.'},
                 {39, '?', '?'}, {40, ' ', '@'}, {41, ' ', '*'}, {42, ' ', ' '}, {-1, ' ', ' '}};
    for (const Case& c : cases) {
        EXPECT_EQ(name_index_to_char40(c.index), c.c40) << c.index;
        EXPECT_EQ(name_index_to_char42(c.index), c.c42) << c.index;
    }
    // An unknown character gives 42 in both sets, so '@' and '*' give 42 in set 40. In set 42 the
    // space is 42 as well, so there it can't be told from an unknown character such as 'a'.
    struct Back {
        char c;
        int i40, i42;
    } backs[] = {{'A', 0, 0}, {'9', 35, 35}, {'&', 37, 37}, {' ', 40, 42}, {'@', 42, 40}, {'*', 42, 41}, {'a', 42, 42}};
    for (const Back& b : backs) {
        EXPECT_EQ(name_char_to_index40(b.c), b.i40) << b.c;
        EXPECT_EQ(name_char_to_index42(b.c), b.i42) << b.c;
    }
}

// The wheel has 45 places, 0 to 44, with delete at 43 and end at 44. Once three letters are
// entered only those two can be reached, and the cursor stops at them instead of wrapping.
TEST(NameEntryTest, WheelStepsWrapAndKeepToDeleteAndEndWhenFull) {
    struct Case {
        const char* name;
        int letters, from, step, to;
    } cases[] = {
        {"forward", 0, 10, 1, 11},
        {"back from the first", 1, 0, -1, 44},
        {"forward from end wraps", 2, 44, 1, 0},
        {"full: forward from delete is end", 3, 43, 1, 44},
        {"full: back from end is delete", 3, 44, -1, 43},
        {"full: forward from end stays", 3, 44, 1, 44},
        {"full: back from delete stays", 3, 43, -1, 43},
    };
    for (const Case& c : cases) {
        // A fresh state for each row, so that direction and moved must come from this step. Both
        // are set even where the cursor stays, as in the last two rows.
        NameWheel = NameWheelState();
        NameWheel.letters = c.letters;
        NameWheel.cursor = c.from;
        step_name_wheel(c.step);
        EXPECT_EQ(NameWheel.cursor, c.to) << c.name;
        EXPECT_EQ(NameWheel.direction, c.step < 0 ? -1 : 1) << c.name;
        EXPECT_EQ(NameWheel.moved, 1) << c.name;
    }
}

// Zero and space both count as blank. A name is replaced when it is all blank, or when it has at
// least two X and nothing else but blanks; a single X or AXX passes.
TEST(NameEntryTest, UnwantedNamesAreReplaced) {
    struct Case {
        const char in[4];
        const char* out;
    } cases[] = {
        {{' ', ' ', ' ', 0}, "ZV1"}, {{0, 0, 0, 0}, "ZV1"},       {{' ', 0, ' ', 0}, "ZV1"},
        {{'S', 'E', 'X', 0}, "1ZV"}, {{'X', 'X', ' ', 0}, "1ZV"}, {{'X', 0, 'X', 0}, "1ZV"},
        {{'X', 'X', 'X', 0}, "1ZV"}, {{'X', ' ', ' ', 0}, "X  "}, {{'A', 'X', 'X', 0}, "AXX"},
        {{'B', 'O', 'B', 0}, "BOB"},
    };
    for (const Case& c : cases) {
        char name[4];
        // Copied by size, since some inputs have a zero in the middle where a string copy would
        // stop.
        std::memcpy(name, c.in, 4);
        filter_name(name);
        EXPECT_EQ(std::string(name, 3), std::string(c.out, 3)) << c.out;
        EXPECT_EQ(name[3], 0);
    }
}

// The editor's 41 letters are the 40 symbols and the accented E, which stays the game's
// own byte 201 both ways.
TEST(NameEntryTest, EditorLettersIncludeTheAccentedByte) {
    for (int i = 0; i < kNameEditorLetters; ++i) EXPECT_EQ(NameCharIndexOf(NameEditorChar(i)), i) << i;
    EXPECT_EQ(NameEditorChar(40), uint8_t(201));
    EXPECT_EQ(NameCharIndexOf(201), 40);
    EXPECT_EQ(NameCharIndexOf(0xC3), kNameUnknownIndex) << "the first byte of a UTF-8 E-acute is no letter";
    // The space has an index in the two symbol sets above but none among the editor's letters.
    EXPECT_EQ(NameCharIndexOf(' '), kNameUnknownIndex);
    EXPECT_EQ(NameCharIndexOf('-'), kNameUnknownIndex);
}

} // namespace
