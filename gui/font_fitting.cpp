#include "gui/font_fitting.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <QWidget>

namespace tw::gui {

void ShrinkFontToFit(QWidget& control, const QString& caption, int room) {
    QFont font = control.font();
    qreal points = font.pointSizeF();
    if (points <= 0) return;  // a pixel-sized font: leave it
    constexpr qreal kSmallest = 6.0;
    while (QFontMetrics(font).horizontalAdvance(caption) > room && points > kSmallest) {
        points -= 0.5;
        font.setPointSizeF(points);
    }
    if (font != control.font()) control.setFont(font);
}

}  // namespace tw::gui
