#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tw {

// Where a sorted list box puts a new entry: before the first entry that sorts
// after it without regard to letter case, so entries equal but for case keep
// the order in which they came.
std::size_t SortedInsertPosition(const std::vector<std::string>& list, const std::string& entry);

// The list after entries were added one after another, each where
// SortedInsertPosition puts it, worked out in one pass: the rows where the new
// entries stand in the result, ascending, and the entries in that order.
struct SortedInsertion {
    std::vector<std::string> list;
    std::vector<std::size_t> rows;
    std::vector<std::string> added;
};
SortedInsertion InsertAllSorted(const std::vector<std::string>& list,
                                std::vector<std::string> entries);

}  // namespace tw
