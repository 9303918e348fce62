#pragma once

#include <QFont>
#include <QPainter>
#include <QPrinter>
#include <memory>

#include "desktop/printer.h"

class QWidget;

namespace tw::gui {

// The current printer through QPrinter and QPrintDialog. A printer set to a
// PDF file (setOutputFileName) prints into that file, which the tests use.
class QtPrinter : public desktop::Printer {
  public:
    // Device pixels per inch: those of a common office printer, so the print
    // command's fixed margins (250 and 270 pixels) come out under half an inch.
    static constexpr int kResolution = 600;

    explicit QtPrinter(QWidget* dialogParent);

    int PageHeight() override;
    bool ShowPrintDialog() override;
    void SetFont(const desktop::EditorFont& font) override;
    void BeginDoc() override;
    int TextHeight(const std::string& text) override;
    void TextOut(int x, int y, const std::string& text) override;
    void NewPage() override;
    void EndDoc() override;

    QPrinter& printer() { return printer_; }

  private:
    QWidget* dialogParent_;
    QPrinter printer_;
    QFont font_;
    std::unique_ptr<QPainter> painter_;
};

}  // namespace tw::gui
