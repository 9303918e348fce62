#include "processing/sorted_insertion.h"

#include "files/letter_case.h"

namespace tw {

std::size_t SortedInsertPosition(const std::vector<std::string>& list, const std::string& entry) {
    // A linear walk rather than a binary search: the commands rewrite entries in
    // place (scrambled names), so the list need not be in order any more.
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (CompareIgnoringCase(list[i], entry) > 0) return i;
    }
    return list.size();
}

}  // namespace tw
