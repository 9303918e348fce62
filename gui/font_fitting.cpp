/*
 * Fits a caption to a pixel width by lowering the font in half-point steps; SetFittingText resets
 * the font first, so shrinking does not build up over successive texts.
 */
#include "gui/font_fitting.h"

#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QString>
#include <QWidget>

namespace tw::gui {

void ShrinkFontToFit(QWidget& control, const QString& caption, int room) {
    QFont font = control.font();
    qreal points = font.pointSizeF();
    if (points <= 0) return;  // a pixel-sized font: leave it
    constexpr qreal kSmallest = 6.0;
    // From 9 points, at most six steps lead to 6.
    while (QFontMetrics(font).horizontalAdvance(caption) > room && points > kSmallest) {
        points -= 0.5;
        font.setPointSizeF(points);
    }
    if (font != control.font()) control.setFont(font);
}

void SetFittingText(QLabel& panel, const QString& text) {
    panel.setFont(QFont());  // the inherited face again, before measuring
    ShrinkFontToFit(panel, text, panel.contentsRect().width() - 2 * panel.margin() - 2);
    panel.setText(text);
}

}  // namespace tw::gui
