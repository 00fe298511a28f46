// Multiplayer room records and the room service's events. The input is a list of events:
// one byte of kind, then the room id (or in-room key) and the JSON text, each ended by a NUL.
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/core/WyxLog.h"
#include "framework/services/MPMatch.h"
#include "framework/services/MPRoom.h"
#include "framework/services/MPRoomList.h"
#include "tests/fuzz/ServicesFuzzSupport.h"

using namespace WyxExtension::Play::MP;

namespace {
std::string Field(const uint8_t*& p, const uint8_t* end) {
    const uint8_t* start = p;
    while (p < end && *p != 0) ++p;
    std::string out(reinterpret_cast<const char*>(start), static_cast<size_t>(p - start));
    if (p < end) ++p;
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool once = [] {
        zvfuzz::StartServicesOnce();
        INTERNAL_WYX_setUserIDParam(USER_ID_PARAMS_PLAYER_ID, "P-ME");
        return true;
    }();
    (void)once;
    const uint8_t* p = data;
    const uint8_t* end = data + size;
    // A room record on its own first, as the list reads each one.
    {
        auto room = INTERNAL_createRoomFromJson(Field(p, end));
        (void)room;
    }
    for (int events = 0; p < end && events < 64; ++events) {
        const auto kind = static_cast<STATE_CHANGE_ROOM>(*p++ % 17);
        if (kind == STATE_CHANGE_ROOM_START_MP_SERVICE || kind == STATE_CHANGE_ROOM_STOP_MP_SERVICE) continue;
        const std::string id = Field(p, end);
        const std::string json = Field(p, end);
        INTERNAL_WYX_callbackListRoomsHandler(kind, id, json);
    }
    INTERNAL_resetMP();
    return 0;
}
