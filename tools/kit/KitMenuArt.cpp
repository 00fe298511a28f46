#include "tools/kit/KitMenuArt.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tools/kit/KitCatalogue.h"
#include "tools/kit/KitHudArt.h"
#include "tools/kit/KitMenuCatalogue.h"
#include "tools/kit/TableFileWriter.h"

namespace zvkit {

namespace cat = catalogue;

namespace {

using Record = zvtools::TableFileWriter::Record;

// Composes over onto under, both 0xRRGGBBAA pictures of one size.
void ComposeMenuArt(RgbaImage* under, const RgbaImage& over) {
    for (uint32_t y = 0; y < under->height && y < over.height; ++y) {
        for (uint32_t x = 0; x < under->width && x < over.width; ++x) {
            const uint32_t s = over.At(x, y), d = under->At(x, y);
            const float sa = float(s & 0xFF) / 255.0f, da = float(d & 0xFF) / 255.0f;
            const float oa = sa + da * (1.0f - sa);
            if (oa <= 0.0f) continue;
            uint32_t out = uint32_t(std::lround(oa * 255.0f));
            for (int c = 0; c < 3; ++c) {
                const int shift = 24 - 8 * c;
                const float v = (float((s >> shift) & 0xFF) * sa + float((d >> shift) & 0xFF) * da * (1.0f - sa)) / oa;
                out |= uint32_t(std::lround(std::clamp(v, 0.0f, 255.0f))) << shift;
            }
            under->Set(x, y, out);
        }
    }
}

RgbaImage PaintMenuTitle(const FontRaster& raster, const char* text) {
    // White, so that the list's kind gives the words their colour.
    return PaintHudArt(raster, {0, cat::kTitleWidth, cat::kTitleHeight, cat::HudArtKind::Text, text, 0xFFFFFFFFu});
}

RgbaImage PaintFooterTile() {
    const uint16_t side = cat::kFooterTileSide;
    RgbaImage tile(side, side, 0);
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x)
            tile.Set(x, y, ((x < side / 2) == (y < side / 2)) ? 0x202020FFu : 0xF4F0E0FFu);
    return tile;
}

RgbaImage PaintMiniGamePicture(const FontRaster& raster, int game) {
    // One colour per group of four, as the grid's rows go.
    static constexpr uint32_t kGroupColours[4] = {0x40C0FFFFu, 0x60E060FFu, 0xFF9040FFu, 0xE060E0FFu};
    const uint16_t w = cat::kMiniGamePictureWidth, h = cat::kMiniGamePictureHeight;
    RgbaImage picture = PaintHudArt(raster, {0, w, h, cat::HudArtKind::Panel, nullptr, kGroupColours[game / 4]});
    ComposeMenuArt(&picture,
                   PaintHudArt(raster, {0, w, h, cat::HudArtKind::Text, cat::kMiniGameGrid[game], 0xFFFFFFFFu}));
    return picture;
}

// The rows of a notice-dialog rectangle's label (its centre, a line's half height above)
// and the notice's heading and lines, per screen class: the class's GUI design size and
// design width, the rectangles as the dialog builds them.
struct MenuNoticeClass {
    float guiHeight, designWidth;
    float moreInfo[4], ok[4];
};
constexpr MenuNoticeClass kMenuNoticeClasses[cat::kNoticeScreenClasses] = {
    {768.0f, 640.0f, {50, 480, 470, 70}, {690, 480, 180, 70}},
    {640.0f, 720.0f, {40, 400, 380, 50}, {650, 400, 180, 50}},
    {480.0f, 800.0f, {50, 480, 450, 70}, {660, 480, 170, 70}},
    {640.0f, 852.0f, {200, 410, 380, 40}, {680, 410, 180, 40}},
};

float NoticeDesignX(const MenuNoticeClass& c, float x) {
    return x * 480.0f / c.guiHeight - (c.designWidth - 640.0f) / 2.0f;
}
float NoticeDesignY(const MenuNoticeClass& c, float y) { return y * 480.0f / c.guiHeight; }

Record MenuArtUtf8Row(const std::string& text, uint32_t size) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.resize(size, 0);
    bytes.back() = 0;
    return Record().Bytes(bytes);
}

} // namespace

RgbaImage PaintBigLetterSheet(const FontRaster& raster, std::vector<float>* glyphWidths) {
    RgbaImage sheet(cat::kBigSheetWidth, cat::kBigSheetHeight, 0xFFFFFF00u);
    glyphWidths->assign(cat::kBigCells, 0.0f);
    // The game draws the sheet squeezed to 640 / 1024 of its width: each letter is painted
    // in a box that much narrower and stretched back over its cell.
    constexpr float kStretch = 1024.0f / 640.0f;
    const int narrowCell = int(float(cat::kBigCellWidth) / kStretch);
    for (int cell = 0; cell < cat::kBigCells; ++cell) {
        const std::string letter = cat::kBigCellLetters[cell];
        if (letter.empty()) continue;
        // Dark letters (a gold one was lost on the pale heading band), 36 texels high from 8 below the cell's top
        // (a heading at y 40 clears the row below it). É's cell is 1.075 times as tall,
        // reaching up into the row above: its accent stands there.
        const int extra = cell == 40 ? int(std::lround(cat::kBigCellHeight * 0.075f)) : 0;
        const int top = 8, height = 36 + extra;
        // Painted in a box twice the narrow cell's width, so that every letter takes its size
        // from the cell's height: a wide letter (W, M) sized to the narrow width came out
        // shorter than the rest and read as a small letter ("wCA"). One that is then too wide
        // for its cell is stretched back less, so it stays as tall and is a little narrower.
        const int box = 2 * narrowCell;
        const RgbaImage glyph = PaintHudArt(
            raster, {0, uint16_t(box), uint16_t(height), cat::HudArtKind::Text, letter.c_str(), 0x202A40FFu});
        // The ink's extent, so the letter starts at the cell's left edge and the table
        // gives its width.
        int left = box, right = -1;
        for (uint32_t y = 0; y < glyph.height; ++y)
            for (int x = 0; x < box; ++x)
                if ((glyph.At(uint32_t(x), y) & 0xFF) != 0) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        if (right < left) continue;
        const float stretch = std::min(kStretch, float(cat::kBigCellWidth) / float(right - left + 1));
        const int ink = std::min(cat::kBigCellWidth, int(std::ceil(float(right - left + 1) * stretch)));
        const int cx = (cell % cat::kBigColumns) * cat::kBigCellWidth;
        const int cy = (cell / cat::kBigColumns) * cat::kBigCellHeight + top - extra;
        for (int y = 0; y < int(glyph.height); ++y) {
            for (int x = 0; x < ink; ++x) {
                // Linear between the two narrow texels the stretched one falls between,
                // weighted by their coverage.
                const float at = (float(x) + 0.5f) / stretch - 0.5f + float(left);
                const int k0 = int(std::floor(at));
                const float t = at - float(k0);
                float sum[4] = {};
                for (int k = 0; k < 2; ++k) {
                    const int sx = k0 + k;
                    if (sx < 0 || sx >= box) continue;
                    const float w = k == 0 ? 1.0f - t : t;
                    const uint32_t c = glyph.At(uint32_t(sx), uint32_t(y));
                    const float a = float(c & 0xFF) * w;
                    for (int ch = 0; ch < 3; ++ch) sum[ch] += float((c >> (24 - 8 * ch)) & 0xFF) * a;
                    sum[3] += a;
                }
                if (sum[3] <= 0.0f) continue;
                uint32_t out = uint32_t(std::lround(std::min(sum[3], 255.0f)));
                for (int ch = 0; ch < 3; ++ch) out |= uint32_t(std::lround(sum[ch] / sum[3])) << (24 - 8 * ch);
                const int py = cy + y;
                if (py >= 0 && py < int(sheet.height)) sheet.Set(uint32_t(cx + x), uint32_t(py), out);
            }
        }
        (*glyphWidths)[size_t(cell)] = float(ink);
    }
    return sheet;
}

bool AppendMenuArt(const FontRaster& raster, std::string_view bankTag, int firstSlot, std::vector<RgbaImage>* pictures,
                   FrontEndArt* art, MenuArtKit* kit) {
    if (bankTag != cat::kMenuArtBankTag) return false;
    auto add = [&](RgbaImage image, float scaleX, float scaleY) {
        const float width = float(image.width) * scaleX;
        pictures->push_back(std::move(image));
        const int slot = firstSlot + int(pictures->size()) - 1;
        // The whole texture, its top edge at v 1 as the sprite layer reads it.
        art->records.push_back({uint16_t(slot), cat::kAnchorTopLeft, slot, 0.0f, 1.0f, 1.0f, 0.0f, scaleX, scaleY});
        kit->widths[uint16_t(slot)] = width;
        return uint16_t(slot);
    };
    for (size_t i = 0; i < std::size(cat::kMenuTitles); ++i)
        kit->titles[i] = add(PaintMenuTitle(raster, cat::kMenuTitles[i].text), 1.0f, 1.0f);
    kit->footerTile = add(PaintFooterTile(), 1.0f, 1.0f);
    for (int game = 0; game < 16; ++game) kit->pictures[game] = add(PaintMiniGamePicture(raster, game), 1.0f, 1.0f);
    kit->bigSheet = add(PaintBigLetterSheet(raster, &kit->bigGlyphWidths), 1.0f, 1.0f);
    // White, so that the list's kind gives the words their colour.
    for (int i = 0; i < cat::kHeaderLabels; ++i)
        kit->headerLabels[i] = add(PaintHudArt(raster, {0, cat::kHeaderLabelWidth, cat::kHeaderLabelHeight,
                                                        cat::HudArtKind::Text, cat::kHeaderLabelTexts[i], 0xFFFFFFFFu}),
                                   1.0f, 1.0f);
    // The controller's focus cursor, under the sprite id the navigation draws it by.
    pictures->push_back(PaintFocusCursor());
    const int cursorSlot = firstSlot + int(pictures->size()) - 1;
    art->records.push_back({cat::kFocusCursorSprite, cat::kAnchorTopLeft, cursorSlot, 0.0f, 1.0f, 1.0f, 0.0f,
                            cat::kFocusCursorScale, cat::kFocusCursorScale});
    return true;
}

Bytes BuildMenuArtTableFile(const MenuArtKit& kit) {
    zvtools::TableFileWriter tables;
    tables.Begin("MenuSpriteKinds", 4);
    for (const auto& k : cat::kMenuSpriteKinds) tables.Row(Record().U16(k[0]).U16(k[1]));
    // The lists, each ended by a sprite-0 row; the index names each one's first row.
    std::vector<int32_t> first(cat::kMenuArtLists, -1);
    std::vector<Bytes> rows;
    auto entry = [&](uint16_t sprite, uint16_t kind, uint8_t count, int16_t x, int16_t y) {
        rows.push_back(Record().U16(sprite).U8(uint8_t(kind)).U8(count).I16(x).I16(y).bytes());
    };
    first[cat::kListBackground] = int32_t(rows.size());
    entry(cat::kFrontEndBackgroundSprite, cat::kKindWhite, 1, 0, 0);
    entry(0, 0, 0, 0, 0);
    for (size_t i = 0; i < std::size(cat::kMenuTitles); ++i) {
        const cat::MenuTitleArt& t = cat::kMenuTitles[i];
        first[t.list] = int32_t(rows.size());
        entry(kit.titles[i], cat::kKindOrange, 1, t.x, t.y);
        entry(0, 0, 0, 0, 0);
    }
    first[cat::kListRecordTableExtraHeading] = first[cat::kListRecordsHeading];
    for (const cat::RecordHeaderArt& h : cat::kRecordHeaders) {
        first[h.list] = int32_t(rows.size());
        for (int column = 0; column < 3; ++column)
            entry(kit.headerLabels[column], cat::kKindWhite, 1, cat::kHeaderLabelX[column], cat::kHeaderLabelY);
        entry(kit.headerLabels[h.last], cat::kKindWhite, 1, h.lastX, cat::kHeaderLabelY);
        entry(0, 0, 0, 0, 0);
    }
    first[cat::kListMainFooter] = int32_t(rows.size());
    entry(kit.footerTile, cat::kKindWhite, cat::kFooterTiles, cat::kFooterX, cat::kFooterY);
    entry(0, 0, 0, 0, 0);
    first[cat::kListHelpFooter] = first[cat::kListMainFooter];
    first[cat::kListNameRegisterFooter] = first[cat::kListMainFooter];
    first[cat::kListDimHeading] = int32_t(rows.size());
    entry(kit.footerTile, cat::kKindWhite, cat::kFooterTiles, cat::kFooterX, cat::kDimHeadingY);
    entry(0, 0, 0, 0, 0);
    tables.Begin("MenuSpriteLists", 8);
    for (const Bytes& r : rows) tables.Row(r);
    tables.Begin("MenuSpriteListIndex", 4);
    for (int32_t f : first) tables.Row(Record().I32(f));
    // The width tables: range 0 the painted pictures (consecutive slots), range 1 the front
    // end's background and band, the others empty.
    std::vector<float> widths;
    tables.Begin("SpriteWidthRanges", 8);
    const uint16_t firstArt = kit.widths.empty() ? 0 : kit.widths.begin()->first;
    const uint16_t lastArt = kit.widths.empty() ? 0 : kit.widths.rbegin()->first;
    const uint16_t artCount = kit.widths.empty() ? 0 : uint16_t(lastArt - firstArt + 1);
    tables.Row(Record().U16(firstArt).U16(artCount).I32(0));
    for (uint16_t s = firstArt; s < firstArt + artCount; ++s) {
        auto w = kit.widths.find(s);
        widths.push_back(w != kit.widths.end() ? w->second : 0.0f);
    }
    tables.Row(Record().U16(cat::kFrontEndBackgroundSprite).U16(2).I32(int32_t(widths.size())));
    widths.push_back(float(cat::kBackgroundSide) * cat::kBackgroundScaleX);
    widths.push_back(float(cat::kBandTileSide));
    for (int i = 2; i < 13; ++i) tables.Row(Record().U16(0).U16(0).I32(0));
    tables.Begin("SpriteWidths", 4);
    for (float w : widths) tables.Row(Record().F32(w));
    tables.Begin("BigNameSheet", 4);
    tables.Row(Record().I32(kit.bigSheet));
    tables.Begin("BigNameGlyphs", 8);
    for (int cell = 0; cell < cat::kBigCells; ++cell) {
        const float w = size_t(cell) < kit.bigGlyphWidths.size() ? kit.bigGlyphWidths[size_t(cell)] : 0.0f;
        tables.Row(Record().F32(w > 0.0f ? w + 3.0f : cat::kBigBlankAdvance).F32(w));
    }
    tables.Begin("NoticeLayout", 12);
    for (const MenuNoticeClass& c : kMenuNoticeClasses) {
        tables.Row(Record().F32(320.0f).F32(96.0f).F32(1.4f));
        tables.Row(Record().F32(320.0f).F32(156.0f).F32(0.8f));
        // The 5:3 class's rectangles lie below its 480-unit GUI height: there the labels
        // stay on the screen's bottom line. Their scale serves the Chinese and Korean
        // labels, whose glyphs run wider than the font's own size fits on the buttons.
        for (const float* r : {c.moreInfo, c.ok})
            tables.Row(Record()
                           .F32(NoticeDesignX(c, r[0] + r[2] / 2.0f))
                           .F32(std::min(NoticeDesignY(c, r[1] + r[3] / 2.0f) - 10.0f, 450.0f))
                           .F32(cat::kNoticeCjkLabelScale));
    }
    tables.Begin("NoticeText", cat::kNoticeTextRecordSize);
    for (const char* line : cat::kNoticeEnglish)
        for (int language = 0; language < 12; ++language) tables.Row(MenuArtUtf8Row(line, cat::kNoticeTextRecordSize));
    tables.Begin("DriverProfiles", cat::kProfileRecordSize);
    for (int driver = 0; driver < 4; ++driver)
        for (int row = 0; row < 5; ++row)
            for (int language = 0; language < 12; ++language)
                tables.Row(MenuArtUtf8Row(
                    language == 1 ? cat::kProfilesImperial[driver][row] : cat::kProfilesMetric[driver][row],
                    cat::kProfileRecordSize));
    tables.Begin("MiniGamePictures", 4);
    for (uint16_t p : kit.pictures) tables.Row(Record().U16(p).U16(0));
    return tables.Build();
}

namespace {

float MenuArtF32(const Bytes& b, size_t at) {
    const uint32_t bits = ByteReader(b).U32(at);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

} // namespace

void ValidateMenuArt(const std::map<std::string, Bytes>& files, std::vector<std::string>* problems) {
    const std::string path = std::string(cat::kDataFolder) + cat::kMenuArtTablePath;
    auto art = files.find(path);
    auto menus = files.find(std::string(cat::kDataFolder) + cat::kMenuTablePath);
    if (art == files.end() || menus == files.end()) {
        problems->push_back(path + ": missing, or the menus table it goes with");
        return;
    }
    const Bytes& b = art->second;
    ByteReader r(b);
    // The sprite records of the menus table, and the textures of every stage bank.
    std::map<int, int> slotOf;
    const TableEntry records = FindTableEntry(menus->second, cat::kMenuSpritesTag);
    for (uint32_t i = 0; records.found && i < records.rows; ++i) {
        const size_t at = records.offset + size_t(i) * records.size;
        slotOf[ByteReader(menus->second).U16(at)] = int32_t(ByteReader(menus->second).U32(at + 4));
    }
    std::map<int, std::pair<int, int>> textures;
    for (const cat::StageBankEntry& bank : cat::kStageSpriteBanks) {
        auto image = files.find(std::string(cat::kDataFolder) + cat::kConsoleImageFolder + bank.file);
        if (image == files.end()) continue;
        ByteReader t(image->second);
        for (size_t at = 0; at + 16 <= image->second.size() && t.U32(at + 8) != 0xFFFFFFFFu; at += 16)
            textures[bank.firstSlot + int(at / 16)] = {t.U16(at), t.U16(at + 2)};
    }
    const struct {
        const char* tag;
        int rows; // -1 any
        uint32_t size;
    } kShapes[] = {{"MenuSpriteKinds", -1, 4},
                   {"MenuSpriteLists", -1, 8},
                   {"MenuSpriteListIndex", cat::kMenuArtLists, 4},
                   {"SpriteWidthRanges", 13, 8},
                   {"SpriteWidths", -1, 4},
                   {"BigNameSheet", 1, 4},
                   {"BigNameGlyphs", cat::kBigCells, 8},
                   {"NoticeLayout", 16, 12},
                   {"NoticeText", 60, cat::kNoticeTextRecordSize},
                   {"DriverProfiles", 240, cat::kProfileRecordSize},
                   {"MiniGamePictures", 16, 4}};
    std::map<std::string, TableEntry> t;
    for (const auto& s : kShapes) {
        t[s.tag] = FindTableEntry(b, s.tag);
        const TableEntry& x = t[s.tag];
        if (!x.found || x.size != s.size || (s.rows >= 0 && x.rows != uint32_t(s.rows))) {
            problems->push_back(path + ": no table \"" + s.tag + "\" of its shape");
            return;
        }
    }
    // The widths by sprite, from the ranges.
    std::map<int, float> widthOf;
    const TableEntry& ranges = t["SpriteWidthRanges"];
    const TableEntry& widths = t["SpriteWidths"];
    for (uint32_t i = 0; i < ranges.rows; ++i) {
        const size_t at = ranges.offset + size_t(i) * 8;
        const int first = r.U16(at), count = r.U16(at + 2), firstWidth = int32_t(r.U32(at + 4));
        if (count > 0 && (firstWidth < 0 || uint64_t(firstWidth) + uint64_t(count) > widths.rows)) {
            problems->push_back(path + ": width range " + std::to_string(i) + " reaches past the widths");
            continue;
        }
        for (int k = 0; k < count; ++k) widthOf[first + k] = MenuArtF32(b, widths.offset + size_t(firstWidth + k) * 4);
    }
    // Every list ends, names sprites with records, and a repeated sprite has a width.
    const TableEntry& lists = t["MenuSpriteLists"];
    const TableEntry& index = t["MenuSpriteListIndex"];
    for (uint32_t i = 0; i < index.rows; ++i) {
        const int32_t first = int32_t(r.U32(index.offset + size_t(i) * 4));
        const std::string where = path + ": sprite list " + std::to_string(i);
        if (first < 0) {
            problems->push_back(where + " is missing");
            continue;
        }
        bool ended = false;
        for (uint32_t k = uint32_t(first); k < lists.rows && !ended; ++k) {
            const size_t at = lists.offset + size_t(k) * 8;
            const int sprite = r.U16(at), count = b[at + 3];
            if (sprite == 0) {
                ended = true;
                continue;
            }
            if (slotOf.count(sprite) == 0)
                problems->push_back(where + " names sprite " + std::to_string(sprite) + ", which has no record");
            if (count > 1 && widthOf[sprite] <= 0.0f)
                problems->push_back(where + " repeats sprite " + std::to_string(sprite) + ", which has no width");
        }
        if (!ended) problems->push_back(where + " does not end");
    }
    // The big sheet: a 360 x 480 texture, every glyph inside its cell.
    const int sheet = int32_t(r.U32(t["BigNameSheet"].offset));
    if (textures.count(sheet) == 0 || textures[sheet] != std::pair<int, int>(cat::kBigSheetWidth, cat::kBigSheetHeight))
        problems->push_back(path + ": the big letter sheet is not a 360 x 480 texture of a bank");
    for (int cell = 0; cell < cat::kBigCells; ++cell) {
        const float w = MenuArtF32(b, t["BigNameGlyphs"].offset + size_t(cell) * 8 + 4);
        if (!(w >= 0.0f && w <= float(cat::kBigCellWidth)))
            problems->push_back(path + ": big letter " + std::to_string(cell) + " is wider than its cell");
    }
    // The notice's rows on the design screen of their class.
    for (int c = 0; c < cat::kNoticeScreenClasses; ++c) {
        const float margin = (kMenuNoticeClasses[c].designWidth - 640.0f) / 2.0f;
        for (int row = 0; row < 4; ++row) {
            const size_t at = t["NoticeLayout"].offset + size_t(c * 4 + row) * 12;
            const float x = MenuArtF32(b, at), y = MenuArtF32(b, at + 4), scale = MenuArtF32(b, at + 8);
            if (!(x >= -margin && x <= 640.0f + margin && y >= 0.0f && y <= 480.0f && scale > 0.0f))
                problems->push_back(path + ": notice row " + std::to_string(row) + " of screen class " +
                                    std::to_string(c) + " is off its screen");
        }
    }
    for (uint32_t g = 0; g < 16; ++g) {
        const int sprite = r.U16(t["MiniGamePictures"].offset + g * 4);
        if (sprite != 0 && slotOf.count(sprite) == 0)
            problems->push_back(path + ": mini-game " + std::to_string(g) + "'s picture has no record");
    }
}

} // namespace zvkit
