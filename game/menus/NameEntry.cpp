/*
 * Converts name characters to indices and back, steps the letter wheel and swaps unwanted names
 * for fixed ones. All conversions share one 40-symbol table and differ in what they make of
 * indices from 40 up. The wheel's step reads the letter count in the shared NameWheel and updates
 * its other fields.
 */
#include "game/menus/NameEntry.h"

NameWheelState NameWheel;

namespace {

// Index order of both symbol sets; the 42-symbol set adds "@" and "*" after them.
constexpr char kSymbols[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.&!?";
// Leaves out the literal's closing zero, so a zero byte is not found as a symbol.
constexpr int kSymbolCount = 40;

int SymbolIndex(char c) {
    for (int i = 0; i < kSymbolCount; ++i) {
        if (kSymbols[i] == c) return i;
    }
    return -1;
}

bool IsBlankOrZero(char c) { return c == ' ' || c == 0; }

} // namespace

char name_index_to_char40(int index) { return index >= 0 && index < kSymbolCount ? kSymbols[index] : ' '; }

char name_index_to_char42(int index) {
    if (index == 40) return '@';
    if (index == 41) return '*';
    return name_index_to_char40(index);
}

int name_char_to_index40(char c) {
    const int i = SymbolIndex(c);
    if (i >= 0) return i;
    return c == ' ' ? 40 : 42;
}

int name_char_to_index42(char c) {
    const int i = SymbolIndex(c);
    if (i >= 0) return i;
    if (c == '@') return 40;
    if (c == '*') return 41;
    return 42;
}

void step_name_wheel(int step) {
    NameWheel.direction = step < 0 ? -1 : 1;
    NameWheel.moved = 1;
    int next = NameWheel.cursor + step;
    // With three letters entered only delete and end remain: from 5, +1 goes to 43; from 44, +1
    // stays.
    if (NameWheel.letters >= 3) next = next < kNameWheelEnd ? kNameWheelDelete : kNameWheelEnd;
    // The remainder can be negative: 0 - 1 gives -1, then 44.
    NameWheel.cursor = ((next % kNameWheelPositions) + kNameWheelPositions) % kNameWheelPositions;
}

// Needs four writable bytes. "XXX" and two X's with a blank are replaced; one X with two blanks
// stays.
void filter_name(char* name) {
    if (name == nullptr) return;
    int blanks = 0;
    int xs = 0;
    for (int i = 0; i < 3; ++i) {
        if (IsBlankOrZero(name[i])) ++blanks;
        if (name[i] == 'X') ++xs;
    }
    const char* replacement = nullptr;
    if (blanks == 3) {
        replacement = "ZV1";
    } else if ((name[0] == 'S' && name[1] == 'E' && name[2] == 'X') || (blanks + xs == 3 && xs >= 2)) {
        replacement = "1ZV";
    }
    if (replacement == nullptr) return;
    for (int i = 0; i < 3; ++i) name[i] = replacement[i];
    name[3] = 0;
}

uint8_t NameEditorChar(int index) {
    // Tested first, since the 40-symbol lookup would return a blank for index 40.
    if (index == kNameEAcuteIndex) return kNameByteEAcute;
    return uint8_t(name_index_to_char40(index));
}

int32_t NameCharIndexOf(uint8_t c) {
    if (c == kNameByteEAcute) return kNameEAcuteIndex;
    const int i = SymbolIndex(char(c));
    return i >= 0 ? i : kNameUnknownIndex;
}
