#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tw {

// How the main window and the file selection window count the selected list
// in their status bars.
inline std::string SelectedCountText(std::size_t count) {
    return std::to_string(count) + " file(s) selected for processing.";
}

// What the main window and the file commands ask of the file selection window.
// The selected list itself lives in the Session.
class FileSelection {
  public:
    virtual ~FileSelection() = default;
    // Shows the window modally; when it returns, session.selectedlist is the selection.
    virtual void ShowModal() = 0;
    // Adds a full path unless the list already holds it, and refreshes the window's count.
    virtual void AddToSelection(const std::string& path) = 0;
    // Adds files and folders handed over from outside (see ExpandPathsToAdd) as
    // "Add ->" adds files, and tells the user of those it could not add.
    // Returns the full paths of the files it took, in the order they came.
    virtual std::vector<std::string> AddPaths(const std::vector<std::string>& paths) = 0;
    // Re-reads the window's file list (after files were deleted or deselected).
    virtual void RereadFileList() = 0;
};

}  // namespace tw
