#pragma once
// The menus' message table in the sample kit: the backup screens' message rows as pictures
// of the two sprite-language menu banks ("sprmjap.bin" and "sprmeng.bin", after their
// painted placeholders), and "tables/menus.tbl", which holds the table's 40 x 5 rows and
// the sprite records that place each picture. A row's sprite id is the texture slot of its
// picture. The kit has no Japanese face, so both sprite languages carry the English wording.
#include <cstdint>

namespace zvkit::catalogue {

inline constexpr const char* kMenuTablePath = "tables/menus.tbl";
inline constexpr const char* kMessageTableTag = "MessageTable";
inline constexpr const char* kMenuSpritesTag = "MenuSprites";
inline constexpr int kMessageRows = 40;
inline constexpr int kMessageLanguages = 5;
// sprite (u16), reserved (u16), x offset (i32), append offset (i32)
inline constexpr uint32_t kMessageRecordSize = 12;
// sprite id (u16), anchor (u16, the sprite layer's anchor bits), texture slot (i32), u0,
// v0, u1, v1, scale x, scale y (f32)
inline constexpr uint32_t kMenuSpriteRecordSize = 32;

// The pictures: white text (coverage in alpha) in 512 x 32 textures, so that the kinds'
// colours tint them; one design unit per texel. A row's y is the picture's bottom edge (left
// and bottom anchor), the capitals standing on it: a name or number appended 8 units higher
// in the menus' font stands on that line too. (The Japanese bank's appended text rises 6
// units; with this bank's English wording it stands 2 units low.)
inline constexpr uint16_t kMessagePictureWidth = 512;
inline constexpr uint16_t kMessagePictureHeight = 32;
inline constexpr float kMessageTextHeight = 26.0f;
inline constexpr uint16_t kMessageAnchor = 13; // left, bottom

struct MessageEntry {
    int row;
    const char* text;
    int appendGap; // design units between the text's end and appended text; -1 none
    // The x the backup screens draw the row at: the row's own x offset moves its picture (and
    // what is appended to it) so that the line stands centred on the screens' panel.
    float drawX;
};

// The middle of the panel the backup screens stand their rows on (x 40 to 600).
inline constexpr float kMessagePanelCentre = 320.0f;
// Half the width of what is appended to a row (a slot name or a block count: two letters
// 14 units apart, centred on the row's append offset).
inline constexpr float kMessageAppendedHalf = 16.0f;

// The wording of each row, as the backup screens use it (row 1 also follows row 10 on the
// no-file screen, so it reads on after either): 0-2 no free space (2 is followed
// by the blocks a save needs), 3-4 how to go on, 7 the slot, 9-10 no file (10 is followed
// by the slot), 13 and 19 device errors on save and load, 36-37 the save question, 39 the
// skip notice.
inline constexpr MessageEntry kMessageEntries[] = {
    {0, "THERE IS NOT ENOUGH FREE SPACE", -1, 160.0f},
    {1, "A SAVE ON THE MEMORY CARD NEEDS", -1, 160.0f},
    {2, "FREE BLOCKS:", 24, 160.0f},
    {3, "PRESS START TO CONTINUE", -1, 160.0f},
    {4, "WITHOUT SAVING.", -1, 160.0f},
    {7, "MEMORY CARD SLOT", 24, 220.0f},
    {9, "NO SAVE FILE WAS FOUND", -1, 160.0f},
    {10, "ON THE MEMORY CARD IN SLOT", 24, 160.0f},
    {13, "THE GAME DATA COULD NOT BE SAVED.", -1, 160.0f},
    {19, "THE GAME DATA COULD NOT BE LOADED.", -1, 160.0f},
    {36, "SAVE THE GAME DATA", -1, 190.0f},
    {37, "ON THE MEMORY CARD?", -1, 190.0f},
    {39, "THE GAME WILL NOT BE SAVED.", -1, 209.0f},
};

// The banks that carry the pictures: sprite language 0 (Japanese) and 1 (English).
inline constexpr const char* kMessageBankTags[2] = {"SprList_MJAP", "SprList_MENG"};

} // namespace zvkit::catalogue
