/*
 * Draws print jobs with a QPainter that exists only from a successful BeginDoc to EndDoc; a null
 * painter_ means that no job is running. Without a job TextOut and NewPage throw, while EndDoc
 * does nothing. The font is kept apart from the painter, so it can be set and measured before a
 * job starts.
 */
#include "gui/qt_printer.h"

#include <QFontMetrics>
#include <QPrintDialog>

namespace tw::gui {

using desktop::PrintError;

QtPrinter::QtPrinter(QWidget* dialogParent)
    : dialogParent_(dialogParent), printer_(QPrinter::HighResolution) {
    printer_.setResolution(kResolution);
    printer_.setDocName("Tarnwheel");
}

int QtPrinter::PageHeight() {
    return printer_.height();
}

bool QtPrinter::ShowPrintDialog() {
    QPrintDialog dialog(&printer_, dialogParent_);
    dialog.setObjectName("PrintDialog");
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // The dialog may pick another printer; keep the resolution the command counts in.
    printer_.setResolution(kResolution);
    return accepted;
}

void QtPrinter::SetFont(const desktop::EditorFont& font) {
    // QFont needs a positive point size, so 0 or less becomes 8.
    font_ = QFont(QString::fromStdString(font.name), font.pointSize > 0 ? font.pointSize : 8);
    if (painter_) painter_->setFont(font_);
}

void QtPrinter::BeginDoc() {
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(&printer_)) {
        // After a failed start no painter remains, so a later EndDoc simply returns.
        painter_.reset();
        const QString target = printer_.outputFileName().isEmpty() ? printer_.printerName()
                                                                   : printer_.outputFileName();
        throw PrintError(QString("Printing on \"%1\" could not start.").arg(target).toStdString());
    }
    painter_->setFont(font_);
    painter_->setPen(Qt::black);
}

int QtPrinter::TextHeight(const std::string&) {
    // Every line of one font is equally high, empty or not.
    return QFontMetrics(font_, &printer_).height();
}

void QtPrinter::TextOut(int x, int y, const std::string& text) {
    if (!painter_) throw PrintError("No print job has been started.");
    const QFontMetrics metrics(font_, &printer_);
    // drawText places the baseline, while y is the top of the line: y 250 with an ascent of 70
    // draws at 320.
    painter_->drawText(QPoint(x, y + metrics.ascent()), QString::fromStdString(text));
}

void QtPrinter::NewPage() {
    if (!painter_) throw PrintError("No print job has been started.");
    if (!printer_.newPage()) throw PrintError("The printer could not begin a new page.");
}

void QtPrinter::EndDoc() {
    if (!painter_) return;
    const bool ok = painter_->end();
    // The painter is released before the throw, so a failed job does not count as still running.
    painter_.reset();
    if (!ok) throw PrintError("The printer could not finish the job.");
}

}  // namespace tw::gui
