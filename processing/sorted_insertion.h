#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tw {

// Where a sorted list box puts a new entry: before the first entry that sorts
// after it without regard to letter case, so entries equal but for case keep
// the order in which they came.
std::size_t SortedInsertPosition(const std::vector<std::string>& list, const std::string& entry);

}  // namespace tw
