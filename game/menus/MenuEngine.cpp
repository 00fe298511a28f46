#include "game/menus/MenuEngine.h"

#include <algorithm>
#include <array>
#include <map>

#include "game/menus/BackupScreens.h"
#include "game/menus/HelpOptions.h"
#include "game/core/GameState.h"
#include "game/emulation/pad/TlPad.h"
#include "game/emulation/sound/SoundEffects.h"
#include "game/engine/base/Log.h"
#include "game/hostlink/GameHostWords.h"
#include "game/menus/FrontEnd.h"
#include "game/menus/GuiScreenManager.h"
#include "game/menus/JoyNavigator.h"
#include "game/menus/MenuDraw.h"
#include "game/menus/MenuPending.h"
#include "game/menus/OverlayMenus.h"
#include "game/world/WorldSound.h"

MenuInput g_MenuInput;
MenuPath MenuPaths[kMenuPathCount];
int32_t SlideCounter[kMenuPathCount] = {};
int32_t PanelOffset = 0;
int32_t ItemOffset = 0;
int32_t MenuBranch = -1;
int32_t ExitRequestFlag = 0;
int32_t DefaultToNoFlag = 0;
int32_t BackToTitleRequested = 0;
int32_t ZorkyBoxSelection = 0;
int32_t ZorkyBoxEnterEnableRequest = 0;
int32_t ZorkyBoxButtonEnableRequest[2] = {};
int32_t BoxBikeOn = 0;
int32_t SpecialRow = 0;
int32_t SelectedNameSlot = 0;
int32_t CurrentPlayer = 0;
int32_t SlotChosenByTouch = 0;
int32_t NameCursor = 0;
int32_t NameCharIndex = 0;
int32_t NameLetterIndex[3] = {};
int32_t RecordTab = 0;
int32_t RecordPage = 0;
int32_t TouchedRecordTab = 0;
int32_t UnlockPageState[4] = {};
uint8_t UnlockPageByte = 0;
int32_t LoadingHowToPlayPage = 0;
int32_t LoadingHowToPlayPreviousPage = 0;
int32_t LoadingHowToPlayPageCount = 1;
int32_t LoadingHowToPlaySlideOffset = 0;
int32_t LoadingHowToPlaySliding = 0;

namespace {

// Pad bits of port 0 and the menu flags they become; the four directions come from the
// direction-press flags instead.
struct PadFlag {
    uint32_t pad;
    int32_t menu;
};
constexpr PadFlag kPadFlags[] = {
    {0x8, MENU_START}, {0x4, MENU_DECIDE}, {0x2, MENU_CANCEL}, {0x400, 0x80},     {0x200, 0x100},
    {0x20000, 0x200},  {0x10000, 0x400},   {0x80000, 0x800},   {0x40000, 0x1000},
};
constexpr int kDirectionWords[4] = {kPadTablePulseUp, kPadTablePulseDown, kPadTablePulseLeft, kPadTablePulseRight};
constexpr int32_t kDirectionFlags[4] = {MENU_UP, MENU_DOWN, MENU_LEFT, MENU_RIGHT};

int32_t MapPadBits(uint32_t bits) {
    int32_t flags = 0;
    for (const PadFlag& f : kPadFlags) {
        if (bits & f.pad) flags |= f.menu;
    }
    return flags;
}

int32_t s_PreviousHeld = 0;

int Wrap(int index, int count) { return count <= 0 ? 0 : ((index % count) + count) % count; }

// Widget screens and menu-branch ids of the list menus, by node.
struct ListScreen {
    MenuNodeCallback node;
    int32_t branch;
    int32_t screen;
};

bool IsYesNoDialog(MenuNodeCallback node) {
    return node == QuitConfirmDialog || node == RetryConfirmDialog || node == SkipEntryDialog ||
           node == BoxRetryDialog || node == ConfirmNameDialog || node == DeleteNameDialog;
}

bool FindListScreen(MenuNodeCallback node, ListScreen* out) {
    static const ListScreen kScreens[] = {
        {PlayGameMenu, 2, 2},      {RuleSelectMenu, 4, 4},     {NameSaveLoadMenu, 5, 6},
        {NameSlotMenu, 6, 7},      {NameEntryMenu, 7, 8},      {RecordsMenu, 10, 11},
        {RecordTableMenu, 11, 12}, {RecordsEntryMenu, 15, 16}, {PauseMenu, 17, 18},
    };
    if (IsYesNoDialog(node)) {
        *out = {node, 8, 9};
        return true;
    }
    for (const ListScreen& s : kScreens) {
        if (s.node == node) {
            *out = s;
            return true;
        }
    }
    return false;
}

// Step 6 of the list logic: disabled items are passed in the direction of the last move.
int SkipDisabled(int index, int count, uint32_t mask, int step) {
    if (mask == 0 || count <= 0) return index;
    for (int guard = 0; guard < count && index < 32 && (mask >> index) & 1u; ++guard) {
        index = Wrap(index + step, count);
    }
    return index;
}

} // namespace

int32_t MenuDesignWidth() {
    if (ProfileScreenWidth <= 0 || ProfileScreenHeight <= 0) return 640;
    return 480 * ProfileScreenWidth / ProfileScreenHeight;
}

void UpdateMenuInput(int enable) {
    MenuInput& in = g_MenuInput;
    if (!enable) {
        in.pressed = 0;
        in.held = 0;
        in.repeat = 0;
        return;
    }
    int32_t directions = 0;
    for (int i = 0; i < 4; ++i) {
        if (g_PadButtonTable[kDirectionWords[i]] != 0) directions |= kDirectionFlags[i];
        // A touch raises its flag once; the menus take it here so that it counts once.
        g_PadButtonTable[kDirectionWords[i]] = 0;
    }
    const PadState& pad = g_PadState[0];
    in.pressed = MapPadBits(pad.pressed) | directions;
    in.held = MapPadBits(pad.held) | directions;
    if (in.pressed == 0 && in.held != 0 && in.held == s_PreviousHeld) {
        in.repeat = in.repeat == 0 ? 6 : in.repeat - 1;
    } else {
        in.repeat = 20;
    }
    s_PreviousHeld = in.held;
}

bool MenuDirection(int32_t flag) {
    return (g_MenuInput.pressed & flag) != 0 || (g_MenuInput.repeat == 0 && (g_MenuInput.held & flag) != 0);
}

const MenuTreeNode* MenuCurrentChild(const MenuPath& path) {
    const MenuTreeNode* node = path.current;
    if (node == nullptr || path.depth < 0 || path.depth >= kMenuPathLevels) return nullptr;
    const int i = path.index[path.depth];
    if (i < 0 || i >= node->count) return nullptr;
    return node->items[i].child;
}

int32_t MenuChildCount(const MenuPath& path, int32_t count) {
    if (path.current == nullptr) return count;
    return std::min(count, path.current->count);
}

void WalkMenuTree(MenuPath* path, const MenuTreeNode* root) {
    if (path == nullptr || root == nullptr) return;
    const MenuTreeNode* node = root;
    const int depth = std::clamp(path->depth, 0, kMenuPathLevels - 1);
    for (int l = 0; l < depth; ++l) {
        const int i = path->index[l];
        // An index past the node's own children names no sub-menu: the walk stays here.
        if (i < 0 || i >= node->count || node->items[i].child == nullptr) break;
        node = node->items[i].child;
    }
    path->current = node;
    for (int i = 0; i < node->count; ++i) {
        if (node->items[i].draw == nullptr) continue;
        const int level = std::clamp(path->depth, 0, kMenuPathLevels - 1);
        node->items[i].draw(path->index[level] == i ? 1 : 0, i);
        // An item may change the path; the node callback runs for the node now current.
        if (path->current != node) break;
    }
    if (path->current != nullptr && path->current->callback != nullptr) path->current->callback();
}

void MenuPushLevel(MenuPath* path) {
    if (path->depth >= kMenuPathLevels - 1) return;
    path->depth += 1;
    path->index[path->depth] = 0;
}

int RunListMenu(int pathIndex, int count, uint32_t disabledMask, MenuNodeCallback node) {
    MenuPath& path = MenuPaths[pathIndex];
    const int level = std::clamp(path.depth, 0, kMenuPathLevels - 1);
    const int f = path.index[level];
    if (pathIndex == kFrontEndPath && OverlayRunning) return 0;
    count = MenuChildCount(path, count);
    int index = f;
    int step = 1;
    if (path.flags & MENU_READY) {
        ListScreen screen{};
        if (FindListScreen(node, &screen)) {
            // The records list leaves out the rows of unregistered slots, as the play menu its
            // disabled items: a tap there, or the key cursor, finds no button to press.
            const bool masked = node == PlayGameMenu || node == RecordsMenu;
            RequestMenuScreen(screen.branch, screen.screen, masked ? int(disabledMask) : 0);
        }
        // On the name entry a controller's press only picks a letter column (moving left or
        // right onto one presses it) and ENTER decides through its own click; the press of
        // the records entry's "Register a new name.", whose touch-up never comes (the name
        // entry replaces that screen at once), is still pending when the name entry becomes
        // ready. Taken as a decide, either registered the name unasked.
        // The record table takes none either: its tabs choose by their touch-down alone and
        // its Exit decides through its own click. Taken as a decide, the press cleared the
        // table's buttons (the table asks for no new ones) before that click could come, and
        // a controller was left on a screen without buttons.
        const bool joyPress = g_JoyNavigator.pressPending && node != NameEntryMenu && node != RecordTableMenu;
        if (g_MenuInput.pressed & MENU_DECIDE || joyPress) {
            ChangeScreen(GetGuiScreenManager(), -2, 0);
            if (node == PauseMenu || node == RetryConfirmDialog) {
                MenuBranch = -1;
                g_MenuType = -1;
                g_BackButtonFlag = 1;
            } else if (IsYesNoDialog(node)) {
                // The dialog's buttons went with its decide; its branch goes too, or a yes/no
                // screen that follows at once (the save question after the name confirmation
                // of the records entry) finds the branch current, asks for no buttons, and
                // neither a touch nor a controller can answer it.
                MenuBranch = -1;
            }
            PreloadMenuTextures(pathIndex, index);
            if (MenuCurrentChild(path) != nullptr) {
                path.flags |= MENU_SLIDE_OUT;
                tlsndPlaySE(kSeMenuDecide);
            }
            if (node == RecordsEntryMenu) {
                if (index == count - 1) DefaultToNoFlag = 1;
                if (index == 4) tlsndPlaySE(kSeMenuDecide);
            } else if (pathIndex == kOverlayPath && path.depth == 0 && (index == 2 || index == 3)) {
                DefaultToNoFlag = 1;
            }
        } else if (g_MenuInput.pressed & MENU_CANCEL) {
            if (path.depth > 0 || (pathIndex == kOverlayPath && node != RecordsEntryMenu)) {
                path.flags |= MENU_SLIDE_OUT | MENU_BACK;
                tlsndPlaySE(kSeMenuDecide);
            }
        } else if (MenuDirection(MENU_UP)) {
            index = Wrap(index - 1, count);
            step = -1;
        } else if (MenuDirection(MENU_DOWN)) {
            index = Wrap(index + 1, count);
        }
    }
    index = SkipDisabled(index, count, disabledMask, step);
    path.index[level] = index;
    if (index != f) {
        tlsndPlaySE(kSeMenuCursor);
        return 1;
    }
    return 0;
}

int RunSettingsList(int pathIndex, int count) {
    MenuPath& path = MenuPaths[pathIndex];
    const int level = std::clamp(path.depth, 0, kMenuPathLevels - 1);
    const int f = path.index[level];
    if (pathIndex == kFrontEndPath && OverlayRunning) return 0;
    count = MenuChildCount(path, count);
    int index = f;
    if (path.flags & MENU_READY) {
        RequestMenuScreen(pathIndex == kFrontEndPath ? 9 : 19, pathIndex == kFrontEndPath ? 10 : 20, 0);
        if (g_MenuInput.pressed & MENU_DECIDE || g_JoyNavigator.pressPending) {
            // A decide that leaves the list takes its buttons with it, as in every list
            // menu: left standing through the slide-out, a tap on them still switched the
            // settings the player had just left. A row that acts in place keeps them.
            const bool child = MenuCurrentChild(path) != nullptr;
            if (child || index == count - 1) ChangeScreen(GetGuiScreenManager(), -2, 0);
            if (child) {
                path.flags |= MENU_SLIDE_OUT;
                tlsndPlaySE(kSeMenuDecide);
            } else if (index == count - 1) {
                path.flags |= MENU_SLIDE_OUT | MENU_BACK;
                tlsndPlaySE(kSeMenuBack);
            }
        } else if (g_MenuInput.pressed & MENU_CANCEL) {
            if (path.depth > 0 || pathIndex == kOverlayPath) {
                path.flags |= MENU_SLIDE_OUT | MENU_BACK;
                tlsndPlaySE(kSeMenuBack);
            }
        } else if (MenuDirection(MENU_UP)) {
            index = Wrap(index - 1, count);
        } else if (MenuDirection(MENU_DOWN)) {
            index = Wrap(index + 1, count);
        }
    }
    path.index[level] = index;
    if (index != f) {
        tlsndPlaySE(kSeMenuCursor);
        return 1;
    }
    return 0;
}

namespace {

void MoveOffsets(int direction, int counter) {
    const int w = MenuDesignWidth();
    const int step = (w + 1) / 10;
    if (direction > 0) {
        PanelOffset = std::min(PanelOffset + step, w + 1);
        if (counter <= 17) ItemOffset = std::min(ItemOffset + step, w + 1);
    } else {
        PanelOffset = std::max(PanelOffset - step, 0);
        if (counter <= 17) ItemOffset = std::max(ItemOffset - step, 0);
    }
}

} // namespace

int MenuSlideIn() {
    MenuPath& path = MenuPaths[kFrontEndPath];
    if (!(path.flags & MENU_SLIDE_IN) || OverlayRunning) return (path.flags & MENU_SLIDE_IN) ? 1 : 0;
    int32_t& c = SlideCounter[kFrontEndPath];
    const int old = c;
    c = old <= 0 ? kMenuSlideFrames : old - 1;
    if (old == 1) path.flags = MENU_READY;
    MoveOffsets(-1, c);
    return (path.flags & MENU_SLIDE_IN) ? 1 : 0;
}

int MenuSlideOut() {
    MenuPath& path = MenuPaths[kFrontEndPath];
    if (!(path.flags & MENU_SLIDE_OUT) || OverlayRunning) return (path.flags & MENU_SLIDE_OUT) ? 1 : 0;
    path.flags &= ~MENU_READY;
    int32_t& c = SlideCounter[kFrontEndPath];
    const int old = c;
    c = old <= 0 ? kMenuSlideFrames : old - 1;
    if (old == 1) {
        MenuPushLevel(&path);
        if (path.flags & MENU_BACK) MenuBack();
        path.flags = (path.flags & ~(MENU_BACK | MENU_SLIDE_IN | MENU_SLIDE_OUT)) | MENU_SLIDE_IN;
        JoyNavReset(&g_JoyNavigator);
    }
    MoveOffsets(1, c);
    return (path.flags & MENU_SLIDE_OUT) ? 1 : 0;
}

int OverlaySlideOut(int frames) {
    MenuPath& path = MenuPaths[kOverlayPath];
    if (!(path.flags & MENU_SLIDE_OUT)) return 0;
    path.flags &= ~MENU_READY;
    int32_t& c = SlideCounter[kOverlayPath];
    c = c <= 0 ? frames : c - 1;
    if (c <= 0) {
        MenuPushLevel(&path);
        if ((path.flags & MENU_BACK) || FollowUpOverlay != 0) CloseOverlayLevel();
        MenuPath& now = MenuPaths[kOverlayPath];
        now.flags = (now.flags & ~(MENU_BACK | MENU_SLIDE_IN | MENU_SLIDE_OUT)) | MENU_SLIDE_IN;
        c = 0;
    }
    JoyNavReset(&g_JoyNavigator);
    return (MenuPaths[kOverlayPath].flags & MENU_SLIDE_OUT) ? 1 : 0;
}

int OverlaySlideIn(int frames) {
    MenuPath& path = MenuPaths[kOverlayPath];
    if (!(path.flags & MENU_SLIDE_IN)) return 0;
    int32_t& c = SlideCounter[kOverlayPath];
    const int old = c;
    c = old <= 0 ? frames : old - 1;
    // An arming value of 0 (immediate) or 1 makes the node ready on its next frame.
    if (old == 1 || frames <= 0) {
        path.flags = MENU_READY;
        c = 0;
    }
    return (path.flags & MENU_SLIDE_IN) ? 1 : 0;
}

void DrawMenuPanel() {
    const int w = MenuDesignWidth();
    const float x = float(PanelOffset - (w - 640) / 2 - 1);
    const int tiles = w / 16 + 1;
    for (int row = 0; row < 4; ++row) {
        const float y = float(8 + 16 * row);
        for (int t = 0; t < tiles; ++t) DrawMenuSprite(kMenuPanelSprite, x + float(16 * t), y, 99.9f);
    }
}

void MenuBack() {
    if (OverlayRoot != nullptr) {
        MenuPath& p = MenuPaths[kOverlayPath];
        if (p.depth > 1) p.depth -= 2;
        return;
    }
    MenuPath& p = MenuPaths[kFrontEndPath];
    if (p.depth > 1) {
        const int old = p.depth;
        p.depth -= 2;
        if (old == 3 && p.index[1] == 4) RequestSave(1);
    } else {
        ExitRequestFlag = 1;
    }
}

int GetMenuPathIndex(int level) {
    if (level < 0 || level >= kMenuPathLevels) return 0;
    return MenuPaths[kFrontEndPath].index[level];
}

void SetMenuPathDepth(int depth) { MenuPaths[kFrontEndPath].depth = std::clamp(depth, 0, kMenuPathLevels - 1); }

void SetMenuBranch(int branch) {
    if (branch == 1 && MenuBranch == 0) {
        Quelm::Base::Log("ZV", Quelm::Base::LOG_WARNING_1, "mopub setMenuBranch check show cross ads");
    }
    MenuBranch = branch;
}

void RequestMenuScreen(int branch, int screen, int flags) {
    if (MenuBranch == branch) return;
    ChangeScreen(GetGuiScreenManager(), screen, flags);
    SetMenuBranch(branch);
}

void RequestMenuVoice(int voice) {
    // One script per voice line, kept for the process: a channel holds on to its script.
    static std::map<int, std::array<VoiceScriptEntry, 2>> scripts;
    auto& s = scripts[voice];
    s[0] = {voice, 0, 0x7FFFFFFF};
    s[1] = {0, 0, 0};
    requestVoice(s.data(), 0, kVoiceDefaultVolume, 0);
}
