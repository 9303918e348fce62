/*
 * Paints the button pictures in code, building a new icon on each call. A picture function passes
 * its strokes as a lambda to Draw, which supplies a transparent pixmap and a painter set to a thin
 * ink pen without smoothing. Later shapes paint over earlier ones, so the order of the calls
 * decides what lies in front.
 */
#include "gui/speed_bar_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace tw::gui {

namespace {

const QColor kInk(0, 0, 0);
const QColor kPaper(255, 255, 255);
const QColor kFolder(230, 190, 60);
const QColor kMetal(150, 150, 160);
const QColor kBlue(30, 70, 170);
const QColor kRed(200, 30, 30);

QIcon Draw(const std::function<void(QPainter&)>& paint) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(kInk, 1));
    paint(p);
    // Painting has to end before the icon takes the pixmap, which should not be copied while a
    // painter is active on it.
    p.end();
    return QIcon(pixmap);
}

// Expects the ink pen on entry for the outline and puts it back at the end, so a second page drawn
// straight after gets an ink outline too. The paper brush stays set.
void Page(QPainter& p, int x, int y, int w, int h) {
    p.setBrush(kPaper);
    p.drawRect(x, y, w, h);
    p.setPen(QPen(kMetal, 1));
    // The text lines keep clear of the outline: for y = 1 and h = 10 they fall at 4, 6 and 8,
    // while the bottom edge is at 11.
    for (int line = y + 3; line < y + h - 1; line += 2) p.drawLine(x + 2, line, x + w - 2, line);
    p.setPen(QPen(kInk, 1));
}

}  // namespace

QIcon OpenIcon() {
    return Draw([](QPainter& p) {
        // An open folder.
        p.setBrush(kFolder.darker(115));
        p.drawPolygon(QPolygon({{1, 3}, {6, 3}, {7, 5}, {13, 5}, {13, 13}, {1, 13}}));
        p.setBrush(kFolder);
        p.drawPolygon(QPolygon({{1, 13}, {4, 7}, {15, 7}, {12, 13}}));
    });
}

QIcon SaveIcon() {
    return Draw([](QPainter& p) {
        // A floppy disk.
        p.setBrush(kBlue);
        p.drawRect(1, 1, 13, 13);
        p.setBrush(kPaper);
        p.drawRect(3, 1, 9, 6);
        p.setBrush(kMetal);
        p.drawRect(4, 10, 7, 4);
        p.fillRect(8, 11, 2, 2, kInk);
    });
}

QIcon PrintIcon() {
    return Draw([](QPainter& p) {
        // A printer with a sheet coming out.
        p.setBrush(kPaper);
        p.drawRect(4, 1, 7, 5);
        p.setBrush(kMetal);
        p.drawRect(1, 6, 13, 6);
        p.fillRect(11, 8, 2, 1, QColor(0, 160, 0));
        p.setBrush(kPaper);
        // Drawn last, from row 10, so that it covers the printer's lower edge at row 12 and seems
        // to come out of its front.
        p.drawRect(4, 10, 7, 5);
    });
}

QIcon UndoIcon() {
    return Draw([](QPainter& p) {
        // A curved arrow turning back to the left.
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(kBlue, 2));
        p.setBrush(Qt::NoBrush);
        QPainterPath path;
        path.moveTo(4, 6);
        path.lineTo(10, 6);
        path.cubicTo(15, 6, 15, 14, 10, 14);
        path.lineTo(6, 14);
        p.drawPath(path);
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        // The tip lies at height 6, level with the shaft, and the base at x = 5 overlaps the
        // shaft's start at x = 4. Without a pen the head keeps its exact size.
        p.drawPolygon(QPolygon({{0, 6}, {5, 1}, {5, 11}}));
    });
}

QIcon CutIcon() {
    return Draw([](QPainter& p) {
        // Scissors: two blades crossing above two handles.
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(kInk, 1.5));
        p.drawLine(QPointF(5, 1), QPointF(10, 10));
        p.drawLine(QPointF(11, 1), QPointF(6, 10));
        p.setPen(QPen(kRed, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(4.5, 12), 2.5, 2.5);
        p.drawEllipse(QPointF(11.5, 12), 2.5, 2.5);
    });
}

QIcon CopyIcon() {
    return Draw([](QPainter& p) {
        // Two overlapping pages.
        Page(p, 1, 1, 8, 10);
        Page(p, 6, 4, 8, 11);
    });
}

QIcon PasteIcon() {
    return Draw([](QPainter& p) {
        // A clipboard with a page on it.
        p.setBrush(QColor(170, 120, 60));
        p.drawRect(1, 2, 10, 13);
        p.setBrush(kMetal);
        p.drawRect(4, 1, 4, 3);
        Page(p, 6, 6, 8, 9);
    });
}

QIcon DestroyIcon() {
    return Draw([](QPainter& p) {
        // A waste bin with a lid.
        p.setBrush(kMetal);
        p.drawRect(1, 3, 13, 2);
        p.drawRect(6, 1, 3, 2);
        p.setBrush(kMetal.lighter(125));
        p.drawPolygon(QPolygon({{3, 5}, {12, 5}, {11, 15}, {4, 15}}));
        p.drawLine(6, 7, 6, 13);
        p.drawLine(9, 7, 9, 13);
    });
}

}  // namespace tw::gui
