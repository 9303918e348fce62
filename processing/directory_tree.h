#pragma once

#include <string>
#include <vector>

#include "desktop/file_selection_view.h"

namespace tw {

// The rows of the directory tree list for one directory: the folders from "/"
// down to it, drawn open, then its subfolders, drawn closed. Opening a row
// (double click) makes its folder the listed one.
class DirectoryTree {
  public:
    // No rows: nothing listed yet.
    DirectoryTree() = default;
    // directory: an absolute, normal path.
    explicit DirectoryTree(const std::string& directory);

    const std::string& directory() const { return directory_; }
    const std::vector<desktop::DirectoryRow>& rows() const { return rows_; }
    // The row of the directory itself.
    int currentRow() const { return currentRow_; }
    // The full path of a row's folder.
    std::string PathOf(int row) const;

  private:
    std::string directory_;
    std::vector<desktop::DirectoryRow> rows_;
    std::vector<std::string> paths_;
    int currentRow_ = 0;
};

}  // namespace tw
