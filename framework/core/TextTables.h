#pragma once
// The framework's two built-in text tables (generated into TextTableData.cpp by
// tools/texts/gen_text_tables.py). Rows are shared by the ids listed against them.
#include <cstdint>

namespace WyxExtension::String {

// Column order of the general table: the language index 0 to 10.
inline constexpr int kTableALanguages = 11;
// Column order of the extended table: the language index 0 to 7.
inline constexpr int kTableBLanguages = 8;

// A null column is a translation this build does not hold: it reads as the English text.
// An empty text is a column that is empty on purpose.
struct TextRowA {
    const char* text[kTableALanguages];
};

struct TextRowB {
    const char* text[kTableBLanguages];
    uint8_t languages; // bit i: the row has a text for language index i
};

struct TextId {
    int id;
    int row;
};

// Ids in ascending order.
extern const TextRowA kTextRowsA[];
extern const int kTextRowsACount;
extern const TextId kTextIdsA[];
extern const int kTextIdsACount;
extern const TextRowB kTextRowsB[];
extern const int kTextRowsBCount;
extern const TextId kTextIdsB[];
extern const int kTextIdsBCount;

// The row of an id, or null.
const TextRowA* FindRowA(int id);
const TextRowB* FindRowB(int id);

} // namespace WyxExtension::String
