/*
 * Paints a toothed brass wheel with a keyhole on a transparent square. The shapes go on from back
 * to front, so each later one hides the inner ends of those before it. All coordinates lie in a 64
 * by 64 space, which the painter scales to the requested size.
 */
#include "gui/program_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace tw::gui {

QPixmap ProgramIcon(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.scale(size / 64.0, size / 64.0);

    const QColor rim(40, 60, 120);
    const QColor brass(215, 170, 60);
    const QPointF hub(32, 32);
    // The rim and its teeth.
    p.setPen(QPen(rim, 2));
    p.setBrush(brass);
    QPainterPath teeth;
    constexpr int kTeeth = 12;
    for (int i = 0; i < kTeeth; ++i) {
        const double a = 2 * M_PI * i / kTeeth;
        // The tooth is built around the origin, from radius 23 to 31, then turned and moved to the
        // hub. The disc of radius 25 covers its inner end.
        teeth.addRect(-3, -31, 6, 8);
        QTransform turn;
        turn.translate(hub.x(), hub.y());
        turn.rotateRadians(a);
        p.drawPath(turn.map(teeth));
        teeth.clear();
    }
    p.drawEllipse(hub, 25, 25);
    // Spokes between rim and hub.
    p.setPen(QPen(rim, 3));
    for (int i = 0; i < 6; ++i) {
        // The extra 30 degrees put the spokes at 30, 90, 150 and so on.
        const double a = 2 * M_PI * i / 6 + M_PI / 6;
        p.drawLine(hub + QPointF(10 * std::cos(a), 10 * std::sin(a)),
                   hub + QPointF(21 * std::cos(a), 21 * std::sin(a)));
    }
    // The hub with its keyhole.
    p.setPen(QPen(rim, 2));
    p.setBrush(QColor(250, 240, 210));
    p.drawEllipse(hub, 10, 10);
    p.setPen(Qt::NoPen);
    p.setBrush(rim);
    p.drawEllipse(QPointF(32, 29.5), 3.2, 3.2);
    QPainterPath slot;
    slot.moveTo(30.2, 30);
    slot.lineTo(33.8, 30);
    slot.lineTo(35, 38);
    slot.lineTo(29, 38);
    slot.closeSubpath();
    p.drawPath(slot);
    p.end();
    return pixmap;
}

}  // namespace tw::gui
