/*
 * Centres a window, using its current width and height, in the available area of its own screen or
 * else the primary one; with no screen it stays put.
 */
#include "gui/screen_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace tw::gui {

void CentreOnScreen(QWidget& window) {
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    window.move(area.center() - QPoint(window.width() / 2, window.height() / 2));
}

}  // namespace tw::gui
