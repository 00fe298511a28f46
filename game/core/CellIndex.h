// Items sorted into the cells of a grid: one list of entries, cell by cell, cut into cells by
// a table of where each cell's run starts. A cell costs its start and nothing more, however
// many cells stay empty, and the list is taken at its final size.
#pragma once

#include <cstddef>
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
