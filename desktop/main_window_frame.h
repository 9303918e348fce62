#pragma once

namespace tw::desktop {

// The main window's size and parts as the options window sets them. Sizes are
// pixels. The client area is what lies below the menu bar (speed bar, editor,
// status bar); outer sizes include the window frame and its caption, so a
// client height of 0 leaves only the caption and the menu bar.
class MainWindowFrame {
  public:
    virtual ~MainWindowFrame() = default;

    virtual void SetClientHeight(int height) = 0;
    virtual void SetOuterWidth(int width) = 0;
    virtual void SetOuterHeight(int height) = 0;
    // Shows or hides the editor control (RichEdit1).
    virtual void SetEditorVisible(bool visible) = 0;
    // Keeps the window above all others, or not, without moving or resizing it.
    virtual void SetTopmost(bool topmost) = 0;
};

}  // namespace tw::desktop
