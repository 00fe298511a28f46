#include "game/core/SaveData.h"

#include <cstring>

#include "game/core/EventList.h"
#include "game/emulation/storage/BackupMemory.h"

const char kSaveFileName[] = "ZIPVANE_SYS";

const uint8_t kSaveOptionDefaults[kSaveOptionCount] = {0x00, 0x04, 0x03, 0x03, 0x08, 0x02, 0x00, 0x01,
                                                       0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x02};

GameSaveData g_SaveData;
GameSaveData g_SaveMirror;
uint8_t g_BackupSlotStatus[kBackupSlotCount][kBackupSlotSize];

namespace {

// The players' record rows inside a player block: 4 + 4 rules of ten rows, then sixteen
// mini-games of five rows, 12 bytes each from offset 8.
constexpr size_t kRecordRowsOffset = 8;
constexpr int kRecordRowCount = 160;
constexpr size_t kRecordRowSize = 12;
constexpr size_t kRecordRowDriverOffset = 8;
constexpr uint8_t kRecordRowDriverMax = 7; // 0-3 the drivers, 4-7 the same with the bike
constexpr size_t kPlayerNameTerminator = 3;
constexpr uint8_t kMaxRegisteredNames = 4;

// Three-letter names of the default ranking rows; the two tables differ only in these.
constexpr char kDefaultRankingNames[2][4][4] = {{"ZIP", "VAN", "CAB", "TAX"}, {"ORG", "CTY", "RUN", "FAR"}};

int32_t DefaultRankingTotal(int row) {
    static constexpr int32_t kTop[kSaveRankingFullRows] = {600000, 580000, 560000, 540000, 520000, 500000, 490000,
                                                           480000, 470000, 460000, 450000, 440000, 420000, 410000,
                                                           400000, 390000, 380000, 370000, 360000, 350000};
    if (row < kSaveRankingFullRows) return kTop[row];
    // Rows 21 to 51: 200000 down by 5000; rows 52 to 100: 49000 down by 1000.
    const int n = row + 1;
    if (n <= 51) return 200000 - 5000 * (n - 21);
    return 49000 - 1000 * (n - 52);
}

} // namespace

void write_default_ranking(uint8_t* table, int playMode) {
    std::memset(table, 0, kSaveRankingSize);
    uint8_t* p = table;
    for (int row = 0; row < kSaveRankingRows; ++row) {
        const int32_t date = kSaveRankingRows - row;
        save_write_s32(p, DefaultRankingTotal(row));
        if (row < kSaveRankingFullRows) {
            p[4] = uint8_t(4 - row / 5);
            p[5] = uint8_t(row % 4);
            std::memcpy(p + 6, kDefaultRankingNames[playMode & 1][row % 4], 3);
            save_write_s32(p + 12, date);
            p += kSaveRankingFullRowSize;
        } else {
            save_write_s32(p + 4, date);
            p += kSaveRankingShortRowSize;
        }
    }
}

void clear_player_block(uint8_t* block) {
    std::memset(block, 0, kSavePlayerNameSize);
    std::memcpy(block, "---", 3);
    std::memset(block + kSavePlayerNameSize, 0xFF, kSavePlayerBlockSize - kSavePlayerNameSize);
}

void init_save_data() {
    std::memset(g_BackupSlotStatus, 0, sizeof g_BackupSlotStatus);
    std::memset(g_SaveData.bytes, 0, kSaveDataSize);
    std::memcpy(g_SaveData.bytes + kSaveOptionsOffset, kSaveOptionDefaults, kSaveOptionCount);
    for (int i = 0; i < kSavePlayerBlockCount; ++i) clear_player_block(g_SaveData.playerBlock(i));
    write_default_ranking(g_SaveData.ranking(0), 0);
    write_default_ranking(g_SaveData.ranking(1), 1);
    std::memset(g_SaveData.bytes + kSaveTailWordOffset, 0, 8);
    sync_save_mirror();
}

void sync_save_mirror() { std::memcpy(g_SaveMirror.bytes, g_SaveData.bytes, kSaveDataSize); }

// A record from a file may have been edited or damaged: the registered-name count indexes
// the four player blocks, names are printed as C strings, driver bytes index driver tables
// and the options index their settings' tables. Bring each to a value the game can use
// rather than trust it.
void validate_save_record(uint8_t* record) {
    uint8_t* options = record + kSaveOptionsOffset;
    if (options[OPT_NAME_COUNT] > kMaxRegisteredNames) options[OPT_NAME_COUNT] = kMaxRegisteredNames;
    if (options[OPT_SE_VOLUME] > 2) options[OPT_SE_VOLUME] = kSaveOptionDefaults[OPT_SE_VOLUME];
    if (options[OPT_VIBRATION] > 1) options[OPT_VIBRATION] = kSaveOptionDefaults[OPT_VIBRATION];
    for (int b = 0; b < kSavePlayerBlockCount; ++b) {
        uint8_t* block = record + kSavePlayerBlocksOffset + size_t(b) * kSavePlayerBlockSize;
        block[kPlayerNameTerminator] = 0;
        for (int r = 0; r < kRecordRowCount; ++r) {
            uint8_t* row = block + kRecordRowsOffset + size_t(r) * kRecordRowSize;
            if (row[kRecordRowDriverOffset] > kRecordRowDriverMax) std::memset(row, 0xFF, kRecordRowSize);
        }
    }
}

int read_save_data(int drive) {
    if (tlBackupGetFileBlocks(drive, kSaveFileName) != kSaveFileBlocks) return kSaveReadWrongSize;
    static uint8_t buffer[kSaveFileSize];
    const int loaded = tlBackupLoad(drive, kSaveFileName, buffer, kSaveFileBlocks);
    if (loaded != TL_BACKUP_OK) return loaded;
    TlBackupFileDesc desc{};
    tlBackupGetFileData(&desc, buffer);
    const uint8_t* data = static_cast<const uint8_t*>(tlBackupFileDescGetData(&desc));
    GameSaveData record;
    std::memcpy(record.bytes, data, kSaveDataSize);
    validate_save_record(record.bytes);
    std::memcpy(g_SaveMirror.bytes, record.bytes, kSaveDataSize);
    std::memcpy(g_SaveData.bytes, record.bytes, kSaveDataSize);
    return 0;
}

int write_save_data(int drive) {
    sync_save_mirror();
    if (tlBackupCalcBlocks(0, 0, int(kSaveDataSize)) != kSaveFileBlocks) return kSaveReadWrongSize;
    auto* image = static_cast<uint8_t*>(event_heap_alloc(kSaveFileSize));
    if (!image) return kSaveReadWrongSize;
    // The bytes after the record carry nothing; zeros rather than what the heap held.
    std::memset(image, 0, kSaveFileSize);
    TlBackupFileDesc desc{};
    tlBackupFileDescSetData(&desc, g_SaveMirror.bytes);
    tlBackupFileDescSetLength(&desc, uint32_t(kSaveDataSize));
    const int blocks = tlBackupPackFile(image, &desc);
    if (blocks <= 0) {
        event_heap_free(image);
        return kSaveReadWrongSize;
    }
    const int saved = tlBackupSave(drive, kSaveFileName, image, blocks);
    event_heap_free(image);
    return saved == TL_BACKUP_OK ? 0 : saved;
}

void set_option_bits(uint8_t mask, int on) {
    uint8_t& flags = g_SaveData.bytes[kSaveOptionsOffset + OPT_FLAGS];
    flags = on ? uint8_t(flags | mask) : uint8_t(flags & ~mask);
}

int test_option_bits(uint8_t mask) { return (g_SaveData.bytes[kSaveOptionsOffset + OPT_FLAGS] & mask) ? 1 : 0; }
