#include "processing/sorted_insertion.h"

#include <algorithm>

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

SortedInsertion InsertAllSorted(const std::vector<std::string>& list,
                                std::vector<std::string> entries) {
    // A new entry goes before the first entry that sorts after it, which is
    // the first entry whose running maximum (the greatest entry up to it) sorts
    // after it. Running maxima never decrease, and an added entry becomes the
    // running maximum where it lands without changing those after it; so
    // adding one entry after another is a stable merge of the list, keyed by
    // its running maxima, with the new entries in stable sorted order, a tie
    // going to what was there first.
    std::stable_sort(entries.begin(), entries.end(), LessIgnoringCase);
    SortedInsertion result;
    result.list.reserve(list.size() + entries.size());
    result.rows.reserve(entries.size());
    const std::string* maximum = nullptr;
    std::size_t next = 0;
    for (const std::string& entry : list) {
        if (maximum == nullptr || CompareIgnoringCase(entry, *maximum) > 0) maximum = &entry;
        while (next < entries.size() && CompareIgnoringCase(*maximum, entries[next]) > 0) {
            result.rows.push_back(result.list.size());
            result.list.push_back(entries[next++]);
        }
        result.list.push_back(entry);
    }
    for (; next < entries.size(); ++next) {
        result.rows.push_back(result.list.size());
        result.list.push_back(entries[next]);
    }
    result.added = std::move(entries);
    return result;
}

}  // namespace tw
