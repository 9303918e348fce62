#include "gui/main_window_frame.h"

#include <QLayout>
#include <QMenuBar>
#include <QStatusBar>

#include "gui/main_window.h"
#include "gui/plain_text_editor.h"

namespace tw::gui {

namespace {

// A hidden or shown part changes the minimum size only once the layouts have
// heard of it, which Qt leaves for later; a resize now needs it now.
void UpdateLayouts(QMainWindow& window) {
    if (QLayout* central = window.centralWidget()->layout()) central->activate();
    window.layout()->activate();
}

int MenuBarHeight(const QMainWindow& window) {
    return window.menuBar()->isVisible() ? window.menuBar()->height()
                                         : window.menuBar()->sizeHint().height();
}

}  // namespace

void QtMainWindowFrame::SetClientHeight(int height) {
    // With no room below the menu bar the speed bar and the status bar go out
    // of sight too, so that the window can shrink to its caption and menu.
    const bool parts = height > 0;
    window_.centralWidget()->setVisible(parts);
    window_.statusBar()->setVisible(parts);
    UpdateLayouts(window_);
    window_.resize(window_.width(), MenuBarHeight(window_) + height);
}

void QtMainWindowFrame::SetOuterWidth(int width) {
    const int frame = window_.frameGeometry().width() - window_.geometry().width();
    window_.resize(width - frame, window_.height());
}

void QtMainWindowFrame::SetOuterHeight(int height) {
    const int frame = window_.frameGeometry().height() - window_.geometry().height();
    window_.resize(window_.width(), height - frame);
}

void QtMainWindowFrame::SetEditorVisible(bool visible) {
    window_.editor()->setVisible(visible);
    UpdateLayouts(window_);
}

void QtMainWindowFrame::SetTopmost(bool topmost) {
    window_.SetTopmost(topmost);
}

}  // namespace tw::gui
