#pragma once
// The UI layouts: the data nodes the layout files bind to, the one UiData that picks a
// variant of each file by aspect, device family and language and converts it into the GUI
// design space, the lookups by "screen|control", and the device table.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/core/DeviceProfile.h"
#include "game/engine/datastream/DVector.h"
#include "game/engine/datastream/DataNode.h"

class DeviceDataNode : public Quelm::DataStream::DataNode {
public:
    DeviceDataNode();
    ~DeviceDataNode() override;
    Quelm::DataStream::DString name;
    Quelm::DataStream::DInt fps;
    Quelm::DataStream::DInt shadow;
    Quelm::DataStream::DInt vibrate;
};

// DeviceRecord: game/core/DeviceProfile.h, whose profile is built from these records.

class DeviceAll : public Quelm::DataStream::DataNode {
public:
    DeviceAll();
    ~DeviceAll() override;
    // Appends one record per entry in file order; returns the number of entries.
    int GetDevices(std::vector<DeviceRecord>* out) const;
    Quelm::DataStream::DVector<DeviceDataNode> devices;
};

class CoorData : public Quelm::DataStream::DataNode {
public:
    CoorData();
    ~CoorData() override;
    Quelm::DataStream::DString name;
    Quelm::DataStream::DFloat x;
    Quelm::DataStream::DFloat y;
    Quelm::DataStream::DFloat scale;
};

class ButtonData : public Quelm::DataStream::DataNode {
public:
    ButtonData();
    ~ButtonData() override;
    Quelm::DataStream::DFloat x;
    Quelm::DataStream::DFloat y;
    Quelm::DataStream::DFloat w;
    Quelm::DataStream::DFloat h;
    Quelm::DataStream::DString m_name;
};

// One control of a screen; its node name is the control name.
class ScreenData : public Quelm::DataStream::DataNode {
public:
    ScreenData();
    ~ScreenData() override;
    Quelm::DataStream::DVector<CoorData> coords;
    Quelm::DataStream::DVector<ButtonData> buttons;
};

// One layout file.
class InterfaceData : public Quelm::DataStream::DataNode {
public:
    InterfaceData();
    ~InterfaceData() override;
    Quelm::DataStream::DInt scrWidth;
    Quelm::DataStream::DInt scrHeight;
    Quelm::DataStream::DVector<ScreenData> controls;
};

struct CoordRow {
    float x = 0.0f;
    float y = 0.0f;
    float scale = 0.0f;
    char name[48] = {};
};

struct ButtonRow {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
    std::string name;
};

class UiData;

class LangFileDirData : public Quelm::DataStream::DataNode {
public:
    LangFileDirData();
    ~LangFileDirData() override;

    static void SetFolders(UiData* ui, int languageIndex, int aspectIndex, const std::string& baseFolder);
    static void LoadUI(UiData* ui, const std::string& folder);
    // Replaces the device table with the folder's "devicedata.xml"; false (logged, table
    // empty) when the file is missing or malformed.
    static bool LoadDeviceData(UiData* ui, const std::string& folder);
    // Rows of the control's entries in file order, at most capacity of them (the entries
    // beyond are left out); 0 when the identifier does not resolve, rows untouched.
    static int GetCoordList(UiData* ui, const std::string& identifier, CoordRow* rows,
                            size_t capacity = kDefaultRowCapacity);
    static int GetButtonList(UiData* ui, const std::string& identifier, ButtonRow* rows,
                             size_t capacity = kDefaultRowCapacity);

    // What the widget builders pass.
    static constexpr size_t kDefaultRowCapacity = 10;

    Quelm::DataStream::DVector<Quelm::DataStream::DString> files;
};

// The root of the loaded screens: its child list is emptied without deleting, since the
// screens vector owns them.
class UiRootNode : public Quelm::DataStream::DataNode {
public:
    void DropChildren() { ClearChildren(); }
};

class UiData {
public:
    UiData();
    ~UiData();
    UiData(const UiData&) = delete;
    UiData& operator=(const UiData&) = delete;

    UiRootNode root;
    std::string aspectFolder;
    std::string baseFolder;
    std::string languageFolder;
    LangFileDirData fileList;
    DeviceAll deviceTable;
    Quelm::DataStream::DVector<InterfaceData> screens;
    // The screen class given with the folders (0 4:3, 1 3:2, 2 5:3, 3 16:9).
    int aspectIndex = 1;
};

extern UiData g_UiData;
// True when the layout of the last screen a lookup reached had a non-zero ScrWidth.
extern bool g_LayoutSized;

constexpr int kLayoutFileCount = 26;
extern const char* const kLayoutFiles[kLayoutFileCount];

// Folder names by game language index and by screen class.
const char* UiLanguageFolder(int languageIndex);
const char* UiAspectFolder(int aspectIndex);
// The design width of a screen class: 4:3 640, 3:2 720, 5:3 800, 16:9 852.
int UiClassDesignWidth(int aspectIndex);
// The screen name of a layout file: the file part cut at its last "." and its first "_".
std::string UiScreenName(const std::string& path);
