#pragma once
// An independent writer of the game's 9,656-byte save record, from the record's layout
// rather than the game's code: default options, free player blocks, the default ranking
// tables and the closing word, each byte at its offset. Ranking name characters are left to
// the caller (the game chooses its own).
#include <cstdint>
#include <cstring>
#include <vector>

namespace zvtest {

class SaveRecordWriter {
public:
    static constexpr size_t kSize = 9656;

    SaveRecordWriter() : bytes_(kSize, 0) {
        const uint8_t options[16] = {0x00, 0x04, 0x03, 0x03, 0x08, 0x02, 0x00, 0x01,
                                     0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x02};
        std::memcpy(bytes_.data(), options, 16);
        for (int b = 0; b < 4; ++b) FreePlayer(b);
        Ranking(7728);
        Ranking(8688);
    }

    std::vector<uint8_t>& Bytes() { return bytes_; }

    SaveRecordWriter& Option(int index, uint8_t value) {
        bytes_[size_t(index)] = value;
        return *this;
    }
    static size_t PlayerOffset(int block) { return 16 + 1928 * size_t(block); }
    // A registered player: three characters and a terminator.
    SaveRecordWriter& Player(int block, const char name[4]) {
        std::memcpy(&bytes_[PlayerOffset(block)], name, 4);
        std::memset(&bytes_[PlayerOffset(block) + 4], 0, 4);
        return *this;
    }
    // Record row r (0-159) of a player block: value, date, driver, extra, two reserved bytes.
    static size_t RowOffset(int block, int row) { return PlayerOffset(block) + 8 + 12 * size_t(row); }
    SaveRecordWriter& Row(int block, int row, int32_t value, uint32_t date, uint8_t driver, uint8_t extra) {
        uint8_t* p = &bytes_[RowOffset(block, row)];
        Put32(p, uint32_t(value));
        Put32(p + 4, date);
        p[8] = driver;
        p[9] = extra;
        p[10] = p[11] = 0xFF;
        return *this;
    }

    // The ranking name characters at their offsets, so a comparison can skip them.
    static bool IsRankingName(size_t offset) {
        for (size_t table : {size_t(7728), size_t(8688)}) {
            if (offset < table || offset >= table + 320) continue;
            const size_t inRow = (offset - table) % 16;
            if (inRow >= 6 && inRow < 9) return true;
        }
        return false;
    }

private:
    static void Put32(uint8_t* p, uint32_t v) {
        for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
    }

    void FreePlayer(int block) {
        uint8_t* p = &bytes_[PlayerOffset(block)];
        std::memset(p, 0, 8);
        p[0] = p[1] = p[2] = '-';
        std::memset(p + 8, 0xFF, 1920);
    }

    void Ranking(size_t table) {
        uint8_t* p = &bytes_[table];
        for (int n = 1; n <= 100; ++n) {
            int32_t total;
            if (n <= 20) {
                const int32_t top[20] = {600000, 580000, 560000, 540000, 520000, 500000, 490000,
                                         480000, 470000, 460000, 450000, 440000, 420000, 410000,
                                         400000, 390000, 380000, 370000, 360000, 350000};
                total = top[n - 1];
            } else if (n <= 51) {
                total = 200000 - 5000 * (n - 21);
            } else {
                total = 49000 - 1000 * (n - 52);
            }
            const uint32_t date = uint32_t(101 - n);
            Put32(p, uint32_t(total));
            if (n <= 20) {
                p[4] = uint8_t(n <= 5 ? 4 : n <= 10 ? 3 : n <= 15 ? 2 : 1);
                p[5] = uint8_t((n - 1) % 4);
                p[6] = p[7] = p[8] = '?';
                p[9] = p[10] = p[11] = 0;
                Put32(p + 12, date);
                p += 16;
            } else {
                Put32(p + 4, date);
                p += 8;
            }
        }
    }

    std::vector<uint8_t> bytes_;
};

} // namespace zvtest
