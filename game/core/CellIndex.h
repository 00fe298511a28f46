// Items sorted into the cells of a grid: one list of entries, cell by cell, cut into cells by
// a table of where each cell's run starts. A cell costs its start and nothing more, however
// many cells stay empty, and the list is taken at its final size.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// Fills `starts` with cellCount + 1 offsets (cell c holds entries [starts[c], starts[c + 1]))
// and `entries` with what the items put. `listItem(item, put)` calls `put(cell, entry)` once
// for each entry the item has, with cell < cellCount. It is called twice for every item, once
// to count and once to place, and must put the same cells both times (it may keep whatever
// it works out per item, as long as it keeps the same thing both times). A cell's entries
// stay in the order they were put: items in order, each item's own in its order.
template <typename Start, typename Entry, typename ListItem>
void buildCellIndex(size_t cellCount, size_t itemCount, ListItem&& listItem, std::vector<Start>* starts,
                    std::vector<Entry>* entries) {
    starts->assign(cellCount + 1, Start(0));
    for (size_t i = 0; i < itemCount; ++i) listItem(i, [starts](size_t cell, const Entry&) { ++(*starts)[cell + 1]; });
    for (size_t c = 1; c <= cellCount; ++c) (*starts)[c] += (*starts)[c - 1];
    entries->assign(static_cast<size_t>((*starts)[cellCount]), Entry{});
    entries->shrink_to_fit();
    std::vector<Start> next(starts->begin(), starts->end() - 1);
    for (size_t i = 0; i < itemCount; ++i) {
        listItem(i, [&next, entries](size_t cell, const Entry& entry) {
            (*entries)[static_cast<size_t>(next[cell]++)] = entry;
        });
    }
}

// The few listed cells of a large, mostly empty grid, each numbered by its place among them.
// A bit per cell says whether it is listed, and a count per 16 cells of those listed before
// them gives the number: a grid of 90,000 cells of which 2,000 hold something costs 34 KB
// here, where a table of a number per cell is 350 KB made whole. A word's bits and its count
// lie side by side, so a lookup reads one place. The bits below a cell in its word are
// counted through a table of the 256 bytes, which every build has as plain code.
class ListedCells {
public:
    // `listed`: the listed cells, ascending, each below cellCount.
    void assign(size_t cellCount, const std::vector<uint32_t>& listed) {
        cellCount_ = cellCount;
        words_.assign((cellCount + 15) / 16, Word{});
        for (uint32_t c : listed) words_[c / 16].bits |= static_cast<uint16_t>(1u << (c % 16));
        uint32_t count = 0;
        for (Word& w : words_) {
            w.beforeLow = static_cast<uint16_t>(count);
            w.beforeHigh = static_cast<uint16_t>(count >> 16);
            count += BitsIn(w.bits);
        }
    }
    // The cell's number among the listed cells; -1 when it is not listed (or past the grid).
    int64_t itemOf(size_t cell) const {
        if (cell >= cellCount_) return -1;
        const Word& w = words_[cell / 16];
        const uint32_t bit = 1u << (cell % 16);
        if ((w.bits & bit) == 0) return -1;
        const uint32_t before = uint32_t{w.beforeLow} | uint32_t{w.beforeHigh} << 16;
        return int64_t{before} + BitsIn(w.bits & (bit - 1));
    }
    size_t cellCount() const { return cellCount_; }

private:
    // 16 cells: their bits, and the listed cells before them in two halves (six bytes, as
    // the two tables it replaces took).
    struct Word {
        uint16_t bits = 0;
        uint16_t beforeLow = 0;
        uint16_t beforeHigh = 0;
    };
    static uint32_t BitsIn(uint32_t word16) { return kBitsInByte[word16 & 0xFFu] + kBitsInByte[word16 >> 8]; }
    static constexpr auto kBitsInByte = [] {
        std::array<uint8_t, 256> table{};
        for (size_t b = 1; b < table.size(); ++b) table[b] = static_cast<uint8_t>(table[b / 2] + (b & 1));
        return table;
    }();

    size_t cellCount_ = 0;
    std::vector<Word> words_;
};
