// XML layouts bound to a record shaped like the game's screen layouts (through the XML
// tree over TinyXML 1), the byte forms of its members written and read back, and the
// input read directly as those byte forms.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/engine/datastream/DVector.h"
#include "game/engine/datastream/DataNode.h"
#include "game/engine/datastream/XmlTree.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace Quelm::DataStream;

namespace {

// The children are the record's own members, registered by address under the names the XML uses,
// so a value bound to a child lands in the field itself.
struct ItemData : DataNode {
    DString name;
    DFloat x, y;
    DInt id;
    ItemData() {
        AddChild("Name", &name);
        AddChild("X", &x);
        AddChild("Y", &y);
        AddChild("Id", &id);
    }
};

struct ScreenData : DataNode {
    DInt id;
    DString title;
    DFloat scale;
    DVector<ItemData> coord;
    DVector<ItemData> button;
    ScreenData() {
        AddChild("Id", &id);
        AddChild("Title", &title);
        AddChild("Scale", &scale);
        coord.SetItemName("CoordDatas");
        AddChild("Coord", &coord);
        button.SetItemName("ButtonDatas");
        AddChild("Button", &button);
    }
};

// Writes append at the end and reads move only at_, so a stream just written can be read from its
// first byte without a rewind.
class MemoryStream : public ByteStream {
public:
    MemoryStream() = default;
    MemoryStream(const uint8_t* data, size_t size) : bytes_(data, data + size) {}
    int Write(const void* data, uint32_t length) override {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes_.insert(bytes_.end(), p, p + length);
        return 1;
    }
    int Read(void* data, uint32_t length) override {
        // at_ never passes the end, so the subtraction cannot wrap. With 10 bytes held and at_ at
        // 8, a read of 4 exceeds the 2 left: it returns 0, copies nothing and leaves at_ at 8.
        if (length > bytes_.size() - at_) return 0;
        // An empty vector may give a null data(), which memcpy must not be passed even for zero
        // bytes.
        if (length != 0) std::memcpy(data, bytes_.data() + at_, length);
        at_ += length;
        return 1;
    }

private:
    std::vector<uint8_t> bytes_;
    size_t at_ = 0;
};

// The byte forms of a record's members, one after another.
int WriteMembers(const ScreenData& screen, ByteStream* stream) {
    // The order must match ReadMembers, as nothing written here marks where a member starts. The
    // chain stops at the first member that returns 0.
    return screen.id.Write(stream) && screen.title.Write(stream) && screen.scale.Write(stream) &&
           screen.coord.Write(stream) && screen.button.Write(stream);
}
int ReadMembers(ScreenData* screen, ByteStream* stream) {
    return screen->id.Read(stream) && screen->title.Read(stream) && screen->scale.Read(stream) &&
           screen->coord.Read(stream) && screen->button.Read(stream);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Parse takes the length as an int, and a larger size would not fit the cast.
    if (size > 0x7FFFFFFF) return 0;
    {
        XmlTree tree;
        if (tree.Parse(reinterpret_cast<const char*>(data), static_cast<int>(size)) == 1) {
            ScreenData screen;
            BindXmlTree(&tree, &screen);
            MemoryStream stream;
            // MemoryStream::Write always returns 1, so a zero here comes from a member's own
            // Write.
            ZV_FUZZ_CHECK(WriteMembers(screen, &stream) != 0);
            ScreenData back;
            ZV_FUZZ_CHECK(ReadMembers(&back, &stream) != 0);
            ZV_FUZZ_CHECK(back.id.Get() == screen.id.Get());
            ZV_FUZZ_CHECK(back.title.Get() == screen.title.Get());
            ZV_FUZZ_CHECK(back.coord.Size() == screen.coord.Size());
            ZV_FUZZ_CHECK(back.button.Size() == screen.button.Size());
        }
    }
    {
        MemoryStream stream(data, size);
        ScreenData screen;
        // The result is ignored because arbitrary input may well end in the middle of a member.
        ReadMembers(&screen, &stream);
    }
    return 0;
}
