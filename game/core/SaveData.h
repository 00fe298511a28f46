#pragma once
// The save record: options, four registered players with their records and the two ranking
// tables in one 9,656-byte little-endian record, kept in memory with a mirror copy and
// stored in the 23-block backup file. The bytes are the file format: read and write fields
// by offset.
#include <cstddef>
#include <cstdint>

constexpr size_t kSaveDataSize = 9656;
constexpr size_t kSaveOptionsOffset = 0;
constexpr size_t kSaveOptionCount = 16;
constexpr size_t kSavePlayerBlocksOffset = 16;
constexpr size_t kSavePlayerBlockSize = 1928;
constexpr int kSavePlayerBlockCount = 4;
constexpr size_t kSavePlayerNameSize = 8;
constexpr size_t kSaveRankingOffset[2] = {7728, 8688};
constexpr size_t kSaveRankingSize = 960;
constexpr size_t kSaveTailWordOffset = 9648;
constexpr int kSaveRankingFullRows = 20;
constexpr int kSaveRankingRows = 100;
constexpr size_t kSaveRankingFullRowSize = 16;
constexpr size_t kSaveRankingShortRowSize = 8;

constexpr int kSaveFileBlocks = 23;
constexpr size_t kSaveFileSize = kSaveFileBlocks * 512; // 11,776
constexpr int kSaveReadWrongSize = -65536;

// The backup file's name in the Documents folder.
extern const char kSaveFileName[];

// Option bytes.
enum SaveOption : int {
    OPT_UNLOCK = 0,
    OPT_SPECIAL = 1,
    OPT_MUSIC = 4,
    OPT_SE_VOLUME = 5,
    OPT_PAD_LAYOUT = 6,
    OPT_VIBRATION = 7,
    OPT_NAME_COUNT = 14,
    OPT_FLAGS = 15,
};
extern const uint8_t kSaveOptionDefaults[kSaveOptionCount];

// Option byte 15 bits.
constexpr uint8_t OPTF_DEVICE_VIBRATION_OFF = 0x2;
constexpr uint8_t OPTF_TOUCH_TYPE_0 = 0x4;
constexpr uint8_t OPTF_HOWTO_OFF = 0x8;

struct GameSaveData {
    uint8_t bytes[kSaveDataSize];
    uint8_t option(int index) const { return bytes[kSaveOptionsOffset + index]; }
    uint8_t* playerBlock(int block) { return bytes + kSavePlayerBlocksOffset + size_t(block) * kSavePlayerBlockSize; }
    uint8_t* ranking(int table) { return bytes + kSaveRankingOffset[table]; }
};

extern GameSaveData g_SaveData;
extern GameSaveData g_SaveMirror;

// Backup-slot status table: 8 records of 76 bytes, cleared with the defaults.
constexpr int kBackupSlotCount = 8;
constexpr size_t kBackupSlotSize = 76;
extern uint8_t g_BackupSlotStatus[kBackupSlotCount][kBackupSlotSize];

void init_save_data();
void sync_save_mirror();
int read_save_data(int drive);
int write_save_data(int drive);
void set_option_bits(uint8_t mask, int on);
int test_option_bits(uint8_t mask);
void clear_player_block(uint8_t* block);

// Brings a record read from outside to what the game can index safely; see SaveData.cpp.
void validate_save_record(uint8_t* record);

// The default ranking table of play mode 0 or 1.
void write_default_ranking(uint8_t* table, int playMode);

// Little-endian field access of the record and its blocks.
inline int32_t save_read_s32(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}
inline void save_write_s32(uint8_t* p, int32_t value) {
    const uint32_t v = uint32_t(value);
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
