#pragma once

#include <cstddef>
#include <string>

namespace tw {

// How the window shows a list that has become empty: "Untitled" with the size
// and format panels of no file, or with those two panels blank.
enum class UntitledPanels { SizeAndFormat, Blank };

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
    // Views entry index of the selected list: viewedIndex and the browse
    // control move to it, the caption and panels show it, and the editor is
    // brought in line with it.
    virtual void ViewEntry(std::size_t index) = 0;
    // Takes the entry at viewedIndex out of the selected list, has the file
    // selection window re-read its listing, and views what is left: the entry
    // now at viewedIndex, or the first when the last one went; or, when none
    // is left, the empty list shown as ShowEmptyList does.
    virtual void RemoveViewedEntry(UntitledPanels emptyPanels) = 0;
    // The window of an empty list: "Untitled", an empty editor (focused while
    // shown) without a modified mark, viewedIndex and the browse control at 0.
    virtual void ShowEmptyList(UntitledPanels panels) = 0;
    // After a command ended on an error (already reported): shows the entry at
    // viewedIndex again (caption, panels, browse control, editor), or the empty
    // state when the list is empty. Later errors are not reported again.
    virtual void ShowViewedEntryAfterError() = 0;
};

}  // namespace tw
