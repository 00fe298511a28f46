// The screen gallery: the whole program on the build's kit at 1334 x 750, on the fixed-step
// clock, walked through every screen the boot, the menus and a race show; each screen is
// written as a PNG of its own name into the gallery folder (ZV_GALLERY_DIR, else
// build/gallery) and checked (ScreenCheck.h). The findings of all screens are written to
// findings.txt beside the pictures. The boot on an empty save file (the backup screens) runs
// in a process of its own beside the walk.
//
// The screens still short of their art or layout are listed in kKnownShort: a finding of
// such a screen is reported but does not fail the test; any other finding does, and so does
// a listed screen that has become clean (the list only shrinks).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "framework/core/App.h"
#include "game/app/flow/GameModes.h"
#include "game/app/flow/TitleSequence.h"
#include "game/app/shell/GameZV.h"
#include "game/app/shell/ZipvaneAppDelegate.h"
#include "game/core/FontHelper.h"
#include "game/core/GameState.h"
#include "game/core/WyxBridge.h"
#include "game/emulation/graphics/TevraFontMgr.h"
#include "game/emulation/graphics/TevraSpriteMgr.h"
#include "game/emulation/graphics/TevraTextureMgr.h"
#include "game/emulation/graphics/TlFrameProbe.h"
#include "game/emulation/pad/TlPad.h"
#include "game/engine/mgui/MPushButton.h"
#include "game/engine/rendercore/KitPlaceholder.h"
#include "game/engine/rendercore/RenderResource.h"
#include "game/menus/BackupScreens.h"
#include "game/menus/CreditsRoll.h"
#include "game/menus/DriverSelect.h"
#include "game/menus/FrontEnd.h"
#include "game/menus/GuiScreenManager.h"
#include "game/menus/GuiController.h"
#include "game/menus/HelpOptions.h"
#include "game/menus/JoyNavigator.h"
#include "game/world/minigames/BoxGames.h"
#include "game/menus/MenuArt.h"
#include "game/menus/MenuDraw.h"
#include "game/menus/MenuEngine.h"
#include "game/menus/NameEntry.h"
#include "game/menus/NameRegister.h"
#include "game/menus/OverlayMenus.h"
#include "game/menus/Records.h"
#include "game/core/SaveData.h"
#include "game/world/RaceWork.h"
#include "game/world/hud/HudMessages.h"
#include "game/world/hud/Results.h"
#include "platform/app/Application.h"
#include "platform/device/Device.h"
#include "game/hostlink/GameGlobals.h"
#include "game/hostlink/ResourcePaths.h"
#include "platform/foundation/Paths.h"
#include "platform/gl/ScreenCapture.h"
#include "platform/image/PngWriter.h"
#include "platform/uikit/Screen.h"
#include "tests/game/app/shell/ShellFixture.h"
#include "tests/gallery/ScreenCheck.h"
#include "tests/support/ChildRun.h"
#include "tests/support/FixedStepHost.h"
#include "tests/support/TempDir.h"
#include "tests/tools/kit/KitRunFixture.h"
#include "tools/kit/KitHudArt.h"
#include "tools/kit/KitMenuArt.h"

namespace {

using kittest::GoFrontEnd;
using kittest::OverlayReady;
using kittest::OverlayType;
using kittest::PressPad;

// 1334 x 750 pixels: the host's --size of a current phone, in points at scale 2.
constexpr int kWidth = 667;
constexpr int kHeight = 375;
constexpr double kScale = 2.0;

// Screens whose findings are known and not yet mended, each with the kinds of finding it
// still has. Flip an entry off (remove it) once its screen is mended.
const std::map<std::string, std::set<std::string>> kKnownShort = {
#include "tests/gallery/KnownShort.inc"
};

std::string GalleryDir() {
    if (const char* d = std::getenv("ZV_GALLERY_DIR")) return d;
    const char* b = std::getenv("ZV_BUILD_DIR");
    return std::string(b != nullptr ? b : ".") + "/gallery";
}

std::string KitDir() {
    const char* b = std::getenv("ZV_BUILD_DIR");
    return std::string(b != nullptr ? b : ".") + "/kit";
}

// The kit's list of placeholder pictures: "file name id width height" lines.
std::vector<gallery::KitPlaceholder> PlaceholderNames() {
    std::vector<gallery::KitPlaceholder> names;
    std::ifstream in(KitDir() + "/placeholders.txt");
    gallery::KitPlaceholder p;
    std::string file;
    while (in >> file >> p.name >> p.id >> p.width >> p.height) names.push_back(p);
    return names;
}

// The pictures of words the screens draw: the menus' titles and, in a game, the race's
// words (a picture's sprite id is its texture slot in the kit).
std::vector<gallery::WordPicture> WordPictures() {
    namespace cat = zvkit::catalogue;
    std::vector<gallery::WordPicture> words;
    const auto wide = [](const char* s) { return std::wstring(s, s + std::strlen(s)); };
    for (const cat::MenuTitleArt& t : cat::kMenuTitles) {
        const MenuSpriteEntry* list = GetMenuSpriteList(int(t.list));
        if (list != nullptr && list->sprite != 0) words.push_back({list->sprite, 0, 0, 0, 0, true, wide(t.text)});
    }
    // The race's banks reuse the menus' slots: their words are the race's only in a game.
    if (game_mode == GAME_MODE_IN_GAME)
        for (const cat::HudArt& a : cat::kHudArt)
            if ((a.kind == cat::HudArtKind::Text || a.kind == cat::HudArtKind::Plated) && a.text != nullptr &&
                std::strlen(a.text) >= 2)
                words.push_back({a.slot, 0, 0, 0, 0, true, wide(a.text)});
    return words;
}

void GoOverlay(std::vector<int> path) {
    MenuPath& p = MenuPaths[kOverlayPath];
    p.depth = int(path.size()) - 1;
    for (int l = 0; l < kMenuPathLevels; ++l) p.index[l] = l < int(path.size()) ? path[size_t(l)] : 0;
    p.flags = MENU_SLIDE_IN;
    SlideCounter[kOverlayPath] = 0;
    MenuBranch = -1;
}

struct Stop {
    std::string name;
    std::function<bool()> ready; // the walk waits for it
    std::function<void()> enter; // then does this once
    int settle = 40;             // and shoots the screen this many frames later
    // When set, the settle counts from the frame this first holds after the entry; until
    // then `nudge` runs every frame (a player's presses).
    std::function<bool()> shown = nullptr;
    std::function<void(int)> nudge = nullptr;
    // The screen stands on a still of the frame it opened over (the pause menu on the race):
    // the texts and words of that frame are checked under it.
    bool still = false;
};

struct Shot {
    std::string name;
    std::vector<gallery::Finding> findings;
    int frame = 0;
};

// The check itself, tried on a real frame: a text put over another and a placeholder picture
// drawn on the main menu must both be found.
constexpr const char* kPlanted = "planted_faults";

int PlaceholderSlot() {
    if (g_tevraTextureMgr == nullptr) return -1;
    for (int i = 0; i < kTevraTextureSlots; ++i) {
        TevraTextureSlot* slot = g_tevraTextureMgr->GetSlot(i);
        if (slot != nullptr && slot->texture != nullptr && slot->texture->GetKitPlaceholder() >= 0) return i;
    }
    return -1;
}

// Once the kit paints every picture the main menu loads, none of them is a placeholder: one
// of its 32-bit pictures is painted over with the kit's placeholder paint (the white frame on
// the top rows and left columns, an id's fill) through the texture's own lock, so the check
// still has to find it by its pixels.
int PaintPlaceholderSlot() {
    if (g_tevraTextureMgr == nullptr) return -1;
    for (int i = 0; i < kTevraTextureSlots; ++i) {
        TevraTextureSlot* slot = g_tevraTextureMgr->GetSlot(i);
        if (slot == nullptr || slot->texture == nullptr) continue;
        Quelm::RenderCore::Texture* t = slot->texture;
        if (t->GetBytesPerPixel() != 4 || t->GetWidth() < 16 || t->GetHeight() < 16) continue;
        Quelm::RenderCore::LockedRect locked;
        if (!t->Lock(0, &locked, nullptr) || locked.data == nullptr) continue;
        const uint32_t fill = Quelm::RenderCore::KitPlaceholderColour(813);
        for (int y = 0; y < t->GetHeight(); ++y) {
            uint8_t* row = static_cast<uint8_t*>(locked.data) + size_t(y) * size_t(locked.pitch);
            for (int x = 0; x < t->GetWidth(); ++x) {
                const bool frame = x < 2 || y < 2;
                const uint32_t c = frame ? 0xFFFFFFu : fill;
                // Either channel order reads the same grey frame; the fill's id is what it is.
                row[4 * x + 0] = uint8_t(c >> 16);
                row[4 * x + 1] = uint8_t(c >> 8);
                row[4 * x + 2] = uint8_t(c);
                row[4 * x + 3] = 0xFF;
            }
        }
        t->Unlock();
        if (t->GetKitPlaceholder() >= 0) return i;
    }
    return -1;
}

// The planted focus target (design units): a spot of the main menu where only its ground
// lies, beside the planted faults.
constexpr float kPlantedTarget[4] = {650.0f, 240.0f, 710.0f, 270.0f};

// The buttons the controller's focus may rest on, as the screen lays them out now: each
// entry of the screen's focus map whose button is there and enabled, its box in pixels of
// the frame (the widgets' design space spans the whole screen).
std::vector<gallery::FocusTarget> FocusTargets(const TlProbeFrame& probe, const zvp::RgbaImage& frame) {
    std::vector<gallery::FocusTarget> out;
    GuiScreenManager* manager = GetGuiScreenManager();
    // The focus map is the screen's own only when its menu's focus step ran in the frame
    // shot: a race or a screen without one keeps the map of the menu before it.
    if (manager == nullptr || probe.focusScreen.empty() || g_JoyNavigator.screenId != g_MenuType) return out;
    const float gw = GuiDesignWidth > 0 ? float(GuiDesignWidth) : 640.0f;
    const float gh = GuiDesignHeight > 0 ? float(GuiDesignHeight) : 480.0f;
    for (const JoyNavFocusEntry& e : g_JoyNavigator.focusList) {
        auto* button = dynamic_cast<Quelm::MGui::MPushButton*>(FindScreenButton(manager, e.name));
        if (button == nullptr || button->GetState() == Quelm::MGui::MBUTTON_DISABLED) continue;
        const Quelm::MGui::MRectF& r = button->GetRect();
        const float sx = float(frame.width) / gw, sy = float(frame.height) / gh;
        out.push_back({e.name, {r.x * sx, r.y * sy, (r.x + r.w) * sx, (r.y + r.h) * sy}});
    }
    return out;
}

// A box of design units in pixels of the frame, as the menus' sprites are placed.
TlProbeBox DesignToFrame(const float (&b)[4], const zvp::RgbaImage& frame) {
    const float w = float(480 * frame.width / frame.height);
    const float s = float(frame.height) / 480.0f, shift = (w - 640.0f) / 2.0f;
    return {(b[0] + shift) * s, b[1] * s, (b[2] + shift) * s, b[3] * s};
}

void PlantQuad(float x0, float y0, float x1, float y1, float depth, TlColor colour) {
    const TlPolygon2DVertex quad[4] = {
        {x0, y0, depth, colour}, {x0, y1, depth, colour}, {x1, y0, depth, colour}, {x1, y1, depth, colour}};
    tlDrawPolygon2D(4, quad);
}

// One fault of each kind the check knows, on the main menu (design units; texts at print
// depth 1, nearer shapes below 1).
void PlantFaults() {
    tlDrawString(200, 200, L"PLANTED", 0, 1, 0xFFFFFFFFu, 1.0f, 1.0f);
    tlDrawString(210, 204, L"OVER IT", 0, 1, 0xFFFFFFFFu, 1.0f, 1.0f);
    // A plate drawn over the right half of a text.
    tlDrawString(40, 300, L"HIDDEN WORDS", 0, 1, 0xFFFFFFFFu, 1.0f, 1.0f);
    PlantQuad(110.0f, 290.0f, 200.0f, 330.0f, 0.5f, 0xFF406080u);
    // A text across the edge of a plate drawn under it.
    PlantQuad(420.0f, 380.0f, 640.0f, 440.0f, 2.0f, 0xFF203070u);
    tlDrawString(360, 400, L"ACROSS THE EDGE", 0, 1, 0xFFFFFFFFu, 1.0f, 1.0f);
    // A text whose middle lies in a panel's frame but runs out of it.
    tlProbeBeginContainer(1);
    PlantQuad(300.0f, 250.0f, 520.0f, 254.0f, 0.6f, 0xFFFFFFFFu);
    PlantQuad(300.0f, 250.0f, 304.0f, 340.0f, 0.6f, 0xFFFFFFFFu);
    PlantQuad(516.0f, 250.0f, 520.0f, 340.0f, 0.6f, 0xFFFFFFFFu);
    PlantQuad(300.0f, 336.0f, 520.0f, 340.0f, 0.6f, 0xFFFFFFFFu);
    tlProbeEndContainer();
    tlDrawString(310, 290, L"OUT OF ITS FRAME", 0, 1, 0xFF000000u, 1.0f, 1.0f);
    // A panel's own line written wholly below it, its middle in no frame.
    tlProbeBeginContainer(1);
    PlantQuad(540.0f, 20.0f, 620.0f, 24.0f, 0.6f, 0xFFFFFFFFu);
    PlantQuad(540.0f, 20.0f, 544.0f, 50.0f, 0.6f, 0xFFFFFFFFu);
    PlantQuad(616.0f, 20.0f, 620.0f, 50.0f, 0.6f, 0xFFFFFFFFu);
    PlantQuad(540.0f, 46.0f, 620.0f, 50.0f, 0.6f, 0xFFFFFFFFu);
    tlDrawString(540, 60, L"BELOW ITS PANEL", 0, 1, 0xFFFFFFFFu, 1.0f, 1.0f);
    tlProbeEndContainer();
    // A dialog's plate, then a button of the menu under it queued nearer.
    tlProbeSetLayer(TL_PROBE_DIALOG);
    PlantQuad(480.0f, 100.0f, 620.0f, 200.0f, 0.3f, 0xFF202020u);
    tlProbeSetLayer(TL_PROBE_MENU);
    PlantQuad(500.0f, 150.0f, 600.0f, 180.0f, 0.2f, 0xFFD0D0D0u);
    tlProbeSetLayer(TL_PROBE_OTHER);
    // The menu's title picture: over a text, and faint (its words are checked as a text's).
    const MenuSpriteEntry* title = GetMenuSpriteList(kMainMenuTitleList);
    const auto picture = [](int slot, float x, float y, float scale, float alpha) {
        TlSprite s{};
        s.textureSlot = slot;
        s.x = x;
        s.y = y;
        s.depth = 1.0f;
        s.scaleX = s.scaleY = scale;
        s.u0 = 0.0f;
        s.v0 = 1.0f;
        s.u1 = 1.0f;
        s.v1 = 0.0f;
        s.alpha = alpha;
        tlDrawSprite(&s);
    };
    if (title != nullptr && title->sprite != 0) {
        tlDrawString(30, 372, L"UNDER A TITLE", 0, 1, 0xFFFFFFFFu, 1.0f, 1.0f);
        picture(title->sprite, 20.0f, 360.0f, 1.0f, 1.0f);
        picture(title->sprite, 280.0f, 95.0f, 0.7f, 0.12f);
        // A picture whose clear corners come out black.
        const TevraTextureSlot* s = g_tevraTextureMgr->GetSlot(title->sprite);
        if (s != nullptr) {
            const float x = -100.0f, y = 235.0f, w = float(s->width), h = float(s->height);
            picture(title->sprite, x, y, 1.0f, 1.0f);
            for (const float cx : {x, x + w - 10.0f})
                for (const float cy : {y, y + h - 10.0f}) PlantQuad(cx, cy, cx + 10.0f, cy + 10.0f, 0.9f, 0xFF000000u);
        }
    }
    // Two items lit at once (the menu's own chosen row is a third).
    DrawMenuFrame(-90.0f, 140.0f, 40.0f, 170.0f, 1, false);
    DrawMenuFrame(-90.0f, 420.0f, 40.0f, 450.0f, 1, true);
    int slot = PlaceholderSlot();
    if (slot < 0) slot = PaintPlaceholderSlot();
    if (slot < 0) return;
    TlSprite s{};
    s.textureSlot = slot;
    s.x = 500.0f;
    s.y = 300.0f;
    s.depth = 1.0f;
    s.scaleX = s.scaleY = 1.0f;
    s.u0 = 0.0f;
    s.v0 = 1.0f;
    s.u1 = 1.0f;
    s.v1 = 0.0f;
    s.alpha = 1.0f;
    tlDrawSprite(&s);
}

// A name in the first player's block and the count of names, as registering one leaves
// them in the save record.
void RegisterGalleryName() {
    if (RegisteredNameCount() > 0) return;
    std::memcpy(g_SaveData.playerBlock(0), "ZIP", 4);
    g_SaveData.bytes[kSaveOptionsOffset + OPT_NAME_COUNT] = 1;
    RebuildRankings();
}

bool InFrontEnd() { return game_mode == GAME_MODE_FRONT_END && g_GameZV.m_bootLoader == nullptr; }
bool Always() { return true; }

// Ready once `done` holds; until then the pad's `bits` are pressed every 10 frames, as a
// player presses a back or OK button (the screen leaves by its own path).
std::function<bool()> PressUntil(uint32_t bits, std::function<bool()> done) {
    return [bits, done] {
        static int frames = 0;
        if (done()) return true;
        if (++frames % 10 == 0) PressPad(bits);
        return false;
    };
}

// The letters of the name entry, as a player's arrows leave them (the cursor's letter too).
void SetEditName(const char* name) {
    std::memcpy(EditName, name, 4);
    NameCursor = 0;
    NameCharIndex = NameCharIndexOf(uint8_t(name[0]));
}

// The name entry opened over the menu at `path` for the player's next free slot (or the
// given one), the letters set to `name` as a player's arrows would leave them.
void OpenNameEntryWith(std::vector<int> path, int player, const char* name) {
    SetOverlayMenu(0);
    GoFrontEnd(path);
    CurrentPlayer = player < 0 ? RegisteredNameCount() : player;
    OpenNameEntryMenu();
    SetEditName(name);
}

// The scroll position that puts the credits' end picture at y (design units) on the screen.
float CreditsScrollForEnd(float y) {
    float height = 0.0f;
    for (const CreditsLine& line : kCreditsStaffLines) {
        if (line.kind == CREDITS_END) break;
        height += line.kind == CREDITS_TITLE || line.kind == CREDITS_SUBTITLE ? 35.0f
                  : line.kind == CREDITS_NAME || line.kind == CREDITS_SPACER  ? 20.0f
                                                                              : 0.0f;
    }
    return y - height;
}

// The notices' names, by page, and the kit's languages: game language, text language.
constexpr const char* kUnlockNames[4] = {"tricycle", "display_speed", "arrow_mark", "another_day"};
struct UnlockLanguage {
    const char* suffix;
    GameLanguage game;
    int text;
};
constexpr UnlockLanguage kUnlockLanguages[] = {
    {"", GAME_LANGUAGE_ENG, 0},     {"_de", GAME_LANGUAGE_GER, 2}, {"_fr", GAME_LANGUAGE_FRE, 3},
    {"_es", GAME_LANGUAGE_SPA, 4},  {"_it", GAME_LANGUAGE_ITA, 5}, {"_pt", GAME_LANGUAGE_POR, 6},
    {"_ru", GAME_LANGUAGE_RUS, 11},
};

// The Zorky Box menu with notice `page` waiting (none for -1), in language `l`: the game's
// and the text's language and the faces of its fonts, as a start in that language sets them.
void UseLanguage(const UnlockLanguage& l) {
    if (GameLanguageIndex != l.game || GetTextLanguage() != l.text) {
        GameLanguageIndex = l.game;
        SetTextLanguage(l.text);
        FontHelper::RegisterFonts();
    }
}

void ShowUnlockPage(const UnlockLanguage& l, int page) {
    UseLanguage(l);
    std::memset(UnlockPageState, 0, sizeof UnlockPageState);
    if (page < 0) return;
    if (MenuPaths[kFrontEndPath].depth != 2 || MenuPaths[kFrontEndPath].index[1] != 2) GoFrontEnd({0, 2, 0});
    UnlockPageState[page] = 1;
    resetPanelFrames(4);
}

std::vector<Stop> Walk() {
    std::vector<Stop> w;
    auto nothing = [] {};
    auto front = [](std::vector<int> path) { return [path] { GoFrontEnd(path); }; };
    auto idleFront = [] { return InFrontEnd() && OverlayType() == 0 && !ShutdownNoticePending; };
    // The boot's pictures, the logos and the title.
    w.push_back({"boot_loading", [] { return g_GameZV.m_bootLoader != nullptr; }, nothing, 90});
    // The second logo, whole, on its white ground.
    w.push_back({"boot_logo",
                 [] {
                     return game_mode == GAME_MODE_TITLE && game_sub_state == TITLE_LOGO_RUN && title_logo_step == 4 &&
                            state_frames >= 60;
                 },
                 nothing, 1});
    // The title itself, after the logos.
    w.push_back(
        {"title",
         [] { return game_mode == GAME_MODE_TITLE && g_GameZV.m_bootLoader == nullptr && game_sub_state == TITLE_RUN; },
         nothing, 120});
    // The first visit: the save question, then the notice.
    w.push_back({"save_question", [] { return OverlayType() == 5 && OverlayReady(); }, nothing, 30});
    w.push_back({"main_menu", idleFront, nothing, 60});
    w.push_back({kPlanted, idleFront, nothing, 1});
    w.push_back({"play_game", idleFront, front({0, 0}), 40});
    w.push_back({"rule_select_arcade", idleFront, front({0, 0, 0}), 40});
    w.push_back({"rule_select_original", idleFront, front({0, 1, 0}), 40});
    w.push_back({"zorky_box", idleFront, front({0, 2, 0}), 50});
    // The unlock notices over the Zorky Box menu, as the front end puts them up after a
    // game, each in every language the kit has (the English ones first, under their own
    // names).
    for (const UnlockLanguage& l : kUnlockLanguages)
        for (int page = 0; page < 4; ++page)
            w.push_back({std::string("unlock_") + kUnlockNames[page] + l.suffix, idleFront,
                         [l, page] { ShowUnlockPage(l, page); }, 30});
    // The notices shown, the menus go on in English with no notice up.
    w.push_back({"records", idleFront,
                 [front] {
                     ShowUnlockPage(kUnlockLanguages[0], -1);
                     front({0, 3, 0})();
                 },
                 40});
    w.push_back({"record_table_total", idleFront, front({0, 3, 0, 0}), 40});
    // The Zorky Box tab: the mini-games' names and tables on the menu's orange ground.
    w.push_back({"record_table_total_zorky", idleFront, front({0, 3, 0, 2}), 40});
    w.push_back({"name_register", idleFront, front({0, 4, 0}), 40});
    // A name registered or changed there asks to save, over the register menu.
    w.push_back({"name_register_save_question", idleFront, front({0, 4, 0}), 30,
                 [] { return OverlayType() == 5 && OverlayReady(); },
                 [](int) {
                     // Once the menu has slid in.
                     static int frames = 0;
                     if (OverlayType() == 0 && ++frames % 40 == 0) RequestSave(0);
                 }});
    w.push_back({"help_and_options", idleFront, front({3, 0}), 40});
    w.push_back({"how_to_play", idleFront, front({3, 0, 0}), 40});
    // How to play is left by its back button, as a player leaves it: its slide-out is what
    // gives the menus their backdrop again.
    w.push_back(
        {"settings", PressUntil(kPadBitB, [=] { return idleFront() && !HowToPlayShowing; }), front({3, 1, 0}), 40});
    // A tap on the volume's ">": the arrow lit and pushed in over the menu's ground, as the
    // tap leaves it while the row keeps the focus.
    w.push_back({"settings_arrow_lit", idleFront,
                 [] {
                     GuiScreenManager* manager = GetGuiScreenManager();
                     if (manager == nullptr) return;
                     Quelm::MGui::MWidget* arrow = FindScreenButton(manager, "SEVolume Right");
                     manager->SettingsTouch(arrow);
                     manager->SettingsClicked(arrow);
                 },
                 10});
    w.push_back({"special", idleFront, front({3, 3, 0}), 40});
    // The specials opened (the three groups of mini-games cleared): their values beside them,
    // under the menu's title picture.
    w.push_back({"special_open", idleFront,
                 [] {
                     g_SaveData.bytes[kSaveOptionsOffset + OPT_FLAGS] |= 0x70;
                     GoFrontEnd({3, 3, 0});
                 },
                 40});
    w.push_back({"exit_confirm", idleFront, front({5, 1}), 40});
    w.push_back({"records_entry", [] { return InFrontEnd(); },
                 [] {
                     SetOverlayMenu(0);
                     GoFrontEnd({0});
                     OpenRecordsEntryMenu(0);
                 },
                 50});
    w.push_back({"skip_entry_confirm", [] { return OverlayType() == 10 && OverlayReady(); },
                 [] {
                     GoOverlay({5, 1});
                 },
                 40});
    w.push_back({"advice_notice", [] { return InFrontEnd(); },
                 [] {
                     SetOverlayMenu(0);
                     GoFrontEnd({0, 2, 2});
                     OpenAdviceNotice();
                 },
                 50});
    // CREDITS chosen on HELP & OPTIONS, as a player does; shot once the roll has begun.
    w.push_back({"credits", [] { return InFrontEnd(); },
                 [] {
                     SetOverlayMenu(0);
                     SetScreenFade(0);
                     GoFrontEnd({3, 0});
                     MenuPaths[kFrontEndPath].index[1] = 2;
                 },
                 30,
                 [] {
                     // Rolling, its first lines up to the middle of the screen.
                     return CreditsRollExists() && g_CreditsRoll != nullptr && g_CreditsRoll->state == 4 &&
                            g_CreditsRoll->scroll < 240.0f;
                 },
                 [](int t) {
                     if ((MenuPaths[kFrontEndPath].flags & MENU_READY) && t % 10 == 0) PressPad(kPadBitA);
                 }});
    // The end of the roll, its last lines moved up as the roll scrolls them: the end picture
    // under the last line, then at rest at the top.
    w.push_back({"credits_end", Always, [] { g_CreditsRoll->scroll = CreditsScrollForEnd(260.0f); }, 5});
    w.push_back({"credits_end_top", Always, [] { g_CreditsRoll->scroll = CreditsScrollForEnd(10.0f); }, 60});
    // Names registered as a player does, each step shot: in the Zorky Box (no name yet), then
    // on the register menu a second name and a change of the first. The Arcade game below
    // then ends on the choice among them.
    const auto confirmShown = [] { return MenuPaths[kOverlayPath].depth == 1 && OverlayReady(); };
    const auto pressWhenReady = [](int t) {
        if (OverlayReady() && t % 20 == 0) PressPad(kPadBitA);
    };
    const auto stepShown = [] { return MenuPaths[kOverlayPath].depth == 2; };
    w.push_back({"zorky_box_register_confirm",
                 PressUntil(kPadBitB, [=] { return idleFront() && !CreditsRollExists(); }),
                 [] {
                     OpenNameEntryWith({0, 2, 1}, -1, "WCA");
                 },
                 10, confirmShown, pressWhenReady});
    w.push_back({"zorky_box_registered", Always, [] { PressPad(kPadBitA); }, 20, stepShown});
    w.push_back({"name_entry", idleFront, [] { OpenNameEntryWith({0, 4, 0}, -1, "AAA"); }, 50});
    w.push_back({"name_register_confirm", Always, nothing, 10, confirmShown, pressWhenReady});
    w.push_back({"name_registered", Always, [] { PressPad(kPadBitA); }, 20, stepShown});
    w.push_back({"name_change_confirm", idleFront,
                 [] {
                     OpenNameEntryWith({0, 4, 0}, 0, "ZIP");
                 },
                 10, confirmShown, pressWhenReady});
    // A game: the Arcade rule, the loading screen, driver select, the how-to-play pages,
    // the race, the pause family, the results and the game over.
    // The change is answered No, and the name entry left, by the back button.
    w.push_back({"loading", PressUntil(kPadBitB, idleFront),
                 [] {
                     GoFrontEnd({0, 0, 0});
                     LaunchGame();
                 },
                 60});
    w.push_back({"driver_select",
                 [] { return game_mode == GAME_MODE_IN_GAME && game_sub_state == INGAME_DRIVER_SELECT; }, nothing,
                 120});
    w.push_back({"driver_chosen", Always, [] { PressPad(kPadBitA); }, 60});
    w.push_back({"how_to_play_pages", [] { return CarSelectState == 4; }, nothing, 40});
    // The countdown's two words, each shot once its two sliding copies have met as one word:
    // while they pass over each other the word shows twice, at half alpha.
    w.push_back(
        {"race_countdown", Always, [] { CarSelectState = 5; }, 1, [] { return g_StartCountdown.calls >= 256; }});
    w.push_back({"race_countdown_ready", Always, nothing, 1, [] { return g_StartCountdown.calls >= 290; }});
    // The rest of the countdown shortened, as a test of the race's end does.
    w.push_back({"race", [] { return game_sub_state == INGAME_RACE && g_RaceWork.clockPhase == 0; },
                 [] { g_RaceWork.countdown = std::min(g_RaceWork.countdown, 61); }, 90});
    // The clock as the fixed-time rules draw it, minutes and seconds: the race's rule turned
    // to WORK FOR 10 MINUTES for the shot with 9'57"93 to go, then turned back with its
    // clock.
    static int32_t s_arcadeClock = 0;
    w.push_back({"race_minute_clock", Always,
                 [] {
                     s_arcadeClock = g_RaceWork.gameClock;
                     MenuPaths[kFrontEndPath].index[2] = 3;
                     g_RaceWork.gameClock = 9 * 3600 + 57 * 60 + 56;
                 },
                 1});
    // The race's message, and the pause menu opened while it shows.
    w.push_back({"race_message", Always,
                 [] {
                     MenuPaths[kFrontEndPath].index[2] = 0;
                     g_RaceWork.gameClock = s_arcadeClock;
                     showPickUpHint();
                 },
                 20});
    w.push_back({"pause", Always, [] { PressPad(kPadBitStart); }, 40, nullptr, nullptr, true});
    w.push_back({"pause_help_and_options", [] { return OverlayType() == 1 && OverlayReady(); },
                 [] {
                     GoOverlay({1, 0});
                 },
                 40});
    w.push_back({"pause_settings", Always, [] { GoOverlay({1, 1, 0}); }, 40});
    w.push_back({"quit_confirm", Always, [] { GoOverlay({2, 1}); }, 40});
    w.push_back({"retry_confirm", Always, [] { GoOverlay({3, 1}); }, 40});
    w.push_back({"results", Always,
                 [] {
                     GoOverlay({0});
                     CloseOverlayMenu();
                     g_RaceWork.gameClock = 2;
                     g_RaceWork.money = 123456;
                 },
                 1});
    w.push_back(
        {"results_total", [] { return game_sub_state == INGAME_RESULTS && g_ResultsState.frame > 150; }, nothing, 1});
    // Start skips the roll to the grade and the rank.
    w.push_back({"results_grade", Always, [] { PressPad(kPadBitStart); }, 40});
    w.push_back({"game_over", [] { return game_sub_state == INGAME_GAME_OVER_TEXT; }, nothing, 60});
    // The records entry the game over opens: with names registered, the choice among them.
    // A new name chosen there asks where the game's data goes; the save question follows,
    // each over the menu the game returns to.
    w.push_back({"records_entry_after_game", [] { return OverlayType() == 10 && OverlayReady(); }, nothing, 30});
    w.push_back({"register_data_confirm", Always, nothing, 10,
                 [] { return OverlayType() == 13 && MenuPaths[kOverlayPath].depth == 1 && OverlayReady(); },
                 [](int t) {
                     if (!OverlayReady() || t % 20 != 0) return;
                     if (OverlayType() == 10) {
                         // "Register a new name."
                         MenuPaths[kOverlayPath].index[0] = 4;
                         PressPad(kPadBitA);
                     } else if (OverlayType() == 13 && MenuPaths[kOverlayPath].depth == 0) {
                         SetEditName("ZAP");
                         PressPad(kPadBitA);
                     }
                 }});
    w.push_back({"save_question_after_game", Always, [] { PressPad(kPadBitA); }, 30,
                 [] { return OverlayType() == 5 && OverlayReady(); }});
    // Back in the menus with a name registered, as the name entry leaves it: the records
    // list with the name in its row, and the Zorky Box with the first game's rule and
    // records in the side panel.
    // The records entry the game over opened is left as a player leaves it.
    w.push_back({"records_with_name", [] { return InFrontEnd() && OverlayType() != 5; },
                 [] {
                     SetOverlayMenu(0);
                     SetScreenFade(0);
                     RegisterGalleryName();
                     GoFrontEnd({0, 3, 0});
                 },
                 60});
    // The first game chosen as its tap chooses it: the rule in the side panel answers a tap
    // (and the key cursor) with the game's explanation, and the name's arrows still turn the
    // name; each of them is drawn where it lies.
    w.push_back({"zorky_box_records", idleFront,
                 [] {
                     GoFrontEnd({0, 2, 2});
                     ZorkyBoxSelection = 2;
                 },
                 50});
    // The sixteenth game cleared with a group of special options due, as the game's end
    // leaves it (the game took the menu's buttons away): the bike's presentation over this
    // menu while its words and the bike turn, in every language of the kit (English first,
    // under its own name); then on the menu the two notices due, one at a time, the second
    // after a tap on the first.
    w.push_back({"unlock_bike", idleFront,
                 [] {
                     ChangeScreen(GetGuiScreenManager(), -2, 0);
                     MenuBranch = -1;
                     g_SaveData.bytes[kSaveOptionsOffset + OPT_UNLOCK] |= 0x1;
                     UnlockPending |= 0x1;
                     GroupPending |= 0x10;
                     game_sub_state = 0;
                 },
                 60, [] { return OverlayType() == 16; }});
    for (size_t i = 1; i < std::size(kUnlockLanguages); ++i) {
        const UnlockLanguage& l = kUnlockLanguages[i];
        w.push_back({std::string("unlock_bike") + l.suffix, [] { return OverlayType() == 16; },
                     [l] {
                         UseLanguage(l);
                         UnlockNoticeCounter = 200;
                     },
                     20});
    }
    w.push_back({"unlock_two_tricycle", [idleFront] { return idleFront() && ShownUnlockPage() == 0; },
                 [] { UseLanguage(kUnlockLanguages[0]); }, 30});
    w.push_back({"unlock_two_display_speed", Always,
                 [] {
                     if (GuiScreenManager* screens = GetGuiScreenManager()) screens->BranchClicked(nullptr);
                 },
                 30, [] { return ShownUnlockPage() == 1; }});
    // The first Zorky Box game, its HUD once its clock runs.
    w.push_back({"zorky_hud", idleFront,
                 [] {
                     ShowUnlockPage(kUnlockLanguages[0], -1);
                     GoFrontEnd({0, 2, 2});
                     LaunchGame();
                 },
                 120, [] { return game_mode == GAME_MODE_IN_GAME && game_sub_state == INGAME_RACE; },
                 [](int t) {
                     if (t % 30 == 0) PressPad(kPadBitA);
                 }});
    // The game won: the result panel over the race once it has slid in whole.
    w.push_back({"zorky_result", Always, [] { boxSucceed(); }, 1,
                 [] { return (g_BoxRun.overlay & kBoxResultPanel) && g_BoxRun.panelFrames >= 120; }});
    return w;
}

class ScreenGallery : public ::testing::Test {
protected:
    void SetUp() override {
        zvtest::StartFixedStepHost();
        zvtest::ForgetGameRegistration();
        zvp::Paths::SetBundleResourceDir(KitDir());
        ResetResourcePathCache();
        zvp::Paths::SetDocumentsDir(documents_.Path());
        zvp::Device::Reset();
        zvp::DeviceSettings device = zvp::Device::Settings();
        device.screenWidth = kWidth;
        device.screenHeight = kHeight;
        device.scale = kScale;
        zvp::Device::Set(device);
        zvp::Screen::SetMain({device.screenWidth, device.screenHeight}, device.scale);
        WyxExtension::App::setNeedPlayKavoLogo(false);
        zvp::ScreenCapture::Reset();
        tlProbeEnable(true);
    }
    void TearDown() override {
        tlProbeEnable(false);
        zvp::ScreenCapture::Reset();
        zvp::Device::Reset();
        zvtest::EndFixedStepHost();
    }
    zvtest::TempDir documents_;
};

// The walk run on the program: one PNG per stop into `dir`, each screen checked; the pictures
// are written and the findings returned in the walk's order (`frames`: the frames run).
std::vector<Shot> RunWalk(const std::vector<Stop>& walk, const std::string& dir, uint64_t* frames,
                          int frameLimit = 8000) {
    const auto names = PlaceholderNames();
    std::vector<Shot> shots;
    size_t at = 0;
    int enteredAt = -1, shootAt = -1;
    // What the frame a still is taken of queued (a whole frame, from the clear on the tick
    // before the entry).
    TlProbeFrame still;
    int stillFrom = -1;
    zvp::ApplicationRunOptions run;
    run.frameLimit = uint64_t(frameLimit);
    run.beforeTick = [&](zvp::Application& app, uint64_t tick) {
        const int t = int(tick);
        if (at >= walk.size()) {
            app.Quit(0);
            return;
        }
        // Answers the first start asks for, whenever they come.
        if (game_mode == GAME_MODE_TITLE && g_GameZV.m_bootLoader == nullptr && walk[at].name != "title" && t % 20 == 0)
            PressPad(kPadBitStart);
        if (walk[at].name.find("save_question") == std::string::npos && OverlayType() == 5 && OverlayReady() &&
            t % 10 == 0)
            PressPad(kPadBitA);
        if (InFrontEnd() && OverlayType() == 0 && ShutdownNoticePending && t % 30 == 0) PressPad(kPadBitA);

        const Stop& stop = walk[at];
        if (shootAt >= 0 && t == shootAt + 1) {
            Shot shot{stop.name, {}, t};
            const zvp::RgbaImage frame = zvp::ScreenCapture::LastFrame();
            if (frame.Valid()) {
                std::string error;
                EXPECT_TRUE(zvp::WritePng(dir + "/" + stop.name + ".png", frame, &error)) << error;
                TlProbeFrame probe = tlProbeFrame();
                if (stop.still) {
                    // On the still, the farthest picture over the whole screen; under all the
                    // rest of the screen.
                    float depth = 1e6f;
                    int order = -1;
                    for (const TlProbeShape& sh : probe.shapes)
                        if (sh.cover && (order < 0 || sh.depth > depth)) depth = sh.depth, order = sh.order;
                    // A word or picture of the still that an opaque plate of the screen hides whole
                    // (the pause menu's panel) is not seen at all.
                    const auto hidden = [&](const TlProbeBox& b) {
                        for (const TlProbeShape& sh : probe.shapes)
                            if (!sh.cover && sh.flat && sh.alpha >= 0.99f && sh.box.x0 <= b.x0 && sh.box.y0 <= b.y0 &&
                                sh.box.x1 >= b.x1 && sh.box.y1 >= b.y1)
                                return true;
                        return false;
                    };
                    for (TlProbeText t : still.texts)
                        if (t.layer != TL_PROBE_DIALOG && !hidden(t.box))
                            t.depth = depth, t.order = order + 1, probe.texts.push_back(t);
                    for (TlProbeShape sh : still.shapes)
                        if (sh.layer != TL_PROBE_DIALOG && sh.slot >= 0 && !sh.cover && !hidden(sh.box))
                            sh.depth = depth, sh.order = order + 1, probe.shapes.push_back(sh);
                }
                std::vector<gallery::FocusTarget> focus = FocusTargets(probe, frame);
                if (stop.name == kPlanted) focus.push_back({"planted", DesignToFrame(kPlantedTarget, frame)});
                shot.findings = gallery::CheckScreen(probe, frame, names, WordPictures(), focus);
            } else {
                shot.findings.push_back({"missing", "no frame was presented"});
            }
            shots.push_back(shot);
            ++at;
            enteredAt = shootAt = -1;
            return;
        }
        if (enteredAt < 0 && stop.ready()) {
            if (stop.still && stillFrom < 0) {
                tlProbeClear();
                stillFrom = t;
                return;
            }
            if (stop.still) still = tlProbeFrame(), stillFrom = -1;
            stop.enter();
            enteredAt = t;
        }
        if (enteredAt >= 0 && shootAt < 0 && stop.shown && !stop.shown()) {
            if (stop.nudge) stop.nudge(t);
            enteredAt = t;
        }
        if (enteredAt >= 0 && shootAt < 0 && t >= enteredAt + stop.settle) {
            shootAt = t;
            tlProbeClear();
            if (stop.name == kPlanted) PlantFaults();
            zvp::ScreenCapture::SetMode(zvp::ScreenCapture::Mode::NextPresent);
        }
    };
    *frames = 0;
    run.afterTick = [&](zvp::Application&, uint64_t tick) { *frames = tick + 1; };
    EXPECT_EQ(zvp::ApplicationMain(std::make_unique<ZipvaneAppDelegate>(), run), 0);
    EXPECT_EQ(shots.size(), walk.size()) << "the walk stopped at " << (at < walk.size() ? walk[at].name : "");
    return shots;
}

// The findings of the shots against the known-short list, into `report`; what fails the
// gallery is returned.
std::string Judge(const std::vector<Shot>& shots, std::ostream& report) {
    std::ostringstream failures;
    for (const Shot& s : shots) {
        if (s.name == kPlanted) {
            std::set<std::string> kinds;
            for (const gallery::Finding& f : s.findings) kinds.insert(f.kind);
            EXPECT_TRUE(kinds.count("overlap")) << "the check missed a text put over another";
            EXPECT_TRUE(kinds.count("placeholder")) << "the check missed a placeholder picture";
            EXPECT_TRUE(kinds.count("hidden")) << "the check missed a plate drawn over a text";
            EXPECT_TRUE(kinds.count("edge")) << "the check missed a text across the edge of a plate under it";
            EXPECT_TRUE(kinds.count("outside")) << "the check missed a text leaving its panel's frame";
            EXPECT_TRUE(kinds.count("order")) << "the check missed a menu's button drawn over its dialog";
            EXPECT_TRUE(kinds.count("layers")) << "the check missed a picture of words drawn over a text";
            EXPECT_TRUE(kinds.count("opaque")) << "the check missed a picture in a box of black";
            EXPECT_TRUE(kinds.count("lights")) << "the check missed two items lit at once";
            bool plantedCursor = false;
            for (const gallery::Finding& f : s.findings)
                plantedCursor =
                    plantedCursor || (f.kind == "cursor" && f.what.find("\"planted\"") != std::string::npos);
            EXPECT_TRUE(plantedCursor) << "the check missed a focus target with nothing drawn";
            bool belowPanel = false;
            for (const gallery::Finding& f : s.findings)
                belowPanel = belowPanel || (f.kind == "outside" && f.what.rfind("\"BELOW ITS PANEL\"", 0) == 0);
            EXPECT_TRUE(belowPanel) << "the check missed a panel's line written out of its panel";
            bool faintTitle = false;
            for (const gallery::Finding& f : s.findings)
                faintTitle = faintTitle || (f.kind == "contrast" && f.what.rfind("\"MAIN MENU\"", 0) == 0);
            EXPECT_TRUE(faintTitle) << "the check missed a faint picture of words";
            for (const gallery::Finding& f : s.findings) report << s.name << ": " << f.kind << ": " << f.what << "\n";
            continue;
        }
        report << s.name << ": shot at frame " << s.frame << "\n";
        const auto known = kKnownShort.find(s.name);
        std::set<std::string> kinds;
        for (const gallery::Finding& f : s.findings) {
            report << s.name << ": " << f.kind << ": " << f.what << "\n";
            kinds.insert(f.kind);
            const bool excused = known != kKnownShort.end() && known->second.count(f.kind) != 0;
            if (!excused) failures << s.name << ": " << f.kind << ": " << f.what << "\n";
        }
        if (known != kKnownShort.end())
            for (const std::string& k : known->second)
                if (kinds.count(k) == 0)
                    failures << s.name << ": listed as short of " << k << " but has none: take it off the list\n";
    }
    return failures.str();
}

// The boot with a save file that holds nothing runs in a process of its own, beside the walk:
// the game's state of one boot does not start another.
constexpr const char* kBackupRunVariable = "ZV_GALLERY_BACKUP_RUN";

// A save file that holds nothing: the load's error, the save question that offers a fresh
// file, answered No, and the notice that the game goes on without saving. Run by the gallery
// in a child process; its findings and failures go to files of the run folder.
TEST_F(ScreenGallery, BackupErrorsChild) {
    const char* run = std::getenv(kBackupRunVariable);
    if (run == nullptr) GTEST_SKIP() << "run by ScreenGallery.EveryScreenIsWholeAndReadable";
    const std::string dir = GalleryDir();
    std::ofstream(documents_ / "zipvane_sys", std::ios::binary).close();
    std::vector<Stop> walk;
    // The first start finds a file and reads it: the wait text while it loads, in a frame
    // of its blink that shows it.
    walk.push_back(
        {"backup_loading", [] { return OverlayType() == 4 && BackupDelay > 0 && BlinkCounter == 5; }, [] {}, 0});
    walk.push_back({"backup_load_error", [] { return OverlayType() == 6 && OverlayReady(); }, [] {}, 10});
    // The file is moved aside and a fresh one offered: answered No (the back button).
    walk.push_back({"backup_save_question", Always, [] { PressPad(kPadBitA); }, 10,
                    [] { return OverlayType() == 5 && OverlayReady(); }});
    walk.push_back({"backup_not_saved", Always, [] { PressPad(kPadBitB); }, 20, [] { return OverlayType() == 9; }});
    uint64_t frames = 0;
    // Its screens follow the title's first start, some 750 frames in.
    const std::vector<Shot> shots = RunWalk(walk, dir, &frames, 1500);
    std::ofstream report(std::string(run) + "/findings.txt");
    std::ofstream(std::string(run) + "/failures.txt") << Judge(shots, report);
}

TEST_F(ScreenGallery, EveryScreenIsWholeAndReadable) {
    if (std::getenv(kBackupRunVariable) != nullptr) GTEST_SKIP();
    const std::string dir = GalleryDir();
    std::filesystem::create_directories(dir);
    zvtest::TempDir backupRun;
    const pid_t backup = zvtest::SpawnSelfTest("ScreenGallery.BackupErrorsChild", backupRun.Path(),
                                               {{kBackupRunVariable, backupRun.Path()}, {"ZV_GALLERY_DIR", dir}});
    ASSERT_GT(backup, 0) << "the backup screens' run did not start";
    uint64_t frames = 0;
    const std::vector<Shot> shots = RunWalk(Walk(), dir, &frames);
    std::printf("screen gallery: %zu screens in %llu frames, in %s\n", shots.size(), (unsigned long long)frames,
                dir.c_str());
    std::ofstream report(dir + "/findings.txt");
    std::string failures = Judge(shots, report);
    const int status = zvtest::WaitChild(backup);
    const auto slurp = [](const std::string& file) {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    report << slurp(backupRun / "findings.txt");
    failures += slurp(backupRun / "failures.txt");
    EXPECT_EQ(status, 0) << "the backup screens' run failed:\n" << slurp(backupRun / "stdout.txt");
    EXPECT_TRUE(failures.empty()) << failures << "(pictures and all findings in " << dir << ")";
}

} // namespace
