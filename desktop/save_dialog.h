#pragma once

#include <optional>
#include <string>

namespace tw::desktop {

// The main window's save-file dialog (SaveDialog).
//
// The view shows the filter kSaveDialogFilter (entries "name|pattern" joined
// by "|") and opens in the folder last set; a name typed without an
// extension gets ".txt" (kSaveDialogDefaultExtension). The view never asks
// about overwriting an existing file itself: the commands ask "OK to
// overwrite %s" in their own words.
inline constexpr const char* kSaveDialogFilter =
    "All (*.*)|*.*|Text Files (*.TXT)|*.TXT|Key Files (*.key)|*.key";
inline constexpr const char* kSaveDialogDefaultExtension = "txt";

class SaveDialog {
  public:
    virtual ~SaveDialog() = default;
    // The title of the next showing; each command sets it before showing.
    virtual void SetTitle(const std::string& title) = 0;
    // The folder the next showing opens in (file-system bytes).
    virtual void SetFolder(const std::string& folder) = 0;
    // Shows the dialog modally. The chosen full path (file-system bytes), or
    // nothing when the user cancelled.
    virtual std::optional<std::string> Execute() = 0;
};

}  // namespace tw::desktop
