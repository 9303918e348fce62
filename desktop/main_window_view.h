#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tw::desktop {

// What the main window's presenter (Tmainform) asks of its window, apart from
// the editor (Editor), the dialogs and the message boxes.
//
// The view builds the speed bar, menu, editor and status bar as designed and
// forwards every event to the presenter's handler of the same name.
class MainWindowView {
  public:
    virtual ~MainWindowView() = default;

    // The window caption (file-system bytes; shown as UTF-8 when valid).
    virtual void SetCaption(const std::string& caption) = 0;
    // The three status panels, 0 to 2.
    virtual void SetStatusPanel(int panel, const std::string& text) = 0;
    // Enables or disables the Undo menu item (EditUndoItem) and UndoButton together.
    virtual void SetUndoEnabled(bool enabled) = 0;

    // editscroll: minimum 0, no wrapping. A maximum below 0 (an empty list)
    // leaves nothing to browse; the view then holds the position at 0.
    virtual int EditScrollPosition() const = 0;
    virtual void SetEditScrollPosition(int position) = 0;
    virtual void SetEditScrollMax(int maximum) = 0;

    // Font controls. ScreenFontNames enumerates the screen's font faces in any
    // order; the presenter sorts them into FontName's list.
    virtual std::vector<std::string> ScreenFontNames() const = 0;
    virtual void SetFontNameItems(const std::vector<std::string>& names) = 0;
    // Selects the entry at a row of FontName's list (-1: none) without running
    // FontNameChange.
    virtual void SetFontNameIndex(int row) = 0;
    // The entry selected in FontName's list; nothing while the user types a
    // name that is not an entry.
    virtual std::optional<std::string> SelectedFontName() const = 0;
    // FontSize's text. Setting it does not run FontSizeChange. UpDown1's
    // arrows run UpDown1Click, which writes the stepped number here.
    virtual std::string FontSizeText() const = 0;
    virtual void SetFontSizeText(const std::string& text) = 0;

    // Makes the window topmost or not, without moving or resizing it.
    virtual void SetTopmost(bool topmost) = 0;
    // Asks the window to close; the view's close event runs FormCloseQuery and
    // closes only when it answers true. Returns whether the window closed.
    virtual bool Close() = 0;
};

}  // namespace tw::desktop
