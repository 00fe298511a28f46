#pragma once
// The characters of player names and the helpers every name screen shares: the two symbol
// sets, the letter wheel's step and the rule that replaces unwanted names. Names are
// bytes of the game's own character set (three letters and a zero), never UTF-8: byte 201
// is the accented capital E of the big letter sheet.
#include <cstdint>

// The accented capital E as a name byte, and its letter index in the name editor.
constexpr uint8_t kNameByteEAcute = 201;
constexpr int kNameEAcuteIndex = 40;
// Letter indices the name editor cycles through (0-40) and the index of a byte it does
// not know.
constexpr int kNameEditorLetters = 41;
constexpr int kNameUnknownIndex = 41;

char name_index_to_char40(int index);
char name_index_to_char42(int index);
int name_char_to_index40(char c);
int name_char_to_index42(char c);

struct NameWheelState {
    int32_t cursor = 0; // 0-44: the 43 characters, then delete (43) and end (44)
    int32_t direction = 1;
    int32_t moved = 0;
    int32_t letters = 0; // letters entered so far, 0-3
};
extern NameWheelState NameWheel;
constexpr int kNameWheelPositions = 45;
constexpr int kNameWheelDelete = 43;
constexpr int kNameWheelEnd = 44;

void step_name_wheel(int step);
// Replaces blank and unwanted three-letter names in place.
void filter_name(char* name);

// The name editor's byte of a letter index (0-40), and the index of a name byte (41 for
// a byte outside the editor's letters).
uint8_t NameEditorChar(int index);
int32_t NameCharIndexOf(uint8_t c);
