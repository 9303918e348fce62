#include "gui/main_window_frame.h"

#include <QEvent>
#include <QLayout>
#include <QMenuBar>
#include <QStatusBar>

#include "gui/main_window.h"
#include "gui/plain_text_editor.h"
#include "gui/screen_placement.h"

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

QtMainWindowFrame::QtMainWindowFrame(MainWindow& window) : window_(window) {
    window_.installEventFilter(this);
}

bool QtMainWindowFrame::FrameKnown() const {
    return window_.isVisible() && window_.frameGeometry().size() != window_.size();
}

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
    if (!FrameKnown()) pendingWidth_ = width;
    ResizeOuter(width, std::nullopt);
}

void QtMainWindowFrame::SetOuterHeight(int height) {
    if (!FrameKnown()) pendingHeight_ = height;
    ResizeOuter(std::nullopt, height);
}

void QtMainWindowFrame::ResizeOuter(std::optional<int> width, std::optional<int> height) {
    const QSize frame = window_.frameGeometry().size() - window_.size();
    window_.resize(width ? *width - frame.width() : window_.width(),
                   height ? *height - frame.height() : window_.height());
}

bool QtMainWindowFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_ && (pendingWidth_ || pendingHeight_) && window_.isVisible()) {
        const QEvent::Type type = event->type();
        if ((type == QEvent::Move || type == QEvent::Resize) && FrameKnown()) {
            const auto width = pendingWidth_;
            const auto height = pendingHeight_;
            pendingWidth_.reset();
            pendingHeight_.reset();
            ResizeOuter(width, height);
            CentreOnScreen(window_);
        } else if (type == QEvent::WindowActivate) {
            // A window manager that draws no frame: the sizes stand as set.
            pendingWidth_.reset();
            pendingHeight_.reset();
        }
    }
    return QObject::eventFilter(watched, event);
}

void QtMainWindowFrame::SetEditorVisible(bool visible) {
    window_.editor()->setVisible(visible);
    UpdateLayouts(window_);
}

void QtMainWindowFrame::SetTopmost(bool topmost) {
    window_.SetTopmost(topmost);
}

}  // namespace tw::gui
