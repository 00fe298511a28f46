// The backup save file ("zipvane_sys" in the Documents folder) through the backup layer and
// the save record's reader, then every reader of the record the game runs on what it read:
// the rankings rebuilt from the four player blocks, each player's rows looked up in them,
// the locked mini-games and the unlocks, and a total entered into each ranking table. The
// record is then written back and must read back as it was. A file of another size must be
// refused with the record untouched.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "game/core/EventList.h"
#include "game/core/SaveData.h"
#include "game/emulation/storage/BackupMemory.h"
#include "game/menus/MenuEngine.h"
#include "game/menus/Records.h"
#include "game/world/hud/Results.h"
#include "platform/foundation/Paths.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string documents = [] {
        const std::string folder = zvfuzz::ScratchFolder() + "/documents";
        zvp::Paths::SetDocumentsDir(folder);
        return folder;
    }();
    zvfuzz::WriteInput(documents + "/zipvane_sys", data, size);
    reset_event_heap();
    init_save_data();
    GameSaveData before;
    std::memcpy(before.bytes, g_SaveData.bytes, kSaveDataSize);

    TlBackupFileInfo info;
    const int infoResult = tlBackupGetFileInfo(0, kSaveFileName, &info);
    ZV_FUZZ_CHECK(infoResult == TL_BACKUP_OK);
    const int read = read_save_data(0);
    if (read != 0) {
        ZV_FUZZ_CHECK(size != kSaveFileSize);
        ZV_FUZZ_CHECK(std::memcmp(before.bytes, g_SaveData.bytes, kSaveDataSize) == 0);
        return 0;
    }
    ZV_FUZZ_CHECK(size == kSaveFileSize);

    ZV_FUZZ_CHECK(RegisteredNameCount() >= 0 && RegisteredNameCount() <= kSavePlayerBlockCount);
    for (int p = 0; p < kSavePlayerBlockCount; ++p) {
        // Names are printed as C strings.
        ZV_FUZZ_CHECK(std::memchr(PlayerRecordBlock(p), 0, kSavePlayerNameSize) != nullptr);
    }
    for (int p = -1; p <= kSavePlayerBlockCount; ++p) {
        CurrentPlayer = p;
        RebuildRankings();
        UpdateUnlockFlags();
        (void)GetLockedMiniGames(p);
        (void)IsBikeUnlockState();
        for (int kind = 0; kind < 2 + kMiniGameCount; ++kind)
            for (int row = 0; row < kRuleRows; ++row) (void)FindRankingRow(p, kind, row);
    }
    CurrentPlayer = 0;
    // A total entered at a rank the input names, as the results screen does.
    const int rank = data[kSaveDataSize] % 101;
    const int32_t total = int32_t(zvfuzz::Le32(data + kSaveDataSize + 1));
    for (int table = 0; table < 2; ++table) insertRankingRow(g_SaveData.ranking(table), rank, total, 3, 1);

    GameSaveData kept;
    std::memcpy(kept.bytes, g_SaveData.bytes, kSaveDataSize);
    ZV_FUZZ_CHECK(write_save_data(0) == 0);
    init_save_data();
    ZV_FUZZ_CHECK(read_save_data(0) == 0);
    ZV_FUZZ_CHECK(std::memcmp(kept.bytes, g_SaveData.bytes, kSaveDataSize) == 0);
    return 0;
}
