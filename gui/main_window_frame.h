#pragma once

#include "desktop/main_window_frame.h"

namespace tw::gui {

class MainWindow;

// The main window's sizes and parts for the options window. The client area
// is the window below its menu bar; outer sizes add the frame the window
// manager draws, as far as it is known (before the window is first shown it
// counts as none).
class QtMainWindowFrame : public desktop::MainWindowFrame {
  public:
    explicit QtMainWindowFrame(MainWindow& window) : window_(window) {}

    void SetClientHeight(int height) override;
    void SetOuterWidth(int width) override;
    void SetOuterHeight(int height) override;
    void SetEditorVisible(bool visible) override;
    void SetTopmost(bool topmost) override;

  private:
    MainWindow& window_;
};

}  // namespace tw::gui
