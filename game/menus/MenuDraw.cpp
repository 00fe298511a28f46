#include "game/menus/MenuDraw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "game/world/hud/Results.h"
#include "game/menus/FrontEnd.h"
#include "game/menus/DriverSelect.h"
#include "game/core/ProgramTables.h"
#include "game/core/SaveData.h"
#include "game/core/GameState.h"
#include "game/core/DeviceProfile.h"
#include "game/core/FontHelper.h"
#include "game/core/WyxBridge.h"
#include "game/core/TableBytes.h"
#include "game/emulation/graphics/TevraFontMgr.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/texpack/tlNewTexture.h"
#include "game/engine/base/Log.h"
#include "game/hostlink/GameGlobals.h"
#include "game/hostlink/ResourcePaths.h"
#include "game/emulation/graphics/TevraTextureMgr.h"
#include "game/emulation/graphics/TlFrameProbe.h"
#include "game/menus/GuiScreenManager.h"
#include "game/menus/HelpOptions.h"
#include "game/menus/MenuArt.h"
#include "game/menus/MenuEngine.h"
#include "game/menus/MenuPending.h"
#include "game/menus/NameEntry.h"
#include "game/world/minigames/BoxGames.h"
#include "game/menus/MenuTexts.h"
#include "game/menus/Records.h"
#include "game/menus/UiData.h"
#include "game/hostlink/AssetMisses.h"

float MenuDrawDepth = 1.0f;
float MenuSpriteAlpha = 1.0f;

namespace {

std::map<int, TlSprite> s_SpriteRecords;
const MessageRow* s_MessageTable = nullptr;
std::map<int, int> s_KindColours;

constexpr TlColor kBlack = 0xFF000000u;
constexpr TlColor kWhite = 0xFFFFFFFFu;
constexpr TlColor kYellow = 0xFFFFC500u;
constexpr TlColor kGrey = 0xFF707070u;
constexpr TlColor kBigNameInk = 0xFF202A40u;
// A greyed Zorky Box cell's text, on its dark tile.
constexpr TlColor kGreyOnDark = 0xFFB4B4B4u;

void ApplyColourMode(int mode) {
    switch (mode) {
    case 2: tlSetColor(0.0f, 0.0f, 0.0f); break;
    case 3: tlSetColor(0.5f, 0.5f, 0.5f); break;
    case 4: tlSetColor(1.0f, 0.77f, 0.0f); break;
    case 5: tlSetColor(0.1f, 0.4f, 1.0f); break;
    default: tlSetColor(1.0f, 1.0f, 1.0f); break;
    }
}

// Digits of a value from the right into `places` places; unused leading places blank.
std::wstring Digits(int32_t value, int places, int minimum) {
    std::wstring s(size_t(std::max(places, 0)), L' ');
    if (value < 0) value = -value;
    int used = 0;
    for (int i = places - 1; i >= 0; --i) {
        if (value == 0 && used >= minimum) break;
        s[size_t(i)] = wchar_t(L'0' + value % 10);
        value /= 10;
        ++used;
    }
    return s;
}

const char* LayoutName(const char* id) { return id != nullptr ? id : ""; }

int CoordRows(const char* id, CoordRow* rows, size_t capacity) {
    return LangFileDirData::GetCoordList(&g_UiData, LayoutName(id), rows, capacity);
}

float FitScale(float scale, const wchar_t* text, int font) {
    if (scale != 0.0f) return scale;
    const int width = FontHelper::GetTextWidth(text, font, 1.0f);
    return width > 0 ? std::min(288.0f / float(width), 1.0f) : 1.0f;
}

// A filled box with a border, at the depth the printer gives a text (1 / depth), queued
// before the text so that it lies under it: in front of the fade of the overlay a frame
// opens in, as its text is.
void DrawBorderedQuad(float left, float top, float right, float bottom, TlColor border, TlColor fill, float behind,
                      bool lit = false) {
    const float depth = 1.0f / MenuDrawDepth + behind;
    tlProbeBeginContainer(0, lit);
    DrawQuad(left, top, right, bottom, depth, border);
    DrawQuad(left + 3.0f, top + 3.0f, right - 3.0f, bottom - 3.0f, depth, fill);
    tlProbeEndContainer();
}

// The frame behind a list item: a filled box with a border, just behind the text. The
// three frame flags differ in width: 0x100 hugs the text, 0x400 leaves a wider margin and
// 0x800 (the menus' big buttons) is wider than the widest label the lists fit (288 units).
void DrawItemFrame(uint32_t flags, float left, float right, float top, float bottom, int state, bool dark = false,
                   float behind = 0.0f) {
    if (flags & 0x800) {
        // With room either side for what a row draws beside its label (the records' names).
        const float centre = (left + right) / 2.0f;
        left = std::min(left, centre - kListFrameRoom);
        right = std::max(right, centre + kListFrameRoom);
    } else {
        const float margin = (flags & 0x400) ? 18.0f : 8.0f;
        left -= margin;
        right += margin;
    }
    // The device fonts draw their capitals from a little above the row's y, and their
    // letters sit in the upper part of the line: the frame is centred on the letters.
    top -= 14.0f;
    bottom -= 2.0f;
    // Released items are a pale panel the black text stands on, the selected one is lit
    // (brighter while a finger holds a button), a disabled one greyed.
    static constexpr TlColor kFill[4] = {0xD0F4EEDCu, 0xFFFFC500u, 0xA0808080u, 0xFFFFE680u};
    static constexpr TlColor kBorder[4] = {0xFF504030u, 0xFF8A5A00u, 0xFF505050u, 0xFF8A5A00u};
    // White and yellow texts (colour mode 0x20) stand on a dark frame, the selected one
    // edged in yellow.
    static constexpr TlColor kDarkFill[4] = {0xE0283040u, 0xF0283040u, 0xC0383838u, 0xFF46506Au};
    static constexpr TlColor kDarkBorder[4] = {0xFFB0B8C8u, 0xFFFFC500u, 0xFF606060u, 0xFFFFC500u};
    DrawBorderedQuad(left, top, right, bottom, dark ? kDarkBorder[state] : kBorder[state],
                     dark ? kDarkFill[state] : kFill[state], behind, state == 1 || state == 3);
}

} // namespace

void DrawQuad(float x0, float y0, float x1, float y1, float depth, TlColor colour) {
    // A triangle strip, as the 2D layer joins a polygon's vertices.
    const TlPolygon2DVertex quad[4] = {
        {x0, y0, depth, colour}, {x0, y1, depth, colour}, {x1, y0, depth, colour}, {x1, y1, depth, colour}};
    tlDrawPolygon2D(4, quad);
}

void DrawMenuFrame(float left, float top, float right, float bottom, int state, bool dark, float behind) {
    DrawItemFrame(0, left + 8.0f, right - 8.0f, top + 14.0f, bottom + 2.0f, std::clamp(state, 0, 3), dark, behind);
}

void DrawColourPlate(float left, float top, float right, float bottom, TlColor fill) {
    constexpr float kFade = 48.0f;
    const float depth = 1.0f / MenuDrawDepth;
    const TlColor solid = fill | 0xFF000000u, clear = fill & 0x00FFFFFFu;
    tlProbeBeginContainer(1);
    DrawQuad(left, top, right, bottom, depth, solid);
    const TlPolygon2DVertex leftEnd[4] = {{left - kFade, top, depth, clear},
                                          {left - kFade, bottom, depth, clear},
                                          {left, top, depth, solid},
                                          {left, bottom, depth, solid}};
    const TlPolygon2DVertex rightEnd[4] = {{right, top, depth, solid},
                                           {right, bottom, depth, solid},
                                           {right + kFade, top, depth, clear},
                                           {right + kFade, bottom, depth, clear}};
    tlDrawPolygon2D(4, leftEnd);
    tlDrawPolygon2D(4, rightEnd);
    tlProbeEndContainer();
}

void DrawShade(float left, float top, float right, float bottom, TlColor colour) {
    DrawQuad(left, top, right, bottom, 1.0f / MenuDrawDepth, colour);
}

void DrawDialogPlate(float top, float bottom, float behind, float halfWidth) {
    const float half = std::max(halfWidth, kDialogPlateHalfWidth);
    DrawBorderedQuad(320.0f - half, top, 320.0f + half, bottom, 0xFFB0B8C8u, 0xFF283040u, behind);
}

void DrawCursorFrame(float centreX, float top, float width, float height, int state) {
    // Idle white, focused by the controller yellow, pressed yellow and filled.
    static constexpr TlColor kEdge[3] = {0xFFFFFFFFu, 0xFFFFC500u, 0xFFFFC500u};
    const TlColor edge = kEdge[std::clamp(state, 0, 2)];
    // The frame stands with the name entry's letters at the depth the printer gives a text
    // (1 / depth), in front of the fade of the overlay it opens in; at the draw depth itself
    // it would sink under the fade with the menu behind. The fill goes first, under the edges.
    const float depth = 1.0f / MenuDrawDepth;
    const float l = centreX - width / 2.0f, r = centreX + width / 2.0f, b = top + height;
    constexpr float kLine = 3.0f;
    if (state == 2) DrawQuad(l + kLine, top + kLine, r - kLine, b - kLine, depth, 0x60FFC500u);
    DrawQuad(l, top, r, top + kLine, depth, edge);
    DrawQuad(l, b - kLine, r, b, depth, edge);
    DrawQuad(l, top, l + kLine, b, depth, edge);
    DrawQuad(r - kLine, top, r, b, depth, edge);
}

void DrawCursorStepArrows(float centreX, float top, float bottom, int state) {
    static constexpr TlColor kEdge[3] = {0xFFFFFFFFu, 0xFFFFC500u, 0xFFFFC500u};
    const TlColor colour = kEdge[std::clamp(state, 0, 2)];
    const float depth = 1.0f / MenuDrawDepth;
    constexpr float kGap = 14.0f, kHalfBase = 12.0f, kHeight = 14.0f;
    // Each a strip of its base's two corners and the point (given twice).
    const TlPolygon2DVertex up[4] = {{centreX - kHalfBase, top - kGap, depth, colour},
                                     {centreX + kHalfBase, top - kGap, depth, colour},
                                     {centreX, top - kGap - kHeight, depth, colour},
                                     {centreX, top - kGap - kHeight, depth, colour}};
    const TlPolygon2DVertex down[4] = {{centreX - kHalfBase, bottom + kGap, depth, colour},
                                       {centreX + kHalfBase, bottom + kGap, depth, colour},
                                       {centreX, bottom + kGap + kHeight, depth, colour},
                                       {centreX, bottom + kGap + kHeight, depth, colour}};
    tlDrawPolygon2D(4, up);
    tlDrawPolygon2D(4, down);
}

namespace {

// The cleared mark of a Zorky Box grid item: a green tick in front of its text.
void DrawClearedMark(float x, float y, float depth) {
    constexpr TlColor kGreen = 0xFF20C040u;
    const TlPolygon2DVertex shortStroke[4] = {{x, y + 8.0f, depth, kGreen},
                                              {x + 4.0f, y + 4.0f, depth, kGreen},
                                              {x + 6.0f, y + 14.0f, depth, kGreen},
                                              {x + 10.0f, y + 10.0f, depth, kGreen}};
    const TlPolygon2DVertex longStroke[4] = {{x + 6.0f, y + 14.0f, depth, kGreen},
                                             {x + 10.0f, y + 10.0f, depth, kGreen},
                                             {x + 20.0f, y - 4.0f, depth, kGreen},
                                             {x + 24.0f, y, depth, kGreen}};
    tlDrawPolygon2D(4, shortStroke);
    tlDrawPolygon2D(4, longStroke);
}

uint32_t ClearedMiniGames(int player) {
    const uint8_t* block = PlayerRecordBlock(player);
    if (block == nullptr) return 0;
    const uint8_t* p = block + kPlayerBlockClearedOffset;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The device fonts' line height at scale 1, in design units: frames span it.
constexpr float kListLineHeight = 24.0f;
// How far a frame of a text drawn at a scale moves down so that it stays centred on the
// letters: the frame's top is a fixed 14 units over the row's y, its bottom scales, while
// the letters shrink about their middle; a smaller text (the records' names and labels)
// sat on its frame's bottom edge.
constexpr float FrameDrop(float scale) { return 8.0f * (1.0f - scale); }
// A greyed grid cell's tile spans the whole cell of its glyphs (which start a little above
// the row's y), so the letters stand on the tile only.
constexpr float kGreyedTileRise = 3.0f, kGreyedTileDrop = 27.0f;

void DrawListTexts(uint32_t flags, const char* coords, int count, int selected, uint32_t disabled,
                   const MenuTextTable& texts, float fontSize, int font) {
    CoordRow rows[32];
    const int n = std::min(CoordRows(coords, rows, 32), count);
    // The Zorky Box grid: items 2..17 are the sixteen mini-games.
    const bool grid = (flags & 0x1000) != 0;
    const uint32_t locked = grid ? GetLockedMiniGames(CurrentPlayer) : 0;
    const uint32_t cleared = grid ? ClearedMiniGames(CurrentPlayer) : 0;
    for (int i = 0; i < n; ++i) {
        const int game = i - 2;
        const bool isGame = grid && game >= 0 && game < kMiniGameCount;
        const bool isLocked = isGame && ((locked >> game) & 1u);
        const wchar_t* text = MenuText(texts, i);
        const bool isDisabled = ((disabled >> (i & 31)) & 1u) != 0 || isLocked;
        TlColor colour = kBlack;
        // The grid shows every game: what cannot be chosen (a locked game, or every game
        // while no name is registered) stays in its cell, greyed; on a frame the greyed
        // frame says it, and the text stays black to be read on it.
        const bool greyedCell = grid && isDisabled && !(flags & 0x20) && !(flags & 0xD00);
        if (flags & 0x20) {
            colour = i == selected ? kYellow : isDisabled ? kGrey : kWhite;
        } else if (greyedCell) {
            // The plain grey is lost on the bright orange ground: the cell is dimmed by a dark
            // tile and its text is a light grey on it, still plainly out of play.
            colour = kGreyOnDark;
        }
        float x = rows[i].x;
        if (!(flags & 0x2000) && i != n - 1) x += (i % 2 == 0) ? -float(ItemOffset) : float(ItemOffset);
        float scale = FitScale(rows[i].scale, text, font) * (fontSize > 0.0f ? fontSize / kMenuTextFullSize : 1.0f);
        if ((flags & 0x200) || i == n - 1) scale *= GetDriverTextScale();
        // A button list's frame sets: the text-language set (0x200000) and the plain set
        // (0x400000) frame every item, 0x20000000 the last one (its Exit).
        const bool buttonFrame =
            (flags & 0x80000000u) != 0 || (flags & 0x600000) != 0 || ((flags & 0x20000000) && i == n - 1);
        // 0x4000000 leaves the normal items of a labelled list unframed; a button keeps its frame.
        const bool framed = ((flags & 0xD00) != 0 && !((flags & 0x4000000) && i != selected)) || buttonFrame;
        if (framed) {
            const float width = float(FontHelper::GetTextWidth(text, font, scale));
            const float left = (flags & 0x4) ? x - width / 2.0f : (flags & 0x8) ? x - width : x;
            const int state = i == selected ? (ButtonHighlight != 0 ? 3 : 1) : isDisabled ? 2 : 0;
            const float top = rows[i].y + FrameDrop(scale);
            DrawItemFrame(buttonFrame ? flags | 0x400 : flags, left, left + width, top, top + kListLineHeight * scale,
                          state, (flags & 0x20) != 0);
        }
        if (greyedCell) {
            const float width = float(FontHelper::GetTextWidth(text, font, scale));
            const float left = (flags & 0x4) ? x - width / 2.0f : (flags & 0x8) ? x - width : x;
            DrawItemFrame(0x100, left, left + width, rows[i].y - kGreyedTileRise * scale,
                          rows[i].y + kGreyedTileDrop * scale, 2, true);
        }
        if (isGame && !isLocked && ((cleared >> game) & 1u)) {
            const float width = float(FontHelper::GetTextWidth(text, font, scale));
            const float left = (flags & 0x4) ? x - width / 2.0f : (flags & 0x8) ? x - width : x;
            // At the depth of the frame and the text (1 / depth), queued after the frame: on it.
            DrawClearedMark(left - 28.0f, rows[i].y + 4.0f, 1.0f / MenuDrawDepth);
        }
        DrawFontText(flags & ~0xF0u, text, font, colour, x, rows[i].y, scale);
    }
}

} // namespace

void SetMenuSpriteRecord(int sprite, const TlSprite& record) { s_SpriteRecords[sprite] = record; }
void ClearMenuSpriteRecords() { s_SpriteRecords.clear(); }

int DrawMenuSprite(int sprite, float x, float y, float depth) {
    auto it = s_SpriteRecords.find(sprite);
    if (it == s_SpriteRecords.end()) {
        zv::assets::NoteAssetMiss(zv::assets::AssetKind::Picture, "menu sprite " + std::to_string(sprite));
        return 0;
    }
    if (zv::assets::WatchingAssets()) {
        zv::assets::NoteAssetFound(zv::assets::AssetKind::Picture, "menu sprite " + std::to_string(sprite));
    }
    TlSprite s = it->second;
    s.x = x;
    s.y = y;
    s.depth = depth;
    s.alpha *= MenuSpriteAlpha;
    return tlDrawSprite(&s);
}

void SetMenuSpriteKindColour(int kind, int colourMode) { s_KindColours[kind] = colourMode; }

void DrawSpriteList(const MenuSpriteEntry* list, float x, float y) {
    if (list == nullptr) return;
    for (const MenuSpriteEntry* e = list; e->sprite != 0; ++e) {
        float px = x + float(e->x) - (e->kind == 20 ? 50.0f : 0.0f);
        auto kc = s_KindColours.find(e->kind);
        ApplyColourMode(kc != s_KindColours.end() ? kc->second : 1);
        const float advance = MenuSpriteWidth(e->sprite);
        for (int i = 0; i < std::max<int>(e->count, 1); ++i) {
            DrawMenuSprite(e->sprite, px, y + float(e->y), MenuDrawDepth);
            px += advance;
        }
        tlSetColor(1.0f, 1.0f, 1.0f);
    }
}

void DrawPanelSpriteList(const MenuSpriteEntry* list, float x) {
    // The footers' strip reaches left into the side margin of the widest screen: on a
    // narrower one its first tiles would still stand at the right edge of a screen whose
    // menu has slid away, under the dialog that made it slide.
    if (x > float(MenuDesignWidth())) return;
    DrawSpriteList(list, x, 0.0f);
}

void DrawSpriteListAt(const MenuSpriteRecordAt* list, float x, float y) {
    if (list == nullptr || g_tevraTextureSlots == nullptr) return;
    for (const MenuSpriteRecordAt* r = list; r->textureSlot >= 0; ++r) {
        if (r->textureSlot >= kTevraTextureSlots) continue;
        const TevraTextureSlot& slot = g_tevraTextureSlots[r->textureSlot];
        if (slot.texture == nullptr || slot.width <= 0 || slot.height <= 0) continue;
        TlSprite s{};
        s.textureSlot = r->textureSlot;
        s.x = x + float(r->x);
        s.y = y + float(r->y);
        s.depth = MenuDrawDepth;
        // The sprite layer spans the whole texture at scale 1: the rectangle is sized by
        // the share of it that the record shows.
        s.scaleX = r->width / float(slot.width);
        s.scaleY = r->height / float(slot.height);
        s.u0 = r->u0;
        s.v0 = r->v0;
        s.u1 = r->u1;
        s.v1 = r->v1;
        s.alpha = MenuSpriteAlpha;
        tlDrawSprite(&s);
    }
}

void DrawBigName(const wchar_t* text, float x, float y, float scale) {
    const int sheet = BigNameSheetSlot();
    if (text == nullptr || sheet < 0) return;
    const float scaleX = scale * 640.0f / 1024.0f;
    std::vector<MenuSpriteRecordAt> glyphs;
    float pen = 0.0f;
    for (const wchar_t* c = text; *c != 0; ++c) {
        const int cell = *c >= 0 && *c <= 0xFF ? NameCharIndexOf(uint8_t(*c)) : kNameUnknownIndex;
        const BigNameGlyph& g = GetBigNameGlyph(cell);
        if (g.width > 0.0f) {
            const float left = float(cell % kBigNameColumns) * kBigNameCellWidth;
            float top = float(cell / kBigNameColumns) * kBigNameCellHeight;
            float height = kBigNameCellHeight;
            // The accent stands above the cell: its cell reaches up into the row above.
            if (cell == kNameEAcuteIndex) {
                height *= 1.075f;
                top -= height - kBigNameCellHeight;
            }
            MenuSpriteRecordAt r{};
            r.x = int16_t(std::lround(pen));
            r.y = int16_t(std::lround((top - float(cell / kBigNameColumns) * kBigNameCellHeight) * scale));
            r.textureSlot = sheet;
            r.u0 = left / kBigNameSheetWidth;
            r.u1 = (left + g.width) / kBigNameSheetWidth;
            r.v0 = 1.0f - top / kBigNameSheetHeight;
            r.v1 = 1.0f - (top + height) / kBigNameSheetHeight;
            r.width = g.width * scaleX;
            r.height = height * scale;
            glyphs.push_back(r);
        }
        pen += g.advance * scaleX;
    }
    MenuSpriteRecordAt end{};
    end.textureSlot = -1;
    glyphs.push_back(end);
    // The sheet's letters carry their own colour; the checks look for it.
    tlProbeBeginText(kBigNameInk);
    DrawSpriteListAt(glyphs.data(), x, y);
    tlProbeEndText(text);
}

void SetMessageTable(const MessageRow* rows) { s_MessageTable = rows; }

namespace {

MessageRow s_LoadedMessages[kMessageRows * kMessageLanguages];
constexpr uint32_t kMessageRecordSize = 12;
constexpr uint32_t kMenuSpriteRecordSize = 32;
constexpr uint32_t kTitleLogoRecordSize = 4;
// The title logo's sprite ids per text language and layer (0 none).
uint16_t s_TitleLogo[kTitleLogoLanguages][2];

using namespace TableBytes;

void TableFault(const char* what) { Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR, "%s: %s", kMenuTableFile, what); }

} // namespace

bool SetMenuSpriteTables(std::vector<uint8_t> bytes) {
    static const ProgramTableSpec kSpecs[] = {
        {"MessageTable", kMessageRows * kMessageLanguages, kMessageRecordSize, 0},
        {"MenuSprites", kAnyRowCount, kMenuSpriteRecordSize, 0},
        {"TitleLogo", kTitleLogoLanguages, kTitleLogoRecordSize, 0, true},
    };
    std::memset(s_LoadedMessages, 0, sizeof s_LoadedMessages);
    std::memset(s_TitleLogo, 0, sizeof s_TitleLogo);
    SetMessageTable(nullptr);
    ProgramTableFile file;
    if (!file.Parse(std::move(bytes), kSpecs, std::size(kSpecs))) {
        for (const std::string& e : file.Errors()) TableFault(e.c_str());
        return false;
    }
    const ProgramTable* sprites = file.Find("MenuSprites");
    for (uint32_t i = 0; i < sprites->rows; ++i) {
        const uint8_t* r = sprites->Row(i);
        const uint32_t id = uint32_t(r[0] | r[1] << 8);
        const uint32_t anchor = uint32_t(r[2] | r[3] << 8);
        TlSprite s{};
        s.textureSlot = int32_t(U32(r + 4));
        s.u0 = F32(r + 8);
        s.v0 = F32(r + 12);
        s.u1 = F32(r + 16);
        s.v1 = F32(r + 20);
        s.scaleX = F32(r + 24);
        s.scaleY = F32(r + 28);
        s.alpha = 1.0f;
        // Tinted by the kind's colour, as the lists and rows draw them.
        s.flags = (anchor & TL_SPRITE_ANCHOR_MASK) | TL_SPRITE_MODEL_COLOUR;
        const bool finite = std::isfinite(s.u0) && std::isfinite(s.v0) && std::isfinite(s.u1) && std::isfinite(s.v1) &&
                            std::isfinite(s.scaleX) && std::isfinite(s.scaleY);
        if (id == 0 || anchor > TL_SPRITE_ANCHOR_MASK || !finite || s.textureSlot < 0 ||
            s.textureSlot >= kTevraTextureSlots) {
            Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR, "%s: sprite record %u unusable", kMenuTableFile,
                             unsigned(i));
            continue;
        }
        SetMenuSpriteRecord(int(id), s);
    }
    const ProgramTable* messages = file.Find("MessageTable");
    for (uint32_t i = 0; i < messages->rows; ++i) {
        const uint8_t* r = messages->Row(i);
        s_LoadedMessages[i] = {uint16_t(r[0] | r[1] << 8), int32_t(U32(r + 4)), int32_t(U32(r + 8))};
    }
    SetMessageTable(s_LoadedMessages);
    if (const ProgramTable* logo = file.Find("TitleLogo")) {
        for (uint32_t i = 0; i < logo->rows; ++i) {
            const uint8_t* r = logo->Row(i);
            s_TitleLogo[i][0] = uint16_t(r[0] | r[1] << 8);
            s_TitleLogo[i][1] = uint16_t(r[2] | r[3] << 8);
        }
    }
    return true;
}

bool LoadMenuSpriteTables() {
    std::vector<uint8_t> bytes;
    if (!ReadTableFile(kMenuTableFile, &bytes)) {
        std::memset(s_LoadedMessages, 0, sizeof s_LoadedMessages);
        std::memset(s_TitleLogo, 0, sizeof s_TitleLogo);
        SetMessageTable(nullptr);
        return false;
    }
    return SetMenuSpriteTables(std::move(bytes));
}

void DrawTitleBanner(TitleOverlay* record, float x) {
    if (record == nullptr) return;
    const int language = GetTextLanguageIndex();
    if (language < 0 || language >= kTitleLogoLanguages) return;
    static const float kLayerDepths[2] = {1.0f, 0.9f};
    for (int layer = 0; layer < 2; ++layer) {
        auto it = s_SpriteRecords.find(s_TitleLogo[language][layer]);
        if (it == s_SpriteRecords.end()) continue;
        TlSprite& s = record->logo[layer];
        s = it->second;
        s.x = x + 30.0f;
        s.y = 40.0f;
        s.depth = kLayerDepths[layer];
        // The logo is a finished picture: whatever colour the scene left set must not tint it.
        s.flags &= ~uint32_t(TL_SPRITE_MODEL_COLOUR);
        tlDrawSprite(&s);
    }
}

void DrawMessageRow(uint32_t flags, int row, const wchar_t* text, float x, float y) {
    if (s_MessageTable == nullptr || row < 0 || row >= kMessageRows) return;
    // Of the table's languages only the two sprite languages are drawn: Japanese and English.
    const int language = SpriteLanguage == 0 ? 0 : 1;
    const MessageRow& r = s_MessageTable[row * kMessageLanguages + language];
    if (r.sprite == 0) return;
    const int kind = (flags & 0x10) ? 8 : (flags & 0x40) ? 10 : 7;
    auto kc = s_KindColours.find(kind);
    const int mode = kc != s_KindColours.end() ? kc->second : 1;
    ApplyColourMode(mode);
    // The row's picture is its text: the checks see it as one.
    static constexpr TlColor kModeColour[6] = {kWhite, kWhite, kBlack, 0xFF808080u, 0xFFFFC400u, 0xFF1A66FFu};
    tlProbeBeginText(kModeColour[std::clamp(mode, 0, 5)]);
    // The row is a text, and a tenth nearer than the texts the printer puts at this draw
    // depth (1 / depth): the plain menus' depth 1.0 gives the 0.9 the rows have always had, and
    // over a dialog's dim and fade (at the overlay's text depth) the row stands strictly in
    // front of them and of every item of the menu under the dialog, whatever the queue order.
    // The draw depth itself taken as a sprite depth would put an overlay's row far behind the
    // menu it opened over.
    DrawMenuSprite(r.sprite, x + float(r.x), y, MenuDrawDepth > 0.0f ? 0.9f / MenuDrawDepth : MenuDrawDepth - 0.1f);
    tlProbeEndText((L"message row " + std::to_wstring(row)).c_str());
    tlSetColor(1.0f, 1.0f, 1.0f);
    if (r.appendX == 0 || text == nullptr) return;
    const float saved = MenuDrawDepth;
    MenuDrawDepth = 10.0f;
    // Letters of the row picture's own height: at the font's full size the slot's name
    // stood taller than the row's letters. The letters stand centred on their pen, so
    // the smaller ones are lowered by half the difference to keep the row's base line.
    const float lift = (language == 1 ? 8.0f : 6.0f) - (kMenuTextFullSize - kMessageAppendSize) / 2.0f;
    DrawMenuTextSpaced(flags, text, x + float(r.appendX), y - lift, 14.0f, kMessageAppendSize);
    MenuDrawDepth = saved;
}

TlColor MenuFlagColour(uint32_t flags, TlColor none) {
    if (flags & 0x10) return kBlack;
    if (flags & 0x20) return kWhite;
    if (flags & 0x40) return kYellow;
    if (flags & 0x80) return kGrey;
    return none;
}

void DrawMenuText(uint32_t flags, const wchar_t* text, float x, float y, float size, TlColor colour) {
    if (text == nullptr || text[0] == 0) return;
    const int font = int(flags & 3);
    const float scale = size > 0.0f ? size / kMenuTextFullSize : 1.0f;
    // Tall letters: the height grows, the width and so the line's length stay.
    const float heightScale = (flags & 0x20000) ? 1.5f : 1.0f;
    const int width = tlMeasureString(text, font, scale);
    if (flags & 0x4) x -= float(width) / 2.0f;
    if (flags & 0x8) x -= float(width);
    tlDrawString(int(x), int(y), text, 0, font, colour != 0 ? colour : MenuFlagColour(flags, kWhite), MenuDrawDepth,
                 scale, heightScale);
}

void DrawMenuTextSpaced(uint32_t flags, const wchar_t* text, float x, float y, float advance, float size) {
    if (text == nullptr) return;
    const size_t length = std::wcslen(text);
    if (length == 0) return;
    if (flags & 0x4) x -= advance * float(length - 1) / 2.0f;
    if (flags & 0x8) x -= advance * float(length - 1);
    tlProbeBeginItem();
    for (size_t i = 0; i < length; ++i) {
        const wchar_t letter[2] = {text[i], 0};
        DrawMenuText((flags & ~0xCu) | 0x4, letter, x + advance * float(i), y, size);
    }
    tlProbeEndItem();
}

void DrawFontText(uint32_t flags, const wchar_t* text, int font, TlColor colour, float x, float y, float scale) {
    if (text == nullptr || text[0] == 0) return;
    if (colour == 0) colour = MenuFlagColour(flags, kGrey);
    if (flags & 0xC) {
        const int width = FontHelper::GetTextWidth(text, font, scale);
        x -= (flags & 0x4) ? float(width) / 2.0f : float(width);
    }
    FontHelper::DrawText(int(x), int(y), text, 0, font, colour, MenuDrawDepth, scale);
}

std::wstring FormatRecordText(int32_t value, int digits, int type, int language) {
    const bool dashes = value == -1;
    auto places = [&](int n, int minimum) {
        return dashes ? std::wstring(size_t(std::max(n, 0)), L'-') : Digits(value, n, minimum);
    };
    switch (type) {
    case 1: {
        const int n = std::max(digits, 3);
        const std::wstring d = places(n, 3);
        std::wstring out = L"$";
        for (int i = 0; i < n; ++i) {
            const int fromRight = n - 1 - i;
            out += d[size_t(i)];
            if (fromRight == 2) out += L'.';
            if (fromRight == 5) out += (d[size_t(i)] == L' ') ? L' ' : L',';
        }
        return out;
    }
    case 2: {
        const int n = std::max(digits, 5);
        if (dashes) return std::wstring(size_t(n - 4), L'-') + L"'--\"--";
        // A time is kept as decimal digit groups (minutes, two of seconds, two of hundredths:
        // 1'01"00 is 10100), as the mini-games store it, not as a count of hundredths.
        const int32_t v = value < 0 ? -value : value;
        return Digits(v / 10000, n - 4, 1) + L"'" + Digits((v / 100) % 100, 2, 2) + L"\"" + Digits(v % 100, 2, 2);
    }
    case 3: {
        const int n = std::max(digits, 3);
        const std::wstring d = places(n, 3);
        return d.substr(0, size_t(n - 2)) + L"." + d.substr(size_t(n - 2)) + L" m";
    }
    case 4: return places(digits, 1) + (language == 2 ? L" kombo" : L" combo");
    case 5: {
        if (dashes) return L"--/--/----";
        const uint32_t packed = uint32_t(value);
        const int year = int(packed >> 24) + 1958;
        const int month = int((packed >> 20) & 0xF);
        const int day = int((packed >> 15) & 0x1F);
        const std::wstring dd = Digits(day, 2, 2), mm = Digits(month, 2, 2), yy = Digits(year, 4, 4);
        return language == 1 ? mm + L"/" + dd + L"/" + yy : dd + L"/" + mm + L"/" + yy;
    }
    default: return places(digits, 1);
    }
}

void FormatRecordNumber(uint32_t flags, int32_t value, int digits, int type, float advance, float x, float y,
                        float size) {
    const std::wstring text = FormatRecordText(value, digits, type, int(GameLanguageIndex));
    DrawMenuTextSpaced(flags, text.c_str(), x, y, advance, size);
}

int MiniGameValueType(int game) {
    if (game == 0) return 3;
    if (game == 4 || game == 12) return 4;
    return 2;
}

void DrawDriverName(uint32_t flags, int driver, float x, float y, TlColor colour, float size) {
    if (driver < 0) {
        DrawMenuText(flags, L"- - - -", x, y, size);
        return;
    }
    // Driver bytes come from stored rows: 4-7 are the bike, anything past 7 has no name.
    if (driver > 7) return;
    if (driver >= 4 && (flags & 0x20)) flags = (flags & ~0xF0u) | 0x40;
    DrawMenuText(flags, kDriverNames[driver & 3], x, y, size, colour);
}

constexpr int kComboPlaces = 4;

void DrawRecordTable(uint32_t flags, int player, int kind, int first, int last, int columns, float x, float y) {
    const float size = (flags & 1) ? 14.0f : (flags & 2) ? 18.0f : 12.0f;
    // Half the height of the font's capitals and figures, per unit of text size.
    constexpr float kRecordLetterHalf = 0.4f;
    uint8_t* block = player < 0 ? RankingBlock : PlayerRecordBlock(player);
    if (block == nullptr || kind < 0 || kind >= 8 + kMiniGameCount) return;
    if (columns & 2) {
        // The header band across the table and a stripe behind every other row, 20 units
        // apart from 16 below the top, behind the texts and see-through at 0.8.
        const float depth = MenuDrawDepth + 0.02f;
        const auto shade = [](TlColor rgb) { return (rgb & 0x00FFFFFFu) | (uint32_t(0.8f * 255.0f) << 24); };
        DrawQuad(x, y - 2.0f, x + kRecordTableWidth, y + 16.0f, depth, shade(kRecordHeaderColour));
        // The band's labels name the columns of the course's table, the rankings' or the
        // player's own; they stand on the band at the draw depth.
        if (kind < 8) {
            const int course = kind < 4 ? 0 : 1, table = player < 0 ? 0 : 1;
            DrawSpriteList(GetMenuSpriteList(kRecordHeaderArcadeRankingList + 2 * course + table), x, y);
        }
        for (int r = first; r <= last; ++r) {
            const float top = y + 16.0f + 20.0f * float(r - first);
            const TlColor stripe = ((r - first) & 1) ? kRecordStripeColours[1] : kRecordStripeColours[0];
            DrawQuad(x, top, x + kRecordTableWidth, top + 20.0f, depth, shade(stripe));
        }
        // The rows start 19 lower, 3 into their stripes: the font centres its letters on the
        // pen, so the pen goes half the letters' height lower and each row's letters start
        // there and stay inside their stripe.
        y += 19.0f + kRecordLetterHalf * size;
        x += 40.0f;
    }
    // Names are spaced 1.3 font sizes a letter; figures closer, at 0.9, so that the widest
    // value of a column (an 8-digit distance with its point and " m") ends before the next
    // column starts.
    const float advance = size * 1.3f, figureAdvance = size * 0.9f;
    auto playerName = [](uint8_t extra) -> std::wstring {
        const uint8_t* b = PlayerRecordBlock(extra);
        if (b == nullptr) return L"---";
        std::wstring name;
        for (int i = 0; i < 3 && b[i] != 0; ++i) name += wchar_t(b[i]);
        return name;
    };
    if (kind < 8) {
        const uint8_t* rows = RuleRows(block, kind < 4 ? 0 : 1, kind & 3);
        const int lastRow = std::min(last, kRuleRows - 1);
        for (int r = std::max(first, 0); r <= lastRow; ++r) {
            const RecordRow row = ReadRecordRow(rows + size_t(r) * kRecordRowSize);
            const float ry = y + 20.0f * float(r - first);
            if (int8_t(row.driver) < 0) {
                DrawMenuText(flags, L"--", x + 16.0f, ry, size);
            } else {
                DrawMenuText(flags, GradeLabel(getLicenseGrade(row.value)), x + 16.0f, ry, size);
            }
            FormatRecordNumber(flags, row.value, 8, 1, figureAdvance, x + 144.0f, ry, size);
            DrawDriverName(flags, int8_t(row.driver) < 0 ? -1 : row.driver, x + 284.0f, ry, 0, size);
            if (player < 0) {
                DrawMenuTextSpaced(flags, playerName(row.extra).c_str(), x + 400.0f, ry, advance, size);
            } else {
                FormatRecordNumber(flags, int32_t(row.date), 2, 5, figureAdvance, x + 392.0f, ry, size);
            }
        }
        return;
    }
    const int game = kind - 8;
    const uint8_t* rows = MiniGameRows(block, game);
    const int lastRow = std::min(last, kMiniGameRows - 1);
    int shared = 0;
    for (int r = std::max(first, 0); r <= lastRow; ++r) {
        const RecordRow row = ReadRecordRow(rows + size_t(r) * kRecordRowSize);
        const float ry = y + 20.0f * float(r - first);
        int rank;
        if (player < 0) {
            if (r == 0 || ReadRecordRow(rows + size_t(r - 1) * kRecordRowSize).value != row.value) shared = r + 1;
            // An empty row holds no result to rank: it shows dashes, as a player's empty row
            // does, instead of sharing a number with the empty rows around it.
            rank = row.value == -1 ? -1 : shared;
        } else {
            rank = row.extra == kNoRankingPlayer ? -1 : row.extra;
        }
        FormatRecordNumber(flags, rank, 3, 0, figureAdvance, x, ry, size);
        const int type = MiniGameValueType(game);
        // A combo count carries its word: in eight places it ran into the name beside it.
        const int places = type == 4 ? kComboPlaces : 8;
        if (columns & 1) {
            FormatRecordNumber(flags, row.value, places, type, figureAdvance, x + 104.0f, ry, size);
            if (player < 0) {
                DrawMenuTextSpaced(flags, playerName(row.extra).c_str(), x + 252.0f, ry, advance, size);
            } else {
                DrawDriverName(flags, int8_t(row.driver) < 0 ? -1 : row.driver, x + 252.0f, ry, 0, size);
            }
        } else {
            FormatRecordNumber(flags, row.value, places, type, figureAdvance, x + 116.0f, ry, size);
            DrawDriverName(flags, int8_t(row.driver) < 0 ? -1 : row.driver, x + 268.0f, ry, 0, size);
            if (player < 0) {
                DrawMenuTextSpaced(flags, playerName(row.extra).c_str(), x + 384.0f, ry, advance, size);
            } else {
                FormatRecordNumber(flags, int32_t(row.date), 2, 5, figureAdvance, x + 376.0f, ry, size);
            }
        }
    }
}

float PanelBoxHalfHeight(int kind) {
    // A box counts its height in rows of kPanelRow units: 19 for kinds 0-2 and 4 (this text
    // language's notices run a line longer), 38 for kinds 3 and 5.
    if ((kind >= 0 && kind <= 2) || kind == 4) {
        float rows = 19.0f;
        if (GetTextLanguageIndex() == 6) rows = IsScreen3to2() ? 21.0f : IsScreen4to3() ? 19.1f : 22.0f;
        return rows * kPanelRow / 2.0f;
    }
    if (kind == 3 || kind == 5) return 38.0f * kPanelRow / 2.0f;
    return 0.0f;
}

int DrawPanelBox(int kind, float x, float y) {
    // A panel box is a panel frame, placed as every panel frame is by its middle: (x + 160,
    // y + 72) for kinds 0-2 and 4, (x + 312, y + 72) for kinds 3 and 5. Its width counts
    // columns of kPanelColumn units: 8 for kinds 0-2 and 4, 8 or 10 for kinds 3 and 5.
    float centreX, halfW;
    int slot;
    if ((kind >= 0 && kind <= 2) || kind == 4) {
        centreX = x + 160.0f;
        halfW = 8.0f * kPanelColumn / 2.0f;
        slot = kind;
        // This text language's notices stand 5 units further left on the narrow screens.
        if (GetTextLanguageIndex() == 6 && (IsScreen3to2() || IsScreen4to3())) centreX -= 5.0f;
    } else if (kind == 3 || kind == 5) {
        centreX = x + 312.0f;
        halfW = (kind == 3 ? 8.0f : 10.0f) * kPanelColumn / 2.0f;
        slot = 3;
    } else {
        return -1;
    }
    const float centreY = y + 72.0f, halfH = PanelBoxHalfHeight(kind);
    const float depth = MenuDrawDepth + 0.02f;
    tlProbeBeginContainer(1);
    const int grown = drawPanelFrameSized(centreX, centreY, halfW, halfH, 6, 3, slot, 0.8f, depth);
    tlProbeEndContainer();
    // A box holds white lines over whatever menu it opens on: grown, it has the panels' dark
    // ground inside its band, at the frame's depth.
    if (grown)
        DrawQuad(centreX - halfW + 4.0f, centreY - halfH + 4.0f, centreX + halfW - 4.0f, centreY + halfH - 4.0f, depth,
                 kPanelGround);
    return grown ? 1 : 0;
}

void DrawLabelledList(uint32_t flags, const char* coords, int count, int selected, uint32_t disabled,
                      const MenuTextTable& texts, float fontSize, int font) {
    DrawListTexts(flags, coords, count, selected, disabled, texts, fontSize, font);
}

void DrawButtonList(uint32_t flags, const char* coords, int count, int selected, uint32_t disabled,
                    const MenuTextTable& texts, float fontSize, int font) {
    // Without a frame set of its own each item has its own frame: a button never reads as
    // plain text (0x80000000 marks that, inside this file only).
    if (!(flags & 0x20600000)) flags |= 0x80000000u;
    DrawListTexts(flags | 0x2000, coords, count, selected, disabled, texts, fontSize, font);
}

namespace {
// The arrow of the choice rows that was used last: -1 left, 1 right, 0 none yet.
int s_LastChoiceArrow = 0;
} // namespace

void LightChoiceArrow(int side) { s_LastChoiceArrow = side == 0 ? -1 : 1; }

void DrawChoiceRow(uint32_t flags, const char* coords, int count, int value, const MenuTextTable* texts, float xOffset,
                   bool focused, float scale) {
    CoordRow rows[4];
    if (CoordRows(coords, rows, 4) < 1) return;
    const float x = rows[0].x + xOffset;
    const float y = rows[0].y;
    tlProbeBeginItem();
    std::wstring text = texts != nullptr ? MenuText(*texts, value) : std::to_wstring(value);
    DrawFontText(flags | 0x4, text.c_str(), 1, 0, x, y, scale);
    if (focused) {
        if (g_MenuInput.pressed & MENU_LEFT) s_LastChoiceArrow = -1;
        if (g_MenuInput.pressed & MENU_RIGHT) s_LastChoiceArrow = 1;
    }
    // The arrows stand clear of the value: a long value pushes them out.
    const float half = float(FontHelper::GetTextWidth(text.c_str(), 1, scale)) / 2.0f;
    const float offset = std::max(kChoiceArrowOffset, half + 24.0f);
    const bool both = (flags & 0x2000000) != 0;
    auto arrow = [&](const wchar_t* glyph, float ax, int side) {
        if (focused && s_LastChoiceArrow == side) {
            // Pressed: lit and pushed in a little.
            DrawFontText((flags & ~0xF0u) | 0x4, glyph, 1, kChoiceArrowPressed, ax + 2.0f, y + 2.0f, 1.0f);
        } else {
            DrawFontText(flags | 0x4, glyph, 1, 0, ax, y, 1.0f);
        }
    };
    if (!(flags & 0x800000) && (both || value > 0)) arrow(L"<", x - offset, -1);
    if (!(flags & 0x1000000) && (both || value < count - 1)) arrow(L">", x + offset, 1);
    tlProbeEndItem();
}

void DrawHighlightRow(uint32_t flags, int selected, const wchar_t* text, float x, float y, float scale) {
    if (text == nullptr || text[0] == 0) return;
    const TlColor colour = selected ? kYellow : MenuFlagColour(flags, kWhite);
    // The row's frame: in 8-unit cells, as many as the text needs plus one (0x8000000), else
    // the text's width with a margin.
    const float textWidth = float(FontHelper::GetTextWidth(text, 1, scale));
    const float width = (flags & 0x8000000) ? (std::floor(textWidth / 8.0f) + 1.0f) * 8.0f : textWidth + 16.0f;
    const float centre = (flags & 0x4) ? x : (flags & 0x8) ? x - textWidth / 2.0f : x + textWidth / 2.0f;
    const float top = y + FrameDrop(scale);
    DrawItemFrame(0x100, centre - width / 2.0f, centre + width / 2.0f, top, top + kListLineHeight * scale,
                  selected ? 1 : 0, colour != kBlack);
    DrawFontText(flags, text, 1, colour, x, y, scale);
}

void DrawYesNoPair(const char* pairLayout, int selected) {
    CoordRow rows[2];
    const int n = CoordRows(pairLayout, rows, 2);
    for (int i = 0; i < n; ++i) {
        DrawFontText(0x4, MenuText(kYesNoTexts, i), 1, i == selected ? kYellow : kWhite, rows[i].x, rows[i].y, 1.0f);
    }
}

void DrawTabRow(uint32_t flags, const char* coords, int count, int selected, const MenuTextTable& texts) {
    CoordRow rows[16];
    const int n = std::min(CoordRows(coords, rows, 16), count);
    for (int i = 0; i < n; ++i) {
        // Tabs stand side by side: each frame as wide as its own text.
        DrawHighlightRow(flags | 0x8000004, i == selected, MenuText(texts, i), rows[i].x, rows[i].y,
                         rows[i].scale != 0.0f ? rows[i].scale : 1.0f);
    }
}

int DrawPadSprite(float x, float y, float scaleX, float scaleY, float texX, float texY, float texW, float texH) {
    TlSprite s{};
    s.textureSlot = kPadSpriteTexture;
    s.x = x;
    s.y = y;
    s.depth = 0.04f;
    // The quad is the window, not the sheet: the sprite layer sizes a sprite by its whole
    // texture. The sheet is drawn for the double-density screens, two texels a unit, so
    // that the buttons fit the touch areas of the pad and the bottom of the screen.
    s.scaleX = scaleX * texW / (2.0f * kPadSheetSide);
    s.scaleY = scaleY * texH / (2.0f * kPadSheetSide);
    s.u0 = texX / 512.0f;
    s.u1 = (texX + texW) / 512.0f;
    // The sheet is stored bottom row first.
    s.v0 = 1.0f - texY / 512.0f;
    s.v1 = 1.0f - (texY + texH) / 512.0f;
    s.alpha = 1.0f;
    return tlDrawSprite(&s);
}

bool IsCjkLanguage() {
    const int l = int(GameLanguageIndex);
    return l >= 8 && l <= 10;
}

float GetNameScale() {
    static constexpr float kScales[9] = {0.6f, 0.64f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.7f, 0.8f};
    const int l = int(GameLanguageIndex);
    return (l >= 3 && l <= 11) ? kScales[l - 3] : 1.0f;
}

float GetDriverTextScale() {
    const int l = int(GameLanguageIndex);
    if (l == 2 || l == 3) return 0.85f;
    if (l == 5) return 0.8f;
    return 1.0f;
}

float GetBoxRowScale() {
    static constexpr float kScales[10] = {0.5f, 0.4f, 0.75f, 0.65f, 0.75f, 0.75f, 0.6f, 0.6f, 0.6f, 0.6f};
    const int l = int(GameLanguageIndex);
    return (l >= 2 && l <= 11) ? kScales[l - 2] : 0.75f;
}

int GetTextLanguageIndex() { return GetTextLanguage(); }

void PreloadNewTexture(int id, int row, int offset) { tlLoadNewTexture(id, row, offset); }

namespace {

struct MenuPreload {
    uint8_t path, depth, item, languageOffset;
    int32_t id, row;
};
std::vector<MenuPreload> s_MenuPreloads;
constexpr uint32_t kMenuPreloadRecordSize = 12;

} // namespace

bool SetMenuPreloadTable(std::vector<uint8_t> bytes) {
    static const ProgramTableSpec kSpecs[] = {{"MenuPreloads", kAnyRowCount, kMenuPreloadRecordSize, 0}};
    s_MenuPreloads.clear();
    ProgramTableFile file;
    if (!file.Parse(std::move(bytes), kSpecs, std::size(kSpecs))) {
        for (const std::string& e : file.Errors())
            Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR, "%s: %s", kMenuPreloadFile, e.c_str());
        return false;
    }
    const ProgramTable* rows = file.Find("MenuPreloads");
    for (uint32_t i = 0; i < rows->rows; ++i) {
        const uint8_t* r = rows->Row(i);
        const MenuPreload p{r[0], r[1], r[2], r[3], int32_t(U32(r + 4)), int32_t(U32(r + 8))};
        if (p.path >= kMenuPathCount || (p.depth >= kMenuPathLevels && p.depth != kAnyMenuPreload) ||
            p.languageOffset > 1) {
            Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR, "%s: preload row %u unusable", kMenuPreloadFile,
                             unsigned(i));
            continue;
        }
        s_MenuPreloads.push_back(p);
    }
    return true;
}

bool LoadMenuPreloadTable() {
    std::vector<uint8_t> bytes;
    if (!ReadTableFile(kMenuPreloadFile, &bytes)) {
        s_MenuPreloads.clear();
        return false;
    }
    return SetMenuPreloadTable(std::move(bytes));
}

// The pictures of the menu about to open, by the menu the choice is made in (its path and
// depth) and the item chosen: rows of the replacement-texture table, some of them per text
// language. A row whose depth and item are both kAnyMenuPreload serves every choice on its
// path: the overlay's background texture, which every page of an overlay stands on.
void PreloadMenuTextures(int path, int item) {
    if (path < 0 || path >= kMenuPathCount) return;
    const int depth = MenuPaths[path].depth;
    for (const MenuPreload& p : s_MenuPreloads) {
        const bool any = p.depth == kAnyMenuPreload && p.item == kAnyMenuPreload;
        if (p.path != path || (!any && (p.depth != depth || p.item != item))) continue;
        PreloadNewTexture(p.id, p.row, p.languageOffset ? GetTextLanguageIndex() : 0);
    }
}

void DrawSlotPicture(int slot, float x, float y, float depth, float scale) {
    TlSprite s{};
    s.textureSlot = 0x4000 + slot;
    s.x = x;
    s.y = y;
    s.depth = depth;
    s.scaleX = s.scaleY = scale;
    s.u0 = 0.0f;
    s.v0 = 1.0f;
    s.u1 = 1.0f;
    s.v1 = 0.0f;
    s.alpha = 1.0f;
    s.flags = 10;
    tlDrawSprite(&s);
}
