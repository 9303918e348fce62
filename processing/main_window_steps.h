#pragma once

#include <string>

namespace tw {

// The main window's steps that the file and destroy commands call back into.
// The main window's presenter implements them; tests may script them. Each
// may throw FileError, which ends the running command, except
// ShowViewedEntryAfterError, which never throws.
class MainWindowSteps {
  public:
    virtual ~MainWindowSteps() = default;
    // Offers "Save changes to %s?" when the editor text is modified; Yes saves.
    virtual void AskSaveChanges() = 0;
    // Makes the name the current file, detects its format and refreshes the
    // caption and the three status panels ("Untitled" shows the empty state).
    virtual void ShowCurrentFile(const std::string& name) = 0;
    // The same display for a file whose format has just been detected (the
    // context describes it), without detecting it again.
    virtual void ShowDetectedFile(const std::string& name) = 0;
    // Brings the editor in line with the viewed file after a command changed
    // it: while the editor is shown, loads the file into it; while it is
    // hidden, drops the editor's text and its modified mark, so a later Save
    // cannot write stale text over the file.
    virtual void ReloadEditor(const std::string& path) = 0;
    // Empties the editor and clears its modified mark.
    virtual void ClearEditor() = 0;
    // The state of an empty list: "Untitled" is the current file and the
    // caption, panel 0 counts no file and the other two panels are empty.
    virtual void ShowUntitledEmpty() = 0;
    // After a command ended on an error (already reported): shows the entry at
    // viewedIndex again (caption, panels, browse control, editor), or the empty
    // state when the list is empty. Later errors are not reported again.
    virtual void ShowViewedEntryAfterError() = 0;
};

}  // namespace tw
