/*
 * Ties the XML names of the device table to data nodes, so that loading the file fills them and
 * GetDevices can copy them into plain records.
 */
#include "game/app/shell/DeviceTable.h"

#include "game/engine/base/Log.h"
#include "game/engine/base/Path.h"
#include "game/engine/datastream/XmlTree.h"
#include "game/hostlink/ResourcePaths.h"

DeviceDataNode::DeviceDataNode() {
    AddChild("name", &name);
    AddChild("fps", &fps);
    AddChild("shadow", &shadow);
    AddChild("vibrate", &vibrate);
}

DeviceAll::DeviceAll() {
    devices.SetItemName("DeviceDatas");
    AddChild("Vector", &devices);
}

// A null out only asks for the count. Otherwise out is not cleared first: with 2 records in it and
// 3 entries in the table it ends with 5, and the call returns 3.
int DeviceAll::GetDevices(std::vector<DeviceRecord>* out) const {
    if (out == nullptr) return devices.Size();
    for (const DeviceDataNode* node : devices) {
        DeviceRecord record;
        record.name = node->name.Get();
        record.fps = node->fps.Get();
        record.shadow = node->shadow.Get() != 0;
        record.vibrate = node->vibrate.Get() != 0;
        out->push_back(record);
    }
    return devices.Size();
}

bool LoadDeviceTable(const std::string& folder, DeviceAll* table) {
    if (table == nullptr) return false;
    // Lower-casing covers the folder too, but comes before GetResourcePath, whose result is used
    // as it is.
    const std::string name = Quelm::Base::NormalizePath(Quelm::Base::ToLower(folder + "/devicedata.xml"));
    const std::string path = GetResourcePath(name);
    if (!Quelm::DataStream::LoadXmlIntoNode(path, table)) {
        Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR, "Device table %s not read.", path.c_str());
        return false;
    }
    return true;
}
