// The cell index builder shared by the course collision grids, the in-view area grid and the
// guide path's point grid: against the plain build of one growing list per cell; and the
// collision grids' numbering of their listed cells, against a table of a number per cell.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "game/core/CellIndex.h"

namespace {

// Each item's entries as (cell, entry) in the order the item puts them.
using Item = std::vector<std::pair<size_t, int32_t>>;

void expectSameAsListsPerCell(size_t cellCount, const std::vector<Item>& items, const char* name) {
    std::vector<std::vector<int32_t>> perCell(cellCount);
    for (const Item& item : items)
        for (const auto& [cell, entry] : item) perCell[cell].push_back(entry);

    std::vector<uint32_t> starts{7, 7, 7}; // left over from an earlier build
    std::vector<int32_t> entries{9, 9};
    int calls = 0;
    buildCellIndex(
        cellCount, items.size(),
        [&](size_t i, auto&& put) {
            ++calls;
            for (const auto& [cell, entry] : items[i]) put(cell, entry);
        },
        &starts, &entries);

    EXPECT_EQ(calls, int(2 * items.size())) << name;
    ASSERT_EQ(starts.size(), cellCount + 1) << name;
    EXPECT_EQ(starts.front(), 0u) << name;
    EXPECT_EQ(starts.back(), entries.size()) << name;
    for (size_t c = 0; c < cellCount; ++c) {
        const std::vector<int32_t> got(entries.begin() + starts[c], entries.begin() + starts[c + 1]);
        EXPECT_EQ(got, perCell[c]) << name << ", cell " << c;
    }
}

TEST(CellIndexTest, EachCellHoldsWhatItsOwnListWouldInTheSameOrder) {
    struct Case {
        const char* name;
        size_t cells;
        std::vector<Item> items;
    } cases[] = {
        {"no items", 4, {}},
        {"no cells, no entries", 0, {{}, {}}},
        {"items without a cell among others", 3, {{}, {{1, 10}}, {}, {{1, 11}, {2, 12}}, {}}},
        {"first and last cells empty", 5, {{{2, 0}}, {{3, 1}}, {{2, 2}}}},
        {"one item over a block of cells", 6, {{{0, 5}, {1, 5}, {3, 5}, {4, 5}}, {{4, 6}}}},
        {"later items before earlier ones in a cell", 2, {{{1, 0}}, {{0, 1}}, {{1, 2}}, {{0, 3}}, {{1, 4}}}},
        {"an item's own entries keep their order", 2, {{{0, 3}, {0, 1}, {1, 2}, {0, 2}}, {{0, 0}}}},
        {"the same entry from two items", 1, {{{0, 42}}, {{0, 42}}}},
    };
    for (const Case& c : cases) expectSameAsListsPerCell(c.cells, c.items, c.name);
}

TEST(CellIndexTest, ManyItemsOverlappingAtRandom) {
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    const size_t cells = 37;
    std::vector<Item> items(500);
    for (size_t i = 0; i < items.size(); ++i) {
        const uint32_t first = next(cells), span = next(5);
        for (uint32_t k = 0; k < span && first + k < cells; ++k) items[i].push_back({first + k, int32_t(i)});
    }
    expectSameAsListsPerCell(cells, items, "random spans");
}

// The listed cells' numbers against the plain table they replace: a number per cell, -1 for a
// cell not listed. One object is assigned case after case, so a bit or count left over from a
// larger grid shows too.
TEST(CellIndexTest, ListedCellsNumberTheirCellsAsAPlainTableWould) {
    uint32_t seed = 777;
    auto sparse = [&seed](uint32_t cells, uint32_t oneIn) {
        std::vector<uint32_t> listed;
        for (uint32_t c = 0; c < cells; ++c) {
            seed = seed * 1664525u + 1013904223u;
            if ((seed >> 8) % oneIn == 0) listed.push_back(c);
        }
        return listed;
    };
    std::vector<uint32_t> all(130);
    for (uint32_t c = 0; c < all.size(); ++c) all[c] = c;
    struct Case {
        const char* name;
        size_t cells;
        std::vector<uint32_t> listed;
    } cases[] = {
        {"a grid the size of a course's, few listed", 91126, sparse(91126, 45)},
        {"every cell listed, over three words", 130, all},
        {"the first and last cells of words", 200, {0, 63, 64, 127, 128, 191, 192, 199}},
        {"a grid of one word, none listed", 64, {}},
        {"a grid of one cell, listed", 1, {0}},
        {"no cells", 0, {}},
        {"a grid cut inside its last word", 70, {5, 69}},
        {"more cells listed before a word than 16 bits count", 200000, sparse(200000, 2)},
    };
    ListedCells cells;
    for (const Case& c : cases) {
        cells.assign(c.cells, c.listed);
        std::vector<int64_t> plain(c.cells, -1);
        for (size_t i = 0; i < c.listed.size(); ++i) plain[c.listed[i]] = int64_t(i);
        EXPECT_EQ(cells.cellCount(), c.cells) << c.name;
        for (size_t cell = 0; cell < c.cells + 130; ++cell) {
            const int64_t want = cell < c.cells ? plain[cell] : -1;
            ASSERT_EQ(cells.itemOf(cell), want) << c.name << ", cell " << cell;
        }
    }
}

} // namespace
