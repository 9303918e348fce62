#pragma once

#include <string>

namespace tw {

// What the main window and the file commands ask of the file selection window.
// The selected list itself lives in the Session.
class FileSelection {
  public:
    virtual ~FileSelection() = default;
    // Shows the window modally; when it returns, session.selectedlist is the selection.
    virtual void ShowModal() = 0;
    // Adds a full path unless the list already holds it, and refreshes the window's count.
    virtual void AddToSelection(const std::string& path) = 0;
    // Re-reads the window's file list (after files were deleted or deselected).
    virtual void RereadFileList() = 0;
};

}  // namespace tw
