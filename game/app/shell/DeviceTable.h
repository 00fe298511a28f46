#pragma once
// The device table "devicedata.xml" as bound data nodes: a "Vector" of entries, each with
// "name", "fps", "shadow" and "vibrate". The UI data model keeps one of these; until it
// does, the device profile reads the table through LoadDeviceTable.
#include <string>
#include <vector>

#include "game/app/shell/DeviceProfile.h"
#include "game/engine/datastream/DVector.h"
#include "game/engine/datastream/DataNode.h"

class DeviceDataNode : public Quelm::DataStream::DataNode {
public:
    DeviceDataNode();
    Quelm::DataStream::DString name;
    Quelm::DataStream::DInt fps;
    Quelm::DataStream::DInt shadow;
    Quelm::DataStream::DInt vibrate;
};

class DeviceAll : public Quelm::DataStream::DataNode {
public:
    DeviceAll();
    Quelm::DataStream::DVector<DeviceDataNode> devices;

    // Appends one record per entry, in file order (shadow and vibrate true when not 0), and
    // returns the number of entries.
    int GetDevices(std::vector<DeviceRecord>* out) const;
};

// Loads "devicedata.xml" of the folder (lower-cased, normalised, under the resource path)
// into the table; a missing or unreadable file is logged and leaves the table empty.
// Answers whether the file was read.
bool LoadDeviceTable(const std::string& folder, DeviceAll* table);
