#pragma once

#include <stdexcept>
#include <string>

#include "desktop/editor_font.h"

namespace tw::desktop {

// A failure of the printing system; the command reports its message.
class PrintError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The current printer, as the print command drives it. Coordinates and heights
// are the printer's device pixels, y growing down the page. Any call may throw
// PrintError.
class Printer {
  public:
    virtual ~Printer() = default;

    // The page height of the current printer (asked before the dialog shows).
    virtual int PageHeight() = 0;
    // The print dialog (PrintDialog), modal. False when the user cancelled.
    virtual bool ShowPrintDialog() = 0;

    // The font for the job's text.
    virtual void SetFont(const EditorFont& font) = 0;
    virtual void BeginDoc() = 0;
    // The height of a line holding this text (UTF-8) in the job's font; an
    // empty text is one line high.
    virtual int TextHeight(const std::string& text) = 0;
    // Writes one run of text (UTF-8) with its left edge at x and its top at y,
    // neither wrapped nor clipped.
    virtual void TextOut(int x, int y, const std::string& text) = 0;
    virtual void NewPage() = 0;
    virtual void EndDoc() = 0;
};

}  // namespace tw::desktop
