/*
 * Decodes the menu art table file into one block in memory and answers the menus' lookups from it.
 * Loading parses the bytes against a list of expected tables, fills a fresh block and moves it
 * into place only after the last check that can refuse the file; the sprite kinds' colour modes go
 * to the drawing code instead. Until a load succeeds the getters still work, giving null, zero, -1
 * or empty text. Pointers into the block hold only until the next load, so callers should fetch
 * them again rather than keep them. Texts are picked by the game language at the time of the call.
 */
#include "game/menus/MenuArt.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "game/core/ProgramTables.h"
#include "game/core/TableBytes.h"
#include "game/emulation/graphics/TevraTextureMgr.h"
#include "game/engine/base/Log.h"
#include "game/hostlink/GameGlobals.h"
#include "game/menus/MenuDraw.h"
#include "game/menus/MenuTexts.h"

namespace {

// Bytes per row. The loader reads fields at fixed offsets, so a size can change only together with
// those reads and the file: a list row is 2 + 1 + 1 + 2 + 2 = 8.
constexpr uint32_t kKindRecordSize = 4;
constexpr uint32_t kListRecordSize = 8;
constexpr uint32_t kIndexRecordSize = 4;
constexpr uint32_t kRangeRecordSize = 8;
constexpr uint32_t kWidthRecordSize = 4;
constexpr uint32_t kSheetRecordSize = 4;
constexpr uint32_t kArtGlyphRecordSize = 8;
constexpr uint32_t kNoticeLayoutRecordSize = 12;
constexpr int kNoticeScreenClasses = 4;
// Bytes, not letters: in a script that takes three bytes a letter, 96 bytes hold 32 letters. A
// full field needs no closing NUL.
constexpr uint32_t kNoticeTextRecordSize = 96;
constexpr uint32_t kProfileRecordSize = 32;
constexpr int kProfileDrivers = 4;
constexpr int kMiniGames = 16;
constexpr uint32_t kPictureRecordSize = 4;

// Sprites `first` to `first + count - 1` take consecutive rows of `widths` from `firstWidth`. A
// count of 0 matches no sprite.
struct ArtWidthRange {
    int first = 0, count = 0, firstWidth = 0;
};

// Everything the file gave; replaced whole on every load, so a refused file leaves none.
struct MenuArtData {
    // All lists end to end, with their closing sprite-0 rows kept, because callers walk from a
    // start row to that mark.
    std::vector<MenuSpriteEntry> lists;
    std::array<int, kMenuSpriteListCount> listStart{};
    std::array<ArtWidthRange, kSpriteWidthRanges> ranges{};
    std::vector<float> widths;
    int sheetSlot = -1;
    std::array<BigNameGlyph, kBigNameCells> glyphs{};
    std::array<NoticeLayoutRow, kNoticeScreenClasses * kNoticeLayoutRows> notice{};
    std::array<std::wstring, kNoticeTextLines * kMenuTextLanguages> noticeText;
    std::array<std::wstring, kProfileDrivers * kDriverProfileRows * kMenuTextLanguages> profiles;
    std::array<int, kMiniGames> pictures{};
    // Row 0 is a valid start, so absent lists need -1 rather than the array's zeros.
    MenuArtData() { listStart.fill(-1); }
};

MenuArtData s_Art;

using namespace TableBytes;

// A NUL-padded UTF-8 field; a broken sequence reads as U+FFFD and the field never reads
// past its end.
std::wstring ArtUtf8Field(const uint8_t* p, size_t size) {
    std::wstring out;
    size_t i = 0;
    while (i < size && p[i] != 0) {
        const uint8_t b = p[i];
        // Continuation bytes expected after the lead byte; -1 for a byte that cannot start a
        // sequence. C3 A9 gives more = 1 and c = 3, then 3 << 6 | 0x29 = 0xE9.
        int more = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
        uint32_t c = more == 0 ? b : more == 1 ? b & 0x1Fu : more == 2 ? b & 0x0Fu : b & 0x07u;
        // The sequence's last byte must also lie inside the field, so one cut off by the field's
        // end counts as broken.
        bool ok = more >= 0 && i + size_t(more) < size;
        for (int k = 1; ok && k <= more; ++k) {
            if ((p[i + size_t(k)] & 0xC0) != 0x80) ok = false;
            c = c << 6 | (p[i + size_t(k)] & 0x3Fu);
        }
        if (!ok || c > 0x10FFFF) {
            out += wchar_t(0xFFFD);
            // Skips one byte only, so a good character after a broken lead survives: C3 41 reads
            // as U+FFFD and then "A".
            ++i;
            continue;
        }
        out += wchar_t(c);
        i += size_t(more) + 1;
    }
    return out;
}

void ArtFault(const std::string& what) {
    Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR, "%s: %s", kMenuArtTableFile, what.c_str());
}

int ArtLanguage() {
    const int l = int(GameLanguageIndex);
    // An index outside the table's languages falls back to English, which keeps the text lookups
    // inside their own group of rows.
    return l >= 0 && l < kMenuTextLanguages ? l : GAME_LANGUAGE_ENG;
}

} // namespace

bool SetMenuArtTables(std::vector<uint8_t> bytes) {
    static const ProgramTableSpec kSpecs[] = {
        {"MenuSpriteKinds", kAnyRowCount, kKindRecordSize, 0},
        {"MenuSpriteLists", kAnyRowCount, kListRecordSize, 0},
        {"MenuSpriteListIndex", kMenuSpriteListCount, kIndexRecordSize, 0},
        {"SpriteWidthRanges", kSpriteWidthRanges, kRangeRecordSize, 0},
        {"SpriteWidths", kAnyRowCount, kWidthRecordSize, 0},
        {"BigNameSheet", 1, kSheetRecordSize, 0},
        {"BigNameGlyphs", kBigNameCells, kArtGlyphRecordSize, 0},
        {"NoticeLayout", kNoticeScreenClasses * kNoticeLayoutRows, kNoticeLayoutRecordSize, 0},
        {"NoticeText", kNoticeTextLines * kMenuTextLanguages, kNoticeTextRecordSize, 0},
        {"DriverProfiles", kProfileDrivers * kDriverProfileRows * kMenuTextLanguages, kProfileRecordSize, 0},
        {"MiniGamePictures", kMiniGames, kPictureRecordSize, 0},
    };
    s_Art = MenuArtData();
    ProgramTableFile file;
    if (!file.Parse(std::move(bytes), kSpecs, std::size(kSpecs))) {
        for (const std::string& e : file.Errors()) ArtFault(e);
        return false;
    }
    // Filled apart from `s_Art`, which stays empty if a later check returns false. The tables
    // found below are used without a null test, and their row numbers index fixed arrays, so both
    // rely on `Parse` having enforced the specs.
    MenuArtData art;
    const ProgramTable* lists = file.Find("MenuSpriteLists");
    for (uint32_t i = 0; i < lists->rows; ++i) {
        const uint8_t* r = lists->Row(i);
        // Positions are signed: a stored 0xFFF6 becomes -10.
        art.lists.push_back({U16(r), r[2], r[3], int16_t(U16(r + 4)), int16_t(U16(r + 6))});
    }
    const ProgramTable* index = file.Find("MenuSpriteListIndex");
    for (uint32_t i = 0; i < index->rows; ++i) {
        const int32_t first = int32_t(U32(index->Row(i)));
        if (first < 0) continue;
        // A list must end inside the table: a first row past it, or no sprite-0 row after
        // it, would walk off the end.
        bool ends = false;
        for (size_t k = size_t(first); k < art.lists.size() && !ends; ++k) ends = art.lists[k].sprite == 0;
        if (!ends) {
            ArtFault("sprite list " + std::to_string(i) + " does not end inside \"MenuSpriteLists\"");
            return false;
        }
        art.listStart[i] = first;
    }
    const ProgramTable* widths = file.Find("SpriteWidths");
    for (uint32_t i = 0; i < widths->rows; ++i) {
        const float w = F32(widths->Row(i));
        // `DrawSpriteList` adds this to its pen, so one NaN would spoil the position of the
        // repeats after it; with 0 they stack in place.
        art.widths.push_back(std::isfinite(w) ? w : 0.0f);
    }
    const ProgramTable* ranges = file.Find("SpriteWidthRanges");
    for (uint32_t i = 0; i < ranges->rows; ++i) {
        const uint8_t* r = ranges->Row(i);
        ArtWidthRange range{U16(r), U16(r + 2), int32_t(U32(r + 4))};
        // The sign test must come first: as a size_t, a first row of -1 plus a count of 10 wraps
        // to 9 and would pass the second test.
        if (range.count > 0 &&
            (range.firstWidth < 0 || size_t(range.firstWidth) + size_t(range.count) > art.widths.size())) {
            ArtFault("width range " + std::to_string(i) + " reaches past \"SpriteWidths\"");
            return false;
        }
        art.ranges[i] = range;
    }
    art.sheetSlot = int32_t(U32(file.Find("BigNameSheet")->Row(0)));
    // An unusable slot does not refuse the file; -1 makes `DrawBigName` draw nothing.
    if (art.sheetSlot < 0 || art.sheetSlot >= kTevraTextureSlots) art.sheetSlot = -1;
    const ProgramTable* glyphs = file.Find("BigNameGlyphs");
    for (uint32_t i = 0; i < glyphs->rows; ++i) {
        const uint8_t* r = glyphs->Row(i);
        // A width of 0 leaves the letter undrawn, while its advance still moves the pen.
        const float advance = F32(r), width = F32(r + 4);
        // A glyph wider than its cell would show its neighbour.
        art.glyphs[i] = {std::isfinite(advance) ? advance : 0.0f,
                         std::isfinite(width) ? std::fmin(std::fmax(width, 0.0f), kBigNameCellWidth) : 0.0f};
    }
    const ProgramTable* notice = file.Find("NoticeLayout");
    for (uint32_t i = 0; i < notice->rows; ++i) {
        const uint8_t* r = notice->Row(i);
        art.notice[i] = {F32(r), F32(r + 4), F32(r + 8)};
    }
    const ProgramTable* text = file.Find("NoticeText");
    for (uint32_t i = 0; i < text->rows; ++i) art.noticeText[i] = ArtUtf8Field(text->Row(i), kNoticeTextRecordSize);
    const ProgramTable* profiles = file.Find("DriverProfiles");
    for (uint32_t i = 0; i < profiles->rows; ++i) art.profiles[i] = ArtUtf8Field(profiles->Row(i), kProfileRecordSize);
    const ProgramTable* pictures = file.Find("MiniGamePictures");
    for (uint32_t i = 0; i < pictures->rows; ++i) art.pictures[i] = U16(pictures->Row(i));
    // The colour modes leave this block through a setter, so they come after the last check that
    // can refuse the file.
    const ProgramTable* kinds = file.Find("MenuSpriteKinds");
    for (uint32_t i = 0; i < kinds->rows; ++i) {
        const uint8_t* r = kinds->Row(i);
        SetMenuSpriteKindColour(U16(r), U16(r + 2));
    }
    s_Art = std::move(art);
    return true;
}

bool LoadMenuArtTables() {
    std::vector<uint8_t> bytes;
    if (!ReadTableFile(kMenuArtTableFile, &bytes)) {
        // An unreadable file also drops the art of an earlier load, as a refused one does.
        s_Art = MenuArtData();
        return false;
    }
    return SetMenuArtTables(std::move(bytes));
}

const MenuSpriteEntry* GetMenuSpriteList(int id) {
    if (id < 0 || id >= kMenuSpriteListCount || s_Art.listStart[size_t(id)] < 0) return nullptr;
    // The caller may walk on to the sprite-0 row without a bound, since loading proved that each
    // kept list has one.
    return &s_Art.lists[size_t(s_Art.listStart[size_t(id)])];
}

float MenuSpriteWidth(int sprite) {
    // The first range that holds the sprite wins. With first 100, count 10 and firstWidth 40,
    // sprite 105 reads widths[45].
    for (const ArtWidthRange& r : s_Art.ranges) {
        if (sprite >= r.first && sprite < r.first + r.count)
            return s_Art.widths[size_t(r.firstWidth + sprite - r.first)];
    }
    return 0.0f;
}

int BigNameSheetSlot() { return s_Art.sheetSlot; }

const BigNameGlyph& GetBigNameGlyph(int cell) {
    // Static because a reference is returned; its zero width and advance neither draw nor move the
    // pen.
    static const BigNameGlyph kNone{0.0f, 0.0f};
    return cell >= 0 && cell < kBigNameCells ? s_Art.glyphs[size_t(cell)] : kNone;
}

const NoticeLayoutRow* GetNoticeLayout(int screenClass) {
    if (screenClass < 0 || screenClass >= kNoticeScreenClasses) screenClass = 1;
    // Points at the class's first row, to be indexed by `NoticeLayoutRowId`: class 2 starts at row
    // 2 x 4 = 8.
    return &s_Art.notice[size_t(screenClass) * kNoticeLayoutRows];
}

const wchar_t* NoticeText(int line) {
    if (line < 0 || line >= kNoticeTextLines) return L"";
    return s_Art.noticeText[size_t(line * kMenuTextLanguages + ArtLanguage())].c_str();
}

const wchar_t* DriverProfileValue(int driver, int row) {
    if (driver < 0 || driver >= kProfileDrivers || row < 0 || row >= kDriverProfileRows) return L"";
    // Driver 1, row 2, language 3 is entry (1 x 5 + 2) x 12 + 3 = 87.
    return s_Art.profiles[size_t((driver * kDriverProfileRows + row) * kMenuTextLanguages + ArtLanguage())].c_str();
}

int MiniGamePictureSprite(int game) { return game >= 0 && game < kMiniGames ? s_Art.pictures[size_t(game)] : 0; }
