#include "game/menus/NameRegister.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "game/core/GameState.h"
#include "game/core/SaveData.h"
#include "game/core/DeviceProfile.h"
#include "game/core/FontHelper.h"
#include "game/emulation/graphics/TlFrameProbe.h"
#include "game/emulation/pad/TlPad.h"
#include "game/emulation/pad/TlPadMenu.h"
#include "game/emulation/sound/SoundEffects.h"
#include "game/engine/mgui/MManager.h"
#include "game/engine/mgui/MMsgHandler.h"
#include "game/engine/mgui/MWidget.h"
#include "game/hostlink/GameGlobals.h"
#include "game/hostlink/GameHostWords.h"
#include "game/menus/BackupScreens.h"
#include "game/menus/GuiCallbacks.h"
#include "game/menus/GuiController.h"
#include "game/menus/GuiScreenManager.h"
#include "game/menus/JoyNavigator.h"
#include "game/menus/MenuArt.h"
#include "game/menus/MenuDraw.h"
#include "game/menus/MenuEngine.h"
#include "game/menus/MenuTexts.h"
#include "game/menus/NameEntry.h"
#include "game/menus/OverlayMenus.h"
#include "game/menus/Records.h"
#include "game/menus/UiData.h"

char EditName[4] = {'A', 'A', 'A', 0};
char OldName[4] = {'-', '-', '-', 0};

namespace {

constexpr const wchar_t* kRegisterEnglish[] = {L"DELETE NAME", L"MODIFY NAME", L"EXIT", L"NO ENTRY"};
constexpr MenuTextStore kRegisterStore(kRegisterEnglish);
constexpr MenuTextTable kRegisterTexts = kRegisterStore.table();
constexpr const wchar_t* kEntryEnglish[] = {L"Please select your name.", L"Register to %s.", L"Register a new name.",
                                            L"Don't register."};
constexpr MenuTextStore kEntryStore(kEntryEnglish);
constexpr MenuTextTable kEntryTexts = kEntryStore.table();
constexpr const wchar_t* kSkipEnglish[] = {L"Are you sure you don't want to register?",
                                           L"Any unsaved progress will be lost."};
constexpr MenuTextStore kSkipStore(kSkipEnglish);
constexpr MenuTextTable kSkipLines = kSkipStore.table();
constexpr const wchar_t* kNameEntryEnglish[] = {L"Please enter your name.", L"ENTER", L"EXIT"};
constexpr MenuTextStore kNameEntryStore(kNameEntryEnglish);
constexpr MenuTextTable kNameEntryTexts = kNameEntryStore.table();
// In the order of the name entry's two buttons: "Enter" (row 0), then "Exit".
constexpr const wchar_t* kEnterExitEnglish[] = {L"ENTER", L"EXIT"};
constexpr MenuTextStore kEnterExitStore(kEnterExitEnglish);
constexpr MenuTextTable kEnterExitTexts = kEnterExitStore.table();
constexpr int32_t kEnterExitHighlight = 2;
constexpr const wchar_t* kConfirmEnglish[] = {L"Change from %s to %s?", L"Register as %s?", L"Register data to %s?"};
constexpr MenuTextStore kConfirmStore(kConfirmEnglish);
constexpr MenuTextTable kConfirmTexts = kConfirmStore.table();
constexpr const wchar_t* kRegisteredEnglish[] = {L"%s has been registered", L"Data registered to %s.",
                                                 L"The name has been changed from %s to %s."};
constexpr MenuTextStore kRegisteredStore(kRegisteredEnglish);
constexpr MenuTextTable kRegisteredTexts = kRegisteredStore.table();
constexpr const wchar_t* kDeleteEnglish[] = {L"Progress registered to %s will be deleted.", L"Are you sure?",
                                             L"%s has been deleted."};
constexpr MenuTextStore kDeleteStore(kDeleteEnglish);
constexpr MenuTextTable kDeleteTexts = kDeleteStore.table();
constexpr const wchar_t* kExistsEnglish[] = {L"This name already exists.", L"Please use another name."};
constexpr MenuTextStore kExistsStore(kExistsEnglish);
constexpr MenuTextTable kExistsTexts = kExistsStore.table();

constexpr char kEmptyName[4] = {'-', '-', '-', 0};

// An empty slot's words in a text language whose words run long: two lines in the slot's
// frame (y - 12 to y + 32), broken at the first space, smaller, one item.
void DrawEmptySlotTwoLines(const wchar_t* text, float x, float y) {
    const std::wstring words = text != nullptr ? text : L"";
    const size_t cut = words.find(L' ');
    const std::wstring first = words.substr(0, cut);
    const std::wstring second = cut == std::wstring::npos ? std::wstring() : words.substr(cut + 1);
    tlProbeBeginItem();
    DrawFontText(0x20, first.c_str(), 1, 0, x, y - 8.0f, 0.7f);
    if (!second.empty()) DrawFontText(0x20, second.c_str(), 1, 0, x, y + 13.0f, 0.7f);
    tlProbeEndItem();
}

// The name of the register step's and the delete step's message, kept from before the
// block changed.
char s_MessageOld[4] = {};
char s_MessageNew[4] = {};
int32_t s_StepWritten = 0;

MenuPath& NameOverlay() { return MenuPaths[kOverlayPath]; }
bool OverlayReady() { return (NameOverlay().flags & MENU_READY) != 0; }
int OverlayCursor() { return NameOverlay().index[std::clamp(NameOverlay().depth, 0, kMenuPathLevels - 1)]; }

std::wstring NameText(const char* name) {
    std::wstring s;
    for (int i = 0; i < 3 && name[i] != 0; ++i) s += wchar_t(uint8_t(name[i]));
    return s;
}

// Replaces each %s in turn.
std::wstring Format(const wchar_t* pattern, const std::wstring& a, const std::wstring& b = std::wstring()) {
    std::wstring out;
    int used = 0;
    for (const wchar_t* p = pattern; *p != 0; ++p) {
        if (p[0] == L'%' && p[1] == L's') {
            out += used++ == 0 ? a : b;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

void CopyName(char* to, const uint8_t* from) {
    for (int i = 0; i < 3; ++i) to[i] = char(from[i]);
    to[3] = 0;
}

void BlockName(int player, char* out) {
    const uint8_t* b = PlayerRecordBlock(player);
    if (b == nullptr) {
        std::memcpy(out, kEmptyName, 4);
        return;
    }
    CopyName(out, b);
}

bool IsEmptyName(const char* name) { return std::memcmp(name, kEmptyName, 3) == 0; }

uint8_t& NameCount() { return g_SaveData.bytes[kSaveOptionsOffset + OPT_NAME_COUNT]; }

// The play choice of the front end: 0 Arcade, 1 Original (results to record), others menus.
bool FromGameResult() { return GetMenuPathIndex(1) <= 1; }

void SyncLetterIndices() {
    for (int i = 0; i < 3; ++i) NameLetterIndex[i] = NameCharIndexOf(uint8_t(EditName[i]));
}

void DrawCentred(const std::wstring& text, float x, float y, float scale = 1.0f) {
    DrawFontText(0x24, text.c_str(), 1, 0, x, y, scale);
}

// A message or question of the name dialogs stands on a panel of its own, from above its
// first line to below its last line or its Yes/No pair: the menu it opens over (the name
// slots, the Zorky Box's panel) stays in sight through the fade, and its words and frames'
// edges would stand under and across the dialog's words. A hair behind the dialog's texts,
// so that the order they are queued in does not matter.
// The kit's font sets some lines wider than the panel ("The name has been changed from AAA
// to ABA."): the panel then grows either side to hold its widest line.
constexpr float kPlateAbove = 24.0f;
constexpr float kPlateBelowLine = 44.0f;
constexpr float kPlateBelowPair = 52.0f;
constexpr float kPlateMargin = 24.0f;
float PlateHalfWidth(std::initializer_list<std::pair<std::wstring, float>> lines) {
    float half = kDialogPlateHalfWidth;
    for (const auto& [text, scale] : lines)
        half = std::max(half, float(FontHelper::GetTextWidth(text.c_str(), 1, scale)) / 2.0f + kPlateMargin);
    return half;
}
void DrawMessagePlate(float firstLineY, float lastLineY, float halfWidth) {
    DrawDialogPlate(firstLineY - kPlateAbove, lastLineY + kPlateBelowLine, 0.001f, halfWidth);
}
void DrawQuestionPlate(float firstLineY, float halfWidth) {
    CoordRow pair[2];
    const float pairY =
        LangFileDirData::GetCoordList(&g_UiData, "readyset|ReadySetList", pair, 2) >= 1 ? pair[0].y : firstLineY;
    DrawDialogPlate(firstLineY - kPlateAbove, std::max(pairY + kPlateBelowPair, firstLineY + kPlateBelowLine), 0.001f,
                    halfWidth);
}

void SaveReturnPointHere() {
    ReturnMode = game_mode;
    ReturnSubState = game_sub_state;
}

// A controller press on a focused letter column taps that column's arrow.
void TapColumnArrow(bool up) {
    static constexpr const char* kColumns[3] = {"Left Middle", "Center Middle", "Right Middle"};
    static constexpr const char* kUp[3] = {"left up", "center up", "right up"};
    static constexpr const char* kDown[3] = {"left down", "center down", "right down"};
    const std::string focus = JoyNavGetFocusName(&g_JoyNavigator);
    for (int c = 0; c < 3; ++c) {
        if (focus != kColumns[c]) continue;
        GuiScreenManager* m = GetGuiScreenManager();
        Quelm::MGui::MManager* gui = GetGuiManager();
        if (m == nullptr || gui == nullptr) return;
        Quelm::MGui::MWidget* w = FindScreenButton(m, up ? kUp[c] : kDown[c]);
        auto* handler = dynamic_cast<Quelm::MGui::MMsgHandler_IOS*>(gui->GetMsgHandler());
        if (w == nullptr || handler == nullptr) return;
        const Quelm::MGui::MRectF& r = w->GetRect();
        const Quelm::MGui::MVec2F s = gui->GetScale();
        const float p[2] = {(r.x + r.w / 2.0f) * s.x, (r.y + r.h / 2.0f) * s.y};
        const int id = 0;
        handler->PostTouchMsg(0, 1, p, &id);
        handler->PostTouchMsg(2, 1, p, &id);
        return;
    }
}

// The leaves close their overlay once their slide-out has run.
bool LeafSlideOutDone() {
    MenuPath& p = NameOverlay();
    if (!(p.flags & MENU_SLIDE_OUT)) return false;
    p.flags = 0;
    SlideCounter[kOverlayPath] = 0;
    return true;
}

} // namespace

const wchar_t* PlayerNameText(int player) {
    static std::wstring text;
    text.clear();
    const uint8_t* b = PlayerRecordBlock(player);
    for (int i = 0; i < 3 && b != nullptr && b[i] != 0; ++i) text += wchar_t(b[i]);
    return text.c_str();
}

const wchar_t* NameEntryPrompt() { return MenuText(kNameEntryTexts, 0); }

// ---- the register menu and the slot choice

void NameSaveLoadMenu() {
    MenuPath& p = MenuPaths[kFrontEndPath];
    MenuSlideIn();
    const int level = std::clamp(p.depth, 0, kMenuPathLevels - 1);
    const bool ready = (p.flags & MENU_READY) && !OverlayRunning;
    const bool decide = ready && OverlayRoot == nullptr && (g_MenuInput.pressed & MENU_DECIDE);
    const int item = p.index[level];
    RunListMenu(kFrontEndPath, 4, 0, NameSaveLoadMenu);
    DrawMenuPanel();
    DrawSpriteList(GetMenuSpriteList(kNameRegisterHeadingList), float(PanelOffset), 0.0f);
    DrawPanelSpriteList(GetMenuSpriteList(kNameRegisterFooterList), float(PanelOffset));
    const int n = RegisteredNameCount();
    if (SelectedNameSlot == 0 || SelectedNameSlot > n) {
        DrawButtonList(2071, "namesaveload|NoDelete", 1, item == 3 ? 0 : -1, 0, {kRegisterTexts.entries + 2 * 12, 1},
                       0.0f, 1);
    } else {
        DrawButtonList(2071, "namesaveload|SaveLoadList", 3, item - 1, 0, kRegisterTexts, 0.0f, 1);
    }
    CoordRow base[1];
    CoordRow offset[1];
    if (LangFileDirData::GetCoordList(&g_UiData, "namesaveload|NoEnter", base, 1) == 1 &&
        LangFileDirData::GetCoordList(&g_UiData, "namesaveload|OffSet", offset, 1) == 1) {
        for (int slot = 0; slot < 4; ++slot) {
            const float x = base[0].x + offset[0].x * float(slot) - float(ItemOffset);
            const float y = base[0].y + offset[0].y * float(slot);
            const float saved = MenuSpriteAlpha;
            MenuSpriteAlpha = slot + 1 == SelectedNameSlot ? 1.0f : 0.8f;
            // The slot's frame: its number and name read as the button they are.
            DrawMenuFrame(x - 165.0f, y - 12.0f, x + 195.0f, y + 32.0f, slot + 1 == SelectedNameSlot ? 1 : 0, true);
            DrawFontText(0x24, std::to_wstring(slot + 1).c_str(), 1, 0, x - 60.0f, y, 1.0f);
            // The name starts at the point, clear of its number.
            if (slot < n || GetTextLanguageIndex() != 6) {
                DrawFontText(0x20, slot < n ? PlayerNameText(slot) : MenuText(kRegisterTexts, 3), 1, 0, x, y, 1.0f);
            } else {
                DrawEmptySlotTwoLines(MenuText(kRegisterTexts, 3), x, y);
            }
            MenuSpriteAlpha = saved;
        }
    }
    if (decide) {
        if (item == 1 || item == 2) {
            SaveReturnPointHere();
            SetOverlayMenu(11);
            tlsndPlaySE(kSeMenuDecide);
        } else if (item == 0 && n < 4) {
            CurrentPlayer = n;
            OpenNameEntryMenu();
        }
    }
    // The cursor opens where the light is: DELETE NAME come back to after a No to its
    // question, else the chosen slot.
    static constexpr const char* kSlotButtons[] = {"1 Name", "2 Name", "3 Name", "4 Name"};
    static constexpr const char* kNameButtons[] = {"Delete Name", "Modify Name", "Exit"};
    const char* lit = nullptr;
    if (SelectedNameSlot >= 1 && SelectedNameSlot <= n) {
        lit = item >= 1 && item <= 3 ? JoyNavRowFocus(kNameButtons, item - 1)
                                     : JoyNavRowFocus(kSlotButtons, SelectedNameSlot - 1);
    } else if (item == 3) {
        lit = "Exit";
    }
    JoyNavFocusStep("nameregister", 6, lit);
    MenuSlideOut();
}

void NameSlotMenu() {
    OverlaySlideIn(10);
    const int n = RegisteredNameCount();
    const int registerItem = GetMenuPathIndex(2);
    uint32_t mask = 0xF;
    if (registerItem == 1 || registerItem == 2) {
        mask = 0;
        for (int s = n; s < 4; ++s) mask |= 1u << s;
    } else if (registerItem == 0) {
        mask = 0xFu & ~(1u << n);
    }
    const bool decide = OverlayReady() && (g_MenuInput.pressed & MENU_DECIDE);
    RunListMenu(kOverlayPath, 4, mask, NameSlotMenu);
    CurrentPlayer = SelectedNameSlot > 0 ? SelectedNameSlot - 1 : OverlayCursor();
    if (OverlayReady() && (decide || SlotChosenByTouch)) {
        SlotChosenByTouch = 0;
        BlockName(CurrentPlayer, EditName);
        if (registerItem == 0 || registerItem == 2) {
            OpenNameEntryMenu();
        } else if (registerItem == 1) {
            OpenDeleteNameMenu();
        }
        return;
    }
    OverlaySlideOut(20);
}

// ---- the name entry

void InitNameEntry() { NameEntryScreen(0); }

void NameEntryScreen(int active) {
    if (active == 0) {
        NameCursor = 0;
        BlockName(CurrentPlayer, EditName);
        if (IsEmptyName(EditName)) std::memcpy(EditName, "AAA", 4);
        SyncLetterIndices();
        NameCharIndex = NameLetterIndex[0];
        return;
    }
    NameCursor = std::clamp(NameCursor, 0, 2);
    int index = NameCharIndex;
    if (MenuDirection(MENU_LEFT)) {
        NameCursor = NameCursor == 0 ? 2 : NameCursor - 1;
        tlsndPlaySE(kSeMenuNameCursor);
        index = NameCharIndexOf(uint8_t(EditName[NameCursor]));
    } else if (MenuDirection(MENU_RIGHT)) {
        NameCursor = NameCursor == 2 ? 0 : NameCursor + 1;
        tlsndPlaySE(kSeMenuNameCursor);
        index = NameCharIndexOf(uint8_t(EditName[NameCursor]));
    }
    if (MenuDirection(MENU_UP) || NameArrowPressed == 1) {
        // A byte outside the letters (41) steps on to the first letter.
        index = index >= kNameEditorLetters - 1 ? 0 : index + 1;
        tlsndPlaySE(kSeMenuValue);
        NameArrowPressed = 0;
    } else if (MenuDirection(MENU_DOWN) || NameArrowPressed == 2) {
        index = index <= 0 || index >= kNameEditorLetters ? kNameEditorLetters - 1 : index - 1;
        tlsndPlaySE(kSeMenuValue);
        NameArrowPressed = 0;
    }
    NameCharIndex = index;
    if (index < kNameEditorLetters) EditName[NameCursor] = char(NameEditorChar(index));
    SyncLetterIndices();

    const int lang = int(GameLanguageIndex);
    // The entry stands on a panel of its own, from above its heading to below ENTER and EXIT:
    // the name slots of the menu under it stay in sight through the fade, and their frames'
    // edges would run through the heading and the letters.
    CoordRow buttons[2];
    if (LangFileDirData::GetCoordList(&g_UiData, "nameenter|ExitAndEnter", buttons, 2) >= 1)
        DrawDialogPlate(74.0f, std::max(buttons[0].y, buttons[1].y) + 36.0f);
    if (lang != GAME_LANGUAGE_JAP) {
        const float x = (IsScreen4to3() && lang < GAME_LANGUAGE_CHS) ? 342.0f : 320.0f;
        DrawCentred(MenuText(kNameEntryTexts, 0), x, 110.0f);
        const float scale = lang == GAME_LANGUAGE_SPA                                  ? 0.6f
                            : (lang == GAME_LANGUAGE_GER || lang == GAME_LANGUAGE_FRE) ? 0.9f
                            : lang == GAME_LANGUAGE_RUS                                ? 0.8f
                                                                                       : 1.0f;
        // A finger on ENTER or EXIT (their highlight bit 2) frames the one it touched.
        const int focused = ButtonHighlight == kEnterExitHighlight ? GetEnterExitFocus() : -1;
        DrawButtonList(0x4000013, "nameenter|ExitAndEnter", 2, focused, 0, kEnterExitTexts, scale * 18.0f, 1);
    } else {
        DrawMessageRow(0x24, 20, nullptr, 235.0f, 134.0f);
    }
    CoordRow letters[1];
    if (LangFileDirData::GetCoordList(&g_UiData, "nameenter|NameEnterList", letters, 1) == 1) {
        // The letters are centred on the row's x (flag 0x4) and, as every glyph, on its y: the
        // frame stands round the letter and the dashes below the others, one advance either
        // side of the middle. The frame goes first, under its letter.
        const std::wstring name = NameText(EditName);
        for (int i = 0; i < 3; ++i) {
            const float x = letters[0].x + 70.0f * float(i - 1);
            if (i == NameCursor) {
                const int state = (g_MenuInput.held & (MENU_UP | MENU_DOWN)) ? 2
                                  : JoyNavIsCursorShown(&g_JoyNavigator)     ? 1
                                                                             : 0;
                DrawCursorFrame(x, letters[0].y - 28.0f, 56.0f, 56.0f, state);
                // A tap above or below the framed letter steps it: the arrows say so.
                DrawCursorStepArrows(x, letters[0].y - 28.0f, letters[0].y + 28.0f, state);
            } else {
                DrawFontText(0x24, L"-", 1, 0, x, letters[0].y + 40.0f, 1.0f);
            }
        }
        DrawMenuTextSpaced(38, name.c_str(), letters[0].x, letters[0].y, 70.0f, 0.0f);
    }
    // The cursor stands on the framed letter: come back to after a No to the question, the
    // editor keeps the letter it was left on, and a key must act where the frame is.
    static const char* const kColumnFocus[3] = {"Left Middle", "Center Middle", "Right Middle"};
    JoyNavFocusStep("nameenter", 8, kColumnFocus[NameCursor]);
    // A controller's up or down holds its column's arrow down as a finger would (the pad
    // emulation starts that touch): the arrow steps the letter once, runs it on while the
    // button stays down, and the touch ends with the button. Only a press whose arrow is not
    // held so is tapped here; a step raised by a touch must never tap the arrow again, or each
    // step would raise the next without end.
    const uint64_t padUp = uint64_t{1} << kJoyUp, padDown = uint64_t{1} << kJoyDown;
    if (!(g_PadMenuButtonMask & padUp)) EndPadArrowTouch(true);
    if (!(g_PadMenuButtonMask & padDown)) EndPadArrowTouch(false);
    const uint32_t step = g_MenuInput.pressed & (MENU_UP | MENU_DOWN);
    const bool padPress = (g_PadMenuButtonMask & (padUp | padDown)) != 0;
    const bool held = (step & MENU_UP) ? g_PadNameArrowUpSent != 0 : g_PadNameArrowDownSent != 0;
    if (g_MenuType == 8 && step != 0 && padPress && !held) TapColumnArrow((step & MENU_UP) != 0);
    if (g_MenuType == 14) NameCursor = 0;
}

void NameEntryMenu() {
    OverlaySlideIn(20);
    const bool ready = OverlayReady();
    // Decided as the list decides it: by ENTER, never by a controller's press on a column.
    const bool decide = ready && (g_MenuInput.pressed & MENU_DECIDE);
    const bool cancel = ready && (g_MenuInput.pressed & MENU_CANCEL);
    RunListMenu(kOverlayPath, 1, 0, NameEntryMenu);
    if (ready) {
        NameEntryScreen(1);
        if (cancel && FromGameResult()) FollowUpOverlay = 10;
        if (decide) {
            filter_name(EditName);
            SyncLetterIndices();
            for (int b = 0; b < 4; ++b) {
                const uint8_t* block = PlayerRecordBlock(b);
                if (block != nullptr && std::memcmp(block, EditName, 3) == 0) FollowUpOverlay = 14;
            }
            SelectNameColumn(NameCursor);
        }
    }
    OverlaySlideOut(0);
}

// ---- confirmations and steps

void ConfirmNameDialog() {
    if (NameOverlay().flags & MENU_SLIDE_IN) BlockName(CurrentPlayer, OldName);
    OverlaySlideIn(10);
    RunListMenu(kOverlayPath, 2, 0, ConfirmNameDialog);
    const std::wstring oldName = NameText(OldName);
    const std::wstring newName = NameText(EditName);
    CoordRow row[1];
    if (!IsEmptyName(OldName)) {
        if (LangFileDirData::GetCoordList(&g_UiData, "readyset|ChangeName", row, 1) == 1) {
            const std::wstring text = Format(MenuText(kConfirmTexts, 0), oldName, newName);
            DrawQuestionPlate(row[0].y, PlateHalfWidth({{text, 1.0f}}));
            DrawCentred(text, row[0].x, row[0].y);
        }
    } else if (LangFileDirData::GetCoordList(&g_UiData, "readyset|RegisterDataTo", row, 1) == 1) {
        const std::wstring text = Format(MenuText(kConfirmTexts, FromGameResult() ? 2 : 1), newName);
        DrawQuestionPlate(row[0].y, PlateHalfWidth({{text, 1.0f}}));
        DrawCentred(text, row[0].x, row[0].y);
    }
    DrawYesNoPair("readyset|ReadySetList", OverlayCursor());
    JoyNavFocusStep("readyset", 9, JoyNavYesNoFocus(OverlayCursor()));
    OverlaySlideOut(20);
}

void RegisterNameStep() {
    MenuPath& p = NameOverlay();
    if (p.flags & MENU_SLIDE_IN) {
        s_StepWritten = 0;
        // The message shows while the step slides in, before it writes the block: a change
        // names the old name from its first frame, not the one a step before left here.
        std::memcpy(s_MessageOld, OldName, 4);
    }
    OverlaySlideIn(60);
    const bool fromRegister = !FromGameResult();
    const bool added = IsEmptyName(OldName);
    if (OverlayReady() && !s_StepWritten) {
        s_StepWritten = 1;
        std::memcpy(s_MessageOld, OldName, 4);
        std::memcpy(s_MessageNew, EditName, 4);
        if (added) {
            const int n = std::min<int>(NameCount(), 3) + 1;
            NameCount() = uint8_t(n);
            if (SelectedNameSlot > 0 && n < SelectedNameSlot) {
                SelectedNameSlot = n;
                CurrentPlayer = n - 1;
            }
        }
        if (uint8_t* block = PlayerRecordBlock(CurrentPlayer)) std::memcpy(block, EditName, 3);
        p.flags = MENU_SLIDE_OUT;
    }
    std::wstring message;
    float y = 240.0f;
    if (fromRegister && added) {
        message = Format(MenuText(kRegisteredTexts, 0), NameText(EditName));
        y = 232.0f;
    } else if (fromRegister) {
        message = Format(MenuText(kRegisteredTexts, 2), NameText(s_MessageOld), NameText(EditName));
        y = 200.0f;
    } else {
        message = Format(MenuText(kRegisteredTexts, 1), NameText(EditName));
    }
    DrawMessagePlate(y, y, PlateHalfWidth({{message, 1.0f}}));
    DrawCentred(message, 320.0f, y);
    if (!OverlayReady() && !(p.flags & MENU_SLIDE_OUT)) return;
    if (!s_StepWritten || !LeafSlideOutDone()) return;
    if (fromRegister && added) {
        JoyNavReset(&g_JoyNavigator);
        SetButtonHighlight(0);
    }
    if (FromGameResult()) {
        // The result goes under the chosen name, and the card keeps it.
        InsertRecord(&LastGameScore);
        FadeTarget = 0.0f;
        SetOverlayMenu(0);
        RequestSave(1);
    } else {
        CloseOverlayMenu();
    }
}

void DeleteNameDialog() {
    MenuPath& p = NameOverlay();
    if (p.flags & MENU_SLIDE_IN) p.index[std::clamp(p.depth, 0, kMenuPathLevels - 1)] = 1;
    OverlaySlideIn(0);
    RunListMenu(kOverlayPath, 2, 0, DeleteNameDialog);
    const int lang = int(GameLanguageIndex);
    const float scale = lang == GAME_LANGUAGE_FRE ? 0.8f : lang == GAME_LANGUAGE_ITA ? 0.92f : 1.0f;
    const std::wstring question = Format(MenuText(kDeleteTexts, 0), NameText(EditName));
    DrawQuestionPlate(200.0f, PlateHalfWidth({{question, scale}, {MenuText(kDeleteTexts, 1), scale}}));
    DrawCentred(question, 320.0f, 200.0f, scale);
    DrawCentred(MenuText(kDeleteTexts, 1), 320.0f, 232.0f, scale);
    DrawYesNoPair("readyset|ReadySetList", OverlayCursor());
    JoyNavFocusStep("readyset", 9, JoyNavYesNoFocus(OverlayCursor()));
    OverlaySlideOut(20);
}

void DeleteNameStep() {
    MenuPath& p = NameOverlay();
    if (p.flags & MENU_SLIDE_IN) {
        BlockName(CurrentPlayer, s_MessageOld);
        s_StepWritten = 0;
    }
    OverlaySlideIn(60);
    const std::wstring message = Format(MenuText(kDeleteTexts, 2), NameText(s_MessageOld));
    DrawMessagePlate(232.0f, 232.0f, PlateHalfWidth({{message, 1.0f}}));
    DrawCentred(message, 320.0f, 232.0f);
    if (OverlayReady() && !s_StepWritten) {
        s_StepWritten = 1;
        p.flags = MENU_SLIDE_OUT;
        const int n = std::clamp<int>(NameCount(), 0, 4);
        if (CurrentPlayer >= 0 && CurrentPlayer < n) {
            for (int b = CurrentPlayer; b + 1 < n; ++b) {
                std::memcpy(PlayerRecordBlock(b), PlayerRecordBlock(b + 1), kPlayerBlockSize);
            }
            clear_player_block(PlayerRecordBlock(n - 1));
            NameCount() = uint8_t(n - 1);
        }
        SelectedNameSlot = 0;
        return;
    }
    if (s_StepWritten && LeafSlideOutDone()) CloseOverlayMenu();
}

void NameExistsNotice() {
    MenuPath& p = NameOverlay();
    OverlaySlideIn(20);
    if (OverlayReady()) {
        RequestMenuScreen(13, 14, 0);
        if (g_MenuInput.pressed & (MENU_DECIDE | MENU_CANCEL)) {
            p.flags |= MENU_SLIDE_OUT;
            FollowUpOverlay = 13;
        }
    }
    DrawMessagePlate(216.0f, 240.0f,
                     PlateHalfWidth({{MenuText(kExistsTexts, 0), 1.0f}, {MenuText(kExistsTexts, 1), 1.0f}}));
    DrawCentred(MenuText(kExistsTexts, 0), 320.0f, 216.0f);
    DrawCentred(MenuText(kExistsTexts, 1), 320.0f, 240.0f);
    JoyNavFocusStep("namewarning", 14);
    OverlaySlideOut(20);
}

// ---- the records entry

void RecordsEntryMenu() {
    OverlaySlideIn(10);
    const int n = RegisteredNameCount();
    uint32_t mask = 0;
    for (int s = n; s < 4; ++s) mask |= 1u << s;
    if (n >= 4) mask |= 1u << 4;
    const bool decide = OverlayReady() && ((g_MenuInput.pressed & MENU_DECIDE) || g_JoyNavigator.pressPending);
    const int item = OverlayCursor();
    RunListMenu(kOverlayPath, 6, mask, RecordsEntryMenu);
    float y = (n <= 1) ? 156.0f : 81.0f;
    const float gap = n == 0 ? 150.0f : 75.0f;
    // The choices stand on a panel of their own, from the heading (or the first choice) to
    // below the last: the buttons of the menu the game returned to stay in sight through the
    // fade, and one would stand beside a choice, under its words' line.
    int shown = 0;
    for (int i = 0; i < 6; ++i) shown += ((mask >> i) & 1u) ? 0 : 1;
    DrawDialogPlate(n > 0 ? 6.0f : y - 44.0f, y + gap * float(std::max(shown - 1, 0)) + 40.0f);
    if (n > 0) DrawCentred(MenuText(kEntryTexts, 0), 320.0f, 30.0f);
    for (int i = 0; i < 6; ++i) {
        if ((mask >> i) & 1u) continue;
        std::wstring text;
        if (i < 4) {
            text = Format(MenuText(kEntryTexts, 1), PlayerNameText(i));
        } else {
            text = MenuText(kEntryTexts, i == 4 ? 2 : 3);
        }
        DrawHighlightRow(0x24, OverlayCursor() == i, text.c_str(), 320.0f, y, 1.0f);
        y += gap;
    }
    if (decide) {
        if (item >= 0 && item < 4 && item < n) {
            CurrentPlayer = item;
            BlockName(item, EditName);
            std::memcpy(OldName, EditName, 4);
        } else if (item == 4 && n < 4) {
            CurrentPlayer = n;
            OpenNameEntryMenu();
            return;
        }
    }
    JoyNavFocusStep("recordsenter", 16);
    OverlaySlideOut(20);
}

void SkipEntryDialog() {
    OverlaySlideIn(1);
    if (DefaultToNoFlag) {
        MenuPath& p = NameOverlay();
        p.index[std::clamp(p.depth, 0, kMenuPathLevels - 1)] = 1;
        DefaultToNoFlag = 0;
    }
    RunListMenu(kOverlayPath, 2, 0, SkipEntryDialog);
    DrawYesNoPair("readyset|ReadySetList", OverlayCursor());
    DrawDialogLines("readyset|ExitRecordEntry", kSkipLines);
    JoyNavFocusStep("readyset", 9, JoyNavYesNoFocus(OverlayCursor()));
    OverlaySlideOut(20);
}
