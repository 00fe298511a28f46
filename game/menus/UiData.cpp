/*
 * Turns layout files into the rows that widgets are placed from. SetFolders comes first, because
 * LoadUI builds its search paths from the stored folders and scales by the stored aspect index.
 * LoadUI picks one variant of each layout from the file list, binds it into a node tree and
 * rewrites its coordinates in place, so GetCoordList and GetButtonList just walk that tree by name
 * and copy. The tree hangs under the root node but belongs to the screens vector, which fixes the
 * order in which the two are emptied. Device data takes a separate path that shares just the XML
 * loader.
 */
#include "game/menus/UiData.h"

#include <cstring>

#include "game/engine/base/Log.h"
#include "game/engine/base/Path.h"
#include "game/engine/datastream/XmlTree.h"
#include "game/hostlink/GameHostWords.h"
#include "game/hostlink/ResourcePaths.h"
#include "game/menus/GuiController.h"
#include "game/hostlink/AssetMisses.h"

UiData g_UiData;
// Written as a side effect of ResolveControl. A lookup that fails before reaching a screen's
// "Vector" leaves the value of the previous lookup.
bool g_LayoutSized = false;

// LoadUI walks this table in order and matches each name exactly, case included, against the end
// of a listed path.
const char* const kLayoutFiles[kLayoutFileCount] = {
    "arcade.xml",
    "carselect.xml",
    "zorkybox.xml",
    "helpandoption.xml",
    "helpandoptionnopp.xml",
    "loading.xml",
    "loadinghowtoplay.xml",
    "mainhowtoplay.xml",
    "mainmenu.xml",
    "nameenter.xml",
    "namesaveload.xml",
    "pausehelpandoption.xml",
    "pausehelpandoptionnopp.xml",
    "pauseongame.xml",
    "playgame.xml",
    "putrecord.xml",
    "readyset.xml",
    "record.xml",
    "settings_ios_noselect_music.xml",
    "special.xml",
    "mainmenujapkor.xml",
    "mainmenuads.xml",
    "playgameads.xml",
    "pauseongameads.xml",
    "mainmenunogamecenter.xml",
    "mainmenuadsnogamecenter.xml",
};

namespace {

using Quelm::DataStream::DataNode;

// Indexes 1 and 7 share the English folder.
constexpr const char* kLanguageFolders[12] = {"jap", "eng", "ger", "fre", "spa", "ita",
                                              "por", "eng", "chs", "cht", "kor", "rus"};
constexpr const char* kAspectFolders[4] = {"scr4to3", "scr3to2", "scr5to3", "scr16to9"};
// Widths of a 480-high screen in each class: 480 * 3 / 2 = 720, and 16:9 gives 853.3, held here as
// 852.
constexpr int kClassDesignWidths[4] = {640, 720, 800, 852};

// Wide layouts authored for a 960-wide screen stretched to the 1136-wide 16:9 class.
constexpr float kWideButtonStretch = 1.1833333f;

// Lower-casing affects just the path handed to the loader. LoadUI compares the listed paths as
// they are written.
std::string ResolveDataPath(const std::string& path) {
    return GetResourcePath(Quelm::Base::NormalizePath(Quelm::Base::ToLower(path)));
}

// Coordinates with these names keep their authored x in ConvertLayout. The comparison is
// case-sensitive, including the capital S in "NameOffSet".
bool IsAnchorKept(const std::string& name) {
    return name == "BarScale" || name == "MiniGameOffset" || name == "NameOffSet";
}

// Among children of the same name the first one wins; null children are skipped.
DataNode* FindNamedChild(const DataNode* node, const std::string& name) {
    for (int i = 0; i < node->GetChildCount(); ++i) {
        DataNode* child = node->GetChild(i);
        if (child != nullptr && child->GetName() == name) return child;
    }
    return nullptr;
}

// The control named by "screen|control" (the parts of the identifier with "Vector" before
// the last), or null. Reaching a screen's "Vector" records whether its layout is sized.
const ScreenData* ResolveControl(const UiData* ui, const std::string& identifier) {
    std::vector<std::string> parts;
    Quelm::Base::Split(identifier + "|", &parts, "|", 1);
    if (parts.empty()) return nullptr;
    // "arcade|Title" becomes arcade, Vector, Title, because InterfaceData registers its controls
    // under "Vector". The empty check above keeps end() - 1 valid.
    parts.insert(parts.end() - 1, "Vector");
    const DataNode* node = &ui->root;
    const DataNode* previous = nullptr;
    for (const std::string& part : parts) {
        if (node->GetChildCount() == 0) return nullptr;
        const DataNode* next = FindNamedChild(node, part);
        if (next == nullptr) return nullptr;
        previous = node;
        node = next;
        if (part == "Vector") {
            // The flag is set before the control itself is looked up, so it changes even when the
            // control then turns out to be missing.
            if (const auto* screen = dynamic_cast<const InterfaceData*>(previous)) {
                g_LayoutSized = screen->scrWidth.Get() != 0;
            }
        }
    }
    // A node of another type gives null, which callers treat like a name that was not found.
    return dynamic_cast<const ScreenData*>(node);
}

// Works in place, so a second run on the same data would scale it twice. Buttons are scaled from
// the layout's own size to the GUI design size, while coordinates are shifted by aspect class; the
// two steps are independent.
void ConvertLayout(const UiData* ui, InterfaceData* data) {
    const int gw = GuiDesignWidth;
    const int gh = GuiDesignHeight;
    const int scrWidth = data->scrWidth.Get();
    const int scrHeight = data->scrHeight.Get();
    // A layout that gives a height but no width cannot be scaled; it is used as an unsized
    // one instead of dividing by zero.
    const bool sized = scrHeight != 0 && scrWidth != 0;

    const int d = UiClassDesignWidth(ui->aspectIndex);
    const int screenW = ProfileScreenWidth;
    const int screenH = ProfileScreenHeight;
    const bool anchorsMove = screenH > 0;
    // Width of the real screen when its height is taken as 480, cut to an integer: 1136 x 640
    // gives 852. Multiplying first keeps the precision that dividing first would lose.
    const int wide = anchorsMove ? 480 * screenW / screenH : 640;

    for (ScreenData* control : data->controls) {
        for (ButtonData* b : control->buttons) {
            if (sized && gw > 0 && gh > 0) {
                // A layout 1920 wide on a design width of 960 gives sx = 2, so x = 300 becomes
                // 150.
                const float sx = static_cast<float>(scrWidth) / static_cast<float>(gw);
                const float sy = static_cast<float>(scrHeight) / static_cast<float>(gh);
                b->x.Set(b->x.Get() / sx);
                b->w.Set(b->w.Get() / sx);
                b->y.Set(b->y.Get() / sy);
                b->h.Set(b->h.Get() / sy);
            }
            // Just the horizontal values stretch here: x = 480 becomes 568, while y and h stay as
            // authored.
            if (gw == 1136 && !sized) {
                b->x.Set(b->x.Get() * kWideButtonStretch);
                b->w.Set(b->w.Get() * kWideButtonStretch);
            }
        }
        if (!anchorsMove) continue;
        for (CoorData* c : control->coords) {
            if (IsAnchorKept(c->name.Get())) continue;
            const float x = c->x.Get();
            // Moves x from a centred 640-wide frame to the class's full width, takes it as a
            // fraction of that width, applies the fraction to the real width and moves back. With
            // d = 720 and wide = 852, x = 320 stays 320, but x = 0 becomes 40 / 720 * 852 - 106 =
            // -58.7. When wide equals d, x keeps its value apart from rounding.
            c->x.Set(((x + static_cast<float>((d - 640) / 2)) / static_cast<float>(d)) * static_cast<float>(wide) -
                     static_cast<float>((wide - 640) / 2));
        }
    }
}

} // namespace

// An index outside 0-11 gives the shared folder "0com", which LoadUI also uses as its language
// fallback.
const char* UiLanguageFolder(int languageIndex) {
    if (languageIndex < 0 || languageIndex > 11) return "0com";
    return kLanguageFolders[languageIndex];
}

// The out-of-range fallback is 3:2, the same class that UiClassDesignWidth and SetFolders fall
// back to. Change them together, or the files and their scaling will disagree.
const char* UiAspectFolder(int aspectIndex) {
    if (aspectIndex < 0 || aspectIndex > 3) return "scr3to2";
    return kAspectFolders[aspectIndex];
}

int UiClassDesignWidth(int aspectIndex) {
    if (aspectIndex < 0 || aspectIndex > 3) return kClassDesignWidths[1];
    return kClassDesignWidths[aspectIndex];
}

// "ui\0com\settings_ios_noselect_music.xml" gives "settings". The folders are removed first so
// that a dot or underscore in a folder name cannot cut the result.
std::string UiScreenName(const std::string& path) {
    std::string name = path;
    const size_t slash = name.find_last_of('\\');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos) name = name.substr(0, dot);
    const size_t underscore = name.find('_');
    if (underscore != std::string::npos) name = name.substr(0, underscore);
    return name;
}

// ---- nodes

DeviceDataNode::DeviceDataNode() {
    // The child names are the keys under which the XML values reach these members, so renaming one
    // breaks the binding to the data file.
    AddChild("name", &name);
    AddChild("fps", &fps);
    AddChild("shadow", &shadow);
    AddChild("vibrate", &vibrate);
}
DeviceDataNode::~DeviceDataNode() = default;

DeviceAll::DeviceAll() {
    devices.SetItemName("DeviceDatas");
    AddChild("Vector", &devices);
}
DeviceAll::~DeviceAll() = default;

// Non-zero shadow and vibrate values become true. The result counts this table's entries, not the
// size of an output vector that already held records; a null output gives 0.
int DeviceAll::GetDevices(std::vector<DeviceRecord>* out) const {
    if (out == nullptr) return 0;
    for (const DeviceDataNode* d : devices) {
        DeviceRecord r;
        r.name = d->name.Get();
        r.fps = d->fps.Get();
        r.shadow = d->shadow.Get() != 0;
        r.vibrate = d->vibrate.Get() != 0;
        out->push_back(r);
    }
    return devices.Size();
}

CoorData::CoorData() {
    AddChild("name", &name);
    AddChild("x", &x);
    AddChild("y", &y);
    AddChild("scale", &scale);
}
CoorData::~CoorData() = default;

ButtonData::ButtonData() {
    AddChild("x", &x);
    AddChild("y", &y);
    AddChild("w", &w);
    AddChild("h", &h);
    AddChild("m_name", &m_name);
}
ButtonData::~ButtonData() = default;

ScreenData::ScreenData() {
    coords.SetItemName("CoordDatas");
    buttons.SetItemName("ButtonDatas");
    AddChild("Coord", &coords);
    AddChild("Button", &buttons);
}
ScreenData::~ScreenData() = default;

InterfaceData::InterfaceData() {
    AddChild("ScrWidth", &scrWidth);
    AddChild("ScrHeight", &scrHeight);
    // ResolveControl inserts this same "Vector" into its search path, so the two names must stay
    // equal.
    AddChild("Vector", &controls);
}
InterfaceData::~InterfaceData() = default;

LangFileDirData::LangFileDirData() { AddChild("Vector", &files); }
LangFileDirData::~LangFileDirData() = default;

UiData::UiData() = default;
// Members are destroyed in reverse order, so screens goes before root. Dropping the children first
// keeps root from holding pointers to deleted screens.
UiData::~UiData() { root.DropChildren(); }

// ---- loading

void LangFileDirData::SetFolders(UiData* ui, int languageIndex, int aspectIndex, const std::string& baseFolder) {
    if (ui == nullptr) return;
    ui->languageFolder = UiLanguageFolder(languageIndex);
    ui->aspectFolder = UiAspectFolder(aspectIndex);
    ui->baseFolder = baseFolder;
    // Stored already corrected, so ConvertLayout uses the 3:2 width whenever the 3:2 folder was
    // chosen.
    ui->aspectIndex = (aspectIndex < 0 || aspectIndex > 3) ? 1 : aspectIndex;
}

void LangFileDirData::LoadUI(UiData* ui, const std::string& folder) {
    if (ui == nullptr) return;
    const std::string& a = ui->aspectFolder;
    const std::string& b = ui->baseFolder;
    const std::string& l = ui->languageFolder;
    // Ordered from most to least specific: own base folder and language, own base folder, own
    // language, then shared by both. The aspect folder has no shared fallback.
    const std::string candidates[4] = {
        folder + "\\" + a + "\\" + b + "\\" + l,
        folder + "\\" + a + "\\" + b + "\\0com",
        folder + "\\" + a + "\\0com\\" + l,
        folder + "\\" + a + "\\0com\\0com",
    };

    ui->fileList.files.Clear();
    const std::string listPath = ResolveDataPath(folder + "\\filename.xml");
    if (!Quelm::DataStream::LoadXmlIntoNode(listPath, &ui->fileList)) {
        // No layout can be chosen then; every lookup answers 0 rows.
        Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR, "UI file list %s not read.", listPath.c_str());
    }

    std::string chosen[kLayoutFileCount];
    for (int f = 0; f < kLayoutFileCount; ++f) {
        const std::string name = kLayoutFiles[f];
        // A later match replaces an earlier one, and just the most specific candidate ends the
        // search. The file list therefore has to name general variants before specific ones.
        for (const Quelm::DataStream::DString* listed : ui->fileList.files) {
            const std::string& path = listed->Get();
            if (path == candidates[3] + "\\" + name) {
                chosen[f] = path;
            } else if (path == candidates[2] + "\\" + name) {
                chosen[f] = path;
            } else if (path == candidates[1] + "\\" + name) {
                chosen[f] = path;
            } else if (path == candidates[0] + "\\" + name) {
                chosen[f] = path;
                break;
            }
        }
    }

    // The root lets go of its children before the vector that owns them is cleared; in the other
    // order it would briefly point at deleted screens.
    ui->root.DropChildren();
    ui->screens.Clear();
    ui->root.SetName(l);

    for (int f = 0; f < kLayoutFileCount; ++f) {
        // A layout with no listed variant gets no node, so lookups on that screen return 0 rows
        // and are noted as misses.
        if (chosen[f].empty()) continue;
        auto* data = new InterfaceData();
        ui->screens.Append(data);
        ui->root.AddChild(UiScreenName(chosen[f]), data);
        Quelm::DataStream::LoadXmlIntoNode(ResolveDataPath(chosen[f]), data);
        Quelm::Base::Log("ZV", Quelm::Base::LOG_WARNING_1, "LoadUI:%s", chosen[f].c_str());
        // Needs the layout's size from the load just done. The GUI design size and the profile's
        // screen size are read here too, so changing them later has no effect until the next
        // LoadUI.
        ConvertLayout(ui, data);
    }
}

bool LangFileDirData::LoadDeviceData(UiData* ui, const std::string& folder) {
    if (ui == nullptr) return false;
    // A second load replaces the table instead of appending the file's entries again.
    ui->deviceTable.devices.Clear();
    const std::string path = ResolveDataPath(folder + "\\devicedata.xml");
    if (!Quelm::DataStream::LoadXmlIntoNode(path, &ui->deviceTable)) {
        Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR, "Device table %s not read.", path.c_str());
        return false;
    }
    return true;
}

int LangFileDirData::GetCoordList(UiData* ui, const std::string& identifier, CoordRow* rows, size_t capacity) {
    if (ui == nullptr || rows == nullptr) return 0;
    const ScreenData* control = ResolveControl(ui, identifier);
    if (control == nullptr) {
        zv::assets::NoteAssetMiss(zv::assets::AssetKind::Layout, identifier);
        return 0;
    }
    int n = 0;
    for (const CoorData* c : control->coords) {
        // Tested before the write, so a capacity of 0 touches no row. A full result does not tell
        // the caller whether entries were left out.
        if (static_cast<size_t>(n) >= capacity) break;
        CoordRow& row = rows[n++];
        row.x = c->x.Get();
        row.y = c->y.Get();
        row.scale = c->scale.Get();
        std::memset(row.name, 0, sizeof row.name);
        // A longer name is cut so that the field keeps its terminating zero.
        std::strncpy(row.name, c->name.Get().c_str(), sizeof row.name - 1);
    }
    return n;
}

// Unlike CoordRow's 48-byte field, the name here is a std::string and is kept whole.
int LangFileDirData::GetButtonList(UiData* ui, const std::string& identifier, ButtonRow* rows, size_t capacity) {
    if (ui == nullptr || rows == nullptr) return 0;
    const ScreenData* control = ResolveControl(ui, identifier);
    if (control == nullptr) {
        zv::assets::NoteAssetMiss(zv::assets::AssetKind::Layout, identifier);
        return 0;
    }
    int n = 0;
    for (const ButtonData* b : control->buttons) {
        if (static_cast<size_t>(n) >= capacity) break;
        ButtonRow& row = rows[n++];
        row.x = b->x.Get();
        row.y = b->y.Get();
        row.w = b->w.Get();
        row.h = b->h.Get();
        row.name = b->m_name.Get();
    }
    return n;
}
