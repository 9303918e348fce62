/*
 * Splits the directory's path into open rows, one per folder, and then adds its subfolders from
 * disk as closed rows. Each row's full path is stored at the same index in a second list, so the
 * two must grow together.
 */
#include "processing/directory_tree.h"

#include "processing/directory_listing.h"

namespace tw {

DirectoryTree::DirectoryTree(const std::string& directory) : directory_(directory) {
    rows_.push_back({"/", 0, true});
    paths_.push_back("/");
    std::string path;
    std::size_t start = 1;
    while (start < directory_.size()) {
        auto slash = directory_.find('/', start);
        if (slash == std::string::npos) slash = directory_.size();
        const std::string part = directory_.substr(start, slash - start);
        if (!part.empty()) {
            path += "/" + part;
            // The row count before the push is the level: for "/a/b", "/" gets 0, "a" 1 and "b" 2,
            // and subfolders then get 3.
            rows_.push_back({part, static_cast<int>(rows_.size()), true});
            paths_.push_back(path);
        }
        start = slash + 1;
    }
    currentRow_ = static_cast<int>(rows_.size()) - 1;
    const int childLevel = currentRow_ + 1;
    for (const auto& name : ListSubdirectories(directory_)) {
        rows_.push_back({name, childLevel, false});
        paths_.push_back(JoinPath(directory_, name));
    }
}

std::string DirectoryTree::PathOf(int row) const {
    if (row < 0 || row >= static_cast<int>(paths_.size())) return directory_;
    return paths_[static_cast<std::size_t>(row)];
}

}  // namespace tw
