#pragma once

#include <QObject>
#include <optional>

#include "desktop/main_window_frame.h"

namespace tw::gui {

class MainWindow;

// The main window's sizes and parts for the options window. The client area
// is the window below its menu bar; outer sizes add the frame the window
// manager draws. That frame is known only once the window is on the screen:
// outer sizes asked for before (the stored options at start-up) are set
// again, and the window centred again, as soon as it is.
class QtMainWindowFrame : public QObject, public desktop::MainWindowFrame {
    Q_OBJECT
  public:
    explicit QtMainWindowFrame(MainWindow& window);

    void SetClientHeight(int height) override;
    void SetOuterWidth(int width) override;
    void SetOuterHeight(int height) override;
    void SetEditorVisible(bool visible) override;
    void SetTopmost(bool topmost) override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool FrameKnown() const;
    void ResizeOuter(std::optional<int> width, std::optional<int> height);

    MainWindow& window_;
    std::optional<int> pendingWidth_;
    std::optional<int> pendingHeight_;
};

}  // namespace tw::gui
