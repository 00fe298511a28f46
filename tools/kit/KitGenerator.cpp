#include "tools/kit/KitGenerator.h"
#include "tools/kit/KitSceneTables.h"

#include <algorithm>
#include <set>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string_view>
#include <filesystem>

#include "tools/afs/AfsWriter.h"
#include "tools/kit/AdxEncoder.h"
#include "tools/kit/ConsoleTextures.h"
#include "tools/kit/FontRaster.h"
#include "tools/kit/EffectTableWriter.h"
#include "tools/kit/KitCatalogue.h"
#include "tools/kit/KitLooseCatalogue.h"
#include "tools/kit/KitMenuCatalogue.h"
#include "tools/kit/KitPeople.h"
#include "tools/kit/KitCityLife.h"
#include "tools/kit/KitDemo.h"
#include "tools/kit/KitDriverSelect.h"
#include "tools/kit/KitFrameworkBundle.h"
#include "tools/kit/KitFrontEndArt.h"
#include "tools/kit/KitGradeArt.h"
#include "tools/kit/KitHudArt.h"
#include "tools/kit/KitMenuArt.h"
#include "tools/kit/KitArena.h"
#include "tools/kit/KitArenaDraw.h"
#include "tools/kit/KitRides.h"
#include "tools/kit/KitTraffic.h"
#include "tools/kit/KitPictureCatalogue.h"
#include "tools/kit/KitReadableArt.h"
#include "tools/kit/KitPrinterCatalogue.h"
#include "tools/kit/KitUiCatalogue.h"
#include "tools/kit/ModelWriter.h"
#include "tools/kit/PrinterFontWriter.h"
#include "tools/kit/ResultsTableWriter.h"
#include "tools/kit/KitHudCatalogue.h"
#include "tools/kit/TableFileWriter.h"
#include "tools/pak/PakWriter.h"
#include "tools/kit/XmlWriter.h"
#include "tools/kit/city/CityFiles.h"
#include "tools/kit/city/CommonImages.h"

namespace zvkit {

namespace fs = std::filesystem;
namespace cat = catalogue;

namespace {

std::string DataPath(const std::string& name) { return std::string(cat::kDataFolder) + name; }

Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

bool AddDeviceTable(KitFiles* kit, std::string* error) {
    XmlElement root("DeviceAll");
    XmlElement& list = root.Child("Vector");
    for (const cat::DeviceRow& d : cat::kDevices) {
        list.Child("DeviceDatas")
            .Value("name", d.name)
            .Value("fps", d.fps)
            .Value("shadow", d.shadow)
            .Value("vibrate", d.vibrate);
    }
    return kit->Add(DataPath(cat::kDeviceTablePath), ToBytes(root.ToDocument()), error);
}

bool AddShaders(const KitOptions& options, KitFiles* kit, std::string* error) {
    std::error_code ec;
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(options.shaderDir, ec))
        if (entry.is_regular_file()) names.push_back(entry.path());
    if (ec || names.empty()) {
        *error = "no shaders in " + options.shaderDir;
        return false;
    }
    std::sort(names.begin(), names.end());
    for (const fs::path& p : names) {
        Bytes bytes;
        if (!ReadFileBytes(p.string(), &bytes)) {
            *error = "cannot read " + p.string();
            return false;
        }
        if (!kit->Add(DataPath(std::string(cat::kShaderFolder) + p.filename().string()), std::move(bytes), error))
            return false;
    }
    return true;
}

// The kit's sounds by kind (see catalogue::Tone).
std::vector<int16_t> SynthKind(cat::Tone tone, double hz, double toHz, bool loop) {
    const uint32_t rate = cat::kEffectSampleRate;
    switch (tone) {
    case cat::Tone::Horn: {
        // Two square-ish notes a major third apart, held for a honk.
        const std::vector<double> square = {1.0, 0.0, 1.0 / 3, 0.0, 1.0 / 5, 0.0, 1.0 / 7};
        auto low = SynthHarmonics(rate, 0.45, hz, 0.3, square, 0, 0, false);
        const auto high = SynthHarmonics(rate, 0.45, hz * 1.26, 0.3, square, 0, 0, false);
        for (size_t i = 0; i < low.size(); ++i) low[i] = int16_t(low[i] + high[i]);
        return low;
    }
    case cat::Tone::Engine:
        // A sawtooth-like buzz pulsing 25 times a second.
        return SynthHarmonics(rate, 1.0, hz, 0.6, {1.0, 0.5, 1.0 / 3, 0.25, 0.2, 1.0 / 6, 1.0 / 7, 0.125}, 25.0, 0.6,
                              true);
    case cat::Tone::Whine: return SynthHarmonics(rate, loop ? 1.0 : 0.25, hz, 0.4, {1.0}, 0, 0, loop);
    case cat::Tone::Hit:
        // hz / 10 kHz is the brightness; the pitch seeds the noise, so no two hits are one.
        return SynthNoise(rate, loop ? 1.0 : 0.3, hz / 10000.0, loop ? 0.25 : 0.5, uint32_t(hz), loop);
    case cat::Tone::Chime: {
        // Odd harmonics ringing out over half a second.
        auto ring = SynthHarmonics(rate, 0.5, hz, 0.6, {1.0, 0.0, 0.5, 0.0, 0.25}, 0, 0, false);
        for (size_t i = 0; i < ring.size(); ++i)
            ring[i] = int16_t(std::lrint(ring[i] * std::exp(-4.0 * double(i) / double(ring.size()))));
        return ring;
    }
    case cat::Tone::Glide: return SynthGlide(rate, 0.3, hz, toHz, 0.45);
    case cat::Tone::Blip: break;
    }
    return SynthTone(rate, loop ? 1.0 : 0.25, hz, 0.5, loop ? 3.0 : 0.0);
}

bool AddSounds(KitFiles* kit, std::string* error) {
    std::vector<EffectRow> rows;
    std::set<std::string> samples;
    for (const cat::EffectEntry& e : cat::kEffects) {
        EffectRow row;
        row.id = e.id;
        row.channel = e.channel;
        row.sample = e.sample;
        row.kind = e.kind;
        rows.push_back(row);
        // A loop and the stop that ends it share their sample.
        if (!samples.insert(e.sample).second) continue;
        AdxOptions adx;
        adx.sampleRate = cat::kEffectSampleRate;
        adx.loop = e.kind == 'L';
        const auto pcm = SynthKind(e.tone, e.hz, e.toHz, adx.loop);
        if (!kit->Add(DataPath(std::string(cat::kEffectSampleFolder) + e.sample), EncodeAdx(pcm, 1, adx), error))
            return false;
    }
    for (const cat::LoopSample& l : cat::kLoopSamples) {
        AdxOptions adx;
        adx.sampleRate = cat::kEffectSampleRate;
        adx.loop = true;
        if (!kit->Add(DataPath(std::string(cat::kEffectSampleFolder) + l.sample),
                      EncodeAdx(SynthKind(l.tone, l.hz, 0.0, true), 1, adx), error))
            return false;
    }
    std::string table;
    if (!BuildEffectTable(rows, &table, error)) return false;
    return kit->Add(DataPath(cat::kEffectTablePath), ToBytes(table), error);
}

bool AddVoices(KitFiles* kit, std::string* error) {
    zvtools::AfsWriter afs;
    AdxOptions adx;
    adx.sampleRate = cat::kVoiceSampleRate;
    for (int i = 0; i < cat::kVoiceCount; ++i) {
        // Voices differ in pitch by their index, so a wrong entry is heard as a wrong note.
        const double hz = 200.0 * std::pow(2.0, double(i % 24) / 12.0);
        afs.Add(EncodeAdx(SynthTone(adx.sampleRate, 0.15, hz, 0.4, 6.0), 1, adx));
    }
    return kit->Add(DataPath(cat::kVoiceArchivePath), afs.Build(), error);
}

bool AddMusic(KitFiles* kit, std::string* error) {
    int track = 0;
    for (const cat::MusicEntry& m : cat::kMusic) {
        // A short tune per track: a rising and falling arpeggio from a note of its own, each
        // note a soft triangle-like tone over the root an octave down, so that it is heard as
        // music, not as an engine or a horn.
        std::vector<int16_t> pcm;
        static const int kSteps[8] = {0, 4, 7, 12, 16, 12, 7, 4};
        const double root = 220.0 * std::pow(2.0, double(track) / 12.0);
        for (int n = 0; n < 16; ++n) {
            const double hz = root * std::pow(2.0, double(kSteps[n % 8]) / 12.0);
            auto note =
                SynthHarmonics(cat::kMusicSampleRate, 0.25, hz, 0.25, {1.0, 0.0, 1.0 / 9, 0.0, 1.0 / 25}, 0, 0, false);
            const auto bass = SynthHarmonics(cat::kMusicSampleRate, 0.25, root / 2, 0.12, {1.0}, 0, 0, false);
            for (size_t i = 0; i < note.size(); ++i) note[i] = int16_t(note[i] + bass[i]);
            pcm.insert(pcm.end(), note.begin(), note.end());
        }
        AdxOptions adx;
        adx.sampleRate = cat::kMusicSampleRate;
        adx.loop = m.loops;
        if (!kit->Add(DataPath(std::string(cat::kMusicFolder) + m.file), EncodeAdx(pcm, 1, adx), error)) return false;
        ++track;
    }
    return true;
}

std::vector<char32_t> GlyphCodes(const cat::FontEntry& f) {
    std::vector<char32_t> codes;
    for (const cat::CodeRange& r : f.ranges)
        for (char32_t c = r.first; r.last != 0 && c <= r.last && int(codes.size()) < f.glyphCount; ++c)
            codes.push_back(c);
    return codes;
}

bool AddFonts(const FontRaster& raster, KitFiles* kit, std::string* error) {
    for (const cat::FontEntry& f : cat::kFonts) {
        RgbaImage image(f.width, f.height, 0xFFFFFF00);
        if (f.table != nullptr) {
            const auto codes = GlyphCodes(f);
            if (int(codes.size()) != f.glyphCount) {
                *error = std::string(f.table) + ": the glyph set has fewer codes than the table's count";
                return false;
            }
            std::vector<zvtools::GlyphRecord> glyphs;
            float size = 0;
            if (!raster.PackFont(codes, f.width, f.height, f.maxPixelHeight, &image, &glyphs, &size, f.fixedAdvance)) {
                *error = std::string(f.image) + ": the glyphs do not fit";
                return false;
            }
            const std::string table = zvtools::WriteGlyphTable(glyphs);
            if (!kit->Add(DataPath(std::string(cat::kGlyphTableFolder) + f.table), ToBytes(table), error)) return false;
        }
        if (!kit->Add(DataPath(std::string(cat::kFontImageFolder) + f.image), EncodeDds(image), error)) return false;
    }
    // The menus' face: printable ASCII.
    std::vector<char32_t> codes;
    for (char32_t c = 0x20; c <= 0x7E; ++c) codes.push_back(c);
    RgbaImage image;
    std::vector<zvtools::GlyphRecord> glyphs;
    float size = 0;
    if (!raster.PackFont(codes, cat::kGuiFontWidth, cat::kGuiFontHeight, cat::kGuiFontPixelHeight, &image, &glyphs,
                         &size)) {
        *error = std::string(cat::kGuiFontImage) + ": the glyphs do not fit";
        return false;
    }
    std::string text;
    for (const zvtools::GlyphRecord& g : glyphs) {
        if (g.code != 0x20) text += char(g.code) + std::string(" ");
        text += std::to_string(g.left) + " " + std::to_string(g.top) + " " + std::to_string(g.width) + " " +
                std::to_string(g.height) + "\n";
    }
    return kit->Add(DataPath(cat::kGuiFontImage), EncodeDds(image), error) &&
           kit->Add(DataPath(cat::kGuiGlyphFile), ToBytes(text), error);
}

// The placeholders painted by this run of the generator, one line each ("<kit file> <name>
// <id> <width> <height>"): the kit's "placeholders.txt", so that a check of the game's screens
// can tell a picture still painted as a placeholder from the art, and name the one it finds.
std::vector<std::string>* g_placeholderLog = nullptr;

// A placeholder picture: a colour of its own, a frame, and its name and id written on it,
// so a screenshot shows at once which picture landed where. The file is the kit file that
// holds it, for the kit's list of placeholders.
RgbaImage PaintPlaceholder(const FontRaster& raster, uint32_t width, uint32_t height, const std::string& name, int id,
                           const std::string& file) {
    if (g_placeholderLog != nullptr) {
        std::string word = name;
        for (char& c : word)
            if (c == ' ') c = '_';
        g_placeholderLog->push_back(file + " " + word + " " + std::to_string(id) + " " + std::to_string(width) + " " +
                                    std::to_string(height));
    }
    const uint32_t hue = (uint32_t(id) * 2654435761u) >> 8;
    const uint32_t colour = ((hue & 0x7F7F7F) + 0x303030) << 8 | 0xFF;
    RgbaImage image(width, height, colour);
    image.FillRect(0, 0, int(width), 2, 0xFFFFFFFF);
    image.FillRect(0, int(height) - 2, int(width), 2, 0xFFFFFFFF);
    image.FillRect(0, 0, 2, int(height), 0xFFFFFFFF);
    image.FillRect(int(width) - 2, 0, 2, int(height), 0xFFFFFFFF);
    const float size = std::max(8.0f, std::min(float(height) / 3.0f, 24.0f));
    raster.Draw(&image, 4, 2, Utf32(name), size, 0x000000FF);
    raster.Draw(&image, 4, 2 + int(size), Utf32(std::string("#").append(std::to_string(id))), size, 0x000000FF);
    return image;
}

// A message row's picture: its text in white, coverage in alpha, from the left edge, its
// capitals standing on the picture's bottom edge (the row's y), which is the base line the
// menus' font gives a name or number appended 8 units higher; the append offset follows the
// text by the row's gap.
RgbaImage PaintMessage(const FontRaster& raster, const cat::MessageEntry& m, int* offsetX, int* appendX,
                       int* textWidth) {
    RgbaImage image(cat::kMessagePictureWidth, cat::kMessagePictureHeight, 0xFFFFFF00u);
    const std::u32string text = Utf32(m.text);
    // Where a capital's foot lies in a line drawn from the top.
    RgbaImage probe(64, 64, 0xFFFFFF00u);
    raster.Draw(&probe, 0, 0, U"H", cat::kMessageTextHeight, 0xFFFFFFFFu);
    int foot = raster.LineHeight(cat::kMessageTextHeight) - 1;
    for (int y = int(probe.height) - 1; y >= 0; --y) {
        bool ink = false;
        for (uint32_t x = 0; x < probe.width && !ink; ++x) ink = (probe.At(x, uint32_t(y)) & 0xFFu) >= 0x80u;
        if (ink) {
            foot = y;
            break;
        }
    }
    const int top = int(cat::kMessagePictureHeight) - 1 - foot;
    const int width = raster.Draw(&image, 0, std::max(top, 0), text, cat::kMessageTextHeight, 0xFFFFFFFFu);
    *textWidth = std::clamp(width + 2, 1, int(cat::kMessagePictureWidth));
    // The whole line, the picture and what follows it, centred on the panel.
    const float line = m.appendGap < 0 ? float(width) : float(width + m.appendGap) + cat::kMessageAppendedHalf;
    *offsetX = int(std::lround(cat::kMessagePanelCentre - m.drawX - line / 2.0f));
    *appendX = m.appendGap < 0 ? 0 : *offsetX + width + m.appendGap;
    return image;
}

struct MessagePicture {
    int row;
    int slot;
    int offsetX; // the picture's x offset from where the row is drawn
    int appendX;
    int textWidth; // texels of the picture its text covers
};

// The message table (rows without a picture are sprite 0) and one sprite record per
// picture: the texture's part its text covers, top edge at v 1 as the sprite layer reads
// it, one design unit per texel, anchored at its bottom-left corner. The quad ends with
// the text, so a name or number appended after it stands beside the picture, not on it.
Bytes BuildMenuTableFile(const std::vector<MessagePicture> (&pictures)[2], const FrontEndArt& art) {
    using zvtools::TableFileWriter;
    using Record = TableFileWriter::Record;
    TableFileWriter tables;
    tables.Begin(cat::kMessageTableTag, cat::kMessageRecordSize);
    for (int row = 0; row < cat::kMessageRows; ++row) {
        for (int language = 0; language < cat::kMessageLanguages; ++language) {
            const MessagePicture* p = nullptr;
            if (language < 2)
                for (const MessagePicture& q : pictures[language])
                    if (q.row == row) p = &q;
            if (p == nullptr) {
                tables.Row(Record().U16(0).U16(0).I32(0).I32(0));
            } else {
                tables.Row(Record().U16(uint16_t(p->slot)).U16(0).I32(p->offsetX).I32(p->appendX));
            }
        }
    }
    tables.Begin(cat::kMenuSpritesTag, cat::kMenuSpriteRecordSize);
    for (const auto& language : pictures)
        for (const MessagePicture& p : language) {
            const float covered = float(p.textWidth) / float(cat::kMessagePictureWidth);
            tables.Row(Record()
                           .U16(uint16_t(p.slot))
                           .U16(cat::kMessageAnchor)
                           .I32(p.slot)
                           .F32(0)
                           .F32(1)
                           .F32(covered)
                           .F32(0)
                           .F32(covered)
                           .F32(1));
        }
    for (const MenuSpriteRow& r : art.records)
        tables.Row(
            Record().U16(r.sprite).U16(r.anchor).I32(r.slot).F32(r.u0).F32(r.v0).F32(r.u1).F32(r.v1).F32(r.scaleX).F32(
                r.scaleY));
    tables.Begin(cat::kTitleLogoTag, cat::kTitleLogoRecordSize);
    for (const Bytes& row : TitleLogoRows(art)) tables.Row(row);
    return tables.Build();
}

// The pictures each menu choice loads ahead: choosing ZORKY BOX in play game (front-end
// path, depth 1, item 2) loads the four unlock notices' Japanese pictures; every choice in
// an overlay (path 1, any depth and item: 255) loads the overlay's background, the common
// pack's zvBack.png (id 21, table row 243).
Bytes BuildMenuPreloadFile() {
    using zvtools::TableFileWriter;
    using Record = TableFileWriter::Record;
    TableFileWriter tables;
    tables.Begin("MenuPreloads", 12);
    static constexpr int kUnlockPictures[4][2] = {{213, 1200}, {210, 1197}, {211, 1198}, {212, 1199}};
    for (const auto& [id, row] : kUnlockPictures) tables.Row(Record().U8(0).U8(1).U8(2).U8(0).I32(id).I32(row));
    tables.Row(Record().U8(1).U8(255).U8(255).U8(0).I32(21).I32(243));
    return tables.Build();
}

bool AddSpriteBanks(const FontRaster& raster, KitFiles* kit, std::string* error) {
    ConsoleMemoryMap memory;
    for (const cat::SpriteBankEntry& b : cat::kSpriteBanks) {
        if (!memory.AddRoom(b.file, b.address, b.room)) {
            *error = memory.Error();
            return false;
        }
        std::vector<RgbaImage> pictures;
        for (int i = 0; i < b.textures; ++i)
            pictures.push_back(PaintPlaceholder(raster, b.width, b.height, b.name, b.firstSlot + i,
                                                DataPath(std::string(cat::kConsoleImageFolder) + b.file)));
        ConsoleImage image(b.file, b.address, b.room);
        std::vector<ConsoleTextureDesc> descriptors;
        if (!BuildSpriteBank(pictures, kArgb1555, &image, &descriptors)) {
            *error = image.Error();
            return false;
        }
        if (!kit->Add(DataPath(std::string(cat::kConsoleImageFolder) + b.file), image.Build(), error)) return false;
    }
    return true;
}

// The four built-in models, white so that the game's tint gives them their colour:
// 0 the customer marker near the camera, an arrow pointing down at the customer; 1 the
// marker from afar, a larger arrow; 2 the marker's glow and the tip pop-up's base, a flat
// square facing the viewer; 3 the tip pop-up's coin and the tally's sparkle, a flat
// diamond. The flat ones are drawn on screen, where a unit is about 48 design units.
Bytes BuiltinModelImage(int index) {
    ModelWriter m;
    constexpr uint32_t kWhite = 0xFFFFFF;
    // Both sides of every face: the markers spin and the coin turns edge-on.
    auto face = [&m](const ModelVertex& a, const ModelVertex& b, const ModelVertex& c) {
        m.AddTriangle(a, b, c, kWhite);
        m.AddTriangle(a, c, b, kWhite);
    };
    auto arrow = [&face](float half, float height) {
        const ModelVertex tip{0.0f, 0.0f, 0.0f};
        const ModelVertex c[4] = {
            {-half, height, -half}, {half, height, -half}, {half, height, half}, {-half, height, half}};
        for (int i = 0; i < 4; ++i) face(tip, c[(i + 1) % 4], c[i]);
        face(c[0], c[1], c[2]);
        face(c[0], c[2], c[3]);
    };
    auto flat = [&face](const ModelVertex(&q)[4]) {
        face(q[0], q[1], q[2]);
        face(q[0], q[2], q[3]);
    };
    switch (index) {
    case 0: arrow(6.0f, 14.0f); break;
    case 1: arrow(12.0f, 28.0f); break;
    case 2: flat({{-0.5f, -0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f}}); break;
    default: flat({{0.0f, -0.4f, 0.0f}, {0.4f, 0.0f, 0.0f}, {0.0f, 0.4f, 0.0f}, {-0.4f, 0.0f, 0.0f}}); break;
    }
    return m.Build();
}

// The stage-image banks and the boot's common images, then the stage table file whose
// sprite lists describe those banks. The cities' rows come from the cities, the arena's
// from its drawing (KitArenaDraw.h).
bool AddStageFiles(const FontRaster& raster, KitFiles* kit, std::string* error) {
    using zvtools::TableFileWriter;
    TableFileWriter tables;
    city::CityStageRows arcade, original;
    ArenaStageRows arena;
    const city::CityGeometry originalCity = city::BuildCity(city::kOriginalCity);
    if (!city::AddArcadeCity(city::BuildCity(city::kArcadeCity), kit, &arcade, error, &originalCity) ||
        !city::AddOriginalCity(originalCity, kit, &original, error) || !AddArenaDrawing(kit, &arena, error))
        return false;
    std::vector<std::pair<std::string, std::vector<ConsoleTextureDesc>>> lists;
    std::vector<std::vector<PrinterGlyph>> printerGlyphs;
    // Per sprite language, the slot and append offset of each message row's picture.
    std::vector<MessagePicture> messagePictures[2];
    FrontEndArt frontEndArt;
    MenuArtKit menuArt;
    for (const cat::StageBankEntry& b : cat::kStageSpriteBanks) {
        std::vector<RgbaImage> pictures;
        bool holdsFonts = false;
        for (int i = 0; i < b.textures; ++i) {
            const cat::PrinterFontEntry* font = nullptr;
            for (const cat::PrinterFontEntry& f : cat::kPrinterFonts)
                if (f.slot == b.firstSlot + i) font = &f;
            if (font == nullptr) {
                if (const cat::HudArt* art = FindHudArt(b.firstSlot + i)) {
                    pictures.push_back(PaintHudArt(raster, *art));
                    holdsFonts = true;
                    continue;
                }
                pictures.push_back(PaintPlaceholder(raster, b.width, b.height, b.name, b.firstSlot + i,
                                                    DataPath(std::string(cat::kConsoleImageFolder) + b.file)));
                continue;
            }
            RgbaImage image;
            std::vector<PrinterGlyph> glyphs;
            if (!PackPrinterFont(raster, *font, &image, &glyphs)) {
                *error = std::string(font->tag) + ": the glyphs do not fit";
                return false;
            }
            pictures.push_back(std::move(image));
            printerGlyphs.push_back(std::move(glyphs));
            holdsFonts = true;
        }
        for (int language = 0; language < 2; ++language) {
            if (std::string_view(b.tag) != cat::kMessageBankTags[language]) continue;
            for (const cat::MessageEntry& m : cat::kMessageEntries) {
                int offsetX = 0, appendX = 0, textWidth = 0;
                pictures.push_back(PaintMessage(raster, m, &offsetX, &appendX, &textWidth));
                messagePictures[language].push_back(
                    {m.row, b.firstSlot + int(pictures.size()) - 1, offsetX, appendX, textWidth});
            }
            holdsFonts = true;
        }
        if (AppendFrontEndArt(raster, b.tag, b.firstSlot, &pictures, &frontEndArt)) holdsFonts = true;
        if (AppendMenuArt(raster, b.tag, b.firstSlot, &pictures, &frontEndArt, &menuArt)) holdsFonts = true;
        ConsoleImage image(b.file, cat::kStageImageAddress, StageBankRoom(b.tag));
        std::vector<ConsoleTextureDesc> descriptors;
        std::vector<EncodedTexture> textures;
        // Glyph edges need more than one bit of alpha.
        if (!EncodeStageBankTextures(raster, b.tag, b.firstSlot, pictures, holdsFonts ? kArgb4444 : kArgb1555,
                                     &textures, error))
            return false;
        const int land = cat::kLandPictureSlot - b.firstSlot;
        if (land >= 0 && land < int(textures.size()))
            textures[size_t(land)] = {cat::kLandPictureSide,
                                      cat::kLandPictureSide,
                                      kArgb1555 | kRectangle << 8,
                                      {},
                                      cat::kLandStagingAddress};
        if (!BuildSpriteBankTextures(textures, &image, &descriptors)) {
            *error = image.Error();
            return false;
        }
        if (!kit->Add(DataPath(std::string(cat::kConsoleImageFolder) + b.file), image.Build(), error)) return false;
        lists.emplace_back(b.tag, std::move(descriptors));
    }
    ConsoleImage textures(cat::kCommonTextureImage, cat::kStageImageAddress, cat::kStageImageRoom);
    if (!textures.Pin("texture list", cat::kStageImageAddress, EncodeTextureDesc({0, 0, 0, kTextureListEnd}))) {
        *error = textures.Error();
        return false;
    }
    Bytes commonModels, motions;
    std::vector<uint32_t> commonModelList;
    std::vector<uint32_t> arenaModels;
    Bytes trafficTable;
    DriverSelectKit driverSelect;
    // Each owner of models no code names by address appends them here, in this order.
    if (!city::BuildCommonImages(&commonModels, &motions, &commonModelList, error,
                                 {ArenaAppend(&arenaModels), CityLifeAppend(), TrafficAppend(&trafficTable),
                                  DriverSelectAppend(&driverSelect)}) ||
        !kit->Add(DataPath(kTrafficTablePath), std::move(trafficTable), error) ||
        !kit->Add(DataPath(kDriverSelectTablePath), BuildDriverSelectTables(driverSelect), error))
        return false;
    if (!kit->Add(DataPath(std::string(cat::kConsoleImageFolder) + cat::kCommonModelImage), std::move(commonModels),
                  error) ||
        !kit->Add(DataPath(std::string(cat::kConsoleImageFolder) + cat::kMotionImage), std::move(motions), error) ||
        !kit->Add(DataPath(std::string(cat::kConsoleImageFolder) + cat::kCommonTextureImage), textures.Build(), error))
        return false;

    using Record = TableFileWriter::Record;
    for (int k = 0; k < 3; ++k) {
        const std::string kind = cat::kCourseKinds[k];
        if (k < 2) {
            const city::CityStageRows& rows = k == 0 ? arcade : original;
            tables.Begin("CourseTable_" + kind, 20);
            for (const Bytes& row : rows.paths) tables.Row(row);
            for (int l = 0; l < 2; ++l) {
                tables.Begin("AreaList_" + kind + "_" + std::to_string(l), 24);
                for (const Bytes& row : rows.areas[l]) tables.Row(row);
            }
            tables.Begin("CourseTex_" + kind, 16);
            for (int l = 0; l < cat::kSceneryLists[k]; ++l)
                tables.Words("Scenery_" + kind + "_" + std::to_string(l), rows.scenery[l]);
            continue;
        }
        // The arena: its path rows name an empty path, its areas are the mini-games' courses.
        tables.Begin("CourseTable_" + kind, 20);
        for (const Bytes& row : arena.paths) tables.Row(row);
        tables.Begin("AreaList_" + kind + "_0", 24);
        for (const Bytes& row : arena.areas) tables.Row(row);
        tables.Begin("AreaList_" + kind + "_1", 24);
        tables.Begin("CourseTex_" + kind, 16);
        tables.Words("Scenery_" + kind + "_0", arena.scenery);
    }
    tables.Words("CommonModels", commonModelList);
    for (int i = 0; i < cat::kBuiltinModels; ++i) tables.Blob("BuiltinModel" + std::to_string(i), BuiltinModelImage(i));
    // The built-in models are untextured: their texture list holds only its end entry.
    tables.Begin("BuiltinModelTex", 16);
    // The shared scene texture list: the common texture image's own list, which holds only
    // its end entry while the kit's scene models are untextured.
    tables.Begin("SceneTextures", 16);
    for (int i = 0; i < cat::kModelSets; ++i) tables.Words("ModelSet" + std::to_string(i), {});
    tables.Begin("Palettes", 2);
    for (int i = 0; i < cat::kPaletteEntries; ++i) tables.Row(Record().U16(0));
    for (const auto& [tag, descriptors] : lists) {
        tables.Begin(tag, 16);
        for (const ConsoleTextureDesc& d : descriptors) tables.Row(EncodeTextureDesc(d));
    }
    tables.Begin("BoxAreaRange", 8);
    for (const Bytes& row : arena.ranges) tables.Row(row);
    // The Original city's start variants: the taxi's start (0) and the other one (1), whose
    // areas the load asks for first.
    tables.Begin("StartPoints_HX", 12);
    tables.Row(Record().F32(288.46f).F32(2304.12f).F32(4535.49f));
    tables.Row(Record().F32(-1087.71f).F32(102.08f).F32(-6556.46f));
    // Where a car off the road is put back: each city's guide path and lanes; the arena has
    // no road yet. The last mini-game is played in the Arcade city, on its roads.
    tables.Begin("SnapRanges", 8);
    tables.Row(Record().I32(arcade.snapFirst).I32(arcade.snapCount));
    tables.Row(Record().I32(original.snapFirst).I32(original.snapCount));
    for (int i = 2; i < cat::kSnapRangeRows; ++i) {
        const bool inArcadeCity = i - 2 == cat::kArcadeCityMiniGame;
        tables.Row(Record().I32(inArcadeCity ? arcade.snapFirst : 0).I32(inArcadeCity ? arcade.snapCount : 0));
    }
    if (!tables.Ok()) {
        *error = std::string(cat::kStageTablePath) + ": a row of the wrong size";
        return false;
    }
    if (printerGlyphs.size() != std::size(cat::kPrinterFonts)) {
        *error = "the printer fonts' slots are not all in the common bank";
        return false;
    }
    // The glyph tables in the order of the catalogue, whatever the slots' order.
    std::vector<std::vector<PrinterGlyph>> ordered;
    for (const cat::PrinterFontEntry& f : cat::kPrinterFonts) {
        size_t index = 0;
        for (const cat::PrinterFontEntry& g : cat::kPrinterFonts)
            if (g.slot < f.slot) ++index;
        ordered.push_back(printerGlyphs[index]);
    }
    return kit->Add(DataPath(cat::kStageTablePath), tables.Build(), error) &&
           kit->Add(DataPath(cat::kPrinterTablePath), BuildPrinterTableFile(ordered), error) &&
           kit->Add(DataPath(cat::kResultsTablePath), BuildResultsTableFile(), error) &&
           kit->Add(DataPath(cat::kMenuTablePath), BuildMenuTableFile(messagePictures, frontEndArt), error) &&
           kit->Add(DataPath("tables/menupreloads.tbl"), BuildMenuPreloadFile(), error) &&
           kit->Add(DataPath(cat::kMenuArtTablePath), BuildMenuArtTableFile(menuArt), error) &&
           kit->Add(DataPath(kSceneTablePath), BuildSceneTables(), error) && AddArenaFiles(arenaModels, kit, error);
}

std::string Number(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(v));
    return text;
}

void AddButton(XmlElement& list, float x, float y, float w, float h, const std::string& name) {
    list.Child("ButtonDatas")
        .Value("x", Number(x))
        .Value("y", Number(y))
        .Value("w", Number(w))
        .Value("h", Number(h))
        .Value("m_name", name);
}

} // namespace

float SettingsValueShift(const std::string& languageFolder) {
    for (const char* language : cat::kShiftedSettingsLanguages)
        if (languageFolder == language) return 52.0f;
    return 0.0f;
}

// One layout file: every control of the catalogue for it, in a band per control.
std::string BuildLayout(const std::string& file, float valueShift) {
    XmlElement root("InterfaceData");
    root.Value("ScrWidth", cat::kUiDesignWidth).Value("ScrHeight", cat::kUiDesignHeight);
    XmlElement& controls = root.Child("Vector");
    auto addCoords = [&](XmlElement& control, const std::string& name) {
        XmlElement& list = control.Child("Coord");
        for (const cat::UiCoord& c : cat::kUiCoords) {
            if (file != c.file || name != c.control) continue;
            const bool seVolume = std::string_view(c.control) == "SEVolumeLevel";
            list.Child("CoordDatas")
                .Value("name", c.name)
                .Value("x", Number(c.x + (seVolume ? valueShift : 0.0f)))
                .Value("y", Number(c.y))
                .Value("scale", Number(c.scale));
        }
    };
    auto hasCoords = [&](const std::string& name) {
        for (const cat::UiCoord& c : cat::kUiCoords)
            if (file == c.file && name == c.control) return true;
        return false;
    };
    std::vector<std::string> listNames;
    int band = 0;
    for (const cat::UiControl& c : cat::kUiControls) {
        if (file != c.file) continue;
        XmlElement& control = controls.Child(c.control);
        XmlElement& buttons = control.Child("Button");
        const float top = c.top >= 0.0f ? c.top : 40.0f + float(band % 7) * 82.0f;
        const float left = c.left >= 0.0f ? c.left : cat::kBandLeft + float(band / 7) * 40.0f;
        ++band;
        switch (c.kind) {
        case cat::UiRows::Band: {
            const float w = std::min(220.0f, 1000.0f / float(c.rows)) - 10.0f;
            for (int r = 0; r < c.rows; ++r)
                AddButton(buttons, left + float(r) * (w + 10.0f), top, w, 64.0f,
                          std::string(c.control) + std::to_string(r));
            break;
        }
        case cat::UiRows::Grid: // origin, step, cell size
            AddButton(buttons, cat::kBoxGridLeft, cat::kBoxGridTop, 0, 0, "origin");
            AddButton(buttons, cat::kBoxGridStepX, cat::kBoxGridStepY, 0, 0, "step");
            AddButton(buttons, cat::kBoxCellW, cat::kBoxCellH, 0, 0, "cell");
            break;
        case cat::UiRows::RectAndStep: // per name count 0-4: the first rectangle, the step
            for (int n = 0; n < c.rows / 2; ++n) {
                const cat::RecordsEntryRows rows = cat::RecordsEntryLayout(n);
                AddButton(buttons, 568.0f - cat::kRecordsEntryW / 2.0f, rows.firstCentre - cat::kRecordsEntryH / 2.0f,
                          cat::kRecordsEntryW, cat::kRecordsEntryH, "entries" + std::to_string(n));
                AddButton(buttons, 0, rows.step, 0, 0, "step" + std::to_string(n));
            }
            break;
        case cat::UiRows::Step: AddButton(buttons, 0, 90.0f, 0, 0, "step"); break;
        case cat::UiRows::Rects: {
            int r = 0;
            for (const cat::UiRect& rect : cat::kUiRects) {
                if (file != rect.file || std::string(c.control) != rect.control) continue;
                AddButton(buttons, rect.x, rect.y, rect.w, rect.h, std::string(c.control) + std::to_string(r++));
            }
            break;
        }
        }
        // A control drawn as a list as well carries its coordinates in the same element.
        if (hasCoords(c.control)) {
            addCoords(control, c.control);
            listNames.push_back(c.control);
        }
    }
    // Each list whole before the next: a child element moves when its parent grows.
    for (const cat::UiCoord& c : cat::kUiCoords)
        if (file == c.file && std::find(listNames.begin(), listNames.end(), c.control) == listNames.end()) {
            listNames.push_back(c.control);
            addCoords(controls.Child(c.control), c.control);
        }
    return root.ToDocument();
}

namespace {

bool AddLayouts(KitFiles* kit, std::string* error) {
    XmlElement list("LangFileDirData");
    XmlElement& files = list.Child("Vector");
    for (const char* variant : {cat::kUiVariant, cat::kUiAnyLanguageVariant}) {
        const std::string folder = std::string(cat::kUiFolder) + "\\" + variant + "\\";
        for (const char* file : cat::kLayoutFiles) {
            files.Value("File", folder + file);
            std::string path = std::string(cat::kUiFolder) + "/" + variant + "/" + file;
            std::replace(path.begin(), path.end(), '\\', '/');
            if (!kit->Add(DataPath(path), ToBytes(BuildLayout(file)), error)) return false;
        }
    }
    // The languages whose longer labels push the settings' values right: the SE volume's
    // value, placed by its own row at a fixed offset, keeps in line with them here.
    for (const char* language : cat::kShiftedSettingsLanguages) {
        const char* file = "settings_ios_noselect_music.xml";
        const std::string folder = std::string(cat::kUiFolder) + "\\scr16to9\\iphone\\" + language + "\\";
        files.Value("File", folder + file);
        std::string path = folder + file;
        std::replace(path.begin(), path.end(), '\\', '/');
        if (!kit->Add(DataPath(path), ToBytes(BuildLayout(file, SettingsValueShift(language))), error)) return false;
    }
    if (!kit->Add(DataPath(std::string(cat::kUiFolder) + "/filename.xml"), ToBytes(list.ToDocument()), error))
        return false;

    return kit->Add(DataPath(std::string(cat::kUiFolder) + "/joydata.xml"), ToBytes(BuildFocusMap()), error);
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

bool EndsWithText(const std::string& s, const char* suffix) {
    const std::string t(suffix);
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

// A picture file by its name's extension: PNG, PVR v2 or (otherwise) uncompressed DDS.
Bytes EncodeByName(const std::string& name, const RgbaImage& image) {
    if (EndsWithText(name, ".png")) return EncodePng(image);
    if (EndsWithText(name, ".pvr")) return EncodePvr2(image);
    return EncodeDds(image);
}

bool AddPack(const FontRaster& raster, const char* path, const cat::PackPicture* pictures, size_t count, KitFiles* kit,
             std::string* error) {
    zvtools::PakWriter pak;
    for (size_t i = 0; i < count; ++i) {
        const cat::PackPicture& p = pictures[i];
        const std::string member = Lower(p.name);
        RgbaImage image;
        if (!PaintReadablePicture(raster, member, p.width, p.height, &image))
            image = PaintPlaceholder(raster, p.width, p.height, member, p.id, DataPath(path) + ":" + member);
        pak.Add(member, member, EncodeByName(member, image));
    }
    return kit->Add(DataPath(path), pak.Build(), error);
}

// Another language's pack: the English pack's pictures under the language's member names.
bool AddLanguagePack(const FontRaster& raster, const cat::PictureLanguage& language, KitFiles* kit,
                     std::string* error) {
    std::vector<cat::PackPicture> pictures(std::begin(cat::kEnglishPack), std::end(cat::kEnglishPack));
    std::vector<std::string> names;
    names.reserve(pictures.size());
    for (cat::PackPicture& p : pictures) {
        std::string name = p.name;
        const size_t dot = name.rfind('.');
        names.push_back(name.substr(0, dot) + language.suffix + name.substr(dot));
        p.name = names.back().c_str();
        if (!language.widerHeadings) continue;
        for (const cat::PackPicture& wide : cat::kWiderHeadings)
            if (wide.id == p.id) p.width = wide.width, p.height = wide.height;
    }
    return AddPack(raster, (std::string(cat::kPackFolder) + language.pack).c_str(), pictures.data(), pictures.size(),
                   kit, error);
}

bool AddPictures(const FontRaster& raster, KitFiles* kit, std::string* error) {
    if (!AddPack(raster, cat::kCommonPackPath, cat::kCommonPack, std::size(cat::kCommonPack), kit, error) ||
        !AddPack(raster, cat::kEnglishPackPath, cat::kEnglishPack, std::size(cat::kEnglishPack), kit, error))
        return false;
    for (const cat::PictureLanguage& language : cat::kOtherLanguages)
        if (!AddLanguagePack(raster, language, kit, error)) return false;
    int id = 0;
    for (const cat::LogoPicture& logo : cat::kLogos) {
        const std::string name = logo.path;
        RgbaImage image;
        if (!PaintReadablePicture(raster, name, logo.side, logo.side, &image))
            image =
                PaintPlaceholder(raster, logo.side, logo.side, name.substr(name.rfind('/') + 1), id, DataPath(name));
        ++id;
        if (!kit->Add(DataPath(name), EncodeByName(name, image), error)) return false;
    }
    for (const cat::LoosePicture& p : cat::kLoosePictures) {
        const std::string name = Lower(p.name);
        // Font images and logos among the table's names are written by their own writers.
        if (kit->Files().count(DataPath(name)) != 0) continue;
        uint32_t w = p.width != 0 ? p.width : cat::kLooseDefaultWidth;
        uint32_t h = p.height != 0 ? p.height : cat::kLooseDefaultHeight;
        for (const cat::LoosePaintSize& paint : cat::kLoosePaintSizes) {
            if (std::string_view(paint.name) == p.name) w = paint.width, h = paint.height;
        }
        if (name == cat::kPadSheetName) {
            if (!kit->Add(DataPath(name), EncodeDds(PaintPadSheet(raster)), error)) return false;
            continue;
        }
        RgbaImage image;
        if (!PaintReadablePicture(raster, name, w, h, &image))
            image = PaintPlaceholder(raster, w, h, name.substr(name.rfind('/') + 1), p.id, DataPath(name));
        bool translucent = false;
        for (const char* t : cat::kLooseTranslucent) translucent = translucent || name == t;
        const Bytes bytes = !EndsWithText(name, ".dds") ? EncodeByName(name, image)
                            : translucent               ? EncodeDds(image)
                                                        : EncodeDdsDxt1(image);
        if (!kit->Add(DataPath(name), bytes, error)) return false;
        // English's own pictures stand in for the other languages' under their folders.
        const std::string english = cat::kEnglishFolder;
        if (name.compare(0, english.size(), english) != 0) continue;
        for (const cat::PictureLanguage& language : cat::kOtherLanguages) {
            const std::string localised =
                "newtexture/" + std::string(language.folder) + "/" + name.substr(english.size());
            if (!kit->Add(DataPath(localised), bytes, error)) return false;
        }
    }
    for (const cat::HtmlPage& page : cat::kHtmlPages) {
        std::string html = std::string("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>") + page.title +
                           "</title></head>\n<body><h1>" + page.title + "</h1>\n";
        for (const char* paragraph : page.paragraphs)
            if (paragraph != nullptr) html += std::string("<p>") + paragraph + "</p>\n";
        html += std::string("<p><a href=\"") + page.link + ".html\">" + page.linkText + "</a></p></body></html>\n";
        if (!kit->Add(DataPath(std::string("html/") + page.name + ".html"), ToBytes(html), error)) return false;
    }
    const std::string icon = std::string(cat::kFrameworkBundleFolder) + cat::kVuzAvuIconName;
    return kit->Add(
        icon,
        EncodePng(PaintPlaceholder(raster, cat::kVuzAvuIconSide, cat::kVuzAvuIconSide, cat::kVuzAvuIconName, 0, icon)),
        error);
}

} // namespace

std::string BuildFocusMap() {
    XmlElement joy("AllJoyData");
    XmlElement& screens = joy.Child("Vector");
    // Neighbours are 1-based numbers in the screen's list; where a button has none in a
    // direction it names itself, so a move that way keeps the focus where it is.
    auto entry = [](XmlElement& entries, const cat::JoyButton& b, int id) {
        auto to = [id](int n) { return n > 0 ? n : id; };
        entries.Child("JoyDataNode")
            .Value("name", b.name)
            .Value("id", id)
            .Value("up", to(b.up))
            .Value("down", to(b.down))
            .Value("left", to(b.left))
            .Value("right", to(b.right));
    };
    for (const cat::JoyColumn& s : cat::kJoyColumns) {
        XmlElement& entries = screens.Child(s.screen).Child("Vector");
        int count = 0;
        while (count < int(std::size(s.buttons)) && s.buttons[count] != nullptr) ++count;
        // A list of one button has nowhere to go.
        for (int i = 1; i <= count; ++i) {
            const int up = count == 1 ? 0 : i == 1 ? count : i - 1;
            const int down = count == 1 ? 0 : i == count ? 1 : i + 1;
            entry(entries, {s.buttons[i - 1], up, down, 0, 0}, i);
        }
    }
    for (const cat::JoyScreen& s : cat::kJoyScreens) {
        XmlElement& entries = screens.Child(s.screen).Child("Vector");
        for (int i = 0; i < cat::kJoyMaxButtons && s.buttons[i].name != nullptr; ++i)
            entry(entries, s.buttons[i], i + 1);
    }
    return joy.ToDocument();
}

bool GenerateKit(const KitOptions& options, KitFiles* kit, std::string* error) {
    FontRaster raster;
    if (!raster.Load(options.fontPath)) {
        *error = "cannot read the font " + options.fontPath;
        return false;
    }
    std::vector<std::string> placeholders;
    g_placeholderLog = &placeholders;
    ForgetReadablePictures();
    const bool made = AddDeviceTable(kit, error) && AddShaders(options, kit, error) && AddSounds(kit, error) &&
                      AddVoices(kit, error) && AddMusic(kit, error) && AddFonts(raster, kit, error) &&
                      AddSpriteBanks(raster, kit, error) && AddStageFiles(raster, kit, error) &&
                      AddPeopleTables(kit, error) && AddCityLifeTables(kit, error) && AddRideTables(kit, error) &&
                      AddDemoTables(kit, error) && AddLayouts(kit, error) && AddPictures(raster, kit, error) &&
                      AddFrameworkBundle(raster, kit, error);
    g_placeholderLog = nullptr;
    ForgetReadablePictures();
    if (!made) return false;
    std::sort(placeholders.begin(), placeholders.end());
    std::string list;
    for (const std::string& line : placeholders) list += line + "\n";
    return kit->Add(cat::kPlaceholderListName, ToBytes(list), error);
}

bool GenerateKitFolder(const KitOptions& options, const std::string& root, std::string* error) {
    std::error_code ec;
    const fs::path manifest = fs::path(root) / cat::kManifestName;
    // Only a folder that already holds a kit is cleared: a mistyped path never loses files.
    // Refused before the kit is made (that takes a while); an old kit is cleared only once
    // the new one is whole.
    const bool holdsKit = fs::exists(manifest, ec);
    if (!holdsKit && fs::exists(root, ec) && !fs::is_empty(root, ec)) {
        *error = root + " is not empty and holds no kit";
        return false;
    }
    KitFiles kit;
    if (!GenerateKit(options, &kit, error)) return false;
    if (holdsKit) {
        fs::remove(manifest, ec);
        fs::remove_all(fs::path(root) / "data", ec);
        fs::remove_all(fs::path(root) / "Frameworks", ec);
        fs::remove(fs::path(root) / kInfoPlistName, ec);
    }
    return kit.WriteTo(root, error);
}

} // namespace zvkit
