#pragma once
// The HUD's tests run the graphics manager on a recording device (640 x 480, so design
// units are pixels) and read the queued sprites back. Textures are plain ARGB4444 fills of
// emulated memory loaded into the slots a test names; the printer's glyph tables are built
// with the kit's writer.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/emulation/graphics/TevraSpriteMgr.h"
#include "game/emulation/graphics/TevraTextureMgr.h"
#include "game/emulation/texture/TextureDesc.h"
#include "game/world/hud/Printer.h"
#include "tests/game/emulation/graphics/LayerTestUtil.h"
#include "tools/kit/PrinterFontWriter.h"

namespace hudtest {

// A free stretch of emulated memory for test texels.
constexpr TlConsoleAddress kTexelArea = 0x0C600000u;

// One corner of a queued sprite: position and texture coordinates as queued.
struct Corner {
    float x, y, u, v;
    TlColor colour;
};
struct Queued {
    int slot;
    Corner c[4]; // left-top, left-bottom, right-top, right-bottom
    float depth;
};

class HudFixture : public layertest::LayerFixture {
protected:
    // Fills slot with a width x height texture of one ARGB4444 value.
    void LoadTexture(int slot, int width, int height, uint16_t texel = 0xFFFF) {
        gfxtest::ConsoleMemory::Put16(next_, std::vector<uint16_t>(size_t(width) * size_t(height), texel));
        TlTextureDesc d;
        d.width = uint16_t(width);
        d.height = uint16_t(height);
        d.format = TlTextureFormatWord(TL_TEX_RECTANGLE, TL_PIX_ARGB4444);
        d.data = next_;
        tlDispStripLoadTexture(slot, &d);
        ASSERT_NE(g_tevraTextureSlots[slot].texture, nullptr) << slot;
        next_ += uint32_t(width * height * 2 + 31) & ~31u;
    }
    std::vector<Queued> Sprites() const {
        std::vector<Queued> out;
        for (int i = 0; i < g_tevraSpriteMgr->GetEntryCount(); ++i) {
            const TevraSpriteVertex* v = g_tevraSpriteMgr->GetEntry(i);
            Queued q{v->textureSlot, {}, v->depth};
            for (int k = 0; k < 4; ++k) q.c[k] = {v[k].x, v[k].y, v[k].u, v[k].v, v[k].colour};
            out.push_back(q);
        }
        return out;
    }
    std::vector<Queued> SpritesOf(int slot) const {
        std::vector<Queued> out;
        for (const Queued& q : Sprites())
            if (q.slot == slot) out.push_back(q);
        return out;
    }
    void ClearSprites() { g_tevraSpriteMgr->Clear(); }

    TlConsoleAddress next_ = kTexelArea;
};

// Glyph tables where every font has the glyphs a test sets and the rest missing with
// width w (advance w - 1).
struct GlyphTables {
    std::vector<std::vector<zvkit::PrinterGlyph>> fonts =
        std::vector<std::vector<zvkit::PrinterGlyph>>(4, std::vector<zvkit::PrinterGlyph>(96, {-1.0f, 7.0f, 0}));
    GlyphTables& Set(int font, char ch, float x, float width, int row) {
        fonts[size_t(font)][size_t(ch - 32)] = {x, width, row};
        return *this;
    }
    // Every printable character but the space a glyph of the same width in every font.
    GlyphTables& All(float width) {
        for (auto& font : fonts)
            for (int ch = 33; ch < 127; ++ch) font[size_t(ch - 32)] = {0.0f, width, 0};
        return *this;
    }
    bool Install() const { return setPrinterGlyphTables(zvkit::BuildPrinterTableFile(fonts)); }
};

} // namespace hudtest

#include <cstring>

#include "game/core/EventList.h"
#include "game/app/flow/GameModes.h"
#include "game/world/WorldSound.h"

namespace hudtest {

// Effects requested since the last call, in queue order, and the queues emptied.
inline std::vector<int32_t> TakeEffects() {
    std::vector<int32_t> out;
    for (SERequestQueue& q : g_SEQueues) {
        for (int i = 0; i < q.count; ++i) out.push_back(q.ids[(q.read + i) % kSEQueueSize]);
        std::memset(&q, 0, sizeof q);
    }
    return out;
}

inline int CountOf(const std::vector<int32_t>& ids, int32_t id) {
    int n = 0;
    for (int32_t v : ids) n += v == id ? 1 : 0;
    return n;
}

// A real race in the Arcade city: in-game mode, no replay, a fresh event heap.
inline void StartRealRace() {
    game_mode = GAME_MODE_IN_GAME;
    game_sub_state = 1;
    replay_flag = 0;
    course_kind = COURSE_ARCADE;
    play_mode = 0;
    mini_game_number = 0;
    reset_event_heap();
    TakeEffects();
}

inline int EventCount() {
    int n = 0;
    for (EventNode* e = event_head; e != nullptr; e = e->next) ++n;
    return n;
}

} // namespace hudtest
